// The collector's database object, the built-in database with the shipped patches, options,
// shared access with child tools and the private server, all against real Firebird databases.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "holdingrelay.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"

namespace {

// The user for database objects opened straight on a file, and for the gbak and isql-fb children.
// The server cases take their user and password from FbTest::ServerInfo instead.
const QString Sysdba = QStringLiteral("SYSDBA");

// One value of a query run in its own transaction; invalid when there is no row.
QVariant scalar(CZURVDatabase& db, const QString& sql, QVector<QVariant> binds = {})
{
    // Stays invalid when the transaction does not start, the query fails or no row comes, so a
    // caller that expects a missing row asks isValid(). Call scalar() between transactions: tr_st
    // joins one that is already open, and the tr_co below would then act on the caller's work.
    QVariant value;
    if (!db.tr_st())
        return value;
    // The query belongs to the caller, and a null pointer means the statement failed. binds is a
    // by-value copy, so handing out its address leaves the caller's list alone.
    QSqlQuery* query = db.execQuery(sql, &binds);
    if (query && query->next())
        value = query->value(0);
    // The query goes before the transaction ends, so no open cursor reaches the commit. A null
    // query from a failed statement passes through delete without effect.
    delete query;
    db.tr_co();
    return value;
}

// Runs one statement without bound values in a transaction of its own and commits it, so the next
// call and other connections see the result. True means that the statement and its commit both
// succeeded. Tests use it for data changes as well as for creating and dropping triggers.
bool exec(CZURVDatabase& db, const QString& sql)
{
    if (!db.tr_st())
        return false;
    const bool ok = db.execStatement(sql, nullptr);
    if (ok)
        return db.tr_co();
    // Without this rollback the failed statement's transaction would stay open, and the next tr_st
    // would join it instead of starting a new one.
    db.tr_ro();
    return false;
}

// First step of the initTestCase functions: the embedded engine must be usable and the temporary
// directory must exist. A false result makes the class skip rather than fail. The engine's reason
// goes out as a warning, because the callers' skip text is fixed.
bool prepare(QTemporaryDir& dir)
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        qWarning("%s", qPrintable(reason));
        return false;
    }
    return dir.isValid();
}

} // namespace

// ---------------------------------------------------------------------------------------------
class TestDatabaseObject : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order declared here, and they share one database file. Cases
    // that commit changes therefore undo them: DB_LOGCLEANUP_DAYS has to be back at 31, the added
    // voice versions and the added host are deleted, and the commit trigger is dropped.
    void initTestCase();
    void cleanup();
    void settings_data();
    void settings();
    void logPrefix_data();
    void logPrefix();
    void openOnce();
    void queryPrimitives();
    void transactionsEndOnCommitAndRollback();
    void refusedCommitIsRolledBack();
    void selectToAnswer();
    void hostLookup();

private:
    // Replaces the program's settings file. Call it before the object that shall read the settings
    // is constructed or opened.
    void writeSettings(const QByteArray& text);
    // QTemporaryDir deletes the directory with the database in it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Path of the patched database that initTestCase makes once for the whole class.
    QString m_file;
};

// Makes the shared database once. A skip or a failure here keeps QtTest from running the other
// slots of the class, so they may rely on m_file being there.
void TestDatabaseObject::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
    m_file = m_dir.filePath(QStringLiteral("object.fdb"));
    // The fixture helpers report by text: an empty string is success, anything else is the message
    // to print.
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Runs after each test function and after each data row. The settings path is given by the program
// and does not lie under m_dir's control, so a file left behind would reach the next row, and "no
// file" would not see the defaults.
void TestDatabaseObject::cleanup()
{
    QFile::remove(CZURVDatabase::programSettingsPath());
}

void TestDatabaseObject::writeSettings(const QByteArray& text)
{
    QFile file(CZURVDatabase::programSettingsPath());
    // Truncate matters to openOnce, which writes twice within one case: the second text replaces
    // the first instead of mixing with its tail.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed and the file closed when the local QFile goes out of scope, so the
    // settings are complete on disk by the time the caller goes on.
    file.write(text);
}

// Rows give a settings text and what the object makes of it. An empty text means that no file is
// written at all.
void TestDatabaseObject::settings_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<int>("requestLimit");
    QTest::addColumn<int>("periodVersion");
    QTest::addColumn<int>("hostId");
    QTest::addColumn<int>("answerBound");
    // QtTest checks a streamed value's type against the column's, so the constant is first copied
    // into a plain int.
    const int bound = CZURVDatabase::AnswerBoundMs;
    QTest::newRow("no file") << QByteArray() << 20 << 2 << -1 << bound;
    // Two kinds of unusable values: a request limit of 0 falls back to 20, and an answer bound
    // that is no number falls back to the default bound.
    QTest::newRow("limit 0") << QByteArray("[MAIN]\nRequestLimit=0\nHostId=7\nDatabaseAnswerMs=abc\n") << 20 << 2 << 7 << bound;
    // A number below the minimum is handled differently from text: 999 is raised to 1000 and does
    // not become the default. The negative limit becomes 20 as 0 does, and PeriodVer=1 is taken as
    // written.
    QTest::newRow("negative limit") << QByteArray("[MAIN]\nRequestLimit=-5\nPeriodVer=1\nHostId=-1\nDatabaseAnswerMs=999\n")
                                    << 20 << 1 << -1 << 1000;
    // Values the object takes unchanged. 1000 is the lowest answer bound that passes as it is.
    QTest::newRow("limit 7") << QByteArray("[MAIN]\nRequestLimit=7\nPeriodVer=3\nHostId=12\nDatabaseAnswerMs=1000\n")
                             << 7 << 3 << 12 << 1000;
    // Zero does not switch the bound off; it is raised to 1000 like other numbers below the
    // minimum.
    QTest::newRow("answer bound 0") << QByteArray("[MAIN]\nDatabaseAnswerMs=0\n") << 20 << 2 << -1 << 1000;
    // A long bound is kept: 120000 comes back as 120000.
    QTest::newRow("answer bound 120000") << QByteArray("[MAIN]\nDatabaseAnswerMs=120000\n") << 20 << 2 << -1 << 120000;
}

// A configured host id is taken as it is and no address is looked up (the object is not even
// open, so a lookup would log a transaction failure).
void TestDatabaseObject::settings()
{
    QFETCH(QByteArray, conf);
    QFETCH(int, requestLimit);
    QFETCH(int, periodVersion);
    QFETCH(int, hostId);
    QFETCH(int, answerBound);
    if (!conf.isEmpty())
        writeSettings(conf);
    // The constructor already reads the settings: limit, bound and period version are checked
    // below without open(). The file must therefore be written before this line.
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QCOMPARE(db.requestLimit(), requestLimit);
    QCOMPARE(db.answerBound(), answerBound);
    QCOMPARE(int(db.maintenanceSchedule().periodVersion), periodVersion);
    // The host id is the exception among the settings. It stays -1 until loadHostId() runs, even
    // when the file names one.
    QCOMPARE(db.hostId(), -1);
    // State 1 is reported while the object is not connected; openOnce shows it turning to 0.
    QCOMPARE(db.status().state, 1);
    // Rows without a HostId line stop here, since loadHostId() would then have to look for an
    // address. The row with HostId=-1 does go on: a configured -1 is taken too and logged as
    // "HostId is -1".
    if (conf.contains("HostId")) {
        FbTest::LogCollector log(&db);
        db.loadHostId();
        QCOMPARE(db.hostId(), hostId);
        // The whole list is compared, so one further line, such as a refused transaction from a
        // lookup, fails the row.
        QCOMPARE(log.lines, QStringList{QStringLiteral("DB: HostId is %1").arg(hostId)});
        QCOMPARE(log.levels, QList<int>{0});
    }
}

// The connection name given to the constructor decides the prefix of the log lines: the worker's
// name gives "DBA: ", while the scanner's, the autoconfiguration's and a lower-case spelling of
// the worker's give "DB: ".
void TestDatabaseObject::logPrefix_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("expected");
    QTest::newRow("worker") << "REZE_DATABASE_ASYNC" << "DBA: sweep started";
    QTest::newRow("scanner") << "REZE_DATABASE" << "DB: sweep started";
    QTest::newRow("autoconfiguration") << "REZE_DATABASE_P7" << "DB: sweep started";
    QTest::newRow("case matters") << "reze_database_async" << "DB: sweep started";
}

void TestDatabaseObject::logPrefix()
{
    QFETCH(QString, connection);
    QFETCH(QString, expected);
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), connection);
    // The signal carries the level first and the text second. The level 3 must come through
    // unchanged, as the prefix is put on the text alone.
    QSignalSpy spy(&db, &CZURVDatabase::logmsg);
    db.doLogMsg(3, QStringLiteral("sweep started"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QCOMPARE(spy.at(0).at(1).toString(), expected);
}

// Opening connects, reports the state, and loads the host id once. A second open() on a connected
// object does nothing but return true.
void TestDatabaseObject::openOnce()
{
    // With a host id in the file the object has no need to look up an address, so the id to expect
    // is known on whatever machine the test runs.
    writeSettings("[MAIN]\nHostId=5\n");
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QSignalSpy status(&db, &CZURVDatabase::statusChanged);
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    QCOMPARE(db.status().state, 0);
    QVERIFY(status.count() >= 1);
    // The last report counts and not the number of them, so further status signals during open()
    // do not disturb the test.
    QCOMPARE(status.last().at(0).value<SDatabaseStatus>().state, 0);
    QVERIFY(log.lines.at(0).startsWith("DB: open. Thread "));
    QCOMPARE(log.lines.filter("HostId is").size(), 1);
    QCOMPARE(db.hostId(), 5);

    // The file now says 6 while the object is open. If open() read it again, hostId() would become
    // 6 and a second "HostId is" line would appear.
    writeSettings("[MAIN]\nHostId=6\n");
    QVERIFY(db.open());
    QCOMPARE(log.lines.filter("HostId is").size(), 1); // nothing reloaded
    QCOMPARE(db.hostId(), 5);

    // Another connection name is used because db is still connected, and QSqlDatabase keeps its
    // connections by name in one registry for the process.
    CZURVDatabase missing(QString(), m_dir.filePath("missing.fdb"), Sysdba, QString(), QStringLiteral("MISSING"));
    QVERIFY(!missing.open());
    QCOMPARE(missing.status().state, 1);
}

// Runs five statements in one transaction, good and failing ones mixed, and checks result, error
// and signals of each. A failing statement must not spoil the transaction for those after it.
void TestDatabaseObject::queryPrimitives()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    // Counted from here: open() itself reads the statistics.
    QSignalSpy starts(&db, &CZURVDatabase::queryStart);
    // Paired with queryStart. Both spies are read after the fifth call and before scalar(), which
    // would add a pair of its own.
    QSignalSpy stops(&db, &CZURVDatabase::queryStop);
    QVERIFY(db.tr_st());

    // A failed query gives a null pointer, so there is nothing to delete; the reason is left in
    // lastError().
    QSqlQuery* bad = db.execQuery(QStringLiteral("select no_such_column from db_options"));
    QVERIFY(!bad);
    QVERIFY(db.lastError().type() != QSqlError::NoError);
    QVERIFY(db.lastError().text().contains("NO_SUCH_COLUMN", Qt::CaseInsensitive));

    // An empty list of bound values has to work like no list; this one also serves the failing
    // update further down.
    QVector<QVariant> empty;
    QSqlQuery* direct = db.execQuery(QStringLiteral("select count(*) from tb_sys_element_types"), &empty);
    QVERIFY(direct);
    QVERIFY(direct->next());
    QCOMPARE(direct->value(0).toInt(), 62);
    delete direct;
    // A successful statement clears the error of the one before, so lastError() speaks about the
    // latest call.
    QCOMPARE(db.lastError().type(), QSqlError::NoError);

    // One value for the single question mark in the statement. The list is used again for the
    // update below, so execQuery must leave it as it was.
    QVector<QVariant> binds{QStringLiteral("DB_LOGCLEANUP_DAYS")};
    QSqlQuery* bound = db.execQuery(QStringLiteral("select int_value from db_options where option_name = ?"), &binds);
    QVERIFY(bound);
    QVERIFY(bound->next());
    QCOMPARE(bound->value(0).toInt(), 31);
    delete bound;

    // Changes the option to 32 inside the open transaction. The rollback at the end has to bring
    // back 31, which the last line reads in a new transaction.
    QVERIFY(db.execStatement(QStringLiteral("update db_options set int_value = 32 where option_name = ?"), &binds));
    QVERIFY(!db.execStatement(QStringLiteral("update no_such_table set x = 1"), &empty));
    QVERIFY(db.lastError().text().contains("NO_SUCH_TABLE", Qt::CaseInsensitive));
    QVERIFY(db.tr_ro());

    // Two failing and three successful calls make five. A failure therefore gives its start and
    // its stop like a success.
    QCOMPARE(starts.count(), 5);
    QCOMPARE(stops.count(), 5);
    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'DB_LOGCLEANUP_DAYS'").toInt(), 31);
}

// Each operation runs in its own transaction: after a commit or a rollback the next tr_st
// really starts one, so a rollback undoes what it should and a commit makes it permanent.
void TestDatabaseObject::transactionsEndOnCommitAndRollback()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());

    log.clear();
    // Ending a transaction that was not started counts as success and leaves a log line, so
    // callers may end without asking first.
    QVERIFY(db.tr_co());
    QVERIFY(db.tr_ro());
    QCOMPARE(log.lines, (QStringList{"DB: tr_co: not started", "DB: tr_ro: not started"}));

    const QString insert = QStringLiteral("insert into tb_voice_version (vc_version_id, vc_version_info) values (%1, 'x')");
    const QString count = QStringLiteral("select count(*) from tb_voice_version where vc_version_id = %1");
    // The second round is the real check: it starts right after the commit of the first. Were that
    // transaction still taken as open, the rollback for id 71 would not undo the insert.
    for (int round = 0; round < 2; ++round) {
        const int id = 70 + round;
        QVERIFY(db.tr_st());
        QVERIFY(db.inTransaction());
        QVERIFY(db.tr_st()); // nested start joins the open transaction
        QVERIFY(db.execStatement(insert.arg(id), nullptr));
        // One rollback ends the transaction although tr_st was called twice. Starts are not
        // counted, so a nested start must not be paired with an end of its own.
        QVERIFY(db.tr_ro());
        QVERIFY(!db.inTransaction());
        // The count is read in a new transaction, so 0 means that the row is gone from the
        // database and not just out of sight.
        QCOMPARE(scalar(db, count.arg(id)).toInt(), 0);

        QVERIFY(db.tr_st());
        // The same id is inserted again, which is possible because the rollback took the first row
        // away. After the commit the count has to be 1.
        QVERIFY(db.execStatement(insert.arg(id), nullptr));
        QVERIFY(db.tr_co());
        QCOMPARE(scalar(db, count.arg(id)).toInt(), 1);
    }

    // A second connection sees the committed rows: nothing is left pending on the first.
    CZURVDatabase other(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE_P7"));
    // The first connection stays open meanwhile. Rows 70 and 71 would be invisible here if their
    // commits had not really ended.
    QVERIFY(other.open());
    QCOMPARE(scalar(other, "select count(*) from tb_voice_version where vc_version_id in (70, 71)").toInt(), 2);
    // Puts the shared database back for the cases that follow.
    QVERIFY(exec(db, "delete from tb_voice_version where vc_version_id in (70, 71)"));
}

// A commit that Firebird refuses is rolled back, so its row locks do not stop the next edit of
// the same row, on this connection or another; twice over.
void TestDatabaseObject::refusedCommitIsRolledBack()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    // Committed before the trigger is created, since the trigger's body names the exception.
    QVERIFY(exec(db, "create exception e_test_commit 'commit refused'"));
    // The trigger fires at the commit of later transactions in this database, the test's own
    // included. It refuses only where the context variable is '1'; the variable lives with its
    // transaction, so the next one starts without it and can commit.
    QVERIFY(exec(db, "create trigger t_test_commit on transaction commit as begin "
                     "if (rdb$get_context('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') then exception e_test_commit; end"));
    const QString update = QStringLiteral("update db_options set int_value = %1 where option_name = 'DB_LOGCLEANUP_DAYS'");
    // Round 1 writes 101 in the refused transaction and then 1 in a good one, round 2 writes 102
    // and then 2. The values differ, so no update is a repetition of the last.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(db.tr_st());
        QVERIFY(db.execStatement(update.arg(100 + round), nullptr));
        // Marks this transaction for refusal. The row must be fetched, because the function call
        // is part of what the select delivers.
        QSqlQuery* refuse = db.execQuery(
            QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'REFUSE_COMMIT', '1') from rdb$database"));
        QVERIFY(refuse && refuse->next());
        // The query is closed before the commit, so the refusal comes from the trigger and not
        // from an open cursor.
        delete refuse;
        // Cleared just before the commit, so the exception's name looked for below can only come
        // from the refused commit or what follows it.
        log.clear();
        QVERIFY(!db.tr_co());
        // False from tr_co must also mean that the transaction is over. Left open, it would hold
        // the lock on the row and the next tr_st would join it.
        QVERIFY(!db.inTransaction());
        QVERIFY2(exec(db, update.arg(round)), qPrintable(db.lastError().text()));
        QVERIFY2(log.lines.join('\n').contains("E_TEST_COMMIT"), qPrintable(log.lines.join('\n')));
    }
    CZURVDatabase other(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE_P7"));
    QVERIFY(other.open());
    // The same row is edited from a second connection, which a lock left by the first would block.
    // It also puts the option back to 31.
    QVERIFY(exec(other, update.arg(31)));
    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'DB_LOGCLEANUP_DAYS'").toInt(), 31);
    // The trigger goes first, because it depends on the exception.
    QVERIFY(exec(db, "drop trigger t_test_commit"));
    QVERIFY(exec(db, "drop exception e_test_commit"));
}

// Goes through the three outcomes of selectToAnswer: not connected, rows, and a failing statement.
// The function reports through its three outputs and handles the transaction itself.
void TestDatabaseObject::selectToAnswer()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    bool ok = true;
    // The outputs start with values that no outcome leaves: true, a marker pointer and an old
    // text. The call has to overwrite them even when it fails. The marker is compared only and
    // must not be dereferenced or deleted.
    PDBDataAnswer answer = reinterpret_cast<PDBDataAnswer>(1);
    QString error = QStringLiteral("old");

    // Not connected: fails at once, silently.
    db.selectToAnswer(QStringLiteral("select 1 from rdb$database"), nullptr, &ok, &answer, &error);
    QVERIFY(!ok);
    QVERIFY(!answer);
    QVERIFY(error.isEmpty());
    // An unconnected object logs nothing, while a statement that fails on an open connection logs
    // one line, as the end of the case shows.
    QVERIFY(log.lines.isEmpty());

    QVERIFY(db.open());
    // The two bounds of the "between", in the order of the question marks; roles 1, 2 and 3 make
    // the three rows expected.
    QVector<QVariant> binds{1, 3};
    db.selectToAnswer(QStringLiteral("select role_id, role_name from tb_user_roles where role_id between ? and ? order by role_id"),
                      &binds, &ok, &answer, &error);
    QVERIFY(ok);
    QVERIFY(answer);
    // The answer belongs to the caller. Taken over here, it is freed at the end of the case,
    // though the next call overwrites the plain pointer.
    QScopedPointer<DBDataAnswer> owned(answer);
    QCOMPARE(answer->record.count(), 2);
    // Firebird stores unquoted names in capitals, so the field name comes back as ROLE_NAME for
    // role_name in the statement.
    QCOMPARE(answer->record.fieldName(1), QStringLiteral("ROLE_NAME"));
    QCOMPARE(answer->rows.size(), 3);
    QCOMPARE(answer->rows.at(2).at(0).toInt(), 3);
    QCOMPARE(answer->rows.at(0).at(1).toString(), QStringLiteral("Администратор"));
    // The rows are copied into the answer and the transaction is over on return, so a caller has
    // nothing to end.
    QVERIFY(!db.inTransaction());

    log.clear();
    db.selectToAnswer(QStringLiteral("select nothing from nowhere"), nullptr, &ok, &answer, &error);
    QVERIFY(!ok);
    QVERIFY(!answer);
    QVERIFY(error.contains("NOWHERE", Qt::CaseInsensitive));
    // One line with the statement's text in brackets, followed by the error; the caller gets the
    // error through its own output as well.
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.at(0).startsWith("DB: Error executing query [select nothing from nowhere]->["));
    // After the failure the transaction is closed too, so the next call starts a new one.
    QVERIFY(!db.inTransaction());
}

void TestDatabaseObject::hostLookup()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    // Host 41 is of type 14. The lookups below use that type, no type, and a different one.
    QVERIFY(exec(db, "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (41, 14, 'server')"));
    QVERIFY(exec(db, "insert into tb_ip_address (host_id, host_ip) values (41, '10.9.8.7')"));

    // A type of -1 asks for the address alone; another number must also match the element's type.
    // So 14 finds host 41 and 108 gives -1, the answer for "not found".
    QCOMPARE(db.findHostIdByAddress("10.9.8.7", -1), 41);
    QCOMPARE(db.findHostIdByAddress("10.9.8.7", 14), 41);
    QCOMPARE(db.findHostIdByAddress("10.9.8.7", 108), -1);
    QCOMPARE(db.findHostIdByAddress("10.9.8.8", -1), -1);
    // The address is a bound value, never statement text.
    QCOMPARE(db.findHostIdByAddress("' or '1'='1", -1), -1);
    // An unknown address, a wrong type and a quoted text are misses and not errors, so none of
    // them may leave an error line.
    QVERIFY(log.lines.filter("Error").isEmpty());
    QVERIFY(exec(db, "delete from tb_sys_elements where host_id = 41"));
}

// ---------------------------------------------------------------------------------------------
class TestBuiltInDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backupStandsAtBaseline();
    void patchesBringItToTheHighestLevel();
    void incorrectLevels_data();
    void incorrectLevels();
    void languageSwitch();
    void radioTypesNameTheirEditors();
    void trapReceiversOfNewAndExistingDatabases_data();
    void trapReceiversOfNewAndExistingDatabases();

private:
    // Each test function works on a file name of its own here, so patches and options of one case
    // do not reach another.
    QTemporaryDir m_dir;
};

void TestBuiltInDatabase::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
    // The program must carry patches at least up to 275. The exact top level is asked for wherever
    // it is needed, so adding a patch does not change these tests.
    QVERIFY(FbTest::highestCarriedPatch() >= 275);
}

void TestBuiltInDatabase::backupStandsAtBaseline()
{
    const QString file = m_dir.filePath(QStringLiteral("baseline.fdb"));
    const QString error = FbTest::restoreBuiltIn(file, false);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    // The built-in backup stands at 253, so 254 is the first patch that runs on it.
    QCOMPARE(db.getPatchRelease(), 253);
    QCOMPARE(scalar(db, "select description from db_options where option_name = 'DB_PATCH_RELEASE'").toString(),
             QStringLiteral("Successfully patched with 6 changes"));
    QCOMPARE(scalar(db, "select mon$sql_dialect from mon$database").toInt(), 3);
    QCOMPARE(scalar(db, "select mon$page_size from mon$database").toInt(), 16384);
    // The system column has a fixed width and is padded with blanks, hence the trim.
    QCOMPARE(scalar(db, "select trim(rdb$character_set_name) from rdb$database").toString(), QStringLiteral("UTF8"));
    // A database born from the backup writes synchronously.
    QCOMPARE(scalar(db, "select mon$forced_writes from mon$database").toInt(), 1);
    // gen_id with a step of 0 reads a sequence without moving it.
    QCOMPARE(scalar(db, "select gen_id(gn_snmp_log, 0) from rdb$database").toInt(), 48);
    QCOMPARE(scalar(db, "select count(*) from tb_users").toInt(), 2);
    // Users hold digests (56 hex digits), never a password.
    QCOMPARE(scalar(db, "select char_length(user_password) from tb_users where user_id = 1").toInt(), 56);
    QCOMPARE(scalar(db, "select user_name from tb_users where user_id = 1").toString(), QStringLiteral("vivu_derudar"));
}

// Checks the patch run three ways: by its log, by the schema it leaves, and by a second run that
// finds nothing to do. The log shows start and success of every patch from 254 up, in order.
void TestBuiltInDatabase::patchesBringItToTheHighestLevel()
{
    const int last = FbTest::highestCarriedPatch();
    const QString file = m_dir.filePath(QStringLiteral("patched.fdb"));
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    // open() logs lines of its own; from here on the list holds those of checkPatches alone.
    log.clear();
    db.checkPatches();
    const QString trying = QStringLiteral("DB: Info: trying to patch database from 253 to %1").arg(last);
    QVERIFY2(log.contains(trying), qPrintable(log.lines.join('\n')));
    QCOMPARE(log.levels.at(log.indexOf(trying)), 0);
    // Each search begins where the last one ended, so patches that ran out of order fail even if
    // all their lines are there.
    int position = 0;
    for (int n = 254; n <= last; ++n) {
        const int start = log.lines.indexOf(QRegularExpression(
            QStringLiteral("^DB: Start patch %1 \\[size=\\d+, compressed=(yes|no)\\]->$").arg(n)), position);
        // indexOf gives -1 for no match, which is below any position and so fails here.
        QVERIFY2(start >= position, qPrintable(QStringLiteral("no start line for patch %1").arg(n)));
        const int done = log.indexOf(QStringLiteral("DB: Patch %1 successfully applied").arg(n), start);
        QVERIFY2(done > start, qPrintable(QStringLiteral("patch %1 not applied").arg(n)));
        position = done;
    }
    // The stored level is the last patch already applied, so 253 itself must not run again.
    QVERIFY(log.lines.filter("Start patch 253 ").isEmpty());
    QVERIFY(log.lines.filter("exit incomplete").isEmpty());
    QCOMPARE(db.getPatchRelease(), last);

    // The description counts the statements of the last patch, as its run reported them.
    const int lastStart = log.lines.indexOf(QRegularExpression(QStringLiteral("^DB: Start patch %1 .*").arg(last)));
    QVERIFY(lastStart >= 0);
    // The line after a start line reports how many statements were found in the patch.
    const QString found = log.lines.at(lastStart + 1);
    QVERIFY(found.startsWith("DB: Found "));
    // Split at blanks, "DB: Found 6 ..." has "DB:" as field 0, "Found" as field 1 and the number 6
    // as field 2.
    const int statements = found.section(' ', 2, 2).toInt();
    QVERIFY(statements >= 1);
    // The patch number and the count are stored in the same option row; the text has the form the
    // backup already holds for its own last patch.
    QCOMPARE(scalar(db, "select description from db_options where option_name = 'DB_PATCH_RELEASE'").toString(),
             QStringLiteral("Successfully patched with %1 changes").arg(statements));

    // User tables alone: the flag leaves out the system's relations, and a view is known by its
    // view_blr. A patch that adds or drops a table has to change this number, and likewise the
    // sequences and procedures below.
    QCOMPARE(scalar(db, "select count(*) from rdb$relations where rdb$system_flag = 0 and rdb$view_blr is null").toInt(), 91);
    QCOMPARE(scalar(db, "select count(*) from rdb$generators where rdb$system_flag = 0").toInt(), 42);
    QCOMPARE(scalar(db, "select count(*) from rdb$procedures where rdb$system_flag = 0").toInt(), 191);
    // Firebird marks a procedure's code as invalid when something it depends on was changed under
    // it; the patches must leave none in that state.
    QCOMPARE(scalar(db, "select count(*) from rdb$procedures where rdb$system_flag = 0 and rdb$valid_blr = 0").toInt(), 0);
    QCOMPARE(scalar(db, "select gen_id(gn_terminal_aon_id, 0) from rdb$database").toInt(), 1);
    QCOMPARE(scalar(db, "select gen_id(gn_agents_group_id, 0) from rdb$database").toInt(), 1);
    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'DB_CONF_UI_LIMIT'").toInt(), 20);
    // An option taken away by the patches: no row at all, which scalar() gives as an invalid
    // value.
    QVERIFY(!scalar(db, "select 1 from db_options where option_name = 'DB_UICONF_HISTORY_SIZE'").isValid());
    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'DB_CONF_GW_LIMIT'").toInt(), 100);
    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'HARDCONFIG_IP_IGNORE'").toInt(), 0);
    // 0 means that the trigger is active after the run.
    QCOMPARE(scalar(db, "select rdb$trigger_inactive from rdb$triggers where rdb$trigger_name = 'DB_OPTIONS_BU0'").toInt(), 0);
    QCOMPARE(scalar(db, "select count(*) from tb_sys_element_types").toInt(), 62);
    QCOMPARE(scalar(db, "select se_type_id from tb_p7_system_elements where p7_hard_id = 16").toInt(), 16);

    log.clear();
    db.checkPatches();
    const QString correct = QStringLiteral("DB: Info: database patch is correct [%1]").arg(last);
    // One line and nothing else: no start line, so no patch ran a second time.
    QCOMPARE(log.lines, QStringList{correct});
    QCOMPARE(log.levels, QList<int>{1});
}

// A database made from the built-in backup starts without trap receivers; one that already holds
// its site's elements, or receivers its site chose, keeps them through the patches.
void TestBuiltInDatabase::trapReceiversOfNewAndExistingDatabases_data()
{
    // The double quotes are part of the stored value and not only of this source text.
    const QString shipped = QStringLiteral("\"192.168.100.1,192.168.100.2,192.168.100.3,192.168.100.4,192.168.100.5\"");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("hasElement");
    QTest::addColumn<QString>("after");
    // The patches clear the shipped list only when both hold: the value is still the shipped one
    // and the database has no site elements. The two rows below break one condition each, and the
    // value stays.
    QTest::newRow("new database") << shipped << false << QString();
    QTest::newRow("existing database with elements") << shipped << true << shipped;
    QTest::newRow("receivers chosen by the site") << QStringLiteral("\"10.1.2.3\"") << false << QStringLiteral("\"10.1.2.3\"");
}

void TestBuiltInDatabase::trapReceiversOfNewAndExistingDatabases()
{
    QFETCH(QString, before);
    QFETCH(bool, hasElement);
    QFETCH(QString, after);
    const QString file = m_dir.filePath(QStringLiteral("receivers.fdb"));
    // The rows share one file name, so the database of the last row is removed before the backup
    // is restored again.
    QFile::remove(file);
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    // Written at level 253, before the patches run, so that they meet the value of this row. The
    // value holds no single quote and can stand in the statement text.
    QVERIFY(exec(db, QStringLiteral("update db_options set str_value = '%1' where option_name = 'SNMP_RECEIVER_ADDRESS'").arg(before)));
    if (hasElement)
        QVERIFY(exec(db, "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (77, 1, 'site')"));
    db.checkPatches();
    QCOMPARE(db.getPatchRelease(), FbTest::highestCarriedPatch());
    QCOMPARE(scalar(db, "select str_value from db_options where option_name = 'SNMP_RECEIVER_ADDRESS'").toString(), after);
}

// Levels that checkPatches must leave alone. Each row sets the level by a statement and gives what
// getPatchRelease() reads afterwards; a null level and a missing row both read as -1.
void TestBuiltInDatabase::incorrectLevels_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("level");
    const int last = FbTest::highestCarriedPatch();
    // One above the highest patch carried, as a database raised by a program with more patches
    // would have.
    QTest::newRow("above the last patch") << QStringLiteral("update db_options set int_value = %1 where option_name = 'DB_PATCH_RELEASE'").arg(last + 1) << last + 1;
    QTest::newRow("below 2") << QStringLiteral("update db_options set int_value = 1 where option_name = 'DB_PATCH_RELEASE'") << 1;
    // 252 is directly below the backup's 253 and marks the upper edge of "too old"; 2 in the next
    // row marks the lower edge.
    QTest::newRow("below the built-in database") << QStringLiteral("update db_options set int_value = 252 where option_name = 'DB_PATCH_RELEASE'") << 252;
    QTest::newRow("far below it") << QStringLiteral("update db_options set int_value = 2 where option_name = 'DB_PATCH_RELEASE'") << 2;
    QTest::newRow("null level") << QStringLiteral("update db_options set int_value = null where option_name = 'DB_PATCH_RELEASE'") << -1;
    QTest::newRow("no row") << QStringLiteral("delete from db_options where option_name = 'DB_PATCH_RELEASE'") << -1;
}

void TestBuiltInDatabase::incorrectLevels()
{
    QFETCH(QString, statement);
    QFETCH(int, level);
    const QString file = m_dir.filePath(QStringLiteral("levels.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    QVERIFY(exec(db, statement));
    log.clear();
    db.checkPatches();
    const int last = FbTest::highestCarriedPatch();
    // Two messages are told apart by the level. 2 and 252 lie above 1 and below the baseline and
    // get the "older" text with the range; 1, -1 and the level above the last patch get the
    // "incorrect" text.
    const QString expected = level > 1 && level < CZURVDatabase::BaselinePatchLevel
        ? QStringLiteral("DB: Info: database patch is older than the oldest this collector raises [%1, required %2 to %3]: not patched")
              .arg(level).arg(CZURVDatabase::BaselinePatchLevel).arg(last)
        : QStringLiteral("DB: Info: database patch is incorrect [%1, required %2]").arg(level).arg(last);
    // A single line means that no patch was started, and the level read next is the one the row
    // has set.
    QCOMPARE(log.lines, QStringList{expected});
    QCOMPARE(db.getPatchRelease(), level);
    // Nothing ran: a second look finds the database as it was.
    log.clear();
    db.checkPatches();
    QCOMPARE(log.lines, QStringList{expected});
}

// Saving the LANGUAGE option renames the shipped texts in the tables as part of the save; nothing
// else is called before they are read. Names a user has changed are kept.
void TestBuiltInDatabase::languageSwitch()
{
    const QString file = m_dir.filePath(QStringLiteral("language.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    // Done before the switch, so channel 3 no longer has its shipped name when the texts are
    // replaced.
    QVERIFY(exec(db, "update tb_terminal_channels set channel_desc = 'My speaker' where channel_id = 3"));

    const QString typeName = QStringLiteral("select se_type_desc from tb_sys_element_types where se_type_id = 14");
    const QString channelName = QStringLiteral("select channel_desc from tb_terminal_channels where channel_id = %1");
    QCOMPARE(scalar(db, typeName).toString(), QStringLiteral("Сервер мониторинга"));

    db.saveDBOption(QStringLiteral("LANGUAGE"), QStringLiteral("en"), QStringLiteral("string"));
    QCOMPARE(scalar(db, typeName).toString(), QStringLiteral("Monitoring server"));
    QCOMPARE(scalar(db, channelName.arg(1)).toString(), QStringLiteral("Headset"));
    QCOMPARE(scalar(db, channelName.arg(3)).toString(), QStringLiteral("My speaker")); // renamed by a user: kept
    QCOMPARE(scalar(db, "select role_name from tb_user_roles where role_id = 3").toString(), QStringLiteral("Technician"));
    // The texts change without touching the patch level, so the next checkPatches still finds the
    // database correct.
    QCOMPARE(db.getPatchRelease(), FbTest::highestCarriedPatch());

    // Switching back shows that the replacement works from English too, and not only from the
    // names the database came with.
    db.saveDBOption(QStringLiteral("LANGUAGE"), QStringLiteral("ru"), QStringLiteral("string"));
    QCOMPARE(scalar(db, typeName).toString(), QStringLiteral("Сервер мониторинга"));
    QCOMPARE(scalar(db, channelName.arg(1)).toString(), QStringLiteral("Гарнитура"));
    // Looks for errors the switch would pass over, which the names checked above need not show.
    QVERIFY(log.lines.filter("Error IGNORED").isEmpty());
}

// The radio element types are named as the radio editors the control GUI opens for them know
// them, in both languages: an R&S unit, an ED-137 radio, a Hytera repeater.
void TestBuiltInDatabase::radioTypesNameTheirEditors()
{
    const QString file = m_dir.filePath(QStringLiteral("radiotypes.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    const QString typeName = QStringLiteral("select se_type_desc from tb_sys_element_types where se_type_id = %1");
    // Names and ids belong together by position, and the loop below counts to 5; a new type needs
    // an entry in both lists and a new count.
    const QStringList same = {"R&S-Rx", "R&S-Tx", "ed137B-Radio-Rx", "ed137B-Radio-Tx", "ed137B-Radio-RxTx"};
    const int ids[] = {101, 102, 111, 112, 113};
    // As the built-in database comes (Russian), then in English.
    for (const auto& [language, hytera] : {std::pair<QString, QString>{QString(), "Ретранслятор Hytera DMR"},
                                           std::pair<QString, QString>{"en", "Hytera DMR repeater"}}) {
        // The empty language of the first pass means no switch, so the names are read as the
        // database came.
        if (!language.isEmpty())
            db.saveDBOption(QStringLiteral("LANGUAGE"), language, QStringLiteral("string"));
        // These five names are the same in both languages, so one list serves both passes. The
        // name of type 126 is translated and comes with the language.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(scalar(db, typeName.arg(ids[i])).toString(), same.at(i));
        QCOMPARE(scalar(db, typeName.arg(126)).toString(), hytera);
    }
}

// ---------------------------------------------------------------------------------------------
// Triggers of the schema: each row runs its statements on a fresh patched database and reads
// one value back.
class TestSchemaTriggers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trigger_data();
    void trigger();

private:
    // Holds the one database file that is made anew for each row.
    QTemporaryDir m_dir;
};

void TestSchemaTriggers::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
}

// A row has its statements, one query and the value that query must give. Triggers do their work
// between the two, so the expected value often differs from what the statements wrote.
void TestSchemaTriggers::trigger_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVariant>("expected");

    // Host 60 is the element that rows about addresses, parts and deliveries refer to.
    const QString element = QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (60, 1, 't')");
    // A row in this table stands for a configuration delivered to the host. The version rows
    // differ in whether it is there.
    const QString loaded = QStringLiteral("insert into tb_terminal_loading (host_id, conf_version, conf_type) values (60, 0, 0)");
    const QString version = QStringLiteral("select int_value from db_options where option_name = 'SYSTEM_CONF_VERSION'");

    // The first user brings id 10 along, the second none. The trigger has moved the sequence up to
    // 10, so the second gets 11 and does not collide later.
    QTest::newRow("user id past the sequence moves it")
        << QStringList{"insert into tb_users (user_id, user_name, user_password, user_role) values (10, 'u', 'd', 2)",
                       "insert into tb_users (user_name, user_password, user_role) values ('v', 'd', 2)"}
        << "select user_id from tb_users where user_name = 'v'" << QVariant(11);
    QTest::newRow("user gets an add date")
        << QStringList{"insert into tb_users (user_name, user_password, user_role) values ('w', 'd', 2)"}
        << "select count(*) from tb_users where user_name = 'w' and add_date is not null" << QVariant(1);
    // A key of -1 asks for the next number; in an empty table that is 1.
    QTest::newRow("archived configuration key -1 in an empty table")
        << QStringList{element, "insert into tb_gw_configs (host_id, conf_version) values (60, 1)",
                       "insert into tb_gw_configs_prot (prot_id, host_id, conf_version) values (-1, 60, 1)"}
        << "select prot_id from tb_gw_configs_prot" << QVariant(1);
    QTest::newRow("reserve priority 3 is stored as 4")
        << QStringList{"insert into tb_terminal_reservegroups (group_id, group_name) values (1, 'g')",
                       "insert into tb_terminal_reserves (group_id, prio, host_id) values (1, 3, null)"}
        << "select prio from tb_terminal_reserves" << QVariant(4);
    // A missing priority is filled in, and the first reserve of a group gets 1.
    QTest::newRow("reserve without priority in an empty group")
        << QStringList{"insert into tb_terminal_reservegroups (group_id, group_name) values (1, 'g')",
                       "insert into tb_terminal_reserves (group_id, prio, host_id) values (1, null, null)"}
        << "select prio from tb_terminal_reserves" << QVariant(1);
    // The update itself must succeed, as trigger() checks each statement. The trigger puts the old
    // name back silently instead of raising an error.
    QTest::newRow("option names do not change")
        << QStringList{"update db_options set option_name = 'OTHER' where option_name = 'TIMEZONE_DIFF'"}
        << "select count(*) from db_options where option_name = 'TIMEZONE_DIFF'" << QVariant(1);
    // The version starts at 0, as the next row shows. The first edit after the delivery makes it
    // 1; the second finds no newer delivery and leaves it at 1.
    QTest::newRow("two endpoint edits after a delivery raise the version once")
        << QStringList{element, loaded, "update tb_terminal_sip_endp set capacity = 30 where endp_channel_id = 11",
                       "update tb_terminal_sip_endp set capacity = 40 where endp_channel_id = 11"}
        << version << QVariant(1);
    QTest::newRow("endpoint edit before any delivery keeps the version")
        << QStringList{"update tb_terminal_sip_endp set capacity = 30 where endp_channel_id = 11"}
        << version << QVariant(0);
    QTest::newRow("terminal default change after a delivery raises the version")
        << QStringList{element, loaded, "update db_options set int_value = 14 where option_name = 'LOG_LEVEL'"}
        << version << QVariant(1);
    QTest::newRow("new channel after a delivery raises the version")
        << QStringList{element, loaded, "insert into tb_terminal_channels (channel_id, logic, channel_desc) values (40, 'SIP', 'x')"}
        << version << QVariant(1);
    // The update asks for two changes and one goes through: the kind stays VEXA because a panel
    // version uses the channel, while the new description is taken.
    QTest::newRow("channel of a panel version keeps its kind")
        << QStringList{"insert into tb_ui_channels (ui_conf_version, channel_id) values (1, 1)",
                       "update tb_terminal_channels set logic = 'AUDIO', channel_desc = 'renamed' where channel_id = 1"}
        << "select logic || ' ' || channel_desc from tb_terminal_channels where channel_id = 1" << QVariant("VEXA renamed");
    // Status 3 becomes 0, its text "?" and the alarm 1 becomes 0, joined to "0 ? 0". A null in one
    // of the columns would make the whole result null and fail the row.
    QTest::newRow("hiding a part resets its status")
        << QStringList{element, "insert into tb_removable_elements (re_id, re_type_id, host_id, status, alarmstatus) values (70, 1, 60, 3, 1)",
                       "update tb_removable_elements set re_hidden = 1 where re_id = 70"}
        << "select status || ' ' || status_desc || ' ' || alarmstatus from tb_removable_elements where re_id = 70" << QVariant("0 ? 0");
    QTest::newRow("normal status clears the alarm")
        << QStringList{element, "insert into tb_removable_elements (re_id, re_type_id, host_id, status, alarmstatus) values (70, 1, 60, 3, 1)",
                       "update tb_removable_elements set status = 0 where re_id = 70"}
        << "select alarmstatus from tb_removable_elements where re_id = 70" << QVariant(0);
    QTest::newRow("new address follows into the resources")
        << QStringList{element, "insert into tb_ip_address (host_id, host_ip) values (60, '10.1.1.21')",
                       "insert into tb_resources (res_name, res_hostid, res_hostip, res_type, res_sipname) values ('t', 60, '10.1.1.21', 0, '21')",
                       "update tb_ip_address set host_ip = '10.1.1.35' where host_id = 60"}
        << "select res_hostip || ' ' || res_sipname from tb_resources where res_name = 't'" << QVariant("10.1.1.35 35");
    QTest::newRow("own SIP name stays with a new address")
        << QStringList{element, "insert into tb_ip_address (host_id, host_ip) values (60, '10.1.1.21')",
                       "insert into tb_resources (res_name, res_hostid, res_hostip, res_type, res_sipname) values ('t', 60, '10.1.1.21', 0, 'desk')",
                       "update tb_ip_address set host_ip = '10.1.1.35' where host_id = 60"}
        << "select res_hostip || ' ' || res_sipname from tb_resources where res_name = 't'" << QVariant("10.1.1.35 desk");
    // Only the address part of the contact is replaced; the port 5061 stays behind it.
    QTest::newRow("subscription contact with port follows the address")
        << QStringList{element, "insert into tb_ip_address (host_id, host_ip) values (60, '10.1.1.21')",
                       "insert into tb_terminal_sip_subs (subscription_id, endp_channel_id, event_name, contact) values (1, 11, 'presence', '10.1.1.21:5061')",
                       "update tb_ip_address set host_ip = '10.1.1.35' where host_id = 60"}
        << "select contact from tb_terminal_sip_subs" << QVariant("10.1.1.35:5061");
    QTest::newRow("registration without description gets its id")
        << QStringList{"insert into tb_terminal_sip_regs (registration_id, endp_channel_id, login) values (5, 11, 'l')"}
        << "select host_desc from tb_terminal_sip_regs" << QVariant("5");
    // The group sequence stands at 1 after the patches, so the new group gets id 2, which the
    // agent's insert relies on. The agent's own id comes out as 2 as well.
    QTest::newRow("agent ids come from their sequence")
        << QStringList{"insert into tb_agents_groups (agroup_name) values ('g')",
                       "insert into tb_agents (agroup_id, agent_name) values (2, 'a')"}
        << "select agent_id from tb_agents" << QVariant(2);
}

void TestSchemaTriggers::trigger()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);
    // The database is made anew for each row, so ids, sequences and the configuration version
    // start from the same values.
    const QString file = m_dir.filePath(QStringLiteral("triggers.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    // Each statement is committed on its own, so a trigger sees the work of the earlier ones as
    // finished. The failing statement is printed with the engine's error.
    for (const QString& statement : statements)
        QVERIFY2(exec(db, statement), qPrintable(statement + QStringLiteral(": ") + db.lastError().text()));
    // Compared as text, so the integer type the driver chooses for a count or a sum does not
    // matter.
    QCOMPARE(scalar(db, check).toString(), expected.toString());
}

// ---------------------------------------------------------------------------------------------
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveOption_data();
    void saveOption();
    void schedulesRestartAfterChange();
    void gettersLeaveOutputOnMiss();

private:
    // The options database in here is made once and keeps its content from case to case.
    QTemporaryDir m_dir;
    // Owned by the class: made in init() and deleted in cleanup(), so it exists only while a test
    // function runs.
    CZURVDatabase* m_db = nullptr;
};

void TestOptions::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
    const QString error = FbTest::makePatchedDatabase(m_dir.filePath(QStringLiteral("options.fdb")));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Runs before each function and each data row, so a test begins with a newly opened object and no
// transaction or error from the one before. The file underneath stays the same.
void TestOptions::init()
{
    m_db = new CZURVDatabase(QString(), m_dir.filePath(QStringLiteral("options.fdb")), Sysdba, QString(),
                             QStringLiteral("REZE_DATABASE"));
    QVERIFY(m_db->open());
}

void TestOptions::cleanup()
{
    // Also runs after a failed test, so the connection name is free again for the next init().
    delete m_db;
    m_db = nullptr;
}

// "written" tells whether the save goes through; "stored" is what the column holds afterwards. For
// a refused save that is the value saveOption() has reset before.
void TestOptions::saveOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("int") << "DB_STATISTIC_PERIOD" << "15" << "int" << "int_value" << true << QVariant(15);
    QTest::newRow("string") << "DB_ARCHIVE_PATH" << "/mnt/archive" << "string" << "str_value" << true << QVariant("/mnt/archive");
    // Quotes, a semicolon and a comment mark must come back character for character. Taken as
    // statement text, the value would empty the table, which the row count in saveOption() would
    // show.
    QTest::newRow("quoted string stays literal") << "DB_ARCHIVE_PATH" << "it's \"x\"'; delete from db_options; --"
        << "string" << "str_value" << true << QVariant("it's \"x\"'; delete from db_options; --");
    QTest::newRow("date") << "DB_LOGCLEANUP_PERIOD" << "2024-05-06 07:08:09" << "date" << "date_value" << true
        << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    QTest::newRow("float") << "TIMEZONE_DIFF" << "2.5" << "float" << "float_value" << true << QVariant(2.5);
    // Type names are compared exactly: "Int" is as unknown as "bool", and the value stays at 10.
    QTest::newRow("type is case-sensitive") << "DB_STATISTIC_PERIOD" << "15" << "Int" << "int_value" << false << QVariant(10);
    QTest::newRow("unknown type") << "DB_STATISTIC_PERIOD" << "15" << "bool" << "int_value" << false << QVariant(10);
    QTest::newRow("not a number") << "DB_STATISTIC_PERIOD" << "abc" << "int" << "int_value" << false << QVariant(10);
    // 200 characters do not fit the column. The save fails as a whole, and the text is not cut to
    // fit.
    QTest::newRow("too long for the column") << "DB_ARCHIVE_PATH" << QString(200, 'x') << "string" << "str_value" << false << QVariant("");
    // The update finds no row to change, but the statement succeeds, so the save counts as done
    // and is signalled. No row is added, hence the invalid value.
    QTest::newRow("no such option") << "NO_SUCH_OPTION" << "1" << "int" << "int_value" << true << QVariant();
}

void TestOptions::saveOption()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, column);
    QFETCH(bool, written);
    QFETCH(QVariant, stored);

    // Each row starts from the shipped values.
    QVERIFY(exec(*m_db, "update db_options set int_value = 10 where option_name = 'DB_STATISTIC_PERIOD'"));
    QVERIFY(exec(*m_db, "update db_options set str_value = '' where option_name = 'DB_ARCHIVE_PATH'"));
    // Compared again at the end: a save may change a row but must neither add nor remove one.
    const int rowsBefore = scalar(*m_db, "select count(*) from db_options").toInt();

    QSignalSpy changed(m_db, &CZURVDatabase::DBOptionsChange);
    FbTest::LogCollector log(m_db);
    m_db->saveDBOption(name, value, type);
    // The signal tells others of a stored value, so a refused save must not send it.
    QCOMPARE(changed.count(), written ? 1 : 0);
    if (written) {
        QCOMPARE(changed.at(0), (QList<QVariant>{name, value, type}));
        QCOMPARE(log.lines.filter("set database option"),
                 (QStringList{"DB: START set database option", "DB: STOP set database option"}));
        QCOMPARE(log.levels.at(log.indexOf("DB: STOP set database option")), 4);
    } else {
        // A refused save leaves the START line without its STOP, and that is how the log shows it.
        QCOMPARE(log.lines.filter("set database option"), QStringList{"DB: START set database option"});
    }
    QVERIFY(!m_db->inTransaction());
    // The column name is put into the text because an identifier cannot be bound; the option name
    // is bound.
    const QVariant actual = scalar(*m_db, QStringLiteral("select %1 from db_options where option_name = ?").arg(column), {name});
    // The comparison follows the expected type. An invalid value stands for a missing row, dates
    // and floats are compared as such so that their text form does not matter, and the rest is
    // compared as text.
    if (!stored.isValid())
        QVERIFY(!actual.isValid());
    else if (stored.type() == QVariant::DateTime)
        QCOMPARE(actual.toDateTime(), stored.toDateTime());
    else if (stored.type() == QVariant::Double)
        QCOMPARE(actual.toDouble(), stored.toDouble());
    else
        QCOMPARE(actual.toString(), stored.toString());
    QCOMPARE(scalar(*m_db, "select count(*) from db_options").toInt(), rowsBefore);
}

// An option row has a text column for the schedule and a date column for the last run. Saving a
// new backup or sweep schedule clears the date; saving the clean-up schedule keeps it.
void TestOptions::schedulesRestartAfterChange()
{
    const QDateTime moment(QDate(2025, 1, 2), QTime(3, 4, 5));
    // Gives all three schedules the same last run, so the difference below comes from the saving
    // alone.
    for (const char* name : {"DB_BACKUP_PERIOD", "DB_SWEEP_PERIOD", "DB_LOGCLEANUP_PERIOD"})
        m_db->setDateOption(QString::fromLatin1(name), moment);
    QDateTime read;
    QVERIFY(m_db->getDateOption(QStringLiteral("DB_BACKUP_PERIOD"), &read));
    QCOMPARE(read, moment);

    QSignalSpy changed(m_db, &CZURVDatabase::DBOptionsChange);
    m_db->saveDBOption(QStringLiteral("DB_BACKUP_PERIOD"), QStringLiteral("03:30|24|0"), QStringLiteral("string"));
    m_db->saveDBOption(QStringLiteral("DB_SWEEP_PERIOD"), QStringLiteral("04:00|48|0"), QStringLiteral("string"));
    m_db->saveDBOption(QStringLiteral("DB_LOGCLEANUP_PERIOD"), QStringLiteral("05:00|24|0"), QStringLiteral("string"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0), (QList<QVariant>{"DB_BACKUP_PERIOD", "03:30|24|0", "string"}));

    // A date none of the options holds. The two getters that miss must return false and leave it
    // as it is.
    QDateTime untouched(QDate(2000, 1, 1), QTime(0, 0));
    QVERIFY(!m_db->getDateOption(QStringLiteral("DB_BACKUP_PERIOD"), &untouched));
    QVERIFY(!m_db->getDateOption(QStringLiteral("DB_SWEEP_PERIOD"), &untouched));
    QCOMPARE(untouched, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    QVERIFY(m_db->getDateOption(QStringLiteral("DB_LOGCLEANUP_PERIOD"), &read));
    QCOMPARE(read, moment); // the cleanup keeps counting from its last run
    QString text;
    // The new schedule is stored although the date is gone: the two columns of the row are written
    // separately.
    QVERIFY(m_db->getStrOption(QStringLiteral("DB_SWEEP_PERIOD"), &text));
    QCOMPARE(text, QStringLiteral("04:00|48|0"));
}

// A getter returns false and leaves its output alone when there is no row, no value, or a value in
// another column. Callers can therefore put their default into the variable first.
void TestOptions::gettersLeaveOutputOnMiss()
{
    int number = 77;
    QVERIFY(!m_db->getIntOption(QStringLiteral("NO_SUCH_OPTION"), &number));
    QVERIFY(!m_db->getIntOption(QStringLiteral("EMERGENCYMENU_DEFAULT"), &number)); // row without a value
    QVERIFY(!m_db->getIntOption(QStringLiteral("LANGUAGE"), &number));              // value in another column
    QCOMPARE(number, 77);
    // The same variable is overwritten on a hit, so the 77 above stayed because of the misses.
    QVERIFY(m_db->getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &number));
    QCOMPARE(number, 30);
    QString text = QStringLiteral("keep");
    QVERIFY(!m_db->getStrOption(QStringLiteral("NO_SUCH_OPTION"), &text));
    QCOMPARE(text, QStringLiteral("keep"));
    QVERIFY(m_db->getStrOption(QStringLiteral("SNMP_AGENT_ADDRESS"), &text));
    QCOMPARE(text, QStringLiteral("127.0.0.1:37001"));
    QVERIFY(!m_db->inTransaction());
}

// ---------------------------------------------------------------------------------------------
// An embedded collector connection and the server tools run as children on one file at once.
class TestSharedFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void childToolsWhileConnected();

private:
    QTemporaryDir m_dir;
};

void TestSharedFile::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
}

// The collector's object, gbak and isql-fb work on one file while the object holds a transaction
// open. Each side must see what the other has committed.
void TestSharedFile::childToolsWhileConnected()
{
    const QString file = m_dir.filePath(QStringLiteral("shared.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    QVERIFY(db.open());
    // Committed before the children start, because isql-fb is to read it from its own connection.
    QVERIFY(exec(db, "update db_options set str_value = 'from collector' where option_name = 'DB_ARCHIVE_PATH'"));
    // Keep a transaction of our own open while the children work.
    QVERIFY(db.tr_st());
    // Left uncommitted during both tools. It touches another row than the one isql-fb updates, so
    // the two do not wait for each other's lock.
    QVERIFY(db.execStatement(QStringLiteral("update db_options set int_value = 31 where option_name = 'DB_LOGCLEANUP_DAYS'"), nullptr));

    const QString backup = m_dir.filePath(QStringLiteral("shared.fbk"));
    const FbTest::ToolResult gbak = FbTest::runTool(QStringLiteral("gbak"),
        {QStringLiteral("-b"), QStringLiteral("-user"), Sysdba, file, backup});
    QVERIFY2(gbak.started && gbak.exitCode == 0, gbak.output.constData());
    QVERIFY(QFileInfo(backup).size() > 0);

    // The statements go to the tool's input. The update needs its own commit, or it would not be
    // there for the collector afterwards.
    const FbTest::ToolResult isql = FbTest::runTool(QStringLiteral("isql-fb"),
        {QStringLiteral("-q"), QStringLiteral("-user"), Sysdba, file},
        "select str_value from db_options where option_name = 'DB_ARCHIVE_PATH';\n"
        "update db_options set int_value = 99 where option_name = 'DB_ARCHIVE_COUNT';\ncommit;\n");
    QVERIFY2(isql.started && isql.exitCode == 0, isql.output.constData());
    QVERIFY2(isql.output.contains("from collector"), isql.output.constData());
    // A failed statement shows in isql's output, so the text is searched besides the exit code.
    QVERIFY2(!isql.output.contains("Statement failed"), isql.output.constData());
    // Ends the older transaction first. scalar() would otherwise join it instead of starting a new
    // one that sees the 99 committed by the tool.
    QVERIFY(db.tr_co());

    QCOMPARE(scalar(db, "select int_value from db_options where option_name = 'DB_ARCHIVE_COUNT'").toInt(), 99);
}

// ---------------------------------------------------------------------------------------------
// The production path: the database behind a Firebird server (the private one of the fixture).
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void patchAndOptionsThroughServer();

    void closeTheServerDoesNotAnswerIsBounded();
    void runningCloseHeldGoesOnUnderANewName();
    void heldAnswerIsCutAfterTheBound();
    void heldAttachIsBoundedAndTriedAgain();
    void exitWithADetachTheServerDoesNotAnswer();

private:
    // A fresh database on the server reached through the relay: an error text, empty when it works.
    QString databaseBehindRelay(const QString& stem, FbTest::HoldingRelay& relay, QString* file, quint16* port);
    QTemporaryDir m_dir;
    // Address, credentials and data directory of the fixture's server, filled in by initTestCase
    // before the other slots run.
    FbTest::ServerInfo m_server;
};

// The file lies in the server's data directory, and its name carries the process id, so two runs
// at once do not share it. On an error the port is left as the caller set it.
QString TestServerConnection::databaseBehindRelay(const QString& stem, FbTest::HoldingRelay& relay, QString* file,
                                                  quint16* port)
{
    *file = QDir(m_server.dataDir).filePath(QStringLiteral("%1-%2.fdb").arg(stem).arg(QCoreApplication::applicationPid()));
    // The backup is restored before the relay starts, so the relay carries the traffic of the
    // object under test alone.
    const QString error = FbTest::restoreBuiltIn(*file);
    if (!error.isEmpty())
        return error;
    *port = relay.Start(quint16(m_server.port));
    return *port != 0 ? QString() : QStringLiteral("the relay found no port to listen on");
}

void TestServerConnection::initTestCase()
{
    if (!prepare(m_dir))
        QSKIP("embedded Firebird is not usable here");
    m_server = FbTest::serverInfo();
    // Without a server the class is skipped with the fixture's own reason.
    if (!m_server.available)
        QSKIP(qPrintable(m_server.skipReason));
}

void TestServerConnection::patchAndOptionsThroughServer()
{
    // In the server's directory and not in m_dir, because the server process opens the file
    // itself.
    const QString file = QDir(m_server.dataDir).filePath(QStringLiteral("server-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    {
        // A refused login must give false and state 1. The block ends this object before the next
        // one takes the same connection name.
        CZURVDatabase wrong(m_server.host, file, m_server.user, m_server.password + "x", QStringLiteral("REZE_DATABASE"));
        QVERIFY(!wrong.open());
        QCOMPARE(wrong.status().state, 1);
    }
    {
        CZURVDatabase db(m_server.host, file, m_server.user, m_server.password, QStringLiteral("REZE_DATABASE"));
        FbTest::LogCollector log(&db);
        QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
        QCOMPARE(db.getPatchRelease(), 253);
        db.checkPatches();
        QCOMPARE(db.getPatchRelease(), FbTest::highestCarriedPatch());
        QSignalSpy changed(&db, &CZURVDatabase::DBOptionsChange);
        db.saveDBOption(QStringLiteral("DB_BACKUP_COUNT"), QStringLiteral("12"), QStringLiteral("int"));
        QCOMPARE(changed.count(), 1);
        int count = 0;
        QVERIFY(db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        QCOMPARE(count, 12);
    }
    // The helper later database tests use patches through the server too (nothing left to do).
    QStringList log;
    // The helper returns the level reached. The file is at the top already, so its log has to hold
    // the "correct" line.
    QCOMPARE(FbTest::patchDatabase(file, &log, &m_server), FbTest::highestCarriedPatch());
    QVERIFY2(log.contains(QStringLiteral("DB: Info: database patch is correct [%1]").arg(FbTest::highestCarriedPatch())),
             qPrintable(log.join('\n')));
    // The server's directory outlives the test object, so the file is removed by hand.
    QFile::remove(file);
}

// A detach the engine does not finish is given up after the bound: the owner's stop goes on,
// says so, and a new connection of the same name works beside the one still detaching.
void TestServerConnection::closeTheServerDoesNotAnswerIsBounded()
{
    // Declared outside the blocks, so the relay outlives the object that talks through it.
    FbTest::HoldingRelay relay;
    QString file;
    quint16 port = 0;
    const QString error = databaseBehindRelay(QStringLiteral("bounded"), relay, &file, &port);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        // Firebird's form for a server on a port of its own is host/port; here it is the relay's
        // port.
        CZURVDatabase db(QStringLiteral("127.0.0.1/%1").arg(port), file, m_server.user, m_server.password,
                         QStringLiteral("REZE_DATABASE"));
        FbTest::LogCollector log(&db);
        QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
        // Held after the open: the attach has gone through, and the detach is what gets no answer.
        relay.Hold(true);
        QElapsedTimer clock;
        clock.start();
        // False means that the 500 ms ran out. The upper limit below is much wider than the bound,
        // so a slow machine does not fail the test.
        QVERIFY(!db.closeWithin(500));
        QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        // closeWithin() is for an owner that stops: no connection is left on the object.
        // closeConnection(), tested next, gives the object a new one.
        QVERIFY(!db.connection());
        QCOMPARE(db.status().state, 1);
        QVERIFY2(log.contains(QStringLiteral("DB: the database connection did not close within 500 ms: left to the engine")),
                 qPrintable(log.lines.join('\n')));
    }
    {
        // Connects straight to the server and asks for a name that the detach still held may
        // occupy. The object must pick another name by itself and work with it.
        CZURVDatabase again(m_server.host, file, m_server.user, m_server.password, QStringLiteral("REZE_DATABASE"));
        QVERIFY2(again.open(), qPrintable(again.connection()->lastError().text()));
        QVERIFY(again.connection()->connectionName() != QLatin1String("REZE_DATABASE"));
        int count = 0;
        QVERIFY(again.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        QVERIFY(again.closeWithin(CZURVDatabase::DetachBoundMs));
    }
    // The relay lets the held detach go on its way out.
    relay.Hold(false);
}

// A running collector's close (a reconnect, the restore's swap) that the engine does not finish
// is given up after the bound, and the same object goes on with a new connection: twice.
void TestServerConnection::runningCloseHeldGoesOnUnderANewName()
{
    FbTest::HoldingRelay relay;
    QString file;
    quint16 port = 0;
    const QString error = databaseBehindRelay(QStringLiteral("running"), relay, &file, &port);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        CZURVDatabase db(QStringLiteral("127.0.0.1/%1").arg(port), file, m_server.user, m_server.password,
                         QStringLiteral("REZE_DATABASE"));
        FbTest::LogCollector log(&db);
        QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
        QStringList names{db.connection()->connectionName()};
        for (int round = 1; round <= 2; ++round) {
            // Holds the links that exist now while new ones pass. The old detach is stuck for
            // good, and the open() further down still gets through.
            relay.HoldExisting();
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!db.closeConnection(500));
            QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
            QVERIFY(db.connection());
            // Compared with all earlier names: after two rounds the two abandoned connections may
            // both still be in the registry.
            QVERIFY(!names.contains(db.connection()->connectionName()));
            names << db.connection()->connectionName();
            QVERIFY2(log.contains(QStringLiteral("DB: the database connection goes on as [%1]").arg(names.last())),
                     qPrintable(log.lines.join('\n')));
            // Open again at once, through a connection that is not held, and answering.
            QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
            int count = 0;
            QVERIFY(db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
            QCOMPARE(db.status().state, 0);
        }
        // An orderly close of the new one still works, and the object ends cleanly.
        QVERIFY(db.closeConnection(CZURVDatabase::DetachBoundMs));
    }
    relay.Hold(false);
}

// A call that waits for an answer the server never gives is cut after the bound: the operation
// fails, the object says so, closes the connection and reports itself disconnected, and opens
// again on a new link; twice. An answer that comes within the bound is taken as it comes, and
// long work that runs without the bound is not cut.
void TestServerConnection::heldAnswerIsCutAfterTheBound()
{
    FbTest::HoldingRelay relay;
    QString file;
    quint16 port = 0;
    const QString error = databaseBehindRelay(QStringLiteral("answer"), relay, &file, &port);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Short enough to wait for several times, and long enough to tell a late answer from a missing
    // one: the relay first delays by a third, 500 ms.
    const int bound = 1500;
    CZURVDatabase db(QStringLiteral("127.0.0.1/%1").arg(port), file, m_server.user, m_server.password,
                     QStringLiteral("REZE_DATABASE"));
    // No settings file exists here, so the object starts with the built-in bound until the next
    // line changes it.
    QCOMPARE(db.answerBound(), int(CZURVDatabase::AnswerBoundMs));
    db.setAnswerBound(bound);
    FbTest::LogCollector log(&db);
    QSignalSpy cuts(&db, &CZURVDatabase::connectionCut);
    QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
    const QString name = db.connection()->connectionName();
    int count = 0;

    // Late but within the bound: the same connection goes on.
    relay.HoldExistingFor(bound / 3);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
    // Shows that the answer was really delayed: at least 400 of the 500 ms must have passed. The
    // 100 ms allow for timers that fire early.
    QVERIFY2(clock.elapsed() >= bound / 3 - 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(cuts.count(), 0);
    QVERIFY(db.connection()->isOpen());

    for (int round = 1; round <= 2; ++round) {
        // Held without an end. The getter then has to fail after 1500 ms, give or take what the
        // next check allows.
        relay.HoldExisting();
        clock.start();
        QVERIFY(!db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        QVERIFY2(clock.elapsed() >= bound - 100 && clock.elapsed() < bound + TestSupport::ScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        // One cut per round; the late answer before the loop must not have added one.
        QCOMPARE(cuts.count(), round);
        QVERIFY(!db.connection()->isOpen());
        QCOMPARE(db.status().state, 1);
        QVERIFY2(log.contains(QStringLiteral("DB: the database did not answer within %1 ms: its connection is cut").arg(bound)),
                 qPrintable(log.lines.join('\n')));
        // The cut link let go at once: no name left to the engine.
        QCOMPARE(db.connection()->connectionName(), name);
        // A new link, which the relay passes.
        QVERIFY2(db.open(), qPrintable(db.connection()->lastError().text()));
        QVERIFY(db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        QCOMPARE(db.status().state, 0);
    }

    // The log clean-up may take long on a large database: an answer later than the bound does
    // not cut it (held once its start is in the event log, a line written bounded), and the next
    // call is bounded again.
    QList<int> service;
    // The hold starts when the clean-up reports its start, so the statements before that run
    // freely. It lasts 3000 ms, twice the bound, and would cut an ordinary call.
    connect(&db, &CZURVDatabase::serviceProcessStatus, &db,
            [&](QString, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus status) {
                service << int(status);
                if (status == P3Protocol::dbStStarted)
                    relay.HoldExistingFor(bound * 2);
            });
    clock.start();
    // Returns when the clean-up has ended, so the time measured next includes the whole hold.
    db.StartCleanupRequest();
    QVERIFY2(clock.elapsed() >= bound * 2 - 100, qPrintable(QString::number(clock.elapsed())));
    // Still the two cuts of the loop: the clean-up waited past the bound without being cut.
    QCOMPARE(cuts.count(), 2);
    QCOMPARE(service, (QList<int>{P3Protocol::dbStStarted, P3Protocol::dbStFinishedOk}));
    QVERIFY2(log.contains(QStringLiteral("DB: Database cleanup - OK")), qPrintable(log.lines.join('\n')));
    // The bound must be back after the clean-up, so this held call brings the third cut.
    relay.HoldExisting();
    QVERIFY(!db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
    QCOMPARE(cuts.count(), 3);
    relay.Hold(false);
}

// An attach the server never answers: an owner whose thread serves peers gets open() back at
// once and its thread goes on; after the bound the attach is left to its thread, the object goes
// on under a new name and says so, and the next open works once the link passes again; twice.
// An owner that waits for its open is bounded the same way.
void TestServerConnection::heldAttachIsBoundedAndTriedAgain()
{
    FbTest::HoldingRelay relay;
    QString file;
    quint16 port = 0;
    const QString error = databaseBehindRelay(QStringLiteral("attach"), relay, &file, &port);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString host = QStringLiteral("127.0.0.1/%1").arg(port);
    const int bound = 1000;
    CZURVDatabase db(host, file, m_server.user, m_server.password, QStringLiteral("REZE_DATABASE"));
    db.setAnswerBound(bound);
    // With a wait of 0, open() returns while the attach goes on in its own thread, and attachEnded
    // reports the outcome. An object without this call waits inside open(), as the last part of
    // the case shows.
    db.setAttachWait(0);
    FbTest::LogCollector log(&db);
    // Comes once for an attempt that was started. Each round has one that fails and one that
    // succeeds, so the counts to wait for are 1 and 2, then 3 and 4.
    QSignalSpy ended(&db, &CZURVDatabase::attachEnded);
    QStringList names{db.connection()->connectionName()};
    int count = 0;
    for (int round = 1; round <= 2; ++round) {
        relay.Hold(true);
        QElapsedTimer clock;
        clock.start();
        // False here means "not open yet"; attaching() tells it from a failure.
        QVERIFY(!db.open());
        QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(200), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(db.attaching());
        QVERIFY(!db.isOpen());
        // No statement touches the connection the attach works on.
        QVERIFY(!db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        // The owner's thread goes on meanwhile: its longest stand between two turns of a timer.
        qint64 longest = 0;
        QElapsedTimer turn;
        turn.start();
        // Ticks every 20 ms in the owner's thread. If something blocked that thread, the gap
        // between two ticks would grow, and the longest one is kept.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, &db, [&] {
            longest = qMax(longest, turn.restart());
        });
        ticker.start(20);
        // qWaitFor runs the event loop, which both the ticker and the attachEnded signal need.
        QVERIFY(QTest::qWaitFor([&] { return ended.count() == 2 * round - 1; }, TestSupport::ScaledMs(10000)));
        ticker.stop();
        QCOMPARE(ended.last().at(0).toBool(), false);
        QVERIFY2(clock.elapsed() >= bound - 50, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(longest < 300, qPrintable(QString::number(longest)));
        QVERIFY(!db.attaching());
        QCOMPARE(db.status().state, 1);
        QVERIFY2(db.lastError().text().contains(QStringLiteral("did not answer the attach")), qPrintable(db.lastError().text()));
        // The attach that was given up still uses the old connection, so the object must have
        // moved to a new name.
        QVERIFY(db.connection()->connectionName() != names.last());
        names << db.connection()->connectionName();
        QVERIFY2(log.contains(QStringLiteral("DB: the database did not answer the attach within %1 ms: left to the engine").arg(bound))
                     && log.contains(QStringLiteral("DB: the database connection goes on as [%1]").arg(names.last())),
                 qPrintable(log.lines.join('\n')));

        // The link passes again: the next attempt opens.
        relay.Hold(false);
        // Both answers are right: false while the attach is running, or true if it was already
        // done. A true without an open connection is not.
        QVERIFY(!db.open() || db.isOpen());
        QVERIFY(QTest::qWaitFor([&] { return ended.count() == 2 * round; }, TestSupport::ScaledMs(20000)));
        QVERIFY2(ended.last().at(0).toBool(), qPrintable(db.lastError().text()));
        QVERIFY(db.isOpen());
        QVERIFY(db.getIntOption(QStringLiteral("DB_BACKUP_COUNT"), &count));
        QCOMPARE(db.status().state, 0);
        // The next round needs an object without a connection, so that its open() starts a new
        // attach.
        QVERIFY(db.closeConnection(CZURVDatabase::DetachBoundMs));
    }

    // The names of the attaches given up leave the registry once their threads have ended (one
    // may be taken again by the live connection).
    const auto leftGone = [&] {
        // The last name is left out because the object goes on with it. An earlier name counts as
        // gone if it is out of the registry or if the live connection has taken it again.
        for (const QString& name : names.mid(0, names.size() - 1))
            if (name != db.connection()->connectionName() && QSqlDatabase::contains(name))
                return false;
        return true;
    };
    QVERIFY2(QTest::qWaitFor(leftGone, TestSupport::ScaledMs(20000)),
             qPrintable(names.join(' ') + " / " + QSqlDatabase::connectionNames().join(' ')));

    // A server that never answers gathers no more than a few attaches of one object: past them
    // open() fails at once, and tries again once the link passes and they have ended.
    relay.Hold(true);
    // Each pass leaves one more attach waiting at the relay. The wait lets the object give up on
    // it before the next is started.
    for (int left = 1; left <= int(CZURVDatabase::MaxAttachesLeft); ++left) {
        QVERIFY(!db.open());
        QVERIFY(QTest::qWaitFor([&] { return !db.attaching(); }, TestSupport::ScaledMs(10000)));
    }
    // At the limit open() starts no further attach: it returns at once, attaching() stays false,
    // and the error names the number still waiting.
    QVERIFY(!db.open());
    QVERIFY(!db.attaching());
    QCOMPARE(db.lastError().text(), QStringLiteral("%1 earlier attaches still wait for the server").arg(int(CZURVDatabase::MaxAttachesLeft)));
    relay.Hold(false);
    // open() is called again and again until enough of the old attaches have ended for a new one
    // to start. The next line then waits for that attach.
    QVERIFY(QTest::qWaitFor([&] { return db.open() || db.attaching(); }, TestSupport::ScaledMs(20000)));
    QVERIFY(QTest::qWaitFor([&] { return db.isOpen(); }, TestSupport::ScaledMs(20000)));
    QVERIFY(db.closeConnection(CZURVDatabase::DetachBoundMs));

    // No setAttachWait here, so open() itself waits and returns after the bound: between 950 ms
    // and 1000 ms plus the scaled allowance.
    CZURVDatabase waiting(host, file, m_server.user, m_server.password, QStringLiteral("REZE_DATABASE_ASYNC"));
    waiting.setAnswerBound(bound);
    relay.Hold(true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!waiting.open());
    QVERIFY2(clock.elapsed() >= bound - 50 && clock.elapsed() < bound + TestSupport::ScaledMs(3000), qPrintable(QString::number(clock.elapsed())));
    // Once open() has returned, nothing is pending on the object, and the same object can open as
    // soon as the link passes.
    QVERIFY(!waiting.attaching());
    relay.Hold(false);
    QVERIFY2(waiting.open(), qPrintable(waiting.lastError().text()));
    QVERIFY(waiting.closeWithin(CZURVDatabase::DetachBoundMs));
}

namespace {

// Set for the child process only. Its value is the path of the database, and main() takes a value
// that is not empty as the order to run the detach part instead of the tests.
const char DetachAtExitVariable[] = "ZEDI_TEST_DETACH_AT_EXIT";

// This program again: a collector database object on the server behind a relay that never
// passes its detach, given up on, and the program's end with the object and the relay still
// there, as a service that stops while its server does not answer.
int runDetachAtExit(const QString& file)
{
    const FbTest::ServerInfo server = FbTest::serverInfo();
    // The relay and the database object are not deleted, so no destructor loosens the link or
    // waits for the detach before the program ends.
    auto* relay = new FbTest::HoldingRelay;
    const quint16 port = relay->Start(quint16(server.port));
    auto* db = new CZURVDatabase(QStringLiteral("127.0.0.1/%1").arg(port), file, server.user, server.password,
                                 QStringLiteral("REZE_DATABASE"));
    // The statuses tell the parent where it went wrong: 2 for no relay port or no connection, 3
    // for a detach that ended although it was held, 5 for the expected course.
    if (port == 0 || !db->open())
        return 2;
    relay->Hold(true);
    if (db->closeWithin(500))
        return 3;
    std::fprintf(stdout, "detach given up\n");
    // Flushed at once, so the parent gets the line even if the program then hangs or crashes on
    // its way out.
    std::fflush(stdout);
    // Not 0, so the parent can tell this path from a program that just ended well.
    return 5;
}

} // namespace

// A program that gave up on a detach its server does not answer ends with its own status when
// it stops, with the link still held.
void TestServerConnection::exitWithADetachTheServerDoesNotAnswer()
{
    const QString file = QDir(m_server.dataDir).filePath(QStringLiteral("exit-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(DetachAtExitVariable), file);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(TestSupport::ProgramStartMs));
    // A hang shows up here as a timeout. The child is killed and waited for before the failure is
    // reported, so no process stays behind.
    if (!child.waitForFinished(TestSupport::ScaledMs(60000))) {
        child.kill();
        child.waitForFinished(TestSupport::EventWaitMs);
        QFAIL(qPrintable(QStringLiteral("the program did not end: ") + QString::fromLocal8Bit(child.readAllStandardOutput())));
    }
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(out.contains("detach given up"), (out + err).constData());
    // NormalExit rules out a crash during the shutdown; the 5 after it shows that the status
    // passed to exit survived.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 5);
    QFile::remove(file);
}

// ---------------------------------------------------------------------------------------------
ZEDI_TEST_OWN_MAIN(tst_collectordb)
{
    // One application object for all classes: event loop, timers, child processes and the
    // program's path need it.
    QCoreApplication app(argc, argv);
    // Asked before the first test. The child runs the same program and would otherwise go through
    // the whole suite and start children of its own.
    const QString detachAtExit = qEnvironmentVariable(DetachAtExitVariable);
    if (!detachAtExit.isEmpty())
        return runDetachAtExit(detachAtExit);
    // qExec returns 0 when a class passes. Joining the results with "or" keeps a failure of one
    // class while the rest still run.
    int status = 0;
    {
        // Each class has a block of its own, so its temporary directory and databases are gone
        // before the next class starts.
        TestDatabaseObject t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestBuiltInDatabase t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSchemaTriggers t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestOptions t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSharedFile t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestServerConnection t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_collectordb.moc"
