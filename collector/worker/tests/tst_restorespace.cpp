// A restore needs room for the safety backup, the restored file and the copy of the live one:
// with a small file system mounted on the backup folder (inside a private mount namespace, so
// the machine's mounts are untouched) the worker refuses it, and takes it once the room is back.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "namespacerun.h"
#include "worker/dbmanager.h"

#include <QDir>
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
    connect(&manager, &DBManager::logmsg, this, [&](int, QString line) { log << line; });
    connect(&manager, &DBManager::restoreProcessStatus, this, [&](QString name, P3Protocol::DbOperationStatus status) {
        restores << QStringLiteral("%1 %2").arg(int(status)).arg(QFileInfo(name).fileName());
    });
    QStringList backupReports;
    connect(&manager, &DBManager::backupProcessStatus, this,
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
