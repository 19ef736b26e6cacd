// A SIP point of the real terminal server called and flooded from other addresses of a private
// network namespace: an outsider (203.0.113.2, outside the point's default networks) and a caller
// of the position's LAN (10.77.0.2), while the position's own GUI works on loopback.

#include "callmanager/tests/sippeer.h"
#include "testsupport/timeoutscale.h"
#include "gatewayradio.h"
#include "p1gui.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testsupport/freeports.h"
#include "testsupport/mediaports.h"
#include "testsupport/namespacerun.h"
#include "testsupport/processmemory.h"
#include "testsupport/terminalserverrun.h"

using namespace GatewayRadioTest;

namespace {

const char* const SipInsideVariable = "ZEDI_SIP_EXPOSURE_INSIDE";
const QString HostLan = QStringLiteral("10.77.0.1");
const QString LanCaller = QStringLiteral("10.77.0.2");
const QString HostOutside = QStringLiteral("203.0.113.1");
const QString Outsider = QStringLiteral("203.0.113.2");
// Short in the test; a site's default is two minutes.
const int RingingLimitSeconds = 2;
const int InviteRate = 5;
const int SipAnswerMs = 5000;
// The flood: REGISTERs from the outsider, as measured against the unguarded server.
const int FloodSeconds = 40;
const int FloodPerSecond = 5000;

QByteArray Deactivate(quint32 session, quint8 cause)
{
    P1DeactivateChannel down;
    down.head.cid = 0x600 + session;
    down.session = session;
    down.releaseCause = cause;
    QByteArray packet;
    down.Write(packet);
    return packet;
}

QByteArray Answer(quint32 session)
{
    P1ActivateChannel answer;
    answer.head.cid = 0x700 + session;
    answer.session = session;
    answer.ised = true;
    QByteArray packet;
    answer.Write(packet);
    return packet;
}

QByteArray PingPacket(quint32 cid)
{
    P1Ping ping;
    ping.head.cid = cid;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

// Every line of the program's log files.
QStringList LogLines(const QString& folder)
{
    QStringList lines;
    QDirIterator files(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    return lines;
}

// REGISTERs from the outsider's address on a thread of its own, each a transaction of its own,
// at a fixed rate for a fixed time: a sender far behind does not catch up (flat out it would
// take the cores the program needs), it sends fewer.
class RegisterFlood
{
public:
    RegisterFlood(const QString& from, const QString& to, quint16 port)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
        m_ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        inet_pton(AF_INET, to.toLatin1().constData(), &m_to.sin_addr);
        // Built once; the number (branch, tag, Call-ID) is written into its fixed-width places.
        m_text = QStringLiteral("REGISTER sip:%2:%3 SIP/2.0\r\nVia: SIP/2.0/UDP %1:5060;branch=z9hG4bK-f%4\r\n"
                                "Max-Forwards: 70\r\nFrom: <sip:flood@%1>;tag=t%4\r\nTo: <sip:flood@%1>\r\n"
                                "Call-ID: flood-%4@%1\r\nCSeq: 1 REGISTER\r\nContact: <sip:flood@%1:5060>\r\n"
                                "Expires: 3600\r\nContent-Length: 0\r\n\r\n")
                     .arg(from, to)
                     .arg(port)
                     .arg(QLatin1String(NumberMark))
                     .toLatin1();
        for (int at = m_text.indexOf(NumberMark); at >= 0; at = m_text.indexOf(NumberMark, at + 1))
            m_numberAt.push_back(at);
    }
    ~RegisterFlood()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsValid() const { return m_ok && m_numberAt.size() == 3; }
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    bool Done() const { return m_done; }
    int Sent() const { return m_sent; }

private:
    static constexpr const char* NumberMark = "00000000";
    static constexpr int PerTick = 10;
    static constexpr std::chrono::milliseconds MostBehind{50};

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto tick = std::chrono::microseconds(qint64(PerTick) * 1000000 / FloodPerSecond);
        const auto end = Clock::now() + std::chrono::seconds(FloodSeconds);
        QByteArray text = m_text;
        int number = 0;
        for (auto next = Clock::now(); next < end; next += tick) {
            std::this_thread::sleep_until(next);
            // Woken late on a loaded machine: a short delay is made up, a long one is not.
            next = std::max(next, Clock::now() - MostBehind);
            for (int k = 0; k < PerTick; ++k, ++number) {
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08d", number);
                for (int at : m_numberAt)
                    std::memcpy(text.data() + at, digits, 8);
                if (sendto(m_fd, text.constData(), size_t(text.size()), 0, reinterpret_cast<const sockaddr*>(&m_to),
                           sizeof m_to)
                    > 0)
                    ++m_sent;
            }
        }
        m_done = true;
    }

    int m_fd = -1;
    bool m_ok = false;
    sockaddr_in m_to{};
    QByteArray m_text;
    std::vector<int> m_numberAt;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
};

// A radio stream through the program: radio A sends 50 packets a second from a thread of its
// own, radio B counts what the mixer sends it.
class RadioStream
{
public:
    RadioStream()
    {
        m_a.socket.close();
        m_b.socket.close();
    }
    ~RadioStream() { Stop(); }
    GatewayRadio& A() { return m_a; }
    GatewayRadio& B() { return m_b; }
    void Start(quint16 serverA)
    {
        m_serverA = serverA;
        m_sender = std::thread([this] {
            int fd = int(m_a.socket.socketDescriptor());
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(m_serverA);
            const auto start = std::chrono::steady_clock::now();
            for (quint16 seq = 0; !m_stop; ++seq) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * qint64(seq)));
                QByteArray packet;
                packet.append(char(0x80)).append(char(8)).append(char(seq >> 8)).append(char(seq & 0xFF));
                const quint32 ts = quint32(seq) * 160;
                for (int shift : {24, 16, 8, 0})
                    packet.append(char((ts >> shift) & 0xFF));
                packet.append("\x0a\x0b\x0c\x0d", 4).append(QByteArray(160, char(0x90)));
                sendto(fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            }
        });
        m_receiver = std::thread([this] {
            // Qt's socket does not block: wait for a datagram (a time-out on it would never come).
            const int fd = int(m_b.socket.socketDescriptor());
            char buffer[2048];
            while (!m_stop) {
                pollfd readable{fd, POLLIN, 0};
                if (poll(&readable, 1, 100) <= 0)
                    continue;
                while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 12)
                    ++m_received;
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        if (m_sender.joinable())
            m_sender.join();
        if (m_receiver.joinable())
            m_receiver.join();
    }
    int Received() const { return m_received; }

private:
    GatewayRadio m_a;
    GatewayRadio m_b;
    quint16 m_serverA = 0;
    std::thread m_sender;
    std::thread m_receiver;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_received{0};
};

} // namespace

// Outside the namespace: runs the inner tests in one (root needed).
class TestSipExposure : public QObject
{
    Q_OBJECT
private slots:
    void callsAndFloodsFromAnotherHost()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for a private network namespace with a second address (unshare -n)");
        const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, SipInsideVariable,
                                                                  QStringLiteral("1"), 400000);
        if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
            QSKIP(qPrintable(run.message));
        QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
    }
};

// Inside "unshare -n": loopback, and one interface with the host's LAN and outside addresses
// and the callers'.
class TestSipExposureInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outsiderRefusedBeforeASessionCallerRings();
    void endOfTheInviteFreesTheChannel_data();
    void endOfTheInviteFreesTheChannel();
    void registerFloodLeavesMemoryGuiAndRadio();

private:
    void StartServer(const QByteArray& extra = QByteArray(), int logLevel = 0);
    // An INVITE from the caller; the session the GUI sees ringing on channel 1.
    quint32 Ring(SipPeer& caller, const QString& callId);
    bool WaitFinal(SipPeer& peer, const QString& callId, int status, int ms = SipAnswerMs);

    std::unique_ptr<TerminalServerRun> m_run;
    std::unique_ptr<MediaPortBlock> m_media;
    std::unique_ptr<Gui> m_gui;
    quint16 m_sipPort = 0;
};

void TestSipExposureInside::initTestCase()
{
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddresses(
        {HostLan + "/16", LanCaller + "/16", HostOutside + "/24", Outsider + "/24"}, &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSipExposureInside::init()
{
    m_media = std::make_unique<MediaPortBlock>(100);
    QVERIFY2(m_media->IsValid(), "no free block of media ports");
    m_sipPort = FreeUdpPort();
}

void TestSipExposureInside::cleanup()
{
    m_gui.reset();
    if (m_run)
        QVERIFY2(m_run->Stop(), qPrintable(m_run->Error()));
    m_run.reset();
    m_media.reset();
}

void TestSipExposureInside::StartServer(const QByteArray& extra, int logLevel)
{
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetLogLevel(logLevel);
    // Every address of the host: the outsider reaches the point as the LAN does.
    const QByteArray point = QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=0.0.0.0:%1\nMediaAddress=%2\n"
                                            "MediaPorts=%3\nRingingLimit=%4\nInviteRate=%5\n"
                                            "[CHANNEL.1]\nConnection=SIP.1\n")
                                 .arg(m_sipPort)
                                 .arg(HostLan, m_media->Range(0, 50))
                                 .arg(RingingLimitSeconds)
                                 .arg(InviteRate)
                                 .toUtf8();
    QVERIFY2(m_run->Start(point + extra), qPrintable(m_run->Error()));
    m_gui = std::make_unique<Gui>();
    m_gui->Open(m_run->P1Port());
}

quint32 TestSipExposureInside::Ring(SipPeer& caller, const QString& callId)
{
    caller.SendTo(caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_sipPort, callId, 1, {},
                                     caller.AudioOffer(40000)),
                  QHostAddress(HostLan), m_sipPort);
    quint32 session = 0;
    QByteArray callerSeen;
    const bool rang = m_gui->WaitFor([&](const QByteArray& p) {
        P1StatusChannel s;
        if (readUInt16LE(p, 0) != P1_SESSION_STATUS || !P1StatusChannel::Read(p, s) || s.channel != 1
            || s.sigStatus != CS_INCOMING)
            return false;
        session = s.session;
        callerSeen = s.caller;
        return true;
    });
    if (!rang)
        return 0;
    // The session is the caller's (a refused one would have rung first).
    return callerSeen.contains(caller.Address().toString().toLatin1()) ? session : 0;
}

bool TestSipExposureInside::WaitFinal(SipPeer& peer, const QString& callId, int status, int ms)
{
    return QTest::qWaitFor([&] {
        for (const SipMessage& m : peer.FinalAnswers(callId)) {
            if (m.Status() == status && m.CSeqMethod() == QLatin1String("INVITE"))
                return true;
        }
        return false;
    }, ms);
}

void TestSipExposureInside::outsiderRefusedBeforeASessionCallerRings()
{
    StartServer();
    if (QTest::currentTestFailed())
        return;
    SipPeer outsider{QHostAddress(Outsider)};
    SipPeer caller{QHostAddress(LanCaller)};

    // From outside the point's networks: INVITE and OPTIONS answered 403, on either of the
    // host's addresses, and no session rings.
    for (const QString& to : {HostOutside, HostLan}) {
        const QString id = QStringLiteral("out-%1").arg(to);
        outsider.SendTo(outsider.OutOfDialog("INVITE", QHostAddress(to), m_sipPort, id, 1, {}, outsider.AudioOffer(40000)),
                        QHostAddress(to), m_sipPort);
        QVERIFY2(WaitFinal(outsider, id, 403), qPrintable(to));
        outsider.SendTo(outsider.OutOfDialog("OPTIONS", QHostAddress(to), m_sipPort, id + "-o"), QHostAddress(to),
                        m_sipPort);
        QTRY_VERIFY(!outsider.FinalAnswers(id + "-o").isEmpty());
        QCOMPARE(outsider.FinalAnswers(id + "-o").first().Status(), 403);
    }
    // A caller of the LAN: its OPTIONS is answered 200 and its INVITE rings the position (the
    // first session the GUI sees is the caller's).
    caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_sipPort, "lan-o"), QHostAddress(HostLan),
                  m_sipPort);
    QTRY_VERIFY(!caller.FinalAnswers("lan-o").isEmpty());
    QCOMPARE(caller.FinalAnswers("lan-o").first().Status(), 200);
    const quint32 session = Ring(caller, "lan-1");
    QVERIFY(session != 0);
    m_gui->Send(Deactivate(session, 16));
    QVERIFY(WaitFinal(caller, "lan-1", 486));
    QVERIFY(m_gui->WaitForStatus(1, CS_DOWN, nullptr));

    // INVITEs past the caller's rate are taken off the socket unanswered: of 30 at once the
    // burst (twice the rate) is answered, the first ringing and the others refused busy.
    for (int i = 0; i < 30; ++i)
        caller.SendTo(caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_sipPort, QStringLiteral("burst-%1").arg(i),
                                         1, {}, caller.AudioOffer(40000)),
                      QHostAddress(HostLan), m_sipPort);
    auto answered = [&] {
        int n = 0;
        for (int i = 0; i < 30; ++i)
            n += caller.FinalAnswers(QStringLiteral("burst-%1").arg(i)).isEmpty() ? 0 : 1;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered() >= 2 * InviteRate - 1, SipAnswerMs);
    QTest::qWait(1000); // no further answer may come: the dropped were never read
    QVERIFY2(answered() <= 2 * InviteRate, qPrintable(QString::number(answered())));
}

void TestSipExposureInside::endOfTheInviteFreesTheChannel_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("status");
    QTest::newRow("ringing limit") << "none" << 480;
    QTest::newRow("CANCEL") << "cancel" << 487;
    QTest::newRow("busy from the position") << "busy" << 486;
    QTest::newRow("answer never acknowledged") << "answer" << 200;
}

// However the INVITE ends, the channel's session ends with it, and the next call rings.
void TestSipExposureInside::endOfTheInviteFreesTheChannel()
{
    QFETCH(QString, end);
    QFETCH(int, status);
    StartServer();
    if (QTest::currentTestFailed())
        return;
    // A caller that goes silent: it answers nothing, not even the BYE that ends its call.
    SipPeer caller{QHostAddress(LanCaller)};
    QElapsedTimer clock;
    clock.start();
    const quint32 session = Ring(caller, "call-1");
    QVERIFY(session != 0);
    if (end == QLatin1String("cancel"))
        caller.SendTo(caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_sipPort, "call-1"), QHostAddress(HostLan),
                      m_sipPort);
    else if (end == QLatin1String("busy"))
        m_gui->Send(Deactivate(session, 17));
    else if (end == QLatin1String("answer"))
        m_gui->Send(Answer(session));
    QVERIFY(WaitFinal(caller, "call-1", status, (RingingLimitSeconds + 3) * 1000));
    if (end == QLatin1String("none")) {
        QVERIFY2(clock.elapsed() >= RingingLimitSeconds * 1000 - 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(caller.FinalAnswers("call-1").first().Status(), 480);
    }
    // An answer never acknowledged: the stack gives up after the transaction's life (8 s) and
    // the channel goes then, not once its BYE has timed out too.
    QVERIFY(m_gui->WaitForStatus(1, CS_DOWN, nullptr, 13000));

    const quint32 second = Ring(caller, "call-2");
    QVERIFY(second != 0);
    caller.SendTo(caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_sipPort, "call-2"), QHostAddress(HostLan),
                  m_sipPort);
    QVERIFY(WaitFinal(caller, "call-2", 487));
    QVERIFY(m_gui->WaitForStatus(1, CS_DOWN, nullptr));
}

void TestSipExposureInside::registerFloodLeavesMemoryGuiAndRadio()
{
    RadioStream radio;
    const quint16 radioPortA = FreePortPair();
    const quint16 radioPortB = FreePortPair();
    QVERIFY(radio.A().socket.bind(QHostAddress(QHostAddress::LocalHost), radioPortA));
    QVERIFY(radio.B().socket.bind(QHostAddress(QHostAddress::LocalHost), radioPortB));
    const quint16 serverA = FreePortPair();
    const quint16 serverB = FreePortPair();
    // Level 1 into the files: the point's report of what its gate dropped.
    StartServer(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                               "[RADIO-VEXA.2]\nLocalAddress=127.0.0.1:%3\nRemoteAddress=127.0.0.1:%4\n"
                               "[CHANNEL.2]\nConnection=RADIO-VEXA.1\n[CHANNEL.3]\nConnection=RADIO-VEXA.2\n")
                    .arg(serverA)
                    .arg(radioPortA)
                    .arg(serverB)
                    .arg(radioPortB)
                    .toUtf8(),
                9);
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = m_run->ProcessId();
    quint32 a = 0;
    quint32 b = 0;
    m_gui->Send(Activate(2));
    QVERIFY(m_gui->WaitForStatus(2, CS_UP, &a));
    m_gui->Send(Activate(3));
    QVERIFY(m_gui->WaitForStatus(3, CS_UP, &b));
    m_gui->Send(Mix(a, b));
    radio.Start(serverA);
    QTRY_VERIFY_WITH_TIMEOUT(radio.Received() > 25, TestSupport::ScaledMs(10000));
    const qint64 before = ResidentKiB(pid);

    RegisterFlood flood(Outsider, HostOutside, m_sipPort);
    QVERIFY(flood.IsValid());
    flood.Start();
    QElapsedTimer clock;
    clock.start();
    const int radioBefore = radio.Received();
    qint64 most = before;
    qint64 slowestPing = 0;
    // The LAN's requests to the host's other address are served meanwhile.
    SipPeer caller{QHostAddress(LanCaller)};
    int lanAnswered = 0;
    for (quint32 cid = 100; !flood.Done(); ++cid) {
        const qint64 sent = clock.elapsed();
        m_gui->Send(PingPacket(cid));
        QVERIFY2(m_gui->WaitFor([cid](const QByteArray& p) { return readUInt16LE(p, 0) == P1_PING && readUInt32LE(p, 2) == cid; },
                                1000),
                 qPrintable(QStringLiteral("PING %1 unanswered within 1 s, %2 s into the flood").arg(cid).arg(sent / 1000)));
        slowestPing = std::max(slowestPing, clock.elapsed() - sent);
        most = std::max(most, ResidentKiB(pid));
        if (cid % 25 == 0) {
            const QString id = QStringLiteral("during-%1").arg(cid);
            caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_sipPort, id), QHostAddress(HostLan),
                          m_sipPort);
            QVERIFY2(QTest::qWaitFor([&] { return !caller.FinalAnswers(id).isEmpty(); }, 2000),
                     qPrintable(QStringLiteral("a LAN OPTIONS unanswered %1 s into the flood").arg(sent / 1000)));
            ++lanAnswered;
        }
        QTest::qWait(200);
    }
    QVERIFY(lanAnswered >= 5);
    // At least 1250 a second, twelve times the gate's request rate, from a sender that fell behind.
    QVERIFY2(flood.Sent() >= FloodSeconds * FloodPerSecond / 4, qPrintable(QString::number(flood.Sent())));
    const qint64 floodMs = clock.elapsed();
    const int radioDuring = radio.Received() - radioBefore;
    radio.Stop();
    const qint64 after = ResidentKiB(pid);
    qInfo("%d REGISTERs in %lld ms; server memory (VmRSS, sanitizer build) %lld KiB before, at most %lld during, "
          "%lld after; slowest PING %lld ms; radio B got %d packets (%.1f a second)",
          flood.Sent(), floodMs, before, most, after, slowestPing, radioDuring, radioDuring * 1000.0 / floodMs);
    QVERIFY2(most - before < 100 * 1024, qPrintable(QString::number(most - before)));
    // 50 a second but for what a loaded machine delays at the edges.
    QVERIFY2(radioDuring >= floodMs * 50 / 1000 * 95 / 100, qPrintable(QString::number(radioDuring)));

    // Counted and logged once a second, naming the outsider.
    QStringList gateLines;
    for (const QString& line : LogLines(m_run->Path("Logs"))) {
        if (line.contains("UDP GATE [point=SIP.1"))
            gateLines << line;
    }
    QVERIFY(!gateLines.isEmpty());
    QVERIFY2(gateLines.size() <= floodMs / 1000 + 3, qPrintable(QString::number(gateLines.size())));
    QVERIFY2(gateLines.first().contains("from " + Outsider), qPrintable(gateLines.first()));

    // The point still serves its LAN at once.
    caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_sipPort, "after"), QHostAddress(HostLan),
                  m_sipPort);
    QTRY_VERIFY(!caller.FinalAnswers("after").isEmpty());
    QCOMPARE(caller.FinalAnswers("after").first().Status(), 200);
}

ZEDI_TEST_OWN_MAIN(tst_sipexposure)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(SipInsideVariable)) {
        TestSipExposureInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestSipExposure outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_sipexposure.moc"
