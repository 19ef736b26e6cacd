// A SIP point of the real terminal server called and flooded from other addresses of a private
// network namespace: an outsider (203.0.113.2, outside the point's default networks) and a caller
// of the position's LAN (10.77.0.2), 50 more LAN hosts and 241 more outsiders, while the
// position's own GUI works on loopback.

#include "callmanager/sip/sipgate.h"
#include "callmanager/tests/sippeer.h"
#include "testsupport/timeoutscale.h"
#include "gatewayradio.h"
#include "testsupport/p1gui.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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
// The floods' hosts: LAN hosts in the real caller's /24, outsiders in the outsider's.
QStringList Hosts(const QString& network, int first, int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << network + QString::number(first + i);
    return hosts;
}
const QStringList LanFlooders = Hosts(QStringLiteral("10.77.0."), 10, 50);
const QStringList OutsideFlooders = Hosts(QStringLiteral("203.0.113."), 10, 241);
// Short in the test; a site's default is two minutes.
const int RingingLimitSeconds = 2;
const int InviteRate = 5;
const int SipAnswerMs = 5000;
// The flood: REGISTERs from the outsider, asked at 5000 a second as measured against the
// unguarded server. A loaded host's sender falls behind: what the test proves is the rate it
// reached, at least 1250 a second (twelve times the gate's request rate), which it checks.
const int FloodSeconds = 40;
const int FloodPerSecond = 5000;
const int FloodProvenPerSecond = 1250;

QByteArray DeactivateWithCause(quint32 session, quint8 cause)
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

// Requests from a set of source addresses on a thread of its own, each a transaction of its own,
// at a fixed rate in all for a fixed time, taking turns among the sources and, for each source,
// among the methods (so that each source sends every method at its share of the rate): a sender
// far behind does not catch up (flat out it would take the cores the program needs), it sends
// fewer. Each request may have a prefix (line ends the stack skips).
class SipFlood
{
public:
    SipFlood(const QStringList& sources, const QString& to, quint16 port, const QStringList& methods, int perSecond,
             int seconds, const QByteArray& prefix = QByteArray())
        : m_perSecond(perSecond), m_seconds(seconds)
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        inet_pton(AF_INET, to.toLatin1().constData(), &m_to.sin_addr);
        m_ok = !sources.isEmpty() && !methods.isEmpty();
        for (const QString& from : sources) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
            m_ok = m_ok && fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
            m_fds.push_back(fd);
            std::vector<Text> texts;
            for (const QString& method : methods) {
                // Built once; the number (branch, tag, Call-ID) is written into its fixed-width places.
                Text t;
                // An INVITE with an offer of audio: it reaches the position's admission.
                const QByteArray sdp = method == QLatin1String("INVITE")
                    ? QStringLiteral("v=0\r\no=- 1 1 IN IP4 %1\r\ns=-\r\nc=IN IP4 %1\r\nt=0 0\r\n"
                                     "m=audio 40000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n").arg(from).toLatin1()
                    : QByteArray();
                t.text = prefix + QStringLiteral("%5 sip:%2:%3 SIP/2.0\r\nVia: SIP/2.0/UDP %1:5060;branch=z9hG4bK-f%4\r\n"
                                                 "Max-Forwards: 70\r\nFrom: <sip:flood@%1>;tag=t%4\r\nTo: <sip:pos@%2>\r\n"
                                                 "Call-ID: flood-%4@%1\r\nCSeq: 1 %5\r\nContact: <sip:flood@%1:5060>\r\n"
                                                 "Expires: 3600\r\n%6Content-Length: %7\r\n\r\n")
                                      .arg(from, to)
                                      .arg(port)
                                      .arg(QLatin1String(NumberMark), method,
                                           sdp.isEmpty() ? QString() : QStringLiteral("Content-Type: application/sdp\r\n"))
                                      .arg(sdp.size())
                                      .toLatin1()
                         + sdp;
                for (int at = t.text.indexOf(NumberMark); at >= 0; at = t.text.indexOf(NumberMark, at + 1))
                    t.numberAt.push_back(at);
                m_ok = m_ok && t.numberAt.size() == 3;
                texts.push_back(t);
            }
            m_texts.push_back(texts);
        }
    }
    ~SipFlood()
    {
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    bool IsValid() const { return m_ok; }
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
    struct Text
    {
        QByteArray text;
        std::vector<int> numberAt;
    };

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto tick = std::chrono::microseconds(qint64(PerTick) * 1000000 / m_perSecond);
        const auto end = Clock::now() + std::chrono::seconds(m_seconds);
        const size_t sources = m_fds.size();
        int number = 0;
        for (auto next = Clock::now(); next < end; next += tick) {
            std::this_thread::sleep_until(next);
            // Woken late on a loaded machine: a short delay is made up, a long one is not.
            next = std::max(next, Clock::now() - MostBehind);
            for (int k = 0; k < PerTick; ++k, ++number) {
                const size_t source = size_t(number) % sources;
                std::vector<Text>& texts = m_texts[source];
                Text& t = texts[(size_t(number) / sources) % texts.size()];
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08d", number % 100000000);
                for (int at : t.numberAt)
                    std::memcpy(t.text.data() + at, digits, 8);
                if (sendto(m_fds[source], t.text.constData(), size_t(t.text.size()), MSG_DONTWAIT,
                           reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to)
                    > 0)
                    ++m_sent;
            }
        }
        m_done = true;
    }

    int m_perSecond;
    int m_seconds;
    bool m_ok = false;
    sockaddr_in m_to{};
    std::vector<int> m_fds;
    std::vector<std::vector<Text>> m_texts;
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
    void requestsBehindLineEndsAndBlanks_data();
    void requestsBehindLineEndsAndBlanks();
    void floodsLeaveARealCallerAndItsDialogs_data();
    void floodsLeaveARealCallerAndItsDialogs();

private:
    void StartServer(const QByteArray& extra = QByteArray(), int logLevel = 0, int ringingSeconds = RingingLimitSeconds,
                     const QByteArray& pointExtra = QByteArray(), const QString& output = QString());
    // Sends a request as a client transaction over UDP does (RFC 3261 17.1: again after T1,
    // then twice the time before, at most T2 = 4 s for a non-INVITE) until the predicate holds;
    // the ms it took, -1 when it never did within ms.
    qint64 SendUntil(SipPeer& peer, const QByteArray& request, bool invite, const std::function<bool()>& answered,
                     int ms = 32000);
    QByteArray InDialog(SipPeer& peer, const QString& method, const QString& callId, int cseq, const SipMessage& answer);
    qint64 LogBytes() const;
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
    QStringList addresses{HostLan + "/16", LanCaller + "/16", HostOutside + "/24", Outsider + "/24"};
    for (const QString& host : LanFlooders)
        addresses << host + "/16";
    for (const QString& host : OutsideFlooders)
        addresses << host + "/24";
    const QString error = NamespaceTestSupport::AddPrivateAddresses(addresses, &unsupported);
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

void TestSipExposureInside::StartServer(const QByteArray& extra, int logLevel, int ringingSeconds,
                                        const QByteArray& pointExtra, const QString& output)
{
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    // The sanitizer's quarantine of freed memory (256 MB by default) is no memory the program
    // holds: kept small, the resident size is the program's.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    m_run->SetEnvironment("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":")
                                              + "quarantine_size_mb=16:allocator_release_to_os_interval_ms=1000");
    m_run->SetLogLevel(logLevel);
    if (!output.isEmpty())
        m_run->SetOutputFile(m_run->Path(output));
    // Every address of the host: the outsider reaches the point as the LAN does.
    const QByteArray point = QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=0.0.0.0:%1\nMediaAddress=%2\n"
                                            "MediaPorts=%3\nRingingLimit=%4\nInviteRate=%5\n")
                                 .arg(m_sipPort)
                                 .arg(HostLan, m_media->Range(0, 50))
                                 .arg(ringingSeconds)
                                 .arg(InviteRate)
                                 .toUtf8()
                             + pointExtra + "[CHANNEL.1]\nConnection=SIP.1\n";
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
    m_gui->Send(DeactivateWithCause(session, 16));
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
        m_gui->Send(DeactivateWithCause(session, 17));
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
    ActivateAndMix(*m_gui, 2, 3, &a, &b);
    if (QTest::currentTestFailed())
        return;
    radio.Start(serverA);
    QTRY_VERIFY_WITH_TIMEOUT(radio.Received() > 25, TestSupport::ScaledMs(10000));
    const qint64 before = ResidentKiB(pid);

    SipFlood flood({Outsider}, HostOutside, m_sipPort, {QStringLiteral("REGISTER")}, FloodPerSecond, FloodSeconds);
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
    QVERIFY2(flood.Sent() >= FloodSeconds * FloodProvenPerSecond,
             qPrintable(QStringLiteral("the sender reached %1 a second, below the %2 this test proves")
                            .arg(flood.Sent() / FloodSeconds)
                            .arg(FloodProvenPerSecond)));
    const qint64 floodMs = clock.elapsed();
    const int radioDuring = radio.Received() - radioBefore;
    radio.Stop();
    const qint64 after = ResidentKiB(pid);
    qInfo("%d REGISTERs (%d a second) in %lld ms; server memory (VmRSS, sanitizer build) %lld KiB before, at most %lld during, "
          "%lld after; slowest PING %lld ms; radio B got %d packets (%.1f a second)",
          flood.Sent(), flood.Sent() / FloodSeconds, floodMs, before, most, after, slowestPing, radioDuring, radioDuring * 1000.0 / floodMs);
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

qint64 TestSipExposureInside::SendUntil(SipPeer& peer, const QByteArray& request, bool invite,
                                        const std::function<bool()>& answered, int ms)
{
    QElapsedTimer clock;
    clock.start();
    int interval = 500;
    while (clock.elapsed() < ms) {
        peer.SendTo(request, QHostAddress(HostLan), m_sipPort);
        const qint64 resend = clock.elapsed() + interval;
        if (QTest::qWaitFor(answered, int(std::max<qint64>(1, std::min<qint64>(resend, ms) - clock.elapsed()))))
            return clock.elapsed();
        interval = invite ? interval * 2 : std::min(interval * 2, 4000);
    }
    return -1;
}

QByteArray TestSipExposureInside::InDialog(SipPeer& peer, const QString& method, const QString& callId, int cseq,
                                           const SipMessage& answer)
{
    return peer.InDialog(method, QHostAddress(HostLan), m_sipPort, callId, cseq, answer);
}

qint64 TestSipExposureInside::LogBytes() const
{
    qint64 bytes = QFileInfo(m_run->Path("output.txt")).size();
    QDirIterator files(m_run->Path("Logs"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += QFileInfo(files.next()).size();
    return bytes;
}

void TestSipExposureInside::requestsBehindLineEndsAndBlanks_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("32 line ends") << QByteArray(32, '\n');
    // Far past a first look at 32 bytes; 80 at once of them still fit the socket's queue.
    QTest::newRow("1000 bytes of CR LF") << QByteArray("\r\n").repeated(500);
    QTest::newRow("a blank, a tab, line ends") << QByteArray(" \t\r\n \t");
}

// The stack skips any number of line ends and blanks before a request; so does the gate: an
// outsider's OPTIONS behind them is refused within the outsider's rate, the LAN's INVITEs
// behind them meet the INVITE rate.
void TestSipExposureInside::requestsBehindLineEndsAndBlanks()
{
    QFETCH(QByteArray, prefix);
    StartServer();
    if (QTest::currentTestFailed())
        return;
    SipPeer outsider{QHostAddress(Outsider)};
    SipPeer caller{QHostAddress(LanCaller)};
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        outsider.SendTo(prefix + outsider.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_sipPort, QStringLiteral("o-%1").arg(i)),
                        QHostAddress(HostLan), m_sipPort);
        caller.SendTo(prefix + caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_sipPort, QStringLiteral("i-%1").arg(i), 1,
                                                  {}, caller.AudioOffer(40000)),
                      QHostAddress(HostLan), m_sipPort);
    }
    auto answered = [&](SipPeer& peer, const QString& kind, int* forbidden = nullptr) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const QList<SipMessage> answers = peer.FinalAnswers(kind + QString::number(i));
            n += answers.isEmpty() ? 0 : 1;
            if (forbidden && !answers.isEmpty() && answers.first().Status() == 403)
                ++*forbidden;
        }
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(caller, "i-") >= 2 * InviteRate - 1 && answered(outsider, "o-") >= 1, SipAnswerMs);
    QTest::qWait(1000); // no further answer may come: the dropped were never read
    int forbidden = 0;
    const int outsiderAnswers = answered(outsider, "o-", &forbidden);
    QVERIFY2(outsiderAnswers <= SipGateSettings::OutsiderBurst + 2, qPrintable(QString::number(outsiderAnswers)));
    QCOMPARE(forbidden, outsiderAnswers);
    QVERIFY2(answered(caller, "i-") <= 2 * InviteRate, qPrintable(QString::number(answered(caller, "i-"))));
}

void TestSipExposureInside::floodsLeaveARealCallerAndItsDialogs_data()
{
    QTest::addColumn<bool>("lan");
    // Each at 100 requests a second, an INVITE among every ten: its request and INVITE rates.
    QTest::newRow("50 LAN hosts at their rates") << true;
    // Twice their rate, each INVITE behind line ends.
    QTest::newRow("241 outsiders at twice their rate") << false;
}

// A flood from many sources, each within its own rate or far past it: a real caller's new
// INVITE is answered within 2 s, the CANCEL of its ringing call and the BYE of its call up are
// answered; the program's memory stays within 100 MB of its start and goes back after, and its
// log (files and output at level 11) grows by less than 100 kB in 20 s.
void TestSipExposureInside::floodsLeaveARealCallerAndItsDialogs()
{
    QFETCH(bool, lan);
    // Two calls fill the channel: every flood INVITE that gets through is refused (busy).
    StartServer(QByteArray(), 11, 120, "Capacity=2\n", QStringLiteral("output.txt"));
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = m_run->ProcessId();
    SipPeer caller{QHostAddress(LanCaller)};
    const quint32 up = Ring(caller, "call-up");
    QVERIFY(up != 0);
    m_gui->Send(Answer(up));
    QVERIFY(WaitFinal(caller, "call-up", 200));
    const SipMessage ok = caller.FinalAnswers("call-up").first();
    caller.SendTo(InDialog(caller, "ACK", "call-up", 1, ok), QHostAddress(HostLan), m_sipPort);
    // The first call's reports up to its answer are behind the GUI before the second rings.
    QVERIFY(m_gui->WaitForStatus(1, CS_UP, nullptr));
    QVERIFY(Ring(caller, "call-ringing") != 0);

    const int floodSeconds = 24;
    std::unique_ptr<SipFlood> flood;
    if (lan)
        flood = std::make_unique<SipFlood>(LanFlooders, HostLan, m_sipPort,
                                           QStringList{"INVITE", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS",
                                                       "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS"},
                                           int(LanFlooders.size()) * SipGateSettings::DefaultRequestRate, floodSeconds);
    else
        flood = std::make_unique<SipFlood>(OutsideFlooders, HostLan, m_sipPort, QStringList{"INVITE"},
                                           int(OutsideFlooders.size()) * 2 * SipGateSettings::OutsiderRate, floodSeconds,
                                           QByteArray("\r\n").repeated(32));
    QVERIFY(flood->IsValid());
    // Settled after the calls' own lines.
    QTest::qWait(1000);
    const qint64 before = ResidentKiB(pid);
    const qint64 logBefore = LogBytes();
    QElapsedTimer clock;
    clock.start();
    flood->Start();
    qint64 most = before;
    auto watch = [&](int ms) {
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < ms) {
            most = std::max(most, ResidentKiB(pid));
            QTest::qWait(100);
        }
    };
    watch(3000);

    auto answeredTo = [&caller](const QString& callId, const QString& method, int status) {
        return [&caller, callId, method, status] {
            for (const SipMessage& m : caller.Responses()) {
                if (m.Header("Call-ID") == callId && m.CSeqMethod() == method && (status == 0 || m.Status() == status))
                    return true;
            }
            return false;
        };
    };
    // A new call: answered (busy, the channel is full) within 2 s.
    const QByteArray invite = caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_sipPort, "call-new", 1, {},
                                                 caller.AudioOffer(40000));
    const qint64 inviteMs = SendUntil(caller, invite, true, answeredTo("call-new", "INVITE", 0));
    most = std::max(most, ResidentKiB(pid));
    // The ringing call cancelled, the call up ended.
    const qint64 cancelMs = SendUntil(caller, caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_sipPort, "call-ringing"),
                                      false, answeredTo("call-ringing", "CANCEL", 200));
    const bool terminated = QTest::qWaitFor(answeredTo("call-ringing", "INVITE", 487), 8000);
    most = std::max(most, ResidentKiB(pid));
    const qint64 byeMs = SendUntil(caller, InDialog(caller, "BYE", "call-up", 2, ok), false,
                                   answeredTo("call-up", "BYE", 200));
    watch(int(std::max<qint64>(0, 20000 - clock.elapsed())));
    const qint64 logGrowth = LogBytes() - logBefore;
    const qint64 floodMs = clock.elapsed();
    while (!flood->Done())
        watch(200);
    const qint64 atEnd = ResidentKiB(pid);
    // The stack's transactions end within the window; their heap goes back.
    QElapsedTimer settle;
    settle.start();
    qint64 after = atEnd;
    while (settle.elapsed() < 15000 && after - before > 16 * 1024) {
        QTest::qWait(500);
        after = ResidentKiB(pid);
    }
    qInfo("%d requests; new INVITE answered in %lld ms, CANCEL in %lld ms (487: %d), BYE in %lld ms; log and output "
          "grew by %lld bytes in %lld ms; memory (VmRSS, sanitizer build) %lld KiB before, at most %lld, %lld at the "
          "end, %lld after",
          flood->Sent(), inviteMs, cancelMs, int(terminated), byeMs, logGrowth, floodMs, before, most, atEnd, after);
    QVERIFY2(inviteMs >= 0 && inviteMs <= TestSupport::ScaledMs(2000), qPrintable(QString::number(inviteMs)));
    QVERIFY2(cancelMs >= 0 && cancelMs <= TestSupport::ScaledMs(2000), qPrintable(QString::number(cancelMs)));
    QVERIFY(terminated);
    QVERIFY2(byeMs >= 0 && byeMs <= TestSupport::ScaledMs(2000), qPrintable(QString::number(byeMs)));
    QVERIFY2(logGrowth < 100 * 1000 * floodMs / 20000, qPrintable(QString::number(logGrowth)));
    QVERIFY2(most - before < 100 * 1024, qPrintable(QString::number(most - before)));
    // What the sanitizer keeps of freed memory (its quarantine and caches) aside.
    QVERIFY2(after - before <= 40 * 1024, qPrintable(QString::number(after - before)));
    // The position saw its call end.
    QVERIFY(m_gui->WaitForStatus(1, CS_DOWN, nullptr));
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
