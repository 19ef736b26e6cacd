// Backups, their packing and remote copies, retention, the backup list and the event-log lines
// of every maintenance status report.
#include "czurvdatabase.h"

#include "log/onepassargs.h"
#include "databasefiles.h"
#include "fbrequests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>

#include <algorithm>

namespace {

// The locale is fixed, so the log text does not change with the host's settings. Units step by
// 1024: 1536 bytes reads as 1.50 with a kilobyte suffix. A file that does not exist has size 0
// here and raises no error.
QString sizeText(const QString& path)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .formattedDataSize(QFileInfo(path).size(), 2, QLocale::DataSizeTraditionalFormat);
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QStringList listFiles(const QString& dir, const QStringList& filters)
{
    // QDir takes an empty path as the current working directory, so without this test an unset
    // folder would list, and let the trimming delete, files beside the running program.
    if (dir.isEmpty())
        return {};
    // Sorting by name is also sorting by age for names that carry a fixed-width yyyyMMddhhmmss
    // stamp. trimOldFiles relies on this when it removes from the front.
    return QDir(dir).entryList(filters, QDir::Files, QDir::Name);
}

} // namespace

const char* const CZURVDatabase::PreRestorePrefix = "reze_pre-restore_";

void CZURVDatabase::protectFile(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Unlike protectFile this sets the execute bit too: without it the owner could not enter the
// folder or open the files in it.
void CZURVDatabase::protectDirectory(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Cuts at the first dot, not the last, so "reze20240101033000.fbk" and "reze20240101033000.fbk.xz"
// give the same name. The folder is stripped first, so a dot in the path does no harm.
QString CZURVDatabase::baseName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString CZURVDatabase::eventText(int op, int status, const QString& suffix)
{
    // Indexed by operation number. Operation 3 holds -1 and is written as its plain number, as is
    // an operation outside 0 to 8.
    static const int opNumbers[] = {351, 352, 353, -1, 354, 355, 356, 357, 358};
    const QString opToken = (op >= 0 && op <= 8 && opNumbers[op] > 0) ? QStringLiteral("%%1%").arg(opNumbers[op])
                                                                      : QString::number(op);
    const QString statusToken = (status >= 0 && status <= 4) ? QStringLiteral("%%1%").arg(359 + status)
                                                             : QString::number(status);
    // All three values go into one arg() call because the tokens contain percent signs themselves:
    // chained calls would take the "%35" of "%351%" for a place marker. Operation 0 with status 1
    // gives "%351%: %360%" followed by the suffix.
    return QStringLiteral("%1: %2%3").arg(opToken, statusToken, suffix);
}

void CZURVDatabase::int_on_backupProcessStatus(QString filename, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus status)
{
    // Every kind of backup keeps the backup's event text: type 3 has no text of its own.
    const QString suffix = filename.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(baseName(filename));
    // Statuses 1 and 3 are logged as event kind 1, the others as kind 0. The other two status
    // slots use the same rule.
    logEvent(eventText(0, status, suffix), (status == 1 || status == 3) ? 1 : 0);
}

void CZURVDatabase::int_on_restoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status)
{
    const QString suffix = filename.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(baseName(filename));
    logEvent(eventText(1, status, suffix), (status == 1 || status == 3) ? 1 : 0);
}

void CZURVDatabase::int_on_serviceProcessStatus(QString info, P3Protocol::DbOperationType op,
                                                P3Protocol::DbOperationStatus status)
{
    // The info text goes in as it comes, without baseName(), since it need not be a path. The
    // archive jobs shorten their file name before they emit.
    const QString suffix = info.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(info);
    logEvent(eventText(op, status, suffix), (status == 1 || status == 3) ? 1 : 0);
}

// The lock covers only the assignment. Creating the folder and setting its permissions happen
// outside it, so a slow disk does not hold up another thread that asks for backupDirectory().
void CZURVDatabase::setBackupDirectory(const QString& path)
{
    {
        QMutexLocker lock(&m_backupDirMutex);
        m_backupDirectory = path;
    }
    // An empty path is a valid setting: StartBackupRequest then refuses every backup, and there is
    // no folder to create.
    if (path.isEmpty())
        return;
    QDir().mkpath(path);
    protectDirectory(path);
}

QString CZURVDatabase::backupDirectory()
{
    QMutexLocker lock(&m_backupDirMutex);
    return m_backupDirectory;
}

// Works out the newest backup's moment from the file names, not from file times, and returns
// whether it changed. Starting again from 0 lets the moment go back when the newest file was
// deleted; 0 remains when there is no backup.
bool CZURVDatabase::updateNewestBackupTime()
{
    const qint64 before = m_status.newestBackupMoment;
    m_status.newestBackupMoment = 0;
    for (const QString& name : listFiles(backupDirectory(), {QStringLiteral("reze*.fbk")})) {
        // All that follows "reze" must be the stamp. A safety backup leaves "_pre-restore_..."
        // here, which does not parse, so it does not count as a backup.
        const QDateTime moment = QDateTime::fromString(baseName(name).mid(4), QStringLiteral("yyyyMMddhhmmss"));
        if (moment.isValid())
            m_status.newestBackupMoment = qMax(m_status.newestBackupMoment, moment.toMSecsSinceEpoch());
    }
    return before != m_status.newestBackupMoment;
}

// Removes the oldest matching files until keep are left: with keep 30 and 32 files the first two
// go. The line argument is the log text, with %1 for the file name and %2 for the result.
void CZURVDatabase::trimOldFiles(const QString& dir, const QString& filter, int keep, const char* line)
{
    QStringList names = listFiles(dir, {filter});
    // Safety backups of restores are the administrator's to remove, whatever the count.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return n.startsWith(QLatin1String(PreRestorePrefix)); }),
                names.end());
    while (names.size() > keep) {
        const bool ok = QFile::remove(dir + QLatin1Char('/') + names.first());
        doLogMsg(0, QString::fromLatin1(line).arg(names.first(), ok ? QStringLiteral("OK") : QStringLiteral("FAIL")));
        // The name leaves the list even when the file could not be removed. Otherwise the loop
        // would try the same file forever.
        names.removeFirst();
    }
}

// Returns an empty text when there is room, else the reason for the log. With a newest backup of
// 400 MB, 300 MB free is refused and exactly 400 MB is enough. Before the first backup the size of
// the database file stands in as the estimate.
QString CZURVDatabase::backupSpaceProblem()
{
    const QString dir = backupDirectory();
    // A backup of the same rows as the newest one takes about its room.
    const QFileInfoList backups = QDir(dir).entryInfoList({QStringLiteral("reze*.fbk")}, QDir::Files, QDir::Time);
    const qint64 need = backups.isEmpty() ? QFileInfo(m_db->databaseName()).size() : backups.first().size();
    // 0: a database file this host cannot see, and no backup yet.
    if (need <= 0)
        return QString();
    QString error;
    const qint64 free = DatabaseFiles::freeBytes(dir, &error);
    // A negative value means the free space could not be found out. That refuses the backup as
    // well, with the reason in the text.
    if (free < 0)
        return QStringLiteral("free space in [%1] unknown (%2)").arg(dir, error);
    if (free < need)
        return OnePass(QStringLiteral("%1 bytes free in [%2], %3 bytes needed (%4)"), free, dir, need,
                       backups.isEmpty() ? QStringLiteral("the database's size") : QStringLiteral("the newest backup's size"));
    return QString();
}

// The pattern also matches the part files reserved by createSafetyBackupFile, so this must not be
// called while either kind of backup is being written. StartBackupRequest calls it only after it
// has found m_backupRequest null.
void CZURVDatabase::removeUnfinishedBackups()
{
    // Only while no backup runs: what a collector ended during its backup left.
    const QString dir = backupDirectory();
    for (const QString& name : listFiles(dir, {QStringLiteral("reze*.fbk") + QLatin1String(QFBBackupRequestExt::PartSuffix)})) {
        const bool ok = QFile::remove(dir + QLatin1Char('/') + name);
        doLogMsg(0, QStringLiteral("Unfinished backup cleanup [%1] - %2").arg(name, ok ? QStringLiteral("OK") : QStringLiteral("FAIL")));
    }
}

bool CZURVDatabase::placedBackup(QFBBackupRequestExt* request)
{
    // Both tests are needed: the exit code means something only when the process ended by itself
    // and did not crash.
    const bool ran = request->process.exitStatus() == QProcess::NormalExit && request->process.exitCode() == 0;
    QString error;
    if (ran && request->placeWrittenFile(&error))
        return true;
    if (ran)
        doLogMsg(0, QStringLiteral("Database backup [%1]: the written file cannot take its name: %2").arg(request->backupFile, error));
    // The part the tool wrote is no backup (a file of the same name from before stays).
    QFile::remove(request->partFile);
    // The part file has been dealt with, so the request no longer lists it for clean-up.
    request->cleanupFiles.clear();
    return false;
}

// Checks whether a backup may start, then starts the tool and returns; BKFinished does the rest
// when the tool ends. The outcome is told by backupProcessStatus on each path, since the slot
// returns nothing. The client matters only for a regeneration, where the restore limits are kept
// per client.
void CZURVDatabase::StartBackupRequest(P3Protocol::DbOperationType op, bool fromScheduler, QString client)
{
    // Every backup is told as operation 0, whatever follows it.
    const P3Protocol::DbOperationType told = P3Protocol::dbOpBackup;
    if (m_status.state != 0 || backupDirectory().isEmpty()) {
        if (m_backupRequest)
            emit backupProcessStatus(m_backupRequest->backupFile, told, P3Protocol::dbStAlreadyRunning);
        else
            emit backupProcessStatus(QString(), told, P3Protocol::dbStStartFailed);
        return;
    }
    if (m_backupRequest) {
        emit backupProcessStatus(m_backupRequest->backupFile, told, P3Protocol::dbStAlreadyRunning);
        return;
    }
    // A regeneration ends in a restore: it shares the restores' limits.
    const bool regeneration = op == P3Protocol::dbOpRegeneration && !fromScheduler;
    if (regeneration) {
        const QString problem = restoreLimitProblem(client);
        if (!problem.isEmpty()) {
            doLogMsg(0, QStringLiteral("Database regeneration refused: %1").arg(problem));
            emit backupProcessStatus(QString(), told, P3Protocol::dbStStartFailed);
            return;
        }
    }
    QDateTime now = QDateTime::currentDateTime();
    // A scheduled backup is named by the whole minute: started at 03:30:17 it gets a stamp ending
    // in 033000. One asked for by hand keeps its seconds.
    if (fromScheduler)
        now.setTime(QTime(now.time().hour(), now.time().minute()));
    const QString file = backupDirectory() + QStringLiteral("/reze") + now.toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".fbk");
    // Refused before the tool runs: a backup cut by a full disk is no backup. Told as a tool that
    // fails to start is told, with the backup's name (status 1), not with the empty text of a
    // request that is not taken: the control GUI shows which backup, a scheduled one too, failed.
    const QString space = backupSpaceProblem();
    if (!space.isEmpty()) {
        doLogMsg(0, QStringLiteral("Start database backup to file [%1] - FAIL: %2").arg(fileNameOf(file), space));
        emit backupProcessStatus(file, told, P3Protocol::dbStStartFailed);
        return;
    }
    removeUnfinishedBackups();
    m_backupRequest = new QFBBackupRequestExt(this, m_db->hostName(), m_db->databaseName(), m_db->userName(), m_db->password());
    m_backupRequest->backupFile = file;
    m_backupRequest->writeUnderPartName();
    m_backupRequest->op = op;
    m_backupRequest->fromScheduler = fromScheduler;
    // partFile is read only after backupFile is set and writeUnderPartName() has run.
    m_backupRequest->cleanupFiles << m_backupRequest->partFile;
    // Connected before start(), so that neither a log line nor the end of a very short run is
    // missed.
    connect(m_backupRequest, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
    connect(m_backupRequest, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::BKFinished);
    if (m_backupRequest->start(1000)) {
        // Counted only once the tool runs: a regeneration that was refused or failed to start does
        // not use up the client's interval.
        if (regeneration)
            countRestoreStart(client);
        doLogMsg(0, QStringLiteral("Start database backup to file [%1] - OK").arg(fileNameOf(file)));
        emit backupProcessStatus(file, told, P3Protocol::dbStStarted);
    } else {
        doLogMsg(0, QStringLiteral("Start database backup to file [%1] - FAIL").arg(fileNameOf(file)));
        // The name is copied because it belongs to the request, which is deleted before the file
        // is removed.
        const QString part = m_backupRequest->partFile;
        delete m_backupRequest;
        // Must go back to null, or each later request would be answered with "already running".
        m_backupRequest = nullptr;
        QFile::remove(part);
        emit backupProcessStatus(file, told, P3Protocol::dbStStartFailed);
    }
}

// Completes what StartBackupRequest began. A plain backup goes on to the packer, a regeneration to
// the restore of the file just written; other operations end with the backup itself. After a
// failure none of the follow-ups run, so old backups are not trimmed in exchange for one that does
// not exist.
void CZURVDatabase::BKFinished()
{
    QFBBackupRequestExt* request = m_backupRequest;
    if (!request)
        return;
    const QString file = request->backupFile;
    const bool ok = placedBackup(request);
    if (!ok) {
        doLogMsg(0, OnePass(QStringLiteral("Database backup [%1] - FAIL[%2]"), file, request->process.exitCode()));
        emit backupProcessStatus(file, P3Protocol::dbOpBackup, P3Protocol::dbStFinishedWithErrors);
    } else {
        doLogMsg(0, QStringLiteral("Database backup [%1 (%2)] - OK").arg(fileNameOf(file), sizeText(file)));
        protectFile(file);
        emit backupProcessStatus(file, P3Protocol::dbOpBackup, P3Protocol::dbStFinishedOk);
        if (updateNewestBackupTime())
            emit statusChanged(m_status);
        // Reached only after success, so a failed scheduled backup reports no service moment.
        if (request->fromScheduler)
            emit serviceRequired_FixServiceMoment(QStringLiteral("DB_BACKUP_PERIOD"));
        // Runs once the new file has its final name, so the new backup is one of the m_backupCount
        // files that stay.
        trimOldFiles(backupDirectory(), QStringLiteral("reze*.fbk"), m_backupCount, "Old file cleanup [%1] - %2");
        if (request->op == P3Protocol::dbOpBackup) {
            // A busy packer does not skip it: packed at once, or when the running archive job ends.
            m_pendingPacks << file;
            startPendingPack();
        } else if (request->op == P3Protocol::dbOpRegeneration) {
            StartRestoreRequest(file);
        }
    }
    // The request is the sender of the signal being handled, so it may not be deleted directly
    // here.
    request->deleteLater();
    // Cleared last: while the signals above are handled and the restore is started, this backup
    // still counts as running.
    m_backupRequest = nullptr;
}

// The file name alone picks the direction: a name ending in ".xz" is unpacked, any other is
// packed. One job runs at a time. Unpacking is the first step of a restore, so each way in which
// it fails also resets the regeneration state.
void CZURVDatabase::StartArchiveRequest(QString fileName)
{
    const bool unpack = fileName.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive);
    const auto op = unpack ? P3Protocol::dbOpUnarchive : P3Protocol::dbOpArchive;
    const QString un = unpack ? QStringLiteral("un") : QString();
    if (m_archiveRequest) {
        emit serviceProcessStatus(baseName(fileName), op, P3Protocol::dbStAlreadyRunning);
        if (unpack)
            setRegeneration(0, 0);
        return;
    }
    // The connection parameters stay empty: the packer works on files and needs no database.
    auto* request = new QFBArchiveRequestExt(this, QString(), QString(), QString(), QString());
    request->sourceFile = fileName;
    request->loadSettings();
    // Lists the file the tool will write, not its source: packing "a.fbk" lists "a.fbk.xz", and
    // unpacking "a.fbk.xz" drops three characters and lists "a.fbk".
    request->cleanupFiles << (unpack ? fileName.left(fileName.size() - 3) : fileName + QStringLiteral(".xz"));
    m_archiveRequest = request;
    connect(request, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
    connect(request, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::ArchiveFinished);
    if (request->start(1000)) {
        doLogMsg(0, QStringLiteral("Start database backup %2archive [%1] - OK").arg(fileNameOf(fileName), un));
        emit serviceProcessStatus(baseName(fileName), op, P3Protocol::dbStStarted);
    } else {
        doLogMsg(0, QStringLiteral("Start database backup %2archive [%1] - FAIL").arg(fileNameOf(fileName), un));
        delete request;
        m_archiveRequest = nullptr;
        emit serviceProcessStatus(baseName(fileName), op, P3Protocol::dbStStartFailed);
        if (unpack)
            setRegeneration(0, 0);
    }
}

void CZURVDatabase::ArchiveFinished()
{
    QFBArchiveRequestExt* request = m_archiveRequest;
    if (!request)
        return;
    const QString file = request->sourceFile;
    const bool unpack = request->unpacking();
    const auto op = unpack ? P3Protocol::dbOpUnarchive : P3Protocol::dbOpArchive;
    const QString un = unpack ? QStringLiteral("un") : QString();
    const bool ok = request->process.exitStatus() == QProcess::NormalExit && request->process.exitCode() == 0;
    // deleteLater() leaves the object usable until control returns to the event loop, so its exit
    // code can still be read below. The member is cleared already now because the end of this
    // method may start the next job.
    request->deleteLater();
    m_archiveRequest = nullptr;
    if (!ok) {
        doLogMsg(0,
                 OnePass(QStringLiteral("Database backup %2archive [%1] - FAIL[%3]"), file, un,
                         request->process.exitCode()));
        emit serviceProcessStatus(baseName(file), op, P3Protocol::dbStFinishedWithErrors);
        if (unpack)
            setRegeneration(0, 0);
    } else {
        const QString output = unpack ? file.left(file.size() - 3) : file + QStringLiteral(".xz");
        // The packer created this file, so its permissions are set here before the file is copied
        // or restored from.
        protectFile(output);
        doLogMsg(0, QStringLiteral("Database backup %4archive [%1 (%2 -> %3)] - OK")
                        .arg(fileNameOf(file), sizeText(file), sizeText(output), un));
        // A safety backup stays packed only, and here: the archive path keeps regular backups.
        const bool safety = fileNameOf(file).startsWith(QLatin1String(PreRestorePrefix));
        if (!unpack && safety) {
            // Done only after the packer succeeded, so the unpacked copy is not given up before a
            // packed one exists.
            if (QFile::exists(file)) {
                const bool removed = QFile::remove(file);
                doLogMsg(0, QStringLiteral("Packed safety backup: remove [%1] - %2")
                                .arg(fileNameOf(file), removed ? QStringLiteral("OK") : QStringLiteral("FAIL")));
            }
        }
        if (!unpack && !safety && !m_remoteCopyPath.isEmpty()) {
            QString target = QDir(m_remoteCopyPath).absolutePath();
            if (!target.endsWith(QLatin1Char('/')))
                target += QLatin1Char('/');
            target += fileNameOf(output);
            // The copy is not kept in a member, so several can run at once; CopyProcessFinished
            // finds its own through sender(). One that did not start is deleted below, as no
            // finish signal will release it.
            auto* copy = new FileCopyRequestExt(this, QString(), QString(), QString(), QString());
            copy->sourceFile = output;
            copy->targetFile = target;
            connect(copy, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
            connect(copy, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::CopyProcessFinished);
            const bool started = copy->start(1000);
            doLogMsg(0, QStringLiteral("Start copy database backup archive [%1] to [%2] - %3")
                            .arg(fileNameOf(file), target, started ? QStringLiteral("OK") : QStringLiteral("FAIL")));
            if (!started)
                delete copy;
        }
        if (!unpack)
            trimOldFiles(backupDirectory(), QStringLiteral("reze*.xz"), m_archiveCount, "Old file cleanup [%1] - %2");
        emit serviceProcessStatus(baseName(file), op, P3Protocol::dbStFinishedOk);
        // The second step of a restore from a packed backup: the unpacked file is handed to the
        // restore.
        if (unpack)
            StartRestoreRequest(output);
    }
    // Runs after a failure too, so one backup that cannot be packed does not hold up those queued
    // behind it.
    startPendingPack();
}

// Starts the oldest waiting pack if the packer is free. A job that starts sets m_archiveRequest
// and so ends the loop; one that fails to start leaves it null and the next is tried. With three
// queued, the first deleted and the second started, the third waits for ArchiveFinished.
void CZURVDatabase::startPendingPack()
{
    while (!m_pendingPacks.isEmpty() && !m_archiveRequest) {
        const QString next = m_pendingPacks.takeFirst();
        // Pruned or restored from meanwhile.
        if (QFile::exists(next))
            StartArchiveRequest(next);
    }
}

namespace {

// A safety backup's base name ("reze_pre-restore_20240101033000_2"): its moment and number.
bool safetyBackupKey(const QString& base, QDateTime* moment, int* number)
{
    // The prefix is cut off by length and not checked, so the caller must pass only names that
    // begin with it, as the filters in safetyBackups do.
    const QString rest = base.mid(int(qstrlen(CZURVDatabase::PreRestorePrefix)));
    *moment = QDateTime::fromString(rest.left(14), QStringLiteral("yyyyMMddhhmmss"));
    *number = 1;
    // Beyond the 14 digits there must be an underscore and a number: "20240101033000_2" gives 2,
    // while a lone "_" or other text is rejected. Without a suffix the number is 1.
    if (rest.size() > 14) {
        bool ok = false;
        *number = rest.mid(15).toInt(&ok);
        if (rest.at(14) != QLatin1Char('_') || !ok)
            return false;
    }
    return moment->isValid();
}

} // namespace

// Returns the final name of the backup while creating only its part file. The first copy in a
// second has no number, the next get "_2", "_3" and so on. An empty result means no copy can be
// taken.
QString CZURVDatabase::createSafetyBackupFile()
{
    const QString dir = backupDirectory();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    for (int n = 1; n <= 1000; ++n) {
        const QString base = QLatin1String(PreRestorePrefix) + stamp + (n > 1 ? QStringLiteral("_%1").arg(n) : QString());
        const QString file = dir + QLatin1Char('/') + base + QStringLiteral(".fbk");
        // Never over an earlier one, packed or not.
        if (QFile::exists(file) || QFile::exists(file + QStringLiteral(".xz")))
            continue;
        // The name the backup is written under, reserved: the backup list does not offer it.
        const QString part = file + QLatin1String(QFBBackupRequestExt::PartSuffix);
        QFile reserved(part);
        // NewOnly makes the test for existence and the creation one step, so two callers cannot
        // reserve the same name.
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserved.close();
            protectFile(part);
            return file;
        }
        // If the part file exists, the name is taken and the next number is tried. Any other
        // cause, such as a folder that cannot be written to, would fail for each number alike, so
        // the search ends at once.
        if (QFile::exists(part))
            continue;
        doLogMsg(0, QStringLiteral("Safety backup file [%1] cannot be created: %2").arg(base, reserved.errorString()));
        return QString();
    }
    return QString();
}

QList<CZURVDatabase::SafetyCopy> CZURVDatabase::safetyBackups()
{
    // Keyed by moment and number, so the packed and unpacked files of one copy share an entry. The
    // number is compared as a number: "_2" comes before "_10", which sorting by name would turn
    // round.
    QMap<QPair<qint64, int>, SafetyCopy> copies;
    for (const QString& name : listFiles(backupDirectory(), {QLatin1String(PreRestorePrefix) + QStringLiteral("*.fbk"),
                                                             QLatin1String(PreRestorePrefix) + QStringLiteral("*.fbk.xz")})) {
        QDateTime moment;
        int number = 0;
        if (!safetyBackupKey(baseName(name), &moment, &number))
            continue; // not one of ours: the administrator's
        SafetyCopy& entry = copies[qMakePair(moment.toMSecsSinceEpoch(), number)];
        entry.moment = moment;
        // Each entry gets at least one file, which pruneSafetyBackups relies on when it takes
        // files.first().
        entry.files << name;
    }
    return copies.values(); // oldest first
}

qint64 CZURVDatabase::newestOrdinaryBackupMs()
{
    qint64 newest = 0;
    for (const QString& name : listFiles(backupDirectory(), {QStringLiteral("reze*.fbk"), QStringLiteral("reze*.fbk.xz")})) {
        // Exactly 14 characters after "reze" are read. Packed backups count here, unlike in
        // updateNewestBackupTime, since they still hold the data. With no ordinary backup the
        // result is 0, and each safety copy then counts as later than it.
        const QDateTime moment = QDateTime::fromString(baseName(name).mid(4, 14), QStringLiteral("yyyyMMddhhmmss"));
        if (moment.isValid())
            newest = qMax(newest, moment.toMSecsSinceEpoch());
    }
    return newest;
}

qint64 CZURVDatabase::safetyBackupDiskLimit() const
{
    // Zero is a real limit here; only a negative value means that none was set. By the factor of
    // 10, a database file of 2 GB allows 20 GB of safety copies.
    if (m_safetyDiskLimit >= 0)
        return m_safetyDiskLimit;
    const qint64 size = m_db ? QFileInfo(m_db->databaseName()).size() : 0;
    // A database file this host cannot see (on another server): no bound by disk.
    return size > 0 ? size * SafetyBackupDiskFactor : -1;
}

// Marks the copies that must stay, then removes others by age and, if they still take too much
// room, by size. Call it with the base name of a copy just made to protect that copy as well.
void CZURVDatabase::pruneSafetyBackups(const QString& keep)
{
    const QString dir = backupDirectory();
    const QList<SafetyCopy> copies = safetyBackups();
    // Never the source of a running restore, nor the newest few, nor the copy taken before the
    // first restore since the last ordinary backup: it holds the newest rows the restores replaced.
    const QString inUse = m_restoreRequest ? baseName(m_restoreRequest->backupFile) : QString();
    const qint64 ordinary = newestOrdinaryBackupMs();
    int newestData = -1;
    // Copies run from oldest to newest, so the first one not older than the last ordinary backup
    // is the one to hold. If all are older, newestData stays -1 and matches no copy.
    for (int i = 0; i < copies.size() && newestData < 0; ++i)
        if (copies.at(i).moment.toMSecsSinceEpoch() >= ordinary)
            newestData = i;
    QVector<bool> kept(copies.size(), false);
    for (int i = 0; i < copies.size(); ++i) {
        const QString base = baseName(copies.at(i).files.first());
        // With five copies, indexes 2 to 4 are the newest three. If the last ordinary backup lies
        // between copies 0 and 1, copy 1 stays too and only copy 0 may go.
        kept[i] = i + SafetyBackupKeep >= copies.size() || i == newestData || (!inUse.isEmpty() && base == inUse)
            || (!keep.isEmpty() && base == keep);
    }
    QVector<qint64> sizes(copies.size(), 0);
    qint64 total = 0;
    for (int i = 0; i < copies.size(); ++i) {
        for (const QString& name : copies.at(i).files)
            sizes[i] += QFileInfo(dir + QLatin1Char('/') + name).size();
        total += sizes.at(i);
    }
    const auto remove = [&](int i) {
        for (const QString& name : copies.at(i).files) {
            const bool ok = QFile::remove(dir + QLatin1Char('/') + name);
            doLogMsg(0, QStringLiteral("Safety backup cleanup [%1] - %2").arg(name, ok ? QStringLiteral("OK") : QStringLiteral("FAIL")));
        }
        total -= sizes.at(i);
        // Keeps the pass by size from handling a copy again that the pass by age has already
        // taken.
        kept[i] = true; // dealt with
    };
    // By age: older ones go once the rows they hold have long been seen to be missing.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // daysTo() counts calendar dates, not spans of 24 hours: a copy made late on the 1st counts as
    // seven days old from midnight at the start of the 8th.
    for (int i = 0; i < copies.size(); ++i)
        if (!kept.at(i) && copies.at(i).moment.daysTo(now) >= SafetyBackupKeepDays)
            remove(i);
    // By the disk they take: the oldest first.
    const qint64 limit = safetyBackupDiskLimit();
    if (limit < 0 || total <= limit)
        return;
    doLogMsg(0, QStringLiteral("Safety backups take %1 bytes, more than %2: the oldest go").arg(total).arg(limit));
    // The protected copies count in the total but are passed over, so the total may stay above the
    // limit. With five copies of 30 bytes, the last three kept and a limit of 100, the total goes
    // from 150 to 120 to 90.
    for (int i = 0; i < copies.size() && total > limit; ++i)
        if (!kept.at(i))
            remove(i);
}

void CZURVDatabase::CopyProcessFinished()
{
    // Null when this is called directly and not by a signal; there is then no copy to finish.
    auto* copy = qobject_cast<FileCopyRequestExt*>(sender());
    if (!copy)
        return;
    const bool ok = copy->process.exitStatus() == QProcess::NormalExit && copy->process.exitCode() == 0;
    if (ok)
        protectFile(copy->targetFile);
    doLogMsg(0, QStringLiteral("Copy [%1] to [%2] - %3")
                    .arg(copy->sourceFile, copy->targetFile,
                         ok ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(copy->process.exitCode())));
    // The folder setting may have changed while the copy ran, so old files are trimmed only if the
    // target lies under the present one. A failed copy trims nothing, so it costs no older
    // archive.
    if (ok && !m_remoteCopyPath.isEmpty() && copy->targetFile.startsWith(m_remoteCopyPath, Qt::CaseInsensitive))
        trimOldFiles(m_remoteCopyPath, QStringLiteral("reze*.xz"), m_archiveCount, "Old remote file cleanup [%1] - %2");
    copy->deleteLater();
}

// Sends one text of "name|size" entries joined by commas. The ".fbk" part is dropped but ".xz"
// stays, which tells the packed file from the unpacked one:
// "reze20240101033000|2048,reze20240101033000.xz|512". An empty folder sends an empty text.
void CZURVDatabase::sendBackupList()
{
    const QString dir = backupDirectory();
    QStringList entries;
    for (const QString& name : listFiles(dir, {QStringLiteral("*.fbk"), QStringLiteral("*.xz")}))
        entries << name + QLatin1Char('|') + QString::number(QFileInfo(dir + QLatin1Char('/') + name).size());
    emit backupListStatus(entries.join(QLatin1Char(',')).remove(QStringLiteral(".fbk"), Qt::CaseInsensitive));
}
