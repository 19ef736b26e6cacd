// The database worker (queue, status writes, reconnection) and the poll-list and device queries
// on an embedded database restored from the built-in backup and patched.
#include "database/czurvdatabase.h"
#include "testsupport/timeoutscale.h"
#include "database/slogicvarlist.h"
#include "fbtestsupport.h"
#include "holdingrelay.h"
#include "qsnmprequest.h"
#include "worker/dbhandover.h"
#include "worker/dbmanager.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

using Row = QVariantList;

// The rows refer to one another by id, and the tests rely on these numbers: variables 601 and 602
// belong to parts 501 and 502, both parts of element 500, whose type 900 is what hardware id 77
// maps to. Variable 601 has a scan step of 10 and 602 a step of 0, and neither has a value yet.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G1')",
    "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'U')",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (502, 8, 500, 1, 'P')",
    "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (601, 501, '1.3.6.1.2.1.1.3.0', 10, 0)",
    "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (602, 502, '1.3.6.1.4.1.1', 0, 0)",
    "insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (1, 'Load', 'logic text')",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values (700, 1, 500, 0, '5')",
    "insert into tb_p7_system_elements (p7_hard_id, se_type_id) values (77, 900)",
};

// Records a manager's signals on the test thread.
class Recorder : public QObject
{
public:
    // The recorder is the context object of each connection. Signals sent from the worker's thread
    // are therefore queued and arrive when the test runs its event loop, which is why the tests
    // wait with QTRY macros instead of comparing at once. Signals sent on the test thread itself
    // arrive directly.
    explicit Recorder(DBManager* m)
    {
        connect(m, &DBManager::logmsg, this, [this](int, QString text) { log << text; });
        // The receiver owns the answer, so the parts needed later are copied out before the
        // unique_ptr frees it. A task that ends without an answer adds a bare "ok" or "fail" to
        // done and nothing to contexts or rows, so after such a task the indexes of these lists no
        // longer match those of done.
        connect(m, &DBManager::sqlQueryCompleted, this, [this](QObject*, bool ok, PDBDataAnswer a) {
            std::unique_ptr<DBDataAnswer> answer(a);
            QString line = ok ? QStringLiteral("ok") : QStringLiteral("fail");
            if (answer) {
                line += QStringLiteral(" t%1").arg(int(answer->taskType));
                contexts << answer->context;
                rows << answer->rows;
                // Keeps the column layout of the latest answer alone. Earlier rows are read
                // through it too, which works as long as the recorded statements return the same
                // columns.
                record = answer->record;
            }
            done << line;
        });
        // A simple task has no answer object; its line carries the parameter instead, as in "ok t5
        // 501". It adds nothing to contexts or rows.
        connect(m, &DBManager::simpleTaskCompleted, this,
                [this](QObject*, bool ok, DBTaskType t, QString p) { done << QStringLiteral("%1 t%2 %3").arg(ok ? "ok" : "fail").arg(int(t)).arg(p); });
    }
    QStringList log;
    QStringList done;
    QList<QHash<QString, QVariant>> contexts;
    QList<QList<QList<QVariant>>> rows;
    QSqlRecord record;
    // Matches any part of a line, for messages with a variable tail. Where a test calls
    // log.contains() instead, the whole line has to be equal.
    bool logHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
};

// Finds a value by column name, so the tests don't depend on column order. An unknown name, or a
// row too short, gives an invalid QVariant, and its toInt() is 0.
QVariant col(const QSqlRecord& record, const QList<QVariant>& row, const char* name)
{
    const int i = record.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : row.value(i);
}

} // namespace

// Qt Test calls the private slots in the order declared, and a slot named after a test with _data
// supplies its rows. init() and cleanup() run around each test and, for tests with rows, around
// each row, so each run starts from a fresh database holding the fixture.
class TestWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queueLimitAndOrder();
    void setVarChangedThenUnchanged();
    void fullQueueCountedAndLogged();
    void writesShareTransactions();
    void answersArriveInBatches();
    void handOverTakesBurstsInParts();
    void stopLeavesTheQueue();
    void statusWritesCutValues();
    void terminalStatistics_data();
    void terminalStatistics();
    void deadlockRetry();
    void missingFileReconnects();
    void heldConnectionIsCutAndReopened();

    void pollRequests_data();
    void pollRequests();
    void queuedVariableSkipped();
    void dueFromTick();
    void logicInputs();
    void p7Lookup_data();
    void p7Lookup();
    void autocreate_data();
    void autocreate();
    void gatewayConfigs();

private:
    bool run(const QString& sql, QVector<QVariant> binds = {});
    QVariant value(const QString& sql, QVector<QVariant> binds = {});
    void runAll(const QStringList& statements);
    std::unique_ptr<DBManager> startManager(const QString& file, int reconnectMs = 15000);
    // Relies on the requests being children of the controller. findChildren() keeps the order of
    // the child list, so last() is the request created most recently.
    QList<QSnmpCustomRequest*> requests(QSnmpRequestController* c) { return c->findChildren<QSnmpCustomRequest*>(); }

    QTemporaryDir m_dir;
    QString m_file;
    // The test's own connection, separate from the one a manager opens. It prepares rows, reads
    // back what the worker stored and, in deadlockRetry(), holds a row against it.
    std::unique_ptr<CZURVDatabase> m_db;
};

// The types must be registered before a manager sends its first signal across threads, since a
// queued connection can't copy arguments of an unknown type. A skip here skips the whole test
// class, so the tests themselves need no check for the embedded database.
void TestWorker::initTestCase()
{
    DBManager::registerMetaTypes();
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
}

// All rows of one test share a file name, for example worker-p7Lookup.fdb for each of its seven
// rows. That works because cleanup() removes the file before the next row is set up.
void TestWorker::init()
{
    m_file = m_dir.filePath(QStringLiteral("worker-%1.fdb").arg(QTest::currentTestFunction()));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("worker"))));
    QVERIFY2(m_db->open(), qPrintable(m_db->lastError().text()));
    runAll(Fixture);
}

// The connection goes first, so the file is no longer in use when it is removed.
// terminalStatistics() may already have dropped the connection, and resetting an empty pointer
// does nothing.
void TestWorker::cleanup()
{
    m_db.reset();
    QFile::remove(m_file);
}

bool TestWorker::run(const QString& sql, QVector<QVariant> binds)
{
    return FbTest::runStatement(m_db.get(), sql, binds);
}

// QVERIFY2 returns from this function, not from its caller. After a failed statement the remaining
// ones are left out, but the calling test goes on, already marked as failed.
void TestWorker::runAll(const QStringList& statements)
{
    for (const QString& statement : statements)
        QVERIFY2(run(statement), qPrintable(statement + QStringLiteral(": ") + m_db->lastError().text()));
}

QVariant TestWorker::value(const QString& sql, QVector<QVariant> binds)
{
    return FbTest::firstValue(m_db.get(), sql, binds);
}

// Builds and configures the manager but doesn't start its thread. Tasks posted before
// startThread() pile up in the queue, and several tests use this to make the order and the filling
// level predictable.
std::unique_ptr<DBManager> TestWorker::startManager(const QString& file, int reconnectMs)
{
    std::unique_ptr<DBManager> m(new DBManager(QString(), file, QStringLiteral("SYSDBA"), QString(), 255));
    m->setReconnectInterval(reconnectMs);
    return m;
}

// ---- worker -----------------------------------------------------------------------------------

// The limit admits 4097 waiting tasks; front types run newest first, before earlier writes.
void TestWorker::queueLimitAndOrder()
{
    auto m = startManager(m_file);
    Recorder rec(m.get());
    QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("1"), false, false));
    // The element resets run ahead of the writes, the newest first: 501, then 500, then the writes
    // to 601 and 602. Five tasks are posted but four lines are expected, because the cleanup task
    // leaves none in done.
    QVERIFY(m->postResetSEVars(500));
    QVERIFY(m->postSimpleTask(DBTaskCleanup, QString()));
    QVERIFY(m->postResetSEVars(501));
    QVERIFY(m->setVarAsync(602, QString(), QString(), QStringLiteral("2"), false, false));
    QCOMPARE(rec.log.filter(QStringLiteral("async q")).size(), 0);
    m->startThread();
    QTRY_COMPARE(rec.done.size(), 4);
    QCOMPARE(rec.done, (QStringList{"ok t5 501", "ok t5 500", "ok t1", "ok t1"}));
    // The resets left no context, so index 0 belongs to the first write although its line is the
    // third in done.
    QCOMPARE(rec.contexts.at(0).value("PARAM_ID").toInt(), 601);
    m->stopThread();
    // The stop message is delivered through the event loop, so it has to be waited for even after
    // stopThread() has returned.
    QTRY_VERIFY(rec.logHas(QStringLiteral("DBM: STOPPED")));

    // Not running: tasks wait up to the limit, then the refusal is logged once.
    rec.log.clear();
    for (int i = 0; i < 4097; ++i)
        QVERIFY(m->setVarAsync(601, QString(), QString(), QString::number(i), false, false));
    QCOMPARE(m->queueLength(), 4097);
    // The queue length is logged at each full hundred: 100, 200 and so on up to 4000 make 40 lines
    // for 4097 tasks. The few tasks posted in the first half of the test logged none.
    QCOMPARE(rec.log.filter(QRegularExpression("async q \\d+$")).size(), 40);
    QVERIFY(rec.log.contains(QStringLiteral("DBM: async q 100")));
    // Both a write and a reset are refused at the full queue, yet a single line reports it, so a
    // long outage doesn't fill the log.
    QVERIFY(!m->setVarAsync(601, QString(), QString(), QStringLiteral("x"), false, false));
    QVERIFY(!m->postResetSEVars(500));
    QCOMPARE(rec.log.filter(QStringLiteral("refused")).size(), 1);
}

void TestWorker::setVarChangedThenUnchanged()
{
    auto m = startManager(m_file);
    Recorder rec(m.get());
    m->startThread();
    // The last two arguments are the set-to-null flag and the from-trap flag; they come back in
    // the context as isSET_NULL and fromTrap.
    QVERIFY(m->setVarAsync(601, QStringLiteral("127.0.0.1"), QStringLiteral("1.3.6.1.2.1.1.3.0"), QStringLiteral("17"), false, true));
    QVERIFY(m->setVarAsync(601, QStringLiteral("127.0.0.1"), QStringLiteral("1.3.6.1.2.1.1.3.0"), QStringLiteral("17"), false, true));
    // With id -1 the variable is given by its address and OID, which are those of 602. The null
    // flag outweighs the text: the context still shows "zz", but the column is null at the end.
    QVERIFY(m->setVarAsync(-1, QStringLiteral("127.0.0.1"), QStringLiteral("1.3.6.1.4.1.1"), QStringLiteral("zz"), true, false));
    QTRY_COMPARE(rec.done.size(), 3);
    QCOMPARE(rec.done, (QStringList{"ok t1", "ok t1", "ok t1"}));
    QCOMPARE(col(rec.record, rec.rows[0].value(0), "VAR_CHANGED").toInt(), 1);
    // Writing the same 17 again succeeds and still returns the row with its element id.
    // VAR_CHANGED alone tells the caller that nothing new was stored.
    QCOMPARE(col(rec.record, rec.rows[1].value(0), "VAR_CHANGED").toInt(), 0);
    QCOMPARE(col(rec.record, rec.rows[1].value(0), "SYS_ELEMENT_ID").toInt(), 500);
    const QHash<QString, QVariant> c = rec.contexts[2];
    QCOMPARE(c.value("PARAM_ID").toInt(), -1);
    QCOMPARE(c.value("OID_VALUE").toString(), QStringLiteral("zz"));
    QCOMPARE(c.value("isSET_NULL").toBool(), true);
    QCOMPARE(c.value("fromTrap").toBool(), false);
    QCOMPARE(rec.contexts[0].value("fromTrap").toBool(), true);
    m->stopThread();
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QStringLiteral("17"));
    QVERIFY(value("select oid_value from tb_snmp_param_statuses where param_id = 602").isNull());
}

// A write the full queue refuses is counted, and the count is logged once per report period
// (a minute in service); the writes that were queued are all stored.
void TestWorker::fullQueueCountedAndLogged()
{
    auto m = startManager(m_file);
    // A limit of 9 lets ten writes in, just as the default admits 4097: the queue may grow to one
    // past the number set. The 25 writes that follow are all refused.
    m->setQueueLimit(9);
    m->setLossReportInterval(100);
    Recorder rec(m.get());
    for (int i = 0; i < 10; ++i)
        QVERIFY(m->setVarAsync(601, QString(), QString(), QString::number(i), false, false));
    for (int i = 0; i < 25; ++i)
        QVERIFY(!m->setVarAsync(601, QString(), QString(), QStringLiteral("lost"), false, false));
    // Values a caller had to give up (no connection) count as well.
    m->countLostWrites(5);
    // 25 refused writes and the 5 counted by hand make 30. Refusals by the queue and losses
    // reported by a caller share this total, while the log still holds one refusal line for the
    // 25.
    QCOMPARE(m->lostWrites(), qint64(30));
    QCOMPARE(rec.log.filter(QStringLiteral("refused")).size(), 1);
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(rec.logHas(QStringLiteral("LOST WRITES: 30 values and statuses not stored since the "
                                                      "last report (30 since start)")), TestSupport::ScaledMs(20000));
    QTRY_COMPARE(rec.done.size(), 10);
    QCOMPARE(rec.done.filter(QStringLiteral("ok t1")).size(), 10);
    // The ten queued writes carried 0 to 9 in order, so the last one leaves 9. A stored "lost"
    // would mean that a refused write had run after all.
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QStringLiteral("9"));
    // A period without losses says nothing; the next loss is reported on its own.
    m->countLostWrites(1);
    // Each report gives the losses since the previous report and the total since the start: 30 and
    // 30 first, then 1 and 31. The count of two lines afterwards shows that periods without losses
    // stay silent.
    QTRY_VERIFY_WITH_TIMEOUT(rec.logHas(QStringLiteral("LOST WRITES: 1 values and statuses not stored since the "
                                                      "last report (31 since start)")), TestSupport::ScaledMs(20000));
    QCOMPARE(rec.log.filter(QStringLiteral("LOST WRITES")).size(), 2);
    m->stopThread();
}

// Queued writes run many to a transaction: hundreds of writes take a handful of transactions;
// a statement that fails fails alone, the others of its batch are stored.
void TestWorker::writesShareTransactions()
{
    // The server numbers its transactions one after another, so the difference between two
    // readings of this counter tells how many were started in between, whoever started them.
    const qint64 before = value("select mon$next_transaction from mon$database").toLongLong();
    auto m = startManager(m_file);
    Recorder rec(m.get());
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        // The failing task is posted just before write 250, so it takes index 250 among the
        // answers. It sits amid valid writes to show that its failure doesn't undo its neighbours.
        if (i == 250)
            QVERIFY(m->postTask(m.get(), QStringLiteral("select * from no_such_procedure(?)"), {1}, DBTaskSetVar, {}));
        // Even steps write to 601 and odd ones to 602, with i / 2 as the value. Each variable thus
        // gets 0, 1, 2 up to 299, never the same value twice in a row, which is why each write
        // must report a change.
        QVERIFY(m->setVarAsync(601 + i % 2, QString(), QString(), QString::number(i / 2), false, false));
    }
    m->startThread();
    QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), count + 1, TestSupport::ScaledMs(60000));
    m->stopThread();
    // The failed task has no answer and so no entry in rows. Index i there is still write i beyond
    // position 250, although done is shifted by one from there on.
    QCOMPARE(rec.done.filter(QStringLiteral("ok t1")).size(), count);
    QCOMPARE(rec.done.at(250), QStringLiteral("fail"));
    // Every write changed its variable's value, in posting order.
    for (int i = 0; i < count; ++i)
        QCOMPARE(col(rec.record, rec.rows.at(i).value(0), "VAR_CHANGED").toInt(), 1);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(),
             QString::number((count - 2) / 2));
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 602").toString(),
             QString::number((count - 1) / 2));
    const qint64 after = value("select mon$next_transaction from mon$database").toLongLong();
    // 601 tasks in transactions of their own would need at least 601. The bound of 60 leaves room
    // for the batches of the worker and for the reads this test makes on its own connection, which
    // count too.
    QVERIFY2(after - before < 60, qPrintable(QStringLiteral("%1 transactions").arg(after - before)));
}

// A receiver of the batch signal gets the answers of a transaction in one hop, in posting order,
// each with its own result, and no answer through the single signal.
void TestWorker::answersArriveInBatches()
{
    auto m = startManager(m_file);
    int singles = 0;
    // This receiver is connected to prove that it stays unused: once something listens to the
    // batch signal, answers must not be sent a second time. It still deletes what it is given,
    // because the receiver owns the answer.
    connect(m.get(), &DBManager::sqlQueryCompleted, this, [&singles](QObject*, bool, PDBDataAnswer a) {
        delete a;
        ++singles;
    });
    int hops = 0;
    QStringList done;
    QStringList values;
    connect(m.get(), &DBManager::sqlQueriesCompleted, this, [&](DBTaskResults results) {
        ++hops;
        // Each result carries its own answer, which this loop takes over and frees. A failed task
        // has none, so it adds an empty string to values and keeps that list aligned with done.
        for (const DBTaskResult& r : qAsConst(results)) {
            std::unique_ptr<DBDataAnswer> answer(r.answer);
            done << (r.success ? QStringLiteral("ok") : QStringLiteral("fail"));
            values << (answer ? answer->context.value(QStringLiteral("OID_VALUE")).toString() : QString());
        }
    });
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        if (i == 100)
            QVERIFY(m->postTask(m.get(), QStringLiteral("select * from no_such_procedure(?)"), {1}, DBTaskSetVar, {}));
        QVERIFY(m->setVarAsync(601 + i % 2, QString(), QString(), QString::number(i), false, false));
    }
    m->startThread();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), count + 1, TestSupport::ScaledMs(60000));
    m->stopThread();
    QCOMPARE(singles, 0);
    // A hop is one delivery to the test thread. 601 answers in fewer than 20 hops means more than
    // 30 answers per delivery on average.
    QVERIFY2(hops < 20, qPrintable(QStringLiteral("%1 hops").arg(hops)));
    QCOMPARE(done.at(100), QStringLiteral("fail"));
    QCOMPARE(done.count(QStringLiteral("ok")), count);
    // Takes out the empty entry of the failed task, after which index i is write i again.
    values.removeAt(100);
    for (int i = 0; i < count; ++i)
        QCOMPARE(values.at(i), QString::number(i));
}

// Bursts five times the queue through the hand-over: what the queue cannot take waits, nothing
// is refused, every write is answered once and in the order given; once before the thread runs
// and once while it runs. What still waits when the worker goes, and what finds the hand-over
// itself full, is counted as lost.
void TestWorker::handOverTakesBurstsInParts()
{
    auto m = startManager(m_file);
    m->setQueueLimit(16);
    QStringList answered;
    int failed = 0;
    // Reads the context from the result itself, so a write that failed without an answer would
    // still appear in answered, and the comparison of the order would hold for it as well.
    connect(m.get(), &DBManager::sqlQueriesCompleted, this, [&](DBTaskResults results) {
        for (const DBTaskResult& r : qAsConst(results)) {
            std::unique_ptr<DBDataAnswer> answer(r.answer);
            // The context comes back with or without an answer.
            answered << r.context.value(QStringLiteral("OID_VALUE")).toString();
            failed += r.success ? 0 : 1;
        }
    });
    // Declared after the manager and therefore destroyed before it, since it works with a plain
    // pointer to that manager.
    DBHandOver handOver;
    handOver.setManager(m.get());
    QSignalSpy drained(&handOver, &DBHandOver::drained);
    const int burst = 80;
    QStringList given;
    int highest = 0;
    int refused = 0;
    // The job may run long after its loop step has ended, so it copies v. The manager pointer and
    // the counter outlive the jobs and are taken by reference. Each job is posted with true, and
    // waitingValues() counts all of them.
    auto postBurst = [&](int round) {
        for (int i = 0; i < burst; ++i) {
            const QString v = QStringLiteral("%1-%2").arg(round).arg(i);
            given << v;
            handOver.post([&m, &refused, v] { refused += m->setVarAsync(601, QString(), QString(), v, false, false) ? 0 : 1; },
                          true);
            highest = std::max(highest, m->queueLength());
        }
    };
    postBurst(0);
    // With a limit of 16 the hand-over stops at 12 queued tasks, so the queue never reaches the
    // point where it would refuse. The other 68 of the 80 wait in the hand-over.
    QCOMPARE(m->queueLength(), 12);
    QCOMPARE(handOver.waiting(), burst - 12);
    QCOMPARE(handOver.waitingValues(), burst - 12);
    m->startThread();
    QTRY_COMPARE(answered.size(), burst);
    // The signal comes once, when the backlog has been passed on, not once for each portion the
    // queue took.
    QCOMPARE(drained.count(), 1);
    postBurst(1);
    QTRY_COMPARE(answered.size(), 2 * burst);
    // Covers both bursts in one comparison: a write that was lost, answered twice or overtaken by
    // a later one would break it. The second burst is posted while the worker runs, so new jobs
    // must not pass those still waiting.
    QCOMPARE(answered, given);
    QCOMPARE(failed, 0);
    QCOMPARE(refused, 0);
    QVERIFY(highest <= 12);
    QVERIFY(handOver.isEmpty());
    QCOMPARE(m->refusedWrites(), 0);
    QCOMPARE(m->lostWrites(), 0);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), given.last());

    // One past its own bound the hand-over refuses, counted as lost.
    m->stopThread();
    // With the worker stopped, the third burst splits into 12 in the queue, 67 in the hand-over
    // and 1 refused, 80 in all. drop() then gives up the 67, and with the refused one the loss is
    // 68. refusedWrites() stays 0 because the queue itself turned nothing away.
    handOver.setLimit(burst - 13);
    postBurst(2);
    QCOMPARE(handOver.waiting(), burst - 13);
    QCOMPARE(handOver.refused(), 1);
    QCOMPARE(m->lostValueWrites(), 1);
    QCOMPARE(handOver.drop(), burst - 13);
    QVERIFY(handOver.isEmpty());
    QCOMPARE(m->lostWrites(), burst - 12);
    QCOMPARE(m->lostValueWrites(), burst - 12);
    QCOMPARE(m->refusedWrites(), 0);
}

// A stop does not work off a long queue first: the worker leaves it between two batches, so
// the collector's orderly stop is not held up by thousands of waiting writes.
void TestWorker::stopLeavesTheQueue()
{
    auto m = startManager(m_file);
    Recorder rec(m.get());
    const int count = 4096;
    for (int i = 0; i < count; ++i)
        QVERIFY(m->setVarAsync(601, QString(), QString(), QString::number(i), false, false));
    m->startThread();
    // Waiting for one answer makes sure that the worker is in the middle of the queue when it is
    // told to stop. A stop before that could end the thread with nothing done.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.done.isEmpty(), TestSupport::ScaledMs(60000));
    m->stopThread();
    // Signals queued from one thread to another arrive in the order sent. Once the stop message is
    // here, the answers sent before it are in done too, and the sums below can be exact.
    QTRY_VERIFY(rec.logHas(QStringLiteral("DBM: STOPPED")));
    QVERIFY2(rec.done.size() < count, qPrintable(QString::number(rec.done.size())));
    QVERIFY(rec.logHas(QStringLiteral("queued tasks not run")));
    // Nothing gets lost between the two sides: each write has either been answered or is still in
    // the queue.
    QCOMPARE(m->queueLength(), count - rec.done.size());
}

// Values are cut to the procedures' widths, so a long value is stored, not refused.
void TestWorker::statusWritesCutValues()
{
    // A third variable, so that the tests with characters beyond the 16-bit range don't disturb
    // the values of 601 and 602 that are checked at the end.
    runAll({"insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (603, 502, '1.3.6.1.4.1.3', 0, 0)"});
    auto m = startManager(m_file);
    Recorder rec(m.get());
    m->startThread();
    // The text ends at the null character: "ab" is stored and "cd" is dropped. This isn't counted
    // as a cut value, as the totals in the later messages show.
    QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), false, false));
    QVERIFY(m->setVarAsync(602, QString(), QString(), QString(200, 'v'), false, false));
    QVERIFY(m->setREStatusAsync(501, 2, QString(200, 'd')));
    QVERIFY(m->setIndicatorAsync(700, 2, QString(3000, 'i')));
    QTRY_COMPARE(rec.done.size(), 4);
    QCOMPARE(rec.done, (QStringList{"ok t1", "ok t1", "ok t2", "ok t3"}));
    // The context keeps the text as the caller gave it, 200 and 3000 characters, although the
    // columns hold 128 and 2048.
    QCOMPARE(rec.contexts[2].value("RE_STATUS_DESC").toString().size(), 200);
    QCOMPARE(rec.contexts[3].value("IND_VALUE").toString().size(), 3000);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QStringLiteral("ab"));
    // A value past the column is cut, counted and said once for the variable and value (a poll
    // brings it again and again); the cut never splits a character.
    const QString cutLine = QStringLiteral("DBM: SAVE VAR [id=602] - a value of 200 characters is stored as its first 128");
    QCOMPARE(rec.log.filter(cutLine).size(), 1);
    // The same long value again for the same variable: it is cut and counted once more but not
    // logged, so the number of these lines stays at one.
    QVERIFY(m->setVarAsync(602, QString(), QString(), QString(200, 'v'), false, false));
    // Characters as the column counts them: one past the 16-bit range is one, a Cyrillic letter
    // one; what fits is stored whole.
    const QString smile = QString::fromUtf8("\U0001F600");
    // 127 letters and one character beyond the 16-bit range are 128 characters but 129 QChar
    // units. Counting units would cut this value, perhaps through the middle of the surrogate
    // pair.
    QVERIFY(m->setVarAsync(603, QString(), QString(), QString(127, 'w') + smile, false, false));
    QTRY_COMPARE(rec.done.size(), 6);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 603").toString(), QString(127, 'w') + smile);
    QVERIFY(m->setVarAsync(603, QString(), QString(), QString(127, 'w') + smile + smile, false, false));
    // 128 Cyrillic letters take 256 bytes in UTF-8 and still fit, because the width is counted in
    // characters, not in bytes.
    QVERIFY(m->setVarAsync(601, QString(), QString(), QString(128, QChar(0x0416)), false, false));
    QTRY_COMPARE(rec.done.size(), 8);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QString(128, QChar(0x0416)));
    QVERIFY(m->setVarAsync(601, QString(), QString(), QString(129, QChar(0x0416)), false, false));
    QTRY_COMPARE(rec.done.size(), 9);
    QCOMPARE(rec.log.filter(cutLine).size(), 1);
    // The running total includes silent repeats and other columns: 602, the status text, the
    // indicator and 602 again come before it, so this is the fifth cut. The 129 letters for 601
    // are the sixth.
    QCOMPARE(rec.log.filter(QStringLiteral("DBM: SAVE VAR [id=603] - a value of 129 characters is stored as its first "
                                           "128, the width of its column (5 values cut so far)")).size(), 1);
    QCOMPARE(rec.log.filter(QStringLiteral("DBM: SAVE VAR [id=601] - a value of 129 characters is stored as its first "
                                           "128, the width of its column (6 values cut so far)")).size(), 1);
    // A status description and an indicator value past their columns: cut the same way, and
    // said once for the element or indicator and value.
    QCOMPARE(rec.log.filter(QStringLiteral("DBM: SAVE RE STATUS [id=501] - a value of 200 characters is stored as its "
                                           "first 128")).size(), 1);
    QCOMPARE(rec.log.filter(QStringLiteral("DBM: SAVE IND [id=700] - a value of 3000 characters is stored as its first "
                                           "2048")).size(), 1);
    QVERIFY(m->setREStatusAsync(501, 2, QString(200, 'd')));
    // 2049 characters, one too many: the cut keeps 2047 letters and a whole first symbol. The
    // value differs from the earlier one for indicator 700, so it gets a log line of its own,
    // while the repeated status text just above doesn't.
    QVERIFY(m->setIndicatorAsync(700, 2, QString(2047, 'i') + smile + smile));
    QTRY_COMPARE(rec.done.size(), 11);
    QCOMPARE(rec.log.filter(QStringLiteral("SAVE RE STATUS [id=501]")).size(), 1);
    QCOMPARE(rec.log.filter(QStringLiteral("DBM: SAVE IND [id=700] - a value of 2049 characters is stored as its first "
                                           "2048")).size(), 1);
    // Six cuts before this, plus the repeated status text and the second indicator value.
    QCOMPARE(m->valuesCut(), 8);
    m->stopThread();
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QString(128, QChar(0x0416)));
    QCOMPARE(value("select char_length(oid_value) from tb_snmp_param_statuses where param_id = 602").toInt(), 128);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 603").toString(), QString(127, 'w') + smile);
    QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 2);
    QCOMPARE(value("select ind_value from tb_snmp_indicators_value where ind_id = 700").toString(), QString(2047, 'i') + smile);
}

void TestWorker::terminalStatistics_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // channel flags duration |button|called| or empty: refused
    // The flags are 257 in the text and are read back as 1. The start value is not part of the
    // expected row.
    QTest::newRow("full") << "chan_id=3,flags=257,start=1700000000000,dur=65,button=Tower 1,called=sip:12@10.0.0.1"
                          << "3 1 65 |Tower 1|sip:12@10.0.0.1|";
    QTest::newRow("empty button and called") << "chan_id=3,flags=1,start=0,dur=65,button=,called=" << "3 1 65 |||";
    // The text is split at the first ",called=", so a later one belongs to the called address: "a"
    // is the button and "b,called=c" the address.
    QTest::newRow("button holding the separator") << "chan_id=4,flags=0,start=0,dur=1,button=a,called=b,called=c"
                                                  << "4 0 1 |a|b,called=c|";
    // Cyrillic texts longer than the row's 512 characters: cut, the record kept.
    const QString longName(600, QChar(0x0416));
    // arg() replaces both %1 markers at once, so button and address get the same 600 letters, and
    // each is expected as its first 512.
    QTest::newRow("texts past the row's width")
        << QStringLiteral("chan_id=3,flags=1,start=0,dur=65,button=%1,called=%1").arg(longName)
        << QStringLiteral("3 1 65 |%1|%1|").arg(longName.left(512));
    // From here on the text breaks the format: a wrong key, an empty number, a minus sign, a
    // missing last field. The empty expectation means that the call itself must refuse the text.
    QTest::newRow("no chan_id") << "chan=3,flags=1,start=0,dur=65,button=,called=" << "";
    QTest::newRow("empty number") << "chan_id=,flags=1,start=0,dur=65,button=,called=" << "";
    QTest::newRow("negative channel") << "chan_id=-3,flags=1,start=0,dur=65,button=,called=" << "";
    QTest::newRow("no called") << "chan_id=3,flags=1,start=0,dur=65,button=x" << "";
}

void TestWorker::terminalStatistics()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto m = startManager(m_file);
    Recorder rec(m.get());
    m->startThread();
    // The format is checked in the call, before anything is queued, so the result is known at
    // once. The refusal message is sent on the test thread as well and is already in the log on
    // the next line, with no waiting.
    const bool queued = m->SaveTerminalStat(500, text);
    QCOMPARE(queued, !expected.isEmpty());
    if (!queued) {
        QVERIFY(rec.log.contains(QStringLiteral("DBM: SaveTerminalStat se_id=500 FAIL: BAD FORMAT, ") + text));
        return;
    }
    QTRY_COMPARE(rec.done.size(), 1);
    QCOMPARE(rec.done.first(), QStringLiteral("ok t4"));
    QCOMPARE(rec.contexts.first().value("SE_ID").toInt(), 500);
    // The manager's connection and the test's own both have to go, because the tool opens the same
    // file from a process of its own.
    m.reset();
    m_db.reset();
    // Read back by the database's own tool once every connection of the process is closed.
    const FbTest::ToolResult r = FbTest::runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_file},
        "set list on; select channel_id || ' ' || flags || ' ' || duration || ' |' || coalesce(button_name,'') || '|' "
        "|| coalesce(call_address,'') || '|' as r from tb_terminal_talk_statistic where se_id = 500;");
    // In the query a null text would make the whole concatenated line null, so coalesce() turns it
    // into an empty string. The row for empty texts can then expect "3 1 65 |||".
    QVERIFY2(r.exitCode == 0, r.output.constData());
    QVERIFY2(r.output.contains(expected.toUtf8()), r.output.constData());
}

// A row held by a second connection makes the write fail with a lock conflict: one forced
// reconnection and one retry, which succeeds once the other side gave the row up.
void TestWorker::deadlockRetry()
{
    // The update stays uncommitted, so this connection holds row 601 until tr_co() below. The
    // worker's write to the same row has to wait for it.
    QVERIFY(m_db->tr_st());
    QVERIFY(m_db->execStatement(QStringLiteral("update tb_snmp_param_statuses set oid_value = 'held' where param_id = 601"), nullptr));
    auto m = startManager(m_file);
    Recorder rec(m.get());
    // The worker waits for the row; once the holder commits, its write fails with an update
    // conflict, and the retry after the reconnection finds the row free. The holder commits only
    // once the write is seen waiting: a write that starts after the commit meets no conflict.
    CZURVDatabase monitor(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                          FbTest::uniqueConnectionName(QStringLiteral("monitor")));
    QVERIFY2(monitor.open(), qPrintable(monitor.lastError().text()));
    // The query leaves out its own connection, because its text also contains the procedure name
    // it searches for and it would otherwise find itself and report a waiting write at once.
    const auto writeWaiting = [&monitor]() {
        // Each call reads the monitoring tables in a transaction of its own, so it sees them anew.
        return FbTest::firstValue(&monitor, QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                                                           "and mon$attachment_id <> current_connection "
                                                           "and mon$sql_text containing 'SNMP_SET_VAR'"))
                   .toInt()
            > 0;
    };
    m->startThread();
    QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("new"), false, false));
    QTRY_VERIFY_WITH_TIMEOUT(writeWaiting(), TestSupport::ScaledMs(20000));
    // The write is seen on the server but not yet answered, which shows that it really is blocked
    // when the holder commits.
    QVERIFY(rec.done.isEmpty());
    QVERIFY(m_db->tr_co());
    QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), 1, TestSupport::ScaledMs(20000));
    QVERIFY2(rec.logHas(QStringLiteral("DBM: deadlock: trying to reconnect to db")), qPrintable(rec.log.join('\n')));
    QVERIFY(rec.logHas(QStringLiteral("DBM: reconnect: ok")));
    QCOMPARE(rec.done.first(), QStringLiteral("ok t1"));
    // The first attempt fails and the second succeeds, with one reconnection between them. The
    // caller sees a single "ok" and learns nothing of the failed attempt.
    QCOMPARE(rec.log.filter(QStringLiteral("deadlock: trying")).size(), 1);
    m->stopThread();
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QStringLiteral("new"));
}

void TestWorker::missingFileReconnects()
{
    // A folder that cannot be made (a file stands in its way): no regeneration either.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    // The database path needs "blocker" to be a folder. As an ordinary file of that name exists,
    // neither opening the database nor creating it anew can succeed.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString missing = m_dir.filePath(QStringLiteral("blocker/absent.fdb"));
    auto m = startManager(missing, 50);
    Recorder rec(m.get());
    m->startThread();
    QTRY_VERIFY(rec.logHas(QStringLiteral("DBM: TRY RECONNECT TO THE DATABASE..")));
    QTRY_VERIFY(rec.logHas(QStringLiteral("DBM: RECONNECT TO THE DATABASE FAILED [")));
    QVERIFY(rec.logHas(QStringLiteral("DBM: db open error [")));
    QVERIFY(!rec.logHas(QStringLiteral("pwd=") + QStringLiteral("SYSDBA")));
    // A write while disconnected fails at once, without a reconnection of its own, and counts as
    // lost.
    QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("1"), false, false));
    // A bare "fail" without a task type: the write comes back without an answer object. The
    // missing "deadlock" line shows that it did not take the path that deadlockRetry() tests.
    QTRY_COMPARE(rec.done, QStringList{"fail"});
    QVERIFY(!rec.logHas(QStringLiteral("deadlock")));
    QCOMPARE(m->lostWrites(), qint64(1));
    QCOMPARE(m->lostValueWrites(), qint64(1));
    m->stopThread();
}

// The worker's connection behind a relay that holds it: the write waiting for its answer is cut
// after the bound, it and those queued behind it count as lost, and the worker opens a new
// connection at once (its reconnection timer runs once a minute here); the next write is stored.
// Twice.
void TestWorker::heldConnectionIsCutAndReopened()
{
    // The relay passes network traffic, so this test needs a running server; the embedded database
    // of the other tests has no connection to hold. Without a server the test is skipped.
    const FbTest::ServerInfo server = FbTest::serverInfo();
    if (!server.available)
        QSKIP(qPrintable(server.skipReason));
    // The process id in the name keeps test runs that share the server's folder apart.
    const QString file = QDir(server.dataDir).filePath(QStringLiteral("held-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Goes to the server without the relay, so it can fill the database and read the stored value
    // whatever happens to the worker's connection. The fixture is inserted again because this is
    // not the file that init() made.
    CZURVDatabase direct(server.host, file, server.user, server.password, FbTest::uniqueConnectionName(QStringLiteral("direct")));
    QVERIFY2(direct.open(), qPrintable(direct.connection()->lastError().text()));
    for (const QString& statement : Fixture)
        QVERIFY2(FbTest::runStatement(&direct, statement), qPrintable(statement));
    FbTest::HoldingRelay relay;
    const quint16 port = relay.Start(quint16(server.port));
    QVERIFY(port != 0);
    std::unique_ptr<DBManager> m(new DBManager(QStringLiteral("127.0.0.1/%1").arg(port), file, server.user, server.password, 255));
    // With the timer at 60 seconds and waits of 20 seconds (before scaling), a reconnection seen
    // in time can't be owed to the timer. It has to follow from the cut, which comes after 1000 ms
    // without an answer.
    m->setReconnectInterval(60000);
    m->setAnswerBound(1000);
    Recorder rec(m.get());
    m->startThread();
    // The worker must have its connection before the first hold; otherwise there would be nothing
    // to hold and the three writes would simply be stored.
    QTRY_COMPARE_WITH_TIMEOUT(m->workerState(), 0, TestSupport::ScaledMs(60000));
    for (int round = 1; round <= 2; ++round) {
        rec.done.clear();
        const qint64 lost = m->lostWrites();
        // Nothing releases the relay before the next write is stored, so the connection opened
        // after the cut gets through while the held one stays dead.
        relay.HoldExisting();
        for (int i = 0; i < 3; ++i)
            QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("held %1").arg(i), false, false));
        QTRY_COMPARE_WITH_TIMEOUT(rec.done, (QStringList{"fail", "fail", "fail"}), TestSupport::ScaledMs(20000));
        QCOMPARE(m->lostWrites(), lost + 3);
        QCOMPARE(m->lostValueWrites(), lost + 3);
        // The log is not cleared between rounds, so the count must equal the round. One cut serves
        // all three writes: those behind the first don't each wait out the bound.
        QCOMPARE(rec.log.filter(QStringLiteral("DBM: DBA: the database did not answer within 1000 ms: its connection is cut")).size(), round);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.filter(QStringLiteral("DBM: RECONNECTED TO THE DATABASE - SUCCESSFULLY")).size(), round, TestSupport::ScaledMs(20000));
        QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("after %1").arg(round), false, false));
        QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), 4, TestSupport::ScaledMs(20000));
        QCOMPARE(rec.done.last(), QStringLiteral("ok t1"));
        QCOMPARE(FbTest::firstValue(&direct, QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = 601")).toString(),
                 QStringLiteral("after %1").arg(round));
    }
    m->stopThread();
    relay.Hold(false);
}

// ---- poll lists -------------------------------------------------------------------------------

void TestWorker::pollRequests_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("expected"); // address/oids per request
    // Starts by removing the fixture's variables, so the 45 new ones, all on part 501, are the
    // whole poll list. A request takes at most 20 of them, which gives 20, 20 and 5.
    QStringList many{"delete from tb_snmp_param_statuses"};
    for (int i = 0; i < 45; ++i)
        many << QStringLiteral("insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (%1, 501, '1.3.6.1.4.1.%1', 0, 0)").arg(1000 + i);
    QTest::newRow("45 of one address") << many << QStringList{"127.0.0.1/20", "127.0.0.1/20", "127.0.0.1/5"};
    // Only consecutive rows merge: the rows of one element come in storage order.
    const QStringList alternating{
        "delete from tb_snmp_param_statuses",
        "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid, timeout) values (801, 501, '1.3.6.1.4.1.1', 0, 0, 1)",
        "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid, timeout) values (802, 501, '1.3.6.1.4.1.2', 0, 0, 3)",
        "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid, timeout) values (803, 501, '1.3.6.1.4.1.3', 0, 0, 1)"};
    // The first and third variables share a time-out but are not joined across the second, so
    // three requests of one variable each are expected rather than two.
    QTest::newRow("time-outs A, B, A") << alternating << QStringList{"127.0.0.1/1", "127.0.0.1/1", "127.0.0.1/1"};
    // Variables 601 and 602 have the same address, and without this change they would share a
    // request. The time-out belongs to the request as a whole, so differing values force two.
    QTest::newRow("different time-outs")
        << QStringList{"update tb_snmp_param_statuses set timeout = 3 where param_id = 602"}
        << QStringList{"127.0.0.1/1", "127.0.0.1/1"};
}

void TestWorker::pollRequests()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, expected);
    runAll(setup);
    QSnmpRequestController controller;
    FbTest::LogCollector log(m_db.get());
    QVERIFY(m_db->getVarsToScan(&controller, true));
    QStringList got;
    for (QSnmpCustomRequest* r : requests(&controller))
        got << QStringLiteral("%1/%2").arg(r->address).arg(r->variables.size());
    QCOMPARE(got, expected);
    QVERIFY(log.contains(QStringLiteral("DB: Start get ready var request")));
    QVERIFY(log.contains(QStringLiteral("DB: Get ready var request completed")));
    // The start is logged once per request, not once per variable: three lines for the 45
    // variables.
    QCOMPARE(log.lines.filter(QStringLiteral("snmp request start OK for RE")).size(), expected.size());
    for (const QString& line : log.lines)
        QVERIFY2(!line.contains(QLatin1String("tuxedo")), qPrintable(line));
}

// A variable that a queued request already polls is not asked again by the poll tick, but the
// rebuild of an element asks for it regardless.
void TestWorker::queuedVariableSkipped()
{
    // The requests pile up in one controller, so the expected totals run on: the pending one, then
    // 2 after the poll tick, 3 after the element rebuild and 4 after asking for a single variable.
    QSnmpRequestController controller;
    QSnmpCustomRequest* pending = controller.createRequest(QStringLiteral("127.0.0.1"), QStringLiteral("get_2c"),
                                                           QStringLiteral("tuxedo"), QString(), QString());
    pending->addOid(602, 502, QStringLiteral("1.3.6.1.4.1.1"), 1, 0, QString());
    QVERIFY(controller.startRequest(pending));
    QVERIFY(m_db->getVarsToScan(&controller, true));
    QList<QSnmpCustomRequest*> all = requests(&controller);
    QCOMPARE(all.size(), 2);
    // 602 is already in the pending request, so the tick asks for 601 alone.
    QCOMPARE(all.last()->variables.size(), 1);
    QCOMPARE(all.last()->variables.first()->varId, 601);

    FbTest::LogCollector log(m_db.get());
    QVERIFY(m_db->getVarsForSERemovables(&controller, 500));
    all = requests(&controller);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.last()->variables.size(), 2); // both parts share one request
    QVERIFY(log.lines.filter(QStringLiteral("snmp request start OK for SE 500 [RE=502, ID=602,")).size() == 1);
    QVERIFY(m_db->getVarsForVar(&controller, 601));
    QCOMPARE(requests(&controller).size(), 4);
    // An element without variables to poll gives false, so the caller can tell this from a request
    // that was started.
    QVERIFY(!m_db->getVarsForSERemovables(&controller, 9999));

    // Queued ids are counted per request: one request gone keeps the ids another still polls.
    QVERIFY(controller.hasVariable(602));
    // The pending request and the rebuild both poll 602. Stopping the first leaves the id known
    // through the second; if ids were kept as a plain set, it would vanish here and the next tick
    // would ask for it twice.
    controller.stopRequest(pending);
    QVERIFY(controller.hasVariable(602));
    controller.stopAll();
    QVERIFY(!controller.hasVariable(602));
    QVERIFY(!controller.hasVariable(601));
}

// The schedule counts from the tick that polled a variable: a value stored 950 ms after its
// tick leaves a 1 s variable due at the next tick; a 10 s variable polled then is not due.
void TestWorker::dueFromTick()
{
    runAll({"update tb_snmp_param_statuses set scan_step = 1 where param_id = 601",
            "update tb_snmp_param_statuses set scan_step = 10 where param_id = 602"});
    {
        QSnmpRequestController controller;
        QVERIFY(m_db->getVarsToScan(&controller, true));
        const QList<QSnmpCustomRequest*> all = requests(&controller);
        QCOMPARE(all.size(), 1);
        // Each variable leaves with the moment of its tick, and this moment is what a caller later
        // hands back with the value.
        for (const QSnmpRequestVariable* var : all.first()->variables)
            QVERIFY(var->scanMoment.isValid());
    }
    // Taken from the database rather than from the application, so the moments written below are
    // on the server's own clock.
    const QDateTime now = value("select current_timestamp from rdb$database").toDateTime();
    auto m = startManager(m_file);
    Recorder rec(m.get());
    m->startThread();
    // The last argument is the moment of the tick, 950 ms back, and it is stored unchanged as
    // last_scan_moment. Were the time of the write stored instead, the 1 s variable would wait
    // almost a full second more and miss its tick.
    QVERIFY(m->setVarAsync(601, QString(), QString(), QStringLiteral("a"), false, false, now.addMSecs(-950)));
    QVERIFY(m->setVarAsync(602, QString(), QString(), QStringLiteral("b"), false, false, now.addMSecs(-950)));
    QTRY_COMPARE(rec.done, (QStringList{"ok t1", "ok t1"}));
    m->stopThread();
    QCOMPARE(value("select last_scan_moment from tb_snmp_param_statuses where param_id = 601").toDateTime(),
             now.addMSecs(-950));
    QSnmpRequestController controller;
    QVERIFY(m_db->getVarsToScan(&controller, false));
    QStringList due;
    for (QSnmpCustomRequest* r : requests(&controller))
        for (const QSnmpRequestVariable* var : r->variables)
            due << QString::number(var->varId);
    QCOMPARE(due, QStringList{"601"});
}

void TestWorker::logicInputs()
{
    // Setting the status of part 501 to 1 makes it traceable: the list of element 500 must show it
    // on variable 601. Linking indicator 700 to 601 gives its own list exactly one entry.
    runAll({"update tb_removable_elements set status = 1 where re_id = 501",
            "insert into tb_snmp_indicators (indicator_id, param_id) values (700, 601)",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_value) values (701, 1, 500, '1')",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_value) values (709, 1, 500, '1')"});
    SLogicVarList se;
    se.id = 500;
    QVERIFY(m_db->getSEVars(&se));
    QCOMPARE(se.vars.size(), 2);
    QCOMPARE(se.vars.first()->paramId, 601);
    QCOMPARE(se.vars.first()->status, 1);
    SLogicVarList ind;
    ind.id = 700;
    QVERIFY(m_db->getIndicatorVars(&ind));
    QCOMPARE(ind.vars.size(), 1);
    QCOMPARE(ind.vars.first()->indValue, QStringLiteral("5"));
    QCOMPARE(m_db->getIndicatorLogic(700), QByteArray("logic text"));
    QString list;
    QVERIFY(m_db->GetSEIndList2Recalc(500, &list));
    // The ids are joined by commas without spaces. Indicator 700 belongs to the same element but
    // is not in the list, which names the two added here.
    QCOMPARE(list, QStringLiteral("701,709"));
    QVERIFY(!m_db->GetSEIndList2Recalc(9999, &list));
    QVERIFY(m_db->resetSEVars(500));
    QSignalSpy spy(m_db.get(), &CZURVDatabase::serviceProcessStatus);
    QVERIFY(m_db->resetAllVars());
    // Resetting all variables reports its progress twice, and the third argument of the second
    // signal says that it finished well.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(2).value<P3Protocol::DbOperationStatus>(), P3Protocol::dbStFinishedOk);
}

// ---- device lookups ---------------------------------------------------------------------------

void TestWorker::p7Lookup_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("hardType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("crossId");
    QTest::addColumn<int>("expected");
    // Element 510 is built up in steps: the element, its address and its configuration at cross id
    // 4. Each row inserts as much of this as its result code needs.
    const QString gw = "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (510, 900, 'G2')";
    const QString gwIp = "insert into tb_ip_address (host_id, host_ip) values (510, '10.9.8.20')";
    const QString conf = "insert into tb_gw_configs (host_id, cross_id, conf_version, conf_cfg) values (510, 4, 2, 'x')";
    QTest::newRow("-3 failed statement") << QStringList{"drop procedure int_p7_get_hardhost"} << 77 << "10.9.8.20" << 4 << -3;
    QTest::newRow("-2 unmapped hardware") << QStringList() << 78 << "10.9.8.20" << 4 << -2;
    QTest::newRow("-1 unknown device") << QStringList() << 77 << "10.9.8.20" << 4 << -1;
    // 77 + 256 is 333, and its low 8 bits are 77 again, so the mapped hardware type is found. The
    // address and the cross id match the stored ones, so the result is 0.
    QTest::newRow("0 match, type cut to 8 bits") << QStringList{gw, gwIp, conf} << 77 + 256 << "10.9.8.20" << 4 << 0;
    QTest::newRow("1 no configuration") << QStringList{gw, gwIp} << 77 << "10.9.8.20" << 4 << 1;
    QTest::newRow("2 new address") << QStringList{gw, gwIp, conf} << 77 << "10.9.8.21" << 4 << 2;
    // 5 + 65536 is cut to 5. The address is known, but its configuration stands at cross id 4, so
    // the device is reported as being at another place.
    QTest::newRow("3 other place, cross id cut to 16 bits") << QStringList{gw, gwIp, conf} << 77 << "10.9.8.20" << 5 + 65536 << 3;
}

void TestWorker::p7Lookup()
{
    QFETCH(QStringList, setup);
    QFETCH(int, hardType);
    QFETCH(QString, address);
    QFETCH(int, crossId);
    QFETCH(int, expected);
    runAll(setup);
    // The outputs start with values that the lookup would not return, so a result that was never
    // written can be told from a real one.
    QString addr = address, desc = QStringLiteral("?");
    int seId = 0, seType = 0, version = 0;
    quint64 hash = 7;
    QCOMPARE(m_db->p7GetHardHost(uint(hardType), uint(crossId), &addr, &seId, &seType, &desc, &version, &hash), expected);
    if (expected == 0) {
        QCOMPARE(seId, 510);
        QCOMPARE(version, 2);
        QVERIFY(hash != 0);
        // The description is that of the type, "Gate", not the "G2" of the element.
        QCOMPARE(desc, QStringLiteral("Gate"));
    }
    if (expected == -3)
        QCOMPARE(desc, QStringLiteral("?")); // the statement failed: nothing touched
}

void TestWorker::autocreate_data()
{
    QTest::addColumn<int>("ignoreAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("proposed address kept") << 0 << "10.9.8.50" << true << "New SE auto-create [se_id=";
    QTest::newRow("proposed address ignored") << 1 << "10.9.8.50" << true << "ip=10.9.8.1";
    // None of these can be the address of one device on the network: loopback, unspecified,
    // broadcast, multicast and the empty text, with two of them in IPv6 form.
    for (const char* bad : {"127.0.0.1", "127.0.0.2", "0.0.0.0", "255.255.255.255", "224.0.0.5", "::1", "::", ""})
        QTest::newRow(qPrintable(QStringLiteral("refused %1").arg(bad))) << 0 << bad << false
            << QStringLiteral("Error while autocreate SE [invalid ip address, ");
}

void TestWorker::autocreate()
{
    QFETCH(int, ignoreAddress);
    QFETCH(QString, address);
    QFETCH(bool, created);
    QFETCH(QString, logLine);
    runAll({"insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (900, '10.9.8.101', '10.9.8.130')",
            QStringLiteral("update db_options set int_value = %1 where option_name = 'HARDCONFIG_IP_IGNORE'").arg(ignoreAddress)});
    FbTest::LogCollector log(m_db.get());
    QHostAddress host(address);
    int hostId = 99;
    QString result;
    QCOMPARE(m_db->autocreateSE(&host, 900, QStringLiteral("Gate~DIP 5"), 5, &hostId, &result), created);
    QVERIFY2(!log.lines.filter(logLine).isEmpty(), qPrintable(log.lines.join('\n')));
    if (created) {
        QVERIFY(hostId > 0);
        QCOMPARE(result, QStringLiteral("SUCCESS"));
        // The host object is passed by pointer and is compared after the call. When the proposed
        // address is ignored, it holds the address chosen from the range, so this one check serves
        // both rows.
        QCOMPARE(value("select host_ip from tb_ip_address where host_id = ?", {hostId}).toString(), host.toString());
        int version = -5;
        quint64 hash = 7;
        QByteArray cfg("old");
        // A new element has no stored configuration, yet the read succeeds: the version becomes 0,
        // the old bytes are cleared, and the hash keeps the 7 it had before.
        QVERIFY(m_db->getConfData(hostId, &version, &hash, &cfg));
        QCOMPARE(version, 0);
        QVERIFY(cfg.isEmpty());
        QCOMPARE(hash, quint64(7));
    } else {
        // A refusal leaves the caller's id as it was, so the return value is what tells success
        // from failure.
        QCOMPARE(hostId, 99);
    }
}

// Saves give versions 1 and 2 with the hash of the stored bytes; the archive is trimmed to the limit.
void TestWorker::gatewayConfigs()
{
    // The configuration starts at version 0 and the archive limit is 1. Two saves then give
    // versions 1 and 2, and a single archive row is left.
    runAll({"insert into tb_gw_configs (host_id, cross_id, conf_version) values (500, 3, 0)",
            "update db_options set int_value = 1 where option_name = 'DB_CONF_GW_LIMIT'"});
    int version = -1;
    quint64 hash = 0;
    QVERIFY(m_db->saveGWConfig(QByteArray("first"), 500, 0, &version, &hash));
    QCOMPARE(version, 1);
    const quint64 firstHash = hash;
    QVERIFY(m_db->saveGWConfig(QByteArray("second"), 500, 0, &version, &hash));
    QCOMPARE(version, 2);
    QVERIFY(hash != firstHash);
    QByteArray cfg;
    int readVersion = 0;
    quint64 readHash = 0;
    QVERIFY(m_db->getConfData(500, &readVersion, &readHash, &cfg));
    QCOMPARE(cfg, QByteArray("second"));
    QCOMPARE(readVersion, 2);
    // The hash returned by the save equals the one read back, so a caller can compare
    // configurations without fetching the bytes.
    QCOMPARE(readHash, hash);
    QCOMPARE(value("select count(*) from tb_gw_configs_prot where host_id = 500").toInt(), 1);
    QString ip;
    QCOMPARE(m_db->getSEByHwId(3, 900, &ip), 500);
    QCOMPARE(ip, QStringLiteral("127.0.0.1"));
    int seId = 0;
    QVERIFY(m_db->getSEByIP(&seId, QStringLiteral("127.0.0.1")));
    QCOMPARE(seId, 500);
    QString desc;
    QCOMPARE(m_db->getSETypeByP7HardId(77, &desc), 900);

    // The event log needs the collector's host id.
    const int before = value("select count(*) from tb_snmp_event_log").toInt();
    // Without a host id the call adds no row, and the count stays the same. After
    // setHostIdForTest() the next call adds exactly one.
    m_db->logEvent(QStringLiteral("nothing"), 0);
    QCOMPARE(value("select count(*) from tb_snmp_event_log").toInt(), before);
    m_db->setHostIdForTest(500);
    m_db->logEvent(QStringLiteral("%351%|x"), 1);
    QCOMPARE(value("select count(*) from tb_snmp_event_log").toInt(), before + 1);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated code has to be included
// here, after the definition; without it the program doesn't link.
ZEDI_TEST_GUILESS_MAIN(TestWorker)
#include "tst_collectorworker.moc"
