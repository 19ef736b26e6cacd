#include <QElapsedTimer>
#include "testsupport/timeoutscale.h"
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QDir>
#include <sys/resource.h>

#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"
#include "testsupport/terminalserverrun.h"
#include "transport/qtpktclienttransport.h"
#include "transport/qtpktservertransport.h"

using namespace P1Protocol;

// Stops the calling test function when a helper has already failed it.
#define CHECKED(expr)                                                                                                  \
    do {                                                                                                               \
        expr;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

namespace {

const int StartTimeoutMs = 20000;
const int AnswerTimeoutMs = 5000;
// Interfaces no host has: every full network list is then the same three entries.
const QByteArray AbsentInterface0 = "zedi-absent0";
const QByteArray AbsentInterface1 = "zedi-absent1";
// An agent that refuses, for runs that do not look at P2.
const QString RefusingAgent = QStringLiteral("127.0.0.1:1");

enum Registration { Unregistered = 0, Gui = 1, Control = 2 };

QByteArray Ping(quint16 code, quint32 cid, quint16 timeout, quint8 flags = 0, const QByteArray& oper = QByteArray(),
                const QByteArray& roles = QByteArray())
{
    P1Ping rec;
    rec.head.code = code;
    rec.head.cid = cid;
    rec.timeout = timeout;
    rec.flags = flags;
    rec.oper = oper;
    rec.roles = roles;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QByteArray Answer(quint16 code, quint32 cid, quint32 mid) { return BuildPacket(code, cid, mid); }

QByteArray Result(quint16 code, quint32 cid, quint32 mid, quint32 result, const QString& text)
{
    QByteArray body;
    AppendUInt32(result, body);
    body += text.toUtf8();
    return BuildPacket(code, cid, mid, body);
}

QByteArray NetworkStatus(const QByteArray& hwAddress, const QByteArray& name)
{
    QByteArray body;
    AppendString(hwAddress, body);
    AppendString(name, body);
    AppendUInt8(0, body);
    return BuildPacket(P1_NETWORK_STATUS, 0, 0, body);
}

QList<QByteArray> FullNetworkList()
{
    return {NetworkStatus("", ""), NetworkStatus("00:00:00:00:00:00", AbsentInterface0),
            NetworkStatus("00:00:00:00:00:00", AbsentInterface1)};
}

QByteArray GuiStatus(quint8 status, const QByteArray& oper, const QByteArray& roles)
{
    QByteArray body;
    AppendUInt8(status, body);
    AppendString(oper, body);
    if (!roles.isEmpty())
        AppendString(roles, body);
    return BuildPacket(P1_GUI_STATUS, 0, 0, body);
}

QByteArray Body(std::initializer_list<quint8> bytes)
{
    QByteArray body;
    for (quint8 b : bytes)
        body.append(char(b));
    return body;
}

QByteArray String(const QByteArray& text)
{
    QByteArray out;
    AppendString(text, out);
    return out;
}

QByteArray U32(quint32 value)
{
    QByteArray out;
    AppendUInt32(value, out);
    return out;
}

QByteArray U16(quint16 value)
{
    QByteArray out;
    AppendUInt16(value, out);
    return out;
}

QByteArray F32(float value)
{
    QByteArray out;
    AppendFloat(value, out);
    return out;
}

QByteArray RadioInfo(quint32 cid, quint8 flags, float frequency, quint16 port, const QByteArray& address)
{
    return BuildPacket(P1_RADIO_INFO, cid, 0, Body({flags}) + F32(frequency) + U16(port) + String(address));
}

// One P1 client on a real socket, framed by the project's own client transport.
class P1Peer
{
public:
    P1Peer()
    {
        QObject::connect(m_transport.get(), &QTPKTClientTransport::ServerConnected, m_transport.get(),
                         [this] { m_connected = true; });
        QObject::connect(m_transport.get(), &QTPKTClientTransport::ServerDisconnected, m_transport.get(),
                         [this](bool) { m_disconnected = true; });
        QObject::connect(m_transport.get(), &QTPKTClientTransport::ServerDataReceived, m_transport.get(),
                         [this](QByteArray data) {
                             // The channel manager sends its operator indicator to every GUI on
                             // each GUI registration; these tests do not look at it.
                             if (!IsOperatorIndicator(data))
                                 m_received.append(data);
                         });
    }
    ~P1Peer() { m_transport.reset(); }

    void Open(quint16 port)
    {
        m_transport->Connect(QHostAddress(QHostAddress::LocalHost), port, false);
        QVERIFY(QTest::qWaitFor([this] { return m_connected || m_disconnected; }, AnswerTimeoutMs));
        QVERIFY(m_connected && !m_disconnected);
    }
    void Send(const QByteArray& packet) { QVERIFY(m_transport->Send(packet)); }
    // The next packet from the server, or a null array after the time-out.
    QByteArray Next(int timeoutMs = AnswerTimeoutMs)
    {
        if (!QTest::qWaitFor([this] { return !m_received.isEmpty(); }, timeoutMs))
            return QByteArray();
        return m_received.takeFirst();
    }
    // PING of the level, then everything up to its answer, which must carry the first message id.
    void Register(Registration kind, quint32 cid = 0xFEED, quint8 flags = 0, const QByteArray& oper = QByteArray())
    {
        if (kind == Unregistered)
            return;
        const quint16 code = kind == Gui ? P1_PING : P1_PING_L1;
        Send(Ping(code, cid, 30000, flags, oper));
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 8; ++i) {
            const QByteArray packet = Next();
            QVERIFY2(!packet.isNull(), "no answer to the registering PING");
            if (packet == Answer(code, cid, 1))
                return;
        }
        QFAIL("no answer to the registering PING");
    }
    bool IsDisconnected() const { return m_disconnected; }

private:
    static bool IsOperatorIndicator(const QByteArray& packet)
    {
        return packet.size() == P1HeaderSize + 1 && readUInt16LE(packet, 0) == P1_CFG;
    }

    QList<QByteArray> m_received;
    bool m_connected = false;
    bool m_disconnected = false;
    // Last member: goes first, so that its signals never reach the members above.
    std::unique_ptr<QTPKTClientTransport> m_transport = std::make_unique<QTPKTClientTransport>();
};

// The real program in a scratch folder, with the given SNMP agent and trap receivers.
class ServerRun
{
public:
    quint16 P1Port() const { return m_run.P1Port(); }
    qint64 Pid() const { return m_run.ProcessId(); }

    void Start(const QString& agent, const QString& receivers = QString())
    {
        m_run.SetSnmpSettings(QStringLiteral("AgentAddress=%1\nReceiverAddresses=%2\n").arg(agent, receivers).toUtf8());
        QVERIFY2(m_run.Start(), qPrintable(m_run.Error()));
    }
    // An orderly end with code 0; a sanitizer finding in the program changes the code.
    void Stop() { QVERIFY2(m_run.Stop(), qPrintable(m_run.Error())); }

private:
    TerminalServerRun m_run{QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)};
};

} // namespace

// P1 and P2 of the real terminal server over real sockets on 127.0.0.1. Table-driven cases share
// one running program (each row on connections of its own); cases that depend on the program's
// state or timers start their own.
class TestP1P2EndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pingRegistersGuiAndControlConnections();
    void guiStatusByteFromPingFlags_data();
    void guiStatusByteFromPingFlags();
    void pingTimeoutZeroEndsConnection();
    void malformedCommandGetsDecodeResult_data();
    void malformedCommandGetsDecodeResult();
    void packetWithoutAnswer_data();
    void packetWithoutAnswer();
    void commandOfWrongLevelIsRefused_data();
    void commandOfWrongLevelIsRefused();
    void radioInfoRelaysDatagram_data();
    void radioInfoRelaysDatagram();
    void p2FramesOnConnectionAndRedial();
    void descriptorAlarmReachesTheAgentAndEnds();

private:
    std::unique_ptr<ServerRun> m_shared;
};

void TestP1P2EndToEnd::initTestCase()
{
    m_shared = std::make_unique<ServerRun>();
    m_shared->Start(RefusingAgent);
}

void TestP1P2EndToEnd::cleanupTestCase()
{
    m_shared->Stop();
    m_shared.reset();
}

void TestP1P2EndToEnd::pingRegistersGuiAndControlConnections()
{
    ServerRun run;
    CHECKED(run.Start(RefusingAgent));

    // A control connection's first PING gets the last GUI status (none yet), forced, then the answer.
    P1Peer control;
    CHECKED(control.Open(run.P1Port()));
    CHECKED(control.Send(Ping(P1_PING_L1, 0x11, 30000)));
    QCOMPARE(control.Next(), GuiStatus(0x00, "", ""));
    QCOMPARE(control.Next(), Answer(P1_PING_L1, 0x11, 1));

    // A GUI's first PING: the full network list to the GUI, then its answer; the status to control.
    P1Peer gui;
    CHECKED(gui.Open(run.P1Port()));
    CHECKED(gui.Send(Ping(P1_PING, 0x22, 30000, 0x21, "Operator 1", "ROLE-A")));
    for (const QByteArray& entry : FullNetworkList())
        QCOMPARE(gui.Next(), entry);
    QCOMPARE(gui.Next(), Answer(P1_PING, 0x22, 1));
    QCOMPARE(control.Next(), GuiStatus(0x51, "Operator 1", "ROLE-A"));

    // The same PING again: only the answer, with the next message id, and no status.
    CHECKED(gui.Send(Ping(P1_PING, 0x23, 30000, 0x21, "Operator 1", "ROLE-A")));
    QCOMPARE(gui.Next(), Answer(P1_PING, 0x23, 2));

    // A level-1 PING from a GUI is ignored, yet uses up a message id.
    CHECKED(gui.Send(Ping(P1_PING_L1, 0x24, 30000)));
    CHECKED(gui.Send(Ping(P1_PING, 0x25, 30000, 0x00, "Operator 1", "ROLE-A")));
    QCOMPARE(gui.Next(), Answer(P1_PING, 0x25, 4));
    // The unchanged PING above sent nothing to control, so this is the next packet there.
    QCOMPARE(control.Next(), GuiStatus(0x01, "Operator 1", "ROLE-A"));

    // Likewise a level-0 PING from a control connection.
    CHECKED(control.Send(Ping(P1_PING, 0x31, 30000)));
    CHECKED(control.Send(Ping(P1_PING_L1, 0x32, 30000)));
    QCOMPARE(control.Next(), Answer(P1_PING_L1, 0x32, 3));

    // A second control connection's registration sends the stored status to every control
    // connection; the network list goes to the new connection only, so the GUI gets nothing.
    P1Peer control2;
    CHECKED(control2.Open(run.P1Port()));
    CHECKED(control2.Send(Ping(P1_PING_L1, 0x41, 30000)));
    QCOMPARE(control2.Next(), GuiStatus(0x01, "Operator 1", "ROLE-A"));
    QCOMPARE(control2.Next(), Answer(P1_PING_L1, 0x41, 1));
    CHECKED(gui.Send(Ping(P1_PING, 0x26, 30000, 0x00, "Operator 1", "ROLE-A")));
    QCOMPARE(gui.Next(), Answer(P1_PING, 0x26, 5));
    QCOMPARE(control.Next(), GuiStatus(0x01, "Operator 1", "ROLE-A"));
    CHECKED(control.Send(Ping(P1_PING_L1, 0x33, 30000)));
    QCOMPARE(control.Next(), Answer(P1_PING_L1, 0x33, 4));

    CHECKED(run.Stop());
}

void TestP1P2EndToEnd::guiStatusByteFromPingFlags_data()
{
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<quint8>("status");

    // Bit 0 GUI present; 1 to 3 as they are; 4 from flags bit 0; 5 and 6 from flags bits 4 and 5.
    QTest::newRow("none") << quint8(0x00) << quint8(0x01);
    QTest::newRow("automatic") << quint8(0x01) << quint8(0x11);
    QTest::newRow("blocked") << quint8(0x02) << quint8(0x03);
    QTest::newRow("initializing") << quint8(0x04) << quint8(0x05);
    QTest::newRow("bit 3") << quint8(0x08) << quint8(0x09);
    QTest::newRow("bit 4") << quint8(0x10) << quint8(0x21);
    QTest::newRow("bit 5") << quint8(0x20) << quint8(0x41);
    QTest::newRow("automatic and bit 5") << quint8(0x21) << quint8(0x51);
    QTest::newRow("bits 6 and 7 dropped") << quint8(0xC0) << quint8(0x01);
    QTest::newRow("all") << quint8(0xFF) << quint8(0x7F);
}

void TestP1P2EndToEnd::guiStatusByteFromPingFlags()
{
    QFETCH(quint8, flags);
    QFETCH(quint8, status);

    P1Peer control;
    CHECKED(control.Open(m_shared->P1Port()));
    CHECKED(control.Register(Control));

    // An operator text of this row's own, so that the status is news to the server.
    const QByteArray oper = QByteArray("operator ") + QTest::currentDataTag();
    P1Peer gui;
    CHECKED(gui.Open(m_shared->P1Port()));
    CHECKED(gui.Register(Gui, 0xFEED, flags, oper));
    QCOMPARE(control.Next(), GuiStatus(status, oper, ""));
}

void TestP1P2EndToEnd::pingTimeoutZeroEndsConnection()
{
    ServerRun run;
    CHECKED(run.Start(RefusingAgent));

    P1Peer silent;
    CHECKED(silent.Open(run.P1Port()));
    CHECKED(silent.Send(Ping(P1_PING, 1, 0)));
    for (const QByteArray& entry : FullNetworkList())
        QCOMPARE(silent.Next(), entry);
    QCOMPARE(silent.Next(), Answer(P1_PING, 1, 1));
    QElapsedTimer sincePing;
    sincePing.start();

    P1Peer alive;
    CHECKED(alive.Open(run.P1Port()));
    CHECKED(alive.Register(Gui));

    // Expired 2000 ms after the PING, removed at the next five-second housekeeping tick.
    QVERIFY(QTest::qWaitFor([&] { return silent.IsDisconnected(); }, TestSupport::ScaledMs(10000)));
    const qint64 elapsed = sincePing.elapsed();
    QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed <= 7000 + 1000, qPrintable(QString::number(elapsed)));

    // The GUI with a long time-out stays and is served.
    QVERIFY(!alive.IsDisconnected());
    CHECKED(alive.Send(Ping(P1_PING, 2, 30000)));
    QCOMPARE(alive.Next(), Answer(P1_PING, 2, 2));

    CHECKED(run.Stop());
}

namespace {
const quint32 RequestCid = 0x0A0B0C0D;
const quint32 RequestMid = 77;

QByteArray Request(quint16 code, const QByteArray& body) { return BuildPacket(code, RequestCid, RequestMid, body); }
} // namespace

void TestP1P2EndToEnd::malformedCommandGetsDecodeResult_data()
{
    QTest::addColumn<int>("registration");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<quint32>("resultMid");
    QTest::addColumn<QString>("text");

    // Channel commands: result 3 with MID 0.
    QTest::newRow("SA without called address")
        << int(Gui) << Request(P1_SA, Body({1}) + U32(0) + U32(5) + String("caller")) << 0u
        << "Cannot decode activate packet";
    QTest::newRow("SA form 2 without its last field")
        << int(Gui)
        << Request(P1_SA, Body({2}) + U32(0) + U32(5) + String("a") + String("b") + Body({0}) + U16(0) + Body({0})
                              + QByteArray(7, '\0') + U16(0) + U16(0) + U16(0) + QByteArray(10, '\xFF'))
        << 0u << "Cannot decode activate packet";
    QTest::newRow("SD without session") << int(Gui) << Request(P1_SD, Body({1, 0, 0})) << 0u
                                        << "Cannot decode deactivate packet";
    QTest::newRow("SP value shorter than its kind")
        << int(Gui) << Request(P1_SP, Body({1}) + U32(9) + U16(SP_RADIO_MODIFY) + U16(8) + Body({1, 2, 3})) << 0u
        << "Cannot decode control packet";
    QTest::newRow("MUX count 2 with one entry")
        << int(Gui) << Request(P1_MUX, Body({2}) + U32(9) + U16(2) + U32(10) + F32(-3.0f)) << 0u
        << "Cannot decode mixer packet";
    QTest::newRow("SYS_MSG without text") << int(Gui) << Request(P1_SYS_MSG, String("1001")) << 0u
                                          << "Cannot decode message packet";
    QTest::newRow("RADIO_INFO without address")
        << int(Gui) << Request(P1_RADIO_INFO, Body({1}) + F32(118.1f) + U16(5005)) << 0u
        << "Cannot decode radioinfo packet";
    QTest::newRow("STATS cut after flags") << int(Gui) << Request(P1_STATS, U32(3) + Body({1})) << 0u
                                           << "Cannot decode statistic packet";
    QTest::newRow("DEV_CTL without event") << int(Gui) << Request(P1_DEV_CTL, String("device")) << 0u
                                           << "Cannot decode device control packet";
    QTest::newRow("VER cut after patch") << int(Gui) << Request(P1_VER, Body({3, 2, 0})) << 0u
                                         << "Cannot decode gui version packet";
    QTest::newRow("setup apply without setup type") << int(Gui) << Request(P1_SETUP_APPLY, QByteArray()) << 0u
                                                    << "Cannot find setup type";
    QTest::newRow("SA from control connection") << int(Control) << Request(P1_SA, Body({1}) + U32(0)) << 0u
                                                << "Cannot decode activate packet";

    // Management requests: the request's own MID.
    QTest::newRow("setup control without name") << int(Control) << Request(P1_SETUP_CONTROL, Body({0})) << RequestMid
                                                << "Cannot decode setup control request";
    QTest::newRow("upload cut in its head") << int(Control) << Request(P1_UPLOAD, Body({0}) + U32(1) + U32(0))
                                            << RequestMid << "Cannot decode upload request";
    QTest::newRow("application control without action")
        << int(Control) << Request(P1_APP_CONTROL, QByteArray()) << RequestMid << "Cannot decode reboot request";
    QTest::newRow("IP define without interface") << int(Control) << Request(P1_IP_DEFINE, String("192.0.2.5"))
                                                 << RequestMid << "Cannot decode ip define request";
    QTest::newRow("refer without target") << int(Control) << Request(P1_REFER, Body({0})) << RequestMid
                                          << "Cannot decode refer request";
}

void TestP1P2EndToEnd::malformedCommandGetsDecodeResult()
{
    QFETCH(int, registration);
    QFETCH(QByteArray, packet);
    QFETCH(quint32, resultMid);
    QFETCH(QString, text);

    P1Peer peer;
    CHECKED(peer.Open(m_shared->P1Port()));
    CHECKED(peer.Register(Registration(registration)));
    CHECKED(peer.Send(packet));
    const quint16 resultCode = registration == Control ? P1_RESULT_L1 : P1_RESULT;
    QCOMPARE(peer.Next(), Result(resultCode, RequestCid, resultMid, P1R_BAD_PARAMS, text));
}

void TestP1P2EndToEnd::packetWithoutAnswer_data()
{
    QTest::addColumn<int>("registration");
    QTest::addColumn<QByteArray>("packet");

    QTest::newRow("code 4 from a GUI") << int(Gui) << Request(4, QByteArray());
    QTest::newRow("code 9") << int(Gui) << Request(9, Body({1, 2, 3}));
    QTest::newRow("code 16") << int(Gui) << Request(16, QByteArray());
    QTest::newRow("code 21") << int(Gui) << Request(21, U32(1));
    QTest::newRow("code 0x7FFF") << int(Gui) << Request(0x7FFF, QByteArray());
    QTest::newRow("code 0x8006 from control") << int(Control) << Request(0x8006, QByteArray());
    QTest::newRow("code 0x8010 from a GUI") << int(Gui) << Request(0x8010, U32(1));
    QTest::newRow("code 0x801F from control") << int(Control) << Request(0x801F, QByteArray());
    QTest::newRow("shorter than a head") << int(Gui) << QByteArray("\x0B\x00\x01\x00\x00\x00", 6);
}

void TestP1P2EndToEnd::packetWithoutAnswer()
{
    QFETCH(int, registration);
    QFETCH(QByteArray, packet);

    P1Peer peer;
    CHECKED(peer.Open(m_shared->P1Port()));
    CHECKED(peer.Register(Registration(registration)));
    CHECKED(peer.Send(packet));
    // Packets are served in order: the PING's answer comes next, with the next message id, and the
    // connection is still there.
    const quint16 code = registration == Control ? P1_PING_L1 : P1_PING;
    CHECKED(peer.Send(Ping(code, 0x99, 30000)));
    QCOMPARE(peer.Next(), Answer(code, 0x99, 2));
}

void TestP1P2EndToEnd::commandOfWrongLevelIsRefused_data()
{
    QTest::addColumn<int>("registration");
    QTest::addColumn<QByteArray>("packet");

    QTest::newRow("setup control, unregistered")
        << int(Unregistered) << Request(P1_SETUP_CONTROL, Body({0, 0}) + String("x"));
    QTest::newRow("upload, unregistered")
        << int(Unregistered) << Request(P1_UPLOAD, Body({0}) + U32(1) + U32(0) + U32(1) + U32(1) + "z");
    QTest::newRow("refer, unregistered") << int(Unregistered) << Request(P1_REFER, Body({0}) + String("1001"));
    QTest::newRow("tunnel, unregistered") << int(Unregistered) << Request(P1_TOLVAN, Body({0}));
    QTest::newRow("setup control from a GUI") << int(Gui) << Request(P1_SETUP_CONTROL, Body({0, 0}) + String("x"));
    QTest::newRow("SA, unregistered")
        << int(Unregistered) << Request(P1_SA, Body({1}) + U32(0) + U32(5) + String("a") + String("b"));
    QTest::newRow("SYS_MSG, unregistered") << int(Unregistered) << Request(P1_SYS_MSG, String("a") + String("b"));
    QTest::newRow("RADIO_INFO from control")
        << int(Control) << Request(P1_RADIO_INFO, Body({1}) + F32(118.1f) + U16(5005) + String("127.0.0.1"));
}

void TestP1P2EndToEnd::commandOfWrongLevelIsRefused()
{
    QFETCH(int, registration);
    QFETCH(QByteArray, packet);

    P1Peer peer;
    CHECKED(peer.Open(m_shared->P1Port()));
    CHECKED(peer.Register(Registration(registration)));
    CHECKED(peer.Send(packet));
    const quint16 resultCode = registration == Control ? P1_RESULT_L1 : P1_RESULT;
    const quint32 mid = registration == Unregistered ? 1 : 2;
    QCOMPARE(peer.Next(), Result(resultCode, RequestCid, mid, P1R_WRONG_PROTOCOL_LEVEL, "WRONG PROTOCOL LEVEL"));
}

void TestP1P2EndToEnd::radioInfoRelaysDatagram_data()
{
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("datagram"); // empty: refused as a bad address

    QTest::newRow("flags 1 at 118.1") << quint8(1) << 118.1f << QByteArray("127.0.0.1") << QByteArray("1 118.100");
    QTest::newRow("flags 133 at 136.975") << quint8(133) << 136.975f << QByteArray("127.0.0.1")
                                          << QByteArray("133 136.975");
    QTest::newRow("address up to its zero byte") << quint8(0) << 0.0f << QByteArray("127.0.0.1\0junk", 14)
                                                 << QByteArray("0 0.000");
    QTest::newRow("address x") << quint8(1) << 118.1f << QByteArray("x") << QByteArray();
    QTest::newRow("empty address") << quint8(1) << 118.1f << QByteArray() << QByteArray();
}

void TestP1P2EndToEnd::radioInfoRelaysDatagram()
{
    QFETCH(quint8, flags);
    QFETCH(float, frequency);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, datagram);

    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    P1Peer gui;
    CHECKED(gui.Open(m_shared->P1Port()));
    CHECKED(gui.Register(Gui));
    CHECKED(gui.Send(RadioInfo(0x1234, flags, frequency, receiver.localPort(), address)));

    if (datagram.isEmpty()) {
        QCOMPARE(gui.Next(), Result(P1_RESULT, 0x1234, 2, P1R_BAD_PARAMS, "BAD ADDRESS"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), AnswerTimeoutMs);
    QCOMPARE(receiver.receiveDatagram().data(), datagram);
    // A relayed bearing has no answer: the next packet answers the next PING.
    CHECKED(gui.Send(Ping(P1_PING, 0x99, 30000)));
    QCOMPARE(gui.Next(), Answer(P1_PING, 0x99, 2));
    QVERIFY(!receiver.hasPendingDatagrams());
}

namespace {

// Whether a frame is the server's alarm variable.
bool IsAlarm(const QByteArray& frame)
{
    P2Protocol::P2DynVar rec;
    return P2Protocol::P2DynVar::Read(frame, rec) && rec.oid == P2Protocol::AlarmOid;
}

// The frames a P2 client sends on every connection, as the agent sees them: trap receivers
// (exactly these bytes), terminal status, one record per stored session, versions, and the
// alarm variable (no alarm raised).
void CheckConnectionFrames(QList<QByteArray> frames, const QByteArray& receiversFrame)
{
    QVERIFY2(frames.size() >= 4, qPrintable(QString::number(frames.size())));
    P2Protocol::P2DynVar alarm;
    QVERIFY(P2Protocol::P2DynVar::Read(frames.takeLast(), alarm));
    QCOMPARE(alarm.oid, QByteArray(P2Protocol::AlarmOid));
    QCOMPARE(alarm.trap_oid, QByteArray(P2Protocol::AlarmTrapOid));
    QCOMPARE(alarm.oid_var, QByteArray());
    QCOMPARE(frames.first(), receiversFrame);
    const QByteArray status = frames.at(1);
    QCOMPARE(status.size(), 5);
    QCOMPARE(quint8(status.at(0)), quint8(0));
    QCOMPARE(quint8(status.at(1)) & 0x80, 0);  // no GUI present
    QCOMPARE(quint8(status.at(2)), quint8(0)); // not an automatic terminal
    for (int i = 2; i < frames.size() - 1; ++i) {
        QCOMPARE(quint8(frames.at(i).at(0)), quint8(1));
        QVERIFY(frames.at(i).size() >= 24);
    }
    // No GUI has reported a version: code, hardware id and the server's 8 version bytes.
    QCOMPARE(quint8(frames.last().at(0)), quint8(4));
    QCOMPARE(frames.last().size(), 13);
}

} // namespace

void TestP1P2EndToEnd::p2FramesOnConnectionAndRedial()
{
    // Fake SNMP agent: a TPKT listener that records every frame with its connection. Declared
    // after what its signals write to, so that it goes first.
    QList<QPair<QTcpSocket*, QByteArray>> frames;
    QList<QTcpSocket*> links;
    bool dropped = false;
    QTPKTServerTransport agent;
    QVERIFY(agent.Listen(QHostAddress(QHostAddress::LocalHost), 0, false));
    connect(&agent, &QTPKTServerTransport::ClientConnected, this, [&](QTcpSocket* c) { links.append(c); });
    connect(&agent, &QTPKTServerTransport::DataReceived, this,
            [&](QTcpSocket* c, QByteArray d) { frames.append(qMakePair(c, d)); });
    connect(&agent, &QTPKTServerTransport::ClientDisconnected, this, [&](QTcpSocket*) { dropped = true; });
    // Takes the link's frames off the record up to its first alarm frame, the last one sent on
    // a connection.
    auto takeConnectionFrames = [&](QTcpSocket* link) {
        QList<QByteArray> taken;
        const auto isAlarm = [link](const QPair<QTcpSocket*, QByteArray>& f) {
            return f.first == link && IsAlarm(f.second);
        };
        if (!QTest::qWaitFor([&] { return std::any_of(frames.cbegin(), frames.cend(), isAlarm); },
                             AnswerTimeoutMs))
            return taken;
        while (!frames.isEmpty()) {
            const auto frame = frames.takeFirst();
            if (frame.first != link)
                continue;
            taken.append(frame.second);
            if (isAlarm(frame))
                break;
        }
        return taken;
    };

    ServerRun run;
    CHECKED(run.Start(QStringLiteral("127.0.0.1:%1").arg(agent.serverPort()),
                      QStringLiteral("192.0.2.10:1162,,192.0.2.11")));
    QTRY_COMPARE_WITH_TIMEOUT(links.size(), 1, StartTimeoutMs);
    // The empty entry is no receiver.
    const QByteArray receivers("192.0.2.10:1162,192.0.2.11:162");
    const QByteArray receiversFrame = Body({2}) + U16(quint16(receivers.size())) + receivers;
    CHECKED(CheckConnectionFrames(takeConnectionFrames(links.first()), receiversFrame));

    // The agent drops the link: the client dials again at its next 5000 ms tick and sends the
    // whole state once more.
    links.first()->disconnectFromHost();
    QTRY_VERIFY(dropped);
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    QTRY_COMPARE_WITH_TIMEOUT(links.size(), 2, 5000 + TestSupport::ScaledMs(2000));
    QVERIFY2(sinceDrop.elapsed() <= 5000 + TestSupport::ScaledMs(1000), qPrintable(QString::number(sinceDrop.elapsed())));
    QTcpSocket* link = links.last();
    CHECKED(CheckConnectionFrames(takeConnectionFrames(link), receiversFrame));

    // Requests of the agent: 1 with no session stored sends nothing, unknown and empty ones are
    // ignored, 0 sends the terminal status and 2 the receivers again.
    for (const QByteArray& request : {Body({1}), Body({7}), QByteArray(), Body({0}), Body({2, 0xFF})})
        QVERIFY(agent.Send(link, request));
    const auto isReceivers = [&](const QPair<QTcpSocket*, QByteArray>& f) {
        return f.first == link && f.second == receiversFrame;
    };
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(frames.cbegin(), frames.cend(), isReceivers), AnswerTimeoutMs);
    QList<QByteArray> answers;
    for (const auto& frame : qAsConst(frames))
        if (frame.first == link)
            answers.append(frame.second);
    // Status the server published in the meantime may come too, but only as code 0.
    QVERIFY2(answers.size() >= 2, qPrintable(QString::number(answers.size())));
    QCOMPARE(answers.last(), receiversFrame);
    for (const QByteArray& answer : answers.mid(0, answers.size() - 1)) {
        QCOMPARE(answer.size(), 5);
        QCOMPARE(quint8(answer.at(0)), quint8(0));
    }

    CHECKED(run.Stop());
}

void TestP1P2EndToEnd::descriptorAlarmReachesTheAgentAndEnds()
{
    // The P1 listener runs out of descriptors: the server's alarm variable carries it to the
    // agent once for as long as accepting fails, and is emptied once a connection is accepted
    // again (and whatever else ran out has recovered). Twice, each episode counted.
    const QByteArray raised("out of resources: P1 cannot accept connections (");
    QList<QByteArray> alarms;
    QTPKTServerTransport agent;
    QVERIFY(agent.Listen(QHostAddress(QHostAddress::LocalHost), 0, false));
    connect(&agent, &QTPKTServerTransport::DataReceived, this, [&alarms](QTcpSocket*, QByteArray data) {
        P2Protocol::P2DynVar rec;
        if (P2Protocol::P2DynVar::Read(data, rec) && rec.oid == P2Protocol::AlarmOid) {
            QCOMPARE(rec.trap_oid, QByteArray(P2Protocol::AlarmTrapOid));
            alarms.append(rec.oid_var);
        }
    });
    ServerRun run;
    CHECKED(run.Start(QStringLiteral("127.0.0.1:%1").arg(agent.serverPort())));
    // The empty alarm of the connection.
    QVERIFY(QTest::qWaitFor([&] { return !alarms.isEmpty(); }, TestSupport::ScaledMs(StartTimeoutMs)));
    QCOMPARE(alarms.last(), QByteArray());
    const pid_t pid = pid_t(run.Pid());
    rlimit saved = {};
    QVERIFY(::prlimit(pid, RLIMIT_NOFILE, nullptr, &saved) == 0);

    for (int round = 1; round <= 2; ++round) {
        alarms.clear();
        const int open = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size();
        QVERIFY(open > 0);
        rlimit low = saved;
        low.rlim_cur = rlim_t(open + 6);
        QVERIFY(::prlimit(pid, RLIMIT_NOFILE, &low, nullptr) == 0);
        // GUIs register until one is no longer served: the server's descriptors are out.
        std::vector<std::unique_ptr<P1Peer>> guis;
        while (alarms.isEmpty() && guis.size() < 40) {
            guis.push_back(std::make_unique<P1Peer>());
            CHECKED(guis.back()->Open(run.P1Port()));
            guis.back()->Send(Ping(P1_PING, 7, 30000));
            (void)QTest::qWaitFor([&] { return !alarms.isEmpty(); }, 300);
        }
        QVERIFY2(QTest::qWaitFor([&] { return !alarms.isEmpty(); }, TestSupport::ScaledMs(AnswerTimeoutMs)),
                 qPrintable(QStringLiteral("no alarm after %1 connections").arg(guis.size())));
        QVERIFY2(alarms.first().startsWith(raised), alarms.first().constData());
        QVERIFY2(alarms.first().contains(QStringLiteral(", %1 times since the start)").arg(round).toUtf8()),
                 alarms.first().constData());
        // Accepting is tried again every second while it fails: told once, not at each try.
        std::vector<std::unique_ptr<QTcpSocket>> waiting;
        for (int more = 0; more < 3; ++more) {
            waiting.push_back(std::make_unique<QTcpSocket>());
            waiting.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), run.P1Port());
        }
        // Other parts out of descriptors meanwhile (the RTP engine listing the interfaces) add
        // their alarms behind P1's.
        QTest::qWait(2500);
        for (int i = 0; i < alarms.size(); ++i) {
            QVERIFY2(alarms.at(i).startsWith(alarms.first()), alarms.join("\n").constData());
            QVERIFY2(i == 0 || alarms.at(i) != alarms.at(i - 1), alarms.join("\n").constData());
        }

        // Descriptors again: the next connection accepted ends the alarm.
        QVERIFY(::prlimit(pid, RLIMIT_NOFILE, &saved, nullptr) == 0);
        guis.clear();
        waiting.clear();
        P1Peer next;
        CHECKED(next.Open(run.P1Port()));
        CHECKED(next.Register(Gui));
        const int told = alarms.size();
        QVERIFY2(QTest::qWaitFor([&] { return alarms.size() > told && alarms.last().isEmpty(); },
                                 TestSupport::ScaledMs(AnswerTimeoutMs)),
                 alarms.join("\n").constData());
    }
    CHECKED(run.Stop());
}

ZEDI_TEST_GUILESS_MAIN(TestP1P2EndToEnd)
#include "tst_p1p2endtoend.moc"
