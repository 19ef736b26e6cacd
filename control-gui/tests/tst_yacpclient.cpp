// The YACP client against a fake router that decodes and encodes with the YACP module.
#include "fakeyacprouter.h"
#include "testsupport/timeoutscale.h"
#include "yacpclient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"

#include <yacp/YAcpCommand.h>

namespace {

// Text of each logMsg emission, oldest first. The text is the signal's second argument; the first
// is a number, which connectionLifecycle() reads as 5 for the reconnect line.
QStringList lines(const QSignalSpy& spy)
{
    QStringList result;
    for (const auto& args : spy)
        result << args.at(1).toString();
    return result;
}

// The tables named by resourceChanged, in the order of emission. Comparing the whole list checks
// the number and the order of signals, so a doubled signal fails a test as surely as a missing
// one.
QList<ACPRouterResource> resources(const QSignalSpy& spy)
{
    QList<ACPRouterResource> result;
    for (const auto& args : spy)
        result << args.at(0).value<ACPRouterResource>();
    return result;
}

// Session ids from acpSessionListChanged with their sign: a positive id was added to the own list,
// a negative one is a session that went, so 901 destroyed shows up as -901.
QList<qlonglong> sessionChanges(const QSignalSpy& spy)
{
    QList<qlonglong> result;
    for (const auto& args : spy)
        result << args.at(0).toLongLong();
    return result;
}

// The numbers in these two resources come back as expected values: trunk 3 and timeslot 7 for
// fixed connection 1, board 2 and channel 5 for fixed connection 2.
const QByteArray CasResource = "<cas><trunk-no>3</trunk-no><trunk-timeslot>7</trunk-timeslot></cas>";
const QByteArray E2mResource = "<e2m><board-no>2</board-no><board-chan>5</board-chan></e2m>";

// A port number for dialling before anything listens there. connectionLifecycle() later starts its
// router on the same number, so the client finds it without a new address.
quint16 closedPort()
{
    return FreeTcpPort();
}

// The PDU with its cseq replaced by 2^63, which no XML form of the module takes: the most
// negative qint64 once read into the client's signed numbers.
QByteArray withCseq2p63(const QByteArray& der)
{
    // Index 1 holds the length of the outer SEQUENCE. With its top bit set, the low seven bits
    // count the length bytes that follow, and these have to be skipped as well: 82 01 2c moves the
    // index on by two.
    int at = 1;
    if (quint8(der.at(at)) & 0x80)
        at += quint8(der.at(at)) & 0x7f;
    ++at; // the first member: [0] cseq
    // Skips the old cseq: one tag byte, one length byte and the content. For 80 01 05 at index 2
    // the rest starts at index 5. Reading a single length byte is enough for an integer this
    // small.
    const QByteArray rest = der.mid(at + 2 + der.at(at + 1));
    // Tag [0], length 9, then 00 80 and seven zero bytes. The leading 00 keeps the value positive;
    // without it the eight bytes would encode -2^63 instead of 2^63.
    const QByteArray body = QByteArray::fromHex("8009008000000000000000") + rest;
    // The new cseq can be longer than the old one, so the outer length is computed afresh. A body
    // of 300 bytes gives 82 01 2c, high byte first; two length bytes reach up to 65535.
    QByteArray length = body.size() < 128 ? QByteArray(1, char(body.size()))
                                          : QByteArray(1, char(0x82)) + char(body.size() >> 8) + char(body.size());
    return QByteArray(1, 0x30) + length + body;
}

// One TLV with the length in its shortest form.
QByteArray tlv(char tag, const QByteArray& content)
{
    // The content size picks the header size: two bytes below 128, four from there on. The offset
    // sum in brokenPayloads_data() has to allow for both.
    QByteArray length;
    if (content.size() < 128)
        length = QByteArray(1, char(content.size()));
    else
        length = QByteArray(1, char(0x82)) + char(content.size() >> 8) + char(content.size());
    return tag + length + content;
}

} // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after every run, data
// rows included, so no test sees state left by another. A slot ending in _data fills the rows for
// the slot of the same name.
class TestYacpClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addresses_data();
    void addresses();
    void sequenceWithoutTransport();
    void onConnectRequests();
    void routerTables();
    void boardResourceStates();
    void sessionBookkeeping();
    void sessionRequestOptions_data();
    void sessionRequestOptions();
    void encodeFailures();
    void sessionStates();
    void brokenPayloads_data();
    void brokenPayloads();
    void extremeSequenceNumbers();
    void connectionLifecycle();

private:
    // A client connected to the router, greeted and loaded with fixed connections and targets.
    void connectClient();
    // The XML form of the newest request. The list must not be empty, so call it after
    // waitForRequests() has succeeded.
    QByteArray lastRequest() const { return m_router->requests().last().xer; }

    // These three live for one test run: made in init(), deleted and set to null in cleanup().
    FakeYacpRouter* m_router = nullptr;
    YACPClient* m_client = nullptr;
    QSignalSpy* m_log = nullptr;
};

// Leaves the client built but not started, so that a test can attach its spies before the first
// connection signal.
void TestYacpClient::init()
{
    // The router comes first because its port is known only once it listens, and the client takes
    // the port in its constructor.
    m_router = new FakeYacpRouter;
    QVERIFY(m_router->start());
    m_client = new YACPClient(nullptr, QStringLiteral("127.0.0.1"), m_router->port(), QString(), 0);
    // Attached before start(), so that the "Connected to" line is recorded too.
    m_log = new QSignalSpy(m_client, &YACPClient::logMsg);
}

void TestYacpClient::cleanup()
{
    // The client goes before the router, so its destruction does not run against a router that has
    // already vanished.
    delete m_log;
    delete m_client;
    delete m_router;
    // With null here, an init() that stops at its QVERIFY leaves nothing for the next cleanup() to
    // delete twice.
    m_log = nullptr;
    m_client = nullptr;
    m_router = nullptr;
}

// On return the user reference is 12, the owner id is 77, three fixed connections and two targets
// are loaded, and the router's request list is empty. The tests build on exactly these values.
void TestYacpClient::connectClient()
{
    // Attached before start(), since the signal could otherwise pass unseen.
    QSignalSpy state(m_client, &YACPClient::connectionStateChanged);
    m_client->start();
    QTRY_COMPARE(m_router->clientCount(), 1);
    QTRY_VERIFY(state.contains({QVariant(true)}));
    // User reference 12 turns up in later requests as user-ref. Owner id 77 decides which session
    // states count as the client's own.
    QVERIFY(m_router->sendOnConnect(12, 77));
    // The greeting sets off four requests. Their answers need the cseq numbers, so the requests
    // must have arrived before anything is sent back.
    QVERIFY(m_router->waitForRequests(4));
    // The four requests are numbered in a row: first is get-acp-state, first + 1
    // get-fixed-connections, first + 2 get-targets. Changing the client's order of requests breaks
    // the answers below.
    const qint64 first = m_router->requests().at(0).cseq;
    // One connection of each kind the tests need: 1 has a trunk and timeslot, 2 a board and
    // channel, 3 a type for which no resource can be encoded. The name of 2 carries %3 and %1 to
    // catch log texts built by chained arg() calls.
    QVERIFY(m_router->sendResponse(first + 1,
        "<router-response><get-fixed-connections><fixed-connections>"
        + FakeYacpRouter::fixedConnectionXer(1, "cas-1", "ctCASRemoteNORGRadio", CasResource)
        + FakeYacpRouter::fixedConnectionXer(2, "e2m-%3%1", "ctE2MLocalNORGRadio", E2mResource)
        + FakeYacpRouter::fixedConnectionXer(3, "local-3", "ctCASLocalE2MRadio", CasResource)
        + "</fixed-connections></get-fixed-connections></router-response>"));
    // Target 4 sits on board 1 channel 6 and target 5 on board 2 channel 9. These numbers return
    // in the session and block requests.
    QVERIFY(m_router->sendResponse(first + 2,
        "<router-response><get-targets><targets>" + FakeYacpRouter::targetXer("ak", 4, "AK-4", 1, 6)
        + FakeYacpRouter::targetXer("norggw", 5, "GW-5", 2, 9) + "</targets></get-targets></router-response>"));
    // The targets were sent last on the same connection, so once they are in, the fixed
    // connections are in as well and can be checked without waiting.
    QTRY_COMPARE(m_client->targets().size(), 2);
    QCOMPARE(m_client->fixedConnections().size(), 3);
    // Tests can now count their own requests from 1, without adding the four of the greeting.
    m_router->clearRequests();
}

void TestYacpClient::addresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("local");
    QTest::addColumn<int>("localPort");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedPort");
    QTest::addColumn<QString>("expectedLocal");
    QTest::addColumn<int>("expectedLocalPort");
    // For the host, 4000 from the text beats the argument 5000; for the local end, 7000 beats 1.
    // The second row has no port in its texts, so the arguments 5000 and 0 stand.
    QTest::newRow("ports in the texts win") << "10.0.0.1:4000" << 5000 << "10.0.0.9:7000" << 1 << "10.0.0.1" << 4000
                                            << "10.0.0.9" << 7000;
    QTest::newRow("texts without ports") << "10.0.0.1" << 5000 << "0.0.0.0" << 0 << "10.0.0.1" << 5000 << "0.0.0.0" << 0;
}

void TestYacpClient::addresses()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, local);
    QFETCH(int, localPort);
    // Never started: the constructor alone splits the texts, and the getters show the result.
    YACPClient client(nullptr, host, port, local, localPort);
    QTEST(client.host(), "expectedHost");
    QTEST(int(client.port()), "expectedPort");
    QTEST(client.localHost(), "expectedLocal");
    QTEST(int(client.localPort()), "expectedLocalPort");
}

void TestYacpClient::sequenceWithoutTransport()
{
    // Idle: every request takes a cseq, encodes and is dropped silently; failures count too.
    YACPClient client(nullptr, QStringLiteral("127.0.0.1"), 1, QString(), 0);
    QSignalSpy log(&client, &YACPClient::logMsg);
    // The counter starts at 10000 and is raised before use, so the first request carries 10001.
    QCOMPARE(client.lastCseq(), 10000);
    client.getServiceState();
    QCOMPARE(client.lastCseq(), 10001);
    // The value 9 is cast to the enum on purpose: no request can be encoded for it, which gives
    // the one log line, yet the number 10002 is used up.
    client.getRouterResources(ACPRouterResource(9));
    QCOMPARE(client.lastCseq(), 10002);
    QCOMPARE(lines(log), QStringList {"pdu encode failed at RouterCommand"});
    client.testTerm("101", "202");
    // testTerm() takes two numbers from the counter, 10003 and 10004, and keeps both texts for the
    // getters below.
    QCOMPARE(client.lastCseq(), 10004);
    QCOMPARE(client.testCaller(), QString("101"));
    QCOMPARE(client.testCalled(), QString("202"));
    // Still the one line of the failed encode: a request dropped for want of a connection leaves
    // no trace in the log.
    QCOMPARE(log.size(), 1);
}

void TestYacpClient::onConnectRequests()
{
    QSignalSpy state(m_client, &YACPClient::connectionStateChanged);
    m_client->start();
    // The router's count and the client's signal are separate events on two sockets, so both are
    // awaited.
    QTRY_COMPARE(m_router->clientCount(), 1);
    QTRY_COMPARE(state.size(), 1);
    // The line ends with the client's own port, which the system picks, so only the part before it
    // can be compared.
    QVERIFY(lines(*m_log).first().startsWith("Connected to 127.0.0.1:" + QString::number(m_router->port()) + " from 127.0.0.1:"));

    // A pending timeslot session; the greeting wipes it.
    m_client->createSessionTimeslot(3, 7, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(1));
    QCOMPARE(m_router->requests().at(0).cseq, 10001);
    // A request still waiting for its answer is kept as the negated cseq: number 10001 is stored
    // as -10001 under "trunk_timeslot". A positive value would be a session id given by the
    // router.
    QCOMPARE(m_client->timeslotSessions().value("3_7"), -10001);

    QVERIFY(m_router->sendOnConnect(12, 77));
    // One create-session sent before the greeting plus the four the greeting sets off.
    QVERIFY(m_router->waitForRequests(5));
    QCOMPARE(m_client->userRef(), 12);
    QCOMPARE(m_client->ownerId(), 77u);
    QVERIFY(m_client->timeslotSessions().isEmpty());
    // The first signal came with the connection itself, the second with the greeting.
    QCOMPARE(state.size(), 2);
    QCOMPARE(state.last().at(0).toBool(), true);
    QVERIFY(lines(*m_log).contains("on_connect: user=12, owner=77"));

    // Skips the create-session, leaving the four requests of the greeting.
    const QList<FakeYacpRouter::Request> requests = m_router->requests().mid(1);
    const QList<QByteArray> expected {"<get-acp-state></get-acp-state>", "<get-fixed-connections></get-fixed-connections>",
                                      "<get-targets></get-targets>", "<get-sessions></get-sessions>"};
    for (int i = 0; i < 4; ++i) {
        // The create-session took 10001, so these run from 10002 to 10005 without a gap.
        QCOMPARE(requests.at(i).cseq, 10002 + i);
        QVERIFY2(requests.at(i).xer.contains(expected.at(i)), requests.at(i).xer.constData());
    }
    QCOMPARE(requests.at(0).command, int(YAcpCommand_PR_get_acp_state));
    // Every payload written is logged with its bytes.
    QTRY_VERIFY(lines(*m_log).contains("DataSent: " + QString::number(requests.at(0).der.size()) + "="
                                       + QString::fromLatin1(requests.at(0).der.toHex())));
}

void TestYacpClient::routerTables()
{
    QSignalSpy changed(m_client, &YACPClient::resourceChanged);
    connectClient();
    // One signal for each table, in the order in which connectClient() sent the answers.
    QCOMPARE(resources(changed), (QList<ACPRouterResource> {FixedConnections, Targets}));

    // Trunk and timeslot come from CasResource. Board stays 0 because that resource names none;
    // for the E2M connection below it is the other way round.
    const YACPFixedConnection cas = m_client->fixedConnections().at(0);
    QCOMPARE(cas.id, 1);
    QCOMPARE(cas.ownerId, 1);
    QCOMPARE(cas.name, QString("cas-1"));
    QCOMPARE(cas.rxAddress, QString("10.0.0.1"));
    QCOMPARE(cas.rxPort, quint16(5004));
    QCOMPARE(cas.txAddress, QString("10.0.0.2"));
    QCOMPARE(cas.txPort, quint16(5006));
    QCOMPARE(cas.trunk, qint16(3));
    QCOMPARE(cas.timeslot, qint16(7));
    QCOMPARE(cas.board, qint16(0));
    const YACPFixedConnection e2m = m_client->fixedConnections().at(1);
    QCOMPARE(e2m.type, 2);
    QCOMPARE(e2m.board, qint16(2));
    QCOMPARE(e2m.channel, qint16(5));
    QCOMPARE(e2m.trunk, qint16(0));
    const QStringList log = lines(*m_log);
    QVERIFY(log.contains("fconn: id=1, name=cas-1, rx=10.0.0.1:5004, tr=3 ts=7 bo=0 bc=0"));
    // A name the router sent with placeholders stays as sent and moves no later value.
    QVERIFY(log.contains("fconn: id=2, name=e2m-%3%1, rx=10.0.0.1:5004, tr=0 ts=0 bo=2 bc=5"));
    QVERIFY(log.contains("target ak: id=4, name=AK-4"));
    QVERIFY(log.contains("target gw: id=5, name=GW-5"));
    // Board 2 and channel 9 are the last two arguments given to targetXer() for GW-5. The numbers
    // 100 and 200 below are not passed in connectClient(); the fake router supplies them.
    QCOMPARE(m_client->targets().at(1).board, 2);
    QCOMPARE(m_client->targets().at(1).channel, 9);
    QCOMPARE(m_client->targets().at(0).called, QString("100"));
    QCOMPARE(m_client->targets().at(0).caller, QString("200"));

    // A target answer without AK or gateway targets, an empty one and a code keep the list.
    changed.clear();
    m_log->clear();
    QVERIFY(m_router->sendResponse(50, "<router-response><get-targets><targets><signalling><name>s</name><called>1</called>"
                                       "<caller>2</caller><codec-set/><type><sip/></type><group>3</group></signalling>"
                                       "</targets></get-targets></router-response>"));
    // Unlike the answer before it, this list holds no target at all; neither may be taken as an
    // order to empty the table.
    QVERIFY(m_router->sendResponse(51, "<router-response><get-targets><targets/></get-targets></router-response>"));
    QVERIFY(m_router->sendResponse(52, "<router-response><get-targets><code><permission-denied/></code></get-targets>"
                                       "</router-response>"));
    QVERIFY(m_router->sendResponse(53, "<router-response><get-fixed-connections><code><internal-error/></code>"
                                       "</get-fixed-connections></router-response>"));
    // This answer was sent last, so its log line shows that the three before it have been handled.
    // Only then does it mean something that nothing changed.
    QTRY_VERIFY(lines(*m_log).contains("fixedconnections rresponse: code=1"));
    QVERIFY(lines(*m_log).contains("targets rresponse: code=3"));
    QCOMPARE(m_client->targets().size(), 2);
    QCOMPARE(m_client->fixedConnections().size(), 3);
    QVERIFY(changed.isEmpty());

    // ACP state: boards and trunks replaced, media use of a named board, the SIP endpoint group.
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);
    QVERIFY(m_router->sendSignal(60, "<on-acp-state><user-ref>12</user-ref><acp-signals>"
        + FakeYacpRouter::boardXer("B1", "active", "10.1.1.1", 2944) + FakeYacpRouter::boardXer("B2", "blocked", "10.1.1.2", 2945)
        + "<trunk><trunk>3</trunk><state><lossBF/></state><slips>0</slips><lossBF>1</lossBF><lossCarrier>0</lossCarrier>"
          "<lossAIS>0</lossAIS><lossRAI>0</lossRAI><name>E1-3</name><clockMaster><true/></clockMaster><type><e1/></type></trunk>"
          "<resource-status><resource><name>B2</name><type><media/></type></resource><used>3</used><state><available/></state></resource-status>"
          "<resource-status><resource><name>B1</name><type><control/></type></resource><used>9</used><state><available/></state></resource-status>"
          "<resource-status><resource><name>B9</name><type><media/></type></resource><used>4</used><state><available/></state></resource-status>"
          "<sip-endpoint><group>17</group></sip-endpoint></acp-signals></on-acp-state>"));
    QTRY_COMPARE(acp.size(), 1);
    // B9 appears only in a resource status, not as a board, so it adds no entry.
    QCOMPARE(m_client->boards().size(), 2);
    QCOMPARE(m_client->boards().at(0).name, QString("B1"));
    QCOMPARE(m_client->boards().at(0).state, 2);
    QCOMPARE(m_client->boards().at(0).host, QString("10.1.1.1"));
    QCOMPARE(m_client->boards().at(0).port, QString("2944"));
    // B1 is reported with 9 in use, but for a control resource; only media use is counted, hence 0
    // here and 3 for B2.
    QCOMPARE(m_client->boards().at(0).usedMedia, 0);
    QCOMPARE(m_client->boards().at(1).usedMedia, 3);
    QCOMPARE(m_client->trunks().size(), 1);
    QCOMPARE(m_client->trunks().at(0).trunk, 3);
    // The state lossBF is stored as 1.
    QCOMPARE(m_client->trunks().at(0).state, 1);
    QCOMPARE(m_client->trunks().at(0).name, QString("E1-3"));
    QVERIFY(m_client->trunks().at(0).clockMaster);
    QCOMPARE(m_client->sipEndpointGroup(), 17);

    // A state signal with resource states only empties both lists.
    QVERIFY(m_router->sendSignal(61, "<on-acp-state><user-ref>12</user-ref><acp-signals><board-resource-status><resources>"
                                     "<BoardResourceStatus><owner-id>7</owner-id><resource><board><board>2</board><channel><id>5</id>"
                                     "</channel></board></resource><state><available/></state></BoardResourceStatus>"
                                     "</resources></board-resource-status></acp-signals></on-acp-state>"));
    // Waiting for the second signal matters: before it, the lists would still hold the boards and
    // trunk of the first.
    QTRY_COMPARE(acp.size(), 2);
    QVERIFY(m_client->boards().isEmpty());
    QVERIFY(m_client->trunks().isEmpty());
}

void TestYacpClient::boardResourceStates()
{
    connectClient();
    QSignalSpy channels(m_client, &YACPClient::acpBoardChannelStateChanged);
    QSignalSpy timeslots(m_client, &YACPClient::acpTrunkTimeslotStateChanged);
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);
    // Sends one resource state and waits until the client has handled it. acpStateChanged comes
    // for every report, even one that changes nothing, so the checks after a call need no waiting
    // of their own.
    auto report = [this, &acp](const QByteArray& resource, const char* state) {
        const int before = acp.size();
        QVERIFY(m_router->sendSignal(70, "<on-acp-state><user-ref>12</user-ref><acp-signals><board-resource-status><resources>"
                                         "<BoardResourceStatus><owner-id>7</owner-id><resource>" + resource + "</resource><state><"
                                         + state + "/></state></BoardResourceStatus></resources></board-resource-status>"
                                         "</acp-signals></on-acp-state>"));
        QTRY_COMPARE(acp.size(), before + 1);
    };
    const QByteArray channel = "<board><board>2</board><channel><id>5</id></channel></board>";
    report(channel, "blocked");
    // The first report of a channel has no earlier state to compare with, so it is stored without
    // a change signal.
    QVERIFY(channels.isEmpty());
    // Blocked is stored as 1 and available as 0; the outer key is the board, the inner one the
    // channel.
    QCOMPARE(m_client->boardChannels().value(2).value(5).state, 1);
    QCOMPARE(m_client->boardChannels().value(2).value(5).ownerId, 7);
    QVERIFY(m_client->hasBlockedResources());
    report(channel, "available");
    QCOMPARE(channels.size(), 1);
    // Arguments are board, channel, new state, old state: going from blocked to available gives 0
    // and then 1.
    QCOMPARE(channels.at(0), (QList<QVariant> {2, 5, QVariant::fromValue(0L), QVariant::fromValue(1L)}));
    QVERIFY(!m_client->hasBlockedResources());
    report(channel, "available");
    // The same state reported again is no change, so the count stays at one.
    QCOMPARE(channels.size(), 1);

    // Every timeslot of trunk 3 at once replaces the single ones, silently.
    report("<trunk><trunk>3</trunk><timeslot><id>1</id></timeslot></trunk>", "available");
    report("<trunk><trunk>3</trunk><timeslot><id>2</id></timeslot></trunk>", "available");
    report("<trunk><trunk>4</trunk><timeslot><id>2</id></timeslot></trunk>", "available");
    report("<trunk><trunk>3</trunk><timeslot><all/></timeslot></trunk>", "blocked");
    QVERIFY(timeslots.isEmpty());
    // The key -1 stands for all timeslots of the trunk. The entries 1 and 2 are gone, so they
    // cannot contradict the state of the whole trunk.
    QCOMPARE(m_client->trunkTimeslots().value(3).keys(), QList<int> {-1});
    QCOMPARE(m_client->trunkTimeslots().value(3).value(-1).state, 1);
    // The replacement is limited to the trunk it names; trunk 4 keeps its single timeslot.
    QCOMPARE(m_client->trunkTimeslots().value(4).size(), 1);
    // The entry under -1 counts as blocked here, as no single channel or timeslot is blocked at
    // this point.
    QVERIFY(m_client->hasBlockedResources());
    report("<trunk><trunk>4</trunk><timeslot><id>2</id></timeslot></trunk>", "blocked");
    QCOMPARE(timeslots.size(), 1);
    // Same argument order as for channels: trunk 4, timeslot 2, new state 1, old state 0.
    QCOMPARE(timeslots.at(0), (QList<QVariant> {4, 2, QVariant::fromValue(1L), QVariant::fromValue(0L)}));
    // "all" updates both tables under number 0, sub-number -1.
    report("<all/>", "available");
    QCOMPARE(m_client->trunkTimeslots().value(0).value(-1).state, 0);
    QCOMPARE(m_client->boardChannels().value(0).value(-1).state, 0);
}

void TestYacpClient::sessionBookkeeping()
{
    connectClient();
    QSignalSpy changed(m_client, &YACPClient::resourceChanged);

    // Fixed connection 1: open, answered, closed, answered; the entry goes.
    m_client->createSessionFixedConn(1, true);
    QVERIFY(m_router->waitForRequests(1));
    // An answer is matched by cseq, so the test takes the number from the request the router
    // received and answers under it.
    qint64 cseq = m_router->requests().last().cseq;
    // The entry holds -cseq while the request is open, the session id (900 below) once it is
    // answered, and -cseq again while closing.
    QCOMPARE(m_client->fixedConnSessions().value(1), -cseq);
    // User reference 12 comes from the greeting, trunk 3 and timeslot 7 from the stored
    // connection. No media type, mode or number stands between the resource and the closing tag,
    // as none was given.
    QVERIFY(lastRequest().contains("<create-session><user-ref>12</user-ref><session-params><resource><trunk><trunk>3</trunk>"
                                   "<timeslot><id>7</id></timeslot></trunk></resource></session-params></create-session>"));
    QVERIFY(m_router->sendResponse(cseq, "<create-session><resource><id>900</id></resource></create-session>"));
    QTRY_COMPARE(m_client->fixedConnSessions().value(1), 900);
    QVERIFY(lines(*m_log).contains("create-session: resource_id=900 for conn_id=1"));
    QCOMPARE(resources(changed), QList<ACPRouterResource> {FixedConnections});
    m_client->createSessionFixedConn(1, false);
    QVERIFY(m_router->waitForRequests(2));
    cseq = m_router->requests().last().cseq;
    // The close request names the session id from the map, so it has to be built before the entry
    // is overwritten with the new pending mark.
    QVERIFY(lastRequest().contains("<disconnect-session><resource><id>900</id></resource></disconnect-session>"));
    QCOMPARE(m_client->fixedConnSessions().value(1), -cseq);
    QVERIFY(m_router->sendResponse(cseq, "<disconnect-session><success/></disconnect-session>"));
    QTRY_VERIFY(!m_client->fixedConnSessions().contains(1));
    QVERIFY(lines(*m_log).contains("disconnect-session: conn_id=1"));

    // AK target 4 on board 1 channel 6: the closed entry stays with 0.
    m_client->createSessionAk(4, QString(), QString(), -1, 0, true);
    // The router's list is not cleared within this test, so the expected counts keep growing: this
    // is the third request.
    QVERIFY(m_router->waitForRequests(3));
    cseq = m_router->requests().last().cseq;
    QVERIFY(lastRequest().contains("<resource><board><board>1</board><channel><id>6</id></channel></board></resource>"));
    QVERIFY(m_router->sendResponse(cseq, "<create-session><resource><id>901</id></resource></create-session>"));
    QTRY_COMPARE(m_client->targetSessions().value(4), 901);
    m_client->createSessionAk(4, QString(), QString(), -1, 0, false);
    QVERIFY(m_router->waitForRequests(4));
    QVERIFY(m_router->sendResponse(m_router->requests().last().cseq, "<disconnect-session><success/></disconnect-session>"));
    // The default -1 tells a missing entry from one that is present with 0. A target stays in the
    // map after closing, whereas a fixed connection is removed.
    QTRY_COMPARE(m_client->targetSessions().value(4, -1), 0);
    QVERIFY(lines(*m_log).contains("disconnect-session: resource_id=0 for target_id=4"));

    // A timeslot session under its "trunk_timeslot" key; a failure keeps the mark pending.
    changed.clear();
    m_client->createSessionTimeslot(3, 9, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(5));
    cseq = m_router->requests().last().cseq;
    QVERIFY(m_router->sendResponse(cseq, "<create-session><resource><id>902</id></resource></create-session>"));
    QTRY_COMPARE(m_client->timeslotSessions().value("3_9"), 902);
    QVERIFY(lines(*m_log).contains("create-session: resource_id=902 for trunk_id=3_9"));
    // Timeslot sessions have no table name of their own; an answer for one is announced as
    // Targets.
    QCOMPARE(resources(changed), QList<ACPRouterResource> {Targets});
    m_client->createSessionTimeslot(3, 10, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(6));
    cseq = m_router->requests().last().cseq;
    changed.clear();
    QVERIFY(m_router->sendResponse(cseq, "<create-session><fail><code><badSession/></code></fail></create-session>"));
    QTRY_VERIFY(lines(*m_log).contains("create-session: fail: badSession"));
    // A failed create announces both tables, although the request was for a timeslot.
    QCOMPARE(resources(changed), (QList<ACPRouterResource> {FixedConnections, Targets}));
    QCOMPARE(m_client->timeslotSessions().value("3_10"), -cseq);

    // disconnectSession by id drops the entry at once; by 0 it asks for all and keeps the maps.
    m_client->disconnectSession(902);
    QVERIFY(m_router->waitForRequests(7));
    QVERIFY(lastRequest().contains("<disconnect-session><resource><id>902</id></resource></disconnect-session>"));
    // Checked with no answer sent: the entry goes as the request is made.
    QVERIFY(!m_client->timeslotSessions().contains("3_9"));
    m_client->disconnectSession(0);
    QVERIFY(m_router->waitForRequests(8));
    QVERIFY(lastRequest().contains("<disconnect-session><user-ref>12</user-ref></disconnect-session>"));
    // What remains is "3_10", still pending after its failure.
    QCOMPARE(m_client->timeslotSessions().size(), 1);

    // Closing a target without an open session clears the map and asks to close everything.
    QVERIFY(!m_client->targetSessions().isEmpty());
    // Target 5 has no entry in the map, so there is no id to close. The request falls back to the
    // user reference, the form that covers all sessions, and the entry of target 4 goes too.
    m_client->createSessionAk(5, QString(), QString(), -1, 0, false);
    QVERIFY(m_router->waitForRequests(9));
    QVERIFY(lastRequest().contains("<disconnect-session><user-ref>12</user-ref></disconnect-session>"));
    QVERIFY(m_client->targetSessions().isEmpty());

    // Unknown ids, and creates for id 0, send nothing.
    m_client->createSessionAk(99, QString(), QString(), -1, 0, true);
    m_client->createSessionAk(0, QString(), QString(), -1, 0, true);
    // The id is checked before the direction, so closing an unknown connection must not fall back
    // to closing everything as an unopened target does.
    m_client->createSessionFixedConn(99, false);
    m_client->blockResourceAk(99, true);
    m_client->blockFixedConn(0, true);
    // Serves as a marker. Requests arrive in order, so if number ten is this one, the five calls
    // before it sent nothing, and no fixed delay is needed to show it.
    m_client->getServiceState();
    QVERIFY(m_router->waitForRequests(10));
    QVERIFY(lastRequest().contains("<get-service-state></get-service-state>"));

    // Block and unblock answers.
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);
    // Three ways to name a resource: connection 2 resolves to board 2 channel 5, the timeslot is
    // given directly as trunk 3 timeslot 4, and target 5 resolves to board 2 channel 9.
    m_client->blockFixedConn(2, true);
    m_client->blockTimeslot(3, 4, false);
    m_client->blockResourceAk(5, true);
    QVERIFY(m_router->waitForRequests(13));
    // Ten requests came before, the marker being the last of them.
    const QList<FakeYacpRouter::Request> blocks = m_router->requests().mid(10);
    QVERIFY(blocks.at(0).xer.contains("<acp-board-resource-block><board><board>2</board><channel><id>5</id></channel></board>"));
    QVERIFY(blocks.at(1).xer.contains("<acp-board-resource-unblock><trunk><trunk>3</trunk><timeslot><id>4</id></timeslot>"));
    QVERIFY(blocks.at(2).xer.contains("<acp-board-resource-block><board><board>2</board><channel><id>9</id></channel></board>"));
    QVERIFY(m_router->sendResponse(blocks.at(0).cseq, "<acp-board-resource-block><fail><code><timeout/></code></fail></acp-board-resource-block>"));
    QVERIFY(m_router->sendResponse(blocks.at(1).cseq, "<acp-board-resource-unblock><success/></acp-board-resource-unblock>"));
    // The failed block and the successful unblock each raise acpStateChanged, so two signals for
    // two answers.
    QTRY_COMPARE(acp.size(), 2);
    QVERIFY(lines(*m_log).contains("resource_block: fail: timeout"));
    QVERIFY(lines(*m_log).contains(QString("on_router_resource_unblock: cseq=%1, pr=1").arg(blocks.at(1).cseq)));
}

void TestYacpClient::sessionRequestOptions_data()
{
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<int>("serviceMode");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QByteArray>("options");
    // A media type of -1, a mode of 0 and empty numbers each leave their element out. The expected
    // text starts at the closing resource tag, so any unwanted option in between breaks the match.
    QTest::newRow("no options") << -1 << 0 << "" << "" << QByteArray("</resource></session-params>");
    // The mode is a pair of bits: 1 turns sending on, 2 receiving. Mode 2 therefore gives tx false
    // and rx true, and mode 3 in the next row sets both. Media type 0 is simplex, 1 duplex.
    QTest::newRow("simplex, receive only, called only")
        << 0 << 2 << "" << "555"
        << QByteArray("</resource><media-type><simplex/></media-type><service-mode><service-audio-tx><false/>"
                      "</service-audio-tx><service-audio-rx><true/></service-audio-rx></service-mode>"
                      "<calledNumber>555</calledNumber></session-params>");
    // Two 15-digit numbers make the PDU longer than the old 64-byte buffer.
    QTest::newRow("two 15-digit numbers")
        << 1 << 3 << "123456789012345" << "543210987654321"
        << QByteArray("</resource><media-type><duplex/></media-type><service-mode><service-audio-tx><true/>"
                      "</service-audio-tx><service-audio-rx><true/></service-audio-rx></service-mode>"
                      "<callerNumber>123456789012345</callerNumber><calledNumber>543210987654321</calledNumber>"
                      "</session-params>");
}

void TestYacpClient::sessionRequestOptions()
{
    QFETCH(int, mediaType);
    QFETCH(int, serviceMode);
    QFETCH(QString, caller);
    QFETCH(QString, called);
    QFETCH(QByteArray, options);
    connectClient();
    // The same options go through a target and through a timeslot, so both ways of building a
    // request are held to one expected text.
    m_client->createSessionAk(4, caller, called, qint8(mediaType), quint8(serviceMode), true);
    m_client->createSessionTimeslot(8, 2, caller, called, qint8(mediaType), quint8(serviceMode), true);
    QVERIFY(m_router->waitForRequests(2));
    for (const FakeYacpRouter::Request& request : m_router->requests())
        QVERIFY2(request.xer.contains(options), request.xer.constData());
    // No answer is sent, so both entries stay at their negated cseq.
    QVERIFY(m_client->targetSessions().value(4) < 0);
    QVERIFY(m_client->timeslotSessions().value("8_2") < 0);
}

void TestYacpClient::encodeFailures()
{
    connectClient();
    // Fixed connection 3 is a local E2M radio: no resource form, so nothing can be encoded.
    m_client->blockFixedConn(3, true);
    // No waiting here: encoding happens inside the call, so the failure is already logged when it
    // returns.
    QVERIFY(lines(*m_log).contains("pdu encode failed at BoardResourceId"));
    m_log->clear();
    m_client->createSessionFixedConn(3, true);
    QVERIFY(lines(*m_log).contains("pdu encode failed at BoardResourceId"));
    // A request that was never sent gets no pending mark, since no answer could ever clear it.
    QVERIFY(!m_client->fixedConnSessions().contains(3));

    // A failed create over an existing entry leaves that entry as it was.
    m_client->createSessionFixedConn(1, true);
    QVERIFY(m_router->waitForRequests(1));
    const qint64 cseq = m_router->requests().last().cseq;
    QVERIFY(m_router->sendResponse(cseq, "<create-session><resource><id>321</id></resource></create-session>"));
    QTRY_COMPARE(m_client->fixedConnSessions().value(1), 321);
    const qint64 before = m_client->lastCseq();
    m_client->createSessionFixedConn(3, true);
    // The failed create still uses up a number, as in sequenceWithoutTransport().
    QCOMPARE(m_client->lastCseq(), before + 1);
    QCOMPARE(m_client->fixedConnSessions(), (QHash<int, qint64> {{1, 321}}));
    m_client->getServiceState();
    // The second request to arrive is this marker, which shows that none of the failed calls
    // reached the router.
    QVERIFY(m_router->waitForRequests(2));
    QCOMPARE(m_router->requests().size(), 2);
}

void TestYacpClient::sessionStates()
{
    connectClient();
    QSignalSpy sessions(m_client, &YACPClient::acpSessionListChanged);
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);

    // An own session, then the same session mapped to target 4.
    QVERIFY(m_router->sendSignal(80, FakeYacpRouter::sessionStateXer(77, 901, "active")));
    QTRY_COMPARE(acp.size(), 1);
    // Owner 77 matches the id from the greeting, so the session is entered as an own one.
    QCOMPARE(m_client->ownSessions(), QVector<qint64> {901});
    QCOMPARE(sessionChanges(sessions), QList<qlonglong> {901});
    QVERIFY(lines(*m_log).contains("on_router_signal/on_session_state: id=901, state=3"));
    QVERIFY(m_router->sendSignal(81, FakeYacpRouter::sessionStateXer(77, 901, "connecting")));
    QTRY_COMPARE(acp.size(), 2);
    // The session is known already; a new state for it raises acpStateChanged but does not
    // announce the list again.
    QCOMPARE(sessions.size(), 1);

    m_client->createSessionAk(4, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(1));
    QVERIFY(m_router->sendResponse(m_router->requests().last().cseq,
                                   "<create-session><resource><id>901</id></resource></create-session>"));
    // Session 901 is now held in two places, the own list and the target map, which the destroy
    // step below depends on.
    QTRY_COMPARE(m_client->targetSessions().value(4), 901);

    // Another owner's session changes nothing but the state signal.
    QVERIFY(m_router->sendSignal(82, FakeYacpRouter::sessionStateXer(78, 901, "destroy")));
    QTRY_COMPARE(acp.size(), 3);
    // The id is the same 901, but owner 78 is not this client, so the destroy must leave both
    // places alone.
    QCOMPARE(sessions.size(), 1);

    // Destroying it: gone from the own list and from the map, -id twice, then the state signal.
    sessions.clear();
    QSignalSpy order(m_client, &YACPClient::acpStateChanged);
    QVERIFY(m_router->sendSignal(83, FakeYacpRouter::sessionStateXer(77, 901, "destroy")));
    QTRY_COMPARE(acp.size(), 4);
    // One -901 for the entry in the own list and one for the entry in the target map.
    QCOMPARE(sessionChanges(sessions), (QList<qlonglong> {-901, -901}));
    QVERIFY(m_client->ownSessions().isEmpty());
    QVERIFY(!m_client->targetSessions().contains(4));

    // A session state carrying the cseq of a pending target request leaves the own list alone.
    m_client->createSessionAk(5, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(2));
    sessions.clear();
    // The signal reuses the cseq of the open request for target 5. Apart from that number it looks
    // like the first signal of this test, which did add its session.
    QVERIFY(m_router->sendSignal(m_router->requests().last().cseq, FakeYacpRouter::sessionStateXer(77, 950, "active")));
    QTRY_COMPARE(acp.size(), 5);
    QVERIFY(m_client->ownSessions().isEmpty());
    QVERIFY(sessions.isEmpty());
}

void TestYacpClient::brokenPayloads_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line");
    const QByteArray answer = FakeYacpRouter::encode(
        "<YAcpPDU><cseq>5</cseq><data><response><create-session><resource><id>900</id></resource></create-session>"
        "</response></data></YAcpPDU>");
    // Pins the layout: the next row cuts after eight bytes and expects the error at byte 7, which
    // holds only while the encoding has this size.
    QCOMPARE(answer.size(), 17);
    const QByteArray signal = FakeYacpRouter::encode(
        "<YAcpPDU><cseq>90</cseq><data><signal>" + FakeYacpRouter::sessionStateXer(77, 904, "active")
        + "</signal></data></YAcpPDU>");
    // The number in brackets is 1 where the payload ends too early and 2 where its bytes cannot
    // form an accepted PDU.
    QTest::newRow("half an answer") << answer.left(8) << "pdu broken encoding at byte 7 (1)";
    QTest::newRow("half a signal") << signal.left(signal.size() / 2) << "pdu broken encoding at byte 14 (1)";
    // The byte ff opens a tag of several bytes, and each further ff says that more follow, so the
    // tag is still unfinished when the three bytes of the PDU run out.
    QTest::newRow("tag beyond its PDU") << QByteArray("\x30\x03\xff\xff\xff") << "pdu broken encoding at byte 2 (2)";
    // Found by fuzzing: the runtime's CHOICE decoder looped for ever on the end of this
    // indefinite length, in the GUI thread.
    QTest::newRow("indefinite CHOICE without its end") << QByteArray::fromHex("300b800100a106a08080000001")
                                                       << "pdu broken encoding at byte 7 (2)";
    // Length byte 80 with two zero bytes at the end is the indefinite form of the same answer. BER
    // permits it, but the client refuses it at the very first byte.
    QByteArray indefinite = answer;
    indefinite[1] = char(0x80);
    QTest::newRow("indefinite PDU length") << indefinite + QByteArray(2, '\0') << "pdu broken encoding at byte 0 (2)";
    // 100 nested constructed values under the PDU: refused at the 65th level.
    QByteArray deep = tlv(char(0xa0), QByteArray());
    // Header sizes, outermost first, because each new wrapper is prepended. They are collected
    // because they differ, so the offset cannot be a plain multiple.
    QList<int> headers;
    for (int i = 0; i < 99; ++i) {
        const int before = deep.size();
        deep = tlv(char(0xa0), deep);
        // The growth is the size of the header just added: 2 bytes while the content is below 128,
        // then 4. The 64 innermost values have short headers and the 36 around them long ones.
        headers.prepend(deep.size() - before);
    }
    const int inner = deep.size();
    deep = tlv(0x30, deep);
    // The PDU's own header and those of the 63 levels below it come before the refused one.
    int offset = deep.size() - inner;
    // Worked through: 4 bytes for the PDU, 36 headers of 4 and 27 of 2 make 4 + 144 + 54 = 202,
    // where the refused value starts.
    for (int i = 0; i < 63; ++i)
        offset += headers.at(i);
    QTest::newRow("nested too deep") << deep << QStringLiteral("pdu broken encoding at byte %1 (2)").arg(offset);
}

// A payload that is no whole PDU: logged, nothing applied, and the connection dropped (the
// router is out of step); the reconnect timer dials again.
void TestYacpClient::brokenPayloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, line);
    connectClient();
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);
    QSignalSpy state(m_client, &YACPClient::connectionStateChanged);
    // Measures how long the refusal takes, as a decoder that spins on bad input would hold up the
    // thread that runs the client.
    QElapsedTimer clock;
    clock.start();
    // sendRaw() passes the bytes on without encoding them; the module would not produce such
    // payloads.
    QVERIFY(m_router->sendRaw(payload));
    QTRY_VERIFY2(lines(*m_log).contains(line), qPrintable(lines(*m_log).join('\n')));
    QVERIFY(lines(*m_log).contains("Connection dropped after a broken PDU"));
    QTRY_COMPARE(m_router->clientCount(), 0);
    QVERIFY(state.contains({QVariant(false)}));
    // The half signal would have raised acpStateChanged had any part of it been applied.
    QVERIFY(acp.isEmpty());
    QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(5000), "the payload took seconds to refuse");
    // One row is enough to show recovery; waiting for the reconnect timer in each would only make
    // the test slower.
    if (QByteArray(QTest::currentDataTag()) == "indefinite CHOICE without its end") {
        // Dialled again by the reconnect timer; the next PDU is read as usual.
        QTRY_COMPARE_WITH_TIMEOUT(m_router->clientCount(), 1, TestSupport::ScaledMs(15000));
        QTRY_VERIFY(m_client->isConnected());
        QVERIFY(m_router->sendSignal(91, FakeYacpRouter::sessionStateXer(77, 904, "active")));
        QTRY_COMPARE(acp.size(), 1);
        // No new greeting is sent after the redial, yet the session counts as own: the client
        // keeps owner id 77 across the lost connection. The list holds nothing from the broken
        // payload either.
        QCOMPARE(m_client->ownSessions(), QVector<qint64> {904});
    }
}


// Answers whose cseq the client would negate to find the request: the most negative qint64
// must neither be negated (undefined behaviour) nor match anything.
void TestYacpClient::extremeSequenceNumbers()
{
    connectClient();
    m_client->createSessionAk(4, QString(), QString(), -1, 0, true);
    QVERIFY(m_router->waitForRequests(1));
    // The value that a wrong match would replace or remove, noted before the extreme numbers
    // arrive.
    const qint64 pending = -m_router->requests().last().cseq;
    QCOMPARE(m_client->targetSessions().value(4), pending);
    QSignalSpy changed(m_client, &YACPClient::resourceChanged);
    QSignalSpy acp(m_client, &YACPClient::acpStateChanged);
    QSignalSpy sessions(m_client, &YACPClient::acpSessionListChanged);
    // One payload for each path that looks up a request by number: the create answer, the
    // disconnect answer and the session signal.
    for (const QByteArray& xer :
         {QByteArray("<response><create-session><resource><id>900</id></resource></create-session></response>"),
          QByteArray("<response><disconnect-session><success/></disconnect-session></response>"),
          "<signal>" + FakeYacpRouter::sessionStateXer(77, 905, "active") + "</signal>"}) {
        // Encoded with an ordinary cseq of 1 first; withCseq2p63() then swaps the number in the
        // finished bytes.
        const QByteArray der = FakeYacpRouter::encode("<YAcpPDU><cseq>1</cseq><data>" + xer + "</data></YAcpPDU>");
        QVERIFY(!der.isEmpty());
        QVERIFY(m_router->sendRaw(withCseq2p63(der)));
    }
    // The signal is the last of the three, so its arrival shows that both answers have been dealt
    // with.
    QTRY_COMPARE(acp.size(), 1);
    // The largest qint64 is 9223372036854775807, one short of the negated value, which is why this
    // number has no counterpart to search for.
    QTRY_VERIFY(lines(*m_log).contains("cseq=-9223372036854775808, response, pr=7"));
    QCOMPARE(m_client->targetSessions().value(4), pending);
    QVERIFY(changed.isEmpty());
    // No pending request matches, so the signal is treated as any other own session and 905 is
    // added.
    QCOMPARE(sessionChanges(sessions), QList<qlonglong> {905});
    // An extreme number is still a whole PDU, so unlike the payloads in brokenPayloads() it does
    // not cost the connection.
    QVERIFY(m_client->isConnected());
}

void TestYacpClient::connectionLifecycle()
{
    // Dialling a port nobody listens on: one disconnection line, then quiet retries.
    const quint16 port = closedPort();
    YACPClient client(nullptr, QStringLiteral("127.0.0.1"), port, QStringLiteral("127.0.0.1"), 0);
    QSignalSpy log(&client, &YACPClient::logMsg);
    QSignalSpy lost(&client, &YACPClient::netDisconnected);
    QSignalSpy state(&client, &YACPClient::connectionStateChanged);
    QSignalSpy stopped(&client, &YACPClient::stopped);
    // Reads true before the first dial; it turns false only when an attempt has failed. A true
    // here is therefore no proof of a connection.
    QVERIFY(client.isConnected());
    client.start();
    // The first start() has nothing to end, so stopped is not emitted; the later start() on a
    // running client does emit it.
    QCOMPARE(stopped.size(), 0);
    QTRY_COMPARE(state.size(), 1);
    QCOMPARE(lost.size(), 1);
    // The short form when the socket has neither end, else local end first.
    QCOMPARE(log.size(), 1);
    QVERIFY2(QRegularExpression("^Disconnected( \\S*:\\d+ from \\S*:\\d+)?$").match(lines(log).first()).hasMatch(),
             qPrintable(lines(log).first()));
    QVERIFY(!client.isConnected());
    // Starting again with false emits no stopped either, in contrast to the plain start() further
    // down.
    client.start(false);
    QCOMPARE(stopped.size(), 0);

    // The reconnect timer finds the router once it listens.
    FakeYacpRouter router;
    QVERIFY(router.start(port));
    // The dial has to wait for the reconnect timer, so the limit is longer than the usual one of
    // QTRY and is scaled for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), TestSupport::ScaledMs(15000));
    QTRY_COMPARE(router.clientCount(), 1);
    // The retries that failed in the meantime added no further netDisconnected.
    QCOMPARE(lost.size(), 1);
    QVERIFY(lines(log).contains("Timer reconnect..."));
    // The first argument of logMsg is 5 for this line.
    QCOMPARE(log.at(lines(log).indexOf("Timer reconnect...")).at(0).toInt(), 5);

    // A lost connection is reported once and dialled again by the reconnect timer.
    router.stop();
    QTRY_COMPARE(lost.size(), 2);
    // Here the socket had both ends, so the long form is due: the client's own end first, then the
    // router's with its known port.
    QVERIFY2(lines(log).last().startsWith(QString("Disconnected 127.0.0.1:")) && lines(log).last().endsWith(QString(" from 127.0.0.1:%1").arg(port)),
             qPrintable(lines(log).last()));
    // The same port again, since the client keeps dialling the address it was built with.
    QVERIFY(router.start(port));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), TestSupport::ScaledMs(15000));
    QTRY_COMPARE(router.clientCount(), 1);
    QCOMPARE(lost.size(), 2);
    router.stop();
    QTRY_COMPARE(lost.size(), 3);
    QVERIFY(router.start(port));
    // Called while the client is waiting to redial: it ends the running state, hence one stopped,
    // and dials anew.
    client.start();
    QCOMPARE(stopped.size(), 1);
    QTRY_COMPARE(router.clientCount(), 1);
    client.stop();
    // The second stopped comes from stop() itself and is there as soon as the call returns; the
    // router notices the closed socket later, so that check has to wait.
    QCOMPARE(stopped.size(), 2);
    QTRY_COMPARE(router.clientCount(), 0);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its signals and slots to be known.
ZEDI_TEST_GUILESS_MAIN(TestYacpClient)
#include "tst_yacpclient.moc"
