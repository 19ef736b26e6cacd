/*
 * Drives a live CP1ServerProcessor over loopback TCP and checks the bytes it answers, the signals
 * it emits and the lines it logs. Before a test, init() writes a small configuration; the test
 * calls MakeServer(), and Register() or a bare Peer then opens connections, all of it moved along
 * by the event loop that the waiting helpers run. A test that needs an environment variable sets
 * it, rebuilds m_settings and unsets it before the server is made. Silence is proved with a
 * marker: a PING sent behind the packet in question, whose answer must come first. Many expected
 * packets carry the connection's message id, so an added or dropped answer shifts the later
 * numbers.
 */
#include <memory>
#include "testsupport/timeoutscale.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include "p1/cp1serverprocessor.h"
#include "protocols/p1/p1protocol.h"
#include "settings/serversettings.h"
#include "testsupport/otheraccount.h"
#include "transport/tpktframe.h"

#include <unistd.h>

using namespace P1Protocol;
using namespace P1ProtocolNamespace;

namespace {

// Waits on the event loop itself (no polling sleeps) until the condition holds.
template <typename Predicate>
bool WaitUntil(Predicate predicate, int ms)
{
    // The condition is tested before the time, so one that already holds succeeds even with ms at
    // 0, and the event loop is then not entered at all.
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    // WaitForMoreEvents blocks until something happens. This timer makes something happen about
    // every 10 ms, so the deadline is still looked at when the sockets stay silent.
    wake.start(10);
    while (!predicate()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A P1 peer on a plain socket with its own TPKT framing, so that broken frames can be sent.
class Peer
{
public:
    // From a loopback address other than 127.0.0.1 where given: another host for the caps.
    explicit Peer(quint16 port, const QHostAddress& from = QHostAddress())
    {
        // One readyRead handler collects everything into m_packets, whichever wait is running. The
        // lambda holds this, which is sound because the socket is a member and goes with the Peer.
        // A Peer cannot be copied or moved, so tests keep several of them behind unique_ptr.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
        if (!from.isNull())
            m_socket.bind(from, 0);
        // Only starts the connection; a test goes on with WaitConnected() or WaitClosed().
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool WaitConnected() { return WaitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 3000); }
    // An attempt that failed also ends in UnconnectedState, so this tells that there is no
    // connection, not that there once was one.
    bool WaitClosed(int ms) { return WaitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, ms); }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Puts the 4-byte TPKT header before the payload: version 3, a zero byte, then the whole
    // length with the header, high byte first. A bare 10-byte P1 header gives 14, sent as 03 00 00
    // 0E. The payload itself is not checked, which lets tests send three stray bytes or none. The
    // length has 16 bits, so a payload may have at most 65531 bytes.
    void Send(const QByteArray& payload)
    {
        QByteArray frame;
        frame.append('\x03').append('\0');
        frame.append(char((payload.size() + 4) >> 8)).append(char((payload.size() + 4) & 0xFF));
        m_socket.write(frame + payload);
        m_socket.flush();
    }

    // Counts what already lies in the list too. Tests therefore clear Packets() first when they
    // mean new packets.
    bool WaitPackets(int n, int ms = 3000) { return WaitUntil([&] { return m_packets.size() >= n; }, ms); }
    // Waits for the first packet of the code, and returns every packet up to and with it.
    QList<QByteArray> WaitFor(quint16 code, int ms = 3000)
    {
        // Lives outside the predicate, so packets taken in one pass of the event loop are kept
        // when the awaited one arrives in a later pass.
        QList<QByteArray> got;
        (void)WaitUntil([&] {
            // Packets are taken out of m_packets as they are looked at. Those behind the match
            // stay there for the next wait.
            while (!m_packets.isEmpty()) {
                got.append(m_packets.takeFirst());
                if (CodeOf(got.last()) == code)
                    return true;
            }
            return false;
        }, ms);
        // After a time-out this holds whatever came meanwhile, without the awaited code at the
        // end. A list that is not empty is thus no proof of the answer; the code of the last
        // packet is.
        return got;
    }
    QList<QByteArray>& Packets() { return m_packets; }
    QTcpSocket& Socket() { return m_socket; }

    // A packet too short to hold a code gives 0xFFFF instead of a read past its end.
    static quint16 CodeOf(const QByteArray& packet) { return packet.size() >= 2 ? readUInt16LE(packet, 0) : 0xFFFF; }

private:
    // TCP keeps no frame borders: one call may bring half a frame or several. Whole frames are cut
    // off the front of m_buffer, and a rest waits there for the next call.
    void Read()
    {
        m_buffer.append(m_socket.readAll());
        while (m_buffer.size() >= 4) {
            // The casts matter where char is signed: a length byte of 0x90 would otherwise be
            // negative and spoil the sum. Bytes 01 and 02 give 258, which is a payload of 254
            // after the header.
            const int length = (quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3));
            // The frame is not complete yet. Nothing is removed, so the next readyRead starts
            // again at the same header.
            if (m_buffer.size() < length)
                break;
            m_packets.append(m_buffer.mid(4, length - 4));
            m_buffer.remove(0, length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_packets;
};

// Builds a PING payload without the TPKT header, which Peer::Send() adds. The message id is 0; the
// tests tell answers apart by the cid, which the server returns.
QByteArray Ping(quint16 code, quint32 cid, quint16 timeout, quint8 flags, const QByteArray& oper = QByteArray(),
                const QByteArray& roles = QByteArray())
{
    P1Ping ping;
    ping.head = {code, cid, 0};
    ping.timeout = timeout;
    ping.flags = flags;
    ping.oper = oper;
    ping.roles = roles;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

P1Header HeadOf(const QByteArray& packet)
{
    // ReadHeader works on a copy, so the caller's packet stays whole for further checks.
    QByteArray copy = packet;
    P1Header head;
    ReadHeader(copy, head);
    return head;
}

// Whether the decoding worked is not passed on. Callers look at the fields of the record, above
// all code, cid and result.
P1Result ResultOf(const QByteArray& packet)
{
    P1Result result;
    P1Result::Read(packet, result);
    return result;
}

// The status entry has one byte for the flags, so the host's value is cut to its low byte. It is
// asked from the host rather than fixed: up, running and loopback alone give 0x0B, but a host may
// set more bits.
quint8 LoopbackFlags() { return quint8(int(QNetworkInterface::interfaceFromName("lo").flags()) & 0xFF); }

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data, so
// no server, log or directory passes from one row to the next.
class TestP1Server : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void guiRegistration();
    void controlRegistration();
    void guiLossReachesControl();
    void guiStatusByte_data();
    void guiStatusByte();
    void cutPingTextLeavesTheOperator_data();
    void cutPingTextLeavesTheOperator();
    void pingOfTheOtherLevelIsIgnored();
    void pingTimeoutZeroEndsConnection();
    void unregisteredConnectionExpires();
    void decodeFailures_data();
    void decodeFailures();
    void managementDecodeFailures_data();
    void managementDecodeFailures();
    void unknownAndShortPacketsAreOnlyLogged_data();
    void unknownAndShortPacketsAreOnlyLogged();
    void channelCommandsReachTheManager();
    void protocolLevels_data();
    void protocolLevels();
    void radioBearingRelay();
    void p2Forward();
    void packetsForGuiConnectionsOnly();
    void lastGuiGone();
    void controlNetworks_data();
    void controlNetworks();
    void connectionLimit();
    void guiNetworks_data();
    void guiNetworks();
    void connectionsPerAddress();
    void emptyReservedListIsToldAtStart_data();
    void emptyReservedListIsToldAtStart();
    void guiAccounts_data();
    void guiAccounts();
    void peerThatDoesNotReadIsClosed();
    void repeatedBadPacketsFoldIntoACount();

private:
    // Takes the settings as m_settings holds them at that moment. A test that changes the
    // environment has to rebuild m_settings before this call.
    void MakeServer(const P1ServerTimings& timings = FastTimings());
    // Connects, pings at the level of the code and drops everything received up to the answer.
    std::unique_ptr<Peer> Register(quint16 pingCode, quint16 timeout = 5000, quint8 flags = 0);
    // A tick of 20 ms instead of the default makes expiry and other timed work show quickly. The
    // remaining timings keep their defaults, so tests that rely on the real grace can use these as
    // well.
    static P1ServerTimings FastTimings()
    {
        P1ServerTimings t;
        t.housekeepingMs = 20;
        return t;
    }

    // The server is given a bare pointer to the settings, so it must go before them, and the
    // settings are declared ahead of it for that. cleanup() keeps the same order by hand.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CServerSettings> m_settings;
    std::unique_ptr<CP1ServerProcessor> m_server;
    // One entry per log signal, as the level, a space and the text. That is why the tests look for
    // beginnings such as "0 ERROR: ".
    QStringList m_log;
};

void TestP1Server::controlNetworks_data()
{
    QTest::addColumn<QByteArray>("networks"); // ZEDI_P1_CONTROL_NETWORKS; empty: unset
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("badEntries");

    QTest::newRow("default") << QByteArray() << true << 0;
    QTest::newRow("loopback subnet") << QByteArray("127.0.0.0/8") << true << 0;
    // Semicolon and space both separate entries here, and a netmask may be written out instead of
    // a prefix length. The second entry is the one that lets the peer in.
    QTest::newRow("single address among others") << QByteArray("10.0.0.0/8; 127.0.0.1 192.168.0.0/255.255.0.0") << true << 0;
    QTest::newRow("another network") << QByteArray("192.0.2.0/24") << false << 0;
    QTest::newRow("bad entries left out") << QByteArray("nonsense,127.0.0.1/99,192.0.2.0/24") << false << 2;
    // A list without one valid entry refuses the peer. It does not fall back to the default of an
    // unset variable, which would have let it in.
    QTest::newRow("nothing valid") << QByteArray("nonsense") << false << 1;
}

void TestP1Server::controlNetworks()
{
    QFETCH(QByteArray, networks);
    QFETCH(bool, accepted);
    QFETCH(int, badEntries);
    if (networks.isEmpty())
        qunsetenv("ZEDI_P1_CONTROL_NETWORKS");
    else
        qputenv("ZEDI_P1_CONTROL_NETWORKS", networks);
    // The environment is read while the settings are constructed; the variable is gone again
    // before the server exists. Unsetting it at once also keeps it from reaching later tests when
    // a check below ends this one early.
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_CONTROL_NETWORKS");
    MakeServer();
    // The log is connected after the server's constructor, and its first lines arrive through the
    // event loop. Waiting for this one matters because the count that follows is taken once,
    // without a retry.
    QTRY_VERIFY(!m_log.filter("Control programs from").isEmpty());
    QCOMPARE(m_log.filter("is not a network, left out").size(), badEntries);

    Peer control(m_server->ServerPort());
    QVERIFY(control.WaitConnected());
    // Two PINGs on one connection: a refusal is answered for both, with the cid of each, while the
    // log gets a single line.
    for (quint32 cid : {5u, 6u}) {
        control.Send(Ping(P1_PING_L1, cid, 5000, 0));
        // A refused peer stays unregistered, so its answer has the plain code P1_RESULT and not
        // P1_RESULT_L1, although it asked at the control level.
        const QList<QByteArray> got = control.WaitFor(accepted ? P1_PING_L1 : P1_RESULT);
        QVERIFY(!got.isEmpty());
        if (accepted) {
            QCOMPARE(Peer::CodeOf(got.last()), quint16(P1_PING_L1));
            continue;
        }
        const P1Result result = ResultOf(got.last());
        QCOMPARE(result.head.cid, cid);
        QCOMPARE(result.result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
        QCOMPARE(QString::fromUtf8(result.text), QString("WRONG PROTOCOL LEVEL"));
    }
    const QStringList refusals = m_log.filter("Control registration refused from <127.0.0.1:");
    QCOMPARE(refusals.size(), accepted ? 0 : 1); // once per connection
    if (!accepted)
        QVERIFY(refusals.first().startsWith("0 ERROR: "));

    // The requests of a control program stay closed to it: no restart.
    QSignalSpy exitSpy(m_server.get(), &CP1ServerProcessor::normalExit);
    P1AppControlRequest restart;
    restart.head.cid = 7;
    restart.action = 1;
    QByteArray packet;
    restart.Write(packet);
    control.Send(packet);
    // The answer shows that the server has dealt with the request, so the count of exit signals
    // can be compared right after it.
    const QList<QByteArray> got = control.WaitFor(accepted ? P1_RESULT_L1 : P1_RESULT);
    QVERIFY(!got.isEmpty());
    QCOMPARE(ResultOf(got.last()).result, accepted ? 0u : quint32(P1R_WRONG_PROTOCOL_LEVEL));
    QCOMPARE(exitSpy.count(), accepted ? 1 : 0);
}

void TestP1Server::connectionLimit()
{
    // With a cap of 2 and 8 reserved places, loopback peers can hold 2 + 8 = 10 connections in
    // all.
    qputenv("ZEDI_P1_MAX_CONNECTIONS", "2");
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_MAX_CONNECTIONS");
    MakeServer();
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    // The position's own programs (loopback) have 8 places beyond the cap.
    std::vector<std::unique_ptr<Peer>> local;
    // The registered GUI has one place already, so 1 + 8 = 9 further peers fill the ten exactly.
    for (int i = 0; i < 1 + CP1ServerProcessor::LoopbackReserve; ++i) {
        local.push_back(std::make_unique<Peer>(m_server->ServerPort()));
        QVERIFY(local.back()->WaitConnected());
    }
    // The client side is connected as soon as the system completes the handshake, which may be
    // before the server has counted the connection. Hence a retried comparison.
    QTRY_COMPARE(m_server->ConnectionCount(), 10);

    // Over that: closed at once, reported once for the whole burst.
    std::vector<std::unique_ptr<Peer>> refused;
    // These connect at the TCP level first and are closed by the server afterwards, so the test
    // waits for the close and not for a failed connect.
    for (int i = 0; i < 3; ++i)
        refused.push_back(std::make_unique<Peer>(m_server->ServerPort()));
    for (auto& peer : refused)
        QVERIFY(peer->WaitClosed(3000));
    QCOMPARE(m_server->ConnectionCount(), 10);
    const QStringList reports = m_log.filter("refused: 10 connections open (ZEDI_P1_MAX_CONNECTIONS)");
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().startsWith("0 ERROR: P1 connection from <127.0.0.1:"));

    // A place that comes free is taken again; the registered GUI was never disturbed.
    local.back()->Socket().disconnectFromHost();
    // The server must have noticed the departure first; a Register() sent earlier could still meet
    // a full house.
    QTRY_COMPARE(m_server->ConnectionCount(), 9);
    auto again = Register(P1_PING);
    QVERIFY(again);
    QVERIFY(gui->IsConnected());
    QCOMPARE(m_server->ConnectionCount(), 10);
}

void TestP1Server::guiNetworks_data()
{
    QTest::addColumn<QByteArray>("networks"); // ZEDI_P1_GUI_NETWORKS; empty: unset
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("badEntries");

    QTest::newRow("default: loopback") << QByteArray() << true << 0;
    QTest::newRow("single address") << QByteArray("192.0.2.7 127.0.0.1") << true << 0;
    QTest::newRow("another network") << QByteArray("192.0.2.0/24") << false << 0;
    // As for control programs, a list with nothing valid in it refuses even loopback, which an
    // unset variable accepts.
    QTest::newRow("nothing valid") << QByteArray("nonsense") << false << 1;
}

void TestP1Server::guiNetworks()
{
    QFETCH(QByteArray, networks);
    QFETCH(bool, accepted);
    QFETCH(int, badEntries);
    if (networks.isEmpty())
        qunsetenv("ZEDI_P1_GUI_NETWORKS");
    else
        qputenv("ZEDI_P1_GUI_NETWORKS", networks);
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_GUI_NETWORKS");
    MakeServer();
    // Waits for the start lines, since the number of bad entries is compared only once after it.
    QTRY_VERIFY(!m_log.filter("GUIs from").isEmpty());
    QCOMPARE(m_log.filter("ZEDI_P1_GUI_NETWORKS entry").size(), badEntries);

    QSignalSpy guiConnected(m_server.get(), &CP1ServerProcessor::SomeGUIConnected);
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.WaitConnected());
    for (quint32 cid : {5u, 6u}) {
        gui.Send(Ping(P1_PING, cid, 5000, 0));
        const QList<QByteArray> got = gui.WaitFor(accepted ? P1_PING : P1_RESULT);
        QVERIFY(!got.isEmpty());
        if (accepted)
            continue;
        const P1Result result = ResultOf(got.last());
        QCOMPARE(result.head.cid, cid);
        QCOMPARE(result.result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
        QCOMPARE(QString::fromUtf8(result.text), QString("WRONG PROTOCOL LEVEL"));
    }
    // The signal comes with each accepted PING and not just with the registration: cids 5 and 6
    // make two. A refused GUI causes none.
    QCOMPARE(guiConnected.size(), accepted ? 2 : 0);
    QCOMPARE(m_server->AnyGuiConnected(), accepted);
    const QStringList refusals = m_log.filter("GUI registration refused from <127.0.0.1:");
    QCOMPARE(refusals.size(), accepted ? 0 : 1); // once per connection
    if (!accepted)
        QVERIFY(refusals.first().startsWith("0 ERROR: "));

    // What a GUI may do stays closed: the relay of radio bearings to any address.
    QUdpSocket receiver;
    // Port 0 lets the system choose a free port, which goes into the request below.
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    P1CMDRadioInfo info;
    info.head.cid = 8;
    info.address = "127.0.0.1";
    info.port = receiver.localPort();
    QByteArray packet;
    info.Write(packet);
    gui.Send(packet);
    if (accepted) {
        // An accepted relay is seen by its datagram at the receiver, not by an answer to the GUI.
        QVERIFY(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, TestSupport::ScaledMs(3000)));
    } else {
        const QList<QByteArray> got = gui.WaitFor(P1_RESULT);
        QVERIFY(!got.isEmpty());
        QCOMPARE(ResultOf(got.last()).result, quint32(P1R_WRONG_PROTOCOL_LEVEL));
        // Checked after the refusal has come back. Before that, an empty socket could simply mean
        // that the server had not read the request yet.
        QVERIFY(!receiver.hasPendingDatagrams());
    }
}

void TestP1Server::connectionsPerAddress()
{
    // This cap counts connections from one address, apart from the total cap of
    // ZEDI_P1_MAX_CONNECTIONS.
    qputenv("ZEDI_P1_MAX_PER_ADDRESS", "3");
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_MAX_PER_ADDRESS");
    MakeServer();
    // Loopback addresses other than 127.0.0.1 stand for other hosts.
    const QHostAddress one("127.0.0.2");
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(m_server->ServerPort(), one));
        QVERIFY(peers.back()->WaitConnected());
    }
    QTRY_COMPARE(m_server->ConnectionCount(), 3);
    std::vector<std::unique_ptr<Peer>> refused;
    for (int i = 0; i < 3; ++i)
        refused.push_back(std::make_unique<Peer>(m_server->ServerPort(), one));
    for (auto& peer : refused)
        QVERIFY(peer->WaitClosed(3000));
    const QStringList reports = m_log.filter("connections open from that address (ZEDI_P1_MAX_PER_ADDRESS)");
    // Three refusals in a burst give one line, as with the total cap.
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().startsWith("0 ERROR: P1 connection from <127.0.0.2:"));
    QVERIFY(reports.first().contains("refused: 3 connections open"));

    // Another host, and the position itself, still get in.
    Peer other(m_server->ServerPort(), QHostAddress("127.0.0.3"));
    QVERIFY(other.WaitConnected());
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    QTRY_COMPARE(m_server->ConnectionCount(), 5);
}

void TestP1Server::peerThatDoesNotReadIsClosed()
{
    // The form lies beside the configuration file and is what the server sends for P1_UI_SETUP.
    // Its 30000 bytes turn a small request into a large answer.
    QFile form(m_dir->filePath("uiConfiguration.ui"));
    QVERIFY(form.open(QIODevice::WriteOnly));
    form.write(QByteArray(30000, 'f'));
    form.close();
    MakeServer();
    // Both GUIs allow 30 seconds between PINGs, so an expired PING is not what closes the flooding
    // one during the wait below.
    auto gui = Register(P1_PING, 30000);
    QVERIFY(gui);
    auto flood = Register(P1_PING, 30000);
    QVERIFY(flood);
    // Without its handler the Peer no longer empties the socket.
    QObject::disconnect(&flood->Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    // With a read buffer of one byte Qt stops taking data from the system. The receive window then
    // fills up, and the unsent answers pile up on the server's side.
    flood->Socket().setReadBufferSize(1); // reads nothing more

    // A thousand form requests: 30 MB of answers that nobody takes.
    QByteArray burst;
    for (quint32 cid = 100; cid < 1100; ++cid) {
        // The frame is put together by hand so that all requests go out in one write. The payload
        // is a bare 10-byte header, so the length is 14 and fits the low byte with a high byte of
        // 0.
        const QByteArray payload = BuildPacket(P1_UI_SETUP, cid, 0);
        burst.append('\x03').append('\0').append(char(0)).append(char(payload.size() + 4)).append(payload);
    }
    flood->Socket().write(burst);

    // Meanwhile the other GUI is answered, and the flood is closed and logged.
    for (quint32 cid = 10; cid < 20; ++cid) {
        // Ten PINGs in turn, each waiting for its answer, show that the server keeps serving
        // others while the answers of the flood are stuck.
        gui->Send(Ping(P1_PING, cid, 30000, 0));
        QVERIFY(!gui->WaitFor(P1_PING, 5000).isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_log.filter("it reads nothing").isEmpty(), TestSupport::ScaledMs(20000));
    QVERIFY(m_log.filter("it reads nothing").first().startsWith("0 ERROR: P1 connection from <127.0.0.1:"));
    QTRY_COMPARE(m_server->ConnectionCount(), 1);
    // The form downloads of the closed connection must be gone with it, not left waiting for a
    // peer that no longer exists.
    QCOMPARE(m_server->DownloadCount(), 0);
    gui->Send(Ping(P1_PING, 30, 30000, 0));
    QVERIFY(!gui->WaitFor(P1_PING).isEmpty());
}

void TestP1Server::repeatedBadPacketsFoldIntoACount()
{
    MakeServer();
    auto gui = Register(P1_PING, 30000);
    QVERIFY(gui);
    // Fifty packets of each kind, alternating: an unknown code in a full header, and three bytes
    // that are too short for a header. The mixture shows that the two kinds are counted apart.
    for (int i = 0; i < 50; ++i) {
        gui->Send(BuildPacket(0x7ABC, quint32(i), 0));
        gui->Send(QByteArray(3, 'x'));
    }
    // Packets of one connection are handled in order. Once this PING is answered, the hundred
    // before it have been dealt with and the counts can be compared directly.
    gui->Send(Ping(P1_PING, 99, 30000, 0));
    QVERIFY(!gui->WaitFor(P1_PING).isEmpty());
    // Ten lines of a kind are written as they are; the other 50 - 10 = 40 are held back for the
    // summary.
    QCOMPARE(m_log.filter("unknown packet P1").size(), 10);
    QCOMPARE(m_log.filter("wrong packet P1 length").size(), 10);
    // Once the second is over, the count of the others, each kind apart, without more packets.
    QTRY_COMPARE(m_log.filter("similar lines left out").size(), 2);
    // The summary keeps the log level of the lines it stands for: 1 for unknown packets, 5 for
    // wrong lengths.
    QCOMPARE(m_log.filter(QRegularExpression("^1 40 similar lines left out, the last: .*unknown packet P1")).size(), 1);
    QCOMPARE(m_log.filter(QRegularExpression("^5 40 similar lines left out, the last: .*wrong packet P1 length")).size(), 1);
    // The next one is written as itself.
    gui->Send(BuildPacket(0x7ABC, 100, 0));
    // Ten lines at first, the summary, which quotes the last text and so matches the filter too,
    // and the new line: 10 + 1 + 1 = 12.
    QTRY_COMPARE(m_log.filter("unknown packet P1").size(), 12);
    QVERIFY2(!m_log.last().contains("left out"), qPrintable(m_log.last()));
}

void TestP1Server::emptyReservedListIsToldAtStart_data()
{
    QTest::addColumn<QByteArray>("hosts"); // ZEDI_P1_RESERVED_HOSTS; empty: unset
    QTest::addColumn<int>("warnings");
    QTest::newRow("unset") << QByteArray() << 1;
    QTest::newRow("a control host") << QByteArray("10.0.0.5") << 0;
    // What counts is the list after reading. An entry that is not valid leaves it empty and brings
    // the same warning as an unset variable.
    QTest::newRow("nothing valid") << QByteArray("nonsense") << 1;
}

void TestP1Server::emptyReservedListIsToldAtStart()
{
    QFETCH(QByteArray, hosts);
    QFETCH(int, warnings);
    if (hosts.isEmpty())
        qunsetenv("ZEDI_P1_RESERVED_HOSTS");
    else
        qputenv("ZEDI_P1_RESERVED_HOSTS", hosts);
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_RESERVED_HOSTS");
    MakeServer();
    // A missing warning can only be told once the start lines are there, so the test waits for one
    // that comes in every row.
    QTRY_VERIFY(!m_log.filter("Control programs from").isEmpty());
    QCOMPARE(m_log.filter("0 WARNING: ZEDI_P1_RESERVED_HOSTS is empty").size(), warnings);
}

void TestP1Server::guiAccounts_data()
{
    QTest::addColumn<QByteArray>("accounts"); // ZEDI_P1_GUI_ACCOUNTS; empty: unset
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the server's own only") << QByteArray() << false;
    // An unset variable leaves just the account the server runs under, so the peer of account
    // 65534 is refused.
    QTest::newRow("named") << QByteArray("operator-none, nobody") << true;
    QTest::newRow("by number") << QByteArray("65534") << true;
}

void TestP1Server::guiAccounts()
{
    // A GUI of another local account over loopback registers only when its account is named.
    QFETCH(QByteArray, accounts);
    QFETCH(bool, accepted);
    // Only root can open a connection under another account, so without it the test is skipped
    // rather than failed.
    if (::geteuid() != 0)
        QSKIP("a peer of another account needs root");
    if (accounts.isEmpty())
        qunsetenv("ZEDI_P1_GUI_ACCOUNTS");
    else
        qputenv("ZEDI_P1_GUI_ACCOUNTS", accounts);
    m_settings.reset(new CServerSettings(m_dir->filePath("zqv-terminal-server.conf")));
    qunsetenv("ZEDI_P1_GUI_ACCOUNTS");
    MakeServer();
    QSignalSpy guiConnected(m_server.get(), &CP1ServerProcessor::SomeGUIConnected);
    QByteArray ping;
    // This peer does not go through Peer::Send(), so the PING gets its TPKT header here.
    QVERIFY(TPKTFrame::Encode(Ping(P1_PING, 5, 5000, 0), ping));
    OtherAccountRun other;
    QVERIFY2(other.Connect(QHostAddress(QHostAddress::LocalHost), m_server->ServerPort(), {}, 1, ping),
             qPrintable(other.Error()));
    // Ends with either outcome, so that a wrong one shows in the comparisons below and not as a
    // time-out.
    QTRY_VERIFY(guiConnected.size() > 0 || !m_log.filter("GUI registration refused").isEmpty());
    QCOMPARE(guiConnected.size() > 0, accepted);
    QCOMPARE(m_log.filter("account 65534, neither the server's own nor in ZEDI_P1_GUI_ACCOUNTS").size(), accepted ? 0 : 1);
    // An unknown name in the list is reported but does not spoil the entries beside it: "nobody"
    // still lets the peer in.
    QCOMPARE(m_log.filter("ZEDI_P1_GUI_ACCOUNTS entry <operator-none> is no account").size(),
             accounts.contains("operator-none") ? 1 : 0);
    // The server's own account registers either way.
    QVERIFY(Register(P1_PING));
}

void TestP1Server::init()
{
    m_dir.reset(new QTemporaryDir);
    QFile file(m_dir->filePath("zqv-terminal-server.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Port 0 has the system choose a free one, so runs side by side do not collide, and tests ask
    // ServerPort() for it. The interface zzabsent0 is meant not to exist, to show how an absent
    // one is reported.
    file.write("[MAIN]\nMainInPort=0\nNetworkIFs=lo,zzabsent0\n");
    file.close();
    // The settings for tests that change no environment variable. The others replace this object
    // before they call MakeServer().
    m_settings.reset(new CServerSettings(file.fileName()));
    m_log.clear();
}

void TestP1Server::cleanup()
{
    // The server goes first because it was built on the settings pointer, and the directory goes
    // last because the files of the other two lie in it.
    m_server.reset();
    m_settings.reset();
    m_dir.reset();
}

void TestP1Server::MakeServer(const P1ServerTimings& timings)
{
    m_server.reset(new CP1ServerProcessor(nullptr, m_settings.get(), timings));
    // A server that cannot listen fails here with its own error text and not later through a
    // puzzling time-out.
    QVERIFY2(m_server->IsListening(), qPrintable(m_server->ListenErrorText()));
    QVERIFY(m_server->ServerPort() != 0);
    // Connected after construction, so the lines about the start are seen only because they arrive
    // later, through the event loop. The slot also ends with this object as context.
    connect(m_server.get(), &CP1ServerProcessor::DoLogMSG, this,
            [this](int level, QString msg) { m_log.append(QStringLiteral("%1 %2").arg(level).arg(msg)); });
}

std::unique_ptr<Peer> TestP1Server::Register(quint16 pingCode, quint16 timeout, quint8 flags)
{
    // Returns null when the connection or the registration fails, so callers check the pointer.
    // The answer uses message id 1, which is why the next numbered answer on a registered
    // connection has id 2.
    auto peer = std::make_unique<Peer>(m_server->ServerPort());
    if (!peer->WaitConnected())
        return nullptr;
    peer->Send(Ping(pingCode, 1, timeout, flags));
    const QList<QByteArray> got = peer->WaitFor(pingCode);
    // The wait may have timed out after other packets, a refusal for example, so the last code is
    // compared and not merely the list's size.
    if (got.isEmpty() || Peer::CodeOf(got.last()) != pingCode)
        return nullptr;
    return peer;
}

void TestP1Server::guiRegistration()
{
    // No watch runs meanwhile: the host's interfaces are known from the start.
    P1ServerTimings timings = FastTimings();
    // Ten minutes, longer than the test runs. The interface data checked below cannot come from a
    // housekeeping tick.
    timings.housekeepingMs = 600000;
    MakeServer(timings);
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    // Register() has taken everything up to the answer; this drops what may have come behind it.
    control->Packets().clear();

    QSignalSpy guiConnected(m_server.get(), &CP1ServerProcessor::SomeGUIConnected);
    QSignalSpy configOperation(m_server.get(), &CP1ServerProcessor::ConfigOperation);
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.WaitConnected());
    gui.Send(Ping(P1_PING, 77, 5000, 0x21, "op", "r"));

    // The network list, then the answer with the connection's first message id.
    const QList<QByteArray> got = gui.WaitFor(P1_PING);
    // An entry without name and address opens the list, then come lo and zzabsent0, then the
    // PING's answer: four packets.
    QCOMPARE(got.size(), 4);
    P1MSGNetworkStatus entry;
    QVERIFY(P1MSGNetworkStatus::Read(got.at(0), entry));
    QCOMPARE(entry.head.code, quint16(P1_NETWORK_STATUS));
    QVERIFY(entry.hwAddress.isEmpty() && entry.name.isEmpty());
    QVERIFY(P1MSGNetworkStatus::Read(got.at(1), entry));
    QCOMPARE(entry.name, QByteArray("lo"));
    QCOMPARE(entry.hwAddress, QByteArray("00:00:00:00:00:00"));
    QCOMPARE(entry.flags, LoopbackFlags());
    QVERIFY(P1MSGNetworkStatus::Read(got.at(2), entry));
    // A GUI is told about a configured interface the host does not have, with a zero address and
    // zero flags. A control program gets the present ones only, as controlRegistration() shows.
    QCOMPARE(entry.name, QByteArray("zzabsent0"));
    QCOMPARE(entry.hwAddress, QByteArray("00:00:00:00:00:00"));
    QCOMPARE(entry.flags, quint8(0));
    QCOMPARE(HeadOf(got.at(2)).cid, 0u);
    // The list entries have message id 0 and do not use up numbers, so the answer is the first
    // numbered message of this connection.
    QCOMPARE(got.at(3), BuildPacket(P1_PING, 77, 1));

    QCOMPARE(guiConnected.count(), 1);
    // The signal carries the flags as they were sent, whereas control programs receive them
    // rearranged into the status byte.
    QCOMPARE(guiConnected.at(0).at(0).value<uchar>(), uchar(0x21));
    QCOMPARE(configOperation.count(), 1);

    // The control program learns the GUI's status; the network list went to the new GUI only.
    QVERIFY(control->WaitPackets(1));
    P1MSGGuiStatus status;
    QVERIFY(P1MSGGuiStatus::Read(control->Packets().at(0), status));
    QCOMPARE(status.head.code, quint16(P1_GUI_STATUS));
    // 0x21 has bits 0 and 5 set. Presence gives 0x01, bit 0 moves to bit 4 as 0x10 and bit 5 to
    // bit 6 as 0x40, together 0x51.
    QCOMPARE(status.status, quint8(0x51));
    QCOMPARE(status.oper, QByteArray("op"));
    QCOMPARE(status.roles, QByteArray("r"));

    // A second GUI gets its own list; the first one and the control program get none of it.
    control->Packets().clear();
    auto second = Register(P1_PING, 5000, 0x21);
    QVERIFY(second);
    gui.Send(Ping(P1_PING, 79, 5000, 0x21, "op", "r"));
    // The whole list is compared: a single packet means that nothing of the second GUI's network
    // list reached the first.
    QCOMPARE(gui.WaitFor(P1_PING), QList<QByteArray>{BuildPacket(P1_PING, 79, 2)});

    // Pinging again with the same status sends the control program nothing new.
    control->Packets().clear();
    gui.Send(Ping(P1_PING, 78, 5000, 0x21, "op", "r"));
    QCOMPARE(gui.WaitFor(P1_PING).last(), BuildPacket(P1_PING, 78, 3));
    // The marker for the control program. Its answer standing alone, as the size below requires,
    // proves that the repeated PING published nothing.
    control->Send(Ping(P1_PING_L1, 9, 5000, 0));
    const QList<QByteArray> controlGot = control->WaitFor(P1_PING_L1);
    QCOMPARE(controlGot.last(), BuildPacket(P1_PING_L1, 9, 2));
    QCOMPARE(controlGot.size(), 1);
}

void TestP1Server::controlRegistration()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.WaitConnected());
    control.Send(Ping(P1_PING_L1, 5, 5000, 0));
    // Always the GUI status first, also when nothing changed; then the present interfaces.
    const QList<QByteArray> got = control.WaitFor(P1_PING_L1);
    // GUI status, one interface and the answer. zzabsent0 is left out here, unlike in a GUI's
    // list.
    QCOMPARE(got.size(), 3);
    P1MSGGuiStatus status;
    QVERIFY(P1MSGGuiStatus::Read(got.at(0), status));
    QCOMPARE(status.head.code, quint16(P1_GUI_STATUS));
    QCOMPARE(status.status, quint8(0));
    QCOMPARE(got.at(0), BuildPacket(P1_GUI_STATUS, 0, 0, QByteArray::fromHex("000000")));
    P1MSGNetworkStatus entry;
    QVERIFY(P1MSGNetworkStatus::Read(got.at(1), entry));
    QCOMPARE(entry.head.code, quint16(P1_NETWORK_STATUS_L1));
    QCOMPARE(entry.name, QByteArray("lo"));
    QCOMPARE(got.at(2), BuildPacket(P1_PING_L1, 5, 1));
}

// The last GUI gone: the control programs hear a GUI status without GUI (0, no texts), and one that
// registers later hears the same. A GUI again, and gone again.
void TestP1Server::guiLossReachesControl()
{
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    // The second round shows that the change to "no GUI" is reported again after a GUI has come
    // back, and not just the first time.
    for (int round = 0; round < 2; ++round) {
        control->Packets().clear();
        auto gui = Register(P1_PING, 5000, 0x21);
        QVERIFY(gui);
        QVERIFY(control->WaitPackets(1));
        P1MSGGuiStatus status;
        QVERIFY(P1MSGGuiStatus::Read(control->Packets().last(), status));
        QCOMPARE(int(status.status), 0x51);
        control->Packets().clear();
        // Destroying the Peer closes its socket, so the loss comes from the connection's end and
        // not from an expired PING.
        gui.reset();
        QVERIFY(control->WaitPackets(1));
        QCOMPARE(control->Packets().last(), BuildPacket(P1_GUI_STATUS, 0, 0, QByteArray::fromHex("000000")));
    }
    // Done by hand because Register() would throw away the status that comes before the answer.
    auto later = std::make_unique<Peer>(m_server->ServerPort());
    QVERIFY(later->WaitConnected());
    later->Send(Ping(P1_PING_L1, 5, 5000, 0));
    const QList<QByteArray> got = later->WaitFor(P1_PING_L1);
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.first(), BuildPacket(P1_GUI_STATUS, 0, 0, QByteArray::fromHex("000000")));
}

void TestP1Server::guiStatusByte_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("status");
    // Bit 0 presence, bits 1 to 3 as they are, flags bit 0 to bit 4, bits 4 and 5 to 5 and 6.
    QTest::newRow("automatic, bit 5") << 0x21 << 0x51;
    QTest::newRow("none") << 0x00 << 0x01;
    QTest::newRow("blocked") << 0x02 << 0x03;
    // 0x0E has bits 1 to 3 and stays in place; with the presence bit it becomes 0x0F.
    QTest::newRow("bits 1 to 3") << 0x0E << 0x0F;
    QTest::newRow("automatic") << 0x01 << 0x11;
    QTest::newRow("bit 4") << 0x10 << 0x21;
    // 0x01 for presence, 0x0E unchanged, then 0x10, 0x20 and 0x40 from bits 0, 4 and 5: 0x7F.
    QTest::newRow("all six") << 0x3F << 0x7F;
    // Bits 6 and 7 have no place in the status byte, so presence alone is left.
    QTest::newRow("bits 6 and 7 dropped") << 0xC0 << 0x01;
}

void TestP1Server::guiStatusByte()
{
    QFETCH(int, flags);
    QFETCH(int, status);
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    control->Packets().clear();
    auto gui = Register(P1_PING, 5000, quint8(flags));
    QVERIFY(gui);
    const QList<QByteArray> got = control->WaitFor(P1_GUI_STATUS);
    QVERIFY(!got.isEmpty());
    P1MSGGuiStatus rec;
    QVERIFY(P1MSGGuiStatus::Read(got.last(), rec));
    QCOMPARE(int(rec.status), status);
    // The same mapping asked from the server directly, so that the packet and the function cannot
    // drift apart.
    QCOMPARE(int(m_server->GuiStatusByte(quint8(flags))), status);
}

void TestP1Server::cutPingTextLeavesTheOperator_data()
{
    // The PING's body; the GUI pinged with flags 0x02 (blocked), operator "op" and roles "r" before.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("flagsRead"); // the cut PING's flags 0x03 were read
    QTest::addColumn<QString>("logged");
    const QString before = QStringLiteral("ends before its operator text");
    const QString past = QStringLiteral("with an operator or role text past its end");
    QTest::newRow("head only") << QByteArray() << false << before;
    QTest::newRow("one byte of the time-out") << QByteArray::fromHex("88") << false << before;
    // 88 13 is the time-out with its low byte first, 0x1388 = 5000 ms. The body ends before the
    // flags, so the ones known from before must hold.
    QTest::newRow("no flags") << QByteArray::fromHex("8813") << false << before;
    QTest::newRow("no operator text") << QByteArray::fromHex("881303") << true << before;
    // The operator's count says 10, 0a 00 with the low byte first, but only two characters follow.
    QTest::newRow("operator past the end") << QByteArray::fromHex("881303" "0a006162") << true << past;
    // The operator is complete here, "x" with count 1, and the roles promise 9 characters with one
    // present. Even so the new operator must not be published on its own.
    QTest::newRow("roles past the end") << QByteArray::fromHex("881303" "0100780900" "61") << true << past;
    QTest::newRow("operator count cut") << QByteArray::fromHex("881303" "0a") << true << past;
}

void TestP1Server::cutPingTextLeavesTheOperator()
{
    // Still the GUI's sign of life, answered, with the flags it holds; but the published operator
    // and roles stay, and so do the known flags when it ends before them (read as 0 they would
    // unblock the position).
    QFETCH(QByteArray, body);
    QFETCH(bool, flagsRead);
    QFETCH(QString, logged);
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    QSignalSpy signsOfLife(m_server.get(), &CP1ServerProcessor::SomeGUIConnected);
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.WaitConnected());
    gui.Send(Ping(P1_PING, 1, 5000, 0x02, "op", "r"));
    QCOMPARE(Peer::CodeOf(gui.WaitFor(P1_PING).last()), quint16(P1_PING));
    QVERIFY(!control->WaitFor(P1_GUI_STATUS).isEmpty());
    // The flags expected after the cut PING: its own 0x03 where it reached that far, otherwise the
    // 0x02 of the first PING.
    const quint8 flags = flagsRead ? 0x03 : 0x02;

    for (int round = 0; round < 2; ++round) {
        control->Packets().clear();
        gui.Send(BuildPacket(P1_PING, 2, 0, body));
        // Three PINGs are answered in a round, so the ids go 2, 3, 4 in the first round and 5, 6,
        // 7 in the second.
        QCOMPARE(gui.WaitFor(P1_PING).last(), BuildPacket(P1_PING, 2, 2 + 3 * round));
        // The cut PING still raises the signal, with the flags that hold after it.
        QCOMPARE(signsOfLife.last().at(0).value<uchar>(), uchar(flags));
        QCOMPARE(m_log.filter(logged).size(), round + 1);

        // What the control programs heard of it comes before what a PING that reads publishes.
        gui.Send(Ping(P1_PING, 3, 5000, 0x02, "next", "r"));
        QCOMPARE(gui.WaitFor(P1_PING).last(), BuildPacket(P1_PING, 3, 3 + 3 * round));
        QList<P1MSGGuiStatus> heard;
        for (;;) {
            const QList<QByteArray> got = control->WaitFor(P1_GUI_STATUS);
            QVERIFY(!got.isEmpty() && Peer::CodeOf(got.last()) == P1_GUI_STATUS);
            P1MSGGuiStatus status;
            QVERIFY(P1MSGGuiStatus::Read(got.last(), status));
            if (status.oper == "next")
                break;
            heard.append(status);
        }
        // Unchanged, nothing is published; the flags read once.
        QCOMPARE(heard.size(), flagsRead ? 1 : 0);
        for (const P1MSGGuiStatus& status : qAsConst(heard)) {
            QCOMPARE(status.status, m_server->GuiStatusByte(flags));
            QCOMPARE(status.oper, QByteArray("op"));
            QCOMPARE(status.roles, QByteArray("r"));
        }
        // Puts flags, operator and roles back to the starting state, so the second round meets the
        // same conditions as the first.
        gui.Send(Ping(P1_PING, 4, 5000, 0x02, "op", "r"));
        QCOMPARE(gui.WaitFor(P1_PING).last(), BuildPacket(P1_PING, 4, 4 + 3 * round));
    }
}

void TestP1Server::pingOfTheOtherLevelIsIgnored()
{
    MakeServer();
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    gui->Packets().clear();
    control->Packets().clear();

    // Neither answered nor logged, but each moves its connection's message id on.
    gui->Send(Ping(P1_PING_L1, 10, 5000, 0));
    control->Send(Ping(P1_PING, 11, 5000, 0));
    gui->Send(Ping(P1_PING, 12, 5000, 0));
    control->Send(Ping(P1_PING_L1, 13, 5000, 0));
    // Id 1 went to the registration and 2 to the ignored PING, so this answer has 3.
    QCOMPARE(gui->WaitFor(P1_PING).last(), BuildPacket(P1_PING, 12, 3));
    const QList<QByteArray> controlGot = control->WaitFor(P1_PING_L1);
    QCOMPARE(controlGot.last(), BuildPacket(P1_PING_L1, 13, 3));
    for (const QByteArray& p : controlGot)
        QVERIFY(Peer::CodeOf(p) != P1_PING);
}

void TestP1Server::pingTimeoutZeroEndsConnection()
{
    // Real grace: a connection whose PING allows 0 ms is gone 2000 ms later, at the next tick.
    MakeServer();
    QSignalSpy lost(m_server.get(), &CP1ServerProcessor::LostAllGUI);
    // A time-out of 0 leaves only the grace. The registration itself is still answered.
    auto gui = Register(P1_PING, 0);
    QVERIFY(gui);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(gui->WaitClosed(5000));
    const qint64 elapsed = timer.elapsed();
    // The clock here starts after the answer has arrived, a little later than the server's own, so
    // slightly less than 2000 ms may be measured.
    QVERIFY2(elapsed >= 1900, qPrintable(QString::number(elapsed)));
    // Room for the tick and a busy machine, yet short enough to notice a much longer grace.
    QVERIFY2(elapsed <= 3500, qPrintable(QString::number(elapsed)));
    QVERIFY(lost.count() >= 1);
    QCOMPARE(m_server->ConnectionCount(), 0);
}

void TestP1Server::unregisteredConnectionExpires()
{
    // Real deadlines would make this slow. A connection without PING gets 300 ms here, while the
    // registered GUI has announced 30 seconds and must outlast it.
    P1ServerTimings timings;
    timings.housekeepingMs = 50;
    timings.expiryGraceMs = 100;
    timings.firstDeadlineMs = 300;
    MakeServer(timings);
    auto gui = Register(P1_PING, 30000);
    QVERIFY(gui);
    Peer silent(m_server->ServerPort());
    QVERIFY(silent.WaitConnected());
    QVERIFY(silent.WaitClosed(3000));
    QVERIFY(gui->IsConnected());
    QCOMPARE(m_server->ConnectionCount(), 1);
}

void TestP1Server::decodeFailures_data()
{
    // The codes are given as plain numbers, so a constant that changes its value in the protocol
    // header fails here instead of changing along with the test.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("setup apply without type") << 2 << QByteArray() << "Cannot find setup type";
    QTest::newRow("SYS_MSG second string missing") << 3 << QByteArray::fromHex("01006100") << "Cannot decode message packet";
    QTest::newRow("SA called missing") << 11 << QByteArray::fromHex("01000000000c0000000000") << "Cannot decode activate packet";
    QTest::newRow("SD session cut") << 12 << QByteArray::fromHex("010100") << "Cannot decode deactivate packet";
    QTest::newRow("SP value short") << 13 << QByteArray::fromHex("0101000000020004000300") << "Cannot decode control packet";
    QTest::newRow("MUX entry missing") << 14 << QByteArray::fromHex("0205000000020006000000" "00000000")
                                       << "Cannot decode mixer packet";
    QTest::newRow("RADIO_INFO address missing") << 15 << QByteArray::fromHex("01000000428913")
                                                << "Cannot decode radioinfo packet";
    QTest::newRow("STATS cut") << 17 << QByteArray::fromHex("0100000000") << "Cannot decode statistic packet";
    QTest::newRow("DEV_CTL count missing") << 18 << QByteArray::fromHex("0000" "01") << "Cannot decode device control packet";
    QTest::newRow("VER cut") << 19 << QByteArray::fromHex("030201") << "Cannot decode gui version packet";
}

void TestP1Server::decodeFailures()
{
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    MakeServer();
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    gui->Packets().clear();
    gui->Send(BuildPacket(quint16(code), 42, 0, body));
    QVERIFY(gui->WaitPackets(1));
    const QByteArray answer = gui->Packets().takeFirst();
    const P1Result result = ResultOf(answer);
    QCOMPARE(result.head.code, quint16(P1_RESULT));
    QCOMPARE(result.head.cid, 42u);
    // The refusal repeats the request's message id, 0, and not the connection's counter, which
    // would stand at 2. managementDecodeFailures() shows it with 99.
    QCOMPARE(result.head.mid, 0u);
    QCOMPARE(result.result, 3u);
    QCOMPARE(QString::fromUtf8(result.text), text);
}

void TestP1Server::managementDecodeFailures_data()
{
    // The management requests have codes from 0x8000 up and are sent by a registered control
    // program, so it is the decoding that fails and not the protocol level.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("setup control") << 0x8001 << QByteArray::fromHex("0001") << "Cannot decode setup control request";
    QTest::newRow("upload") << 0x8002 << QByteArray::fromHex("0001000000") << "Cannot decode upload request";
    QTest::newRow("application control") << 0x8003 << QByteArray() << "Cannot decode reboot request";
    QTest::newRow("IP define") << 0x8004 << QByteArray::fromHex("0100" "31") << "Cannot decode ip define request";
    QTest::newRow("refer") << 0x8005 << QByteArray::fromHex("00") << "Cannot decode refer request";
    QTest::newRow("tunnel") << 0x801E << QByteArray() << "Cannot decode tolvan request";
}

void TestP1Server::managementDecodeFailures()
{
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    control->Packets().clear();
    // Message id 99 cannot be mistaken for the connection's own counter, so finding it in the
    // answer proves that it was copied from the request.
    control->Send(BuildPacket(quint16(code), 43, 99, body));
    QVERIFY(control->WaitPackets(1));
    const P1Result result = ResultOf(control->Packets().takeFirst());
    // The failure goes back under the result code of the control level, while a GUI gets
    // P1_RESULT.
    QCOMPARE(result.head.code, quint16(P1_RESULT_L1));
    QCOMPARE(result.head.cid, 43u);
    QCOMPARE(result.head.mid, 99u);
    QCOMPARE(result.result, 3u);
    QCOMPARE(QString::fromUtf8(result.text), text);
}

void TestP1Server::unknownAndShortPacketsAreOnlyLogged_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("line");
    QTest::newRow("code 4 from a client") << BuildPacket(4, 7, 8)
                                          << "1 ERROR: Was received unknown packet P1 [code=4, CID=7, MID=8, len=0]";
    QTest::newRow("code 21 with a body") << BuildPacket(21, 1, 0, "abc")
                                         << "1 ERROR: Was received unknown packet P1 [code=21, CID=1, MID=0, len=3]";
    // 0x8010 appears in the log in decimal, 32768 + 16 = 32784.
    QTest::newRow("level-1 code 0x8010") << BuildPacket(0x8010, 2, 0)
                                         << "1 ERROR: Was received unknown packet P1 [code=32784, CID=2, MID=0, len=0]";
    // One byte short of the header: 2 for the code and 4 each for cid and message id make 10.
    // Wrong lengths are logged at level 5, unknown codes at level 1.
    QTest::newRow("nine bytes") << QByteArray(9, '\0') << "5 ERROR: Was received wrong packet P1 length [9]";
    QTest::newRow("empty payload") << QByteArray() << "5 ERROR: Was received wrong packet P1 length [0]";
}

void TestP1Server::unknownAndShortPacketsAreOnlyLogged()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, line);
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    control->Packets().clear();
    control->Send(packet);
    // A PING behind it: its answer must be the first thing that comes back.
    control->Send(Ping(P1_PING_L1, 50, 5000, 0));
    QVERIFY(control->WaitPackets(1));
    // Id 2 follows directly on the registration, so the bad packet used no number. A PING of the
    // other level does use one.
    QCOMPARE(control->Packets().first(), BuildPacket(P1_PING_L1, 50, 2));
    bool logged = false;
    // Only the beginning is compared, so the log line may go on after it.
    for (const QString& l : m_log)
        logged = logged || l.startsWith(line);
    QVERIFY2(logged, qPrintable(m_log.join('\n')));
}

void TestP1Server::channelCommandsReachTheManager()
{
    MakeServer();
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    gui->Packets().clear();

    P1DeactivateChannel sd;
    sd.head.cid = 61;
    sd.session = 1234;
    QByteArray packet;
    sd.Write(packet);

    // Nobody attached: the command is refused with result 5 and its standard text.
    gui->Send(packet);
    QVERIFY(gui->WaitPackets(1));
    // The body is the result as four bytes, low byte first, and then the text straight behind it
    // without a count.
    QCOMPARE(gui->Packets().takeFirst(),
             BuildPacket(P1_RESULT, 61, 0, QByteArray::fromHex("05000000") + "CONTROL INTERFACE IS NOT ACCESSIBLE"));

    // The manager sets the code: 0 means it answers itself, anything else goes back at once.
    uint answer = 7;
    QList<quint32> sessions;
    auto connection = connect(m_server.get(), &CP1ServerProcessor::OnDeactivateChannel,
                              [&](P1DeactivateChannel rec, uint& code) {
                                  sessions.append(rec.session);
                                  code = answer;
                              });
    gui->Send(packet);
    QVERIFY(gui->WaitPackets(1));
    const P1Result result = ResultOf(gui->Packets().takeFirst());
    QCOMPARE(result.result, 7u);
    QCOMPARE(QString::fromUtf8(result.text), QStringLiteral("SESSION IDENTIFIER NOT FOUND"));
    // With 0 the server stays silent, because the manager sends its own answer. The PING behind
    // the command proves that: its answer is the first packet to come.
    answer = 0;
    gui->Send(packet);
    gui->Send(Ping(P1_PING, 2, 5000, 0));
    QVERIFY(gui->WaitPackets(1));
    QCOMPARE(Peer::CodeOf(gui->Packets().first()), quint16(P1_PING));
    QCOMPARE(sessions, QList<quint32>({1234, 1234}));
    disconnect(connection);

    // The other channel commands with their decoded records.
    QList<quint16> kinds;
    connect(m_server.get(), &CP1ServerProcessor::OnModifyActiveChannel,
            [&](P1ControlChannel rec, uint& code) { kinds.append(rec.param); code = 0; });
    QList<QByteArray> calls;
    connect(m_server.get(), &CP1ServerProcessor::OnActivateChannel,
            [&](P1ActivateChannel rec, uint& code) { calls.append(rec.called); code = 0; });
    QList<quint8> indicators;
    connect(m_server.get(), &CP1ServerProcessor::OnOperatorIndicator,
            [&](P1OperIndicatorCMD rec) { indicators.append(rec.set); });
    P1ControlChannel sp;
    sp.param = SP_TANGENTA;
    // 0x31 is logged below as ON=1 and PRIO=3.
    sp.radioFlags = 0x31;
    P1ActivateChannel sa;
    sa.channel = 3;
    sa.called = "102";
    packet.clear();
    sp.Write(packet);
    gui->Send(packet);
    packet.clear();
    sa.Write(packet);
    gui->Send(packet);
    // Sent last and without a body. Once its signal is seen, the two commands before it have been
    // handled, so one wait serves all three.
    gui->Send(BuildPacket(P1_CFG, 0, 0));
    QVERIFY(WaitUntil([&] { return indicators.size() == 1; }, 3000));
    QCOMPARE(kinds, QList<quint16>({SP_TANGENTA}));
    QCOMPARE(calls, QList<QByteArray>({"102"}));
    QCOMPARE(indicators, QList<quint8>({0}));
    QVERIFY(m_log.contains(QStringLiteral("5 P1 CMD SSN MODIFY [CMD=TANGENTA,ON=1,PRIO=3]")));
}

void TestP1Server::protocolLevels_data()
{
    // Together the rows form a table of who may send what. Result 4 is the refusal for the wrong
    // level, and it goes out under the result code of the sender's own level.
    QTest::addColumn<int>("pingCode"); // -1: never registers
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("answerCode"); // -1: no answer expected
    QTest::addColumn<int>("result");

    // Requests that get an answer use cid 5, which the test looks for in the result.
    P1ActivateChannel sa;
    sa.head.cid = 5;
    QByteArray saPacket;
    sa.Write(saPacket);
    P1CMDGuiVersion ver;
    QByteArray verPacket;
    ver.Write(verPacket);
    P1AppControlRequest app;
    app.head.cid = 5;
    app.action = 2;
    QByteArray appPacket;
    app.Write(appPacket);
    P1CMDRadioInfo radio;
    radio.head.cid = 5;
    radio.address = "127.0.0.1";
    radio.port = 9;
    QByteArray radioPacket;
    radio.Write(radioPacket);

    QTest::newRow("unregistered SA") << -1 << saPacket << int(P1_RESULT) << 4;
    QTest::newRow("unregistered VER is open") << -1 << verPacket << -1 << 0;
    QTest::newRow("unregistered management") << -1 << appPacket << int(P1_RESULT) << 4;
    QTest::newRow("unregistered P2 forward") << -1 << BuildPacket(P1_P2_FORWARD, 5, 0) << int(P1_RESULT) << 4;
    QTest::newRow("unregistered RADIO_INFO") << -1 << radioPacket << int(P1_RESULT) << 4;
    QTest::newRow("unregistered STATS") << -1 << BuildPacket(P1_STATS, 5, 0, QByteArray(24, '\0')) << int(P1_RESULT) << 4;
    QTest::newRow("GUI management") << int(P1_PING) << appPacket << int(P1_RESULT) << 4;
    QTest::newRow("GUI level-1 P2 forward") << int(P1_PING) << BuildPacket(P1_P2_FORWARD_L1, 5, 0) << int(P1_RESULT) << 4;
    QTest::newRow("control RADIO_INFO") << int(P1_PING_L1) << radioPacket << int(P1_RESULT_L1) << 4;
    // The level is accepted here. Result 5 comes from the next step, since no manager is connected
    // to the signal.
    QTest::newRow("control SA reaches the manager") << int(P1_PING_L1) << saPacket << int(P1_RESULT_L1) << 5;
    // Also past the level check: action 2 needs a GUI, there is none, and the result is 1 instead
    // of 4.
    QTest::newRow("control management: no GUI for the role order") << int(P1_PING_L1) << appPacket
                                                                    << int(P1_RESULT_L1) << 1;
    QTest::newRow("control panel form download") << int(P1_PING_L1) << BuildPacket(P1_UI_SETUP, 5, 0)
                                                 << int(P1_RESULT_L1) << 4;
}

void TestP1Server::protocolLevels()
{
    QFETCH(int, pingCode);
    QFETCH(QByteArray, packet);
    QFETCH(int, answerCode);
    QFETCH(int, result);
    MakeServer();
    QSignalSpy version(m_server.get(), &CP1ServerProcessor::OnGuiVersionInfo);
    std::unique_ptr<Peer> peer;
    if (pingCode < 0) {
        peer = std::make_unique<Peer>(m_server->ServerPort());
        QVERIFY(peer->WaitConnected());
    } else {
        peer = Register(quint16(pingCode));
        QVERIFY(peer);
        peer->Packets().clear();
    }
    peer->Send(packet);
    if (answerCode < 0) {
        // The version packet is not answered, so the signal is the one sign that it was taken.
        QVERIFY(version.wait(2000));
        // Still unregistered: a later command is refused.
        peer->Send(BuildPacket(P1_SD, 6, 0, QByteArray::fromHex("0101000000")));
        QVERIFY(peer->WaitPackets(1));
        // The first packet received belongs to cid 6, which also shows that the version packet
        // itself brought no answer.
        QCOMPARE(ResultOf(peer->Packets().first()).head.cid, 6u);
        return;
    }
    QVERIFY(peer->WaitPackets(1));
    const P1Result answer = ResultOf(peer->Packets().first());
    QCOMPARE(int(answer.head.code), answerCode);
    QCOMPARE(answer.head.cid, 5u);
    QCOMPARE(int(answer.result), result);
}

void TestP1Server::radioBearingRelay()
{
    MakeServer();
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    auto gui = Register(P1_PING);
    QVERIFY(gui);
    gui->Packets().clear();

    P1CMDRadioInfo rec;
    rec.head.cid = 30;
    rec.radioFlags = 1;
    // 118.1 has no exact float value. The relay writes three decimals, which rounds it to the
    // 118.100 expected below.
    rec.frequency = 118.1f;
    rec.port = receiver.localPort();
    rec.address = "127.0.0.1";
    QByteArray packet;
    rec.Write(packet);
    gui->Send(packet);
    QVERIFY(WaitUntil([&] { return receiver.hasPendingDatagrams(); }, 3000));
    QByteArray datagram(int(receiver.pendingDatagramSize()), '\0');
    receiver.readDatagram(datagram.data(), datagram.size());
    QCOMPARE(datagram, QByteArray("1 118.100"));

    rec.address = "x";
    packet.clear();
    rec.Write(packet);
    gui->Send(packet);
    QVERIFY(gui->WaitPackets(1));
    const QByteArray answer = gui->Packets().takeFirst();
    // Message id 2 directly after the registration's 1 shows that the successful relay before it
    // was not answered and took no number.
    QCOMPARE(answer, BuildPacket(P1_RESULT, 30, 2, QByteArray::fromHex("03000000") + "BAD ADDRESS"));
}

void TestP1Server::p2Forward()
{
    MakeServer();
    auto control = Register(P1_PING_L1);
    QVERIFY(control);
    control->Packets().clear();

    // Nobody is connected to OnP2DynVarForward yet, so the forward is refused with 9.
    control->Send(BuildPacket(P1_P2_FORWARD_L1, 70, 0, "var"));
    QVERIFY(control->WaitPackets(1));
    QCOMPARE(control->Packets().takeFirst(), BuildPacket(P1_RESULT_L1, 70, 2, QByteArray::fromHex("09000000") + "P2 is unaccessible"));

    QList<QByteArray> bodies;
    // The slot's return value goes back to the server through the signal, and true makes the
    // answer 0 with "OK".
    connect(m_server.get(), &CP1ServerProcessor::OnP2DynVarForward, [&](P1CMDP2ForwardDynVar rec) {
        bodies.append(rec.body);
        return true;
    });
    control->Send(BuildPacket(P1_P2_FORWARD_L1, 71, 0, "var"));
    QVERIFY(control->WaitPackets(1));
    QCOMPARE(control->Packets().takeFirst(), BuildPacket(P1_RESULT_L1, 71, 3, QByteArray::fromHex("00000000") + "OK"));

    auto gui = Register(P1_PING);
    QVERIFY(gui);
    gui->Packets().clear();
    // A forward without a body is passed on as well, as the empty entry in bodies shows.
    gui->Send(BuildPacket(P1_P2_FORWARD, 72, 0));
    QVERIFY(gui->WaitPackets(1));
    QCOMPARE(ResultOf(gui->Packets().takeFirst()).head.code, quint16(P1_RESULT));
    QCOMPARE(bodies, QList<QByteArray>({"var", QByteArray()}));
}

void TestP1Server::packetsForGuiConnectionsOnly()
{
    MakeServer();
    auto gui1 = Register(P1_PING);
    auto gui2 = Register(P1_PING);
    auto control = Register(P1_PING_L1);
    QVERIFY(gui1 && gui2 && control);
    gui1->Packets().clear();
    gui2->Packets().clear();
    control->Packets().clear();

    const QByteArray status = BuildPacket(P1_SESSION_STATUS, 0, 0, "x");
    m_server->onSendP1MSG2Level0(status);
    // The packet arrives byte for byte as handed over; its message id stays 0 and is not replaced
    // by the connection's counter.
    QCOMPARE(gui1->WaitFor(P1_SESSION_STATUS).last(), status);
    QCOMPARE(gui2->WaitFor(P1_SESSION_STATUS).last(), status);
    control->Send(Ping(P1_PING_L1, 3, 5000, 0));
    // The answer to the marker PING is alone, so the packet for GUIs did not go to the control
    // program.
    QCOMPARE(control->WaitFor(P1_PING_L1).size(), 1);
}

void TestP1Server::lastGuiGone()
{
    MakeServer();
    QSignalSpy lost(m_server.get(), &CP1ServerProcessor::LostAllGUI);
    auto gui1 = Register(P1_PING);
    auto gui2 = Register(P1_PING);
    QVERIFY(gui1 && gui2);
    // Drops signals raised before or during the registrations, so that the count below belongs to
    // the two departures.
    lost.clear();
    gui1->Socket().disconnectFromHost();
    QTRY_COMPARE(m_server->ConnectionCount(), 1);
    // One GUI is left, so the loss is not reported yet; the signal belongs to the last one going.
    QCOMPARE(lost.count(), 0);
    QVERIFY(m_server->AnyGuiConnected());
    gui2->Socket().disconnectFromHost();
    QTRY_COMPARE(m_server->ConnectionCount(), 0);
    QCOMPARE(lost.count(), 1);
    QTRY_VERIFY(m_log.filter("Disconnected [GUI Terminal] on P1 service port").size() == 2);
}

// The class with Q_OBJECT is defined in this source file, so its moc output is included here,
// after the definition it depends on.
ZEDI_TEST_GUILESS_MAIN(TestP1Server)
#include "tst_p1server.moc"
