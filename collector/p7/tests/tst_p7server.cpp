// The P7 server with a terminal played by the test: announcements and answers over UDP on
// 127.0.0.1, uploads and pushes over TPKT, against an embedded database restored and patched.
#include <QDir>
#include "testsupport/timeoutscale.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"
#include <QUdpSocket>

#include <memory>
#include <sys/mount.h>
#include <unistd.h>


#include "archive/ziparchive.h"
#include "cp7server.h"
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "p7outgoingsaver.h"
#include "protocols/p7/p7protocol.h"
#include "transport/qtpktclienttransport.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"
#include "netnstest.h"

using namespace P7Protocol;

namespace {

const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_p7_system_elements (p7_hard_id, se_type_id) values (77, 900)",
    "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (900, '10.9.8.101', '10.9.8.130')",
    "update db_options set int_value = 0 where option_name = 'HARDCONFIG_IP_IGNORE'",
    // Element 510 on 127.0.0.1 with a stored configuration, hardware id 6.
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (510, 900, 'G2')",
    "insert into tb_ip_address (host_id, host_ip) values (510, '127.0.0.1')",
    "insert into tb_gw_configs (host_id, cross_id, conf_version, conf_cfg) values (510, 6, 0, null)",
};

quint16 freePort(bool tcp)
{
    return tcp ? FreeTcpPort() : FreeUdpPort();
}

QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

} // namespace

class TestP7Server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadThenPush();
    void announcementCases_data();
    void announcementCases();
    void refusedUploads_data();
    void refusedUploads();
    void foreignNetworkIgnored();
    void receiveReadyOnlyFromItsTerminal();
    void autocreationRateLimited();
    void clientBudgetRenewedByTraffic();
    void autocreationGlobalLimit();
    void hashKeysAndRemoval();
    void zeroConfigRetriesAfterFailedSet();
    void zeroConfigSearchLeavesTheServerAnswering();
    void terminalServerRoad();

private:
    bool startServer();
    bool databaseOpened();
    // Sends an announcement from the terminal socket and waits for the answer.
    bool announce(quint8 hrdtype, quint16 hid, quint32 seIP, quint32 ver, quint64 hash, P7_ANONCE_ANS_PACKET_CL* ans,
                  int timeoutMs = 3000);
    bool receiveDatagram(QUdpSocket& socket, QByteArray* payload, int timeoutMs);
    // One TR message from the uploader and its TR status.
    bool exchange(QTPKTClientTransport& c, const QByteArray& packet, P7_TR_STATUS_PACKET* status);
    std::unique_ptr<QTPKTClientTransport> connectUploader();
    bool logHas(const QString& part) const;
    void runAll(const QStringList& statements);

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<CZURVDatabase> m_db;
    std::unique_ptr<cp7server> m_server;
    std::unique_ptr<QUdpSocket> m_terminal;
    QStringList m_log;
    quint16 m_announcePort = 0;
    quint16 m_transferPort = 0;
    quint16 m_terminalPort = 0;
    quint32 m_reqId = 100;
};

void TestP7Server::initTestCase()
{
    qRegisterMetaType<QHostAddress>();
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
}

void TestP7Server::init()
{
    m_file = m_dir.filePath(QStringLiteral("p7-%1.fdb").arg(QTest::currentTestFunction()));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("scanner"))));
    QVERIFY2(m_db->open(), qPrintable(m_db->lastError().text()));
    runAll(Fixture);
    m_log.clear();
    m_announcePort = freePort(false);
    m_terminalPort = freePort(false);
    m_transferPort = freePort(true);
    m_terminal.reset(new QUdpSocket);
    QVERIFY(m_terminal->bind(QHostAddress::LocalHost, m_terminalPort));
    m_server.reset(new cp7server);
    connect(m_server.get(), &cp7server::doLogMsg, this, [this](int, QString line) { m_log << line; });
    m_server->setPorts(m_announcePort, m_transferPort, m_terminalPort);
    m_server->setListenAddress(QHostAddress::LocalHost);
    m_server->setAllowedNetworks(QStringLiteral("127.0.0.0/8"));
    m_server->setWantedInterface(QStringLiteral("zqvnone0"));
    m_server->setOutgoingRetryInterval(100);
}

void TestP7Server::cleanup()
{
    m_server.reset();
    m_terminal.reset();
    m_db.reset();
    QFile::remove(m_file);
}

void TestP7Server::runAll(const QStringList& statements)
{
    for (const QString& statement : statements)
        QVERIFY2(FbTest::runStatement(m_db.get(), statement), qPrintable(statement + ": " + m_db->lastError().text()));
}

bool TestP7Server::startServer()
{
    return m_server->Start(m_db.get(), 0x1234, 0) && databaseOpened();
}

bool TestP7Server::databaseOpened()
{
    // The server's connection opens beside its thread.
    return QTest::qWaitFor([this] { return logHas(QStringLiteral("DB7: DB: HostId is")); }, TestSupport::ScaledMs(20000));
}

bool TestP7Server::logHas(const QString& part) const
{
    for (const QString& line : m_log)
        if (line.contains(part))
            return true;
    return false;
}

bool TestP7Server::receiveDatagram(QUdpSocket& socket, QByteArray* payload, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!socket.hasPendingDatagrams()) {
            QTest::qWait(10);
            continue;
        }
        QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(datagram.data(), datagram.size());
        return SplitDatagram(datagram, *payload);
    }
    return false;
}

bool TestP7Server::announce(quint8 hrdtype, quint16 hid, quint32 seIP, quint32 ver, quint64 hash,
                            P7_ANONCE_ANS_PACKET_CL* ans, int timeoutMs)
{
    P7_ANONCE_PACKET rec;
    rec.reqID = ++m_reqId;
    rec.hrdtype = hrdtype;
    rec.hID = hid;
    rec.seIP = seIP;
    rec.confVer = ver;
    rec.confHash = hash;
    QByteArray datagram;
    rec.Write(datagram);
    m_terminal->writeDatagram(datagram, QHostAddress::LocalHost, m_announcePort);
    QByteArray payload;
    if (!receiveDatagram(*m_terminal, &payload, timeoutMs))
        return false;
    return P7_ANONCE_ANS_PACKET_CL::Read(payload, *ans) && ans->reqID == rec.reqID;
}

std::unique_ptr<QTPKTClientTransport> TestP7Server::connectUploader()
{
    std::unique_ptr<QTPKTClientTransport> c(new QTPKTClientTransport);
    QSignalSpy connected(c.get(), &QTPKTClientTransport::ServerConnected);
    c->Connect(QHostAddress::LocalHost, m_transferPort, false);
    if (!c->IsConnected() && !connected.wait(3000))
        return nullptr;
    return c;
}

bool TestP7Server::exchange(QTPKTClientTransport& c, const QByteArray& packet, P7_TR_STATUS_PACKET* status)
{
    QSignalSpy received(&c, &QTPKTClientTransport::ServerDataReceived);
    c.Send(packet);
    if (!received.wait(5000))
        return false;
    return P7_TR_STATUS_PACKET::Read(received.first().first().toByteArray(), *status);
}

namespace {

QByteArray operation(quint8 op, quint32 reqId, quint32 seId)
{
    P7_TR_OPERATION_PACKET rec;
    rec.operation = op;
    rec.reqID = reqId;
    rec.seID = seId;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QByteArray chunk(quint32 reqId, quint32 seId, quint32 no, quint32 szAll, const QByteArray& data)
{
    P7_TR_DATA_PACKET rec;
    rec.reqID = reqId;
    rec.seID = seId;
    rec.no = no;
    rec.noAll = szAll / P7ChunkSize;
    rec.szAll = szAll;
    rec.data = data;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace

// The road of a new terminal: created by its first announcement, uploads its configuration,
// is synchronized; a newer stored version is then pushed to it and applied.
void TestP7Server::uploadThenPush()
{
    QVERIFY(startServer());
    QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("P7S: ZERO CONFIG - zqvnone0 not found")), TestSupport::ScaledMs(10000));
    QSignalSpy created(m_server.get(), &cp7server::NewSEAutocreated);
    P7_ANONCE_ANS_PACKET_CL ans;
    QVERIFY2(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 0, 0, &ans), qPrintable(m_log.join('\n')));
    QVERIFY(logHas(QStringLiteral("-> AUTOCREATE [unknown SE]")));
    QVERIFY(logHas(QStringLiteral("createSEByAutoconf [from=127.0.0.1:")));
    QCOMPARE(created.size(), 1);
    const int seId = created.first().first().toInt();
    QCOMPARE(int(ans.seID), seId);
    QCOMPARE(ans.confStatus, quint8(P7_CONF_UPLOAD));
    QCOMPARE(QHostAddress(ans.seIP), QHostAddress("10.9.8.50"));
    QCOMPARE(ans.srvPrio, quint8(0x34));
    QCOMPARE(ans.portTCP, m_transferPort);
    const quint32 reqId = ans.reqID;

    // Upload of 2500 bytes in chunks of 1024, 1024 and 452.
    const QByteArray config = pattern(2500);
    auto c = connectUploader();
    QVERIFY(c);
    P7_TR_STATUS_PACKET st;
    QVERIFY(exchange(*c, operation(P7_OP_BEGIN, reqId, quint32(seId)), &st));
    QCOMPARE(st.status, quint8(P7_TR_IN_PROGRESS));
    for (int no = 0; no < 3; ++no) {
        QVERIFY(exchange(*c, chunk(reqId, quint32(seId), quint32(no), 2500, config.mid(no * 1024, 1024)), &st));
        QCOMPARE(st.status, quint8(P7_TR_IN_PROGRESS));
        QCOMPARE(st.progress, quint32(qMin(2500, (no + 1) * 1024)));
    }
    QVERIFY(exchange(*c, operation(P7_OP_END, reqId, quint32(seId)), &st));
    QCOMPARE(st.status, quint8(P7_TR_SAVED));
    QByteArray payload;
    QVERIFY(receiveDatagram(*m_terminal, &payload, 3000));
    P7_APPLY_ANS_PACKET apply;
    QVERIFY(P7_APPLY_ANS_PACKET::Read(payload, apply));
    QCOMPARE(int(apply.seID), seId);
    QCOMPARE(apply.confVer, quint32(1));
    QCOMPARE(FbTest::firstValue(m_db.get(), "select conf_version from tb_gw_configs where host_id = ?", {seId}).toInt(), 1);
    c->Close(true);

    // The next announcement with that version and hash is synchronized.
    QVERIFY(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 1, apply.confHash, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_SYNCHRONIZED));
    QVERIFY(logHas(QStringLiteral("-> config synchronized")));

    // Version 2 saved elsewhere; the database status empties the cache.
    int version = 0;
    quint64 hash = 0;
    const QByteArray v2 = pattern(2048);
    QVERIFY(m_db->saveGWConfig(v2, uint(seId), 0, &version, &hash));
    QCOMPARE(version, 2);
    P3Protocol::P3DBStatus status;
    status.state = P3Protocol::dbsConnected;
    m_server->onDbStatus(status);
    QVERIFY(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 1, apply.confHash, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_DOWNLOAD));
    QVERIFY(m_server->hasOutgoing(seId));

    // The terminal waits on a TCP port and acknowledges each message with status 1.
    QTPKTServerTransport terminalTcp;
    QVERIFY(terminalTcp.Listen(QHostAddress::LocalHost, 0, false));
    QByteArray received;
    QList<quint32> chunkNos;
    bool committed = false;
    connect(&terminalTcp, &QTPKTServerTransport::DataReceived, this, [&](QTcpSocket* client, QByteArray data) {
        P7_TR_STATUS_PACKET reply;
        reply.reqID = 4242;
        reply.seID = quint32(seId);
        reply.status = P7_TR_IN_PROGRESS;
        if (quint8(data.at(0)) == P7_TR_DATA) {
            P7_TR_DATA_PACKET d;
            QVERIFY(P7_TR_DATA_PACKET::Read(data, d));
            received += d.data;
            chunkNos << d.no;
            // A status naming another transfer is ignored by the saver.
            P7_TR_STATUS_PACKET stray = reply;
            stray.reqID = 1;
            stray.status = P7_TR_SAVED;
            QByteArray s;
            stray.Write(s);
            terminalTcp.Send(client, s);
        } else {
            P7_TR_OPERATION_PACKET op;
            QVERIFY(P7_TR_OPERATION_PACKET::Read(data, op));
            QCOMPARE(op.reqID, quint32(4242));
            if (op.operation == P7_OP_END) {
                committed = true;
                reply.status = P7_TR_SAVED;
            }
        }
        QByteArray packet;
        reply.Write(packet);
        terminalTcp.Send(client, packet);
    });
    P7_RECEIVE_READY_PACKET rr;
    rr.reqID = 4242;
    rr.seID = quint32(seId);
    rr.rcvPort = terminalTcp.serverPort();
    QByteArray datagram;
    rr.Write(datagram);
    m_terminal->writeDatagram(datagram, QHostAddress::LocalHost, m_announcePort);
    QVERIFY(receiveDatagram(*m_terminal, &payload, 5000));
    QVERIFY(committed);
    QCOMPARE(received, v2);
    QCOMPARE(chunkNos, (QList<quint32>{0, 1}));
    QVERIFY(P7_APPLY_ANS_PACKET::Read(payload, apply));
    QCOMPARE(apply.confVer, quint32(2));
    QCOMPARE(apply.confHash, hash);
    QCOMPARE(apply.reqID, quint32(4242));
    QTRY_VERIFY(!m_server->hasOutgoing(seId));
}

// Lookups, the cache, the database state and the address of a terminal that has none.
void TestP7Server::announcementCases_data()
{
    QTest::addColumn<quint8>("hrdtype");
    QTest::addColumn<quint32>("seIP");
    QTest::addColumn<bool>("regenerating");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("address 0 is the sender's") << quint8(77) << quint32(0) << false << true
                                               << "seip=127.0.0.1,ver=4294967295,hash=0] -> SE EXISTS WITH CONF [se_id=510, conf_ver=0";
    QTest::newRow("unknown hardware type") << quint8(78) << quint32(0x0A090832) << false << false
                                           << "-> IGNORE [unknown hardware type]";
    QTest::newRow("database regenerating") << quint8(77) << quint32(0x0A090832) << true << false
                                           << "-> IGNORE [DB is unaccessible]";
}

void TestP7Server::announcementCases()
{
    QFETCH(quint8, hrdtype);
    QFETCH(quint32, seIP);
    QFETCH(bool, regenerating);
    QFETCH(bool, answered);
    QFETCH(QString, logLine);
    QVERIFY(startServer());
    if (regenerating) {
        P3Protocol::P3DBStatus status;
        status.state = P3Protocol::dbsRegeneration;
        status.detail = 0;
        m_server->onDbStatus(status);
    }
    P7_ANONCE_ANS_PACKET_CL ans;
    P7_ANONCE_PACKET rec;
    rec.reqID = 7;
    rec.hrdtype = hrdtype;
    rec.hID = 6;
    rec.seIP = seIP;
    QByteArray datagram;
    rec.Write(datagram);
    // 12 payload bytes only: no version, no hash.
    datagram.truncate(P7HeadSize + 12);
    m_terminal->writeDatagram(datagram, QHostAddress::LocalHost, m_announcePort);
    QByteArray payload;
    QCOMPARE(receiveDatagram(*m_terminal, &payload, answered ? 3000 : 500), answered);
    QVERIFY2(logHas(logLine), qPrintable(m_log.join('\n')));
}

// Commits that do not hold the whole configuration, and messages of no registration.
void TestP7Server::refusedUploads_data()
{
    QTest::addColumn<QList<int>>("chunkNos");   // chunk numbers sent, 1024 bytes each
    QTest::addColumn<int>("fullSize");
    QTest::addColumn<int>("reqIdOffset");
    QTest::addColumn<int>("failingStep");        // -1: only the commit fails
    QTest::newRow("short commit") << QList<int>{0} << 2500 << 0 << -1;
    QTest::newRow("gap between chunks") << QList<int>{0, 2} << 3072 << 0 << -1;
    QTest::newRow("above the size cap") << QList<int>{0} << 5000 << 0 << 1;
    QTest::newRow("other request id") << QList<int>{} << 0 << 1 << 0;
}

void TestP7Server::refusedUploads()
{
    QFETCH(QList<int>, chunkNos);
    QFETCH(int, fullSize);
    QFETCH(int, reqIdOffset);
    QFETCH(int, failingStep);
    m_server->setMaxConfigSize(4096);
    QVERIFY(startServer());
    P7_ANONCE_ANS_PACKET_CL ans;
    QVERIFY(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 0, 0, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_UPLOAD));
    const quint32 reqId = ans.reqID + quint32(reqIdOffset);
    auto c = connectUploader();
    QVERIFY(c);
    QList<QByteArray> steps{operation(P7_OP_BEGIN, reqId, ans.seID)};
    for (int no : chunkNos)
        steps << chunk(reqId, ans.seID, quint32(no), quint32(fullSize), pattern(1024));
    steps << operation(P7_OP_END, reqId, ans.seID);
    for (int i = 0; i < steps.size(); ++i) {
        P7_TR_STATUS_PACKET st;
        QVERIFY(exchange(*c, steps[i], &st));
        const bool last = i == steps.size() - 1;
        const quint8 expected = (i == failingStep || last) ? quint8(P7_TR_FAILED) : quint8(P7_TR_IN_PROGRESS);
        QCOMPARE(st.status, expected);
        if (i == failingStep)
            break;
    }
    QCOMPARE(FbTest::firstValue(m_db.get(), "select max(conf_version) from tb_gw_configs where host_id = ?", {ans.seID}).toInt(), 0);
}

void TestP7Server::foreignNetworkIgnored()
{
    m_server->setAllowedNetworks(QStringLiteral("10.0.0.0/8"));
    QVERIFY(startServer());
    QSignalSpy created(m_server.get(), &cp7server::NewSEAutocreated);
    P7_ANONCE_ANS_PACKET_CL ans;
    QVERIFY(!announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 0, 0, &ans, 500));
    QVERIFY(logHas(QStringLiteral("receive [from=127.0.0.1:%1] -> IGNORE [network not allowed]").arg(m_terminalPort)));
    QCOMPARE(created.size(), 0);
}

// A push is started only by the terminal it was prepared for.
void TestP7Server::receiveReadyOnlyFromItsTerminal()
{
    runAll({"update tb_gw_configs set conf_version = 3, conf_cfg = 'abc' where host_id = 510"});
    QVERIFY(startServer());
    P7_ANONCE_ANS_PACKET_CL ans;
    QVERIFY(announce(77, 6, QHostAddress("127.0.0.1").toIPv4Address(), 1, 1, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_DOWNLOAD));
    p7OutgoingSaver* saver = m_server->outgoing(510);
    QVERIFY(saver);
    QUdpSocket other;
    if (!other.bind(QHostAddress("127.0.0.2"), 0))
        QSKIP("127.0.0.2 cannot be bound here");
    P7_RECEIVE_READY_PACKET rr;
    rr.reqID = 9;
    rr.seID = 510;
    rr.rcvPort = 1;
    QByteArray datagram;
    rr.Write(datagram);
    other.writeDatagram(datagram, QHostAddress::LocalHost, m_announcePort);
    QTRY_VERIFY(logHas(QStringLiteral(" ignore Receive READY MSG [from=127.0.0.2:")));
    QCOMPARE(saver->reqId(), -1);
    // The right terminal starts it; nobody listens on port 1, so it ends unreachable.
    m_terminal->writeDatagram(datagram, QHostAddress::LocalHost, m_announcePort);
    QTRY_COMPARE(saver->reqId(), 9);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->hasOutgoing(510), TestSupport::ScaledMs(5000));
    QByteArray payload;
    QVERIFY(!receiveDatagram(*m_terminal, &payload, 200)); // no apply answer
}

void TestP7Server::autocreationRateLimited()
{
    QVERIFY(startServer());
    P7_ANONCE_ANS_PACKET_CL ans;
    // A loopback address is refused by the creation: no answer, and the repeat is not tried.
    QVERIFY(!announce(77, 9, QHostAddress("127.0.0.5").toIPv4Address(), 0, 0, &ans, 300));
    QVERIFY(logHas(QStringLiteral("createSEByAutoconf")));
    QVERIFY(!logHas(QStringLiteral("[too frequent]")));
    QVERIFY(!announce(77, 9, QHostAddress("127.0.0.5").toIPv4Address(), 0, 0, &ans, 300));
    QVERIFY(logHas(QStringLiteral("-> IGNORE [too frequent]")));
    // Another device is not held back.
    QVERIFY(announce(77, 10, QHostAddress("10.9.8.60").toIPv4Address(), 0, 0, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_UPLOAD));
}

// A client whose transfer keeps talking keeps its connection; a silent one, and one that only
// sends messages of no registered transfer, are closed.
void TestP7Server::clientBudgetRenewedByTraffic()
{
    m_server->setClientTiming(800, 100);
    QVERIFY(startServer());
    P7_ANONCE_ANS_PACKET_CL ans;
    QVERIFY(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 0, 0, &ans));
    QCOMPARE(ans.confStatus, quint8(P7_CONF_UPLOAD));
    const quint32 reqId = ans.reqID, seId = ans.seID;
    auto busy = connectUploader();
    auto silent = connectUploader();
    auto noisy = connectUploader();
    QVERIFY(busy && silent && noisy);
    QSignalSpy busyDown(busy.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy silentDown(silent.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy noisyDown(noisy.get(), &QTPKTClientTransport::ServerDisconnected);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) {
        P7_TR_STATUS_PACKET st;
        QVERIFY(exchange(*busy, operation(P7_OP_BEGIN, reqId, seId), &st));
        QCOMPARE(st.status, quint8(P7_TR_IN_PROGRESS));
        if (noisyDown.isEmpty()) {
            noisy->Send(operation(P7_OP_BEGIN, 1, 1));
            noisy->Send(QByteArray(1, char(0x7f)));
        }
        QTest::qWait(100);
    }
    QVERIFY(silentDown.size() > 0 || silentDown.wait(2000));
    QVERIFY(noisyDown.size() > 0 || noisyDown.wait(2000));
    QCOMPARE(busyDown.size(), 0);
}

// Distinct hardware ids pass the per-device limit, not the global one: ten new elements a
// minute, the rest refused and counted in one line.
void TestP7Server::autocreationGlobalLimit()
{
    QVERIFY(startServer());
    QSignalSpy created(m_server.get(), &cp7server::NewSEAutocreated);
    P7_ANONCE_ANS_PACKET_CL ans;
    for (int i = 0; i < 14; ++i)
        announce(77, quint16(40 + i), QHostAddress(QStringLiteral("10.9.8.%1").arg(60 + i)).toIPv4Address(), 0, 0, &ans, 300);
    QCOMPARE(created.size(), int(cp7server::AutocreatePerMinute));
    QCOMPARE(m_log.filter(QStringLiteral("IGNORE [more than 10 new elements a minute]")).size(), 1);
    // The next window (here at once): the count of those refused, and creation again.
    m_server->setAutocreateWindow(1);
    QVERIFY(announce(77, 70, QHostAddress("10.9.8.90").toIPv4Address(), 0, 0, &ans));
    QCOMPARE(created.size(), int(cp7server::AutocreatePerMinute) + 1);
    QVERIFY2(logHas(QStringLiteral("createSEByAutoconf -> 4 new elements refused in the last minute")), qPrintable(m_log.join('\n')));
}

void TestP7Server::hashKeysAndRemoval()
{
    cp7hash cache;
    QCOMPARE(cp7hash::hardwareKey(16, 5), 16 * 65536 + 5);
    for (int i = 0; i < 3; ++i) {
        auto* r = new SP7SEConf;
        r->seId = i < 2 ? 1 : 2;
        cache.insert(i, r);
    }
    cache.insert(0, new SP7SEConf); // replaces and frees
    cache.find(0)->seId = 1;
    cache.removeSE(1);
    QCOMPARE(cache.size(), 1);
    QVERIFY(cache.find(2));
}

// A selected address that cannot be set (here: the alias label is too long for the kernel)
// is selected and tried again on the next ticks, not given up.
void TestP7Server::zeroConfigRetriesAfterFailedSet()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP("link", "set", "lo", "up");
    // Its name starts with "bond0", so the selector prefers it to the other end of the pair.
    const QString link = QStringLiteral("bond0longnam1");
    ZEROCONF_IP("link", "add", link, "type", "veth", "peer", "name", "zqvp0");
    ZEROCONF_IP("link", "set", "zqvp0", "up");
    m_server->setWantedInterface(link);
    m_server->setZeroConfigTiming(200, 10, 10);
    QVERIFY(startServer());
    // down: no running link to take
    QTRY_COMPARE_WITH_TIMEOUT(m_server->zeroConfigState(), 0, TestSupport::ScaledMs(10000));
    ZEROCONF_IP("link", "set", link, "up");
    const QString failed = QStringLiteral("P7S: ZERO CONFIG - can not set IP=169.254.1.");
    QTRY_VERIFY2_WITH_TIMEOUT(m_log.filter(failed).size() >= 2, qPrintable(m_log.filter("ZERO").join(QLatin1Char('\n'))), TestSupport::ScaledMs(10000));
    QCOMPARE(m_server->zeroConfigState(), 2);
}

// The ARP waits of the address search do not hold the collector's main thread: the server
// answers a terminal's announcement while it probes, at the start and again in the search that
// follows the link's return. Stopped during a search, the server ends it at once.
void TestP7Server::zeroConfigSearchLeavesTheServerAnswering()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP("link", "set", "lo", "up");
    m_terminal.reset(new QUdpSocket);
    QVERIFY(m_terminal->bind(QHostAddress::LocalHost, m_terminalPort));
    ZEROCONF_BOND0_PAIR_UP();
    m_server->setWantedInterface(QStringLiteral("bond0"));
    // Three probes 1 s apart and three announcements 700 ms apart: a search of 5.1 s.
    m_server->setZeroConfigTiming(200, 1000, 700);
    const QString selected = QStringLiteral("P7S: ZERO CONFIG - IP=169.254.1.53 selected"); // priority 0x1234
    QVERIFY(startServer());
    for (int round = 1; round <= 2; ++round) {
        if (round == 2) {
            ZEROCONF_IP("link", "set", "peer0", "down");
            QTRY_VERIFY2_WITH_TIMEOUT(!m_log.filter(QStringLiteral("ZERO CONFIG - INTERFACE DOWN [bond0]")).isEmpty(),
                                      qPrintable(m_log.join(QLatin1Char('\n'))), TestSupport::ScaledMs(10000));
            ZEROCONF_IP("link", "set", "peer0", "up");
            QTRY_VERIFY_WITH_TIMEOUT(m_server->zeroConfigSelecting() &&
                                         ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond0")),
                                     TestSupport::ScaledMs(10000));
        }
        QVERIFY(m_server->zeroConfigSelecting());
        const int zeroConfigLines = m_log.filter(QStringLiteral("ZERO CONFIG")).size();
        P7_ANONCE_ANS_PACKET_CL ans;
        QVERIFY2(announce(77, 5, QHostAddress("10.9.8.50").toIPv4Address(), 0, 0, &ans, TestSupport::ScaledMs(3000)),
                 qPrintable(QStringLiteral("round %1: no answer during the search\n").arg(round) + m_log.join('\n')));
        QVERIFY2(m_server->zeroConfigSelecting(),
                 qPrintable(QStringLiteral("round %1: answered only after the search\n").arg(round) + m_log.join('\n')));
        QTRY_VERIFY2_WITH_TIMEOUT(m_log.count(selected) == round, qPrintable(m_log.join(QLatin1Char('\n'))),
                                  TestSupport::ScaledMs(20000));
        QCOMPARE(m_server->zeroConfigState(), 4);
        // One search at a time: the ticks during this one started none beside it.
        QCOMPARE(m_log.filter(QStringLiteral("ZERO CONFIG")).size(), zeroConfigLines + 1);
    }

    // A stop during a search: the probes end and no address is set.
    ZEROCONF_IP("link", "set", "peer0", "down");
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(QStringLiteral("P7S: ZERO CONFIG - INTERFACE DOWN [bond0] - REMOVE IP=169.254.1.53")) == 2,
                             TestSupport::ScaledMs(10000));
    ZEROCONF_IP("link", "set", "peer0", "up");
    QTRY_VERIFY_WITH_TIMEOUT(m_server->zeroConfigSelecting() &&
                                 ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond0")),
                             TestSupport::ScaledMs(10000));
    QElapsedTimer stopping;
    stopping.start();
    m_server->Stop();
    // Well short of the rest of the search.
    QVERIFY2(stopping.elapsed() < TestSupport::ScaledMs(1500), qPrintable(QString::number(stopping.elapsed())));
    QVERIFY(!m_server->zeroConfigSelecting());
    QTest::qWait(1500);
    QCOMPARE(m_log.count(selected), 2);
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.1.53")));
}

namespace {

bool WriteFileAt(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray ReadFileAt(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The real terminal server and this collector's P7 server in private network and mount
// namespaces: the first announcement creates the element, the terminal uploads its
// configuration and is then synchronized; a newer stored version is pushed and applied.
void TestP7Server::terminalServerRoad()
{
    if (!netns::Inside() && ::geteuid() != 0)
        QSKIP("needs root to make private network and mount namespaces");
    if (!netns::Inside()) {
        const netns::ChildRun run = netns::RunInNamespace(QTest::currentTestFunction(), QTest::currentDataTag(),
                                                          {QStringLiteral("--mount"), QStringLiteral("--net"),
                                                           QStringLiteral("--propagation"), QStringLiteral("private")});
        if (!run.skip.isEmpty())
            QSKIP(qPrintable(run.skip));
        if (!run.passed)
            qWarning().noquote() << run.output;
        QVERIFY2(run.passed, "the test failed inside its namespaces");
        return;
    }
    QVERIFY(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    ZEROCONF_IP("link", "set", "lo", "up");
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    ZEROCONF_IP("link", "set", "bond0", "up");
    ZEROCONF_IP("link", "set", "peer0", "up");
    // Hardware type 15, the terminal server, is mapped by the built-in database.

    // The collector side on its real ports; its own link-local address is not under test here.
    QTemporaryDir dir;
    auto path = [&](const QString& name) { return dir.filePath(name); };
    m_server.reset(new cp7server);
    connect(m_server.get(), &cp7server::doLogMsg, this, [this](int, QString line) { m_log << line; });
    m_server->setWantedInterface(QStringLiteral("zqvnone0"));
    QSignalSpy created(m_server.get(), &cp7server::NewSEAutocreated);
    QVERIFY(m_server->Start(m_db.get(), 1, 1));
    QVERIFY(databaseOpened());

    // The terminal server with fakes for the I2C tools, nmcli, power-off and the service manager.
    const QString program = QStringLiteral("zqv-terminal-server");
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), path(program)));
    QVERIFY(QFile::setPermissions(path(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray settings = "[MAIN]\nLogLevel=11\nMainInPort=37000\n[SNMP]\nAgentAddress=127.0.0.1:1\n";
    QVERIFY(WriteFileAt(path(program + ".conf"), settings));
    for (const char* folder : {"units", "ifcfg", "bin"})
        QVERIFY(QDir().mkpath(path(folder)));
    const QByteArray record = "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$0.calls\"\necho >> \"$0.calls\"\n";
    QVERIFY(WriteFileAt(path("bin/i2cset"), record + "exit 0\n", true));
    QVERIFY(WriteFileAt(path("bin/i2cget"), "#!/bin/sh\necho 0x0025\n", true));
    QVERIFY(WriteFileAt(path("nmcli"), record + "exit 0\n", true));
    QVERIFY(WriteFileAt(path("poweroff"), record + "exit 0\n", true));
    QVERIFY(WriteFileAt(path("poweroff-guard"), record + "exit 0\n", true));
    QVERIFY(WriteFileAt(path("systemctl"), "#!/bin/sh\nexit 3\n", true));
    QVERIFY(WriteFileAt(path("hostname"), "host-before\n"));
    QVERIFY(::mount(QFile::encodeName(path("poweroff-guard")).constData(), "/usr/sbin/poweroff", nullptr, MS_BIND, nullptr) == 0);
    QVERIFY(::mount(QFile::encodeName(path("hostname")).constData(), "/etc/hostname", nullptr, MS_BIND, nullptr) == 0);

    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", path("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", path("units"));
    env.insert("ZEDI_NMCLI", path("nmcli"));
    env.insert("ZEDI_POWEROFF", path("poweroff"));
    env.insert("ZEDI_IFCFG_DIR", path("ifcfg"));
    env.insert("PATH", path("bin") + ":/bin:/usr/bin");
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.setProgram(path(program));
    terminal.setArguments({QStringLiteral("--run")});
    terminal.start();
    QVERIFY(terminal.waitForStarted());
    auto explain = [&] { return m_log.join('\n').right(900).toLocal8Bit(); };
    // Waits with the event loop running: the collector answering the terminal lives in this thread.
    auto ended = [&] {
        if (terminal.state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(&terminal, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        return finished.wait(90000) || terminal.state() == QProcess::NotRunning;
    };

    // Created on the first announcement, with the announcing address.
    QTRY_VERIFY2_WITH_TIMEOUT(created.size() == 1, explain().constData(), TestSupport::ScaledMs(15000));
    const int seId = created.first().first().toInt();
    QVERIFY(logHas(QStringLiteral("-> AUTOCREATE [unknown SE]")));
    QVERIFY(logHas(QStringLiteral("P7S: createSEByAutoconf [from=169.254.15.37:50000,")));
    QCOMPARE(FbTest::firstValue(m_db.get(), "select host_ip from tb_ip_address where host_id = ?", {seId}).toString(),
             QStringLiteral("169.254.15.37"));

    // The terminal uploads what it has; its next announcement is synchronized, and it takes the
    // element's address and reboots (through its fake).
    QTRY_VERIFY2_WITH_TIMEOUT(logHas(QStringLiteral("status=3,rcv_sz=")), explain().constData(), TestSupport::ScaledMs(15000));
    QTRY_VERIFY2_WITH_TIMEOUT(logHas(QStringLiteral("-> config synchronized")), explain().constData(), TestSupport::ScaledMs(20000));
    // An answer that crosses the upload is not taken: the next announcement, 10 s on, is (the bound
    // leaves room for a loaded machine; the wait ends when the terminal does).
    if (!ended()) {
        // Test messages are cut short: the whole story goes to a file.
        QFile story(QDir::temp().filePath(QStringLiteral("p7road-%1.log").arg(QCoreApplication::applicationPid())));
        if (story.open(QIODevice::WriteOnly))
            story.write(terminal.readAll() + "\ncollector:\n" + m_log.join('\n').toLocal8Bit());
        QFAIL(qPrintable(QStringLiteral("the terminal never rebooted; logs in ") + story.fileName()));
    }
    QCOMPARE(terminal.exitCode(), 0);
    QVERIFY(ReadFileAt(path("poweroff.calls")).contains("--reboot"));
    QFile::remove(path("poweroff.calls"));

    // Version 2, saved by a control program, reaches the terminal with the next announcement.
    QByteArray archive;
    {
        const QFileDevice::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
        ZipArchive::CZipArchiveWriter zip;
        QVERIFY(zip.Open(path("v2.zip")));
        QVERIFY(zip.AddFile(program + ".conf", settings + "ConfVersion=2\n", rw, 0, false));
        // A form the position's GUI would take: the position refuses to apply an archive with any other.
        QVERIFY(zip.AddFile(QStringLiteral("uiConfiguration.ui"),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Panel</class>"
                            "<widget class=\"QWidget\" name=\"Panel\"/></ui>\n",
                            rw, 0, false));
        QVERIFY(zip.Close());
        archive = ReadFileAt(path("v2.zip"));
    }
    int version = 0;
    quint64 hash = 0;
    QVERIFY(m_db->saveGWConfig(archive, uint(seId), 0, &version, &hash));
    QCOMPARE(version, 2);
    P3Protocol::P3DBStatus connected;
    connected.state = P3Protocol::dbsConnected;
    m_server->onDbStatus(connected);
    terminal.start();
    QVERIFY(terminal.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logHas(QStringLiteral("-> config wrong [ver=2,")), explain().constData(), TestSupport::ScaledMs(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_log.filter(QStringLiteral(",seID=%1,ver=2,hash=%2]").arg(seId).arg(hash))
                                   .filter(QStringLiteral("send aplay CFG [to=169.254.15.37:50000,")).isEmpty(),
                              explain().constData(), TestSupport::ScaledMs(15000));

    // Applied: the terminal reboots through its fake and ends in order.
    QVERIFY2(ended(), terminal.readAll().right(900).constData());
    QCOMPARE(terminal.exitCode(), 0);
    QCOMPARE(ReadFileAt(path(program + ".conf")), settings + "ConfVersion=2\n");
    QVERIFY(ReadFileAt(path("poweroff.calls")).contains("--reboot"));
    QVERIFY(!QFile::exists(path("poweroff-guard.calls")));

    // isql-fb reads the stored version from the database file.
    m_server.reset();
    m_db.reset();
    const FbTest::ToolResult isql = FbTest::runTool(
        QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_file},
        QStringLiteral("select conf_version from tb_gw_configs where host_id = %1 order by conf_version;\n").arg(seId).toUtf8());
    QVERIFY2(isql.exitCode == 0, isql.output.constData());
    QVERIFY2(isql.output.simplified().endsWith("CONF_VERSION ============ 2"), isql.output.constData());
}

ZEDI_TEST_GUILESS_MAIN(TestP7Server)
#include "tst_p7server.moc"
