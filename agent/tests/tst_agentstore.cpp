/*
 * Drives a cp2server with binary records from a P2Client and checks the results through getValue,
 * the UDP bridge, the log signal and the traps an snmptrapd receives. init gives each test a fresh
 * server and client, while one trap receiver serves the whole run, so m_trapMark records how far
 * its growing list has been used. A record takes effect some time after it is sent: tests first
 * wait with a QTRY_ macro or WaitTrap for one visible effect and then compare the rest directly.
 */
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "agenttestsupport.h"
#include "cp2server.h"
#include "alarm/raisedalarm.h"
#include "pass/daemonline.h"
#include "testsupport/snmpfixtures.h"

using namespace AgentTest;
using SnmpTestSupport::ReceivedTrap;

namespace {

// The arguments of one P2Client::session call, so that a data row can hold a whole list of
// sessions. Rows fill it by position, so a change in the order of the fields would silently move
// their values.
struct Session
{
    quint32 sid;
    quint8 ctype;
    quint8 status;
    QString name;
    quint8 flags;
    QString flagsData;
    // Ids of other sessions, not places in the channel list: {2} on a headset session ties the
    // session with sid 2 to it.
    QVector<quint32> links;
    // 0 for incoming and 1 for outgoing, as the two alarm rows of operatorState_data use it.
    quint8 dir;
    QByteArray caller;
};

// Sub-identifiers compared one by one: the order snmpwalk checks.
bool OidLess(const QString& a, const QString& b)
{
    // The leading dot would give an empty first part; skipping it makes .1.3 and 1.3 compare as
    // equal.
    const QStringList x = a.split('.', Qt::SkipEmptyParts), y = b.split('.', Qt::SkipEmptyParts);
    for (int i = 0; i < qMin(x.size(), y.size()); ++i) {
        // Compared as numbers, because as text 10 would sort before 9.
        if (x[i].toULongLong() != y[i].toULongLong())
            return x[i].toULongLong() < y[i].toULongLong();
    }
    // With a common beginning the shorter one comes first. Equal OIDs give false, so a walk that
    // returns the same OID twice fails the order check.
    return x.size() < y.size();
}

} // namespace

// Lets a list of sessions travel through QVariant, which QTest uses for its data columns.
Q_DECLARE_METATYPE(QList<Session>)

// The P2 server in this process, fed by a P2 client over a real socket; the bridge asked over
// UDP; traps received by a real snmptrapd.
class TestAgentStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void terminalStatusAndTrap();
    void aNewClientReplacesTheOldOne();
    void malformedPackets_data();
    void malformedPackets();
    void versions();
    void versionText_data();
    void versionText();
    void trapReceivers();
    void localDeviceOf_data();
    void localDeviceOf();
    void deviceListsFollowSessions();
    void devicePositionsOutOfRangeAreIgnored();
    void renamedDeviceEndsWithinItsList();
    void controlDevices_data();
    void controlDevices();
    void operatorState_data();
    void operatorState();
    void getNextWalksEveryCellInOrder();
    void bridge_data();
    void bridge();
    void bridgeAndTrapsCarryUtf8();
    void passThroughProgram();
    void passThroughKeepsWithinTheLine_data();
    void passThroughKeepsWithinTheLine();
    void textsServedWithinTheDaemonLine();
    void localDeviceTraps();
    void statistic();
    void dynamicVariables();
    void ownAlarmsBesideTheServers();

private:
    // Lines logged since the spy was made, messages only.
    QStringList Logged() const;
    int Count(const QString& prefix) const;
    bool WaitTrap(const std::function<bool(const ReceivedTrap&)>& match, ReceivedTrap* found = nullptr);
    void RequireTraps();

    // Null when a needed program is missing or the receiver did not start; m_trapError then holds
    // the reason.
    std::unique_ptr<SnmpTestSupport::TrapReceiver> m_traps;
    QString m_trapError;
    std::unique_ptr<cp2server> m_server;
    std::unique_ptr<P2Client> m_client;
    // Records each DoLog signal of the current server; Logged and Count read from it.
    std::unique_ptr<QSignalSpy> m_log;
    // Index into m_traps->traps() from which the next WaitTrap searches. Traps before it count as
    // used up or as belonging to an earlier test.
    int m_trapMark = 0;
};

// Runs once before all tests. A receiver that fails to start is dropped again, so a null m_traps
// is the single sign of "no traps" for both causes.
void TestAgentStore::initTestCase()
{
    // Makes the type name in the DoLog signature known to the meta-type system, so that QSignalSpy
    // can store that argument.
    qRegisterMetaType<uchar>("uchar");
    if (SnmpTestSupport::MissingPrograms().isEmpty()) {
        m_traps = std::make_unique<SnmpTestSupport::TrapReceiver>();
        if (!m_traps->start(&m_trapError))
            m_traps.reset();
    } else {
        m_trapError = QStringLiteral("missing ") + SnmpTestSupport::MissingPrograms();
    }
}

// The spy is attached before start so that lines logged during the start are kept too. The server
// must be listening before its port is asked for, and the client must be counted before a test
// sends its first record.
void TestAgentStore::init()
{
    m_server = std::make_unique<cp2server>();
    m_server->setTrapCommunity(QStringLiteral("tuxedo"));
    m_server->setBridgePort(0);
    m_log = std::make_unique<QSignalSpy>(m_server.get(), qOverload<uchar, QString, QString>(&cp2server::DoLog));
    // Port 0 lets the system choose, so parallel runs do not collide; serverPort() then tells the
    // client where to go.
    QVERIFY(m_server->start(0));
    QVERIFY(m_server->bridgePort() != 0);
    m_client = std::make_unique<P2Client>();
    QVERIFY(m_client->connectTo(m_server->serverPort()));
    QTRY_COMPARE(m_server->clientCount(), 1);
    if (m_traps) {
        // Everything received so far belongs to earlier tests, so the search starts at the present
        // end of the list.
        m_trapMark = m_traps->traps().size();
        m_client->receivers(m_traps->address());
        // Waits until the server knows the receiver; a trap caused before that would have nowhere
        // to go.
        QTRY_COMPARE(m_server->trapReceivers(), QStringList{m_traps->address()});
    }
}

// Takes things down in the reverse order of their use, so the client's link and the log spy are
// gone before the server they are attached to.
void TestAgentStore::cleanup()
{
    m_client.reset();
    m_log.reset();
    m_server.reset();
}

QStringList TestAgentStore::Logged() const
{
    QStringList lines;
    // Each entry is the argument list of one signal (uchar, QString, QString); the message is the
    // one at index 1.
    for (const QList<QVariant>& args : *m_log)
        lines << args.at(1).toString();
    return lines;
}

// Counts only lines that begin with the prefix, unlike the filter() calls elsewhere, which match
// anywhere in a line.
int TestAgentStore::Count(const QString& prefix) const
{
    int n = 0;
    for (const QString& line : Logged())
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void TestAgentStore::RequireTraps()
{
    if (!m_traps)
        QSKIP(qPrintable(QStringLiteral("no snmptrapd: ") + m_trapError));
}

// Finds the first trap from m_trapMark on that matches and moves the mark just behind it. Traps
// passed over on the way are lost to later calls, so tests must wait in the order of sending: with
// .10.2 at index 4 and .10.1 at index 5, asking for .10.1 first sets the mark to 6 and .10.2 is no
// longer found. Without a match it returns false and changes neither the mark nor *found.
bool TestAgentStore::WaitTrap(const std::function<bool(const ReceivedTrap&)>& match, ReceivedTrap* found)
{
    ReceivedTrap trap;
    if (!m_traps->waitFor(match, &trap, m_trapMark))
        return false;
    // Later waits look only behind this trap.
    const QList<ReceivedTrap> all = m_traps->traps();
    // waitFor hands back the trap but not its index, so the list is searched again with the same
    // condition.
    for (int i = m_trapMark; i < all.size(); ++i) {
        if (match(all.at(i))) {
            m_trapMark = i + 1;
            break;
        }
    }
    if (found)
        *found = trap;
    return true;
}

void TestAgentStore::terminalStatusAndTrap()
{
    RequireTraps();
    // Two bytes: GUI present, working; the rest counts 0.
    m_client->send(QByteArray::fromHex("0081"));
    QTRY_COMPARE(m_server->terminalState(), 2);
    QCOMPARE(m_server->operatorState(), 1);
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap));
    // Compares the variables in their order too. The cells .1.12.0 and .1.14.0 are missing because
    // their values are 0, and the sequence variable closes the trap.
    QCOMPARE(trap.oids(), (QStringList{P + ".1.1.0", P + ".1.2.0", P + ".1.13.0", Seq}));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("2"));
    QCOMPARE(trap.value(P + ".1.2.0"), QByteArray("1"));

    // Power and display only when not 0; automatic terminal gives state 3.
    m_client->terminalStatus(true, 1, 1, 2, 5, 3);
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap));
    // Of the arguments 1, 1, 2, 5, 3 the 2 comes back in .1.12.0 and the last 3 in .1.14.0; both
    // cells now appear in their numeric places.
    QCOMPARE(trap.oids(), (QStringList{P + ".1.1.0", P + ".1.2.0", P + ".1.12.0", P + ".1.13.0", P + ".1.14.0", Seq}));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("3"));
    QCOMPARE(trap.value(P + ".1.12.0"), QByteArray("2"));
    QCOMPARE(trap.value(P + ".1.14.0"), QByteArray("3"));

    // Blocked position: operator state 4.
    m_client->terminalStatus(true, 2);
    QTRY_COMPARE(m_server->operatorState(), 4);
    // The condition includes the value 4, so an earlier status trap with another operator state
    // cannot satisfy the wait.
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1" && t.value(P + ".1.2.0") == "4"; }));

    // A GUI's quick states after it resumes come in one burst, within one hundredth of a second:
    // their traps still carry uptimes in the order they were sent, for a receiver to order them.
    const int burst = m_traps->traps().size();
    // Each of the three differs from the status before it, so three traps are due. The middle one
    // carries 0 where the others carry 1, and its terminal state 0 shows that the list kept the
    // order.
    m_client->terminalStatus(true, 1, 1);
    m_client->terminalStatus(true, 0, 1);
    m_client->terminalStatus(true, 1, 1);
    QVERIFY(m_traps->waitForCount(burst + 3));
    // Takes only what arrived after the count was noted; the size check then fails on a fourth
    // trap as well as on a missing one.
    const QList<ReceivedTrap> sent = m_traps->traps().mid(burst);
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[1].value(P + ".1.1.0"), QByteArray("0"));
    QVERIFY(sent[0].uptime > 0);
    // Strictly rising is required. Uptime counts in hundredths of a second, so traps sent within
    // one hundredth would carry equal values if only the clock were used.
    QVERIFY2(sent[0].uptime < sent[1].uptime && sent[1].uptime < sent[2].uptime,
             qPrintable(QStringLiteral("%1 %2 %3").arg(sent[0].uptime).arg(sent[1].uptime).arg(sent[2].uptime)));
    // And the sender's own numbers, one run, counting by one: what a receiver orders them by.
    QStringList runs;
    QList<qulonglong> numbers;
    for (const ReceivedTrap& t : sent) {
        // The value has the form run:number, the run being 16 characters long and the number
        // decimal.
        const QList<QByteArray> parts = t.value(Seq).split(':');
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].size(), 16);
        runs << QString::fromLatin1(parts[0]);
        numbers << parts[1].toULongLong();
    }
    // Compares all three runs with the first, since its actual text is not known beforehand.
    QCOMPARE(runs, (QStringList{runs[0], runs[0], runs[0]}));
    QVERIFY(numbers[0] > 0);
    // Without gaps, for example 12, 13, 14: a receiver could take a missing number for a lost
    // trap.
    QCOMPARE(numbers, (QList<qulonglong>{numbers[0], numbers[0] + 1, numbers[0] + 2}));

    // Gives the server a session to lose, so the channel count of 0 after the disconnect means
    // something.
    m_client->session(1, 3, 2, "call");
    QTRY_COMPARE(m_server->channelCount(), 1);
    m_client->socket.disconnectFromHost();
    // Only the client count is waited for. The direct comparisons behind it require state and
    // sessions to be cleared by the time the count has dropped.
    QTRY_COMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_server->terminalState(), 0);
    QCOMPARE(m_server->channelCount(), 0);
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1" && t.value(P + ".1.1.0") == "0"; }));
    QString type, value;
    // P.2.2.0 serves the number of sessions, so the SNMP side must show the clearing as well.
    QVERIFY(m_server->getValue(P + ".2.2.0", type, value));
    QCOMPARE(value, QStringLiteral("0"));
}

// The server keeps one client at a time and the newest wins. All state of the old link has to go
// at the change, because the new client reports its own from the beginning.
void TestAgentStore::aNewClientReplacesTheOldOne()
{
    m_client->terminalStatus(true, 1);
    m_client->session(1, 3, 2, "call");
    QTRY_COMPARE(m_server->channelCount(), 1);
    QCOMPARE(m_server->terminalState(), 2);

    // The terminal server again (restarted, its old link not yet noticed as gone).
    P2Client next;
    QVERIFY(next.connectTo(m_server->serverPort()));
    // It is the server that closes the old link; this test never disconnects m_client itself.
    QTRY_COMPARE(m_client->socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_server->clientCount(), 1);
    QCOMPARE(m_server->terminalState(), 0);
    QCOMPARE(m_server->channelCount(), 0);
    // The pattern is anchored at both ends and leaves the ports open, since the system picks them.
    // Exactly one such line may appear.
    QVERIFY(Logged().filter(QRegularExpression("^P2 client \\[127\\.0\\.0\\.1:\\d+\\] replaces \\[127\\.0\\.0\\.1:\\d+\\]$")).size() == 1);
    // The old link's end, already handled, left the new one's state alone.
    next.terminalStatus(true, 1, 1);
    // State 3 can only come from the new client's record. Had the end of the old link been handled
    // as the end of the current one, the state would fall back to 0.
    QTRY_COMPARE(m_server->terminalState(), 3);

    next.socket.disconnectFromHost();
    QTRY_COMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_server->terminalState(), 0);
}

// Each row holds a raw packet, code byte first, and the log line it must cause. An empty expected
// line means that nothing may be logged about the packet.
void TestAgentStore::malformedPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("logged");

    // A packet without a byte has no code to report; 255 stands in its place in the log.
    QTest::newRow("empty") << QByteArray() << "RECEIVE WRONG PACKET [len=0, code=255] -> from [127.0.0.1]";
    QTest::newRow("status without its byte") << QByteArray::fromHex("00") << "RECEIVE WRONG PACKET [len=1, code=0] -> from [127.0.0.1]";
    QTest::newRow("session cut") << QByteArray::fromHex("0101000000020000") << "RECEIVE WRONG PACKET [len=8, code=1] -> from [127.0.0.1]";
    QTest::newRow("receivers without text") << QByteArray::fromHex("02") << "RECEIVE WRONG PACKET [len=1, code=2] -> from [127.0.0.1]";
    // The text is shorter than its announced length, so the whole packet is refused and no part of
    // the text is used.
    QTest::newRow("receiver text runs past the end") << QByteArray::fromHex("0205003130") << "RECEIVE WRONG PACKET [len=5, code=2] -> from [127.0.0.1]";
    QTest::newRow("versions cut") << QByteArray::fromHex("04010000") << "RECEIVE WRONG PACKET [len=4, code=4] -> from [127.0.0.1]";
    QTest::newRow("set without oid") << QByteArray::fromHex("0501") << "RECEIVE WRONG PACKET [len=2, code=5] -> from [127.0.0.1]";
    // Not an error: a remove with nothing behind it is the short form of clearing all variables.
    QTest::newRow("remove without oid clears") << QByteArray::fromHex("0500") << "processDynVar [] - Clear ALL";
    // A code the server does not know is passed over without a log line, and the link stays open.
    QTest::newRow("later code ignored") << QByteArray::fromHex("09010203") << "";
}

void TestAgentStore::malformedPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, logged);
    // Removes the lines written during init, so only the packet under test can account for what is
    // found.
    m_log->clear();
    m_client->send(packet);
    // A session behind it proves the link still works and that the packet was handled first.
    m_client->session(77, 3, 2, "after");
    QTRY_COMPARE(m_server->channelCount(), 1);
    QStringList lines = Logged();
    // Drops the lines that do not judge the packet: those of the probe session sent behind it and
    // the general processDynVar line that begins with the code.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.startsWith("Channel session") || l.startsWith("processDynVar [code"); }),
                lines.end());
    if (logged.isEmpty())
        QCOMPARE(lines, QStringList());
    else
        QVERIFY2(lines.contains(logged), qPrintable(lines.join('\n')));
    // None of these packets may change the terminal state, not even the cut status record.
    QCOMPARE(m_server->terminalState(), 0);
}

void TestAgentStore::versions()
{
    RequireTraps();
    QString type, value;
    // Before the first version record the hardware id is served as -1 instead of failing the read.
    QVERIFY(m_server->getValue(P + ".1.18.0", type, value));
    QCOMPARE(value, QStringLiteral("-1"));

    P2Protocol::P2HwSwInfo info;
    info.hardID = 4242;
    info.s_ver = {3, 2, 0, 80, 1, 0, 0};
    m_client->sendRecord(info);
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.5"; }, &trap));
    // The cells are not in rising order here: the trap is checked in the order it is sent, not in
    // the order of a walk.
    QCOMPARE(trap.oids(), (QStringList{P + ".1.18.0", P + ".1.21.0", P + ".1.20.0", P + ".1.19.0", Seq}));
    QCOMPARE(trap.value(P + ".1.18.0"), QByteArray("4242"));
    QCOMPARE(trap.value(P + ".1.21.0"), QByteArray(EXPECTED_AGENT_VERSION));
    QCOMPARE(trap.value(P + ".1.20.0"), QByteArray("3.2.0.80 (release)"));
    QCOMPARE(trap.value(P + ".1.19.0"), QByteArray("unknown"));
    QVERIFY(m_server->getValue(P + ".1.21.0", type, value));
    QCOMPARE(value, QStringLiteral(EXPECTED_AGENT_VERSION));

    // With a GUI part; then without one again: the GUI version is unknown once more.
    info.g_ver_present = true;
    info.g_ver = {3, 1, 4, 7, 1, 0, 17};
    m_client->sendRecord(info);
    // The read stands inside the retried condition because the old text is served until the new
    // record has been handled.
    QTRY_VERIFY(m_server->getValue(P + ".1.19.0", type, value) && value == "3.1.4.7 (beta2)");
    info.g_ver_present = false;
    // The id is served as a signed 32-bit integer: 4294967294 - 4294967296 = -2.
    info.hardID = 0xFFFFFFFE;
    m_client->sendRecord(info);
    QTRY_VERIFY(m_server->getValue(P + ".1.19.0", type, value) && value == "unknown");
    // No further waiting is needed, since the same record brought both the id and the missing GUI
    // part.
    QVERIFY(m_server->getValue(P + ".1.18.0", type, value));
    QCOMPARE(type, QStringLiteral("integer"));
    QCOMPARE(value, QStringLiteral("-2"));
}

void TestAgentStore::versionText_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("is64bit");
    QTest::addColumn<int>("debug");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("release") << true << 1 << 0 << 0 << "3.2.0.80 (release)";
    // The status number chooses the word in brackets: 0 gives release, 17 beta2 and 3 test.
    QTest::newRow("beta2") << true << 1 << 0 << 17 << "3.2.0.80 (beta2)";
    QTest::newRow("test") << true << 1 << 0 << 3 << "3.2.0.80 (test)";
    // A 64-bit build and a non-debug build add nothing; is64bit 0 adds x86 and debug 1 adds debug,
    // in that order.
    QTest::newRow("32-bit debug") << true << 0 << 1 << 0 << "3.2.0.80 (release) x86 debug";
    // An invalid version reads unknown whatever numbers its other fields hold.
    QTest::newRow("not valid") << false << 1 << 0 << 0 << "unknown";
}

void TestAgentStore::versionText()
{
    QFETCH(bool, valid);
    QFETCH(int, is64bit);
    QFETCH(int, debug);
    QFETCH(int, status);
    QFETCH(QString, text);
    AgentVersion v;
    v.valid = valid;
    v.major = 3;
    v.minor = 2;
    v.patch = 0;
    v.build = 80;
    v.is64bit = quint8(is64bit);
    v.debug = quint8(debug);
    v.status = quint8(status);
    QCOMPARE(cp2server::versionText(v), text);
}

void TestAgentStore::trapReceivers()
{
    m_log->clear();
    // The empty part between the two commas is dropped, and a port may follow an address. The list
    // replaces the old one, so the address registered by init is gone as well.
    m_client->receivers("10.1.1.1,,10.1.1.2:1162");
    QTRY_COMPARE(m_server->trapReceivers(), (QStringList{"10.1.1.1", "10.1.1.2:1162"}));
    QCOMPARE(Logged().filter("Register trap receiver").size(), 2);
    QVERIFY(Logged().contains("Register trap receiver [addr=10.1.1.2:1162]"));

    // An empty text stops all sending; the status line is still written.
    m_client->receivers("");
    QTRY_COMPARE(m_server->trapReceivers(), QStringList());
    // The count of "Start trap to" lines may only cover what happens after the list became empty.
    m_log->clear();
    m_client->terminalStatus(true, 1);
    QTRY_COMPARE(Count("Send term status"), 1);
    QCOMPARE(Count("Start trap to"), 0);
}

// Gives the expected pair of device type and position for a channel type and its two names. The
// pair 0, 0 means that the session is no local device.
void TestAgentStore::localDeviceOf_data()
{
    QTest::addColumn<int>("ctype");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position");
    QTest::newRow("speaker") << 0 << "Speaker_#1" << "" << 1 << 1;
    // Matching minds the case, so Table_microphone and Microphone are two separate names that both
    // give type 2.
    QTest::newRow("table microphone") << 0 << "Table_microphone_#2" << "" << 2 << 2;
    QTest::newRow("microphone") << 0 << "Microphone_#2" << "" << 2 << 2;
    QTest::newRow("headset in a longer name") << 0 << "Гарнитура Headset_#3" << "" << 3 << 3;
    QTest::newRow("handset") << 0 << "Handset_#4" << "" << 4 << 4;
    // A name without a number gets position 1, as does a "#" followed by something that is no
    // number.
    QTest::newRow("ptt pedal") << 0 << "PTT_pedal_interface" << "" << 5 << 1;
    QTest::newRow("line interface") << 0 << "Line_interface_#6" << "" << 6 << 6;
    // Channel type 5 is a sound card whatever it is called, and its number may come from the
    // caller: Card_#3 gives position 3.
    QTest::newRow("sound card plain") << 5 << "Sound card" << "" << 7 << 1;
    QTest::newRow("sound card by caller") << 5 << "" << "Card_#3" << 7 << 3;
    QTest::newRow("encoder") << 0 << "Encoder_#2" << "" << 8 << 2;
    QTest::newRow("ptt key") << 0 << "Tangenta_#1" << "" << 9 << 1;
    QTest::newRow("no number") << 0 << "Speaker_#x" << "" << 1 << 1;
    QTest::newRow("aux B") << 0 << "Aux_Control_B" << "" << 10 << 1;
    // The 3 is part of the name and not a position, since it does not follow a "#"; the position
    // stays 1.
    QTest::newRow("hub") << 0 << "MHub_Control_3" << "" << 11 << 1;
    QTest::newRow("aux C") << 0 << "Aux_Control_C" << "" << 12 << 1;
    // The name counts only for a channel type that stands for a device, so a radio session called
    // Speaker_#1 gives no device.
    QTest::newRow("radio named like a speaker") << 1 << "Speaker_#1" << "" << 0 << 0;
    QTest::newRow("case matters") << 0 << "speaker_#1" << "" << 0 << 0;
}

void TestAgentStore::localDeviceOf()
{
    QFETCH(int, ctype);
    QFETCH(QString, called);
    QFETCH(QString, caller);
    QFETCH(int, type);
    QFETCH(int, position);
    P2Protocol::P2ChannelStatus rec;
    rec.ctype = quint8(ctype);
    rec.called_id = called.toUtf8();
    rec.caller_id = caller.toUtf8();
    QCOMPARE(cp2server::localDeviceOf(rec), qMakePair(type, position));
}

// deviceList(type) holds, at index position - 1, the session's place in the channel list, or -1
// for a free position. These places shift whenever an earlier session ends, so the lists have to
// be adjusted together with the channels.
void TestAgentStore::deviceListsFollowSessions()
{
    m_client->session(11, 0, 2, "Speaker_#1");
    m_client->session(12, 0, 5, "Speaker_#3");
    m_client->session(13, 0, 2, "Headset_#2");
    QTRY_COMPARE(m_server->channelCount(), 3);
    // Speaker 1 is the session at place 0, speaker 3 the one at place 1 and position 2 is free.
    // The headset at position 2 is the session at place 2.
    QCOMPARE(m_server->deviceList(1), (QVector<int>{0, -1, 1}));
    QCOMPARE(m_server->deviceList(3), (QVector<int>{-1, 2}));

    struct Get
    {
        QString oid;
        bool ok;
        QString type;
        QString value;
    };
    // A device cell is table.1.column.row, the row counting from 0. Column 1 repeats the row,
    // column 2 is the name and column 3 the state: session status 2 reads 1, status 5 reads 2 and
    // a free row reads 0. Rows past the list and unknown columns fail.
    const QList<Get> gets = {
        {P + ".1.3.1.2.0", true, "string", "Speaker_#1"},
        {P + ".1.3.1.3.0", true, "integer", "1"},
        {P + ".1.3.1.2.1", true, "string", "NONE"},
        {P + ".1.3.1.3.1", true, "integer", "0"},
        {P + ".1.3.1.3.2", true, "integer", "2"},
        {P + ".1.3.1.1.2", true, "integer", "2"},
        {P + ".1.3.1", true, "integer", "0"},
        {P + ".1.3.1.4.0", false, "", ""},
        {P + ".1.3.1.1.5", false, "", ""},
        {P + ".2.1.1.2.0", true, "integer", "11"},
        {P + ".2.1.1.13.2", true, "string", "Headset_#2"},
        {P + ".2.1.1.14.0", false, "", ""},
        {P + ".2.2.0", true, "integer", "3"},
        {P + ".1.10.0", true, "string", "NONE"},
    };
    // Type and value are new in each round, so a failed read is also seen to leave both empty.
    for (const Get& g : gets) {
        QString type, value;
        QCOMPARE(m_server->getValue(g.oid, type, value), g.ok);
        QCOMPARE(type, g.type);
        QCOMPARE(value, g.value);
    }

    // The first speaker goes: later sessions move up one place in every list.
    m_log->clear();
    // Status 10 is Destroyed, as the log line below spells it; the record removes the session
    // instead of updating it.
    m_client->session(11, 0, 10, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 2);
    // Sessions 12 and 13 moved from places 1 and 2 to 0 and 1, while the speaker itself stays at
    // position 3.
    QCOMPARE(m_server->deviceList(1), (QVector<int>{-1, -1, 0}));
    QCOMPARE(m_server->deviceList(3), (QVector<int>{-1, 1}));
    QVERIFY(Logged().contains("Remove Local Device [type=1, pos=1, status=10]"));
    QVERIFY(Logged().filter(QRegularExpression("^Channel session <del> => \\[cid=1011,sid=11,ctype=<USB DEVICE v2>,dir=1,"
                                               "s_status=Destroyed\\(10\\),m_status=Destroyed\\(10\\),l_list=<>,t_list=<>,"
                                               "flags=0,flags_data=<>,caller_d=<>,called_id=<Speaker_#1>\\]$"))
                .size() == 1);
    QString type, value;
    // Checks the shifted place through a read: the old place 1 would now give the name of the
    // headset.
    QVERIFY(m_server->getValue(P + ".1.3.1.2.2", type, value));
    QCOMPARE(value, QStringLiteral("Speaker_#3"));

    // The last one goes: trailing empty rows are trimmed, never the first.
    m_client->session(12, 0, 10, "Speaker_#3");
    QTRY_COMPARE(m_server->channelCount(), 1);
    QCOMPARE(m_server->deviceList(1), (QVector<int>{-1}));

    // A new link clears every session; the lists keep their length.
    m_client->socket.disconnectFromHost();
    QTRY_COMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_server->channelCount(), 0);
    // Clearing by disconnect sets the entries to -1 without trimming, unlike the end of a single
    // session above.
    QCOMPARE(m_server->deviceList(3), (QVector<int>{-1, -1}));
}

// Positions come from text the client sends, so the range 1 to 256 bounds how long a list can
// grow. A session with a position outside it still counts as a channel but gets no entry.
void TestAgentStore::devicePositionsOutOfRangeAreIgnored()
{
    m_log->clear();
    m_client->session(21, 0, 2, "Speaker_#100000000");
    m_client->session(22, 0, 2, "Speaker_#0");
    m_client->session(23, 0, 2, "Speaker_#-4");
    m_client->session(24, 0, 2, "Speaker_#256");
    QTRY_COMPARE(m_server->channelCount(), 4);
    // Position 256 lies at index 255, so the list has 256 entries. Its last one is 3 because the
    // three ignored sessions still take places 0 to 2 in the channel list.
    QCOMPARE(m_server->deviceList(1).size(), 256);
    QCOMPARE(m_server->deviceList(1).last(), 3);
    QCOMPARE(Logged().filter("Ignore Local Device").size(), 3);
    QVERIFY(Logged().contains("Ignore Local Device [type=1, pos=0] - position out of range 1..256"));
    // Sessions of ignored devices still come and go as channels.
    m_client->session(22, 0, 10, "Speaker_#0");
    m_client->session(24, 0, 10, "Speaker_#256");
    QTRY_COMPARE(m_server->channelCount(), 2);
    // The only speaker entry has gone, so trimming shrinks the 256 rows to the one that always
    // stays.
    QCOMPARE(m_server->deviceList(1), QVector<int>{-1});
    m_client->socket.disconnectFromHost();
    QTRY_COMPARE(m_server->channelCount(), 0);
}

void TestAgentStore::renamedDeviceEndsWithinItsList()
{
    // A session that names a further position of its device type when it ends: its entry is
    // where it was added, and the list is not written past its end.
    m_client->session(31, 0, 2, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 1);
    m_client->session(31, 0, 10, "Speaker_#3");
    QTRY_COMPARE(m_server->channelCount(), 0);
    // Position 1 was freed, although the ending record named position 3, and the list did not grow
    // to reach it.
    QCOMPARE(m_server->deviceList(1), QVector<int>{-1});
    m_client->session(32, 0, 2, "Speaker_#2");
    QTRY_COMPARE(m_server->channelCount(), 1);
    QCOMPARE(m_server->deviceList(1), (QVector<int>{-1, 0}));
    m_client->session(32, 0, 10, "Speaker_#2");
    QTRY_COMPARE(m_server->channelCount(), 0);

    // Ending under a lower position, another type, or on a position a second session took: only
    // the ending session's own entry goes, never the one another live session holds.
    m_client->session(33, 0, 2, "Speaker_#1");
    m_client->session(34, 0, 2, "Speaker_#3");
    QTRY_COMPARE(m_server->channelCount(), 2);
    QCOMPARE(m_server->deviceList(1), (QVector<int>{0, -1, 1}));
    m_client->session(34, 0, 10, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 1);
    // Session 34 held position 3 and ended as speaker 1. The entry of session 33 at position 1
    // stays, and the freed rows behind it are trimmed.
    QCOMPARE(m_server->deviceList(1), QVector<int>{0});
    m_client->session(35, 0, 2, "Headset_#1");
    QTRY_COMPARE(m_server->channelCount(), 2);
    m_client->session(35, 0, 10, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 1);
    QCOMPARE(m_server->deviceList(1), QVector<int>{0});
    // The headset entry went although the ending record named a speaker, and the speaker list kept
    // its own entry.
    QCOMPARE(m_server->deviceList(3), QVector<int>{-1});
    m_client->session(36, 0, 2, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 2);
    // A second live session on the same position takes the entry over: session 36 stands at place
    // 1.
    QCOMPARE(m_server->deviceList(1), QVector<int>{1});
    m_client->session(33, 0, 10, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 1);
    // Session 33 no longer owned the entry, so its end frees nothing. The entry only follows
    // session 36 from place 1 to place 0.
    QCOMPARE(m_server->deviceList(1), QVector<int>{0});
    m_client->session(36, 0, 10, "Speaker_#1");
    QTRY_COMPARE(m_server->channelCount(), 0);
    QCOMPARE(m_server->deviceList(1), QVector<int>{-1});
}

// state is what the hub or device B reports, secondState what device C reports. A row has one
// device, so the other value has to stay 0.
void TestAgentStore::controlDevices_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("flagsData");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("secondState");
    QTest::newRow("hub 1,0") << "MHub_Control_3" << 2 << 5 << "1,0" << 4 << 0;
    QTest::newRow("hub 0,1") << "MHub_Control_3" << 2 << 5 << "0,1" << 5 << 0;
    QTest::newRow("hub 1,1") << "MHub_Control_3" << 2 << 5 << "1,1" << 6 << 0;
    // With flags 5 the text decides: 1,0 gives 4, 0,1 gives 5, 1,1 gives 6 and an empty text 3.
    // With other flags the text is ignored and the state is plain 1.
    QTest::newRow("hub empty") << "MHub_Control_3" << 2 << 5 << "" << 3 << 0;
    QTest::newRow("hub other flags") << "MHub_Control_3" << 2 << 2 << "1,1" << 1 << 0;
    // The session status comes first: with status 1 the hub reads 2, although flags and text are
    // those of state 6.
    QTest::newRow("hub down") << "MHub_Control_3" << 1 << 5 << "1,1" << 2 << 0;
    QTest::newRow("aux B up") << "Aux_Control_B" << 2 << 0 << "" << 1 << 0;
    QTest::newRow("aux C down") << "Aux_Control_C" << 5 << 0 << "" << 0 << 2;
}

void TestAgentStore::controlDevices()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(int, flags);
    QFETCH(QString, flagsData);
    QFETCH(int, state);
    QFETCH(int, secondState);
    m_client->session(31, 0, quint8(status), name, quint8(flags), flagsData);
    QTRY_COMPARE(m_server->channelCount(), 1);
    QCOMPARE(int(m_server->controlDeviceState()), state);
    QCOMPARE(int(m_server->secondControlDeviceState()), secondState);
    QString type, value;
    // The same two states are served as P.1.17.0 and P.1.22.0, and both ways of reading must
    // agree.
    QVERIFY(m_server->getValue(P + ".1.17.0", type, value));
    QCOMPARE(value, QString::number(state));
    QVERIFY(m_server->getValue(P + ".1.22.0", type, value));
    QCOMPARE(value, QString::number(secondState));
}

void TestAgentStore::operatorState_data()
{
    QTest::addColumn<QList<Session>>("sessions");
    QTest::addColumn<int>("state");
    QTest::newRow("idle") << QList<Session>{} << 1;
    // The radio counts as marked with flags 2 and the text 9, that is 8 + 1. The next row has only
    // the 8 and leaves the operator idle at 1.
    QTest::newRow("marked radio") << QList<Session>{{1, 1, 2, "r", 2, "9", {}, 1, {}}} << 2;
    QTest::newRow("radio without both bits") << QList<Session>{{1, 1, 2, "r", 2, "8", {}, 1, {}}} << 1;
    QTest::newRow("incoming alarm") << QList<Session>{{1, 3, 2, "x", 0, "", {}, 0, "ALARM 1"}} << 6;
    QTest::newRow("outgoing alarm") << QList<Session>{{1, 3, 2, "x", 0, "", {}, 1, "ALARM 1"}} << 5;
    // A call counts only when a local device is tied to it: the headset session links to session
    // 2, which is the call.
    QTest::newRow("call on a headset") << QList<Session>{{1, 0, 2, "Headset_#1", 0, "", {2}, 1, {}}, {2, 3, 2, "x", 0, "", {}, 1, {}}}
                                       << 3;
    // Here ALARM is the called name and the caller is empty, so this is no alarm. An incoming
    // session called that does not count as a call either, even with the headset linked to it.
    QTest::newRow("incoming alarm to us skipped")
        << QList<Session>{{1, 0, 2, "Headset_#1", 0, "", {2}, 1, {}}, {2, 3, 2, "ALARM", 0, "", {}, 0, {}}} << 1;
    // Marked radio and call are both present and the radio wins with 2; it stands between the
    // other two sessions in the list.
    QTest::newRow("marked radio beats a call") << QList<Session>{{1, 0, 2, "Headset_#1", 0, "", {2}, 1, {}},
                                                                 {3, 1, 2, "r", 2, "9", {}, 1, {}},
                                                                 {2, 3, 2, "x", 0, "", {}, 1, {}}}
                                               << 2;
}

void TestAgentStore::operatorState()
{
    QFETCH(QList<Session>, sessions);
    QFETCH(int, state);
    // Until the first terminal status the operator state is 0, even for a connected client.
    QCOMPARE(m_server->operatorState(), 0); // no status yet
    m_client->terminalStatus(true, 1);
    for (const Session& s : sessions)
        m_client->session(s.sid, s.ctype, s.status, s.name, s.flags, s.flagsData, s.links, s.dir, s.caller);
    QTRY_COMPARE(m_server->channelCount(), sessions.size());
    // Waited for on its own, so the test does not depend on the state being ready the moment the
    // last session is counted.
    QTRY_COMPARE(m_server->operatorState(), state);
}

// Walks all served cells as snmpwalk does and holds each one against a direct get. It also
// requires strictly rising OIDs, since snmpwalk stops at one that does not increase.
void TestAgentStore::getNextWalksEveryCellInOrder()
{
    m_client->terminalStatus(true, 1);
    m_client->session(1, 0, 2, "Speaker_#1");
    m_client->session(2, 0, 2, "Speaker_#3");
    m_client->session(3, 0, 2, "Encoder_#1");
    for (quint32 sid = 10; sid < 20; ++sid) // eleven rows in all: row 10 comes after row 9
        m_client->session(sid, 3, 2, QStringLiteral("call %1").arg(sid));
    QTRY_COMPARE(m_server->channelCount(), 13);

    QString oid = P, type, value;
    QStringList walked;
    // getNextValue replaces oid by the next cell's OID, so each round goes on from the result of
    // the last. At the end it returns false and leaves oid at the last cell.
    while (m_server->getNextValue(oid, type, value)) {
        QString t, v;
        QVERIFY2(m_server->getValue(oid, t, v), qPrintable(oid));
        QCOMPARE(t, type);
        QCOMPARE(v, value);
        if (!walked.isEmpty())
            QVERIFY2(OidLess(walked.last(), oid), qPrintable(walked.last() + " -> " + oid));
        walked << oid;
        // Ends the test if a walk never finishes; the cells expected here are far fewer.
        QVERIFY(walked.size() < 1000);
    }
    QCOMPARE(oid, P + ".2.2.0");
    // 14 scalars, 3 speaker rows and 1 encoder row of 3 columns, 13 sessions of 13 columns.
    QCOMPARE(walked.size(), 14 + 3 * 3 + 3 + 13 * 13);
    QCOMPARE(walked.first(), P + ".1.1.0");
    QVERIFY(walked.contains(P + ".1.3.1.3.2"));
    // Row 10 must follow row 9; sorted as text it would come right after row 1.
    QCOMPARE(walked.at(walked.indexOf(P + ".2.1.1.1.9") + 1), P + ".2.1.1.1.10");
    QCOMPARE(walked.at(walked.indexOf(P + ".1.14.0") + 1), P + ".1.15.1.1.0");
    QCOMPARE(walked.at(walked.indexOf(P + ".1.22.0") + 1), P + ".2.1.1.1.0");

    // Start and next cell. The start need not exist: a bare prefix leads to the first cell below
    // it, and a cell with a further number behind it leads to the next row. The last row of a
    // column leads to row 0 of the next column.
    const QList<QPair<QString, QString>> steps = {
        {P + ".1.1.0", P + ".1.2.0"},
        {P + ".1.3.1.1.2", P + ".1.3.1.2.0"},
        {P + ".1.3.1.9", P + ".1.10.0"}, // past the last column; the tables up to P.1.9.1 are empty
        {P + ".1.3.1.2.1.7", P + ".1.3.1.2.2"},
        {P + ".1", P + ".1.1.0"},
        {".1.3", P + ".1.1.0"},
        {P + ".2.1.1.13.12", P + ".2.2.0"},
    };
    for (const auto& step : steps) {
        QString o = step.first;
        QVERIFY(m_server->getNextValue(o, type, value));
        QCOMPARE(o, step.second);
    }
    // Past the last cell there is no next one, and the OID handed in must come back unchanged. The
    // third start, .2, lies behind the whole tree.
    for (const QString& end : {P + ".2.2.0", P + ".3", QStringLiteral(".2")}) {
        QString o = end;
        QVERIFY(!m_server->getNextValue(o, type, value));
        QCOMPARE(o, end);
    }
}

// A request is oid|method and an answer oid|type|value; NONE|| stands for no such cell. Apart from
// the exact word get, these requests are taken as getnext.
void TestAgentStore::bridge_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray p = P.toLatin1();
    QTest::newRow("get") << p + ".1.1.0|get" << p + ".1.1.0|integer|0";
    QTest::newRow("oid alone is getnext") << p + ".1.1.0" << p + ".1.2.0|integer|0";
    // The method is compared with its case, so GET is not get and the answer is the following
    // cell.
    QTest::newRow("GET is getnext") << p + ".1.1.0|GET" << p + ".1.2.0|integer|0";
    QTest::newRow("unknown get") << p + ".9.9|get" << QByteArray("NONE||");
    QTest::newRow("agent version") << p + ".1.21.0|get" << p + ".1.21.0|string|" + EXPECTED_AGENT_VERSION;
    // Reading stops at the zero byte, so the method is a clean get and the part behind it has no
    // effect.
    QTest::newRow("up to the zero byte") << p + ".1.10.0|get" + QByteArray(1, '\0') + "|x" << p + ".1.10.0|string|NONE";
    // An empty request is a getnext from the very beginning and gives the first cell.
    QTest::newRow("empty datagram") << QByteArray() << p + ".1.1.0|integer|0";
    QTest::newRow("after the last cell") << p + ".2.2.0|getnext" << QByteArray("NONE||");
    QTest::newRow("further parts ignored") << p + ".1.18.0|get|x|y" << p + ".1.18.0|integer|-1";
}

void TestAgentStore::bridge()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    m_log->clear();
    QCOMPARE(AskBridge(m_server->bridgePort(), request), answer);
    // One datagram must be logged as exactly one request, including the empty one and those
    // without an answer.
    QTRY_COMPARE(Count("REQUEST[method="), 1);
}

void TestAgentStore::bridgeAndTrapsCarryUtf8()
{
    const QString name = QStringLiteral("Гарнитура Петрова Headset_#1");
    m_client->session(41, 0, 2, name);
    QTRY_COMPARE(m_server->channelCount(), 1);
    const QByteArray p = P.toLatin1();
    // The name is read from the device table and then from the session table. Both must give the
    // same UTF-8 bytes, with no conversion to another character set.
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".1.7.1.2.0|get"), p + ".1.7.1.2.0|string|" + name.toUtf8());
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".2.1.1.13.0|get"), p + ".2.1.1.13.0|string|" + name.toUtf8());

    RequireTraps();
    // A variable set by the client takes the same bytes into a trap, so the sending side is
    // checked as well as the bridge.
    const QByteArray op = QStringLiteral("Оператор Иванов").toUtf8();
    m_client->dynVar(1, ".1.3.6.1.4.1.99.7.0", 's', op, ".1.3.6.1.4.1.99.0.7");
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == ".1.3.6.1.4.1.99.0.7"; }, &trap));
    QCOMPARE(trap.value(".1.3.6.1.4.1.99.7.0"), op);
}

// The program snmpd runs, spoken to as snmpd does: persistent on stdin, or once per call.
void TestAgentStore::passThroughProgram()
{
    // The text with a line end is served in column 11; written as it is, it would break the
    // line-by-line answers of the program.
    m_client->session(61, 3, 2, "2001", 2, "line 1\nline 2");
    QTRY_COMPARE(m_server->channelCount(), 1);
    const QString port = QString::number(m_server->bridgePort());

    QProcess persistent;
    persistent.start(STATUS_AGENT_PASS_BINARY, {"-p", port});
    QVERIFY(persistent.waitForStarted());
    // PING is answered with PONG, get and getnext take one OID line each, and set takes an OID
    // line and a value line. The empty line at the end makes the program finish, which the next
    // check waits for.
    persistent.write(("PING\nget\n" + P + ".1.21.0\ngetnext\n" + P + ".2.1.1.10.0\nget\n" + P + ".2.1.1.11.0\nget\n" + P
                      + ".9.9\nset\n" + P + ".1.1.0\ninteger 1\ngetnext\n" + P + ".2.2.0\n\n")
                         .toLatin1());
    QTRY_COMPARE(persistent.state(), QProcess::NotRunning);
    QCOMPARE(persistent.exitCode(), 0);
    // A text with a line end goes as octets, the line end kept.
    QCOMPARE(QString::fromUtf8(persistent.readAllStandardOutput()),
             QStringLiteral("PONG\n%1.1.21.0\nstring\n%2\n%1.2.1.1.11.0\noctet\n6c 69 6e 65 20 31 0a 6c 69 6e 65 20 32\n"
                            "%1.2.1.1.11.0\noctet\n6c 69 6e 65 20 31 0a 6c 69 6e 65 20 32\nNONE\nnot-writable\nNONE\n")
                 .arg(P, EXPECTED_AGENT_VERSION));

    QProcess once;
    // Option -n is one getnext and -g one get; in this mode the program ends by itself after the
    // answer.
    once.start(STATUS_AGENT_PASS_BINARY, {"-p", port, "-n", P + ".1.1.0"});
    QTRY_COMPARE(once.state(), QProcess::NotRunning);
    QCOMPARE(QString::fromUtf8(once.readAllStandardOutput()), P + ".1.2.0\ninteger\n0\n");
    once.start(STATUS_AGENT_PASS_BINARY, {"-p", port, "-g", P + ".9.9"});
    QTRY_COMPARE(once.state(), QProcess::NotRunning);
    // A cell that does not exist gives no output at all here, where the persistent mode writes
    // NONE.
    QCOMPARE(once.readAllStandardOutput(), QByteArray());
}

void TestAgentStore::passThroughKeepsWithinTheLine_data()
{
    QTest::addColumn<QByteArray>("value"); // the value of a bridge's answer
    QTest::addColumn<QByteArray>("line");  // the value line the program writes
    QTest::addColumn<bool>("cut");         // told on its standard error
    // Two bytes in UTF-8: after the single leading a, 2046 letters reach 1 + 4092 = 4093 bytes,
    // and the next letter would end at 4095, past the limit.
    const QByteArray zhe = QStringLiteral("Ж").toUtf8();
    const int line = int(DaemonLine::LineBytes);
    QTest::newRow("the longest line") << QByteArray(line, 'a') << QByteArray(line, 'a') << false;
    QTest::newRow("one byte past") << QByteArray(line + 1, 'a') << QByteArray(line, 'a') << true;
    QTest::newRow("5,000 bytes") << QByteArray(5000, 'a') << QByteArray(line, 'a') << true;
    // Not inside a character: the line ends before the letter it would split.
    QTest::newRow("a letter across the end") << "a" + zhe.repeated(2100) << "a" + zhe.repeated(2046) << true;
    // The value ends at its zero byte. That is not a cut for length, so nothing is told on
    // standard error.
    QTest::newRow("a zero byte") << QByteArray("ab\0cd", 5) << QByteArray("ab") << false;
    // A value with a line end is written in hex, where n bytes take 3n - 1 characters, so far
    // fewer bytes of it fit into a line.
    const int octets = int(DaemonLine::OctetValueBytes);
    const QByteArray lineEnd = "\n" + QByteArray(octets - 1, 'a');
    const QByteArray hex = QByteArray("0a") + QByteArray(" 61").repeated(octets - 1);
    QTest::newRow("a line end, the longest") << lineEnd << hex << false;
    // The added byte no longer fits; the line equals the one of the row before, but this time the
    // cut is told.
    QTest::newRow("a line end, one past") << lineEnd + 'b' << hex << true;
}

// The program snmpd runs never writes a line longer than the daemon reads, whatever the bridge
// answers (here a bridge of the test's own).
void TestAgentStore::passThroughKeepsWithinTheLine()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, line);
    QFETCH(bool, cut);
    QUdpSocket bridge;
    QVERIFY(bridge.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray oid = (P + ".1.10.0").toLatin1();
    // Answers each request with the same cell and the row's value, so the program meets lengths
    // that the agent's own bridge would not send.
    QObject::connect(&bridge, &QUdpSocket::readyRead, [&] {
        while (bridge.hasPendingDatagrams()) {
            const QNetworkDatagram request = bridge.receiveDatagram();
            bridge.writeDatagram(oid + "|string|" + value, request.senderAddress(), quint16(request.senderPort()));
        }
    });
    QProcess program;
    program.start(STATUS_AGENT_PASS_BINARY, {"-p", QString::number(bridge.localPort())});
    QVERIFY(program.waitForStarted());
    // The PING behind the get shows that the program is still in step: leftover bytes of a long
    // value would appear before the PONG.
    program.write("get\n" + oid + "\nPING\n\n");
    // The bridge answers from this thread's event loop, which QTRY_ keeps running; a blocking wait
    // for the program would leave its request unanswered.
    QTRY_COMPARE(program.state(), QProcess::NotRunning);
    const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
    // OID, type, value and PONG, and the empty piece behind the last line end. A value broken over
    // two lines would change the number.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), oid);
    // The expected type follows from the expected line: the hex rows begin with 0a, the line end
    // itself.
    QCOMPARE(lines.at(1), QByteArray(line.startsWith("0a") ? "octet" : "string"));
    QCOMPARE(lines.at(2), line);
    QVERIFY(size_t(lines.at(2).size()) <= DaemonLine::LineBytes);
    QCOMPARE(lines.at(3), QByteArray("PONG"));
    QCOMPARE(program.readAllStandardError().contains("cut from"), cut);
}

// A session's caller as a terminal server without its bound passes it on (4,993 bytes), and the
// longest call record: served cut to the agent's bound, each cut counted in the log; the record's
// trap carries it whole.
void TestAgentStore::textsServedWithinTheDaemonLine()
{
    const QByteArray p = P.toLatin1();
    // The fixed beginning is 21 characters long, so the whole caller has exactly 4993 bytes.
    const QByteArray caller = "sip:2002@10.77.0.5;x=" + QByteArray(4993 - 21, 'a');
    m_client->session(71, 3, 5, "2001", 0, QString(), {}, 0, caller);
    QTRY_COMPARE(m_server->channelCount(), 1);
    // The agent's bound for a text is 2048 bytes, lower than what a line holds, so the pass
    // program does not have to cut this value again.
    const QByteArray served = p + ".2.1.1.12.0|string|" + caller.left(int(DaemonLine::TextBytes));
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".2.1.1.12.0|get"), served);
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".2.1.1.13.0|get"), p + ".2.1.1.13.0|string|2001");
    const QString line = QStringLiteral("SNMP text caller of session 71 cut from 4993 to 2048 bytes: snmpd takes at most "
                                        "2048 bytes of a text, 1365 of one with a line end (%1 texts cut so far)");
    // The number at the end of the line is the running total of cuts, and this is the first one.
    QCOMPARE(Logged().filter(line.arg(1)).size(), 1);
    // The session's next record is cut again, and counted.
    m_client->session(71, 3, 2, "2001", 0, QString(), {}, 0, caller);
    QTRY_COMPARE(Logged().filter(line.arg(2)).size(), 1);
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".2.1.1.12.0|get"), served);
    // Two records, two cuts: the reads over the bridge in between added nothing, so cutting
    // happens when a record arrives and not when it is served.
    QCOMPARE(m_server->textsCut(), quint64(2));
    // A session that listens to 300 others: the ids that fit, each whole.
    QVector<quint32> many;
    QStringList ids;
    for (int i = 0; i < 300; ++i) {
        // Counting down from the largest 32-bit number keeps each id at ten digits, which makes
        // the lengths below easy to work out.
        many << 4294967295u - quint32(i);
        ids << QString::number(many.last());
    }
    m_client->session(72, 0, 2, "Headset_#1", 0, QString(), many);
    QTRY_COMPARE(m_server->channelCount(), 2);
    // All 300 ids take 3000 digits and 299 commas, 3299 bytes. 186 of them take 1860 + 185 = 2045,
    // and one more would need 2056, above the 2048 allowed.
    QCOMPARE(AskBridge(m_server->bridgePort(), p + ".2.1.1.8.1|get"), p + ".2.1.1.8.1|string|" + ids.mid(0, 186).join(',').toLatin1());
    QCOMPARE(Logged().filter(QStringLiteral("SNMP text listen list of session 72 cut from 3299 to 2045 bytes")).size(), 1);
    QCOMPARE(m_server->textsCut(), quint64(3));

    P2Protocol::P2FixStatistic stat;
    // Each letter is two bytes in UTF-8 and so four hex digits: the two texts alone make 4096
    // digits.
    stat.button = QString(512, QChar(0x0416)).toUtf8();
    stat.called = QString(512, QChar(0x0416)).toUtf8();
    m_client->sendRecord(stat);
    QTRY_COMPARE(m_server->textsCut(), quint64(4));
    const QByteArray hex = AskBridge(m_server->bridgePort(), p + ".1.11.0|get");
    // The 15 is the length of .1.11.0|string| between the prefix P and the value.
    QCOMPARE(hex.size(), p.size() + 15 + int(DaemonLine::TextBytes));
    if (!m_traps)
        return;
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.4"; }, &trap));
    QVERIFY(trap.value(P + ".1.11.0").size() > 4096);
    // The served value is the beginning of what the trap carries: the cut applies to the stored
    // cell, not to the trap.
    QVERIFY(trap.value(P + ".1.11.0").startsWith(hex.mid(p.size() + 15)));
}

void TestAgentStore::localDeviceTraps()
{
    RequireTraps();
    m_client->terminalStatus(true, 1);
    m_client->session(2, 3, 2, "call");
    QTRY_COMPARE(m_server->channelCount(), 1);
    // The order check below may only see the trap lines caused by the headset session.
    m_log->clear();
    m_client->session(51, 0, 2, "Headset_#2", 0, "", {2});
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.2"; }, &trap));
    // Column 3 is the state and row 1 is position 2. Only the cell that changed is sent, with the
    // sequence variable behind it.
    QCOMPARE(trap.oids(), (QStringList{P + ".1.7.1.3.1", Seq}));
    QCOMPARE(trap.value(P + ".1.7.1.3.1"), QByteArray("1"));
    // The call is now on a local device: the status trap follows the device trap.
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap));
    QCOMPARE(trap.value(P + ".1.2.0"), QByteArray("3"));
    const QStringList order = Logged().filter("Trap OID");
    // Checked in the log as well, because the two waits alone would not notice an extra trap.
    QCOMPARE(order, (QStringList{"Trap OID " + P + ".10.2", "Trap OID " + P + ".10.1"}));

    m_client->session(51, 0, 10, "Headset_#2");
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.2"; }, &trap));
    // The trap at the end still names the device's cell, now with state 0, although its session is
    // gone.
    QCOMPARE(trap.value(P + ".1.7.1.3.1"), QByteArray("0"));

    // Hub reports go to P.1.17.0.
    m_client->session(52, 0, 2, "MHub_Control_3", 5, "0,1");
    // The condition asks for P.1.17.0 as well, since other devices report under the same trap OID.
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.2" && t.has(P + ".1.17.0"); }, &trap));
    QCOMPARE(trap.value(P + ".1.17.0"), QByteArray("5"));
}

void TestAgentStore::statistic()
{
    RequireTraps();
    P2Protocol::P2FixStatistic stat;
    stat.chan_id = 7;
    stat.flags = 1;
    stat.start = 1700000000123ull;
    stat.dur = 42;
    stat.button = QStringLiteral("Кнопка").toUtf8();
    stat.called = "2001";
    m_client->sendRecord(stat);
    // The fields go out as name=value in a fixed order; op was never set and is sent as 0.
    const QByteArray text = QStringLiteral("op=0,chan_id=7,flags=1,start=1700000000123,dur=42,button=Кнопка,called=2001").toUtf8();
    ReceivedTrap trap;
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == P + ".10.4"; }, &trap));
    QCOMPARE(trap.oids(), (QStringList{P + ".1.11.0", Seq}));
    // The record travels as the hex digits of its UTF-8 text, so the served value is plain ASCII
    // even with Cyrillic in it.
    QCOMPARE(trap.value(P + ".1.11.0"), text.toHex());
    QString type, value;
    QVERIFY(m_server->getValue(P + ".1.11.0", type, value));
    QCOMPARE(value.toLatin1(), text.toHex());
}

void TestAgentStore::dynamicVariables()
{
    RequireTraps();
    const QByteArray v1 = ".1.3.6.1.4.1.99.1.0", v2 = ".1.3.6.1.4.1.99.2.0", v3 = ".1.3.6.1.4.1.99.3.0";
    const QByteArray t1 = ".1.3.6.1.4.1.99.0.1";
    const auto isT1 = [&](const ReceivedTrap& t) { return t.trapOid == QString::fromLatin1(t1); };
    ReceivedTrap trap;
    QString type, value;

    // The arguments are set (1) or remove (0), the variable, its type letter, the value and the
    // trap it belongs to. The server keeps variables and traps apart: a variable can live without
    // a trap, and a trap can hold several variables.
    m_client->dynVar(1, v1, 'i', "5", t1);
    QVERIFY(WaitTrap(isT1, &trap));
    QCOMPARE(trap.oids(), (QStringList{v1, Seq}));
    QCOMPARE(trap.value(v1), QByteArray("5"));
    QVERIFY(m_server->getValue(v1, type, value));
    QCOMPARE(type + "=" + value, QStringLiteral("integer=5"));

    // Same variable, no trap OID: its trap goes again with the new value.
    m_client->dynVar(1, v1, 'i', "6", "");
    QVERIFY(WaitTrap(isT1, &trap));
    QCOMPARE(trap.value(v1), QByteArray("6"));

    // Another variable joins the trap, behind the first.
    m_client->dynVar(1, v2, 's', "text", t1);
    QVERIFY(WaitTrap(isT1, &trap));
    // The trap is sent with all its variables, in the order in which they joined, and not only
    // with the one just set.
    QCOMPARE(trap.oids(), (QStringList{v1, v2, Seq}));

    // A variable of no trap sends nothing; type letters decide the type name.
    m_log->clear();
    m_client->dynVar(1, v3, 'U', "9", "");
    QTRY_VERIFY(m_server->getValue(v3, type, value));
    QCOMPARE(type, QStringLiteral("integer"));
    // A direct count is enough here: v3 can already be read, so its record has been handled.
    QCOMPARE(Count("Trap OID"), 0);
    QVERIFY(m_server->getValue(v2, type, value));
    QCOMPARE(type, QStringLiteral("string"));

    // Removed without a trap OID: gone, and out of its trap too.
    m_client->dynVar(0, v2, 0, "", "");
    QTRY_VERIFY(!m_server->getValue(v2, type, value));
    QCOMPARE(m_server->dynamicTraps().size(), 1);
    // v2 left the trap but v1 did not, so the trap itself remains with one variable.
    QCOMPARE(m_server->dynamicTraps().first().vars.size(), 1);
    m_client->dynVar(1, v1, 'i', "7", "");
    QVERIFY(WaitTrap(isT1, &trap));
    // The next sending confirms it from outside: v2 is no longer part of the trap.
    QCOMPARE(trap.oids(), (QStringList{v1, Seq}));

    // Removed with its trap OID: out of the trap (the empty trap goes), value kept.
    m_log->clear();
    m_client->dynVar(0, v1, 0, "", t1);
    QTRY_COMPARE(m_server->dynamicTraps().size(), 0);
    QVERIFY(Logged().contains(QStringLiteral("processDynVar [oid=%1,trap_oid=%2] - OID removed from Trap")
                                  .arg(QString::fromLatin1(v1), QString::fromLatin1(t1))));
    // Leaving the trap did not remove the variable; it still has the last value set, 7.
    QVERIFY(m_server->getValue(v1, type, value));
    QCOMPARE(value, QStringLiteral("7"));

    // Only numeric OIDs of at most 128 sub-identifiers reach net-snmp: anything else is refused
    // at the P2 entry with a log line, and no trap goes (fuzzing found heap reads past net-snmp's
    // copy of such texts). The last one proves the refusals left the agent working.
    QByteArray longOid = ".1.3.6.1.4.1.99";
    // One dot per sub-identifier, so 129 dots is one more than the longest OID accepted.
    while (longOid.count('.') < 129)
        longOid += ".1";
    // One refused record; value matters only in the last row, where a variable of type o carries
    // an OID that is not numeric.
    struct Refused { QByteArray oid, trapOid, value; char type; };
    const QList<Refused> refused{
        {longOid, ".1.3.6.1.4.1.99.0.9", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0", longOid, "1", 'i'},
        {"sysName.0", ".1.3.6.1.4.1.99.0.9", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0", "SNMPv2-MIB::coldStart", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0", ".1.3..6.1", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0x", ".1.3.6.1.4.1.99.0.9", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0", ".1.3.6.1.4.1.99.0.4294967296", "1", 'i'},
        {".1.3.6.1.4.1.99.5.0", ".1.3.6.1.4.1.99.0.9", "iso.3.6", 'o'},
    };
    m_log->clear();
    // Either OID or the value can be the reason. 4294967296 is 2 to the power of 32, one more than
    // a sub-identifier can hold.
    for (const Refused& r : refused)
        m_client->dynVar(1, r.oid, r.type, r.value, r.trapOid);
    longOid.chop(2); // 128 sub-identifiers
    m_client->dynVar(1, longOid, 'o', ".1.3.6.1.4.1.99.7", ".1.3.6.1.4.1.99.0.9");
    QVERIFY(WaitTrap([](const ReceivedTrap& t) { return t.trapOid == ".1.3.6.1.4.1.99.0.9"; }, &trap));
    QCOMPARE(trap.oids(), (QStringList{QString::fromLatin1(longOid), Seq}));
    // One refusal line for each row, so none was dropped in silence or logged twice.
    QCOMPARE(Logged().filter(QRegularExpression("processDynVar .* - refused: ")).size(), refused.size());
    QVERIFY(!m_server->getValue(QStringLiteral(".1.3.6.1.4.1.99.5.0"), type, value));
    QVERIFY(!m_server->getValue(QStringLiteral("sysName.0"), type, value));

    // Clear all.
    m_client->dynVar(0, "", 0, "", "");
    QTRY_VERIFY(!m_server->getValue(v1, type, value));
    // Read without waiting: all variables go in one step, and v1 was already seen to be gone.
    QVERIFY(!m_server->getValue(v3, type, value));
    QVERIFY(Logged().contains("processDynVar [] - Clear ALL"));
}

// The alarm variable holds the server's text, then the agent's own alarms (raised on its
// process's board); each change sets it with its trap; within the text bound, the alarms that do
// not fit are counted. An own alarm raised, renewed and cleared, twice; a clear of everything
// keeps the agent's own.
void TestAgentStore::ownAlarmsBesideTheServers()
{
    RequireTraps();
    const QString oid = QLatin1String(P2Protocol::AlarmOid);
    // Builds a condition for WaitTrap that matches only the whole alarm text. The inner function
    // copies the text, because it is used after the argument has ended.
    const auto alarmTrapIs = [&](const QString& text) {
        return [=](const ReceivedTrap& t) {
            return t.trapOid == QLatin1String(P2Protocol::AlarmTrapOid) && t.value(oid) == text.toUtf8();
        };
    };
    const auto served = [&] {
        QString type, value;
        return m_server->getValue(oid, type, value) ? value : QStringLiteral("<none>");
    };
    const QString server = QStringLiteral("out of resources: mixer overloaded (x); new sessions are refused");
    m_client->dynVar(1, oid.toLatin1(), 's', server.toUtf8(), P2Protocol::AlarmTrapOid);
    QVERIFY(WaitTrap(alarmTrapIs(server)));
    RaisedAlarm own(QStringLiteral("test"));
    // The second round shows that clearing leaves nothing behind which would keep the alarm from
    // being raised again.
    for (int round = 0; round < 2; ++round) {
        own.Raise(QStringLiteral("P2 cannot listen on 127.0.0.1:1 (в работе)"));
        QVERIFY(WaitTrap(alarmTrapIs(server + "; P2 cannot listen on 127.0.0.1:1 (в работе)")));
        QCOMPARE(served(), server + "; P2 cannot listen on 127.0.0.1:1 (в работе)");
        // Raising the same object again replaces its text; the expected value holds one own alarm,
        // not two.
        own.Raise(QStringLiteral("P2 still cannot listen on 127.0.0.1:1 (в работе), for 10 s now"));
        QVERIFY(WaitTrap(alarmTrapIs(server + "; P2 still cannot listen on 127.0.0.1:1 (в работе), for 10 s now")));
        own.Clear();
        QVERIFY(WaitTrap(alarmTrapIs(server)));
        QCOMPARE(served(), server);
    }
    // The server's text ends: the agent's own stand alone.
    own.Raise(QStringLiteral("own"));
    QVERIFY(WaitTrap(alarmTrapIs(server + "; own")));
    m_client->dynVar(1, oid.toLatin1(), 's', "", P2Protocol::AlarmTrapOid);
    // An empty server text also takes its separator away, so the own alarm does not begin with ";
    // ".
    QVERIFY(WaitTrap(alarmTrapIs(QStringLiteral("own"))));
    // Everything cleared: the agent's own are set again.
    m_client->dynVar(0, "", 0, "", "");
    QTRY_COMPARE(served(), QStringLiteral("own"));
    // The longest server text the bound takes: the agent's own is left out and counted.
    const QString longest(P2Protocol::AlarmTextBytes / 2, QChar(0x0416));
    m_client->dynVar(1, oid.toLatin1(), 's', longest.toUtf8(), P2Protocol::AlarmTrapOid);
    ReceivedTrap trap;
    QVERIFY(WaitTrap([&](const ReceivedTrap& t) { return t.has(oid) && t.value(oid).endsWith("; 1 more alarm left out"); },
                     &trap));
    // The note about the alarm left out counts towards the bound too, so the server's text gives
    // way to it. That is why only its first 100 letters are compared below.
    QVERIFY2(trap.value(oid).size() <= P2Protocol::AlarmTextBytes, QByteArray::number(trap.value(oid).size()).constData());
    QVERIFY(QString::fromUtf8(trap.value(oid)).startsWith(longest.left(100)));
    QCOMPARE(served().toUtf8(), trap.value(oid));
    own.Clear();
    // With no own alarm left to mention, the server's text is sent whole again.
    QVERIFY(WaitTrap(alarmTrapIs(longest)));
    // The alarm text keeps to its own bound, so the general cut that logs "SNMP text" never had to
    // act on it.
    QVERIFY(Logged().filter(QStringLiteral("SNMP text")).isEmpty());
}

// The caller owns the returned object.
QObject* NewTestAgentStore() { return new TestAgentStore; }

#include "tst_agentstore.moc"
