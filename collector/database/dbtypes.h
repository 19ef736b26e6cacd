#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// Database status of the collector, reported with every change; travels in queued signals.
struct SDatabaseStatus
{
    int state = 0;              // 0 connected, 1 disconnected, 2 regenerating
    quint8 regenerationStage = 0;
    quint32 headerFlags = 0;
    quint32 headerChecksum = 0;
    quint64 generation = 0;
    QString odsVersionText;
    quint64 oldestSnapshot = 0;
    quint32 bumpedTransaction = 0;
    quint32 sequenceNumber = 0;
    quint32 nextAttachmentId = 0;
    quint32 implementationId = 0;
    quint32 shadowCount = 0;
    quint32 pageBuffers = 0;
    quint32 nextHeaderPage = 0;
    quint32 databaseDialect = 0;
    QString creationDateText;
    QString attributesText;
    qint64 newestBackupMoment = 0; // ms since the epoch, 0 when none
    QString databaseName;
    quint32 shutdownMode = 0;
    qint64 creationMoment = 0;     // ms since the epoch
    quint64 pageSize = 0;
    quint64 pages = 0;
    quint64 oldestTransaction = 0;
    quint64 oldestActive = 0;
    quint64 nextTransaction = 0;
    quint32 sqlDialect = 0;
    quint32 sweepInterval = 0;
    quint32 forcedWrites = 0;
    quint16 odsMajor = 0;
    QString odsVersion;
    bool transactionLimitNear = false;
    quint8 activityFlags = 0;      // bit value 2: a sweep is running
};
Q_DECLARE_METATYPE(SDatabaseStatus)

// Kinds of queued database tasks.
enum DBTaskType : quint8
{
    DBTaskSetVar = 1,
    DBTaskSetREStatus = 2,
    DBTaskSetIndicator = 3,
    DBTaskTerminalStat = 4,
    DBTaskResetSEVars = 5,
    DBTaskCleanup = 100,
    DBTaskBackup = 101,
    DBTaskRestore = 102,
    DBTaskReloadOptions = 103,
    DBTaskFixServiceMoment = 104,
    DBTaskSaveOption = 105, // in order with the writes around it
};
Q_DECLARE_METATYPE(DBTaskType)

// All rows of one query, copied out of the connection; owned by whoever receives it.
struct DBDataAnswer
{
    QString text;
    QVariant value;
    QSqlRecord record;
    QList<QList<QVariant>> rows;
    DBTaskType taskType = DBTaskSetVar;
    QHash<QString, QVariant> context;
};
typedef DBDataAnswer* PDBDataAnswer;
Q_DECLARE_METATYPE(DBDataAnswer)
Q_DECLARE_METATYPE(PDBDataAnswer)

// One schedule of a maintenance job: "hh:mm|period hours|weekday mask".
struct ScheduleEntry
{
    bool enabled = false;
    quint8 hour = 0;
    quint8 minute = 0;
    quint16 periodHours = 0;
    quint8 weekdayMask = 0; // bit 0 Monday .. bit 6 Sunday
    qint64 lastRun = 0;     // ms since the epoch
};

void parseScheduleEntry(const QString& text, ScheduleEntry& entry);
QString scheduleEntryText(const ScheduleEntry& entry);

// Maintenance schedule of the worker connection.
struct MaintenanceSchedule
{
    quint8 periodVersion = 2;
    ScheduleEntry backup;
    QString remoteCopyPath;
    QString backupDirectory;
    ScheduleEntry sweep;
    quint16 statisticPeriod = 0;
    qint64 lastStatistic = 0;
    quint16 logKeepDays = 0;
    ScheduleEntry cleanup;
    quint16 backupCount = 0;
    quint16 archiveCount = 0;

    // Each records the run when it answers true. The moment is settable for tests.
    bool isEntryDue(ScheduleEntry& entry, bool record, const QDateTime& now) const;
    bool isStatisticDue(const QDateTime& now);
    bool isBackupDue(const QDateTime& now) { return isEntryDue(backup, true, now); }
    bool isSweepDue(const QDateTime& now) { return isEntryDue(sweep, true, now); }
    bool isCleanupDue(const QDateTime& now) { return isEntryDue(cleanup, true, now); }
};
