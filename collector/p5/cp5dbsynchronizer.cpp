/*
 * Runs the backup exchange between a main database and a standby. In main mode a timer, a new
 * connection or a resync request leads to startBackup, whose temporary file a cp5BKReplacer
 * renames before NewBKGenerated announces it. In standby mode startRsync fetches the announced
 * file, startRestore unpacks it beside the live database, and swapInRestored exchanges the two on
 * another thread. Finish slots start the following step, while m_mode and m_state decide what may
 * begin: work is admitted only in the idle state, and a failed step is logged and leads back to
 * it.
 */
#include "cp5dbsynchronizer.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimerEvent>

#include <unistd.h>

#include "cp5bkreplacer.h"
#include "database/czurvdatabase.h"
#include "database/databasethread.h"
#include "database/databasefiles.h"
#include "qrsyncrequest.h"

// Name of the placed backup inside m_workDir. Backups are written under this name plus ".tmp", so
// a half-written file never carries it.
const char* const cp5DBSynchronizer::BackupName = "p5operative.fbk";

namespace {

// The exit status is tested first because an exit code means something only after a normal exit. A
// tool that was killed counts as failed whatever its code, and so does one that ended normally
// with code 1.
bool failed(const QFBCustomRequestExt* r)
{
    return r->process.exitStatus() != QProcess::NormalExit || r->process.exitCode() != 0;
}

} // namespace

cp5DBSynchronizer::cp5DBSynchronizer(QObject* parent, const QString& workDir, const QString& dbFile,
                                     const QString& dbLogin, const QString& dbPassword)
    : QObject(parent), m_workDir(workDir), m_dbFile(dbFile), m_dbLogin(dbLogin), m_dbPassword(dbPassword)
{
}

cp5DBSynchronizer::~cp5DBSynchronizer()
{
    // A swap under way ends before the files may be touched again.
    if (m_swapThread && m_swapping) {
        DatabaseThread::retire(m_swapThread);
        m_swapThread = nullptr;
    }
    // Requests are children: their deletion kills a running tool and removes its partial file.
    if (m_timerId)
        killTimer(m_timerId);
}

void cp5DBSynchronizer::setRsyncCredentials(const QString& user, const QString& password)
{
    m_rsyncUser = user;
    m_rsyncPassword = password;
}

QString cp5DBSynchronizer::modeText(quint8 mode)
{
    switch (mode) {
    case smNone: return QStringLiteral("smNone");
    case smMain: return QStringLiteral("smMain");
    case smStandby: return QStringLiteral("smStandby");
    default: return QStringLiteral("smUNKNOWN");
    }
}

// The mode is needed because m_state holds the states of both modes, and the number alone does not
// tell which set it belongs to.
QString cp5DBSynchronizer::subStateText(quint8 mode, quint8 state)
{
    if (mode == smMain) {
        switch (state) {
        case smsIdle: return QStringLiteral("smsIdle");
        case smsLock: return QStringLiteral("smsLock");
        case smsWaitDBBackup: return QStringLiteral("smsWaitDBBackup");
        default: return QStringLiteral("sssUNKNOWN");
        }
    }
    switch (state) {
    case sssIdle: return QStringLiteral("sssIdle");
    case sssWaitLockBackup: return QStringLiteral("sssWaitLockBackup");
    case sssWaitBackupFile: return QStringLiteral("sssWaitBackupFile");
    case sssWaitDBRestore: return QStringLiteral("sssWaitDBRestore");
    case sssWaitDBPlaced: return QStringLiteral("sssWaitDBPlaced");
    default: return QStringLiteral("sssUNKNOWN");
    }
}

// Gives for example "smMain~{smsIdle}". Outside main and standby mode there is no substate to
// show, so the braces stay empty, as in "smNone~{}".
QString cp5DBSynchronizer::statusText() const
{
    if (m_mode != smMain && m_mode != smStandby)
        return modeText(m_mode) + QStringLiteral("~{}");
    return modeText(m_mode) + QStringLiteral("~{") + subStateText(m_mode, m_state) + QStringLiteral("}");
}

QString cp5DBSynchronizer::backupFile() const
{
    return m_workDir + QLatin1Char('/') + QLatin1String(BackupName);
}

// A missing file counts as stale, so a first start leads to a backup.
bool cp5DBSynchronizer::isBackupStale() const
{
    const QFileInfo info(backupFile());
    if (!info.exists())
        return true;
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTime());
    // The age is rounded down to whole hours before it is compared: 7199 seconds count as 3600,
    // 7200 as 7200.
    return (age / 3600) * 3600 >= StaleSeconds;
}

void cp5DBSynchronizer::DoLogMsg(int EventLogLevel, QString EventMsg)
{
    emit logmsg(EventLogLevel, QStringLiteral("p5SYNC: ") + EventMsg);
}

// Resets the substate as well, since a state of the old mode has no meaning in the new one. Unlike
// setSubState it emits no NewStatus.
void cp5DBSynchronizer::setMode(quint8 mode)
{
    if (mode != m_mode)
        DoLogMsg(3, QStringLiteral("CHANGE MODE [%1 -> %2]").arg(modeText(m_mode), modeText(mode)));
    m_mode = mode;
    m_state = 0;
}

void cp5DBSynchronizer::setSubState(quint8 state)
{
    if (state == m_state)
        return;
    // Logged before the assignment, because statusText() reads m_state and must still show the old
    // state: "CHANGE STATUS [smMain~{smsIdle} -> smsWaitDBBackup]".
    DoLogMsg(3, QStringLiteral("CHANGE STATUS [%1 -> %2]").arg(statusText(), subStateText(m_mode, state)));
    m_state = state;
    emit NewStatus();
}

void cp5DBSynchronizer::setMainState(quint8 state)
{
    setSubState(state);
}

void cp5DBSynchronizer::setStandbyState(quint8 state)
{
    setSubState(state);
}

// Switches to main mode once; a repeated call while already there changes nothing. The mode is set
// before startBackup, which goes by the substate that setMode has just reset.
void cp5DBSynchronizer::onDBConnected()
{
    if (m_mode == smMain)
        return;
    const bool fresh = !isBackupStale();
    setMode(smMain);
    if (!m_timerId)
        m_timerId = startTimer(BackupCheckMs);
    if (fresh)
        DoLogMsg(3, QStringLiteral("BACKUP file [%1] ready to use").arg(backupFile()));
    else
        startBackup(backupFile() + QStringLiteral(".tmp"), false);
}

void cp5DBSynchronizer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    // The timer ends itself at its first tick outside main mode. Clearing the id lets
    // onDBConnected start a new one when main mode returns.
    if (m_mode != smMain) {
        killTimer(m_timerId);
        m_timerId = 0;
        return;
    }
    if (isBackupStale() && m_state == smsIdle)
        startBackup(backupFile() + QStringLiteral(".tmp"), false);
}

// Starts a backup only from the idle state, so two never write the same temporary file. With
// force, a backup runs even while the main database is in regeneration; the timer and
// onDBConnected pass false and are skipped then. If the tool does not start, the state stays idle
// and a later timer tick can try again.
void cp5DBSynchronizer::startBackup(const QString& file, bool force)
{
    if (m_state != smsIdle)
        return;
    if (!force && m_dbStatus.state == P3Protocol::dbsRegeneration) {
        DoLogMsg(3, QStringLiteral("Start BK [db=%1,bk=%2] -> SKIPPED, MAIN DB IN REGENERATION").arg(m_dbFile, file));
        return;
    }
    delete m_backup;
    m_backup = new QFBNoGarbBackupRequest(this, m_dbHost, m_dbFile, m_dbLogin, m_dbPassword);
    m_backup->backupFile = file;
    // Marks the file for removal with the request until BKRequestFinished clears the list, so an
    // aborted backup leaves no partial file.
    m_backup->cleanupFiles << file;
    connect(m_backup, &QFBCustomRequestExt::logmsg, this, &cp5DBSynchronizer::DoLogMsg);
    connect(m_backup, &QFBCustomRequestExt::RequestFinished, this, &cp5DBSynchronizer::BKRequestFinished);
    DoLogMsg(3, QStringLiteral("Try Start BK [db=%1,bk=%2]").arg(m_dbFile, file));
    if (m_backup->start(1000)) {
        setMainState(smsWaitDBBackup);
    } else {
        delete m_backup;
        m_backup = nullptr;
        DoLogMsg(3, QStringLiteral("Start BK [db=%1,bk=%2] -> FAIL").arg(m_dbFile, file));
    }
}

void cp5DBSynchronizer::BKRequestFinished()
{
    QFBNoGarbBackupRequest* request = m_backup;
    if (!request)
        return;
    // The member is cleared before the state changes, so a startBackup that follows cannot delete
    // the request whose signal is still being handled. The request itself goes through deleteLater
    // for the same reason.
    m_backup = nullptr;
    const QString file = request->backupFile;
    if (failed(request)) {
        DoLogMsg(3, OnePass(QStringLiteral("Database backup [%1] - FAIL[%2]"), file, request->process.exitCode()));
        setMainState(smsIdle);
    } else {
        DoLogMsg(3, QStringLiteral("Database backup [%1] - OK").arg(QFileInfo(file).fileName()));
        request->cleanupFiles.clear(); // the finished file is placed, not removed
        // This state lasts until the rename has ended and keeps the timer and resync requests from
        // writing a new temporary file over the one being placed.
        setMainState(smsLock);
        placeBackup(file, backupFile());
    }
    request->deleteLater();
}

// Renames on a thread of its own, so a slow disk does not hold up this one. The replacer has no
// parent, which moveToThread requires, and both it and the thread delete themselves when done.
void cp5DBSynchronizer::placeBackup(const QString& source, const QString& target)
{
    auto* thread = new QThread;
    auto* replacer = new cp5BKReplacer(source, target);
    replacer->moveToThread(thread);
    m_placeFailed = false;
    connect(thread, &QThread::started, replacer, &cp5BKReplacer::process);
    // Both signals come from the same thread and are queued to the same object, so they arrive in
    // the order they were emitted: m_placeFailed is set before ReplaceRequestFinished reads it.
    connect(replacer, &cp5BKReplacer::error, this, &cp5DBSynchronizer::ReplaceRequestFailed, Qt::QueuedConnection);
    connect(replacer, &cp5BKReplacer::finished, thread, &QThread::quit);
    connect(replacer, &cp5BKReplacer::finished, this, &cp5DBSynchronizer::ReplaceRequestFinished, Qt::QueuedConnection);
    connect(replacer, &cp5BKReplacer::finished, replacer, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void cp5DBSynchronizer::ReplaceRequestFailed(QString err)
{
    m_placeFailed = true;
    DoLogMsg(3, QStringLiteral("New Database backup - PLACE FAIL [%1]").arg(err));
}

// Runs after a failed rename too. The state must be idle before the pending resync is started,
// because startBackup returns at once in any other state.
void cp5DBSynchronizer::ReplaceRequestFinished()
{
    const bool placed = !m_placeFailed;
    m_placeFailed = false;
    if (placed)
        DoLogMsg(3, QStringLiteral("New Database backup - PLACED"));
    setMainState(smsIdle);
    // A backup that did not reach its place is not announced: standbys would pull the old one.
    if (placed)
        emit NewBKGenerated();
    if (m_resyncPending) {
        m_resyncPending = false;
        startBackup(backupFile() + QStringLiteral(".tmp"), true);
    }
}

// Returns false outside main mode or while a backup is being made or placed; markResyncPending can
// record the wish in the busy case. True means that mode and state allowed a start; whether the
// tool came up is seen from the log and the state.
bool cp5DBSynchronizer::requestResync()
{
    if (m_mode != smMain || m_state != smsIdle)
        return false;
    startBackup(backupFile() + QStringLiteral(".tmp"), true);
    return true;
}

// Sets the flag only while main mode is busy. Several requests during one backup merge into a
// single further one, which ReplaceRequestFinished starts.
bool cp5DBSynchronizer::markResyncPending()
{
    if (m_mode == smMain && m_state != smsIdle)
        m_resyncPending = true;
    return m_resyncPending;
}

// Acts on a notice only when the standby is idle, so a notice that arrives during a transfer,
// restore or swap is dropped, not queued.
void cp5DBSynchronizer::startRsync(const QHostAddress& host, const P5Protocol::BackupNoticeRecord& notice)
{
    if (m_mode != smStandby || m_state != sssIdle)
        return;
    const QString file = QString::fromLatin1(notice.file);
    delete m_rsync;
    m_rsync = new QRSYNCRequest(this);
    m_rsync->hostAddress = host.toString();
    m_rsync->port = m_rsyncPort;
    m_rsync->destination = m_workDir;
    m_rsync->module = QString::fromLatin1(notice.module);
    m_rsync->file = file;
    m_rsync->rsyncUser = m_rsyncUser;
    m_rsync->rsyncPassword = m_rsyncPassword;
    m_rsync->compressionLevel = notice.compression;
    connect(m_rsync, &QFBCustomRequestExt::logmsg, this, &cp5DBSynchronizer::DoLogMsg);
    connect(m_rsync, &QFBCustomRequestExt::RequestFinished, this, &cp5DBSynchronizer::RSYNCRequestFinished);
    DoLogMsg(3, QStringLiteral("Try Start RSYNC [bk=%1 from host=%2 to workplace=%3]").arg(file, host.toString(), m_workDir));
    if (m_rsync->start(1000)) {
        // The id is noted when the transfer starts, so it does not show that the backup was
        // received or restored.
        m_syncedBackupId = notice.backupId;
        setStandbyState(sssWaitBackupFile);
    } else {
        delete m_rsync;
        m_rsync = nullptr;
        DoLogMsg(3, QStringLiteral("Start RSYNC host=%1 - FAIL").arg(host.toString()));
    }
}

void cp5DBSynchronizer::RSYNCRequestFinished()
{
    QRSYNCRequest* request = m_rsync;
    if (!request)
        return;
    m_rsync = nullptr;
    const QString host = request->hostAddress;
    if (failed(request)) {
        DoLogMsg(
            3, OnePass(QStringLiteral("RSYNC database backup from %1 - FAIL[%2]"), host, request->process.exitCode()));
        setStandbyState(sssIdle);
    } else {
        DoLogMsg(3, QStringLiteral("RSYNC database backup [%1] received from %2 - OK").arg(request->file, host));
        // The state is left at sssWaitBackupFile, which startRestore demands; it moves on to
        // sssWaitDBRestore or back to idle there.
        startRestore(m_workDir + QLatin1Char('/') + request->file);
    }
    request->deleteLater();
}

void cp5DBSynchronizer::startRestore(const QString& file)
{
    if (m_state != sssWaitBackupFile)
        return;
    // gbak -rep over the live file fails while anything is attached and leaves no database when
    // it stops midway: restore beside it and swap when complete.
    const QString temp = CZURVDatabase::restoreTempName(m_dbFile);
    delete m_restore;
    m_restore = new QFBRestoreRequestExt(this, m_dbHost, temp, m_dbLogin, m_dbPassword);
    m_restore->backupFile = file;
    m_restore->replaceDatabase = true;
    m_restore->removeBackupFile = false;
    m_restore->cleanupFiles << temp;
    connect(m_restore, &QFBCustomRequestExt::logmsg, this, &cp5DBSynchronizer::DoLogMsg);
    connect(m_restore, &QFBCustomRequestExt::RequestFinished, this, &cp5DBSynchronizer::RestoreRequestFinished);
    DoLogMsg(3, QStringLiteral("Try Start Restore [db=%1,bk=%2]").arg(m_dbFile, file));
    if (m_restore->start(1000)) {
        setStandbyState(sssWaitDBRestore);
    } else {
        delete m_restore;
        m_restore = nullptr;
        DoLogMsg(3, QStringLiteral("Start Restore [db=%1,bk=%2] -> FAIL").arg(m_dbFile, file));
        setStandbyState(sssIdle);
    }
}

void cp5DBSynchronizer::RestoreRequestFinished()
{
    QFBRestoreRequestExt* request = m_restore;
    if (!request)
        return;
    m_restore = nullptr;
    const QString temp = request->databaseFile;
    const bool restored = !failed(request);
    if (!restored) {
        DoLogMsg(3, OnePass(QStringLiteral("Database restore [%1] - FAIL[%2]"), m_dbFile, request->process.exitCode()));
        QFile::remove(temp);
    }
    // The temporary file now belongs to the swap, so deleting the request must no longer remove
    // it.
    request->cleanupFiles.clear();
    request->deleteLater();
    if (!restored) {
        swapEnded(false, QString());
        return;
    }
    // The check opens the restored file and reads it: a statement, which this thread (it serves
    // P3 and P5) does not wait for.
    if (!m_swapThread) {
        m_swapThread = new DatabaseThread(QStringLiteral("P5 restore check"), 1, this);
        m_swapThread->start();
    }
    // Copies for the other thread: the work below captures these and not this, so it reads no
    // member while this thread may change it.
    const QString file = m_dbFile, host = m_dbHost, login = m_dbLogin, password = m_dbPassword;
    struct Swap
    {
        bool ok = false;
        QString line;
    };
    // The state remains sssWaitDBRestore until swapEnded, which keeps a new transfer from starting
    // during the swap. If the thread does not take the work, the restored file is dropped here and
    // the live database stays as it was.
    m_swapping = m_swapThread->ask<Swap>(
        [file, temp, host, login, password] {
            Swap swap;
            swap.ok = swapInRestored(file, temp, host, login, password, &swap.line);
            return swap;
        },
        this, [this](Swap swap) {
            m_swapping = false;
            swapEnded(swap.ok, swap.line);
        });
    if (!m_swapping) {
        QFile::remove(temp);
        swapEnded(false, QStringLiteral("Database restore [%1] - FAIL[a check of a restore is under way]").arg(m_dbFile));
    }
}

// Common end of a restore, good or bad. The line is empty when the caller has already logged the
// failure.
void cp5DBSynchronizer::swapEnded(bool ok, const QString& line)
{
    if (!line.isEmpty())
        DoLogMsg(3, line);
    setStandbyState(sssIdle);
    if (ok)
        emit NewDBSyncronized();
}

// Runs on the swap thread and reports only through its result and line, which the reply logs on
// the synchronizer's side.
bool cp5DBSynchronizer::swapInRestored(const QString& dbFile, const QString& temp, const QString& host,
                                       const QString& login, const QString& password, QString* line)
{
    // The previous database stays beside the new one until the new one opened and passed the
    // check: a bad or hostile backup must not leave the standby without its data.
    // The database file is replaced in one step (rename(2) over it), its previous one kept under
    // a second name first: a standby ended at any moment keeps a database under its name.
    const QString previous = CZURVDatabase::restoreOldName(dbFile);
    const QString fail = QStringLiteral("Database restore [%1] - FAIL[%2]");
    // A leftover from an earlier run has to go first: link() fails if the new name exists, and
    // QFile::copy does not overwrite.
    QFile::remove(previous);
    const bool hadLive = QFile::exists(dbFile);
    // Without a live database there is nothing to keep. Otherwise a hard link gives the same file
    // a second name without copying data, and the full copy is the fallback where a link cannot be
    // made.
    const bool kept = !hadLive
        || ::link(QFile::encodeName(dbFile).constData(), QFile::encodeName(previous).constData()) == 0
        || QFile::copy(dbFile, previous);
    if (!kept) {
        *line = fail.arg(dbFile, QStringLiteral("%1 not kept as %2").arg(dbFile, previous));
        QFile::remove(temp);
        return false;
    }
    QString error;
    if (!DatabaseFiles::replace(temp, dbFile, &error)) {
        *line = fail.arg(dbFile, QStringLiteral("rename %1: %2").arg(temp, error));
        QFile::remove(temp);
        QFile::remove(previous);
        return false;
    }
    QString reason;
    if (!CZURVDatabase::checkRestoredDatabase(host, dbFile, login, password, &reason)) {
        // With no earlier database, undoing the swap means removing the refused file. If putting
        // the previous one back fails, it is left under its second name.
        const bool back = hadLive ? DatabaseFiles::replace(previous, dbFile, &error) : QFile::remove(dbFile);
        *line = fail.arg(dbFile, QStringLiteral("restored database refused: %1; previous database %2")
                                     .arg(reason, back ? QStringLiteral("put back") : QStringLiteral("NOT put back")));
        return false;
    }
    // Removed only now that the check has passed; until here it is the way back.
    QFile::remove(previous);
    *line = QStringLiteral("Database restore [%1] - OK").arg(dbFile);
    return true;
}
