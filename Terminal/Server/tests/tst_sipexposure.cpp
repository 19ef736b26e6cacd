// A SIP point of the real terminal server called and flooded from other addresses of a private
// network namespace: an outsider (203.0.113.2, outside the point's default networks) and a caller
// of the position's LAN (10.77.0.2), while the position's own GUI works on loopback. The floods
// of many hosts beside a real caller are in tst_sipattacks.

#include "callmanager/sip/sipgate.h"
#include "callmanager/tests/sippeer.h"
#include "testsupport/timeoutscale.h"
#include "gatewayradio.h"
#include "sipflood.h"
#include "sippointrun.h"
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
using namespace SipPointTest;

namespace {

const char* const SipInsideVariable = "ZEDI_SIP_EXPOSURE_INSIDE";
// The flood: REGISTERs from the outsider, asked at 5000 a second as measured against the
// unguarded server. A loaded host's sender falls behind: what the test proves is the rate it
// reached, at least 1250 a second (twelve times the gate's request rate), which it checks.
const int FloodSeconds = 40;
const int FloodPerSecond = 5000;
const int FloodProvenPerSecond = 1250;

SipFlood::Options Flood(const QStringList& sources, const QString& to, quint16 port, const QStringList& methods,
                        int perSecond, int seconds, const QByteArray& prefix = QByteArray())
{
    SipFlood::Options o;
    o.sources = sources;
    o.to = to;
    o.port = port;
    o.methods = methods;
    o.perSecond = perSecond;
    o.seconds = seconds;
    o.prefix = prefix;
    return o;
}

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
    void callsAndFloodsFromAnotherHost() { RunInnerTestsInNamespace(SipInsideVariable, 400000); }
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

private:
    SipPointRun m_point;
};

void TestSipExposureInside::initTestCase()
{
    bool unsupported = false;
    const QStringList addresses{HostLan + "/16", LanCaller + "/16", HostOutside + "/24", Outsider + "/24"};
    const QString error = NamespaceTestSupport::AddPrivateAddresses(addresses, &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSipExposureInside::init()
{
    m_point.Prepare();
}

void TestSipExposureInside::cleanup()
{
    m_point.Stop();
}

void TestSipExposureInside::outsiderRefusedBeforeASessionCallerRings()
{
    m_point.Start();
    if (QTest::currentTestFailed())
        return;
    SipPeer outsider{QHostAddress(Outsider)};
    SipPeer caller{QHostAddress(LanCaller)};

    // From outside the point's networks: INVITE and OPTIONS answered 403, on either of the
    // host's addresses, and no session rings.
    for (const QString& to : {HostOutside, HostLan}) {
        const QString id = QStringLiteral("out-%1").arg(to);
        outsider.SendTo(outsider.OutOfDialog("INVITE", QHostAddress(to), m_point.sipPort, id, 1, {}, outsider.AudioOffer(40000)),
                        QHostAddress(to), m_point.sipPort);
        QVERIFY2(m_point.WaitFinal(outsider, id, 403), qPrintable(to));
        outsider.SendTo(outsider.OutOfDialog("OPTIONS", QHostAddress(to), m_point.sipPort, id + "-o"), QHostAddress(to),
                        m_point.sipPort);
        QTRY_VERIFY(!outsider.FinalAnswers(id + "-o").isEmpty());
        QCOMPARE(outsider.FinalAnswers(id + "-o").first().Status(), 403);
    }
    // A caller of the LAN: its OPTIONS is answered 200 and its INVITE rings the position (the
    // first session the GUI sees is the caller's).
    caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_point.sipPort, "lan-o"), QHostAddress(HostLan),
                  m_point.sipPort);
    QTRY_VERIFY(!caller.FinalAnswers("lan-o").isEmpty());
    QCOMPARE(caller.FinalAnswers("lan-o").first().Status(), 200);
    const quint32 session = m_point.Ring(caller, "lan-1");
    QVERIFY(session != 0);
    m_point.gui->Send(DeactivateWithCause(session, 16));
    QVERIFY(m_point.WaitFinal(caller, "lan-1", 486));
    QVERIFY(m_point.gui->WaitForStatus(1, CS_DOWN, nullptr));

    // INVITEs past the caller's rate are taken off the socket unanswered: of 30 at once the
    // burst (twice the rate) is answered, the first ringing and the others refused busy.
    for (int i = 0; i < 30; ++i)
        caller.SendTo(caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, QStringLiteral("burst-%1").arg(i),
                                         1, {}, caller.AudioOffer(40000)),
                      QHostAddress(HostLan), m_point.sipPort);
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
    m_point.Start();
    if (QTest::currentTestFailed())
        return;
    // A caller that goes silent: it answers nothing, not even the BYE that ends its call.
    SipPeer caller{QHostAddress(LanCaller)};
    QElapsedTimer clock;
    clock.start();
    const quint32 session = m_point.Ring(caller, "call-1");
    QVERIFY(session != 0);
    if (end == QLatin1String("cancel"))
        caller.SendTo(caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort, "call-1"), QHostAddress(HostLan),
                      m_point.sipPort);
    else if (end == QLatin1String("busy"))
        m_point.gui->Send(DeactivateWithCause(session, 17));
    else if (end == QLatin1String("answer"))
        m_point.gui->Send(Answer(session));
    QVERIFY(m_point.WaitFinal(caller, "call-1", status, (RingingLimitSeconds + 3) * 1000));
    if (end == QLatin1String("none")) {
        QVERIFY2(clock.elapsed() >= RingingLimitSeconds * 1000 - 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(caller.FinalAnswers("call-1").first().Status(), 480);
    }
    // An answer never acknowledged: the stack gives up after the transaction's life (8 s) and
    // the channel goes then, not once its BYE has timed out too.
    QVERIFY(m_point.gui->WaitForStatus(1, CS_DOWN, nullptr, 13000));

    const quint32 second = m_point.Ring(caller, "call-2");
    QVERIFY(second != 0);
    caller.SendTo(caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort, "call-2"), QHostAddress(HostLan),
                  m_point.sipPort);
    QVERIFY(m_point.WaitFinal(caller, "call-2", 487));
    QVERIFY(m_point.gui->WaitForStatus(1, CS_DOWN, nullptr));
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
    m_point.Start(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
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
    const qint64 pid = m_point.run->ProcessId();
    quint32 a = 0;
    quint32 b = 0;
    ActivateAndMix(*m_point.gui, 2, 3, &a, &b);
    if (QTest::currentTestFailed())
        return;
    radio.Start(serverA);
    QTRY_VERIFY_WITH_TIMEOUT(radio.Received() > 25, TestSupport::ScaledMs(10000));
    const qint64 before = ResidentKiB(pid);

    SipFlood flood(Flood({Outsider}, HostOutside, m_point.sipPort, {QStringLiteral("REGISTER")}, FloodPerSecond, FloodSeconds));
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
        m_point.gui->Send(PingPacket(cid));
        QVERIFY2(m_point.gui->WaitFor([cid](const QByteArray& p) { return readUInt16LE(p, 0) == P1_PING && readUInt32LE(p, 2) == cid; },
                                1000),
                 qPrintable(QStringLiteral("PING %1 unanswered within 1 s, %2 s into the flood").arg(cid).arg(sent / 1000)));
        slowestPing = std::max(slowestPing, clock.elapsed() - sent);
        most = std::max(most, ResidentKiB(pid));
        if (cid % 25 == 0) {
            const QString id = QStringLiteral("during-%1").arg(cid);
            caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_point.sipPort, id), QHostAddress(HostLan),
                          m_point.sipPort);
            QVERIFY2(QTest::qWaitFor([&] { return !caller.FinalAnswers(id).isEmpty(); }, TestSupport::ScaledMs(2000)),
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
    for (const QString& line : LogLines(m_point.run->Path("Logs"))) {
        if (line.contains("UDP GATE [point=SIP.1"))
            gateLines << line;
    }
    QVERIFY(!gateLines.isEmpty());
    QVERIFY2(gateLines.size() <= floodMs / 1000 + 3, qPrintable(QString::number(gateLines.size())));
    QVERIFY2(gateLines.first().contains("from " + Outsider), qPrintable(gateLines.first()));

    // The point still serves its LAN at once.
    caller.SendTo(caller.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_point.sipPort, "after"), QHostAddress(HostLan),
                  m_point.sipPort);
    QTRY_VERIFY(!caller.FinalAnswers("after").isEmpty());
    QCOMPARE(caller.FinalAnswers("after").first().Status(), 200);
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
    m_point.Start();
    if (QTest::currentTestFailed())
        return;
    SipPeer outsider{QHostAddress(Outsider)};
    SipPeer caller{QHostAddress(LanCaller)};
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        outsider.SendTo(prefix + outsider.OutOfDialog("OPTIONS", QHostAddress(HostLan), m_point.sipPort, QStringLiteral("o-%1").arg(i)),
                        QHostAddress(HostLan), m_point.sipPort);
        caller.SendTo(prefix + caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, QStringLiteral("i-%1").arg(i), 1,
                                                  {}, caller.AudioOffer(40000)),
                      QHostAddress(HostLan), m_point.sipPort);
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

ZEDI_TEST_OWN_MAIN(tst_sipexposure)
{
    return RunOutsideOrInside<TestSipExposure, TestSipExposureInside>(argc, argv, SipInsideVariable);
}

#include "tst_sipexposure.moc"
