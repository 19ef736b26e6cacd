// The real terminal server attacked from other addresses of a private network namespace (the
// outsiders, outside every P1 network, and LAN hosts inside the control networks) while the
// position's own GUI works on loopback.

#include <QDir>
#include "testsupport/timeoutscale.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unistd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "gatewayradio.h"
#include "testsupport/p1gui.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"
#include "testsupport/freeports.h"
#include "testsupport/namespacerun.h"
#include "testsupport/processmemory.h"
#include "testsupport/otheraccount.h"
#include "testsupport/terminalserverrun.h"
#include "transport/qtpktservertransport.h"
#include "transport/tpktframe.h"

using namespace P1Protocol;
using namespace GatewayRadioTest;

#define CHECKED(expr)                                                                                                  \
    do {                                                                                                               \
        expr;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

namespace {

const char* const InsideVariable = "ZEDI_P1_EXPOSURE_INSIDE";
// The host's own address on the test network, and the outsiders on it.
const QString HostAddress = QStringLiteral("192.0.2.1");
const QString Outsider = QStringLiteral("192.0.2.2");
const int OutsiderCount = 20; // 192.0.2.10 and on
QString OutsiderAt(int i) { return QStringLiteral("192.0.2.%1").arg(10 + i); }
// The host's address on its LAN (inside the default control networks) and hosts beside it.
const QString LanHostAddress = QStringLiteral("10.77.0.1");
const QString LanPeer = QStringLiteral("10.77.0.2");
// One per /24, so that only the per-address and total caps hold them.
const int LanPeerCount = 20; // 10.77.1.10, 10.77.2.10 and on
QString LanPeerAt(int i) { return QStringLiteral("10.77.%1.10").arg(1 + i); }

const int AnswerTimeoutMs = 5000;

QByteArray Ping(quint16 code, quint32 cid);

// A P1 peer on a plain socket with its own TPKT framing: from a chosen source address,
// optionally one that never reads what the server sends, and one that registers at once with
// a PING of the code given (as the GUIs and control programs do).
class RawPeer
{
public:
    enum { NoRegistration = -1 };
    RawPeer(const QString& from, const QString& to, quint16 port, bool reading = true, int pingCode = NoRegistration)
    {
        if (reading)
            QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
        else
            m_socket.setReadBufferSize(1); // the server's output stays in the kernel and in the server
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] { m_connected = true; });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred,
                         [this] { m_closed = true; });
        m_socket.bind(QHostAddress(from), 0);
        m_socket.connectToHost(QHostAddress(to), port);
        // Written as soon as the connection is up.
        if (pingCode != NoRegistration)
            Send(Ping(quint16(pingCode), 1));
    }

    bool WaitConnected() { return QTest::qWaitFor([this] { return m_connected || m_closed; }, AnswerTimeoutMs) && m_connected; }
    bool IsOpen() const { return m_connected && !m_closed; }
    bool IsClosed() const { return m_closed; }
    qint64 BytesReceived() const { return m_received; }
    bool WaitClosed(int ms) { return QTest::qWaitFor([this] { return m_closed; }, ms); }

    void Send(const QByteArray& payload, int times = 1)
    {
        QByteArray frame;
        frame.append('\x03').append('\0');
        frame.append(char((payload.size() + 4) >> 8)).append(char((payload.size() + 4) & 0xFF));
        frame.append(payload);
        QByteArray all;
        all.reserve(frame.size() * times);
        for (int i = 0; i < times; ++i)
            all.append(frame);
        m_socket.write(all);
    }

    // The first packet of the code whose CID is cid (any CID when cid is 0); empty on time-out.
    // Packets before it are dropped; arrival gets the clock's reading when it came.
    QByteArray WaitFor(quint16 code, quint32 cid = 0, int ms = AnswerTimeoutMs, qint64* arrival = nullptr)
    {
        QByteArray found;
        QTest::qWaitFor([&] {
            while (!m_packets.isEmpty()) {
                const auto p = m_packets.takeFirst();
                QByteArray copy = p.second;
                P1Header head;
                if (ReadHeader(copy, head) && head.code == code && (cid == 0 || head.cid == cid)) {
                    found = p.second;
                    if (arrival)
                        *arrival = p.first;
                    return true;
                }
            }
            return false;
        }, ms);
        return found;
    }
    qint64 Now() const { return m_clock.elapsed(); }

    // Sends the packet and blocks until the answer of the code and CID has come: the time
    // from the send to its arrival, or -1 after ms. For a thread that has nothing else to
    // serve: its answer is read when the kernel has it, not at the next poll of a wait loop.
    qint64 RoundTrip(const QByteArray& payload, quint16 code, quint32 cid, int ms = AnswerTimeoutMs)
    {
        const qint64 sent = Now();
        Send(payload);
        m_socket.flush();
        while (Now() - sent < ms) {
            for (const auto& p : qAsConst(m_packets)) {
                QByteArray copy = p.second;
                P1Header head;
                if (ReadHeader(copy, head) && head.code == code && head.cid == cid)
                    return p.first - sent;
            }
            m_packets.clear();
            m_socket.waitForReadyRead(int(std::max<qint64>(1, ms - (Now() - sent))));
        }
        return -1;
    }

private:
    void Read()
    {
        const QByteArray bytes = m_socket.readAll();
        m_received += bytes.size();
        m_buffer.append(bytes);
        while (m_buffer.size() >= 4) {
            const int length = (quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3));
            if (length < 4 || m_buffer.size() < length)
                break;
            m_packets.append(qMakePair(m_clock.elapsed(), m_buffer.mid(4, length - 4)));
            m_buffer.remove(0, length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QPair<qint64, QByteArray>> m_packets;
    bool m_connected = false;
    bool m_closed = false;
    qint64 m_received = 0;
    QElapsedTimer m_clock = [] { QElapsedTimer c; c.start(); return c; }();
};

QByteArray Ping(quint16 code, quint32 cid)
{
    P1Ping ping;
    ping.head = {code, cid, 0};
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

QByteArray FormRequest(quint32 cid)
{
    return BuildPacket(P1_UI_SETUP, cid, 0, QByteArray());
}

P1Result ResultOf(const QByteArray& packet)
{
    P1Result result;
    P1Result::Read(packet, result);
    return result;
}

// The order of a restart (management action 1).
QByteArray RestartOrder(quint32 cid)
{
    P1AppControlRequest restart;
    restart.head.cid = cid;
    restart.action = 1;
    QByteArray packet;
    restart.Write(packet);
    return packet;
}

// A GUI of the position dials 127.0.0.1 and registers: the ms until its PING was answered, -1
// when that took more than a second.
qint64 GuiRegistrationMs(quint16 port, quint32 cid)
{
    QElapsedTimer served;
    served.start();
    RawPeer gui(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
    if (!gui.WaitConnected())
        return -1;
    gui.Send(Ping(P1_PING, cid));
    return gui.WaitFor(P1_PING, cid, 1000).isEmpty() ? -1 : served.elapsed();
}

int OpenDescriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// LAN hosts inside the control networks on a thread with an event loop of its own, so that the
// GUI's PINGs, timed on the test's thread, measure the server and not the turns of the
// attackers' sockets. Each connection registers as a control program at once. In order: a
// peer that sends 200,000 requests and reads none of the answers, until the server closes it;
// twenty connections from its host, past "ZEDI_P1_MAX_PER_ADDRESS" (16); then 300 from twenty
// other hosts, past "ZEDI_P1_MAX_CONNECTIONS" (256). The connections are held until released.
class Attack
{
public:
    enum Phase { Starting, Attacking, Settled, Failed };

    explicit Attack(quint16 port) : m_port(port)
    {
        m_home.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_home, [this] { Run(); });
    }
    ~Attack()
    {
        m_release = true;
        m_thread.quit();
        m_thread.wait();
    }

    Phase CurrentPhase() const { return m_phase.load(); }
    // Read once the phase is Settled or Failed.
    QString Error() const { return m_error; }
    int FromOneHostOpen() const { return m_fromOne; }
    int OutsidersOpen() const { return m_open; }

    // Places the test's own GUI holds while the others connect.
    static constexpr int LocalPlaces = 1;
    static constexpr int MaxConnections = 256;
    static constexpr int MaxPerAddress = 16;

private:
    static int Closed(const std::vector<std::unique_ptr<RawPeer>>& peers)
    {
        return int(std::count_if(peers.cbegin(), peers.cend(), [](const auto& p) { return p->IsClosed(); }));
    }

    static int Open(const std::vector<std::unique_ptr<RawPeer>>& peers)
    {
        return int(std::count_if(peers.cbegin(), peers.cend(), [](const auto& p) { return p->IsOpen(); }));
    }

    void Run()
    {
        std::unique_ptr<RawPeer> flood = std::make_unique<RawPeer>(LanPeer, LanHostAddress, m_port, false, P1_PING_L1);
        std::vector<std::unique_ptr<RawPeer>> oneHost;
        std::vector<std::unique_ptr<RawPeer>> outsiders;
        [&] {
            if (!flood->WaitConnected())
                return Fail(QStringLiteral("the flooding peer did not connect"));
            flood->Send(FormRequest(9), 200000);
            m_phase = Attacking;
            if (!flood->WaitClosed(30000))
                return Fail(QStringLiteral("the peer that reads nothing was not closed"));
            for (int i = 0; i < 20; ++i)
                oneHost.push_back(std::make_unique<RawPeer>(LanPeer, LanHostAddress, m_port, true, P1_PING_L1));
            // The refused are closed at once; the others are registered and stay.
            if (!QTest::qWaitFor([&] { return Closed(oneHost) >= 20 - MaxPerAddress; }, 30000))
                return Fail(QStringLiteral("%1 of 20 from one host closed").arg(Closed(oneHost)));
            for (int i = 0; i < 300; ++i)
                outsiders.push_back(std::make_unique<RawPeer>(LanPeerAt(i % LanPeerCount), LanHostAddress, m_port, true,
                                                              P1_PING_L1));
            const int places = MaxConnections - LocalPlaces - MaxPerAddress;
            if (!QTest::qWaitFor([&] { return Closed(outsiders) >= 300 - places; }, 30000))
                return Fail(QStringLiteral("%1 of 300 LAN connections closed").arg(Closed(outsiders)));
            m_fromOne = Open(oneHost);
            m_open = Open(outsiders);
            m_phase = Settled;
        }();
        (void)QTest::qWaitFor([this] { return m_release.load(); }, TestSupport::ScaledMs(600000));
    }

    void Fail(const QString& error)
    {
        m_error = error;
        m_phase = Failed;
    }

    const quint16 m_port;
    QThread m_thread;
    QObject m_home;
    std::atomic<Phase> m_phase{Starting};
    std::atomic<bool> m_release{false};
    QString m_error;
    int m_fromOne = 0;
    int m_open = 0;
};

} // namespace

// Outside the namespace: runs the inner tests in one (root needed).
class TestP1Exposure : public QObject
{
    Q_OBJECT
private slots:
    void attacksFromAnotherHost()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for a private network namespace with a second address (unshare -n)");
        const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable,
                                                                  QStringLiteral("1"), 400000);
        if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
            QSKIP(qPrintable(run.message));
        QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
    }
};

// Inside "unshare -n": loopback, and a dummy interface with the host's address and the outsiders'.
class TestP1ExposureInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void guiRegistrationOnlyFromLoopback();
    void outsidersClosedAtAcceptSilentPeersAfterTwoSeconds();
    void panelFormFloodKeepsDescriptorsAndRadios();
    void outsidersAndFloodLeaveTheLocalGuiServed();
    void otherAccountsGuisLeaveTheOwnGuiAndReservedHostServed();
    void reservedHostLeavesTheGuiItsPlaces();
    void stopOrdersOfOtherAccountsRefusedOnEveryAddress();
    void passedSocketKeepsThePortAcrossARestart();
    void missingListenerAlarmRepeatedToTheMonitoring();
    void recordingsStayInVoices();

private:
    void StartServer(const QByteArray& settings, const QByteArray& form = QByteArray(),
                     const QMap<QString, QString>& environment = {});

    std::unique_ptr<TerminalServerRun> m_run;
};

void TestP1ExposureInside::initTestCase()
{
    auto ip = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    QVERIFY(ip({"link", "set", "lo", "up"}));
    if (!ip({"link", "add", "zedi0", "type", "dummy"})) {
        if (!ip({"link", "add", "zedi0", "type", "veth", "peer", "name", "zedi1"}))
            QSKIP("neither dummy nor veth interfaces in this namespace");
        QVERIFY(ip({"link", "set", "zedi1", "up"}));
    }
    QStringList addresses{HostAddress, Outsider, LanHostAddress, LanPeer};
    for (int i = 0; i < OutsiderCount; ++i)
        addresses << OutsiderAt(i);
    for (int i = 0; i < LanPeerCount; ++i)
        addresses << LanPeerAt(i);
    for (const QString& address : addresses)
        QVERIFY(ip({"addr", "add", address + (address.startsWith("10.") ? "/16" : "/24"), "dev", "zedi0"}));
    QVERIFY(ip({"link", "set", "zedi0", "up"}));
    // Socket buffers of a LAN host rather than of loopback's megabytes, so that a peer that
    // does not read is soon one the server has to deal with.
    QFile rmem("/proc/sys/net/ipv4/tcp_rmem");
    QFile wmem("/proc/sys/net/ipv4/tcp_wmem");
    QVERIFY(rmem.open(QIODevice::WriteOnly) && rmem.write("4096 65536 262144\n") > 0);
    QVERIFY(wmem.open(QIODevice::WriteOnly) && wmem.write("4096 65536 262144\n") > 0);
}

void TestP1ExposureInside::StartServer(const QByteArray& settings, const QByteArray& form,
                                       const QMap<QString, QString>& environment)
{
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    for (auto it = environment.begin(); it != environment.end(); ++it)
        m_run->SetEnvironment(it.key(), it.value());
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    if (!form.isNull())
        QVERIFY(m_run->WriteFile("uiConfiguration.ui", form));
    QVERIFY2(m_run->Start(settings), qPrintable(m_run->Error()));
}

void TestP1ExposureInside::guiRegistrationOnlyFromLoopback()
{
    CHECKED(StartServer(QByteArray(), QByteArray(1000, 'f')));
    const quint16 port = m_run->P1Port();

    // From a LAN host, which may register as a control program only: every GUI PING is
    // answered 4 "WRONG PROTOCOL LEVEL", and what a GUI may do stays closed.
    RawPeer lanHost(LanPeer, LanHostAddress, port);
    QVERIFY(lanHost.WaitConnected());
    for (quint32 cid : {5u, 6u}) {
        lanHost.Send(Ping(P1_PING, cid));
        const P1Result refused = ResultOf(lanHost.WaitFor(P1_RESULT, cid));
        QCOMPARE(refused.result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
        QCOMPARE(QString::fromUtf8(refused.text), QStringLiteral("WRONG PROTOCOL LEVEL"));
    }
    lanHost.Send(FormRequest(7));
    QCOMPARE(ResultOf(lanHost.WaitFor(P1_RESULT, 7)).result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
    lanHost.Send(BuildPacket(P1_VER, 8, 0));
    QCOMPARE(ResultOf(lanHost.WaitFor(P1_RESULT, 8)).result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
    QVERIFY(lanHost.IsOpen());

    // On loopback the same PING registers a GUI, which gets the form.
    RawPeer local(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
    QVERIFY(local.WaitConnected());
    local.Send(Ping(P1_PING, 5));
    QVERIFY(!local.WaitFor(P1_PING, 5).isEmpty());
    local.Send(FormRequest(8));
    P1UISetupChunk chunk;
    QVERIFY(P1UISetupChunk::Read(local.WaitFor(P1_UI_SETUP, 8), chunk));
    QCOMPARE(chunk.totalSize, 1000u);
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::outsidersClosedAtAcceptSilentPeersAfterTwoSeconds()
{
    CHECKED(StartServer(QByteArray()));
    const quint16 port = m_run->P1Port();

    // Outside both P1 networks: closed at accept, without an answer to the PING they sent at
    // once, and long before any deadline; 300 of them from twenty addresses hold no place.
    QElapsedTimer flood;
    flood.start();
    std::vector<std::unique_ptr<RawPeer>> outsiders;
    for (int i = 0; i < 300; ++i)
        outsiders.push_back(std::make_unique<RawPeer>(OutsiderAt(i % OutsiderCount), HostAddress, port, true, P1_PING_L1));
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(outsiders.cbegin(), outsiders.cend(), [](const auto& p) { return p->IsClosed(); });
    }, TestSupport::ScaledMs(30000)));
    qInfo("300 outsiders closed within %lld ms", flood.elapsed());
    QVERIFY2(flood.elapsed() < TestSupport::ScaledMs(5000), qPrintable(QString::number(flood.elapsed())));
    for (const auto& peer : outsiders)
        QCOMPARE(peer->BytesReceived(), 0);
    outsiders.clear();

    // Silent peers, of the LAN and of the host itself, are closed 2 s after they connected,
    // long before the housekeeping pass would expire them (5 s deadline, 2 s grace).
    QElapsedTimer clock;
    clock.start();
    RawPeer silentLan(LanPeer, LanHostAddress, port);
    RawPeer silentLocal(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
    RawPeer control(LanPeerAt(0), LanHostAddress, port, true, P1_PING_L1);
    RawPeer gui(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port, true, P1_PING);
    QVERIFY(silentLan.WaitConnected());
    QVERIFY(silentLocal.WaitConnected());
    const qint64 connected = clock.elapsed();
    QVERIFY(!control.WaitFor(P1_PING_L1, 1).isEmpty());
    QVERIFY(!gui.WaitFor(P1_PING, 1).isEmpty());
    QVERIFY(silentLan.WaitClosed(6000));
    QVERIFY(silentLocal.WaitClosed(6000));
    const qint64 closed = clock.elapsed();
    qInfo("silent peers closed %lld ms after they connected", closed - connected);
    QVERIFY2(closed >= 1900, qPrintable(QString::number(closed)));
    QVERIFY2(closed - connected < 5000, qPrintable(QString::number(closed - connected)));

    // Those that registered at once stay and are served.
    QVERIFY(control.IsOpen() && gui.IsOpen());
    control.Send(Ping(P1_PING_L1, 2));
    QVERIFY(!control.WaitFor(P1_PING_L1, 2).isEmpty());
    gui.Send(Ping(P1_PING, 2));
    QVERIFY(!gui.WaitFor(P1_PING, 2).isEmpty());
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::panelFormFloodKeepsDescriptorsAndRadios()
{
    // A radio on the test network, so that its stream depends on the host's link.
    GatewayRadio radio;
    radio.socket.close();
    const quint16 radioPort = FreePortPair();
    QVERIFY(radio.socket.bind(QHostAddress(Outsider), radioPort));
    const quint16 localPort = FreePortPair();
    CHECKED(StartServer(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=%1:%2\nRemoteAddress=%3:%4\n"
                                       "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n")
                            .arg(HostAddress)
                            .arg(localPort)
                            .arg(Outsider)
                            .arg(radioPort)
                            .toUtf8(),
                        QByteArray(5000, 'f')));
    const qint64 pid = m_run->ProcessId();

    Gui gui;
    CHECKED(gui.Open(m_run->P1Port()));
    quint32 session = 0;
    CHECKED(gui.Send(Activate(1)));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &session));
    const int before = OpenDescriptors(pid);

    // 2000 downloads started on one connection, each with a CID of its own, answered and read
    // (in batches that a reader keeps up with: one that does not is closed, see below).
    RawPeer flood(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), m_run->P1Port());
    QVERIFY(flood.WaitConnected());
    flood.Send(Ping(P1_PING, 1));
    QVERIFY(!flood.WaitFor(P1_PING, 1).isEmpty());
    int most = before;
    for (quint32 cid = 100; cid < 2100; cid += 100) {
        for (quint32 i = 0; i < 100; ++i)
            flood.Send(FormRequest(cid + i));
        QVERIFY2(!flood.WaitFor(P1_UI_SETUP, cid + 99, 20000).isEmpty(), qPrintable(QString::number(cid)));
        most = std::max(most, OpenDescriptors(pid));
    }
    qInfo("open descriptors: %d before the downloads, at most %d during them", before, most);
    QVERIFY2(most < 64, qPrintable(QString::number(most)));

    // The link check ran meanwhile (every 2 s): the radio's stream is still on.
    QTest::qWait(2500);
    while (radio.socket.hasPendingDatagrams())
        radio.socket.receiveDatagram();
    CHECKED(gui.Send(Ptt(session, true)));
    QVERIFY(radio.WaitFor([](const GatewayRadio::Packet& p) { return p.extensionId == 0x1337 && p.payload.isEmpty(); }));
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::outsidersAndFloodLeaveTheLocalGuiServed()
{
    CHECKED(StartServer(QByteArray()));
    const quint16 port = m_run->P1Port();
    const qint64 pid = m_run->ProcessId();

    RawPeer gui(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
    QVERIFY(gui.WaitConnected());
    gui.Send(Ping(P1_PING, 1));
    QVERIFY(!gui.WaitFor(P1_PING, 1).isEmpty());
    const qint64 residentBefore = ResidentKiB(pid);

    // While the attack runs the GUI's PINGs are answered at once.
    Attack attack(port);
    QVERIFY(QTest::qWaitFor([&] { return attack.CurrentPhase() != Attack::Starting; }, TestSupport::ScaledMs(30000)));
    QVector<qint64> delays;
    for (quint32 cid = 100; attack.CurrentPhase() == Attack::Attacking || delays.size() < 40; ++cid) {
        // The attackers have a thread of their own: this one waits for nothing but the answer.
        const qint64 delay = gui.RoundTrip(Ping(P1_PING, cid), P1_PING, cid);
        QVERIFY2(delay >= 0, qPrintable(QString::number(cid)));
        delays.append(delay);
        QTest::qWait(25);
    }
    QVERIFY2(QTest::qWaitFor([&] { return attack.CurrentPhase() != Attack::Attacking; }, TestSupport::ScaledMs(120000)),
             "the attack did not end");
    QVERIFY2(attack.CurrentPhase() == Attack::Settled, qPrintable(attack.Error()));
    std::sort(delays.begin(), delays.end());
    qInfo("%d PING answers during the attack: median %lld ms, 95th percentile %lld ms, longest %lld ms",
          int(delays.size()), delays.at(delays.size() / 2), delays.at(delays.size() * 95 / 100), delays.last());
    // The attackers are control programs of the LAN, which register: their registrations share
    // the main thread with the GUI's PINGs, and a burst of 300 of them held PINGs for 100-260 ms
    // in the sanitizer build on a busy machine. Each one within the second in which a local
    // program must be answered during any flood.
    QVERIFY2(delays.last() <= TestSupport::ScaledMs(1000), qPrintable(QString::number(delays.last())));

    // The caps held: of the flood host's 20 the 17th and later were refused, and of the 300
    // only what the global cap leaves; the last refusal came before any accepted peer's
    // deadline, so every place is taken now.
    const int fromOne = attack.FromOneHostOpen();
    const int open = attack.OutsidersOpen();
    qInfo("LAN connections open: %d of 300, %d of 20 from the flood's host", open, fromOne);
    QCOMPARE(fromOne, Attack::MaxPerAddress);
    QCOMPARE(open, Attack::MaxConnections - Attack::LocalPlaces - fromOne);

    // With every place taken, a new GUI of the position still registers.
    RawPeer second(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
    QVERIFY(second.WaitConnected());
    second.Send(Ping(P1_PING, 2));
    QVERIFY(!second.WaitFor(P1_PING, 2).isEmpty());
    gui.Send(Ping(P1_PING, 3));
    QVERIFY(!gui.WaitFor(P1_PING, 3).isEmpty());

    // The flood was closed for not reading (the attack waited for that), and memory stayed small.
    const qint64 residentAfter = ResidentKiB(pid);
    qInfo("server memory (VmRSS, sanitizer build): %lld KiB before the attack, %lld KiB after", residentBefore,
          residentAfter);
    // Absolute figures of a sanitizer build are inflated; the growth is what the attack caused.
    QVERIFY2(residentAfter - residentBefore < 64 * 1024, qPrintable(QString::number(residentAfter - residentBefore)));
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::otherAccountsGuisLeaveTheOwnGuiAndReservedHostServed()
{
    // Another local account registers GUIs over loopback from 127.0.0.1 and from addresses of
    // four /24 networks, 300 of them: refused as GUIs and kept out of the places reserved for
    // the position's own programs and the control host.
    CHECKED(StartServer(QByteArray(), QByteArray(), {{QStringLiteral("ZEDI_P1_RESERVED_HOSTS"), LanPeer}}));
    const quint16 port = m_run->P1Port();
    QList<QHostAddress> sources;
    for (int net = 0; net < 4; ++net)
        for (int host = 2; host < 7; ++host)
            sources.append(QHostAddress(QStringLiteral("127.0.%1.%2").arg(net).arg(host)));
    QByteArray registration;
    QVERIFY(TPKTFrame::Encode(Ping(P1_PING, 1), registration));
    // Every ordinary place first, then as many from the position's own address as it may hold.
    OtherAccountRun nobody;
    QVERIFY2(nobody.Connect(QHostAddress(QHostAddress::LocalHost), port, sources, 284, registration),
             qPrintable(nobody.Error()));
    OtherAccountRun nobodyAtHome;
    QVERIFY2(nobodyAtHome.Connect(QHostAddress(QHostAddress::LocalHost), port, {QHostAddress(QHostAddress::LocalHost)},
                                  16, registration),
             qPrintable(nobodyAtHome.Error()));

    const qint64 guiMs = GuiRegistrationMs(port, 2);
    QVERIFY2(guiMs >= 0 && guiMs <= TestSupport::ScaledMs(1000), qPrintable(QString::number(guiMs)));
    QElapsedTimer served;
    served.start();
    RawPeer control(LanPeer, LanHostAddress, port);
    QVERIFY(control.WaitConnected());
    control.Send(Ping(P1_PING_L1, 3));
    QVERIFY(!control.WaitFor(P1_PING_L1, 3, TestSupport::ScaledMs(1000)).isEmpty());
    QVERIFY2(served.elapsed() <= TestSupport::ScaledMs(1000), qPrintable(QString::number(served.elapsed())));
    // The other account's PINGs were answered, with a refusal; those from 127.0.0.1 found no
    // place at all.
    QVERIFY(nobody.End() > 0);
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::reservedHostLeavesTheGuiItsPlaces()
{
    // Whoever holds the reserved control host's address (P1 has no authentication) opens 300
    // control connections, then LAN hosts take every ordinary place: a GUI that restarts
    // still registers at once, and the control host keeps its own places too.
    CHECKED(StartServer(QByteArray(), QByteArray(), {{QStringLiteral("ZEDI_P1_RESERVED_HOSTS"), LanPeer}}));
    const quint16 port = m_run->P1Port();
    std::vector<std::unique_ptr<RawPeer>> reserved;
    for (int i = 0; i < 300; ++i)
        reserved.push_back(std::make_unique<RawPeer>(LanPeer, LanHostAddress, port, true, P1_PING_L1));
    const auto open = [](const std::vector<std::unique_ptr<RawPeer>>& peers) {
        return int(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p->IsOpen(); }));
    };
    const auto settled = [](const std::vector<std::unique_ptr<RawPeer>>& peers) {
        return std::all_of(peers.begin(), peers.end(),
                           [](const auto& p) { return p->IsClosed() || p->BytesReceived() > 0; });
    };
    QVERIFY(QTest::qWaitFor([&] { return settled(reserved); }, TestSupport::ScaledMs(30000)));
    // Its address cap holds.
    QCOMPARE(open(reserved), 16);
    std::vector<std::unique_ptr<RawPeer>> lan;
    for (int i = 0; i < LanPeerCount; ++i)
        for (int j = 0; j < 14; ++j)
            lan.push_back(std::make_unique<RawPeer>(LanPeerAt(i), LanHostAddress, port, true, P1_PING_L1));
    QVERIFY(QTest::qWaitFor([&] { return settled(lan); }, TestSupport::ScaledMs(30000)));
    QVERIFY2(open(lan) + open(reserved) <= 256 + 8, qPrintable(QString::number(open(lan))));

    for (quint32 cid : {2u, 3u}) {
        const qint64 guiMs = GuiRegistrationMs(port, cid);
        QVERIFY2(guiMs >= 0 && guiMs <= TestSupport::ScaledMs(1000), qPrintable(QString::number(guiMs)));
    }
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

void TestP1ExposureInside::stopOrdersOfOtherAccountsRefusedOnEveryAddress()
{
    // Another local account registers as a control program over loopback and over the host's
    // LAN address and orders a restart: refused and logged with its account both ways, while a
    // control program of the server's own account restarts it.
    const QString output = QDir(QDir::tempPath()).filePath(QStringLiteral("p1-stop-orders-%1.log").arg(::getpid()));
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    // Level 0 with the log file, whose lines the service prints on its output too.
    m_run->SetLogLevel(8);
    m_run->SetOutputFile(output);
    QVERIFY2(m_run->Start(), qPrintable(m_run->Error()));
    const quint16 port = m_run->P1Port();
    const QByteArray packet = RestartOrder(0);
    QByteArray order, frame;
    QVERIFY(TPKTFrame::Encode(Ping(P1_PING_L1, 1), frame));
    order += frame;
    QVERIFY(TPKTFrame::Encode(packet, frame));
    order += frame;
    const auto orders = [&] {
        QFile log(output);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count("restart, argument=] from <") : -1;
    };
    int expected = 0;
    for (const QString& to : {QStringLiteral("127.0.0.1"), LanHostAddress}) {
        OtherAccountRun nobody;
        QVERIFY2(nobody.Connect(QHostAddress(to), port, {QHostAddress(to)}, 1, order), qPrintable(nobody.Error()));
        ++expected;
        QVERIFY2(QTest::qWaitFor([&] { return orders() == expected; }, TestSupport::ScaledMs(5000)),
                 qPrintable(to));
        nobody.End();
        // Still there and serving.
        RawPeer control(LanPeer, LanHostAddress, port);
        QVERIFY(control.WaitConnected());
        control.Send(Ping(P1_PING_L1, 3));
        QVERIFY2(!control.WaitFor(P1_PING_L1, 3).isEmpty(), qPrintable(to));
    }
    QFile log(output);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QCOMPARE(text.count(QStringLiteral(", account 65534 of this host refused: on this host only the server's own "
                                       "account, root and ZEDI_P1_GUI_ACCOUNTS may stop or restart the position")),
             2);
    QVERIFY(text.contains(QStringLiteral("from <%1:").arg(LanHostAddress)));

    // The server's own account may.
    RawPeer control(LanPeer, LanHostAddress, port);
    QVERIFY(control.WaitConnected());
    control.Send(Ping(P1_PING_L1, 1));
    QVERIFY(!control.WaitFor(P1_PING_L1, 1).isEmpty());
    control.Send(packet);
    QCOMPARE(ResultOf(control.WaitFor(P1_RESULT_L1)).result, 0u);
    int code = -1;
    QVERIFY(m_run->WaitEnded(TestSupport::ScaledMs(10000), &code));
    QCOMPARE(code, 0);
    log.seek(0);
    QVERIFY(QString::fromUtf8(log.readAll()).contains(
        QStringLiteral("P1 management request APP CONTROL [action=1 restart, argument=] from <%1:").arg(LanPeer)));
    QFile::remove(output);
}

void TestP1ExposureInside::passedSocketKeepsThePortAcrossARestart()
{
    // As systemd's socket unit does: the test holds the P1 listener and hands it to the server
    // at each start. Another account that binds the port while the ordered restart runs gets
    // nothing; a GUI that dials meanwhile waits in the backlog and is served by the new server.
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    QVERIFY(::listen(listener, 128) == 0);
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    m_run->SetP1Port(port);
    m_run->PassListener(listener);
    QVERIFY2(m_run->Start(), qPrintable(m_run->Error()));

    for (int round = 0; round < 2; ++round) {
        RawPeer control(LanPeer, LanHostAddress, port);
        QVERIFY(control.WaitConnected());
        control.Send(Ping(P1_PING_L1, 1));
        QVERIFY(!control.WaitFor(P1_PING_L1, 1).isEmpty());
        control.Send(RestartOrder(2));
        QCOMPARE(ResultOf(control.WaitFor(P1_RESULT_L1, 2)).result, 0u);
        int code = -1;
        QVERIFY(m_run->WaitEnded(TestSupport::ScaledMs(10000), &code));
        QCOMPARE(code, 0);

        // Down: the port is not the other account's, and a GUI's dial waits.
        OtherAccountRun squatter;
        QVERIFY(!squatter.Listen(QHostAddress(QHostAddress::AnyIPv4), port, TestSupport::ScaledMs(2000)));
        RawPeer gui(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port);
        QVERIFY(gui.WaitConnected());
        gui.Send(Ping(P1_PING, 3));
        QVERIFY2(m_run->Start(), qPrintable(m_run->Error()));
        QVERIFY2(!gui.WaitFor(P1_PING, 3).isEmpty(), qPrintable(QString::number(round)));
    }
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
    ::close(listener);
}

void TestP1ExposureInside::missingListenerAlarmRepeatedToTheMonitoring()
{
    // Another account holds the P1 port when the server starts (by hand, without the service
    // manager's socket): the alarm goes to the log and through P2 to the agent every ten
    // seconds for as long as it lasts, and an empty text ends it once the server listens.
    QTPKTServerTransport agent;
    QVERIFY(agent.Listen(QHostAddress(QHostAddress::LocalHost), 0, false));
    QList<P2Protocol::P2DynVar> alarms;
    connect(&agent, &QTPKTServerTransport::DataReceived, this, [&alarms](QTcpSocket*, QByteArray data) {
        P2Protocol::P2DynVar rec;
        // The server's alarm text on connecting comes before the alarm when P2 comes up first.
        if (P2Protocol::P2DynVar::Read(data, rec) && rec.oid == P2Protocol::AlarmOid
            && !(alarms.isEmpty() && rec.oid_var.isEmpty()))
            alarms.append(rec);
    });
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    OtherAccountRun squatter;
    QVERIFY2(squatter.Listen(QHostAddress(QHostAddress::AnyIPv4), port), qPrintable(squatter.Error()));
    const QString output = QDir(QDir::tempPath()).filePath(QStringLiteral("p1-alarm-%1.log").arg(::getpid()));
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    m_run->SetSnmpSettings(QStringLiteral("AgentAddress=127.0.0.1:%1\n").arg(agent.serverPort()).toUtf8());
    m_run->SetP1Port(port);
    m_run->SetLogLevel(8);
    m_run->SetOutputFile(output);
    QVERIFY2(m_run->Launch(), qPrintable(m_run->Error()));

    QVERIFY2(QTest::qWaitFor([&] { return alarms.size() >= 2; }, TestSupport::ScaledMs(40000)),
             qPrintable(QString::number(alarms.size())));
    for (const P2Protocol::P2DynVar& alarm : qAsConst(alarms)) {
        QCOMPARE(alarm.code, quint8(1));
        QCOMPARE(alarm.trap_oid, QByteArray(P2Protocol::AlarmTrapOid));
        QVERIFY2(alarm.oid_var.startsWith(QStringLiteral("P1 cannot listen on 0.0.0.0:%1").arg(port).toUtf8()),
                 alarm.oid_var.constData());
    }
    QFile log(output);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).count(QStringLiteral("ALARM: P1 cannot listen on 0.0.0.0:%1").arg(port))
            >= 2);

    // The squatter lets go: the server listens within a second or two, and the alarm ends.
    squatter.End();
    QVERIFY2(m_run->WaitListening(TestSupport::ScaledMs(5000)), qPrintable(m_run->Error()));
    QVERIFY(QTest::qWaitFor([&] { return alarms.last().oid_var.isEmpty(); }, TestSupport::ScaledMs(5000)));
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
    QFile::remove(output);
}

void TestP1ExposureInside::recordingsStayInVoices()
{
    const QByteArray keep("keep this");
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QString victim = m_run->Path("victim.conf");
    QVERIFY(m_run->WriteFile("victim.conf", keep));
    QVERIFY(m_run->WriteFile("voices/hello.alaw", keep));
    QVERIFY(m_run->WriteFile("voices/alarm.alaw", keep));
    QVERIFY(m_run->WriteFile("voices/alarm_out_7", keep));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    QVERIFY2(m_run->Start(QStringLiteral("[FILE.1]\nFileName=\n[FILE.2]\nFileName=%1\n[FILE.3]\nFileName=taped.alaw\n"
                                         "[CHANNEL.1]\nConnection=FILE.1\n[CHANNEL.2]\nConnection=FILE.2\n"
                                         "[CHANNEL.3]\nConnection=FILE.3\n[FILE.4]\nFileName=alarm.alaw\n"
                                         "[CHANNEL.4]\nConnection=FILE.4\n[FILE.5]\nFileName=alarm_out_7\n"
                                         "[CHANNEL.5]\nConnection=FILE.5\n")
                              .arg(victim)
                              .toUtf8()),
             qPrintable(m_run->Error()));
    Gui gui;
    CHECKED(gui.Open(m_run->P1Port()));

    // Outside "voices", or over a voice file that is no point's recording: refused.
    struct Case { quint32 channel; QByteArray name; };
    for (const Case& c : {Case{1, "../victim.conf"}, Case{1, victim.toUtf8()}, Case{2, QByteArray()},
                          Case{1, "hello.alaw"}}) {
        CHECKED(gui.Send(Activate(c.channel, "recorder", c.name)));
        QVERIFY2(gui.WaitForStatus(c.channel, CS_ERROR, nullptr), c.name.constData());
        QVERIFY2(gui.WaitForStatus(c.channel, CS_DOWN, nullptr), c.name.constData());
    }
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), keep);
    QFile hello(m_run->Path("voices/hello.alaw"));
    QVERIFY(hello.open(QIODevice::ReadOnly));
    QCOMPARE(hello.readAll(), keep);

    // Another point's voice file is refused to the player pool (channel 1), before and after that
    // point has played it; also one named as an alarm's announcement.
    auto deactivate = [&](quint32 channel, quint32 session) {
        P1DeactivateChannel down;
        down.head.cid = 0x500 + channel;
        down.session = session;
        QByteArray packet;
        down.Write(packet);
        CHECKED(gui.Send(packet));
        QVERIFY(gui.WaitForStatus(channel, CS_DOWN, nullptr));
    };
    for (const auto& owner : {qMakePair(4u, QByteArray("alarm.alaw")), qMakePair(5u, QByteArray("alarm_out_7"))}) {
        for (bool played : {false, true}) {
            if (played) {
                quint32 session = 0;
                CHECKED(gui.Send(Activate(owner.first)));
                QVERIFY(gui.WaitForStatus(owner.first, CS_UP, &session));
                CHECKED(deactivate(owner.first, session));
            }
            CHECKED(gui.Send(Activate(1, "recorder", owner.second)));
            QVERIFY2(gui.WaitForStatus(1, CS_ERROR, nullptr), qPrintable(owner.second + (played ? " after a play" : " before a play")));
            QVERIFY(gui.WaitForStatus(1, CS_DOWN, nullptr));
            QFile alarm(m_run->Path("voices/" + owner.second));
            QVERIFY(alarm.open(QIODevice::ReadOnly));
            QCOMPARE(alarm.readAll(), keep);
        }
    }

    // An alarm's announcement of no point is the pool's own: recorded, and recorded again.
    for (int i = 0; i < 2; ++i) {
        quint32 session = 0;
        CHECKED(gui.Send(Activate(1, "recorder", "alarm_out_6")));
        QVERIFY2(gui.WaitForStatus(1, CS_UP, &session), i == 0 ? "first recording" : "recorded again");
        CHECKED(deactivate(1, session));
    }

    // A point's own recording in "voices" is recorded, and recorded again.
    for (int i = 0; i < 2; ++i) {
        quint32 session = 0;
        CHECKED(gui.Send(Activate(3, "recorder")));
        QVERIFY(gui.WaitForStatus(3, CS_UP, &session));
        CHECKED(deactivate(3, session));
    }
    QVERIFY(QFile::exists(m_run->Path("voices/taped.alaw")));
    CHECKED(QVERIFY2(m_run->Stop(), qPrintable(m_run->Error())));
}

ZEDI_TEST_OWN_MAIN(tst_p1exposure)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestP1ExposureInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestP1Exposure outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_p1exposure.moc"
