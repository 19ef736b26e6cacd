/*
 * Gives tests real Firebird databases, either embedded or behind a server. A test calls
 * prepareEmbedded() first; makePatchedDatabase() then builds one template through restoreBuiltIn()
 * and patchDatabase() and hands out copies of it. The Firebird tools and the fixture program run
 * through runTool(), whose result separates a failed start, a time-out and an exit code. Server
 * details are read from the server.ini that the fixture program leaves in its folder, with
 * skip.txt as the explanation when there is none. The scratch folder is shared by the embedded
 * setup and the template and lives as long as the process.
 */
#include "fbtestsupport.h"

#include "database/czurvdatabase.h"
#include "database/firebirdenv.h"
#include "settings/qinifile.h"
#include "testsupport/messagetail.h"
#include "testsupport/timeoutscale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QResource>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside FbTest. The
// call keeps the resource available even when it is linked in from a static library, and repeating
// it does no harm.
static void initBuiltInResource()
{
    Q_INIT_RESOURCE(reze);
}

namespace FbTest {

namespace {

// Removed when the process ends.
QTemporaryDir* scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zedi-fbtest-XXXXXX"));
    return &dir;
}

} // namespace

// The checks run from the cheapest to the one that writes the configuration, and the first that
// fails gives the reason. A null reason is allowed.
bool prepareEmbedded(QString* reason)
{
    initBuiltInResource();
    if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) {
        if (reason)
            *reason = QStringLiteral("Firebird tools (gbak) are not installed");
        return false;
    }
    if (!scratch()->isValid()) {
        if (reason)
            *reason = QStringLiteral("no scratch folder");
        return false;
    }
    const QString engineDir = scratch()->filePath(QStringLiteral("engine"));
    // Processes that open the same database file in Classic mode must share their lock files, so a
    // folder that is already set, for example by a parent process, is kept.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        const QString lockDir = scratch()->filePath(QStringLiteral("lock"));
        QDir().mkpath(lockDir);
        qputenv("FIREBIRD_LOCK", lockDir.toLocal8Bit());
    }
    if (!useEmbeddedClassicMode(engineDir)) {
        if (reason)
            *reason = QStringLiteral("cannot write the Classic-mode firebird.conf");
        return false;
    }
    return true;
}

// The result starts as not started with exit code -1, and each stage fills in what it has learned.
// A caller that tests started and exitCode therefore catches a time-out and a crash as well.
ToolResult runTool(const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // isql-fb drops non-ASCII bytes of its standard input unless the locale is UTF-8, and a CI
    // machine often has no locale at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(TestSupport::ScaledMs(10000)))
        return result;
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    // The tool sees the end of its input here; one that reads until then, such as isql-fb, would
    // otherwise run into the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(TestSupport::ScaledMs(timeoutMs))) {
        result.timedOut = true;
        // After the kill a short wait collects the process, and what it had printed so far is kept
        // for the message. exitCode stays at -1.
        process.kill();
        process.waitForFinished(5000);
        result.output = process.readAll();
        return result;
    }
    result.output = process.readAll();
    // The exit code means nothing after a crash, so -1 takes its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Meant for a run that has failed. The order matters: exitCode is also -1 for a tool that never
// started or was ended at its limit, so those cases are told first.
QString ToolResult::failure() const
{
    const QString text = TestSupport::FailureTail(QString::fromLocal8Bit(output));
    if (!started)
        return QStringLiteral("did not start");
    if (timedOut)
        return QStringLiteral("still running at its limit, ended: %1").arg(text);
    return QStringLiteral("exit code %1: %2").arg(exitCode).arg(text);
}

// gbak is a separate program and cannot read a Qt resource, so the backup is first written to a
// file next to the target. Its name comes from the target's, so restores to different targets do
// not disturb each other.
QString restoreBuiltIn(const QString& targetFile, bool asyncWrites)
{
    initBuiltInResource();
    QResource resource(QStringLiteral(":/DB/REZE.fbk"));
    if (!resource.isValid())
        return QStringLiteral("the resource :/DB/REZE.fbk is missing");
    const QString backup = targetFile + QStringLiteral(".restore.fbk");
    QFile out(backup);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write %1").arg(backup);
    out.write(resource.uncompressedData());
    // Closing writes out what is still buffered, so gbak reads a complete backup.
    out.close();
    // gbak -c refuses to write over an existing database.
    QFile::remove(targetFile);
    const ToolResult restore = runTool(QStringLiteral("gbak"),
        {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, targetFile});
    QFile::remove(backup);
    if (!restore.started || restore.exitCode != 0)
        return QStringLiteral("gbak -c failed: %1").arg(restore.failure());
    if (asyncWrites) {
        // This turns off forced writes in the database file itself, so it holds for every later
        // connection to it and for copies of the file.
        const ToolResult fix = runTool(QStringLiteral("gfix"),
            {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), targetFile});
        if (!fix.started || fix.exitCode != 0)
            return QStringLiteral("gfix -write async failed: %1").arg(fix.failure());
    }
    return QString();
}

// Without a server the host stays empty and the file is opened embedded as SYSDBA.
int patchDatabase(const QString& file, QStringList* log, const ServerInfo* server)
{
    int level = -1;
    {
        CZURVDatabase db(server ? server->host : QString(), file,
                         server ? server->user : QStringLiteral("SYSDBA"), server ? server->password : QString(),
                         uniqueConnectionName(QStringLiteral("FBTEST_PATCH")));
        // The collector is connected before open(), so lines logged while opening are recorded
        // too. They are copied to *log even when the open fails.
        LogCollector collector(&db);
        if (db.open()) {
            db.checkPatches();
            level = db.getPatchRelease();
        }
        if (log)
            *log = collector.lines;
    }
    return level;
}

// Counts up from 2 and stops at the first number without a resource: with patches 2 to 7 present
// the loop ends at 8 and the result is 7. A gap ends the count, and no patch at all gives 1.
int highestCarriedPatch()
{
    int n = 2;
    while (QResource(CZURVDatabase::patchResourceName(n)).isValid())
        ++n;
    return n - 1;
}

QString makePatchedDatabase(const QString& targetFile)
{
    // A test program that runs itself again (in a namespace, on a private X server) hands its
    // template to the inner run: restoring and patching take longer than most tests.
    static const char TemplateVariable[] = "ZEDI_TEST_PATCHED_TEMPLATE";
    // After the first call exactly one of these two is set. A failure is remembered as well, so
    // later calls return the same text at once and do not restore again.
    static QString templateFile;
    static QString templateError;
    if (templateFile.isEmpty() && templateError.isEmpty()) {
        const QString inherited = qEnvironmentVariable(TemplateVariable);
        // A path to a file that no longer exists is ignored, and a new template is built.
        if (!inherited.isEmpty() && QFileInfo(inherited).isFile())
            templateFile = inherited;
    }
    if (templateFile.isEmpty() && templateError.isEmpty()) {
        const QString path = scratch()->filePath(QStringLiteral("patched-template.fdb"));
        templateError = restoreBuiltIn(path);
        if (templateError.isEmpty()) {
            QStringList log;
            const int level = patchDatabase(path, &log);
            // A lower level means that a patch failed, and -1 that the database did not open; the
            // log then goes into the error text.
            if (level != highestCarriedPatch())
                templateError = QStringLiteral("patching stopped at %1:\n%2").arg(level).arg(log.join(QLatin1Char('\n')));
            else
                templateFile = path;
        }
        if (!templateFile.isEmpty())
            qputenv(TemplateVariable, templateFile.toLocal8Bit());
    }
    if (!templateError.isEmpty())
        return templateError;
    // QFile::copy does not replace an existing file.
    QFile::remove(targetFile);
    if (!QFile::copy(templateFile, targetFile))
        return QStringLiteral("cannot copy the patched database to %1").arg(targetFile);
    QFile(targetFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QString();
}

// With this as the context object the connection ends with the collector. Both lists grow
// together, so levels[i] belongs to lines[i].
LogCollector::LogCollector(CZURVDatabase* db)
{
    connect(db, &CZURVDatabase::logmsg, this, [this](int level, const QString& text) {
        levels.append(level);
        lines.append(text);
    });
}

ServerInfo serverInfo()
{
    const QString dir = qEnvironmentVariable("ZEDI_TEST_FB_SERVER_DIR");
    if (dir.isEmpty()) {
        ServerInfo info;
        info.skipReason = QStringLiteral("no Firebird server fixture (run the test through CTest)");
        return info;
    }
    return serverInfoIn(dir);
}

// No readable server.ini means no server; the reason is then the text of skip.txt, or a general
// one if that is missing too.
ServerInfo serverInfoIn(const QString& dir)
{
    ServerInfo info;
    QIniFile ini(QDir(dir).filePath(QStringLiteral("server.ini")));
    if (!ini.Load()) {
        QFile reason(QDir(dir).filePath(QStringLiteral("skip.txt")));
        info.skipReason = reason.open(QIODevice::ReadOnly) ? QString::fromUtf8(reason.readAll()).trimmed()
                                                           : QStringLiteral("the Firebird server fixture did not start");
        return info;
    }
    info.port = ini.Value(QStringLiteral("server"), QStringLiteral("port")).toInt();
    info.user = ini.Value(QStringLiteral("server"), QStringLiteral("user"));
    info.password = ini.Value(QStringLiteral("server"), QStringLiteral("password"));
    info.dataDir = ini.Value(QStringLiteral("server"), QStringLiteral("data"));
    info.host = QStringLiteral("127.0.0.1/%1").arg(info.port);
    // toInt() gives 0 for a missing or unreadable port, which makes the server unavailable.
    info.available = info.port > 0;
    if (!info.available)
        info.skipReason = QStringLiteral("the Firebird server fixture wrote no port");
    return info;
}

// The body runs before m_dir is destroyed, so the pid file that the fixture program needs for
// stopping is still there.
PrivateServer::~PrivateServer()
{
    if (m_started)
        (void)runTool(QStringLiteral(ZEDI_FBSERVER_FIXTURE), {QStringLiteral("stop"), m_dir.path()}, QByteArray(), 30000);
}

ServerInfo PrivateServer::Start()
{
    ServerInfo info;
    if (!m_dir.isValid()) {
        info.skipReason = QStringLiteral("no scratch folder for a Firebird server");
        return info;
    }
    // The limit leaves room for the program's own waits: stopping an old server 10 s, isql-fb 10 s
    // and 30 s, listening 20 s and a stop after failure 10 s, together 80 s.
    const ToolResult r = runTool(QStringLiteral(ZEDI_FBSERVER_FIXTURE), {QStringLiteral("start"), m_dir.path()},
                                 QByteArray(), 120000);
    // This records that the program ran, not that it succeeded, so the destructor also cleans up
    // after a failed start.
    m_started = r.started;
    if (!r.started || r.exitCode != 0) {
        info.skipReason = QStringLiteral("the Firebird server did not start: ") + r.failure();
        return info;
    }
    // A skipped start also exits with 0; serverInfoIn() then returns the reason from skip.txt.
    return serverInfoIn(m_dir.path());
}

// Qt replaces a connection when its name is used again. The counter is shared by all bases: A and
// then B give A_1 and B_2.
QString uniqueConnectionName(const QString& base)
{
    static int counter = 0;
    return QStringLiteral("%1_%2").arg(base).arg(++counter);
}

bool runStatement(CZURVDatabase* db, const QString& sql, QVector<QVariant> binds)
{
    if (!db->tr_st())
        return false;
    if (db->execStatement(sql, binds.isEmpty() ? nullptr : &binds))
        return db->tr_co();
    db->tr_ro();
    return false;
}

// A failed transaction start, a failed query and an empty result all give the same invalid value.
QVariant firstValue(CZURVDatabase* db, const QString& sql, QVector<QVariant> binds)
{
    QVariant result;
    if (!db->tr_st())
        return result;
    QSqlQuery* query = db->execQuery(sql, binds.isEmpty() ? nullptr : &binds);
    if (query && query->next())
        result = query->value(0);
    // The query is deleted before the commit, so no open result set is left on the transaction.
    delete query;
    db->tr_co();
    return result;
}

// The limit is tested after each try, so there is at least one try even with a timeout of 0.
bool holdRows(QSqlDatabase& db, const QString& update, int timeoutMs, QString* error)
{
    QDeadlineTimer deadline(TestSupport::ScaledMs(timeoutMs));
    int tries = 0;
    QStringList seen;
    do {
        ++tries;
        if (!db.transaction()) {
            seen << db.lastError().text();
        } else {
            QSqlQuery query(db);
            // Returning here without a commit is what holds the rows: the locks last until the
            // caller ends the transaction.
            if (query.exec(update))
                return true;
            const QString text = query.lastError().text();
            // The same conflict usually repeats every few milliseconds, so a text equal to the
            // last one is not added again.
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
            query.finish();
            db.rollback();
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    if (error)
        *error = QStringLiteral("%1 tries: %2").arg(tries).arg(seen.join(QStringLiteral("; ")));
    return false;
}

} // namespace FbTest
