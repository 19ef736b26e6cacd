// Maintenance settings, the scheduler tick, statistics, sweep, event-log cleanup and the purge
// of other attachments.
#include "czurvdatabase.h"
#include "fbrequests.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimerEvent>

// Runs the timed upkeep of the database on the object's own timers. A scheduler tick compares one
// moment with m_schedule and starts whatever is due; cleanup is only signalled from there, so the
// receiver of the signal decides when StartCleanupRequest runs. loadMaintenanceSettings fills
// m_schedule from the option rows and has to run before ticks can follow those options. Statistics
// and log cleanup run as SQL inside the call, whereas a sweep runs in a separate process whose end
// arrives in SweepFinished. Statistics, sweep and cleanup refuse to start unless m_status.state is
// 0.
void CZURVDatabase::timerEvent(QTimerEvent* event)
{
    // Tested before the scheduler switch, so attach ticks are still served when m_schedulerOn is
    // false.
    if (event->timerId() == m_attachTimerId) {
        attachTick();
        return;
    }
    if (!m_schedulerOn || event->timerId() != m_schedulerTimerId) {
        QObject::timerEvent(event);
        return;
    }
    schedulerTick();
}

// The four checks are independent, so several jobs can start in one tick, in the order statistic,
// backup, sweep, cleanup.
void CZURVDatabase::schedulerTick()
{
    // Taken once, so that all four checks judge the same moment. A set m_clock replaces the system
    // time.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    if (m_schedule.isStatisticDue(now)) {
        doLogMsg(1, QStringLiteral("Scheduler: Time2Statistic"));
        StartStatisticRequest();
    }
    if (m_schedule.isBackupDue(now)) {
        doLogMsg(0, QStringLiteral("Scheduler: Time2Backup"));
        StartBackupRequest(P3Protocol::dbOpBackup, true);
    }
    if (m_schedule.isSweepDue(now)) {
        doLogMsg(0, QStringLiteral("Scheduler: Time2Sweep"));
        startSweepRequest();
    }
    if (m_schedule.isCleanupDue(now)) {
        doLogMsg(0, QStringLiteral("Scheduler: Time2Cleanup"));
        emit serviceRequired_Cleanup();
    }
}

// Rebuilds the whole schedule from db_options and may be called repeatedly: saveDBOption calls it
// after each stored option so that the new value takes effect at once.
void CZURVDatabase::loadMaintenanceSettings()
{
    // With the scheduler off nothing below runs, so the backup directory, remote path and counts
    // keep their earlier values too.
    if (!m_schedulerOn)
        return;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    int period = 0;
    const bool periodRead = getIntOption(QStringLiteral("DB_STATISTIC_PERIOD"), &period);
    if (!periodRead)
        period = 10;
    // A negative stored period becomes 0 before the unsigned cast; -5 would otherwise turn into
    // 65531 minutes.
    m_schedule.statisticPeriod = quint16(qMax(period, 0));
    // The statistic period counts from this load, not from a stored date, so saving any option
    // through saveDBOption starts the wait again.
    m_schedule.lastStatistic = now.toMSecsSinceEpoch();
    doLogMsg(0, QStringLiteral("Statistic period %1 minutes selected from %2")
                    .arg(m_schedule.statisticPeriod).arg(periodRead ? QStringLiteral("db") : QStringLiteral("defs")));
    const QString live = m_db->databaseName();
    if (!live.contains(QLatin1Char('/'))) {
        // Without a folder the backups would land at the file-system root.
        doLogMsg(0, QStringLiteral("Backup directory refused: database path [%1] names no directory").arg(live));
        setBackupDirectory(QString());
    } else {
        // canonicalPath resolves links and is empty for a folder that does not exist. That case
        // must stay empty, since appending to it would give "/backup" at the root. For
        // /data/db/live.fdb without links the result is /data/db/backup.
        const QString dir = QFileInfo(live).absoluteDir().canonicalPath();
        setBackupDirectory(dir.isEmpty() ? QString() : dir + QStringLiteral("/backup"));
        doLogMsg(0, QStringLiteral("Backup files will be saved locally in [%1]").arg(backupDirectory()));
    }

    QString archive;
    // Cleared first, so an option that was removed or is now refused switches remote copying off
    // instead of leaving the previous folder in force.
    m_remoteCopyPath.clear();
    if (getStrOption(QStringLiteral("DB_ARCHIVE_PATH"), &archive) && !archive.trimmed().isEmpty()) {
        // The option can be written by a peer: only a folder under the configured root is taken.
        const QString problem = archivePathProblem(archive.trimmed(), m_archiveRoot);
        if (problem.isEmpty()) {
            // The resolved folder is stored rather than the option's text, so later use does not
            // go through the links the option named.
            m_remoteCopyPath = QFileInfo(archive.trimmed()).canonicalFilePath();
            protectDirectory(m_remoteCopyPath);
        } else {
            doLogMsg(0, QStringLiteral("Remote path [%1] refused: %2").arg(archive, problem));
        }
    }
    if (m_remoteCopyPath.isEmpty())
        doLogMsg(0, QStringLiteral("Backup files will NOT be copied to remote path"));
    else
        doLogMsg(0, QStringLiteral("Backup files will be copied to remote path [%1]").arg(m_remoteCopyPath));

    // Ties an option row to its log name and its schedule entry. The row's text holds the period
    // and its date column holds the last run.
    struct EntryOption { const char* option; const char* name; ScheduleEntry* target; };
    const EntryOption entries[] = {{"DB_BACKUP_PERIOD", "backup", &m_schedule.backup},
                                   {"DB_SWEEP_PERIOD", "sweep", &m_schedule.sweep},
                                   {"DB_LOGCLEANUP_PERIOD", "cleanup", &m_schedule.cleanup}};
    ScheduleEntry work;
    for (const EntryOption& e : entries) {
        // work is shared by all turns of the loop, so it is first set to what an empty text parses
        // to. Those values are the "defs" of the log line, and they stay when the option has no
        // text.
        parseScheduleEntry(QString(), work);
        QString text;
        if (getStrOption(QLatin1String(e.option), &text)) {
            parseScheduleEntry(text, work);
            QDateTime last;
            // A null date, which saveDBOption leaves after a new backup or sweep period, fails
            // here and lastRun stays as the parser left it.
            if (getDateOption(QLatin1String(e.option), &last) && last.isValid())
                work.lastRun = last.toMSecsSinceEpoch();
            doLogMsg(0, QStringLiteral("Set %1 period [%2] from db").arg(QLatin1String(e.name), scheduleEntryText(work)));
        } else {
            doLogMsg(0, QStringLiteral("Set %1 period [%2] from defs").arg(QLatin1String(e.name), scheduleEntryText(work)));
        }
        *e.target = work;
    }

    // Reads a count with two fallbacks: a missing value or one under 1 takes def, then anything
    // under min is raised to min. With def 30 and a min of 7, a stored 0 gives 30, 3 gives 7 and
    // 12 stays 12. The log names the source that won.
    auto count = [this](const char* option, const char* line, int def, int min) {
        int v = 0;
        const bool read = getIntOption(QLatin1String(option), &v) && v >= 1;
        int value = read ? v : def;
        QString from = read ? QStringLiteral("db") : QStringLiteral("defs");
        if (value < min) {
            // A value stored below the bound (by an older collector or by hand) is not obeyed.
            value = min;
            from = QStringLiteral("minimum");
        }
        doLogMsg(0, QString::fromLatin1(line).arg(value).arg(from));
        return quint16(value);
    };
    m_schedule.logKeepDays = count("DB_LOGCLEANUP_DAYS", "Cleanup %1 days selected from %2", 31, MinLogCleanupDays);
    m_backupCount = count("DB_BACKUP_COUNT", "Backup files %1 selected from %2", 30, MinBackupCount);
    m_archiveCount = count("DB_ARCHIVE_COUNT", "Backup archive files %1 selected from %2", 30, MinArchiveCount);
    // The schedule holds its own copies of the counts and paths, so they must be refreshed here,
    // after the members have their final values.
    m_schedule.backupCount = m_backupCount;
    m_schedule.archiveCount = m_archiveCount;
    m_schedule.backupDirectory = backupDirectory();
    m_schedule.remoteCopyPath = m_remoteCopyPath;
    updateNewestBackupTime();
}


// Returns an empty string when the path is acceptable and otherwise the reason for refusal. An
// empty path is acceptable and means no remote copy. Both the loading of settings and
// optionValueProblem use it, so the two apply the same rule.
QString CZURVDatabase::archivePathProblem(const QString& path, const QString& archiveRoot)
{
    if (path.isEmpty())
        return QString();
    // Without a configured root every non-empty path is refused, so remote copies need the local
    // setting as well as the database option.
    if (archiveRoot.isEmpty())
        return QStringLiteral("archive copies are off (MAIN/ArchiveRoot is not set)");
    // canonicalFilePath is empty for a path that does not exist, so a missing root is caught
    // before it is used as a prefix.
    const QString root = QFileInfo(archiveRoot).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(archiveRoot).isDir())
        return QStringLiteral("MAIN/ArchiveRoot [%1] is not an existing folder").arg(archiveRoot);
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isDir())
        return QStringLiteral("not an existing absolute folder");
    // Links are followed: only where the copies really land counts.
    const QString real = info.canonicalFilePath();
    // The slash keeps sibling folders out: with root /srv/arch, /srv/arch/a passes and
    // /srv/archive does not. The root itself is allowed.
    if (real != root && !real.startsWith(root + QLatin1Char('/')))
        return QStringLiteral("not under MAIN/ArchiveRoot [%1]").arg(root);
    return QString();
}

// Returns the reason a value must not be stored, or an empty string. Options not named here pass
// unchecked. It refuses low counts that loadMaintenanceSettings would raise to the minimum.
QString CZURVDatabase::optionValueProblem(const QString& name, const QString& value) const
{
    // Text that is not a whole number gets the same refusal as a number that is too small.
    auto atLeast = [&](int min) {
        bool ok = false;
        const int v = value.trimmed().toInt(&ok);
        return ok && v >= min ? QString() : QStringLiteral("value [%1] below the minimum %2").arg(value, QString::number(min));
    };
    if (name == QLatin1String("DB_BACKUP_COUNT"))
        return atLeast(MinBackupCount);
    // The packed copies are what the archive folder and a remote copy keep of older states.
    if (name == QLatin1String("DB_ARCHIVE_COUNT"))
        return atLeast(MinArchiveCount);
    if (name == QLatin1String("DB_LOGCLEANUP_DAYS"))
        return atLeast(MinLogCleanupDays);
    if (name == QLatin1String("DB_ARCHIVE_PATH"))
        return archivePathProblem(value.trimmed(), m_archiveRoot);
    return QString();
}

// The list is never empty: the default comes first, then the distinct names from the table. With
// default "a" and rows "a", "" and "b" the result is "a", "b".
QStringList CZURVDatabase::snmpReadCommunities()
{
    QStringList list;
    QString def;
    // getStrOption opens and ends its own transaction, so it is called before the one started
    // below.
    list << (getStrOption(QStringLiteral("SNMP_DEFAULT_COMMUNITY"), &def) && !def.isEmpty() ? def : QStringLiteral("tuxedo"));
    // A failed transaction or query is not reported to the caller, who then gets the default
    // alone.
    if (!tr_st())
        return list;
    if (QSqlQuery* q = execQuery(QStringLiteral("select distinct comunity from tb_snmp_comunity where comunity is not null"))) {
        while (q->next()) {
            const QString c = q->value(0).toString();
            if (!c.isEmpty() && !list.contains(c))
                list << c;
        }
        q->finish();
        delete q;
    }
    tr_co();
    return list;
}

// Works synchronously: m_status is filled and statusChanged emitted before the call returns. On a
// failed query m_status is left untouched and no signal is sent.
void CZURVDatabase::StartStatisticRequest()
{
    doLogMsg(0, QStringLiteral("%1. Thread %2.").arg(QStringLiteral("StartStatisticRequest"), currentThreadIdText()));
    // The state is tested first, so no transaction is opened when the request is refused.
    if (m_status.state != 0 || !tr_st())
        return;
    QSqlQuery* query = execQuery(QStringLiteral("select * from MON$DATABASE"));
    if (!query) {
        doLogMsg(4, QStringLiteral("Start database statistic request - FAIL [%1]").arg(m_lastError.text()));
        tr_ro();
        return;
    }
    query->next();
    doLogMsg(4, QStringLiteral("Start database statistic request - OK"));
    const QSqlRecord record = query->record();
    // Columns are looked up by name because the set in MON$DATABASE depends on the server version.
    // A missing one gives an invalid QVariant, which reads as 0 or empty text.
    auto column = [&](const char* name) {
        const int i = record.indexOf(QLatin1String(name));
        return i < 0 ? QVariant() : query->value(i);
    };
    SDatabaseStatus& s = m_status;
    s.databaseName = column("MON$DATABASE_NAME").toString().trimmed();
    s.shutdownMode = column("MON$SHUTDOWN_MODE").toUInt();
    const QDateTime created = column("MON$CREATION_DATE").toDateTime();
    s.creationMoment = created.isValid() ? created.toMSecsSinceEpoch() : 0;
    s.pageSize = column("MON$PAGE_SIZE").toULongLong();
    s.pages = column("MON$PAGES").toULongLong();
    s.oldestTransaction = column("MON$OLDEST_TRANSACTION").toULongLong();
    s.oldestActive = column("MON$OLDEST_ACTIVE").toULongLong();
    s.nextTransaction = column("MON$NEXT_TRANSACTION").toULongLong() + 1;
    s.sqlDialect = column("MON$SQL_DIALECT").toUInt();
    s.sweepInterval = column("MON$SWEEP_INTERVAL").toUInt();
    s.forcedWrites = column("MON$FORCED_WRITES").toUInt();
    s.odsMajor = quint16(column("MON$ODS_MAJOR").toUInt());
    s.odsVersion = QStringLiteral("%1.%2").arg(s.odsMajor).arg(column("MON$ODS_MINOR").toString());
    // column() reads through this query, so it must not be called after this point.
    delete query;
    tr_co();
    // The thresholds lie 5000001 below the largest signed 64-bit and 32-bit integers; the wider
    // one applies from ODS 12 on.
    s.transactionLimitNear = s.odsMajor > 11 ? s.nextTransaction > 9223372036849775806ULL
                                             : s.nextTransaction > 2142483646ULL;
    // Logs only a wide gap: MON$NEXT_TRANSACTION 5199 is kept as 5200, and with an oldest active
    // of 4000 the line ends in (+1200).
    if (s.nextTransaction - s.oldestActive > 1000)
        doLogMsg(0, QStringLiteral("Trans: %1/%2/%3(+%4)")
                        .arg(s.oldestTransaction).arg(s.oldestActive).arg(s.nextTransaction)
                        .arg(s.nextTransaction - s.oldestActive));
    emit statusChanged(m_status);
}

void CZURVDatabase::StatisticFinished()
{
    QFBStatRequestExt* request = m_statisticRequest;
    if (!request)
        return;
    // Both tests are needed, because QProcess gives a meaningful exit code only after a normal
    // exit.
    if (request->process.exitStatus() != QProcess::NormalExit || request->process.exitCode() != 0) {
        doLogMsg(4, QStringLiteral("Database statistic - FAIL[%1]").arg(request->process.exitCode()));
    } else {
        doLogMsg(4, QStringLiteral("Database statistic - Received:"));
        // Every field from the header flags to the transaction-limit flag; state, stage and
        // activity stay this object's own.
        const SDatabaseStatus own = m_status;
        m_status = request->statistics;
        m_status.state = own.state;
        m_status.regenerationStage = own.regenerationStage;
        m_status.activityFlags = own.activityFlags;
        const SDatabaseStatus& s = m_status;
        doLogMsg(4, QStringLiteral("[nt=%1]").arg(s.nextTransaction));
        emit statusChanged(m_status);
    }
    request->deleteLater();
    m_statisticRequest = nullptr;
}

// Each outcome is reported through serviceProcessStatus, as there is no return value.
// m_sweepRequest doubles as the running mark, so a non-null pointer means a sweep is in progress.
void CZURVDatabase::startSweepRequest()
{
    doLogMsg(0, QStringLiteral("%1. Thread %2.").arg(QStringLiteral("startSweepRequest"), currentThreadIdText()));
    if (m_sweepRequest) {
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStAlreadyRunning);
        return;
    }
    if (m_status.state != 0) {
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStStartFailed);
        return;
    }
    m_sweepRequest = new QFBSweepRequestExt(this, m_db->hostName(), m_db->databaseName(), m_db->userName(), m_db->password());
    // Connected before the start, so that the end of even a very short run is not missed.
    connect(m_sweepRequest, &QFBCustomRequestExt::RequestFinished, this, &CZURVDatabase::SweepFinished);
    if (m_sweepRequest->start(1000)) {
        doLogMsg(1, QStringLiteral("Start database sweep request - OK"));
        // Set only after a successful start and taken back in SweepFinished; the failure branch
        // therefore has no flag to clear.
        setStatusFlag(2, true);
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStStarted);
    } else {
        doLogMsg(1, QStringLiteral("Start database sweep request - FAIL"));
        delete m_sweepRequest;
        m_sweepRequest = nullptr;
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStStartFailed);
    }
}

void CZURVDatabase::SweepFinished()
{
    QFBSweepRequestExt* request = m_sweepRequest;
    if (!request)
        return;
    if (request->process.exitStatus() != QProcess::NormalExit || request->process.exitCode() != 0) {
        doLogMsg(0, QStringLiteral("Database sweep - FAIL[%1]").arg(request->process.exitCode()));
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStFinishedWithErrors);
    } else {
        doLogMsg(0, QStringLiteral("Database sweep - OK"));
        emit serviceProcessStatus(QString(), P3Protocol::dbOpSweep, P3Protocol::dbStFinishedOk);
        // Sent only on success. It names the option whose date loadMaintenanceSettings reads as
        // the last sweep.
        emit serviceRequired_FixServiceMoment(QStringLiteral("DB_SWEEP_PERIOD"));
    }
    // This slot runs from the request's own signal, so the object may not be deleted directly
    // while it is still emitting.
    request->deleteLater();
    // Clearing the pointer is what lets the next sweep start.
    m_sweepRequest = nullptr;
    setStatusFlag(2, false);
    // A sweep can move the transaction counters, so they are read again, after failed runs too.
    StartStatisticRequest();
}

// Blocks until the procedure and its commit are done. Started is reported before the work, so
// StartFailed can still follow it when the statement fails.
void CZURVDatabase::StartCleanupRequest()
{
    doLogMsg(0, QStringLiteral("%1. Thread %2.").arg(QStringLiteral("StartCleanupRequest"), currentThreadIdText()));
    if (m_status.state != 0) {
        emit serviceProcessStatus(QString(), P3Protocol::dbOpEventLogCleanup, P3Protocol::dbStStartFailed);
        return;
    }
    doLogMsg(0, QStringLiteral("Start database cleanup request..."));
    emit serviceProcessStatus(QString(), P3Protocol::dbOpEventLogCleanup, P3Protocol::dbStStarted);
    // Deleting the rows of many days may take long on a large database: not cut short.
    Unbounded unbounded(this);
    if (tr_st()) {
        QVector<QVariant> binds{int(m_schedule.logKeepDays)};
        if (!execStatement(QStringLiteral("execute procedure del_log(?)"), &binds)) {
            doLogMsg(0, QStringLiteral("Start database cleanup request - FAIL [%1]").arg(m_lastError.text()));
            tr_ro();
            emit serviceProcessStatus(QString(), P3Protocol::dbOpEventLogCleanup, P3Protocol::dbStStartFailed);
            return;
        }
        if (tr_co()) {
            doLogMsg(0, QStringLiteral("Database cleanup - OK"));
            emit serviceProcessStatus(QString(), P3Protocol::dbOpEventLogCleanup, P3Protocol::dbStFinishedOk);
            emit serviceRequired_FixServiceMoment(QStringLiteral("DB_LOGCLEANUP_PERIOD"));
            return;
        }
    }
    // Reached when the transaction could not be started or the commit failed; a failed statement
    // has already returned above.
    doLogMsg(0, QStringLiteral("Database cleanup - FAIL"));
    emit serviceProcessStatus(QString(), P3Protocol::dbOpEventLogCleanup, P3Protocol::dbStFinishedWithErrors);
}

// Returns how many other attachments were counted before any removal, so the number is the same in
// both modes. 0 also stands for a failed transaction or query, and -1 for a count that gave no
// row.
int CZURVDatabase::disconnectOtherAttachments(bool countOnly)
{
    if (!tr_st())
        return 0;
    // System attachments (garbage collector, cache writer) are not clients and cannot be deleted.
    const QString others = QStringLiteral("from MON$ATTACHMENTS where MON$ATTACHMENT_ID not in "
                                          "(select current_connection from rdb$database) and MON$SYSTEM_FLAG = 0");
    QSqlQuery* query = execQuery(QStringLiteral("select count(MON$ATTACHMENT_ID) ") + others);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error disconnecting clients: %1").arg(m_lastError.text()));
        tr_ro();
        return 0;
    }
    const int count = query->next() ? query->value(0).toInt() : -1;
    delete query;
    // Runs in the transaction of the count. Firebird keeps one monitoring snapshot per
    // transaction, so both statements see the same attachments.
    if (!countOnly)
        execStatement(QStringLiteral("delete ") + others, nullptr);
    tr_co();
    return count;
}
