// The P3 server over real TPKT connections on 127.0.0.1. The scanner and the redundancy peer
// are replaced by signal spies and a directly connected resync handler.
#include <QtTest>
#include "testsupport/opendescriptors.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/testmain.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <sys/socket.h>

#include "cp3server.h"
#include "transport/listenerguard.h"
#include "p3testclient.h"
#include "protocols/p3/p3protocol.h"
#include "transport/tpktframe.h"

using namespace P3Protocol;

namespace {

// A database report in the connected state. Passed to onDbStatus, it turns the 11-byte code 4
// packet of a fresh server into the 68-byte one, and helloSequence reads the page size 16384 and
// the 1200 pages back from it.
P3DBStatus ConnectedDb()
{
    P3DBStatus s;
    s.state = dbsConnected;
    s.creationTime = 1700000000000ULL;
    s.pageSize = 16384;
    s.pages = 1200;
    s.nextTransaction = 55;
    return s;
}

// The result of Read is dropped, so a packet too short for a head would not be noticed here;
// callers hand in packets they have already decoded with success.
quint32 CounterOf(const QByteArray& packet)
{
    P3Head head;
    P3Head::Read(packet, head);
    return head.counter;
}

} // namespace

// Each test runs against a server of its own, made by init and destroyed by cleanup. Tests that
// need other timing or networks replace m_server first, and those that also read the log must
// connect DoLog again, since that connection belongs to the old server object.
class TestP3Server : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void helloSequence();
    void keepAliveAnswerAndBudget_data();
    void keepAliveAnswerAndBudget();
    void silentClientDropped();
    void silentClientThatReadsNothingIsClosed();
    void keepAliveKeepsClient();
    void lateKeepAlivesWithinGraceKeepClient();
    void requests_data();
    void requests();
    void manualResync_data();
    void manualResync();
    void pushesReachEveryClient_data();
    void pushesReachEveryClient();
    void delayedBroadcast();
    void collectorStatusChange();
    void refusedPeer();
    void connectionCaps_data();
    void connectionCaps();
    void acceptResumesAfterDescriptorsRunOut();
    void statusBurstFitsABusyControlProgram();
    void peerCheck_data();
    void peerCheck();
    void listenFailure();
    void emptyReservedListIsToldAtStart();
    void versionText_data();
    void versionText();

private:
    // The 3 stands for the greeting of a new client, codes 0, 9 and 4. Gives nullptr when the
    // server does not register the client or the greeting does not arrive, so callers check the
    // pointer before they use it.
    std::unique_ptr<P3Client> connectClient(int expectedHello = 3);
    // Two clients whose greeting packets have all arrived and been cleared.
    bool connectPair(std::unique_ptr<P3Client>& a, std::unique_ptr<P3Client>& b);

    // The DoLog handler writes into m_log, which is declared later and so destroyed before this
    // pointer. cleanup therefore destroys the server while m_log still exists.
    std::unique_ptr<cp3server> m_server;
    QStringList m_log;
};

void TestP3Server::init()
{
    m_log.clear();
    m_server.reset(new cp3server);
    // Connected before Start, so the lines that Start itself logs are caught too;
    // emptyReservedListIsToldAtStart counts one of them.
    connect(m_server.get(), &cp3server::DoLog, this, [this](int, QString text) { m_log << text; });
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    // An empty text lets the write through. HIDDEN is refused with every value, DB_BACKUP_COUNT
    // only with the value 1, and other names pass, which is what the option rows of requests_data
    // count on.
    m_server->setOptionWriteFilter([](const QString& name, const QString& value) {
        if (name == QLatin1String("HIDDEN"))
            return QStringLiteral("hidden");
        return value == QLatin1String("1") && name == QLatin1String("DB_BACKUP_COUNT") ? QStringLiteral("below the minimum")
                                                                                         : QString();
    });
    // Port 0 lets the system pick a free one, which connectClient asks for through serverPort().
    // The receiver text has an empty entry between its commas; collectorStatusChange shows that it
    // yields two receivers, not three.
    QVERIFY2(m_server->Start(0, QStringLiteral("127.0.0.1,,10.0.0.5"), QStringLiteral("tuxedo")),
             qPrintable(m_server->lastListenError()));
}

void TestP3Server::cleanup() { m_server.reset(); }

// Waits for both ends: the server must have registered the client and the client must hold its
// greeting. With only one of the two, a test could clear the packet list too early or look for a
// client that is not in clients() yet.
std::unique_ptr<P3Client> TestP3Server::connectClient(int expectedHello)
{
    // Taken before the connection is started, since the wait compares with exactly one client
    // more. Clients must therefore connect one after the other, and none may leave during the
    // wait.
    const int before = m_server->clientCount();
    auto client = std::make_unique<P3Client>(m_server->serverPort());
    if (!QTest::qWaitFor([&] { return m_server->clientCount() == before + 1; }, 5000)
        || !client->waitPackets(expectedHello))
        return nullptr;
    return client;
}

// The first client must end up with five packets: three of its own greeting and two brought about
// by the second client. Waiting for fewer would let a late one slip in after the clearing and be
// taken for the effect of the test's own action.
bool TestP3Server::connectPair(std::unique_ptr<P3Client>& a, std::unique_ptr<P3Client>& b)
{
    a = connectClient();
    // The second connects only once the first is complete, which keeps the count of packets per
    // client fixed.
    b = a ? connectClient() : nullptr;
    // The first client also gets codes 0 and 4 when the second arrives.
    if (!b || !a->waitPackets(5))
        return false;
    a->packets.clear();
    b->packets.clear();
    return true;
}

void TestP3Server::helloSequence()
{
    // Set while no client is connected, so nothing is pushed for it and the status first shows in
    // the greeting.
    m_server->setCollectorStatus(csStandalone);
    auto a = connectClient();
    QVERIFY(a);
    QCOMPARE(a->codes(), (QList<quint8>{0, 9, 4}));
    P3CollectorStatus st;
    QVERIFY(P3CollectorStatus::Read(a->packets[0], st));
    QCOMPARE(st.status, quint8(csStandalone));
    P3Version ver;
    QVERIFY(P3Version::Read(a->packets[1], ver));
    // Command id 0 marks a packet that nobody asked for; answers carry the id of their request.
    QCOMPARE(ver.cmdID, 0u);
    QCOMPARE(ver.text, m_server->versionText());
    QVERIFY(ver.text != QLatin1String("unknown"));
    // Before any database report: state 1, error 255, 11 bytes.
    P3DBStatus initial;
    QVERIFY(P3DBStatus::Read(a->packets[2], initial));
    QCOMPARE(a->packets[2].size(), 11);
    QCOMPARE(initial.state, quint8(dbsFailure));
    QCOMPARE(initial.detail, quint8(255));
    // Counters grow by one per packet.
    QCOMPARE(CounterOf(a->packets[1]), CounterOf(a->packets[0]) + 1);
    // The counter belongs to the server and not to the client. The run of consecutive values holds
    // here because a is the only client and nothing else is sent during its greeting.
    QCOMPARE(CounterOf(a->packets[2]), CounterOf(a->packets[1]) + 1);

    // The report goes out at once to the connected client as its fourth packet. It is awaited and
    // cleared so that the list later holds only what the second client's arrival causes.
    m_server->onDbStatus(ConnectedDb());
    QVERIFY(a->waitPackets(4));
    a->packets.clear();

    // A second client: it gets 0, 9, 4 (68 bytes now); the first the same 0 and 4.
    auto b = connectClient();
    QVERIFY(b);
    QCOMPARE(b->codes(), (QList<quint8>{0, 9, 4}));
    QVERIFY(a->waitPackets(2));
    QCOMPARE(a->codes(), (QList<quint8>{0, 4}));
    // Equal down to the counter: codes 0 and 4 are one broadcast with one counter value. The
    // version packet goes to the newcomer alone, so the code 4 packet has index 1 at the first
    // client and index 2 at the second.
    QCOMPARE(a->packets[0], b->packets[0]);
    QCOMPARE(a->packets[1], b->packets[2]);
    P3DBStatus db;
    QVERIFY(P3DBStatus::Read(b->packets[2], db));
    QCOMPARE(b->packets[2].size(), 68);
    QCOMPARE(db.pageSize, quint64(16384));
    QCOMPARE(db.pages, quint64(1200));
}

void TestP3Server::keepAliveAnswerAndBudget_data()
{
    QTest::addColumn<bool>("withPeriod");
    QTest::addColumn<qint64>("budget");
    // Without a period in the packet the server reckons with 10000 ms, and the default grace of
    // 3000 ms comes on top, as it does for a period that was sent: 20000 + 3000 = 23000.
    QTest::newRow("no period: 10000 + 3000") << false << qint64(13000);
    QTest::newRow("period 20000") << true << qint64(23000);
}

void TestP3Server::keepAliveAnswerAndBudget()
{
    QFETCH(bool, withPeriod);
    QFETCH(qint64, budget);
    m_server->setCollectorStatus(csMain);
    auto a = connectClient();
    QVERIFY(a);
    a->packets.clear();

    P3KeepAlive ka;
    // Four different bytes, so an answer that swapped or cut the command id would not compare
    // equal.
    ka.cmdID = 0x01020304;
    ka.hasPeriod = withPeriod;
    // Set in both rows. In the row without a period the budget must still come out as 13000, which
    // shows that hasPeriod decides and not this value.
    ka.periodMs = 20000;
    a->send(ka);
    QVERIFY(a->waitPackets(1));
    P3CollectorStatus st;
    QVERIFY(P3CollectorStatus::Read(a->packets[0], st));
    QCOMPARE(st.cmdID, 0x01020304u);
    QCOMPARE(st.status, quint8(csMain));
    QCOMPARE(a->packets.size(), 1);
    QCOMPARE(m_server->clients().size(), 1);
    // What is left of it: the time since the keep-alive arrived is gone.
    const qint64 left = m_server->clientBudget(m_server->clients().first());
    // Up to 5000 ms may have passed since the arrival. The accepted ranges, above 8000 up to 13000
    // and above 18000 up to 23000, do not overlap, so the budget of one row can never pass for
    // that of the other.
    QVERIFY2(left <= budget && left > budget - 5000, qPrintable(QString::number(left)));
}

void TestP3Server::silentClientDropped()
{
    // Scaled thirty times down: a silent client must go at the fourth tick (300-400 ms).
    m_server.reset(new cp3server);
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    // The values are tick, connect budget and grace. A client is closed at the first tick after
    // its 333 ms are over, so up to one tick of 100 ms later than the budget itself.
    m_server->setKeepAliveTiming({100, 333, 100});
    QVERIFY(m_server->Start(0, QString(), QString()));
    QElapsedTimer clock;
    clock.start();
    auto a = connectClient();
    QVERIFY(a);
    QVERIFY(QTest::qWaitFor([&] { return a->socket.state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(5000)));
    const qint64 elapsed = clock.elapsed();
    // The clock starts before the connection is made, so the time includes connecting. The lower
    // bound lies under the budget of 333 ms and catches a client that is dropped at one of the
    // first two ticks.
    QVERIFY2(elapsed >= 250, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    // The client sees the close on its own socket, and the server's list may be updated only after
    // that, so the count is polled.
    QTRY_COMPARE(m_server->clientCount(), 0);
}

// Dropped for silence with its output unread: asked once, closed once the transport's drain
// time is up (a graceful close would wait for that output for ever).
void TestP3Server::silentClientThatReadsNothingIsClosed()
{
    m_server.reset(new cp3server);
    // The replaced server took its log connection with it, and this test counts log lines.
    connect(m_server.get(), &cp3server::DoLog, this, [this](int, QString text) { m_log << text; });
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    m_server->setKeepAliveTiming({100, 333, 100});
    QVERIFY(m_server->Start(0, QString(), QString()));
    auto a = connectClient();
    QVERIFY(a);
    // Small kernel buffers at both ends: the output waits in the server's own queue.
    const int small = 4096;
    QCOMPARE(m_server->clients().size(), 1);
    ::setsockopt(int(m_server->clients().first()->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    // With small kernel buffers and a read buffer of one byte, the client's socket soon stops
    // taking data from the kernel. TCP then holds the sender back, and the rest piles up on the
    // server's side.
    a->socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, small);
    a->socket.setReadBufferSize(1);
    // Below the client's cap.
    const QString description = QString(128, QChar(0x0416));
    // U+0416 takes two bytes in UTF-8 as in UTF-16, so each packet has 256 bytes of text, and 4096
    // of them make 1 MiB plus heads and fixed fields. That stays under MaxQueuedBytes (2 MiB);
    // above it the client would be closed for not reading, and not for its silence.
    for (int i = 0; i < 4096; ++i)
        m_server->OnREStatusChanged(1, i, 2, 3, description, true, quint64(i));
    QVERIFY2(QTest::qWaitFor([&] { return m_server->clientCount() == 0; }, TestSupport::ScaledMs(30000)), qPrintable(m_log.join('\n')));
    // Ticks go on while the client is still waiting to be closed, yet the silence is logged a
    // single time. The line checked next belongs to the later, forced close.
    QCOMPARE(m_log.filter(QStringLiteral("silent past its keep-alive budget")).size(), 1);
    QVERIFY2(m_log.filter(QStringLiteral("after it was asked to close")).size() == 1, qPrintable(m_log.join('\n')));
}

void TestP3Server::keepAliveKeepsClient()
{
    m_server.reset(new cp3server);
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    m_server->setKeepAliveTiming({100, 333, 100});
    QVERIFY(m_server->Start(0, QString(), QString()));
    auto a = connectClient();
    QVERIFY(a);
    // Period 300 ms, a keep-alive every 200 ms: well past the silent client's end.
    P3KeepAlive ka;
    // Period 300 plus grace 100 gives 400 ms from each arrival, so a keep-alive every 200 ms
    // leaves 200 to spare. The five rounds last 1000 ms, three times the connect budget of 333, so
    // only the keep-alives can have held the client.
    ka.periodMs = 300;
    for (int i = 0; i < 5; ++i) {
        a->send(ka);
        QTest::qWait(200);
        QCOMPARE(a->socket.state(), QAbstractSocket::ConnectedState);
    }
    // A last one, then silence: the budget 400 runs out 300-400 ms later.
    a->send(ka);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor([&] { return a->socket.state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(5000)));
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
}

// Keep-alives each a third of a grace late, as a loaded machine delivers them: the grace holds
// from every arrival whatever the tick's phase (counted down by ticks, a tick just after a
// keep-alive took a whole tick off the grace, and a third of such intervals lost the client).
void TestP3Server::lateKeepAlivesWithinGraceKeepClient()
{
    m_server.reset(new cp3server);
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    // Period 600 plus grace 600 gives 1200 ms from each arrival. The sending step of 800 ms is no
    // multiple of the tick of 600: keep-alives at 0, 800 and 1600 ms fall 0, 200 and 400 ms into a
    // tick interval, so the rounds meet the tick in different phases.
    m_server->setKeepAliveTiming({600, 1200, 600});
    QVERIFY(m_server->Start(0, QString(), QString()));
    auto a = connectClient();
    QVERIFY(a);
    P3KeepAlive ka;
    ka.periodMs = 600;
    for (int i = 0; i < 8; ++i) {
        a->send(ka);
        // 800 ms after the keep-alive, 400 before its budget ends.
        QTest::qWait(800);
        QCOMPARE(a->socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_server->clientCount(), 1);
    }
}

// Each row holds the raw request, the name of the one signal it must raise (empty for none) and
// the expected leading arguments of that signal. The row names matter too: requests() reads from
// them which kind of refusal to expect, so renaming a row can change what is checked.
void TestP3Server::requests_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("args");

    auto head = [](quint8 code, quint32 cmdID = 0) {
        P3Head h;
        h.code = code;
        h.cmdID = cmdID;
        QByteArray p;
        h.Write(p);
        return p;
    };
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // A text field is a 16-bit little-endian count followed by the bytes. The count is in bytes,
    // not characters: the four Cyrillic letters of the next text value are 8 bytes in UTF-8, so
    // their count is 8.
    auto text = [](const QByteArray& bytes) {
        QByteArray b(2, '\0');
        qToLittleEndian(quint16(bytes.size()), b.data());
        return b + bytes;
    };

    // The change code is an optional byte after the 32-bit id; the next row leaves it out and
    // expects 0 in the signal.
    QTest::newRow("1 rebuild with change code") << head(1) + le32(321) + QByteArray(1, '\x05') << "SEMustRebuild"
                                                << QVariantList{321u, 5};
    QTest::newRow("1 rebuild without change code") << head(1) + le32(321) << "SEMustRebuild"
                                                   << QVariantList{321u, 0};
    // Three of the four id bytes: the request is dropped without a signal and without an answer.
    QTest::newRow("1 rebuild, SE id cut") << head(1) + le32(321).left(3) << "" << QVariantList();
    QTest::newRow("2 save option")
        << head(2) + text("BACKUP_COUNT") + text(QStringLiteral("семь").toUtf8()) + text("int") << "SaveDBOptions"
        << QVariantList{"BACKUP_COUNT", QStringLiteral("семь"), "int"};
    // A count one past the packet's end is no request at all: a cut text would name another.
    QTest::newRow("2 save option, type up to the end")
        << head(2) + text("A") + text("1") + QByteArray::fromHex("0400") + "type" << "SaveDBOptions"
        << QVariantList{"A", "1", "type"};
    QTest::newRow("2 save option, type count one past the end")
        << head(2) + text("A") + text("1") + QByteArray::fromHex("0500") + "type" << "" << QVariantList();
    // The count bytes 1e00 read as 30, while only 9 bytes follow: the one letter, 3 bytes of the
    // value field and 5 of the type field.
    QTest::newRow("2 save option, name count beyond the end")
        << head(2) + QByteArray::fromHex("1e00") + "A" + text("1") + text("int") << "" << QVariantList();
    // Refused by the filter set in init. Unlike the malformed rows above, which stay unanswered,
    // this write is well formed and its sender gets a code 6 packet.
    QTest::newRow("2 save option of a hidden name is refused")
        << head(2) + text("HIDDEN") + text("1") + text("int") << "" << QVariantList();
    QTest::newRow("2 save option out of bounds is refused")
        << head(2) + text("DB_BACKUP_COUNT") + text("1") + text("int") << "" << QVariantList();
    QTest::newRow("3 backup") << head(3) + QByteArray(1, '\x03') << "DBBackupRequested" << QVariantList{3, "127.0.0.1"};
    QTest::newRow("3 without kind") << head(3) << "" << QVariantList();
    QTest::newRow("4 backup list") << head(4) << "DBBackupListRequested" << QVariantList();
    // The count covers 14 bytes, 10 of the name and 4 of the tail, but the name ends at the zero
    // byte. The tail needs its explicit length of 4, since a plain C string would end at that zero
    // at once.
    QTest::newRow("5 restore, UTF-8 up to the zero byte")
        << head(5) + text(QStringLiteral("копия").toUtf8() + QByteArray("\0def", 4)) << "DBRestoreRequested"
        << QVariantList{QStringLiteral("копия"), "127.0.0.1"};
    // The count claims 65535 bytes and one is there. This is a malformed packet and not a refused
    // name, so it gets no answer, unlike the three rows that follow.
    QTest::newRow("5 restore, count 0xFFFF and one byte") << head(5) + QByteArray::fromHex("ffff") + "a" << ""
                                                          << QVariantList();
    QTest::newRow("5 restore of a path is refused") << head(5) + text("/etc/REZE.fbk") << "" << QVariantList();
    QTest::newRow("5 restore of a parent folder name is refused") << head(5) + text("..") << "" << QVariantList();
    QTest::newRow("5 restore of an empty name is refused") << head(5) + text("") << "" << QVariantList();
    QTest::newRow("8 is no request") << head(8) + QByteArray(4, '\1') << "" << QVariantList();
    // One request head cut to 8 bytes, which is less than a whole head, so its code is not acted
    // on even though it can be read.
    QTest::newRow("head of 8 bytes") << head(5).left(8) << "" << QVariantList();
}

void TestP3Server::requests()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, signal);
    QFETCH(QVariantList, args);

    std::unique_ptr<P3Client> a, b;
    // Two clients, so that an answer to the sender alone can be told from one to everybody.
    QVERIFY(connectPair(a, b));
    QSignalSpy rebuild(m_server.get(), &cp3server::SEMustRebuild);
    QSignalSpy option(m_server.get(), &cp3server::SaveDBOptions);
    QSignalSpy backup(m_server.get(), &cp3server::DBBackupRequested);
    QSignalSpy restore(m_server.get(), &cp3server::DBRestoreRequested);
    QSignalSpy list(m_server.get(), &cp3server::DBBackupListRequested);
    // All five request signals are watched in every row, so a packet that raised a second or a
    // wrong signal fails as well.
    const QMap<QString, QSignalSpy*> spies{{"SEMustRebuild", &rebuild}, {"SaveDBOptions", &option},
                                           {"DBBackupRequested", &backup}, {"DBRestoreRequested", &restore},
                                           {"DBBackupListRequested", &list}};

    a->send(packet);
    // After the first sync the server has handled the request, and after the second everything it
    // sent to b because of it has arrived. Only then does an empty packet list mean that nothing
    // was sent. Both syncs take their own answers off the lists.
    QVERIFY(a->sync());
    QVERIFY(b->sync());
    for (auto it = spies.begin(); it != spies.end(); ++it)
        QCOMPARE(it.value()->count(), it.key() == signal ? 1 : 0);
    // Requests to the scanner are answered by the scanner, not by the server; a refused restore
    // is answered at once as a failed start (code 6 (1,1,"")), to every client.
    const QByteArray tag(QTest::currentDataTag());
    // This must come before the test for "refused", because these row names contain that word too,
    // while their answer goes to both clients and not only to the sender.
    if (tag.startsWith("5 restore of")) {
        for (P3Client* c : {a.get(), b.get()}) {
            QCOMPARE(c->packets.size(), 1);
            P3DBOperationStatus st;
            QVERIFY(P3DBOperationStatus::Read(c->packets.first(), st));
            QCOMPARE(quint8(c->packets.first().at(0)), quint8(P3_DB_OPERATION_STATUS));
            QCOMPARE(st.operation, quint8(dbOpRestore));
            QCOMPARE(st.status, quint8(dbStStartFailed));
            QCOMPARE(st.text, QString());
        }
        return;
    }
    // Left for this branch are the option rows: the operation value is the server's own
    // OptionRefusedOperation, and the other client must hear nothing.
    if (tag.contains("refused")) {
        // An option write out of bounds or of a hidden option: a code 6 to the writer only.
        QCOMPARE(a->packets.size(), 1);
        P3DBOperationStatus st;
        QVERIFY(P3DBOperationStatus::Read(a->packets.first(), st));
        QCOMPARE(st.operation, quint8(cp3server::OptionRefusedOperation));
        QCOMPARE(st.status, quint8(dbStStartFailed));
        QVERIFY(b->packets.isEmpty());
        return;
    }
    QVERIFY(a->packets.isEmpty());
    QVERIFY(b->packets.isEmpty());
    if (signal.isEmpty())
        return;
    const QList<QVariant> got = spies.value(signal)->takeFirst();
    // Walks the expected arguments only, so a signal may carry more of them. Numbers are compared
    // through toUInt, because the signal delivers uint or uchar where the row holds an int or a
    // uint.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i).type() == QVariant::String)
            QCOMPARE(got.at(i).toString(), args.at(i).toString());
        else
            QCOMPARE(got.at(i).toUInt(), args.at(i).toUInt());
    }
    // The client pointer cannot be written into a data row, so it is checked apart: the scanner
    // needs it to answer the one who asked.
    if (signal == QLatin1String("SEMustRebuild"))
        QVERIFY(got.at(2).value<QTcpSocket*>() != nullptr);
    if (signal == QLatin1String("SaveDBOptions"))
        QVERIFY(m_log.filter(QStringLiteral("refused")).isEmpty());
}

void TestP3Server::manualResync_data()
{
    QTest::addColumn<bool>("handler");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("error");
    // With no receiver nobody fills the two references of ResyncDB, and the requester is told
    // result 2 with error 3. A result below 2 counts as a running resynchronisation.
    QTest::newRow("no redundancy peer") << false << 2 << 3;
    QTest::newRow("peer takes it") << true << 0 << 0;
}

void TestP3Server::manualResync()
{
    QFETCH(bool, handler);
    QFETCH(int, result);
    QFETCH(int, error);
    // The arguments are references which the server reads right after the signal, so the handler
    // must run inside the emit. A queued call would come too late for the answer.
    if (handler)
        connect(m_server.get(), &cp3server::ResyncDB, this, [](quint8& rec, quint8& err) { rec = 0; err = 0; },
                Qt::DirectConnection);
    // Reported before the clients connect, so it is part of their greeting and adds no packet to
    // the lists checked below.
    m_server->onDbStatus(ConnectedDb());
    std::unique_ptr<P3Client> a, b;
    QVERIFY(connectPair(a, b));

    P3BareRequest req;
    req.code = P3_REQ_RESYNC;
    req.cmdID = 77;
    a->send(req);
    QVERIFY(a->waitPackets(2));
    QVERIFY(b->waitPackets(2));
    QCOMPARE(a->codes(), (QList<quint8>{8, 4}));
    QCOMPARE(b->codes(), (QList<quint8>{8, 4}));
    P3DBReSYNCStatus ra, rb;
    QVERIFY(P3DBReSYNCStatus::Read(a->packets[0], ra));
    QVERIFY(P3DBReSYNCStatus::Read(b->packets[0], rb));
    // Both clients get the same event with the same counter value. Only the command id differs:
    // the requester finds its own 77, the other client 0. The code 4 packet after it is the same
    // for both, byte for byte.
    QCOMPARE(ra.cmdID, 77u);
    QCOMPARE(rb.cmdID, 0u);
    QCOMPARE(ra.counter, rb.counter);
    QCOMPARE(int(ra.result), result);
    QCOMPARE(int(ra.error), error);
    QCOMPARE(a->packets[1], b->packets[1]);
    P3DBStatus db;
    QVERIFY(P3DBStatus::Read(a->packets[1], db));
    // The running resynchronisation shows as flag bit 3.
    QCOMPARE(bool(db.flags & P3DBFlagSyncRunning), result < 2);
}

void TestP3Server::pushesReachEveryClient_data()
{
    QTest::addColumn<int>("push");
    QTest::addColumn<QByteArray>("body");

    // Cuts off the head, whose counter depends on how many packets the server has sent before;
    // what is left can be compared with fixed bytes.
    auto bodyOf = [](auto rec) {
        QByteArray p;
        rec.Write(p);
        return p.mid(P3HeadSize);
    };
    P3REStatus re;
    re.seId = 10;
    re.reId = 20;
    re.seStatus = 1;
    re.reStatus = 0x34;  // low 8 bits of 0x1234
    re.description = QStringLiteral("Нет связи");
    // A value above 32 bits: if the log id were cut to 32 bits anywhere on the way, it would
    // arrive as 0.
    re.logId = 1ULL << 40;
    QTest::newRow("1 removable element") << 0 << bodyOf(re);
    P3IndicatorStatus ind;
    ind.seId = 10;
    ind.indicatorId = 7;
    ind.value = QStringLiteral("12,5");
    ind.logId = 9;
    ind.status = 2;
    QTest::newRow("2 indicator") << 1 << bodyOf(ind);
    P3DBOptions opt;
    opt.name = "LANGUAGE";
    opt.value = "ru";
    opt.type = "string";
    QTest::newRow("5 option changed") << 2 << bodyOf(opt);
    P3DBOperationStatus op;
    op.operation = dbOpBackupOnly;
    op.status = dbStFinishedOk;
    op.text = QStringLiteral("REZE_1.fbk");
    QTest::newRow("6 backup progress") << 3 << bodyOf(op);
    // The record is reused, so this row still carries the file name of the backup row. The sweep
    // row has to clear it, because its push passes an empty text.
    op.operation = dbOpRestore;
    op.status = dbStStarted;
    QTest::newRow("6 restore progress") << 4 << bodyOf(op);
    op.operation = dbOpSweep;
    op.status = dbStAlreadyRunning;
    op.text.clear();
    QTest::newRow("6 service operation") << 5 << bodyOf(op);
    P3DBBackupList bl;
    bl.list = QStringLiteral("a.fbk|1,b.xz|2");
    QTest::newRow("7 backup list") << 6 << bodyOf(bl);
    P3DBReSYNCStatus rs;
    rs.result = rsCompleted;
    rs.error = rsErrNone;
    QTest::newRow("8 placed backup, then 4") << 7 << bodyOf(rs);
    P3DBStatus inactive;
    inactive.state = dbsRegeneration;
    inactive.detail = 2;
    QTest::newRow("4 not active: state 2, stage 2") << 8 << bodyOf(inactive);
}

void TestP3Server::pushesReachEveryClient()
{
    QFETCH(int, push);
    QFETCH(QByteArray, body);

    std::unique_ptr<P3Client> a, b;
    QVERIFY(connectPair(a, b));

    cp3server* s = m_server.get();
    // The numbers are the push column of the data rows, so a new row needs a case of its own here;
    // without one nothing is sent and the wait below runs out.
    switch (push) {
    case 0: s->OnREStatusChanged(10, 20, 1, 0x1234, QStringLiteral("Нет связи"), true, 1ULL << 40); break;
    // The order differs from the call above: indicator id, status and value come first and the SE
    // id only fourth. The packet has to put the 10 into seId and the 7 into indicatorId.
    case 1: s->OnIndicatorStatusChanged(7, 2, QStringLiteral("12,5"), 10, 9); break;
    case 2: s->onDBOptionsChange("LANGUAGE", "ru", "string"); break;
    case 3: s->onDbBackupProcessStatus("REZE_1.fbk", dbOpBackupOnly, dbStFinishedOk); break;
    case 4: s->onDbRestoreProcessStatus("REZE_1.fbk", dbStStarted); break;
    case 5: s->onDbServiceProcessStatus(QString(), dbOpSweep, dbStAlreadyRunning); break;
    case 6: s->onDbBackupListStatus("a.fbk|1,b.xz|2"); break;
    case 7: s->Send2AllResyncStatus(rsCompleted, rsErrNone); break;
    case 8: s->Send2AllDBStatusInactive(); break;
    }
    // A resynchronisation status is followed by a database status, so that push brings two
    // packets; the others bring one.
    const int count = push == 7 ? 2 : 1;
    QVERIFY(a->waitPackets(count));
    QVERIFY(b->waitPackets(count));
    // Compares whole packets with their heads, so both clients must have the same counter values
    // and the same order.
    QCOMPARE(a->packets, b->packets);
    QCOMPARE(a->packets[0].mid(P3HeadSize).toHex(' '), body.toHex(' '));
    P3Head head;
    QVERIFY(P3Head::Read(a->packets[0], head));
    QCOMPARE(head.cmdID, 0u);
    if (push == 7)
        QCOMPARE(quint8(a->packets[1].at(0)), quint8(P3_DB_STATUS));
}

void TestP3Server::delayedBroadcast()
{
    std::vector<std::unique_ptr<P3Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(connectClient());
        QVERIFY(clients.back());
    }
    for (auto& c : clients) {
        // Clients that connected earlier still receive codes 0 and 4 for each later arrival. The
        // sync makes sure these are in before the list is cleared, so the first packet after it is
        // the delayed one.
        QVERIFY(c->sync(1));
        c->packets.clear();
    }
    P3SEOperation se;
    se.seId = 42;
    se.changeCode = 1;
    QByteArray packet;
    se.Write(packet);

    QElapsedTimer clock;
    clock.start();
    m_server->Send2All(packet, 150);
    QList<qint64> arrivals;
    // Goes through the clients in the order they connected, which is also the broadcast order, so
    // each wait ends at about the real arrival. In another order, a client served early would be
    // recorded with the time of the one waited for before it.
    for (auto& c : clients) {
        QVERIFY(c->waitPackets(1));
        arrivals.append(clock.elapsed());
        QCOMPARE(c->packets[0], packet);
    }
    std::sort(arrivals.begin(), arrivals.end());
    // Each client its own multiple of the delay.
    QVERIFY2(arrivals[1] >= 130 && arrivals[2] >= 280, qPrintable(QString::number(arrivals[2])));
}

void TestP3Server::collectorStatusChange()
{
    QStringList traps;
    m_server->setTrapSender([&](const SnmpTrapMessage& msg, const QString& receiver, const QString& community) {
        QStringList vars;
        for (const SnmpTrapVariable& v : msg.variables)
            vars << v.oid + QLatin1Char(' ') + v.type + QLatin1Char(' ') + v.value;
        // One line per trap: receiver, community, trap OID and the variables, separated by bars. A
        // variable is its OID, type and value with blanks between them, so standby shows as "i 4".
        traps << QStringList{receiver, community, msg.trapOid, vars.join(QLatin1Char(';'))}.join(QLatin1Char('|'));
    });
    auto a = connectClient();
    QVERIFY(a);
    a->packets.clear();
    m_server->setCollectorStatus(csInitializing);  // unchanged: nothing
    m_server->setCollectorStatus(csStandby);
    // The answer to this keep-alive is a collector status as well, but with the command id of the
    // sync, which takes it off the list. The packet left over is the push, recognisable by its id
    // 0.
    QVERIFY(a->sync());
    QCOMPARE(a->packets.size(), 1);
    P3CollectorStatus st;
    QVERIFY(P3CollectorStatus::Read(a->packets[0], st));
    QCOMPARE(st.status, quint8(csStandby));
    QCOMPARE(st.cmdID, 0u);
    // One trap per receiver, in list order; the equal value sent none.
    QCOMPARE(traps, (QStringList{"127.0.0.1|tuxedo|.1.3.6.1.4.1.120312.4.10|.1.3.6.1.4.1.120312.4.1.0 i 4",
                                 "10.0.0.5|tuxedo|.1.3.6.1.4.1.120312.4.10|.1.3.6.1.4.1.120312.4.1.0 i 4"}));
}

void TestP3Server::refusedPeer()
{
    m_server.reset(new cp3server);
    connect(m_server.get(), &cp3server::DoLog, this, [this](int, QString text) { m_log << text; });
    m_server->setListenAddress(QStringLiteral("127.0.0.1"));
    // Neither network holds loopback, while the server still listens there: the TCP connection
    // comes about and the refusal follows from the peer's address.
    m_server->setAllowedNetworks(QStringLiteral("10.0.0.0/8, 192.168.1.0/24"));
    QVERIFY(m_server->Start(0, QString(), QString()));

    P3Client a(m_server->serverPort());
    QVERIFY(QTest::qWaitFor([&] { return a.socket.state() == QAbstractSocket::ConnectedState; }, TestSupport::ScaledMs(5000)));
    P3BareRequest version;
    version.code = P3_REQ_VERSION;
    a.send(version);
    // The server ends the connection and the version request stays unanswered; the client never
    // shows up in the count.
    QVERIFY(QTest::qWaitFor([&] { return a.socket.state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(5000)));
    QVERIFY(a.packets.isEmpty());
    QCOMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_log.filter(QStringLiteral("127.0.0.1")).filter(QStringLiteral("refused")).size(), 1);
}

void TestP3Server::connectionCaps_data()
{
    QTest::addColumn<int>("perSource");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("line");
    // In each row one cap is 2 and the other 10, so with three connections only the cap under test
    // can be reached, and the log line must name that one.
    QTest::newRow("per source") << 2 << 10 << "refused: 2 connections from that address open";
    QTest::newRow("in total") << 10 << 2 << "refused: 2 connections open";
}

// Past a cap the next connection is closed unserved; when one goes, a new one is served.
void TestP3Server::connectionCaps()
{
    QFETCH(int, perSource);
    QFETCH(int, total);
    QFETCH(QString, line);
    // Limits are taken over at Start, so the server that init started has to be stopped and
    // started again.
    m_server->Stop();
    m_server->setClientLimits(perSource, total);
    QVERIFY(m_server->Start(0, QString(), QString()));
    // The clients connect from the host's own address, which has a reserve beyond the total.
    m_server->listenerGuard()->setReserve(0);
    auto a = connectClient();
    auto b = connectClient();
    QVERIFY(a && b);
    // Made directly and not through connectClient, which would wait for a greeting that a refused
    // connection never gets.
    P3Client c(m_server->serverPort());
    QVERIFY(QTest::qWaitFor([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(5000)));
    QVERIFY(c.packets.isEmpty());
    QCOMPARE(m_server->clientCount(), 2);
    QVERIFY2(!m_log.filter(line).isEmpty(), qPrintable(m_log.join('\n')));
    a.reset();
    // The place is free only once the server has noticed the disconnect; a client that connected
    // earlier could still meet the full cap.
    QVERIFY(QTest::qWaitFor([&] { return m_server->clientCount() == 1; }, TestSupport::ScaledMs(5000)));
    QVERIFY(connectClient());
}

// Descriptors run out while a control program connects: the server logs it once, keeps
// listening and serves the program once descriptors are free again.
void TestP3Server::acceptResumesAfterDescriptorsRunOut()
{
    // Taken before the client connects: the server accepts on a thread of its own, at once.
    TestSupport::DescriptorsTaken taken;
    QVERIFY(taken.ok());
    P3Client client(m_server->serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(!m_log.filter(QStringLiteral("P3: accepting connections failed")).isEmpty(), TestSupport::ScaledMs(5000));
    taken.release();
    // The same connection that could not be accepted is served now: the client does not connect
    // again, it only waits for its greeting.
    QVERIFY2(client.waitPackets(3), qPrintable(m_log.join('\n')));
    QCOMPARE(client.codes(), (QList<quint8>{0, 9, 4}));
    QVERIFY2(m_log.filter(QStringLiteral("P3: accepting connections failed")).size() == 1, qPrintable(m_log.join(QLatin1Char(10))));
    QVERIFY(!m_log.filter(QStringLiteral("P3: accepting connections again")).isEmpty());
}

// The control GUI reads in its GUI thread, which a long refresh holds for a second: the burst
// of status changes the collector sends meanwhile (the worker's whole queue of 4096 status
// writes, each with the longest description) waits for it and does not close it.
void TestP3Server::statusBurstFitsABusyControlProgram()
{
    auto a = connectClient();
    QVERIFY(a);
    a->packets.clear();
    // A LAN peer's default receive buffer, and a GUI thread that reads nothing for now.
    a->socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 128 * 1024);
    a->socket.setReadBufferSize(1);
    const int burst = 4096;
    const QString description = QString(128, QChar(0x0416));
    for (int i = 0; i < burst; ++i)
        m_server->OnREStatusChanged(1, i, 2, 3, description, true, quint64(i));
    // Longer than the second a busy GUI thread may take. Events keep running meanwhile, so the
    // server can write as much as the buffers accept, and the rest stays queued.
    QTest::qWait(1200);
    // Zero lifts the limit, so the client's socket may read everything that has piled up.
    a->socket.setReadBufferSize(0);
    // readyRead comes again only with new bytes: take what waits now.
    QMetaObject::invokeMethod(&a->socket, "readyRead", Qt::QueuedConnection);
    // Ends early too when the connection is lost, so a client closed by mistake shows at once in
    // the packet count below and not only after the whole waiting time.
    QVERIFY2(QTest::qWaitFor([&] { return a->packets.size() >= burst || a->socket.state() != QAbstractSocket::ConnectedState; }, TestSupport::ScaledMs(20000)),
             qPrintable(m_log.join('\n')));
    QCOMPARE(a->packets.size(), burst);
    QCOMPARE(m_server->clientCount(), 1);
    QVERIFY(m_log.filter(QStringLiteral("closed")).isEmpty());

    // Bursts beyond what the kernel's buffers and the cap hold are more than a busy program: it
    // is closed and logged.
    a->socket.setReadBufferSize(1);
    // 32768 packets with 256 bytes of text each are 8 MiB, four times the 2 MiB that may wait for
    // one client, so the buffers of the kernel cannot hide the excess.
    for (int i = 0; i < 8 * burst; ++i)
        m_server->OnREStatusChanged(1, i, 2, 3, description, true, quint64(i));
    QVERIFY2(QTest::qWaitFor([&] { return m_server->clientCount() == 0; }, TestSupport::ScaledMs(10000)), qPrintable(m_log.join('\n')));
    // A single line, although the burst may go on for a client that is already over its limit.
    QCOMPARE(m_log.filter(QStringLiteral("closed: it reads nothing")).size(), 1);
}

void TestP3Server::peerCheck_data()
{
    QTest::addColumn<QString>("networks");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");

    const QString defaults = QLatin1String(cp3server::DefaultAllowedNetworks);
    QTest::newRow("loopback") << defaults << "127.0.0.1" << true;
    QTest::newRow("loopback elsewhere in 127/8") << defaults << "127.3.2.1" << true;
    QTest::newRow("IPv6 loopback") << defaults << "::1" << true;
    QTest::newRow("10/8") << defaults << "10.20.30.40" << true;
    QTest::newRow("172.16/12 low end") << defaults << "172.16.0.1" << true;
    QTest::newRow("172.16/12 high end") << defaults << "172.31.255.254" << true;
    QTest::newRow("just above 172.16/12") << defaults << "172.32.0.1" << false;
    QTest::newRow("192.168/16") << defaults << "192.168.5.5" << true;
    QTest::newRow("public") << defaults << "8.8.8.8" << false;
    QTest::newRow("IPv4-mapped private") << defaults << "::ffff:192.168.1.2" << true;
    QTest::newRow("IPv4-mapped public") << defaults << "::ffff:8.8.4.4" << false;
    QTest::newRow("public IPv6") << defaults << "2001:db8::1" << false;
    QTest::newRow("single host entry") << "10.1.1.1" << "10.1.1.1" << true;
    QTest::newRow("single host entry, neighbour") << "10.1.1.1" << "10.1.1.2" << false;
    // The word is no address and 33 is more than the 32 bits of IPv4. Both are left out, the
    // blanks around the commas do no harm, and the last entry still counts.
    QTest::newRow("invalid entries skipped") << "nonsense, 10.1.0.0/33 ,192.0.2.0/24" << "192.0.2.9" << true;
    // Parsing an empty text gives an empty list, and an empty list admits nobody. Falling back to
    // the default networks is a matter of the configured text at Start, not of these two
    // functions.
    QTest::newRow("nothing allowed") << "" << "127.0.0.1" << false;
}

void TestP3Server::peerCheck()
{
    QFETCH(QString, networks);
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    QCOMPARE(cp3server::IsPeerAllowed(QHostAddress(peer), cp3server::ParseNetworks(networks)), allowed);
}

void TestP3Server::listenFailure()
{
    // The port held by another program: the failure is reported and logged once, the listen
    // tried again each second, and the server serves as soon as the port is free.
    auto occupier = std::make_unique<QTcpServer>();
    QVERIFY(occupier->listen(QHostAddress::LocalHost));
    const quint16 port = occupier->serverPort();
    cp3server server;
    QStringList log;
    connect(&server, &cp3server::DoLog, this, [&log](int, QString text) { log << text; });
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    // Start reports the failure through its result, but the server object goes on trying by
    // itself, so no second call is needed once the port is free.
    QVERIFY(!server.Start(port, QString(), QString()));
    QVERIFY(!server.lastListenError().isEmpty());
    QVERIFY(!server.isListening());
    QCOMPARE(server.clientCount(), 0);
    // Long enough for two further attempts at one per second; they must not repeat the alarm.
    QTest::qWait(2500);
    QCOMPARE(log.filter(QStringLiteral("ALARM: P3 cannot listen on 127.0.0.1:%1").arg(port)).size(), 1);
    QVERIFY(!server.isListening());
    occupier.reset();
    QElapsedTimer freed;
    freed.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.isListening(), TestSupport::ScaledMs(5000));
    // With one attempt per second the port is taken again within about a second of being freed;
    // the bound leaves one more for delays.
    QVERIFY2(freed.elapsed() < TestSupport::ScaledMs(2000), qPrintable(QString::number(freed.elapsed())));
    QCOMPARE(log.filter(QStringLiteral("P3 listens on 127.0.0.1:%1").arg(port)).size(), 1);
    // A plain socket is enough here: any bytes that arrive without a request are the greeting,
    // which shows that a server started by a retry really serves clients.
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, port);
    QTRY_VERIFY(control.bytesAvailable() > 0);
    server.Stop();

    server.setListenAddress(QStringLiteral("not-an-address"));
    QVERIFY(!server.Start(0, QString(), QString()));
    // An address that cannot be read fails the start as well, and the error quotes the text so
    // that the wrong setting can be found.
    QVERIFY(server.lastListenError().contains(QLatin1String("not-an-address")));
}

void TestP3Server::emptyReservedListIsToldAtStart()
{
    const QString warning = QStringLiteral("P3: WARNING: P3/ReservedHosts is empty");
    // init sets no reserved hosts, so the start it made has already logged the warning, and
    // exactly once.
    QCOMPARE(m_log.filter(warning).size(), 1);
    m_log.clear();
    m_server->Stop();
    // Takes effect only with the following Start. The log was cleared before, so the count of 0
    // concerns this second start alone.
    m_server->setReservedHosts(QStringLiteral("10.0.0.5"));
    QVERIFY(m_server->Start(0, QString(), QString()));
    QCOMPARE(m_log.filter(warning).size(), 0);
}

void TestP3Server::versionText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("release") << 0 << "3.2.0.80 (release)";
    QTest::newRow("beta") << 1 << "3.2.0.80 (beta)";
    QTest::newRow("test") << 3 << "3.2.0.80 (test)";
    // The low two bits are 2 for alpha and the number sits above bit 2: 2 + 5 * 8 = 42, and 42 >>
    // 3 gives back the 5. The rows above stay below 8, so no number is appended to them.
    QTest::newRow("alpha with number") << (2 | (5 << 3)) << "3.2.0.80 (alpha5)";
}

void TestP3Server::versionText()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(cp3server::VersionText(3, 2, 0, 80, quint8(status)), text);
}

ZEDI_TEST_GUILESS_MAIN(TestP3Server)
#include "tst_p3server.moc"
