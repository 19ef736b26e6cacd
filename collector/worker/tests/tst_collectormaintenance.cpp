// Maintenance jobs of the worker on embedded Firebird: backup with packing, retention, the
// archive copy and the list; restore through the temporary file; regeneration of a missing
// database; the credentials the tools get.
#include "database/czurvdatabase.h"
#include "database/fbrequests.h"
#include "fbtestsupport.h"
#include "worker/dbmanager.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"

#include <sys/stat.h>
#include <time.h>

#include <memory>

namespace {

const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G1')",
};

struct Reports : public QObject
{
    explicit Reports(DBManager* m)
    {
        connect(m, &DBManager::logmsg, this, [this](int, QString t) { log << t; });
        connect(m, &DBManager::backupProcessStatus, this,
                [this](QString f, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus s) { backup << QStringLiteral("%1 %2").arg(int(s)).arg(QFileInfo(f).fileName()); });
        connect(m, &DBManager::restoreProcessStatus, this,
                [this](QString f, P3Protocol::DbOperationStatus s) { restore << QStringLiteral("%1 %2").arg(int(s)).arg(QFileInfo(f).fileName()); });
        connect(m, &DBManager::serviceProcessStatus, this, [this](QString i, P3Protocol::DbOperationType o, P3Protocol::DbOperationStatus s) {
            service << QStringLiteral("%1 %2 %3").arg(int(o)).arg(int(s)).arg(i);
        });
        connect(m, &DBManager::backupListStatus, this, [this](QString l) { lists << l; });
        connect(m, &DBManager::statusChanged, this, [this](SDatabaseStatus s) {
            states << QStringLiteral("%1/%2").arg(s.state).arg(s.regenerationStage);
        });
    }
    bool logHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
    // Ends the manager's thread and takes what it sent before it ended. Its signals wait in this
    // thread's queue, and nothing turns that queue between a stop and the checks after it; the
    // scanner takes them the same way when it stops the manager.
    void stop(DBManager* m)
    {
        m->stopThread();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    QStringList log, backup, restore, service, lists, states;
};

} // namespace

// A tool run that does not end in time fails with the worker's log, which tells a slow run from
// one that failed or never started.
#define WAIT_FOR_TOOL_REPORTS(list, count)                                                                  \
    do {                                                                                                   \
        QVERIFY2(QTest::qWaitFor([&] { return (list).size() >= (count); }, TestSupport::ProgramStartMs),  \
                 qPrintable(r.log.join('\n')));                                                           \
        QCOMPARE((list).size(), (count));                                                                  \
    } while (false)

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void backupPackCopyAndList();
    void restoreReplacesTheDatabase();
    void restoreOfForeignBackupSwapsBack();
    void safetyCopiesOutliveBackups();
    void safetyCopiesPrunedByAgeAndDisk();
    void manyRestoresNeverLockOut();
    void restoreLimits();
    void optionBounds_data();
    void optionBounds();
    void storedCountsRead_data();
    void storedCountsRead();
    void editableOptionsKnownBeforeTheirConnectionOpens();
    void readCommunitiesInUse();
    void restoreNames_data();
    void restoreNames();
    void localServers_data();
    void localServers();
    void regenerationOfAMissingDatabase();
    void startTakesWhatARestoreLeft_data();
    void startTakesWhatARestoreLeft();
    void hungToolEndedByItsBound();
    void toolsGetNoPasswordOnTheCommandLine();
    void scheduleDue_data();
    void scheduleDue();
    void schedulerTickStartsJobs();
    void cleanupTask();
    void statisticsParser_data();
    void statisticsParser();
    void toolRequestRun();
    void backupThroughTheServer();
    void restoreFromArchive();
    void refusals();
    void busyPackerPacksLater();

private:
    void writeSettings(const QString& extra = QString());
    bool run(const QString& sql);
    QVariant value(const QString& sql);
    // The first value of the query on the database a packed backup holds.
    QVariant valueInPackedBackup(const QString& packed, const QString& sql);
    std::unique_ptr<DBManager> manager(const QString& password = QString());
    void startWithBackup(DBManager* m, Reports& r, QString* regular, bool newerRow = false);

    QTemporaryDir m_dir;
    QString m_file;
    QString m_backupDir;
    std::unique_ptr<CZURVDatabase> m_db;
};

void TestMaintenance::initTestCase()
{
    DBManager::registerMetaTypes();
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    if (QStandardPaths::findExecutable(QStringLiteral("xz")).isEmpty())
        QSKIP("xz is not installed");
    QVERIFY(m_dir.isValid());
    writeSettings();
}

void TestMaintenance::cleanupTestCase()
{
    QFile::remove(CZURVDatabase::programSettingsPath());
}

// The collector's settings beside the program: host id for the event log, the packer path.
void TestMaintenance::writeSettings(const QString& extra)
{
    QFile f(CZURVDatabase::programSettingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[MAIN]\nHostId=500\nPacker=%1\n%2").arg(QStandardPaths::findExecutable(QStringLiteral("xz")), extra).toUtf8());
}

void TestMaintenance::init()
{
    const QString folder = m_dir.filePath(QTest::currentTestFunction());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    m_file = folder + QStringLiteral("/REZE.FDB");
    m_backupDir = QDir(folder).canonicalPath() + QStringLiteral("/backup");
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    for (const QString& s : Fixture)
        QVERIFY(run(s));
}

void TestMaintenance::cleanup()
{
    m_db.reset();
    writeSettings();
}

bool TestMaintenance::run(const QString& sql)
{
    if (!m_db->connection()->isOpen() && !m_db->open())
        return false;
    return FbTest::runStatement(m_db.get(), sql);
}

QVariant TestMaintenance::value(const QString& sql)
{
    if (!m_db->connection()->isOpen() && !m_db->open())
        return QVariant();
    return FbTest::firstValue(m_db.get(), sql);
}

QVariant TestMaintenance::valueInPackedBackup(const QString& packed, const QString& sql)
{
    const QString folder = QFileInfo(m_file).path();
    const QString unpacked = folder + QStringLiteral("/unpacked.fbk");
    const QString check = folder + QStringLiteral("/check.fdb");
    QFile::remove(unpacked);
    QFile::remove(check);
    FbTest::ToolResult tool = FbTest::runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xz -dc \"$0\" > \"$1\""), packed, unpacked});
    if (tool.exitCode != 0) {
        qWarning("%s", tool.output.constData());
        return QVariant();
    }
    tool = FbTest::runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), unpacked, check});
    if (tool.exitCode != 0) {
        qWarning("%s", tool.output.constData());
        return QVariant();
    }
    CZURVDatabase copy(QString(), check, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("copy")));
    return copy.open() ? FbTest::firstValue(&copy, sql) : QVariant();
}

std::unique_ptr<DBManager> TestMaintenance::manager(const QString& password)
{
    std::unique_ptr<DBManager> m(new DBManager(QString(), m_file, QStringLiteral("SYSDBA"), password, 255));
    m->setReconnectInterval(100);
    return m;
}

// Task 101 with type 0: a timestamped backup, its archive, the copy to the archive path,
// retention of the oldest backup, event-log rows and the list answer.
void TestMaintenance::backupPackCopyAndList()
{
    const QString root = m_dir.filePath(QStringLiteral("archive-root"));
    const QString archive = root + QStringLiteral("/archive");
    QDir().mkpath(archive);
    writeSettings(QStringLiteral("ArchiveRoot=%1\n").arg(root));
    QVERIFY(run(QStringLiteral("update db_options set int_value = 3 where option_name = 'DB_BACKUP_COUNT'")));
    QVERIFY(run(QStringLiteral("update or insert into db_options (option_name, str_value) values ('DB_ARCHIVE_PATH', '%1') matching (option_name)").arg(archive)));
    QDir().mkpath(m_backupDir);
    // A safety backup of a restore is never counted; a newer regular backup prunes it.
    for (const char* old : {"reze20000101000000.fbk", "reze20000102000000.fbk", "reze20000103000000.fbk",
                            "reze_pre-restore_19990101000000.fbk"}) {
        QFile f(m_backupDir + '/' + old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be copied to remote path")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(0));
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("DBM: DBA: Copy [")), TestSupport::ProgramStartMs);
    QCOMPARE(r.backup.size(), 2);
    QVERIFY(r.backup[0].startsWith("0 reze"));
    const QString name = r.backup[0].mid(2);
    QVERIFY(QRegularExpression("^reze\\d{14}\\.fbk$").match(name).hasMatch());
    QCOMPARE(r.backup[1], "2 " + name);
    const QString base = name.left(18);
    QCOMPARE(r.service, (QStringList{"4 0 " + base, "4 2 " + base}));
    QVERIFY(QFile::exists(m_backupDir + '/' + name));
    QVERIFY(QFile::exists(m_backupDir + '/' + name + ".xz"));
    QVERIFY(!QFile::exists(m_backupDir + "/reze20000101000000.fbk"));
    QVERIFY(QFile::exists(m_backupDir + "/reze20000102000000.fbk"));
    QVERIFY(QFile::exists(archive + '/' + name + ".xz"));
    // A backup prunes no safety copy, however old: it holds what a restore replaced.
    QVERIFY(QFile::exists(m_backupDir + "/reze_pre-restore_19990101000000.fbk"));
    QVERIFY(r.logHas(QStringLiteral("DBA: Old file cleanup [reze20000101000000.fbk] - OK")));
    QVERIFY(!r.logHas(QStringLiteral("Safety backup cleanup")));
    // Backups and archive copies hold digests and credentials: owner only.
    auto mode = [](const QString& path) {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(m_backupDir), 0700);
    QCOMPARE(mode(m_backupDir + '/' + name), 0600);
    QCOMPARE(mode(m_backupDir + '/' + name + ".xz"), 0600);
    QCOMPARE(mode(archive), 0700);
    QCOMPARE(mode(archive + '/' + name + ".xz"), 0600);

    QVERIFY(m->requestBackupList());
    QTRY_COMPARE_WITH_TIMEOUT(r.lists.size(), 1, TestSupport::EventWaitMs);
    const qint64 size = QFileInfo(m_backupDir + '/' + name).size();
    const qint64 xzSize = QFileInfo(m_backupDir + '/' + name + ".xz").size();
    QCOMPARE(r.lists[0], QStringLiteral("reze20000102000000|1,reze20000103000000|1,%1|%2,%1.xz|%3,reze_pre-restore_19990101000000|1")
                             .arg(base).arg(size).arg(xzSize));
    m->stopThread();

    QCOMPARE(value(QStringLiteral("select count(*) from tb_snmp_event_log where description = '%351%: %359% (%1)'").arg(base)).toInt(), 1);
    QCOMPARE(value(QStringLiteral("select count(*) from tb_snmp_event_log where description = '%351%: %361% (%1)'").arg(base)).toInt(), 1);
    QCOMPARE(value(QStringLiteral("select count(*) from tb_snmp_event_log where description = '%354%: %361% (%1)'").arg(base)).toInt(), 1);
}

// A row written after the backup is gone once the backup is restored; a second attachment
// is disconnected; the swap leaves no temporary or old file.
void TestMaintenance::restoreReplacesTheDatabase()
{
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 2);
    QVERIFY(r.backup[1].startsWith("2 "));
    const QString name = r.backup[1].mid(2);
    QVERIFY(run(QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (777, 900, 'marker')")));
    QCOMPARE(value(QStringLiteral("select count(*) from tb_sys_elements where host_id = 777")).toInt(), 1);

    r.states.clear();
    QVERIFY(m->postRestore(name.left(18)));
    WAIT_FOR_TOOL_REPORTS(r.restore, 2);
    QCOMPARE(r.restore, (QStringList{"0 " + name, "2 " + name}));
    QVERIFY2(r.logHas(QStringLiteral("Database restore: forcibly disconnected 1 bad clients")), qPrintable(r.log.join('\n')));
    const QStringList stages = r.states.filter(QRegularExpression("^2/"));
    QCOMPARE(stages, (QStringList{"2/1", "2/2", "2/3", "2/4"}));
    QTRY_COMPARE_WITH_TIMEOUT(r.states.last(), QStringLiteral("0/0"), TestSupport::EventWaitMs);
    QVERIFY(!QFile::exists(QFileInfo(m_file).path() + "/REZE_tmp.fdb"));
    QVERIFY(!QFile::exists(QFileInfo(m_file).path() + "/REZE_old.fdb"));
    // The safety backup is packed like the others.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk")}).isEmpty()
                                 && QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")}).size() == 1,
                             TestSupport::ProgramStartMs);
    m->stopThread();

    // The test's own attachment was cut off: open afresh.
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    QCOMPARE(value(QStringLiteral("select count(*) from tb_sys_elements where host_id = 777")).toInt(), 0);
    QCOMPARE(value(QStringLiteral("select count(*) from tb_sys_elements where host_id = 500")).toInt(), 1);

    // The row is not lost for good: the safety backup taken before the restore holds it.
    const QStringList safety = QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")});
    QVERIFY(r.logHas(QStringLiteral("Pre-restore backup [%1] - OK").arg(safety.first().chopped(3))));
    QCOMPARE(valueInPackedBackup(m_backupDir + '/' + safety.first(), QStringLiteral("select count(*) from tb_sys_elements where host_id = 777")).toInt(), 1);
}

// A backup that restores but is no central database is refused after the swap: the swapped-out
// database goes back in place with every row.
void TestMaintenance::restoreOfForeignBackupSwapsBack()
{
    const QString tiny = QFileInfo(m_file).path() + QStringLiteral("/tiny.fdb");
    FbTest::ToolResult r1 = FbTest::runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")},
                                            QStringLiteral("create database '%1' user 'SYSDBA';\ncreate table t (a integer);\ncommit;\n").arg(tiny).toUtf8());
    QVERIFY2(r1.exitCode == 0, r1.output.constData());
    QDir().mkpath(m_backupDir);
    r1 = FbTest::runTool(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), tiny,
                                                  m_backupDir + QStringLiteral("/reze20000101000000.fbk")});
    QVERIFY2(r1.exitCode == 0, r1.output.constData());
    QVERIFY(run(QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (779, 900, 'kept')")));
    m_db->connection()->close();

    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postRestore(QStringLiteral("reze20000101000000")));
    WAIT_FOR_TOOL_REPORTS(r.restore, 2);
    QCOMPARE(r.restore.last().left(2), QStringLiteral("3 "));
    QVERIFY2(r.logHas(QStringLiteral("restored database refused: 1 tables, at least %1 expected").arg(int(CZURVDatabase::KnownTableCount))),
             qPrintable(r.log.join('\n')));
    QTRY_COMPARE_WITH_TIMEOUT(r.states.last(), QStringLiteral("0/0"), TestSupport::EventWaitMs);
    m->stopThread();
    QVERIFY(!QFile::exists(QFileInfo(m_file).path() + "/REZE_old.fdb"));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    QCOMPARE(value(QStringLiteral("select count(*) from tb_sys_elements where host_id = 779")).toInt(), 1);
}

// A peer repeating restores: the safety backup taken before the first keeps the rows written
// since the last regular backup, the later ones do not pile up, all are packed, and a newer
// regular backup prunes them. Restores come at most once a minute.
namespace {

// A safety copy's file as the collector names it, made old or recent by its time stamp; number:
// the n-th copy of that second.
void plantSafetyCopy(const QString& dir, const QDateTime& moment, int number = 1)
{
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/reze_pre-restore_%1%2.fbk.xz")
                      .arg(moment.toString(QStringLiteral("yyyyMMddhhmmss")), number > 1 ? QStringLiteral("_%1").arg(number) : QString()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xFD" "7zXZ");
}

} // namespace

// A worker that restores without waits between restores, started, and a backup of its database
// (the name in *regular); newerRow: a row written after it (host 777).
void TestMaintenance::startWithBackup(DBManager* m, Reports& r, QString* regular, bool newerRow)
{
    m->setRestoreInterval(0);
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 2);
    *regular = r.backup[1].mid(2);
    if (!newerRow)
        return;
    QVERIFY(run(QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (777, 900, 'newer row')")));
    m_db->connection()->close();
}

// A peer restores an old backup and then asks for backups with the counts at their floor: the
// copy taken before the restore outlives every backup and trimming, and the files stay bounded.
void TestMaintenance::safetyCopiesOutliveBackups()
{
    auto m = manager();
    Reports r(m.get());
    QString regular;
    startWithBackup(m.get(), r, &regular, true);
    if (QTest::currentTestFailed())
        return;

    const QStringList safetyFilter{QStringLiteral("reze_pre-restore_*")};
    int backups = 2;
    QString source = regular;
    for (int round = 1; round <= 5; ++round) {
        // The first round restores the old backup, later ones the newest (older ones are trimmed).
        QVERIFY(m->postRestore(source.left(18), QStringLiteral("10.1.2.3")));
        WAIT_FOR_TOOL_REPORTS(r.restore, 2 * round);
        QCOMPARE(r.restore.last(), "2 " + source);
        // Backups in names of their own (a later second), with both counts set below their floors.
        QVERIFY(run(QStringLiteral("update db_options set int_value = 1 where option_name in ('DB_BACKUP_COUNT', 'DB_ARCHIVE_COUNT')")));
        m_db->connection()->close();
        QVERIFY(m->postOptionsReload());
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(1100 - QTime::currentTime().msec());
            QVERIFY(m->postBackup(0, QStringLiteral("10.1.2.3")));
            backups += 2;
            WAIT_FOR_TOOL_REPORTS(r.backup, backups);
        }
        source = r.backup.last().mid(2);
        QVERIFY(QTest::qWaitFor([&] { return QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk")}).isEmpty(); },
                                TestSupport::ProgramStartMs));
        // The counts hold once the last backup is packed: while xz writes it, one archive more exists.
        QVERIFY2(QTest::qWaitFor([&] { return r.logHas(QStringLiteral("Database backup archive [") + source); }, TestSupport::ProgramStartMs),
                 qPrintable(r.log.filter(QStringLiteral("archive")).join('\n')));
        // Every copy is kept (none is 7 days old); the regular files stay at their floors.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(m_backupDir).entryList(safetyFilter).size(), round, TestSupport::EventWaitMs);
        QVERIFY(QDir(m_backupDir).entryList({QStringLiteral("reze2*.fbk")}).size() <= int(CZURVDatabase::MinBackupCount));
        QTRY_VERIFY2_WITH_TIMEOUT(QDir(m_backupDir).entryList({QStringLiteral("reze2*.xz")}).size() <= int(CZURVDatabase::MinArchiveCount),
                                  qPrintable(QDir(m_backupDir).entryList().join(' ') + '\n'
                                             + r.log.filter(QRegularExpression("selected from|cleanup|archive")).join('\n')),
                                  TestSupport::ProgramStartMs);
    }
    QVERIFY2(!r.logHas(QStringLiteral("Safety backup cleanup")), qPrintable(r.log.filter("cleanup").join('\n')));
    QVERIFY(r.logHas(QStringLiteral("Backup archive files 3 selected from minimum")));
    // The first copy still holds the row written before the first restore.
    const QStringList safety = QDir(m_backupDir).entryList(safetyFilter, QDir::Files, QDir::Name);
    QCOMPARE(valueInPackedBackup(m_backupDir + '/' + safety.first(), QStringLiteral("select count(*) from tb_sys_elements where host_id = 777")).toInt(), 1);
    m->stopThread();
}

// The newest copies always stay and older ones go once a week old, when a restore takes a new
// one; however many are kept, a restore runs: what the disk bound lets go goes first, never the
// newest few nor the copy taken before the first restore since the last ordinary backup.
void TestMaintenance::safetyCopiesPrunedByAgeAndDisk()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime old = now.addDays(-8);
    for (int i = 0; i < 3; ++i)
        plantSafetyCopy(m_backupDir, old.addSecs(i));
    plantSafetyCopy(m_backupDir, now.addDays(-6));
    const auto stamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddhhmmss")); };
    QString regular;
    QString firstSinceBackup;
    {
        auto m = manager();
        Reports r(m.get());
        startWithBackup(m.get(), r, &regular);
        if (QTest::currentTestFailed())
            return;
        // A backup prunes nothing.
        QCOMPARE(QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*")}).size(), 4);
        QVERIFY(m->postRestore(regular.left(18)));
        WAIT_FOR_TOOL_REPORTS(r.restore, 2);
        // Kept: the new copy, the 6 days old one and the newest of the old ones. Packed, and the
        // unpacked copy gone.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.xz")}).size() == 3
                                     && QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*")}).size() == 3,
                                 TestSupport::EventWaitMs);
        const QStringList kept = QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*")}, QDir::Files, QDir::Name);
        QCOMPARE(kept.at(0), QStringLiteral("reze_pre-restore_%1.fbk.xz").arg(stamp(old.addSecs(2))));
        QCOMPARE(kept.at(1), QStringLiteral("reze_pre-restore_%1.fbk.xz").arg(stamp(now.addDays(-6))));
        QVERIFY(r.logHas(QStringLiteral("Safety backup cleanup [reze_pre-restore_%1.fbk.xz] - OK").arg(stamp(old))));
        QVERIFY(!r.logHas(QStringLiteral("Safety backups take")));
        firstSinceBackup = kept.at(2);
        m->stopThread();
    }

    // Twenty young copies more, and room for none: the restore runs, and only the copies the rule
    // keeps stay.
    // Planted after the backup and after the first restore's copy too: on a slow host that copy
    // may come a second or more after the backup, and planted copies of its second or older
    // would not be the newest.
    const QDateTime backupMoment = QDateTime::fromString(regular.mid(4, 14), QStringLiteral("yyyyMMddhhmmss"));
    const QDateTime firstCopyMoment =
        QDateTime::fromString(firstSinceBackup.mid(int(qstrlen("reze_pre-restore_")), 14), QStringLiteral("yyyyMMddhhmmss"));
    QVERIFY2(firstCopyMoment.isValid(), qPrintable(firstSinceBackup));
    const QDateTime afterBackup = qMax(backupMoment, firstCopyMoment).addSecs(1);
    for (int i = 1; i <= 20; ++i)
        plantSafetyCopy(m_backupDir, afterBackup, i);
    // This restore's copy comes a second later.
    QTest::qWait(int(qMax<qint64>(0, QDateTime::currentDateTime().msecsTo(afterBackup.addSecs(1)))));
    auto m = manager();
    m->setRestoreInterval(0);
    m->setSafetyBackupDiskLimit(0);
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postRestore(regular.left(18)));
    WAIT_FOR_TOOL_REPORTS(r.restore, 2);
    QCOMPARE(r.restore.last(), "2 " + regular);
    QVERIFY(r.logHas(QStringLiteral("Safety backups take ")));
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk")}).isEmpty(), TestSupport::EventWaitMs);
    const QStringList kept = QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*")}, QDir::Files, QDir::Name);
    // The one taken before the first restore since the backup, the newest two planted ones and this restore's.
    QCOMPARE(kept.size(), 4);
    QVERIFY2(kept.mid(0, 3) == (QStringList{firstSinceBackup,
                                          QStringLiteral("reze_pre-restore_%1_19.fbk.xz").arg(stamp(afterBackup)),
                                          QStringLiteral("reze_pre-restore_%1_20.fbk.xz").arg(stamp(afterBackup))}),
             qPrintable(kept.join(' ')));
    m->stopThread();
}

// Five addresses restore an old backup 25 times: no count of safety copies locks the
// technician's next restore out, and the copy taken before the first keeps the rows written
// after the backup.
void TestMaintenance::manyRestoresNeverLockOut()
{
    auto m = manager();
    Reports r(m.get());
    QString regular;
    startWithBackup(m.get(), r, &regular, true);
    if (QTest::currentTestFailed())
        return;
    const QStringList safetyFilter{QStringLiteral("reze_pre-restore_*")};
    QString first;
    for (int i = 1; i <= 26; ++i) {
        const QString client = i <= 25 ? QStringLiteral("10.1.2.%1").arg(1 + i % 5) : QStringLiteral("10.1.2.99");
        QVERIFY(m->postRestore(regular.left(18), client));
        WAIT_FOR_TOOL_REPORTS(r.restore, 2 * i);
        QVERIFY2(r.restore.last() == "2 " + regular, qPrintable(QStringLiteral("restore %1 from %2: ").arg(i).arg(client) + r.restore.last()));
        if (first.isEmpty())
            first = QDir(m_backupDir).entryList(safetyFilter, QDir::Files, QDir::Name).value(0).section(QLatin1Char('.'), 0, 0);
    }
    QVERIFY(!r.logHas(QStringLiteral("refused")));
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_backupDir).entryList({QStringLiteral("reze_pre-restore_*.fbk")}).isEmpty(), TestSupport::ProgramStartMs);
    const QStringList kept = QDir(m_backupDir).entryList(safetyFilter, QDir::Files, QDir::Name);
    QCOMPARE(kept.value(0), first + QStringLiteral(".fbk.xz"));
    QCOMPARE(valueInPackedBackup(m_backupDir + '/' + kept.first(), QStringLiteral("select count(*) from tb_sys_elements where host_id = 777")).toInt(), 1);
    m->stopThread();
}

// Restores and regenerations: a missing or foreign source is refused before any work and costs
// no turn; one started restore blocks all for the interval, and its client for longer.
void TestMaintenance::restoreLimits()
{
    QDir().mkpath(m_backupDir);
    QFile foreign(m_backupDir + QStringLiteral("/reze20000101000001.fbk"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a backup");
    foreign.close();
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 2);
    const QString regular = r.backup[1].mid(2);
    const QStringList safetyFilter{QStringLiteral("reze_pre-restore_*")};

    // A missing file, a foreign one and a name of no backup: no safety copy, no turn taken.
    QVERIFY(m->postRestore(QStringLiteral("reze20000101000000"), QStringLiteral("10.1.2.3")));
    QVERIFY(m->postRestore(QStringLiteral("reze20000101000001"), QStringLiteral("10.1.2.3")));
    QVERIFY(m->postRestore(QStringLiteral("REZE"), QStringLiteral("10.1.2.3")));
    // A path, even to a real backup of the directory, is no listed name.
    QVERIFY(m->postRestore(m_backupDir + QLatin1Char('/') + regular, QStringLiteral("10.1.2.3")));
    QTRY_COMPARE_WITH_TIMEOUT(r.restore.size(), 4, TestSupport::EventWaitMs);
    QStringList refused = r.restore;
    refused.sort();
    QCOMPARE(refused, (QStringList{"1 ", "1 REZE.fbk", "1 reze20000101000000.fbk", "1 reze20000101000001.fbk"}));
    QVERIFY(r.logHas(QStringLiteral("reze20000101000000.fbk] refused: no such backup")));
    QVERIFY(r.logHas(QStringLiteral("reze20000101000001.fbk] refused: not a database backup")));
    QVERIFY(r.logHas(QStringLiteral("REZE.fbk] refused: not a backup name of this database")));
    QVERIFY(QDir(m_backupDir).entryList(safetyFilter).isEmpty());

    // Another client's real restore goes through at once (the default interval of a minute).
    QVERIFY(m->postRestore(regular.left(18), QStringLiteral("10.1.2.4")));
    WAIT_FOR_TOOL_REPORTS(r.restore, 6);
    QCOMPARE(r.restore.last(), "2 " + regular);
    // Within the minute: a restore or regeneration of anyone is refused.
    QVERIFY(m->postRestore(regular.left(18), QStringLiteral("10.1.2.5")));
    QTRY_COMPARE_WITH_TIMEOUT(r.restore.size(), 7, TestSupport::EventWaitMs);
    QCOMPARE(r.restore.last(), "1 " + regular);
    const int backups = r.backup.size();
    QVERIFY(m->postBackup(2, QStringLiteral("10.1.2.5")));
    QTRY_COMPARE_WITH_TIMEOUT(r.backup.size(), backups + 1, TestSupport::EventWaitMs);
    QCOMPARE(r.backup.last(), QStringLiteral("1 "));
    QVERIFY(r.logHas(QStringLiteral("Database regeneration refused: the previous one started")));
    m->stopThread();

    // A short interval: the same client waits five of them, another only one. They count from
    // the regeneration's start (its backup), and on a loaded machine the regeneration itself
    // takes seconds: the interval is long enough that it ends within the client's five.
    const int interval = TestSupport::ScaledMs(3000);
    auto quick = manager();
    quick->setRestoreInterval(interval);
    Reports q(quick.get());
    quick->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(q.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(quick->postBackup(2, QStringLiteral("10.1.2.6"))); // a regeneration: backup, then restore
    QVERIFY(QTest::qWaitFor([&] { return !q.backup.isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(q.backup.first().left(2), QStringLiteral("0 "));
    QElapsedTimer since; // started a little after the regeneration
    since.start();
    QVERIFY(QTest::qWaitFor([&] { return q.restore.size() >= 2; }, TestSupport::ProgramStartMs));
    QCOMPARE(q.restore.last().left(2), QStringLiteral("2 "));
    QVERIFY(QTest::qWaitFor([&] { return since.elapsed() > interval + 100; }, interval + TestSupport::ScaledMs(5000)));
    QVERIFY2(since.elapsed() < 4 * interval, qPrintable(QStringLiteral("the regeneration took %1 ms").arg(since.elapsed())));
    QVERIFY(quick->postBackup(2, QStringLiteral("10.1.2.6")));
    QVERIFY(QTest::qWaitFor([&] { return q.logHas(QStringLiteral("10.1.2.6 started one")); }, TestSupport::EventWaitMs));
    QVERIFY(quick->postRestore(regular.left(18), QStringLiteral("10.1.2.7")));
    QVERIFY(QTest::qWaitFor([&] { return q.restore.size() >= 4; }, TestSupport::ProgramStartMs));
    QCOMPARE(q.restore.last(), "2 " + regular);
    quick->stopThread();
}

// Option writes from outside stay within bounds.
void TestMaintenance::optionBounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem"); // a part of the reason; empty: accepted
    const QString root = m_dir.filePath(QStringLiteral("bounds-root"));
    QTest::newRow("3 backups") << "DB_BACKUP_COUNT" << "3" << "";
    QTest::newRow("2 backups") << "DB_BACKUP_COUNT" << "2" << "below the minimum 3";
    QTest::newRow("backups not a number") << "DB_BACKUP_COUNT" << "x" << "below the minimum 3";
    QTest::newRow("3 archives") << "DB_ARCHIVE_COUNT" << "3" << "";
    QTest::newRow("1 archive") << "DB_ARCHIVE_COUNT" << "1" << "below the minimum 3";
    QTest::newRow("0 archives") << "DB_ARCHIVE_COUNT" << "0" << "below the minimum 3";
    QTest::newRow("7 log days") << "DB_LOGCLEANUP_DAYS" << "7" << "";
    QTest::newRow("1 log day") << "DB_LOGCLEANUP_DAYS" << "1" << "below the minimum 7";
    QTest::newRow("archive off") << "DB_ARCHIVE_PATH" << "" << "";
    QTest::newRow("archive under the root") << "DB_ARCHIVE_PATH" << root + "/copies" << "";
    QTest::newRow("archive elsewhere") << "DB_ARCHIVE_PATH" << m_dir.path() << "not under MAIN/ArchiveRoot";
    QTest::newRow("archive escaping the root") << "DB_ARCHIVE_PATH" << root + "/copies/../.." << "not under MAIN/ArchiveRoot";
    QTest::newRow("archive through a link") << "DB_ARCHIVE_PATH" << root + "/link" << "not under MAIN/ArchiveRoot";
    QTest::newRow("archive relative") << "DB_ARCHIVE_PATH" << "copies" << "not an existing absolute folder";
    QTest::newRow("other option") << "SYSTEM_CONF_VERSION" << "1" << "";
}

void TestMaintenance::optionBounds()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    const QString root = m_dir.filePath(QStringLiteral("bounds-root"));
    QDir().mkpath(root + "/copies");
    QFile::link(m_dir.path(), root + "/link");
    m_db->setArchiveRoot(root);
    const QString reason = m_db->optionValueProblem(name, value);
    if (problem.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
        QVERIFY2(reason.contains(problem), qPrintable(reason));
    // Without a root every archive folder is refused: archive copies are off.
    m_db->setArchiveRoot(QString());
    if (name == QLatin1String("DB_ARCHIVE_PATH") && !value.isEmpty())
        QVERIFY(m_db->optionValueProblem(name, value).contains(QStringLiteral("archive copies are off")));
}

// The trap receiver's default list: the default read community and those set per element.
void TestMaintenance::readCommunitiesInUse()
{
    QVERIFY(run(QStringLiteral("update or insert into db_options (option_name, str_value) values ('SNMP_DEFAULT_COMMUNITY', 'site-ro') matching (option_name)")));
    QVERIFY(run(QStringLiteral("update or insert into tb_snmp_comunity (se_id, comunity) values (500, 'gate-ro') matching (se_id)")));
    QCOMPARE(m_db->snmpReadCommunities(), (QStringList{"site-ro", "gate-ro"}));
}

// Stored counts as the collector reads them: below its floor (stored by hand or an older
// collector) a count is raised to it; 0 or less is no count and reads as the default.
void TestMaintenance::storedCountsRead_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("line");
    QTest::newRow("backup count below its floor") << "DB_BACKUP_COUNT" << 1 << 3 << "DB: Backup files 3 selected from minimum";
    QTest::newRow("backup count 0") << "DB_BACKUP_COUNT" << 0 << 30 << "DB: Backup files 30 selected from defs";
    QTest::newRow("log days below their floor") << "DB_LOGCLEANUP_DAYS" << 1 << 7 << "DB: Cleanup 7 days selected from minimum";
    QTest::newRow("archive count below its floor") << "DB_ARCHIVE_COUNT" << 2 << 3 << "DB: Backup archive files 3 selected from minimum";
    QTest::newRow("archive count at its floor") << "DB_ARCHIVE_COUNT" << 3 << 3 << "DB: Backup archive files 3 selected from db";
    QTest::newRow("archive count 0") << "DB_ARCHIVE_COUNT" << 0 << 30 << "DB: Backup archive files 30 selected from defs";
    QTest::newRow("archive count negative") << "DB_ARCHIVE_COUNT" << -1 << 30 << "DB: Backup archive files 30 selected from defs";
}

void TestMaintenance::storedCountsRead()
{
    QFETCH(QString, option);
    QFETCH(int, stored);
    QFETCH(int, read);
    QFETCH(QString, line);
    QVERIFY(run(QStringLiteral("update db_options set int_value = %1 where option_name = '%2'").arg(stored).arg(option)));
    m_db->setSchedulerEnabled(true);
    FbTest::LogCollector log(m_db.get());
    m_db->loadMaintenanceSettings();
    const int value = option == QLatin1String("DB_BACKUP_COUNT") ? int(m_db->backupCount())
        : option == QLatin1String("DB_ARCHIVE_COUNT")            ? int(m_db->archiveCount())
                                                                 : int(m_db->maintenanceSchedule().logKeepDays);
    QCOMPARE(value, read);
    QVERIFY2(log.contains(line), qPrintable(log.lines.join('\n')));
}

// The worker's connection opens first and tells the control GUI that the database is connected:
// an option write then sent is judged by the scanner's connection, which may not have opened yet.
void TestMaintenance::editableOptionsKnownBeforeTheirConnectionOpens()
{
    CZURVDatabase later(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                        FbTest::uniqueConnectionName(QStringLiteral("maint")));
    QVERIFY(later.isEditableOption(QStringLiteral("DB_BACKUP_COUNT")));
    QVERIFY(!later.isEditableOption(QStringLiteral("NO_SUCH_OPTION")));
    CZURVDatabase elsewhere(QString(), m_file + QStringLiteral(".other"), QStringLiteral("SYSDBA"), QString(),
                            FbTest::uniqueConnectionName(QStringLiteral("maint")));
    QVERIFY(!elsewhere.isEditableOption(QStringLiteral("DB_BACKUP_COUNT")));
}

void TestMaintenance::restoreNames_data()
{
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("old");
    QTest::newRow("upper case") << "/var/zedi/base/REZE.FDB" << "/var/zedi/base/REZE_tmp.fdb" << "/var/zedi/base/REZE_old.fdb";
    QTest::newRow("no .fdb") << "/var/zedi/base/reze.db" << "/var/zedi/base/reze.db.tmp" << "/var/zedi/base/reze.db.old";
}

void TestMaintenance::restoreNames()
{
    QFETCH(QString, live);
    QFETCH(QString, temp);
    QFETCH(QString, old);
    QCOMPARE(CZURVDatabase::restoreTempName(live), temp);
    QCOMPARE(CZURVDatabase::restoreOldName(live), old);
    QVERIFY(CZURVDatabase::restoreTempName(live) != live);
    QCOMPARE(CZURVDatabase::eventText(0, 0, " (reze20240101033000)"), QStringLiteral("%351%: %359% (reze20240101033000)"));
    QCOMPARE(CZURVDatabase::eventText(3, 5, QString()), QStringLiteral("3: 5"));
}

// The restore, the regeneration and the data folder check run only on a server of this host; a
// local server on a port of its own is one.
void TestMaintenance::localServers_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("local");
    QTest::newRow("embedded") << "" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback with port") << "127.0.0.1/3051" << true;
    QTest::newRow("localhost with port") << " LocalHost/3051 " << true;
    QTest::newRow("ipv6 loopback") << "::1" << true;
    QTest::newRow("remote") << "10.0.0.5" << false;
    QTest::newRow("remote with port") << "10.0.0.5/3050" << false;
    QTest::newRow("remote name") << "dbhost" << false;
}

void TestMaintenance::localServers()
{
    QFETCH(QString, server);
    QFETCH(bool, local);
    QCOMPARE(CZURVDatabase::isLocalServer(server), local);
}

// A missing database is restored from the built-in backup at thread start; the reconnection
// then opens it and patches it from the built-in level to the highest carried one, on the
// worker's thread. Its clock offset is the host's own (here a zone five hours east of UTC),
// not the backup's.
void TestMaintenance::regenerationOfAMissingDatabase()
{
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Etc/GMT-5");
    tzset();
    auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    QCOMPARE(CZURVDatabase::hostTimeZoneHours(), 5);
    m_db.reset();
    const QString folder = QFileInfo(m_file).path() + "/new/sub";
    m_file = folder + "/REZE.FDB";
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("DBM: RECONNECTED TO THE DATABASE - SUCCESSFULLY")), TestSupport::ProgramStartMs);
    QVERIFY(r.logHas(QStringLiteral("DBM: checkdb: Start database restore empty from file [")));
    QVERIFY(r.logHas(QStringLiteral("] - OK")));
    r.stop(m.get());
    m.reset();
    QVERIFY(QFile::exists(m_file));
    QVERIFY(!QFile::exists(folder + "/REZE.fbk"));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    QVERIFY(r.logHas(QStringLiteral("Info: trying to patch database from 253 to %1").arg(FbTest::highestCarriedPatch())));
    QCOMPARE(m_db->getPatchRelease(), FbTest::highestCarriedPatch());
    int zone = 0;
    QVERIFY(m_db->getIntOption(QStringLiteral("TIMEZONE_DIFF"), &zone));
    QCOMPARE(zone, 5);
}

// At the start, a missing database whose restore left its old copy or the restored file beside
// it comes back from them (the old copy first), with an alarm in the log and the event log; an
// old copy beside a database that is there is an alarm too, and is kept. Only when nothing there
// opens is an empty database made.
void TestMaintenance::startTakesWhatARestoreLeft_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("old");      // "", "good" or "bad"
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("expected"); // the marker the database holds then; "" none
    QTest::addColumn<QString>("alarm");    // in the alarm line; "" no alarm
    QTest::addColumn<QString>("journal");  // the file the event log names; "" no row
    QTest::newRow("missing: old copy and restored file") << false << "good" << true << "old" << "is put in its place" << "REZE_old";
    QTest::newRow("missing: restored file only") << false << "" << true << "restored" << "is put in its place" << "REZE_tmp";
    QTest::newRow("missing: old copy that does not open") << false << "bad" << true << "restored" << "(not taken: [" << "REZE_tmp";
    QTest::newRow("missing: nothing that opens") << false << "bad" << false << "" << "an empty database is made" << "";
    QTest::newRow("there, with an old copy beside it") << true << "good" << false << "live" << "a restore's swap did not finish" << "REZE_old";
    QTest::newRow("there alone") << true << "" << false << "live" << "" << "";
}

void TestMaintenance::startTakesWhatARestoreLeft()
{
    QFETCH(bool, live);
    QFETCH(QString, old);
    QFETCH(bool, restored);
    QFETCH(QString, expected);
    QFETCH(QString, alarm);
    QFETCH(QString, journal);
    const QString oldFile = CZURVDatabase::restoreOldName(m_file);
    const QString restoredFile = CZURVDatabase::restoreTempName(m_file);
    const auto mark = [](const QString& file, const QString& marker) {
        CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("mark")));
        return db.open()
            && FbTest::runStatement(&db, QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (600, 900, '%1')").arg(marker));
    };
    m_db.reset();
    for (const auto& copy : {qMakePair(old == QLatin1String("good"), oldFile), qMakePair(restored, restoredFile)}) {
        if (!copy.first)
            continue;
        QVERIFY(QFile::copy(m_file, copy.second));
        QVERIFY(mark(copy.second, copy.second == oldFile ? QStringLiteral("old") : QStringLiteral("restored")));
    }
    if (old == QLatin1String("bad")) {
        QFile bad(oldFile);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(64 * 1024, 'x'));
    }
    if (live)
        QVERIFY(mark(m_file, QStringLiteral("live")));
    else
        QVERIFY(QFile::remove(m_file));

    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QVERIFY2(QTest::qWaitFor([&] { return m->workerState() == 0; }, TestSupport::ProgramStartMs), qPrintable(r.log.join('\n')));
    r.stop(m.get());
    m.reset();
    const QStringList alarms = r.log.filter(QStringLiteral("DBM: ALARM: checkdb: "));
    if (alarm.isEmpty()) {
        QVERIFY2(alarms.isEmpty(), qPrintable(alarms.join('\n')));
    } else {
        QCOMPARE(alarms.size(), 1);
        QVERIFY2(alarms.first().contains(alarm), qPrintable(alarms.first()));
    }
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    QCOMPARE(value(QStringLiteral("select list(se_desc) from tb_sys_elements where host_id = 600")).toString(), expected);
    QCOMPARE(value(QStringLiteral("select count(*) from tb_snmp_event_log where description = '%352%: %362% (%1)'").arg(journal)).toInt(),
             journal.isEmpty() ? 0 : 1);
    // An old copy not taken stays for the technician.
    QCOMPARE(QFile::exists(oldFile), !old.isEmpty() && expected != QLatin1String("old"));
}

// A tool that never ends is ended by its bound: the backup fails, leaves no file and frees its
// slot, so that the next backup with the real tool goes.
void TestMaintenance::hungToolEndedByItsBound()
{
    const QString hung = m_dir.filePath(QStringLiteral("gbak-hung.sh"));
    QFile w(hung);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write("#!/bin/sh\nfor last; do :; done\necho partial > \"$last\"\nexec sleep 600\n");
    w.close();
    QFile::setPermissions(hung, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeSettings(QStringLiteral("GbakProgram=%1\nDatabaseToolMs=1000\n").arg(hung));
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 2);
    const QString name = r.backup[0].mid(2);
    QCOMPARE(r.backup[1], "3 " + name);
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(r.logHas(QStringLiteral("process [backup] - still running after 1000 ms: ended (TIMEOUT)")), qPrintable(r.log.join('\n')));
    QCOMPARE(QDir(m_backupDir).entryList(QDir::Files), QStringList());

    writeSettings();
    QTest::qWait(1100 - QTime::currentTime().msec());
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 4);
    QVERIFY2(r.backup[3].startsWith("2 "), qPrintable(r.log.join('\n')));
    QVERIFY(m->requestBackupList());
    QTRY_COMPARE_WITH_TIMEOUT(r.lists.size(), 1, TestSupport::EventWaitMs);
    QCOMPARE(r.lists[0].section('|', 0, 0), r.backup[3].mid(2).chopped(4));
    m->stopThread();
}

// The password reaches gbak through its environment only; a failed backup leaves no file.
void TestMaintenance::toolsGetNoPasswordOnTheCommandLine()
{
    const QString record = m_dir.filePath(QStringLiteral("gbak-record.txt"));
    const QString wrapper = m_dir.filePath(QStringLiteral("gbak-wrapper.sh"));
    QFile w(wrapper);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(QStringLiteral("#!/bin/sh\necho \"ARGS $*\" >> %1\necho \"ENV $ISC_USER $ISC_PASSWORD\" >> %1\n"
                           "exec %2 \"$@\"\n").arg(record, QStandardPaths::findExecutable(QStringLiteral("gbak"))).toUtf8());
    w.close();
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeSettings(QStringLiteral("GbakProgram=%1\n").arg(wrapper));
    auto m = manager(QStringLiteral("s3cret-word"));
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 2);
    QVERIFY2(r.backup[1].startsWith("2 "), qPrintable(r.log.join('\n')));
    QFile rec(record);
    QVERIFY(rec.open(QIODevice::ReadOnly));
    const QByteArray recorded = rec.readAll();
    QVERIFY2(recorded.contains("ARGS -b "), recorded.constData());
    QVERIFY2(!recorded.contains("ARGS") || !recorded.mid(recorded.indexOf("ARGS")).split('\n').first().contains("s3cret"), recorded.constData());
    QVERIFY(recorded.contains("ENV SYSDBA s3cret-word"));
    for (const QString& line : r.log)
        QVERIFY2(!line.contains(QLatin1String("s3cret")), qPrintable(line));

    // A tool that fails part-way: its partial file is removed and the failure reported. (In a
    // second of its own: a backup of the same second has the same name.)
    w.open(QIODevice::WriteOnly | QIODevice::Truncate);
    w.write("#!/bin/sh\nfor last; do :; done\necho partial > \"$last\"\nexit 3\n");
    w.close();
    QTest::qWait(1100 - QTime::currentTime().msec());
    QVERIFY(m->postBackup(3));
    WAIT_FOR_TOOL_REPORTS(r.backup, 4);
    QVERIFY(r.backup[3].startsWith("3 "));
    QVERIFY(!QFile::exists(m_backupDir + '/' + r.backup[3].mid(2)));
    QCOMPARE(QDir(m_backupDir).entryList({QStringLiteral("*.part")}), QStringList());
    m->stopThread();
}


void TestMaintenance::scheduleDue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("due");
    const QDate monday(2024, 1, 1);
    const QDate saturday(2024, 1, 6);
    auto at = [](QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };
    QTest::newRow("daily window start") << "03:30|24|127" << 2 << at(monday, 3, 30) << true;
    QTest::newRow("daily window end") << "03:30|24|127" << 2 << at(monday, 3, 33, 59) << true;
    QTest::newRow("daily after window") << "03:30|24|127" << 2 << at(monday, 3, 34) << false;
    QTest::newRow("daily before window") << "03:30|24|127" << 2 << at(monday, 3, 29, 59) << false;
    QTest::newRow("mask 0 never") << "03:30|24|0" << 2 << at(monday, 3, 30) << false;
    QTest::newRow("weekdays 06:30") << "0:30|6|31" << 2 << at(monday, 6, 30) << true;
    QTest::newRow("weekdays 18:31") << "0:30|6|31" << 2 << at(monday, 18, 31) << true;
    QTest::newRow("weekdays 07:30") << "0:30|6|31" << 2 << at(monday, 7, 30) << false;
    QTest::newRow("weekdays not saturday") << "0:30|6|31" << 2 << at(saturday, 6, 30) << false;
    QTest::newRow("hourly from 01:00") << "1:00|0|127" << 2 << at(monday, 5, 2) << true;
    QTest::newRow("hourly not before 01:00") << "1:00|0|127" << 2 << at(monday, 0, 2) << false;
    QTest::newRow("time of day after the hour") << "03:00|24|127" << 1 << at(monday, 10, 0) << true;
    QTest::newRow("time of day before the hour") << "03:00|24|127" << 1 << at(monday, 2, 59) << false;
    QTest::newRow("period past 16 bits is 24") << "1:00|65536|127" << 2 << at(monday, 1, 2) << true;
    QTest::newRow("period past 16 bits not hourly") << "1:00|65536|127" << 2 << at(monday, 2, 2) << false;
    QTest::newRow("two parts disabled") << "03:30|24" << 2 << at(monday, 3, 30) << false;
    QTest::newRow("mask not a number") << "03:30|24|x" << 2 << at(monday, 3, 30) << false;
}

void TestMaintenance::scheduleDue()
{
    QFETCH(QString, text);
    QFETCH(int, variant);
    QFETCH(QDateTime, now);
    QFETCH(bool, due);
    MaintenanceSchedule schedule;
    schedule.periodVersion = quint8(variant);
    ScheduleEntry entry;
    parseScheduleEntry(text, entry);
    entry.lastRun = now.toMSecsSinceEpoch() - qint64(48) * 3600000;
    QCOMPARE(schedule.isEntryDue(entry, true, now), due);
    // A run is recorded: the same moment is not due twice.
    QVERIFY(!schedule.isEntryDue(entry, true, now));
    if (text == "1:00|0|127")
        QCOMPARE(scheduleEntryText(entry), QStringLiteral("01:00|1|127"));
    if (text == "1:00|65536|127")
        QCOMPARE(scheduleEntryText(entry), QStringLiteral("01:00|24|127"));
    if (text == "03:30|24")
        QCOMPARE(scheduleEntryText(entry), QStringLiteral("disabled"));
}

// A loaded schedule falls due on the tick: statistics, sweep (through gfix) and the cleanup request.
void TestMaintenance::schedulerTickStartsJobs()
{
    for (const char* option : {"DB_SWEEP_PERIOD", "DB_LOGCLEANUP_PERIOD", "DB_BACKUP_PERIOD"})
        QVERIFY(run(QStringLiteral("update or insert into db_options (option_name, str_value, date_value) values ('%1', '%2', null) matching (option_name)")
                        .arg(option, QLatin1String(strcmp(option, "DB_BACKUP_PERIOD") == 0 ? "03:30|24|0" : "03:30|24|127"))));
    QVERIFY(run(QStringLiteral("update or insert into db_options (option_name, int_value) values ('DB_STATISTIC_PERIOD', 1) matching (option_name)")));
    QDateTime now(QDate::currentDate(), QTime(3, 31));
    m_db->setClockForTest([&now]() { return now; });
    FbTest::LogCollector log(m_db.get());
    QSignalSpy service(m_db.get(), &CZURVDatabase::serviceProcessStatus);
    QSignalSpy cleanup(m_db.get(), &CZURVDatabase::serviceRequired_Cleanup);
    QSignalSpy moment(m_db.get(), &CZURVDatabase::serviceRequired_FixServiceMoment);
    m_db->setSchedulerEnabled(true);
    m_db->loadMaintenanceSettings();
    QVERIFY(log.contains(QStringLiteral("DB: Set sweep period [03:30|24|127] from db")));
    QVERIFY(log.contains(QStringLiteral("DB: Statistic period 1 minutes selected from db")));
    now = now.addSecs(61);
    m_db->schedulerTick();
    QVERIFY(log.contains(QStringLiteral("DB: Scheduler: Time2Statistic")));
    QVERIFY(log.contains(QStringLiteral("DB: Scheduler: Time2Sweep")));
    QVERIFY(log.contains(QStringLiteral("DB: Scheduler: Time2Cleanup")));
    QVERIFY(!log.contains(QStringLiteral("DB: Scheduler: Time2Backup")));
    QCOMPARE(cleanup.size(), 1);
    QVERIFY(m_db->status().activityFlags & 2);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("DB: Database sweep - OK")), TestSupport::ProgramStartMs);
    QCOMPARE(service.size(), 2);
    QCOMPARE(service.at(0).at(1).value<P3Protocol::DbOperationType>(), P3Protocol::dbOpSweep);
    QCOMPARE(service.at(1).at(2).value<P3Protocol::DbOperationStatus>(), P3Protocol::dbStFinishedOk);
    QCOMPARE(moment.size(), 1);
    QCOMPARE(moment.at(0).at(0).toString(), QStringLiteral("DB_SWEEP_PERIOD"));
    QVERIFY(!(m_db->status().activityFlags & 2));
    QVERIFY(m_db->status().nextTransaction > 0);
    QVERIFY(m_db->status().pageSize > 0);
    // Nothing is due again on the next tick.
    log.clear();
    now = now.addSecs(30);
    m_db->schedulerTick();
    QVERIFY(log.lines.filter(QStringLiteral("Scheduler:")).isEmpty());
}

void TestMaintenance::cleanupTask()
{
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QVERIFY(m->postSimpleTask(DBTaskCleanup, QString()));
    QTRY_COMPARE_WITH_TIMEOUT(r.service, (QStringList{"7 0 ", "7 2 "}), TestSupport::ProgramStartMs);
    QVERIFY(r.logHas(QStringLiteral("DBA: Database cleanup - OK")));
    m->stopThread();
}

void TestMaintenance::statisticsParser_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<quint32>("sweep");
    QTest::addColumn<quint64>("pageSize");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("parseErrors");
    QTest::newRow("values") << "Database header page information:\n\tFlags\t\t\t0\n\tPage size\t\t16384\n\tSweep interval:\t\t20000\n"
                            << 20000u << quint64(16384) << 0u << 0;
    QTest::newRow("flags not a number") << "\tFlags\t\tabc\n\tPage size\t\t8192\n" << 0u << quint64(8192) << 0u << 1;
}

void TestMaintenance::statisticsParser()
{
    QFETCH(QString, output);
    QFETCH(quint32, sweep);
    QFETCH(quint64, pageSize);
    QFETCH(quint32, flags);
    QFETCH(int, parseErrors);
    QFBStatRequestExt request(nullptr, QString(), QString(), QString(), QString());
    QStringList lines;
    connect(&request, &QFBCustomRequestExt::logmsg, this, [&lines](int, QString t) { lines << t; });
    request.outputText = output;
    request.parseResult();
    QCOMPARE(request.statistics.sweepInterval, sweep);
    QCOMPARE(request.statistics.pageSize, pageSize);
    QCOMPARE(request.statistics.headerFlags, flags);
    QCOMPARE(lines.filter(QStringLiteral("parse error <Flags>: abc")).size(), parseErrors);
}

// A child run: lines in order, trimmed error chunks; abort kills it and removes its output.
void TestMaintenance::toolRequestRun()
{
    QFBArchiveRequestExt run(nullptr, QString(), QString(), QString(), QString());
    run.packer = QStringLiteral("/bin/sh");
    run.packerOptions = QStringLiteral("-c");
    run.sourceFile = QStringLiteral("printf '  a  ' >&2; sleep 0.1; printf ' b \\n' >&2; echo out");
    QStringList events;
    connect(&run, &QFBCustomRequestExt::logmsg, this, [&events](int, QString t) { events << t; });
    connect(&run, &QFBCustomRequestExt::RequestFinished, this, [&events]() { events << QStringLiteral("finished"); });
    QVERIFY(run.start(1000));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), TestSupport::ProgramStartMs);
    QCOMPARE(events.filter(QStringLiteral("finished")).size(), 2); // the line and the signal, once each
    QCOMPARE(events.first(), QStringLiteral("process [archive] - started"));
    QVERIFY(run.succeeded);
    QCOMPARE(run.errorText, QStringLiteral("ab"));
    QCOMPARE(run.outputText, QStringLiteral("out\n"));
    // A second start of the same request adds no second connection.
    events.clear();
    QVERIFY(run.start(1000));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), TestSupport::ProgramStartMs);
    QTest::qWait(20);
    QCOMPARE(events.filter(QStringLiteral("finished")).size(), 2);

    const QString partial = m_dir.filePath(QStringLiteral("partial.xz"));
    QFile f(partial);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    auto* killed = new QFBArchiveRequestExt(nullptr, QString(), QString(), QString(), QString());
    killed->packer = QStringLiteral("/bin/sh");
    killed->packerOptions = QStringLiteral("-c");
    killed->sourceFile = QStringLiteral("sleep 10");
    killed->cleanupFiles << partial;
    bool signalled = false;
    connect(killed, &QFBCustomRequestExt::RequestFinished, this, [&signalled]() { signalled = true; });
    QVERIFY(killed->start(1000));
    delete killed;
    QVERIFY(!QFile::exists(partial));
    QTest::qWait(50);
    QVERIFY(!signalled);
}

// Through the private server: gbak gets "host:file" and the credentials in its environment;
// a wrong password is refused by the server.
void TestMaintenance::backupThroughTheServer()
{
    const FbTest::ServerInfo server = FbTest::serverInfo();
    if (!server.available)
        QSKIP(qPrintable(server.skipReason));
    m_db.reset();
    const QString file = QDir(server.dataDir).filePath(QStringLiteral("maint-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString record = m_dir.filePath(QStringLiteral("gbak-server.txt"));
    const QString wrapper = m_dir.filePath(QStringLiteral("gbak-server.sh"));
    QFile w(wrapper);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(QStringLiteral("#!/bin/sh\necho \"ARGS $*\" >> %1\nexec %2 \"$@\"\n")
                .arg(record, QStandardPaths::findExecutable(QStringLiteral("gbak"))).toUtf8());
    w.close();
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeSettings(QStringLiteral("GbakProgram=%1\n").arg(wrapper));

    for (const bool goodPassword : {true, false}) {
        DBManager m(server.host, file, server.user, goodPassword ? server.password : QStringLiteral("wrong-one"), 255);
        m.setReconnectInterval(100000);
        Reports r(&m);
        m.startThread();
        if (goodPassword) {
            QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
            QVERIFY(m.postBackup(3));
            WAIT_FOR_TOOL_REPORTS(r.backup, 2);
            QVERIFY2(r.backup[1].startsWith("2 "), qPrintable(r.log.join('\n')));
        } else {
            // The worker cannot even attach; a tool run with the same credentials is refused.
            QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("DBM: db open error [")), TestSupport::EventWaitMs);
            QFBBackupRequestExt tool(nullptr, server.host, file, server.user, QStringLiteral("wrong-one"));
            tool.backupFile = m_dir.filePath(QStringLiteral("refused.fbk"));
            bool done = false;
            connect(&tool, &QFBCustomRequestExt::RequestFinished, this, [&done]() { done = true; });
            QVERIFY(tool.start(1000));
            QTRY_VERIFY_WITH_TIMEOUT(done, TestSupport::ProgramStartMs);
            QVERIFY(!tool.succeeded);
        }
        m.stopThread();
    }
    QFile rec(record);
    QVERIFY(rec.open(QIODevice::ReadOnly));
    const QByteArray recorded = rec.readAll();
    QVERIFY2(recorded.contains(QStringLiteral("ARGS -b %1:%2 ").arg(server.host, file).toUtf8()), recorded.constData());
    QVERIFY2(!recorded.contains(server.password.toUtf8()) && !recorded.contains("wrong-one"), recorded.constData());
    QFile::remove(file);
    QDir(QFileInfo(file).path() + "/backup").removeRecursively();
}

// A packed backup is unpacked first (type 5 reports), then restored; both files stay.
void TestMaintenance::restoreFromArchive()
{
    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(0));
    WAIT_FOR_TOOL_REPORTS(r.service, 2);
    const QString name = r.backup[1].mid(2);
    const QString base = name.left(18);
    QVERIFY(QFile::remove(m_backupDir + '/' + name));
    QVERIFY(run(QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (778, 900, 'marker')")));
    r.service.clear();
    QVERIFY(m->postRestore(base + ".xz"));
    WAIT_FOR_TOOL_REPORTS(r.restore, 2);
    // Then the safety backup is packed (type 4).
    QCOMPARE(r.service.filter(QRegularExpression("^5 ")), (QStringList{"5 0 " + base, "5 2 " + base}));
    QCOMPARE(r.restore, (QStringList{"0 " + name, "2 " + name}));
    QVERIFY(QFile::exists(m_backupDir + '/' + name));
    QVERIFY(QFile::exists(m_backupDir + '/' + name + ".xz"));
    m->stopThread();
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("maint"))));
    QVERIFY(m_db->open());
    QCOMPARE(value(QStringLiteral("select count(*) from tb_sys_elements where host_id = 778")).toInt(), 0);
}

// Names outside the backup folder, a remote database, a relative archive path and a database
// path without a folder are all refused.
void TestMaintenance::refusals()
{
    QVERIFY(run(QStringLiteral("update or insert into db_options (option_name, str_value) values ('DB_ARCHIVE_PATH', 'remote/archives') matching (option_name)")));
    m_db->setSchedulerEnabled(true);
    FbTest::LogCollector log(m_db.get());
    m_db->loadMaintenanceSettings();
    QVERIFY(log.contains(QStringLiteral("DB: Remote path [remote/archives] refused: archive copies are off (MAIN/ArchiveRoot is not set)")));
    QVERIFY(log.contains(QStringLiteral("DB: Backup files will NOT be copied to remote path")));
    QVERIFY(m_db->remoteCopyPath().isEmpty());

    QSignalSpy restores(m_db.get(), &CZURVDatabase::restoreProcessStatus);
    m_db->StartRestoreRequest(QStringLiteral("/tmp/x.fbk"));
    m_db->StartRestoreRequest(m_backupDir + QStringLiteral("/../x"));
    QCOMPARE(restores.size(), 2);
    for (const QList<QVariant>& report : restores) {
        QCOMPARE(report.at(0).toString(), QString());
        QCOMPARE(report.at(1).value<P3Protocol::DbOperationStatus>(), P3Protocol::dbStStartFailed);
    }
    QCOMPARE(m_db->status().state, 0);

    CZURVDatabase remote(QStringLiteral("10.255.255.1"), m_file, QStringLiteral("SYSDBA"), QString(),
                         FbTest::uniqueConnectionName(QStringLiteral("remote")));
    FbTest::LogCollector remoteLog(&remote);
    QSignalSpy remoteRestores(&remote, &CZURVDatabase::restoreProcessStatus);
    remote.StartRestoreRequest(QStringLiteral("reze20240101033000"));
    QCOMPARE(remoteRestores.size(), 1);
    QVERIFY(remoteLog.contains(QStringLiteral("DB: Database restore refused: the database [10.255.255.1] is not local")));

    const QString bare = QStringLiteral("bare-name.fdb");
    CZURVDatabase plain(QString(), bare, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("plain")));
    FbTest::LogCollector plainLog(&plain);
    plain.setSchedulerEnabled(true);
    plain.loadMaintenanceSettings();
    QVERIFY(plainLog.contains(QStringLiteral("DB: Backup directory refused: database path [bare-name.fdb] names no directory")));
    QVERIFY(plain.backupDirectory().isEmpty());

    DBManager m(QString(), bare, QStringLiteral("SYSDBA"), QString(), 255);
    m.setReconnectInterval(100000);
    Reports r(&m);
    m.startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("DBM: checkdb: database path [bare-name.fdb] names no directory - no regeneration")), TestSupport::EventWaitMs);
    m.stopThread();
    QVERIFY(!QFile::exists(QStringLiteral("/REZE.fbk")));
}

// A backup that ends while the packer still works on the previous one is packed afterwards.
void TestMaintenance::busyPackerPacksLater()
{
    const QString slowXz = m_dir.filePath(QStringLiteral("slow-xz.sh"));
    QFile w(slowXz);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(QStringLiteral("#!/bin/sh\nsleep 3\nexec %1 \"$@\"\n").arg(QStandardPaths::findExecutable(QStringLiteral("xz"))).toUtf8());
    w.close();
    QFile::setPermissions(slowXz, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(CZURVDatabase::programSettingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[MAIN]\nHostId=500\nPacker=%1\n").arg(slowXz).toUtf8());
    f.close();

    auto m = manager();
    Reports r(m.get());
    m->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(r.logHas(QStringLiteral("Backup files will be saved locally")), TestSupport::EventWaitMs);
    QVERIFY(m->postBackup(0));
    WAIT_FOR_TOOL_REPORTS(r.service, 1); // packing of the first started
    const QString first = r.backup[1].mid(2);
    // The next backup needs a name of its own: a later second.
    QTest::qWait(1100 - QTime::currentTime().msec());
    QVERIFY(m->postBackup(0));
    WAIT_FOR_TOOL_REPORTS(r.service, 4);
    const QString second = r.backup[3].mid(2);
    QVERIFY(first != second);
    QCOMPARE(r.service, (QStringList{"4 0 " + first.left(18), "4 2 " + first.left(18), "4 0 " + second.left(18), "4 2 " + second.left(18)}));
    QVERIFY(QFile::exists(m_backupDir + '/' + second + ".xz"));
    m->stopThread();
}

ZEDI_TEST_GUILESS_MAIN(TestMaintenance)
#include "tst_collectormaintenance.moc"
