/*
 * Checks the client over real loopback sockets against a small agent that records each payload,
 * and compares most of them byte for byte with records built by hand. Client and agent share one
 * thread, so nothing arrives until WaitUntil or a QTRY macro runs the event loop. Tests typically
 * start the client, wait for its opening messages, clear the packet list, make a change and wait
 * again. Where silence is expected, a later message that does arrive serves as the proof, since
 * TCP keeps the order.
 */
#include <cstring>
#include <memory>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include "p2/cp2clientprocessor.h"

using namespace P1Protocol;
using namespace P2Protocol;
using namespace P2ProtocolNamespace;

namespace {

// Runs the event loop until the predicate holds or the time is up. The predicate is tried first,
// so a condition that is already true returns without handling any event.
template <typename Predicate>
bool WaitUntil(Predicate predicate, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // WaitForMoreEvents sleeps until something happens. Without this 10 ms tick a quiet connection
    // would block the loop, and the deadline would not be checked.
    QTimer wake;
    wake.start(10);
    while (!predicate()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Expected bytes, little-endian, built by hand.
struct Bytes
{
    QByteArray b;
    // Masks to the low byte, so the wider writers can pass the shifted value as it is. They return
    // the object to allow chaining.
    Bytes& u8(unsigned v) { b.append(char(v & 0xFF)); return *this; }
    // Low byte first: 162 becomes a2 00.
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // A 16-bit byte count goes before the text, so an empty string is 00 00.
    Bytes& str(const QByteArray& s) { u16(unsigned(s.size())); b.append(s); return *this; }
};

// A stand-in for the SNMP agent: listens on 127.0.0.1 with TPKT framing and keeps every
// payload of every connection.
class FakeAgent
{
public:
    FakeAgent()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is drained. The
            // four lists grow together and share one index per connection.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_sockets.append(s);
                m_buffers.append(QByteArray());
                m_packets.append(QList<QByteArray>());
                m_connectedAt.append(m_clock.elapsed());
                // Captured by value below. Entries are not removed from the lists, so the index
                // stays right for the connection's whole life, after later connections too.
                const int index = m_sockets.size() - 1;
                QObject::connect(s, &QTcpSocket::readyRead, [this, index] { Read(index); });
            }
        });
        // Accept times are measured from here; a test must take its own start time from the same
        // clock to compare them.
        m_clock.start();
    }
    // Port 0 lets the system choose a free port, which Address then reports to the client.
    bool Listen(quint16 port = 0) { return m_server.listen(QHostAddress(QHostAddress::LocalHost), port); }
    void StopListening() { m_server.close(); }
    quint16 Port() const { return m_server.serverPort(); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    int Connections() const { return m_sockets.size(); }
    // Returned by reference so that a test can clear the list or take packets from it between two
    // steps.
    QList<QByteArray>& Packets(int connection) { return m_packets[connection]; }
    qint64 ConnectedAt(int connection) const { return m_connectedAt.at(connection); }
    QElapsedTimer& Clock() { return m_clock; }
    QTcpSocket* Socket(int connection) { return m_sockets.at(connection); }
    // Puts the four-byte TPKT header in front. Its length is big-endian, unlike the payload
    // fields, and counts the header too: a one-byte request goes out as 03 00 00 05 and the byte
    // itself.
    void Send(int connection, const QByteArray& payload)
    {
        // The explicit size is needed because the second header byte is zero and would end a C
        // string.
        QByteArray frame("\x03\x00", 2);
        frame.append(char((payload.size() + 4) >> 8)).append(char((payload.size() + 4) & 0xFF));
        m_sockets.at(connection)->write(frame + payload);
    }
    bool WaitConnections(int n, int ms) { return WaitUntil([&] { return Connections() >= n; }, ms); }
    bool WaitPackets(int connection, int n, int ms = 3000)
    {
        // The connection count is checked first, since at() on a connection not yet accepted would
        // be out of range. More than n packets also satisfy the wait.
        return WaitUntil([&] { return Connections() > connection && m_packets.at(connection).size() >= n; }, ms);
    }

private:
    void Read(int index)
    {
        // TCP keeps no message borders: one read may bring half a packet or several. Complete ones
        // are taken out in the loop, and the rest waits here for the next read.
        QByteArray& buffer = m_buffers[index];
        buffer.append(m_sockets.at(index)->readAll());
        while (buffer.size() >= 4) {
            const int length = (quint8(buffer.at(2)) << 8) | quint8(buffer.at(3));
            if (buffer.size() < length)
                break;
            // The length includes the header, so the payload is length - 4 bytes from offset 4. A
            // frame of length 4 is kept as an empty payload.
            m_packets[index].append(buffer.mid(4, length - 4));
            buffer.remove(0, length);
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket*> m_sockets;
    QList<QByteArray> m_buffers;
    QList<QList<QByteArray>> m_packets;
    QList<qint64> m_connectedAt;
    QElapsedTimer m_clock;
};

// Takes the session id before the channel id, while ChannelRecord takes them the other way round.
// Form 1 makes the client copy the listen and talk lists as given; both are left at their defaults
// here.
P1StatusChannel Status(quint32 sid, quint32 cid, quint8 sig, quint8 media, const QByteArray& caller = "101",
                       const QByteArray& called = "102")
{
    P1StatusChannel s;
    s.form = 1;
    s.session = sid;
    s.channel = cid;
    s.sigStatus = sig;
    s.mediaStatus = media;
    s.caller = caller;
    s.called = called;
    return s;
}

QByteArray ChannelRecord(quint32 cid, quint32 sid, quint8 ctype, quint8 dir, quint8 s, quint8 m,
                         const QVector<quint32>& l, const QVector<quint32>& t, quint8 flags, const QByteArray& data,
                         const QByteArray& caller, const QByteArray& called)
{
    Bytes b;
    // Both ids take four bytes and each list has a 16-bit count before its members, so an empty
    // list still takes two bytes.
    b.u8(1).u32(cid).u32(sid).u8(ctype).u8(dir).u8(s).u8(m).u16(unsigned(l.size()));
    for (quint32 v : l)
        b.u32(v);
    b.u16(unsigned(t.size()));
    for (quint32 v : t)
        b.u32(v);
    b.u8(flags).str(data).str(caller).str(called);
    return b.b;
}

// Gives -1 for an empty packet, a value no real first byte can have.
int CodeOf(const QByteArray& packet) { return packet.isEmpty() ? -1 : quint8(packet.at(0)); }

// The server's alarm variable with its trap.
QByteArray AlarmRecord(const QByteArray& text)
{
    // The alarm text is the one part that varies. The 5 in front is the byte the client puts
    // before any dynamic variable, as passThroughOnlyWhileConnected shows.
    return Bytes().u8(5).u8(1).str(".1.3.6.1.4.1.120312.3.1.23.0").u8('s').str(text).str(".1.3.6.1.4.1.120312.3.10.6").b;
}

} // namespace

// Qt Test runs the private slots as test functions, each fed with the rows of its _data function
// where there is one.
class TestP2Client : public QObject
{
    Q_OBJECT
private slots:
    void fullStateOnConnectionAndRedial();
    void addressParsing_data();
    void addressParsing();
    void liveUpdates();
    void sessionInformation();
    void buttonStatusList_data();
    void buttonStatusList();
    void agentRequests();
    void passThroughOnlyWhileConnected();
    void versionLog();
};

void TestP2Client::fullStateOnConnectionAndRedial()
{
    FakeAgent agent;
    QVERIFY(agent.Listen());
    // The real period: the client dials again 5000 ms after its start and then every 5000 ms.
    CP2ClientProcessor client;
    QStringList log;
    // The level goes in front of the text, so one string comparison checks both.
    connect(&client, &CP2ClientProcessor::DoLogMSG, [&](int level, QString msg) { log << QStringLiteral("%1 %2").arg(level).arg(msg); });

    P2TerminalStatus term;
    term.guiPresent = true;
    term.guiState = 1;
    term.powerStatus = 2;
    term.configStatus = 3;
    term.displayStatus = 5;
    // No transport exists yet, so these calls only fill the client's store; the first connection
    // has to deliver it all.
    client.SaveP2Status(term);
    // Session 20 is stored before session 10 on purpose: the expected order below is by id and not
    // by arrival.
    client.SaveP2Status(CT_SIP, true, Status(20, 7, CS_UP, CS_UP));
    client.SaveP2Status(CT_RADIO, false, Status(10, 3, CS_OUTGOING, CS_NONE));
    P2HwSwInfo versions;
    versions.hardID = 5;
    // The fourth number is written with two bytes in the version record, the others with one each.
    versions.s_ver = {3, 2, 0, 80, 1, 0, 0};
    client.SaveP2Status(versions);
    // Two alarms raised before the agent is there: one text, in the order of their sources.
    client.SetAlarm(CP2ClientProcessor::MixerAlarm, QStringLiteral("out of resources: mixer overloaded (x)"));
    client.SetAlarm(CP2ClientProcessor::ListenerAlarm, QStringLiteral("P1 cannot listen on y"));

    // Read from the agent's clock, because the redial time further down is compared with an accept
    // time of that clock.
    const qint64 startedAt = agent.Clock().elapsed();
    client.Start(QStringLiteral("192.0.2.10:162,192.0.2.11:1162"), agent.Address());
    // Six messages: receivers, terminal status, two sessions, versions and alarm.
    QVERIFY(agent.WaitPackets(0, 6));

    const QByteArray receivers = Bytes().u8(2).str("192.0.2.10:162,192.0.2.11:1162").b;
    const QByteArray status = QByteArray::fromHex("00c1000305");
    // The direction is 1 because the session was saved as not incoming; session 20 was incoming
    // and has 0.
    const QByteArray session10 = ChannelRecord(3, 10, CT_RADIO, 1, CS_OUTGOING, CS_NONE, {}, {}, 0, "", "101", "102");
    const QByteArray session20 = ChannelRecord(7, 20, CT_SIP, 0, CS_UP, CS_UP, {}, {}, 0, "", "101", "102");
    const QByteArray version = Bytes().u8(4).u32(5).u8(3).u8(2).u8(0).u16(80).u8(1).u8(0).u8(0).b;
    const QList<QByteArray> first = agent.Packets(0);
    // Compares the whole list, so a wrong order or an extra message fails as well as a wrong byte.
    QCOMPARE(first, QList<QByteArray>({receivers, status, session10, session20, version,
                                       AlarmRecord("P1 cannot listen on y; out of resources: mixer overloaded (x)")}));
    // Seen from the agent, the peer port is the client's local port, which the system chose.
    QVERIFY(log.contains("1 P2 transport connected to <127.0.0.1:" + QString::number(agent.Port()) + "> from <127.0.0.1:"
                         + QString::number(agent.Socket(0)->peerPort()) + "> - GOOD"));

    // The agent goes away; while it is away, ten changes of one session become one record.
    agent.Socket(0)->abort();
    QVERIFY2(WaitUntil([&] { return !log.filter("1 P2 transport disconnected").isEmpty(); }, 3000), qPrintable(log.join("\n")));
    QCOMPARE(log.filter("1 P2 transport disconnected").size(), 1);
    // Only the start is compared; the text goes on with the client's port and the closing bracket.
    QVERIFY(log.filter("1 P2 transport disconnected").first().startsWith(
        "1 P2 transport disconnected from <127.0.0.1:" + QString::number(agent.Port()) + "> with <127.0.0.1:"));
    // The last round counts: i = 9 gives media status 9 % 3 = 0 and the called number "9", the
    // values expected in the record after the redial.
    for (int i = 0; i < 10; ++i)
        client.SaveP2Status(CT_RADIO, false, Status(10, 3, CS_UP, quint8(i % 3), "101", QByteArray::number(i)));
    // One alarm ends meanwhile; the other stands.
    client.SetAlarm(CP2ClientProcessor::ListenerAlarm, QString());

    QVERIFY(agent.WaitConnections(2, 8000));
    const qint64 redial = agent.ConnectedAt(1) - startedAt;
    // The connection stood for part of the period, yet the redial is due about 5000 ms after the
    // start because the timer went on running. The window leaves room for a coarse timer and a
    // busy machine.
    QVERIFY2(redial >= 4500 && redial <= 6500, qPrintable(QString::number(redial)));
    QVERIFY(agent.WaitPackets(1, 6));
    const QByteArray latest = ChannelRecord(3, 10, CT_RADIO, 1, CS_UP, 0, {}, {}, 0, "", "101", "9");
    // Again six messages: the ten changes left no backlog, and the ended listener alarm is gone
    // from the text.
    QCOMPARE(agent.Packets(1), QList<QByteArray>({receivers, status, latest, session20, version,
                                                  AlarmRecord("out of resources: mixer overloaded (x)")}));

    // While connected each change goes at once, a repetition too, and the last end empties the text.
    agent.Packets(1).clear();
    // The same text as already stored; it must still produce a message of its own.
    client.SetAlarm(CP2ClientProcessor::MixerAlarm, QStringLiteral("out of resources: mixer overloaded (x)"));
    client.SetAlarm(CP2ClientProcessor::MixerAlarm, QString());
    QVERIFY(agent.WaitPackets(1, 2));
    QCOMPARE(agent.Packets(1), QList<QByteArray>({AlarmRecord("out of resources: mixer overloaded (x)"), AlarmRecord("")}));

    // The components' alarms follow the server's own; past the agent's text bound whole ones are
    // left out and counted, never cut in the middle.
    agent.Packets(1).clear();
    // The four calls from here on give one message each, checked below at index 0 to 3.
    client.SetAlarm(CP2ClientProcessor::MixerAlarm, QStringLiteral("out of resources: mixer overloaded (x)"));
    client.SetAlarms({QStringLiteral("UDP cannot bind 127.0.0.1:5"), QStringLiteral("P7 transfer cannot listen on z")});
    QStringList many;
    // Cyrillic letters take two bytes each in UTF-8, so a limit counted in characters would let
    // the text exceed the bound, which is in bytes.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("Точка связи SIP.%1 cannot bind 127.0.0.1:%2").arg(i).arg(5060 + i);
    client.SetAlarms(many);
    client.SetAlarms({});
    QVERIFY(agent.WaitPackets(1, 4));
    QCOMPARE(agent.Packets(1).mid(0, 2),
             QList<QByteArray>({AlarmRecord("out of resources: mixer overloaded (x)"),
                                AlarmRecord("out of resources: mixer overloaded (x); UDP cannot bind 127.0.0.1:5; P7 "
                                            "transfer cannot listen on z")}));
    // The number of alarms that fit depends on the bound, so this message is read back and checked
    // by its properties, not against fixed bytes.
    P2DynVar bounded;
    QVERIFY(P2DynVar::Read(agent.Packets(1).at(2), bounded));
    QVERIFY2(bounded.oid_var.size() <= P2Protocol::AlarmTextBytes, QByteArray::number(bounded.oid_var.size()).constData());
    const QStringList parts = QString::fromUtf8(bounded.oid_var).split(QStringLiteral("; "));
    QVERIFY(parts.size() > 2);
    // The last part must be the count of the alarms left out and nothing else.
    QRegularExpressionMatch counted = QRegularExpression("^(\\d+) more alarms left out$").match(parts.last());
    QVERIFY2(counted.hasMatch(), qPrintable(parts.last()));
    // Without the mixer alarm in front and the count at the end. With 12 parts, 10 of the 40
    // alarms are shown and the count must say 30.
    const int shown = parts.size() - 2;
    QCOMPARE(parts.first(), QStringLiteral("out of resources: mixer overloaded (x)"));
    // The alarms shown must be the first ones of the list, whole and in their order.
    QCOMPARE(parts.mid(1, shown), many.mid(0, shown));
    QCOMPARE(shown + counted.captured(1).toInt(), 40);
    // As many as fit: one more would not have left room for the count.
    QVERIFY(bounded.oid_var.size() + many.at(shown).toUtf8().size() + 2 > P2Protocol::AlarmTextBytes);
    // Emptying the component list leaves the server's own alarm standing.
    QCOMPARE(agent.Packets(1).at(3), AlarmRecord("out of resources: mixer overloaded (x)"));
}

void TestP2Client::addressParsing_data()
{
    // Each row gives the two texts for Start, then the port, receiver text, receiver count and
    // refused entries expected from them.
    QTest::addColumn<QString>("receivers");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<quint16>("agentPort");
    QTest::addColumn<QString>("receiverText");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("refused");

    // An empty list is no receiver; an entry without an address is refused with one log line.
    QTest::newRow("agent without colon") << "" << "127.0.0.1" << quint16(37001) << "" << 0 << QStringList();
    // A port that is present but unreadable becomes 0; the default is not used in its place.
    QTest::newRow("agent port not a number") << "" << "127.0.0.1:abc" << quint16(0) << "" << 0 << QStringList();
    // The gap between the commas leaves no entry and no log line, and the receiver without a port
    // gets 162.
    QTest::newRow("empty middle receiver") << "192.0.2.1:1,,192.0.2.2" << "127.0.0.1:1" << quint16(1)
                                           << "192.0.2.1:1,192.0.2.2:162" << 2 << QStringList();
    // The address is valid, so the receiver stays in the list with port 0 and is not refused.
    QTest::newRow("receiver port not a number") << "192.0.2.3:x" << "127.0.0.1:2" << quint16(2) << "192.0.2.3:0" << 1
                                                << QStringList();
    // Four entries, one kept: ":162" has no address and "host.example" is not numeric, so both are
    // logged; the blank one is skipped silently.
    QTest::newRow("receivers without an address") << ":162, ,host.example:162,192.0.2.4:1162" << "127.0.0.1:3"
                                                  << quint16(3) << "192.0.2.4:1162" << 1
                                                  << QStringList({":162", "host.example:162"});
}

void TestP2Client::addressParsing()
{
    QFETCH(QString, receivers);
    QFETCH(QString, agent);
    QFETCH(quint16, agentPort);
    QFETCH(QString, receiverText);
    QFETCH(int, count);
    QFETCH(QStringList, refused);
    // The long period keeps the reconnect timer from firing during the test.
    CP2ClientProcessor client(nullptr, 60000);
    QStringList logged;
    connect(&client, &CP2ClientProcessor::DoLogMSG, [&logged](int, const QString& msg) { logged.append(msg); });
    client.Start(receivers, agent);
    // The event loop has not run since Start, so the log holds just what Start itself emitted: one
    // line per refused entry, in list order.
    QCOMPARE(logged.size(), refused.size());
    for (int i = 0; i < refused.size(); ++i)
        QVERIFY2(logged.at(i).contains(QStringLiteral("<%1>").arg(refused.at(i))), qPrintable(logged.at(i)));
    QCOMPARE(client.AgentAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(client.AgentPort(), agentPort);
    QCOMPARE(client.Receivers().size(), count);
    QCOMPARE(client.ReceiverText(), receiverText);
    client.Stop();
    // Stop deletes the list, and the getter then answers with an empty one.
    QVERIFY(client.Receivers().isEmpty());
}

void TestP2Client::liveUpdates()
{
    FakeAgent agent;
    QVERIFY(agent.Listen());
    CP2ClientProcessor client(nullptr, 100);
    client.Start(QString(), agent.Address());
    QVERIFY(agent.WaitPackets(0, 3));
    agent.Packets(0).clear();

    P2TerminalStatus term;
    // The record is sent as a whole, so the fields not set here go out with their default values.
    term.guiState = 2;
    client.SaveP2Status(term);
    QVERIFY(agent.WaitPackets(0, 1));
    QCOMPARE(agent.Packets(0).takeFirst(), QByteArray::fromHex("0002000000"));

    // Mixer form: the listen list comes from the entries, the talk list from the sessions
    // that have this one in their listen lists.
    P1StatusChannel a = Status(1, 11, CS_UP, CS_UP);
    a.form = 2;
    // Only the session of an entry reaches the record: {2, 3} becomes the listen list, and the
    // second value plays no part in it.
    a.mixer = {{2, 0.0f}, {3, -1.0f}};
    client.SaveP2Status(CT_SIP, false, a);
    P1StatusChannel b = Status(2, 12, CS_DOWN, CS_DOWN);
    b.form = 2;
    // The cause shows up as the text "16" because the session is down; in any other state the
    // field is empty.
    b.cause = 16;
    client.SaveP2Status(CT_SIP, true, b);
    QVERIFY(agent.WaitPackets(0, 2));
    // No other session listens to session 1, so its talk list is empty. Sessions 2 and 3 may be
    // listed although the client does not know them yet.
    QCOMPARE(agent.Packets(0).at(0), ChannelRecord(11, 1, CT_SIP, 1, CS_UP, CS_UP, {2, 3}, {}, 0, "", "101", "102"));
    // Session 1 has 2 in its listen list, so session 2 gets the talk list {1}.
    QCOMPARE(agent.Packets(0).at(1), ChannelRecord(12, 2, CT_SIP, 0, CS_DOWN, CS_DOWN, {}, {1}, 0, "16", "101", "102"));
    agent.Packets(0).clear();

    // Listen/talk form: the lists as they came; kind and direction stay those of the first status.
    P1StatusChannel b2 = Status(2, 12, CS_UP, CS_UP);
    b2.listen = {7};
    b2.talk = {8, 9};
    // Passes another type and direction than the first status did; the record expected below still
    // has CT_SIP and 0.
    client.SaveP2Status(CT_RADIO, false, b2);
    // A destroyed session never seen before still gets its one record, and is then dropped.
    client.SaveP2Status(CT_SIP, false, Status(99, 1, CS_DESTROYED, CS_DESTROYED));
    QVERIFY(agent.WaitPackets(0, 2));
    QCOMPARE(agent.Packets(0).at(0), ChannelRecord(12, 2, CT_SIP, 0, CS_UP, CS_UP, {7}, {8, 9}, 0, "", "101", "102"));
    QCOMPARE(CodeOf(agent.Packets(0).at(1)), 1);
    // Sessions 1 and 2 remain; 99 was added and removed within one call.
    QCOMPARE(client.SessionCount(), 2);

    client.SaveP2Status(CT_SIP, false, Status(1, 11, CS_DESTROYED, CS_DESTROYED));
    QTRY_COMPARE(client.SessionCount(), 1);
}

void TestP2Client::sessionInformation()
{
    FakeAgent agent;
    QVERIFY(agent.Listen());
    CP2ClientProcessor client(nullptr, 100);
    // Session 4 on channel 40, stored before the connection, so the information below finds a
    // record to change.
    client.SaveP2Status(CT_RADIO, false, Status(4, 40, CS_UP, CS_UP));
    client.Start(QString(), agent.Address());
    QVERIFY(agent.WaitPackets(0, 4));
    agent.Packets(0).clear();

    struct Case { quint16 kind; int flags; QByteArray data; };
    // The order matters: the button case extends the text "2" that the player case leaves behind.
    const Case cases[] = {
        {INFO_DTMF, 1, "14"},
        {INFO_RADIO_FLAGS, 2, "9"},
        {INFO_RADIO_INFO, 3, "118.1"},
        {INFO_PLAYER, 4, "2"},
        {INFO_BUTTON_STATUS, 5, "2,0,1"}, // the present text is the player flags
    };
    // Every field is filled in each round, so the kind alone decides which value reaches the
    // record.
    for (const Case& c : cases) {
        P1InfoChannel info;
        info.session = 4;
        info.kind = c.kind;
        info.dtmf = 14;
        info.radioFlags = 9;
        info.frq = 118.1f;
        info.playerFlags = 2;
        info.buttonId = 3;
        info.buttonFlags = 0;
        client.SaveP2Status(info);
    }
    // Kinds outside the five, and unknown sessions, change nothing and send nothing.
    P1InfoChannel quality;
    quality.session = 4;
    quality.kind = INFO_RADIO_QUALITY;
    client.SaveP2Status(quality);
    P1InfoChannel stranger;
    stranger.session = 5;
    stranger.kind = INFO_DTMF;
    client.SaveP2Status(stranger);
    // Works as a marker: its answer comes after anything the two calls above could have sent. If
    // it is the sixth packet, right behind the five expected ones, they sent nothing.
    agent.Send(0, QByteArray(1, char(P2_REQ_TRAP_RECEIVERS)));

    QVERIFY(agent.WaitPackets(0, 6));
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        QCOMPARE(agent.Packets(0).at(i),
                 ChannelRecord(40, 4, CT_RADIO, 1, CS_UP, CS_UP, {}, {}, quint8(c.flags), c.data, "101", "102"));
    }
    QCOMPARE(CodeOf(agent.Packets(0).at(5)), int(P2_TRAP_RECEIVERS));
}

void TestP2Client::buttonStatusList_data()
{
    // A flat list: {3, 0, 0, 4} is button 3 with flags 0, then button 0 with flags 4.
    QTest::addColumn<QList<int>>("steps"); // pairs of button id and flags
    QTest::addColumn<QString>("text");
    // The empty text counts as one empty entry, so the first place stays empty, the second is
    // filled with "0" and the third gets "1".
    QTest::newRow("third on empty") << QList<int>{3, 0} << ",0,1";
    QTest::newRow("button 0 replaces the whole text") << QList<int>{3, 0, 0, 4} << "0";
    // Goes through "1" and "1,1" to "0,1": the third step changes its own place and leaves the
    // second alone.
    QTest::newRow("bit 2 set gives 0") << QList<int>{1, 0, 2, 0, 1, 4} << "0,1";
    // Button 0 writes "1", then button 4 pads places 2 and 3 with "0" before setting its own.
    QTest::newRow("grows with zeros") << QList<int>{0, 0, 4, 0} << "1,0,0,1";
}

void TestP2Client::buttonStatusList()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, text);
    // Not started: information is applied to the stored session without a connection, and the test
    // reads it back through Session.
    CP2ClientProcessor client;
    client.SaveP2Status(CT_VEXA, false, Status(8, 1, CS_UP, CS_UP));
    // Takes two numbers per round; i + 1 in the condition keeps the flags index within the list.
    for (int i = 0; i + 1 < steps.size(); i += 2) {
        P1InfoChannel info;
        info.session = 8;
        info.kind = INFO_BUTTON_STATUS;
        info.buttonId = quint8(steps.at(i));
        info.buttonFlags = quint8(steps.at(i + 1));
        client.SaveP2Status(info);
    }
    QCOMPARE(client.Session(8).flags, quint8(5));
    QCOMPARE(client.Session(8).flags_data, text);
}

void TestP2Client::agentRequests()
{
    FakeAgent agent;
    QVERIFY(agent.Listen());
    CP2ClientProcessor client(nullptr, 100);
    client.Start(QStringLiteral("127.0.0.1:1162"), agent.Address());
    QVERIFY(agent.WaitPackets(0, 3));
    agent.Packets(0).clear();

    // No session stored: request 1 produces nothing; unknown and empty requests are ignored.
    agent.Send(0, QByteArray(1, '\x01'));
    agent.Send(0, QByteArray::fromHex("09"));
    agent.Send(0, QByteArray());
    // Only the first byte is read as the request; the one after it has no effect.
    agent.Send(0, QByteArray::fromHex("00ff"));
    agent.Send(0, QByteArray::fromHex("02"));
    QVERIFY(agent.WaitPackets(0, 2));
    QCOMPARE(CodeOf(agent.Packets(0).at(0)), int(P2_TERMINAL_STATUS));
    QCOMPARE(agent.Packets(0).at(1), Bytes().u8(2).str("127.0.0.1:1162").b);

    client.SaveP2Status(CT_SIP, false, Status(1, 1, CS_UP, CS_UP));
    client.SaveP2Status(CT_SIP, false, Status(2, 2, CS_UP, CS_UP));
    QVERIFY(agent.WaitPackets(0, 4));
    agent.Packets(0).clear();
    // With two sessions stored the same request now brings two records, one per session.
    agent.Send(0, QByteArray::fromHex("01"));
    QVERIFY(agent.WaitPackets(0, 2));
    QCOMPARE(CodeOf(agent.Packets(0).at(0)), int(P2_CHANNEL_STATUS));
    QCOMPARE(CodeOf(agent.Packets(0).at(1)), int(P2_CHANNEL_STATUS));
}

void TestP2Client::passThroughOnlyWhileConnected()
{
    CP2ClientProcessor client(nullptr, 100);
    FakeAgent agent;
    QVERIFY(agent.Listen());
    const QByteArray body = QByteArray::fromHex("0103003132337302006f6e0000");
    // Before Start there is no transport; the call returns false and the variable is not kept for
    // later, so it is absent from the opening messages.
    QVERIFY(!client.SaveP2Status(body));

    client.Start(QString(), agent.Address());
    // Trap receivers, terminal status, versions, alarm.
    QVERIFY(agent.WaitPackets(0, 4));
    agent.Packets(0).clear();
    QVERIFY(client.SaveP2Status(body));
    P1StatisticFix stat;
    stat.chan_id = 9;
    stat.flags = 1;
    stat.button = "b";
    client.SaveP2Status(P2FixStatistic(stat));
    QVERIFY(agent.WaitPackets(0, 2));
    // The body goes through unchanged behind the single byte 5.
    QCOMPARE(agent.Packets(0).at(0), QByteArray(1, '\x05') + body);
    // Shows the order of the fields: channel id, flags, three numbers left at zero, the button
    // text and an empty text.
    QCOMPARE(agent.Packets(0).at(1), Bytes().u8(3).u32(9).u8(1).u32(0).u32(0).u32(0).str("b").str("").b);

    client.Stop();
    QVERIFY(!client.IsConnected());
    // After Stop the call fails again just as it did before Start.
    QVERIFY(!client.SaveP2Status(body));
}

void TestP2Client::versionLog()
{
    FakeAgent agent;
    QVERIFY(agent.Listen());
    CP2ClientProcessor client(nullptr, 100);
    QStringList log;
    connect(&client, &CP2ClientProcessor::DoLogMSG, [&](int level, QString msg) { log << QStringLiteral("%1 %2").arg(level).arg(msg); });
    P2HwSwInfo versions;
    // The log shows this id as signed, hence hardID=-1 below; on the wire it is four bytes like
    // any other.
    versions.hardID = 0xFFFFFFFF;
    versions.s_ver = {3, 2, 0, 80, 1, 0, 0};
    // Nothing is logged while not connected.
    client.SaveP2Status(versions);
    QVERIFY(log.isEmpty());

    client.Start(QString(), agent.Address());
    // Trap receivers, terminal status, versions, alarm.
    QVERIFY(agent.WaitPackets(0, 4));
    // 1 byte of code, 4 of id and 8 for one version group: three single bytes, a 16-bit number and
    // three more bytes.
    QCOMPARE(agent.Packets(0).at(2).size(), 13);
    QVERIFY(log.contains("5 P2 send version info to SNMP agent [hardID=-1,s_ver=3.2.0.80,g_ver=unknown]"));

    versions.g_ver_present = true;
    versions.g_ver = {3, 1, 4, 7, 1, 0, 0};
    client.SaveP2Status(versions);
    QVERIFY(agent.WaitPackets(0, 5));
    // The second group adds its 8 bytes to the 13. Index 4 is the fifth packet, right after the
    // four opening messages.
    QCOMPARE(agent.Packets(0).at(4).size(), 21);
    QVERIFY(log.contains("5 P2 send version info to SNMP agent [hardID=-1,s_ver=3.2.0.80,g_ver=3.1.4.7]"));
}

ZEDI_TEST_GUILESS_MAIN(TestP2Client)
#include "tst_p2client.moc"
