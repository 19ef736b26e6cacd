// Restore of a backup into the live database through a temporary file, and the regeneration of
// a missing database from the built-in empty backup.
#include "czurvdatabase.h"

#include "log/onepassargs.h"
#include "databasefiles.h"
#include "fbrequests.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QResource>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString swapName(const QString& live, const QString& fdbReplacement, const QString& plainSuffix)
{
    QString name = live;
    if (live.contains(QLatin1String(".fdb"), Qt::CaseInsensitive))
        name.replace(QLatin1String(".fdb"), fdbReplacement, Qt::CaseInsensitive);
    else
        name += plainSuffix; // without ".fdb" the replacement would name the live file itself
    return name == live ? QString() : name;
}

// The file a client's listed name stands for.
QString clientBackupPath(const QString& dir, const QString& filename)
{
    return dir + QLatin1Char('/')
        + (filename.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive)
               ? QString(filename).replace(QLatin1String(".xz"), QLatin1String(".fbk.xz"))
               : filename + QStringLiteral(".fbk"));
}

// A fault injection that only the tests set: the swap waits this long between keeping the old
// copy and renaming the restored file, so that a test can end the collector there.
const char* const SwapDelayVariable = "ZEDI_TEST_RESTORE_SWAP_DELAY_MS";

} // namespace

void CZURVDatabase::delaySwapForTests(const QString& prefix)
{
    const int ms = qEnvironmentVariableIntValue(SwapDelayVariable);
    if (ms <= 0)
        return;
    doLogMsg(0, prefix + QStringLiteral("rename delayed by %1 ms (%2, set by a test)").arg(ms).arg(QLatin1String(SwapDelayVariable)));
    sleepMs(ms);
}

bool CZURVDatabase::isLocalServer(const QString& server)
{
    // Firebird's "host/port" form: the port names another server of the same host.
    const QString host = server.section(QLatin1Char('/'), 0, 0).trimmed();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
}

QString CZURVDatabase::restoreTempName(const QString& live)
{
    return swapName(live, QStringLiteral("_tmp.fdb"), QStringLiteral(".tmp"));
}

QString CZURVDatabase::restoreOldName(const QString& live)
{
    return swapName(live, QStringLiteral("_old.fdb"), QStringLiteral(".old"));
}

// Runs work on a connection of its own to the file, closed and removed afterwards; a file that
// does not open is said in the reason, with the given prefix.
bool CZURVDatabase::onOwnConnection(const QString& connectionPrefix, const QString& host, const QString& file,
                                    const QString& user, const QString& password, QString* reason,
                                    const QString& openFailurePrefix, const std::function<bool(QSqlDatabase&)>& work)
{
    static QAtomicInt serial;
    const QString name = connectionPrefix + QString::number(serial.fetchAndAddRelaxed(1));
    bool ok = false;
    bool closed = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setHostName(host);
        db.setDatabaseName(file);
        db.setUserName(user);
        db.setPassword(password);
        QString error;
        bool left = false;
        if (!attachBounded(db, AnswerBoundMs, &error, &left)) {
            *reason = openFailurePrefix + error;
            // An attach left to its thread keeps its name registered, as a detach does.
            closed = !left;
        } else {
            ok = work(db);
            closed = detachBounded(db, DetachBoundMs);
        }
    }
    // A detach left to the engine keeps its name (never used again) registered.
    if (closed)
        QSqlDatabase::removeDatabase(name);
    return ok;
}

bool CZURVDatabase::checkRestoredDatabase(const QString& host, const QString& file, const QString& user,
                                          const QString& password, QString* reason)
{
    return onOwnConnection(QStringLiteral("REZE_RESTORE_CHECK_"), host, file, user, password, reason,
                           QStringLiteral("does not open: "), [reason](QSqlDatabase& db) {
                               int tables = -1;
                               QSqlQuery q(db);
                               if (q.exec(QStringLiteral("select count(*) from rdb$relations where "
                                                         "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"))
                                   && q.next())
                                   tables = q.value(0).toInt();
                               const bool ok = tables >= KnownTableCount;
                               if (!ok)
                                   *reason = QStringLiteral("%1 tables, at least %2 expected")
                                                 .arg(tables)
                                                 .arg(int(KnownTableCount));
                               return ok;
                           });
}

int CZURVDatabase::hostTimeZoneHours()
{
    return QDateTime::currentDateTime().offsetFromUtc() / 3600;
}

bool CZURVDatabase::setCreatedDatabaseTimeZone(const QString& host, const QString& file, const QString& user,
                                               const QString& password, QString* reason)
{
    return onOwnConnection(QStringLiteral("REZE_CREATED_"), host, file, user, password, reason, QString(),
                           [reason](QSqlDatabase& db) {
                               QSqlQuery q(db);
                               q.prepare(QStringLiteral(
                                   "update db_options set int_value = ? where option_name = 'TIMEZONE_DIFF'"));
                               q.addBindValue(hostTimeZoneHours());
                               if (!q.exec()) {
                                   *reason = q.lastError().text();
                                   return false;
                               }
                               if (q.numRowsAffected() != 1) {
                                   *reason = QStringLiteral("no TIMEZONE_DIFF option");
                                   return false;
                               }
                               return true;
                           });
}

void CZURVDatabase::setRegeneration(int state, int stage)
{
    m_status.state = state;
    m_status.regenerationStage = quint8(stage);
    emit statusChanged(m_status);
}

QString CZURVDatabase::restoreSourceProblem(const QString& path) const
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The names the collector gives its backups and safety copies (packed: ".fbk.xz").
    static const QRegularExpression names(QStringLiteral("^reze(\\d{14}|_pre-restore_\\d{14}(_\\d+)?)\\.fbk(\\.xz)?$"));
    if (!names.match(name).hasMatch())
        return QStringLiteral("not a backup name of this database");
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("no such backup");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QByteArray head = file.read(6);
    // gbak's first record (the backup format attribute) or the xz stream header.
    const bool packed = name.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive);
    const bool known = packed ? head == QByteArray("\xFD" "7zXZ\0", 6) : head.startsWith(QByteArray("\x00\x02\x04", 3));
    return known ? QString() : QStringLiteral("not a database backup");
}

QString CZURVDatabase::restoreLimitProblem(const QString& client)
{
    if (m_lastClientRestore.isValid() && m_lastClientRestore.elapsed() < m_restoreIntervalMs)
        return QStringLiteral("the previous one started %1 s ago (at most one in %2 s)")
            .arg(m_lastClientRestore.elapsed() / 1000)
            .arg(m_restoreIntervalMs / 1000);
    const qint64 clientInterval = qint64(m_restoreIntervalMs) * ClientRestoreIntervals;
    for (auto it = m_clientRestores.begin(); it != m_clientRestores.end();) {
        if (it->elapsed() >= clientInterval)
            it = m_clientRestores.erase(it);
        else
            ++it;
    }
    if (!client.isEmpty() && m_clientRestores.contains(client))
        return OnePass(QStringLiteral("%1 started one %2 s ago (at most one in %3 s from one client)"), client,
                       m_clientRestores.value(client).elapsed() / 1000, clientInterval / 1000);
    return QString();
}

void CZURVDatabase::countRestoreStart(const QString& client)
{
    m_lastClientRestore.start();
    if (!client.isEmpty())
        m_clientRestores[client].start();
}

void CZURVDatabase::StartRestoreRequest(QString filename, QString client)
{
    const bool fullPath = filename.contains(QLatin1Char('/'));
    // A client name is a listed name; full paths come only from the collector's own jobs.
    if (fullPath && QDir::cleanPath(QFileInfo(filename).absolutePath()) != backupDirectory()) {
        emit restoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
        return;
    }
    if (!isLocalServer(m_db->hostName())) {
        doLogMsg(0, QStringLiteral("Database restore refused: the database [%1] is not local").arg(m_db->hostName()));
        emit restoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
        return;
    }
    const QString live = m_db->databaseName();
    const QString temp = restoreTempName(live);
    if (temp.isEmpty() || restoreOldName(live).isEmpty() || backupDirectory().isEmpty()) {
        doLogMsg(0, QStringLiteral("Database restore refused: no usable temporary name for [%1]").arg(live));
        emit restoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
        return;
    }
    // Stage 5 is a restore's own archive being unpacked: only its end calls in then (a full path).
    if (m_status.state == 2 && (m_status.regenerationStage != 5 || !fullPath)) {
        if (m_restoreRequest)
            emit restoreProcessStatus(m_restoreRequest->backupFile, P3Protocol::dbStAlreadyRunning);
        else
            emit restoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
        return;
    }
    if (m_restoreRequest) {
        emit restoreProcessStatus(m_restoreRequest->backupFile, P3Protocol::dbStAlreadyRunning);
        return;
    }
    if (!m_pendingRestore.isEmpty()) {
        emit restoreProcessStatus(m_pendingRestore, P3Protocol::dbStAlreadyRunning);
        return;
    }
    // A client's name must stand for a backup of this database before anything is done for it:
    // a missing or foreign file costs no safety copy and no turn of the limit.
    if (!fullPath && !m_preRestoreTaken) {
        const QString source = clientBackupPath(backupDirectory(), filename);
        const QString problem = restoreSourceProblem(source);
        if (!problem.isEmpty()) {
            doLogMsg(0, QStringLiteral("Database restore from [%1] refused: %2").arg(source, problem));
            emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
            return;
        }
    }
    // Checked once per restore: not again when its archive has been unpacked.
    if (!m_preRestoreTaken && m_status.state != 2) {
        // The safety backup, the restored file and the copy of the live one all need room.
        const QString problem = restoreSpaceProblem();
        if (!problem.isEmpty()) {
            const QString source = fullPath ? filename : clientBackupPath(backupDirectory(), filename);
            doLogMsg(0, QStringLiteral("Database restore from [%1] refused: %2").arg(source, problem));
            emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
            return;
        }
    }
    // A client's restore replaces rows written since that backup: keep them in a safety backup
    // first. The collector's own jobs (full paths) restore what they have just made.
    if (!fullPath && !m_preRestoreTaken) {
        startPreRestoreBackup(filename, client);
        return;
    }
    m_preRestoreTaken = false;
    if (filename.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive)) {
        setRegeneration(2, 5);
        StartArchiveRequest(fullPath ? filename
                                     : backupDirectory() + QLatin1Char('/')
                                           + QString(filename).replace(QLatin1String(".xz"), QLatin1String(".fbk.xz")));
        return;
    }
    setRegeneration(2, 1);
    const QString source = fullPath ? filename : backupDirectory() + QLatin1Char('/') + filename + QStringLiteral(".fbk");
    m_restoreRequest = new QFBRestoreRequestExt(this, m_db->hostName(), temp, m_db->userName(), m_db->password());
    m_restoreRequest->backupFile = source;
    m_restoreRequest->removeBackupFile = false;
    m_restoreRequest->replaceDatabase = true;
    connect(m_restoreRequest, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
    connect(m_restoreRequest, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::RestoreFinished);
    if (m_restoreRequest->start(1000)) {
        m_restoreRunning = true;
        doLogMsg(0, QStringLiteral("Start database restore from file [%1] - OK").arg(source));
        emit restoreProcessStatus(source, P3Protocol::dbStStarted);
    } else {
        doLogMsg(0, QStringLiteral("Start database restore from file [%1] - FAIL").arg(source));
        delete m_restoreRequest;
        m_restoreRequest = nullptr;
        setRegeneration(0, 0);
        emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
    }
}

QString CZURVDatabase::restoreSpaceProblem()
{
    const QString live = m_db->databaseName();
    const qint64 size = QFileInfo(live).size();
    for (const QString& dir : {QFileInfo(live).absolutePath(), backupDirectory()}) {
        QString error;
        const qint64 free = DatabaseFiles::freeBytes(dir, &error);
        if (free < 0)
            return QStringLiteral("free space in [%1] unknown (%2)").arg(dir, error);
        if (free < 2 * size)
            return OnePass(QStringLiteral("%1 bytes free in [%2], twice the database's %3 bytes needed"), free, dir,
                           size);
    }
    return QString();
}

void CZURVDatabase::startPreRestoreBackup(const QString& filename, const QString& client)
{
    const QString source = clientBackupPath(backupDirectory(), filename);
    if (m_backupRequest) {
        doLogMsg(0, QStringLiteral("Database restore from [%1] refused: a backup is running").arg(source));
        emit restoreProcessStatus(source, P3Protocol::dbStAlreadyRunning);
        return;
    }
    // A peer repeating restores would swap the database and add a safety backup each time.
    const QString limit = restoreLimitProblem(client);
    if (!limit.isEmpty()) {
        doLogMsg(0, QStringLiteral("Database restore from [%1] refused: %2").arg(source, limit));
        emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
        return;
    }
    // No count of copies refuses a restore: what the keeping rule lets go goes first.
    pruneSafetyBackups(baseName(filename));
    // The packer unpacks an archive first: it must be free then.
    if (filename.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive) && m_archiveRequest) {
        doLogMsg(0, QStringLiteral("Database restore from [%1] refused: the packer is busy").arg(source));
        emit restoreProcessStatus(source, P3Protocol::dbStAlreadyRunning);
        return;
    }
    if (m_status.state != 0) {
        // A database that does not open cannot be backed up; the restore is its way back.
        doLogMsg(0, QStringLiteral("Database restore from [%1] without a safety backup: the database is not connected").arg(source));
        m_preRestoreTaken = true;
        StartRestoreRequest(filename);
        m_preRestoreTaken = false;
        if (m_restoreRequest || m_status.state == 2)
            countRestoreStart(client);
        return;
    }
    const QString file = createSafetyBackupFile();
    if (file.isEmpty()) {
        doLogMsg(0, QStringLiteral("Database restore from [%1] refused: no safety backup file").arg(source));
        emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
        return;
    }
    m_backupRequest = new QFBBackupRequestExt(this, m_db->hostName(), m_db->databaseName(), m_db->userName(), m_db->password());
    m_backupRequest->backupFile = file;
    m_backupRequest->writeUnderPartName();
    m_backupRequest->op = P3Protocol::dbOpRestore;
    m_backupRequest->cleanupFiles << m_backupRequest->partFile;
    m_pendingRestore = filename;
    connect(m_backupRequest, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
    connect(m_backupRequest, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::PreRestoreBackupFinished);
    if (m_backupRequest->start(1000)) {
        countRestoreStart(client);
        doLogMsg(0, QStringLiteral("Start pre-restore backup to file [%1] - OK").arg(QFileInfo(file).fileName()));
        return;
    }
    doLogMsg(0, QStringLiteral("Start pre-restore backup to file [%1] - FAIL").arg(QFileInfo(file).fileName()));
    const QString part = m_backupRequest->partFile;
    delete m_backupRequest;
    m_backupRequest = nullptr;
    m_pendingRestore.clear();
    QFile::remove(part);
    emit restoreProcessStatus(source, P3Protocol::dbStStartFailed);
}

void CZURVDatabase::PreRestoreBackupFinished()
{
    QFBBackupRequestExt* request = m_backupRequest;
    if (!request)
        return;
    m_backupRequest = nullptr;
    const QString file = request->backupFile;
    const QString filename = m_pendingRestore;
    m_pendingRestore.clear();
    const bool ok = placedBackup(request);
    request->cleanupFiles.clear();
    request->deleteLater();
    if (!ok) {
        doLogMsg(0,
                 OnePass(QStringLiteral("Pre-restore backup [%1] - FAIL[%2]: restore of [%3] not started"),
                         QFileInfo(file).fileName(), request->process.exitCode(), filename));
        emit restoreProcessStatus(filename, P3Protocol::dbStStartFailed);
        return;
    }
    protectFile(file);
    doLogMsg(0, QStringLiteral("Pre-restore backup [%1] - OK").arg(QFileInfo(file).fileName()));
    if (updateNewestBackupTime())
        emit statusChanged(m_status);
    // Only once a new copy exists, and never the one about to be restored from.
    pruneSafetyBackups(baseName(filename));
    m_preRestoreTaken = true;
    StartRestoreRequest(filename);
    m_preRestoreTaken = false;
    // Packed once the restore no longer needs the packer for its own archive.
    m_pendingPacks << file;
    startPendingPack();
}

void CZURVDatabase::RestoreFinished()
{
    QFBRestoreRequestExt* request = m_restoreRequest;
    if (!request)
        return;
    const QString source = request->backupFile;
    const QString target = request->databaseFile;
    const QString live = m_db->databaseName();
    const QString line = QStringLiteral("Database restore from [%1] to [%2] - ").arg(source, target);
    const bool ok = request->process.exitStatus() == QProcess::NormalExit && request->process.exitCode() == 0;
    m_restoreRunning = false;
    if (!ok) {
        doLogMsg(0, line + QStringLiteral("FAIL[%1]").arg(request->process.exitCode()));
        setRegeneration(0, 0);
        emit restoreProcessStatus(source, P3Protocol::dbStFinishedWithErrors);
    } else {
        doLogMsg(0, line + QStringLiteral("OK"));
        if (m_status.state == 2) {
            if (target == live) {
                // Only the regeneration from the built-in backup restores onto the live name.
                QString reason;
                const bool zoned = setCreatedDatabaseTimeZone(m_db->hostName(), live, m_db->userName(),
                                                              m_db->password(), &reason);
                doLogMsg(0, QStringLiteral("Set TIMEZONE_DIFF of the new database to %1 - %2")
                                .arg(hostTimeZoneHours())
                                .arg(zoned ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(reason)));
                emit restoreProcessStatus(source, P3Protocol::dbStFinishedOk);
                setDisconnected();
            } else {
                const QString prefix = QStringLiteral("Database restore: ");
                const QString old = restoreOldName(live);
                m_status.regenerationStage = 2;
                emit statusChanged(m_status);
                if (m_db->isOpen()) {
                    int count = disconnectOtherAttachments(true);
                    if (count > 0) {
                        doLogMsg(0, prefix + QStringLiteral("bad clients connected - %1").arg(count));
                        for (int k = 1; k <= 20 && count != 0; ++k) {
                            sleepMs(20);
                            QCoreApplication::processEvents();
                            count = disconnectOtherAttachments(true);
                            doLogMsg(0, prefix + QStringLiteral("bad clients connected - %1, wait #%2").arg(count).arg(k));
                        }
                    }
                    doLogMsg(0, prefix + QStringLiteral("forcibly disconnected %1 bad clients").arg(disconnectOtherAttachments(false)));
                    doLogMsg(0, prefix + QStringLiteral("disconnecting from database"));
                    closeConnection();
                }
                QFile::remove(old);
                // QFile::copy writes a file without a name and names it once complete: a cut copy
                // never has the old copy's name.
                const bool copied = QFile::copy(live, old);
                doLogMsg(0, prefix + QStringLiteral("copy %1 to %2 - %3").arg(live, old, copied ? QStringLiteral("OK") : QStringLiteral("FAIL")));
                bool renamed = false;
                if (copied) {
                    delaySwapForTests(prefix);
                    // The restored file replaces the live one in one step: the live name holds
                    // the old database or the restored one at every moment. (Removing the live
                    // file first left none to a collector ended in between.)
                    QString error;
                    renamed = DatabaseFiles::replace(target, live, &error);
                    doLogMsg(0, prefix + QStringLiteral("rename %1 to %2 - %3").arg(target, live, renamed ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(error)));
                    if (!renamed) {
                        // The live file is as it was: its copy is not needed.
                        const bool removed = QFile::remove(old);
                        doLogMsg(0, prefix + QStringLiteral("remove %1 - %2").arg(old, removed ? QStringLiteral("OK") : QStringLiteral("FAIL")));
                    }
                }
                // Without a copy the live file stays as it is: the swap stops here.
                m_status.regenerationStage = 3;
                emit statusChanged(m_status);
                m_status.regenerationStage = 4;
                emit statusChanged(m_status);
                m_status.regenerationStage = 0;
                bool reopened = open();
                QString reason;
                if (renamed && reopened
                    && !checkRestoredDatabase(m_db->hostName(), live, m_db->userName(), m_db->password(), &reason)) {
                    reopened = false;
                    doLogMsg(0, prefix + QStringLiteral("restored database refused: %1").arg(reason));
                } else if (renamed && !reopened) {
                    doLogMsg(0, prefix + QStringLiteral("restored database does not open: %1").arg(m_db->lastError().text()));
                }
                if (renamed && !reopened) {
                    // The swapped-out file is still here: put it back rather than run without data.
                    closeConnection();
                    QString error;
                    const bool back = DatabaseFiles::replace(old, live, &error);
                    doLogMsg(0, prefix + QStringLiteral("rename %1 to %2 - %3").arg(old, live, back ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(error)));
                    renamed = false;
                    reopened = back && open();
                }
                if (renamed && reopened) {
                    const bool removed = QFile::remove(old);
                    doLogMsg(0, prefix + QStringLiteral("remove %1 - %2").arg(old, removed ? QStringLiteral("OK") : QStringLiteral("FAIL")));
                    emit restoreProcessStatus(source, P3Protocol::dbStFinishedOk);
                } else {
                    emit restoreProcessStatus(source, P3Protocol::dbStFinishedWithErrors);
                    if (!reopened)
                        setDisconnected();
                    else
                        emit statusChanged(m_status);
                }
            }
            StartStatisticRequest();
        }
    }
    request->deleteLater();
    m_restoreRequest = nullptr;
}

void CZURVDatabase::regenerateDatabase()
{
    if (m_restoreRequest) {
        doLogMsg(0, QStringLiteral("ERROR: Cannot start new database generation - restore process is already running"));
        return;
    }
    const QString live = m_db->databaseName();
    const QString dir = QFileInfo(live).absoluteDir().canonicalPath();
    const QString path = dir + QStringLiteral("/REZE.fbk");
    QResource resource(QStringLiteral(":/DB/REZE.fbk"));
    QFile out(path);
    if (dir.isEmpty() || !live.contains(QLatin1Char('/')) || !resource.isValid()
        || (QFile::remove(path), !out.open(QIODevice::WriteOnly))) {
        doLogMsg(0, QStringLiteral("Extract database backup from resourse to file [%1] - FAIL").arg(path));
        return;
    }
    QFile in(QStringLiteral(":/DB/REZE.fbk"));
    in.open(QIODevice::ReadOnly);
    out.write(in.readAll());
    out.close();
    doLogMsg(0, QStringLiteral("Extract database backup from resourse to file [%1] - OK").arg(path));
    setRegeneration(2, 1);
    m_restoreRequest = new QFBRestoreRequestExt(this, m_db->hostName(), live, m_db->userName(), m_db->password());
    m_restoreRequest->backupFile = path;
    m_restoreRequest->removeBackupFile = true;
    m_restoreRequest->replaceDatabase = false;
    connect(m_restoreRequest, &QFBCustomRequestExt::logmsg, this, &CZURVDatabase::doLogMsg);
    connect(m_restoreRequest, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::RestoreFinished);
    if (m_restoreRequest->start(1000)) {
        doLogMsg(0, QStringLiteral("Start database restore empty from file [%1] - OK").arg(path));
    } else {
        doLogMsg(0, QStringLiteral("Start database restore empty from file [%1] - FAIL").arg(path));
        delete m_restoreRequest;
        m_restoreRequest = nullptr;
        m_status.state = 1;
        emit statusChanged(m_status);
    }
}
