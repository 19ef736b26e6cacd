// A restore needs room for the safety backup, the restored file and the copy of the live one:
// with a small file system mounted on the backup folder (inside a private mount namespace, so
// the machine's mounts are untouched) the worker refuses it, and takes it once the room is back.
// A backup into a nearly full file system fails cleanly, and the next one works once there is
// room.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "namespacerun.h"
#include "worker/dbmanager.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"

#include <memory>

namespace {

const char* const InsideMountNamespace = "ZEDI_RESTORE_SPACE_IN_MOUNTNS";

bool runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(20000))
        return false;
    if (process.exitCode() != 0)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')), process.readAll().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestRestoreSpaceOutside : public QObject
{
    Q_OBJECT

private slots:
    void inMountNamespace();
};

void TestRestoreSpaceOutside::inMountNamespace()
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("--mount")}, InsideMountNamespace,
                                                              QStringLiteral("1"), 150000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

class TestRestoreSpaceInside : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedWithoutRoom();
    void backupIntoAFullFileSystem();

private:
    QTemporaryDir m_dir;
};

void TestRestoreSpaceInside::initTestCase()
{
    DBManager::registerMetaTypes();
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    if (QStandardPaths::findExecutable(QStringLiteral("xz")).isEmpty())
        QSKIP("xz is not installed");
    QVERIFY(m_dir.isValid());
}

void TestRestoreSpaceInside::refusedWithoutRoom()
{
    const QString file = m_dir.filePath(QStringLiteral("REZE.FDB"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString backups = QDir(m_dir.path()).canonicalPath() + QStringLiteral("/backup");

    DBManager manager(QString(), file, QStringLiteral("SYSDBA"), QString(), 255);
    manager.setReconnectInterval(100);
    QStringList log, restores;
    QStringList backupReports;
    // The receiver of the worker's queued reports: those still queued when the function ends go
    // with it, not to the next function's lists.
    QObject context;
    connect(&manager, &DBManager::logmsg, &context, [&](int, QString line) { log << line; });
    connect(&manager, &DBManager::restoreProcessStatus, &context, [&](QString name, P3Protocol::DbOperationStatus status) {
        restores << QStringLiteral("%1 %2").arg(int(status)).arg(QFileInfo(name).fileName());
    });
    connect(&manager, &DBManager::backupProcessStatus, &context,
            [&](QString name, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus status) { backupReports << QStringLiteral("%1 %2").arg(int(status)).arg(QFileInfo(name).fileName()); });
    manager.startThread();
    QTRY_VERIFY_WITH_TIMEOUT(!log.filter(QStringLiteral("Backup files will be saved locally")).isEmpty(), TestSupport::EventWaitMs);
    QVERIFY(manager.postBackup(3));
    QTRY_COMPARE_WITH_TIMEOUT(backupReports.size(), 2, TestSupport::ProgramStartMs);
    const QString name = backupReports.at(1).mid(2);
    QVERIFY(backupReports.at(1).startsWith(QLatin1String("2 ")));

    // 256 KiB on the backup folder: less than twice the database.
    QVERIFY(QFileInfo(file).size() > 128 * 1024);
    if (!runCommand(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=256k,mode=0700"), QStringLiteral("zedi-restore-space"), backups})) {
        manager.stopThread();
        QSKIP("cannot mount a file system in the namespace");
    }
    // The backup under the small file system: only its tool's header (a restore checks its source first).
    {
        QFile stand(backups + '/' + name);
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.write(QByteArray("\x00\x02\x04\x0a\x00\x00\x00", 7));
    }
    QVERIFY(manager.postRestore(name.left(18)));
    QTRY_COMPARE_WITH_TIMEOUT(restores.size(), 1, TestSupport::EventWaitMs);
    QCOMPARE(restores.first(), "1 " + name);
    QTRY_VERIFY_WITH_TIMEOUT(!log.filter(QRegularExpression(QStringLiteral("Database restore from \\[%1\\] refused: \\d+ bytes free in \\[%2\\], "
                                                                           "twice the database's %3 bytes needed$")
                                                                .arg(QRegularExpression::escape(backups + '/' + name), QRegularExpression::escape(backups))
                                                                .arg(QFileInfo(file).size())))
                                  .isEmpty(),
                             TestSupport::EventWaitMs);
    QCOMPARE(QDir(backups).entryList(QDir::Files), QStringList{name}); // no safety backup begun

    // Room again: the restore goes, with its safety backup.
    QVERIFY(runCommand(QStringLiteral("umount"), {backups}));
    QVERIFY(manager.postRestore(name.left(18)));
    QTRY_COMPARE_WITH_TIMEOUT(restores.size(), 3, TestSupport::ProgramStartMs);
    QCOMPARE(restores.mid(1), (QStringList{"0 " + name, "2 " + name}));
    QVERIFY(!QDir(backups).entryList({QStringLiteral("reze_pre-restore_*")}).isEmpty());
    manager.stopThread();
}

// A backup that finds less room than the newest backup took is refused before its tool runs; one
// that finds that room but needs more (the database grew) runs out of it: the tool, asked for
// another volume, gets no answer and fails, the backup is reported failed and its cut file is
// neither kept nor listed. Once there is room, the next backup and a restore from it work.
void TestRestoreSpaceInside::backupIntoAFullFileSystem()
{
    const QString folder = m_dir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/REZE.FDB");
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString backups = QDir(folder).canonicalPath() + QStringLiteral("/backup");

    DBManager manager(QString(), file, QStringLiteral("SYSDBA"), QString(), 255);
    manager.setReconnectInterval(100);
    QStringList log, reports, restores, lists;
    QObject context; // as above
    connect(&manager, &DBManager::logmsg, &context, [&](int, QString line) { log << line; });
    connect(&manager, &DBManager::backupProcessStatus, &context, [&](QString name, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus status) {
        reports << QStringLiteral("%1 %2").arg(int(status)).arg(QFileInfo(name).fileName());
    });
    connect(&manager, &DBManager::restoreProcessStatus, &context, [&](QString name, P3Protocol::DbOperationStatus status) {
        restores << QStringLiteral("%1 %2").arg(int(status)).arg(QFileInfo(name).fileName());
    });
    connect(&manager, &DBManager::backupListStatus, &context, [&](QString list) { lists << list; });
    manager.startThread();
    auto stop = qScopeGuard([&] {
        (void)runCommand(QStringLiteral("umount"), {backups});
        manager.stopThread();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!log.filter(QStringLiteral("Backup files will be saved locally")).isEmpty(), TestSupport::EventWaitMs);
    // One backup each; the name of the last report once it has ended.
    const auto backup = [&]() {
        QTest::qWait(1100 - QTime::currentTime().msec()); // a second of its own: its own name
        const int before = reports.size();
        if (!manager.postBackup(3)
            || !QTest::qWaitFor([&] { return reports.size() > before && !reports.last().startsWith(QLatin1String("0 ")); },
                                TestSupport::ProgramStartMs))
            return QString();
        return reports.last();
    };
    const QString first = backup();
    QVERIFY2(first.startsWith(QLatin1String("2 ")), qPrintable(first + '\n' + log.join('\n')));
    const QString firstName = first.mid(2);
    const qint64 firstSize = QFileInfo(backups + '/' + firstName).size();
    QVERIFY(firstSize > 0);
    const QString kept = m_dir.filePath(firstName);
    QVERIFY(QFile::copy(backups + '/' + firstName, kept));

    // The database grows by 6 MB of rows.
    {
        CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("grow")));
        QVERIFY(db.open());
        QVERIFY(FbTest::runStatement(&db, QStringLiteral("create table zedi_fill (t varchar(4000))")));
        QVERIFY(FbTest::runStatement(&db, QStringLiteral("execute block as declare i integer = 0; begin while (i < 1500) do begin "
                                                         "insert into zedi_fill (t) values (rpad('', 4000, uuid_to_char(gen_uuid()))); "
                                                         "i = i + 1; end end")));
    }

    // Room for the newest backup and 3 MB more: less than the grown database's backup takes.
    const qint64 room = firstSize + firstSize + 3 * 1024 * 1024;
    if (!runCommand(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k,mode=0700").arg((room + 1023) / 1024),
                                              QStringLiteral("zedi-backup-space"), backups}))
        QSKIP("cannot mount a file system in the namespace");
    QVERIFY(QFile::copy(kept, backups + '/' + firstName));
    const QString cut = backup();
    QVERIFY2(cut.startsWith(QLatin1String("3 ")), qPrintable(cut + '\n' + log.join('\n')));
    const QString cutName = cut.mid(2);
    QVERIFY2(!log.filter(QStringLiteral("Database backup [%1] - FAIL[").arg(backups + '/' + cutName)).isEmpty(), qPrintable(log.join('\n')));
    QCOMPARE(QDir(backups).entryList(QDir::Files), QStringList{firstName});
    QVERIFY(manager.requestBackupList());
    QTRY_COMPARE_WITH_TIMEOUT(lists.size(), 1, TestSupport::EventWaitMs);
    QCOMPARE(lists.last(), QStringLiteral("%1|%2").arg(firstName.chopped(4)).arg(firstSize));

    // Less room than the newest backup took: refused before the tool runs.
    {
        QFile filler(backups + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QString refused = backup();
    QVERIFY2(refused.startsWith(QLatin1String("1 ")), qPrintable(refused + '\n' + log.join('\n')));
    QVERIFY2(!log.filter(QRegularExpression(QStringLiteral("Start database backup to file \\[%1\\] - FAIL: \\d+ bytes free in \\[%2\\], "
                                                           "%3 bytes needed \\(the newest backup's size\\)$")
                                                .arg(QRegularExpression::escape(refused.mid(2)), QRegularExpression::escape(backups))
                                                .arg(firstSize)))
                  .isEmpty(),
             qPrintable(log.join('\n')));

    // Room again: a backup, and a restore from it.
    QVERIFY(runCommand(QStringLiteral("umount"), {backups}));
    const QString again = backup();
    QVERIFY2(again.startsWith(QLatin1String("2 ")), qPrintable(again + '\n' + log.join('\n')));
    QVERIFY(manager.postRestore(again.mid(2, 18)));
    QTRY_COMPARE_WITH_TIMEOUT(restores.size(), 2, TestSupport::ProgramStartMs);
    QCOMPARE(restores, (QStringList{"0 " + again.mid(2), "2 " + again.mid(2)}));
    stop.dismiss();
    manager.stopThread();
    CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("check")));
    QVERIFY(db.open());
    QCOMPARE(FbTest::firstValue(&db, QStringLiteral("select count(*) from zedi_fill")).toInt(), 1500);
}

ZEDI_TEST_OWN_MAIN(tst_restorespace)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideMountNamespace)) {
        TestRestoreSpaceInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestRestoreSpaceOutside outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_restorespace.moc"
