#pragma once

#include "database/dbtypes.h"
#include "log/logrepeatlimiter.h"
#include "protocols/p3/p3protocol.h"
#include "qsnmprequest.h"
#include "statushold.h"
#include "valueorder.h"
#include "worker/dbhandover.h"
#include "worker/dbmanager.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class CZURVDatabase;
class DBManager;
class QPhpRequester;
class QSnmpTrapVariableContainer;
class QTcpSocket;
class QTimerEvent;

// The collector's monitoring engine: polls the due variables of the monitoring model,
// stores results and traps through the database worker, runs the status logic and reports
// status changes and database events towards the P3 server.
class CSNMPScanner : public QObject
{
    Q_OBJECT

public:
    explicit CSNMPScanner(QObject* parent = nullptr);
    ~CSNMPScanner() override;

    // Opens the scanner's own connection ("REZE_DATABASE"), starts the worker, the evaluator
    // and the tick; true when the connection is open at the end of the call or the worker is
    // creating the missing database file.
    bool startScanning(QString host, QString file, QString user, QString password);
    void stopScanning();

    // Options applied to the evaluator at the next start (settings "PHP/Program", "PHP/User").
    void setPhpProgram(const QString& program) { m_phpProgram = program; }
    void setPhpUser(const QString& user) { m_phpUser = user; }

    // The scanner's own database object (null while stopped), e.g. for the P7 server.
    CZURVDatabase* database() const { return m_database; }
    DBManager* dbManager() const { return m_dbManager; }
    QPhpRequester* evaluator() const { return m_evaluator; }
    QSnmpRequestController* requestController() { return &m_controller; }
    int tickCounter() const { return m_tickCounter; }
    QStringList recalcQueue() const { return m_recalcQueue; }
    bool isRunning() const { return m_database != nullptr; }

    // Lines above this level ("MAIN/LogLevel" bits 0-2; all by default) are neither formatted
    // nor sent, here, in the request controller and in the worker. Applied to the worker at the
    // next start.
    void setLogLevel(int level);
    bool logs(int level) const { return (m_logLevel & 7) >= (level & 7); }
    // Status writes of variables answered by the worker, and status logic runs sent, since
    // construction.
    qint64 variableWritesDone() const { return m_variableWritesDone; }
    qint64 evaluationsStarted() const { return m_evaluationsStarted; }

    // Test hooks: the tick periods (500 ms before the set-up, 5000 ms after it).
    void setTickPeriods(int setupMs, int runningMs) { m_setupPeriod = setupMs; m_runPeriod = runningMs; }
    // Test hook: how late (in microseconds) a trap may come and still be older than a poll (60 s).
    void setMaxTrapDelay(qint64 us) { m_order.SetMaxTrapDelay(us); }
    // Test hook: the worker's queue limit, applied at the next start (the worker's own unless set).
    void setWorkerQueueLimit(int limit) { m_workerQueueLimit = limit; }

    // Traps that came while the database (the scanner's or the worker's connection) was away or
    // the set-up had not run: kept in order and applied once it is back. Past the bound the
    // oldest is dropped, counted and logged.
    enum { DefaultKeptTrapLimit = 10000 };
    void setKeptTrapLimit(int limit) { m_keptTrapLimit = qMax(1, limit); }
    int keptTraps() const { return int(m_keptTraps.size()); }
    qint64 trapsLost() const { return m_trapsLost; }
    // Evaluations whose logic or variables could not be read, left queued for the next try.
    qint64 evaluationsDeferred() const { return m_evaluationsDeferred; }

    // How long a unit's failure from working must last to be filed (StatusHold::DefaultMs by
    // default). A failure that ends sooner is not filed; it is logged and counted. The element is
    // evaluated again once the bound has passed.
    void setStatusHoldMs(int ms) { m_statusHoldMs = qMax(0, ms); }
    int statusHoldMs() const { return m_statusHoldMs; }
    qint64 failuresNotFiled() const { return m_failuresNotFiled; }
    int failuresHeld() const { return m_heldFailures.size(); }

    // With it on, each report of the database connected also reads the SNMP read communities in
    // use (ReadCommunities), on the scanner's own connection: the own trap receiver takes them.
    void setReportsReadCommunities(bool on) { m_reportsReadCommunities = on; }

    // The operation a refused backup request is told under: 3 stays 3, every other kind (an
    // unknown one too) is a backup, never the kind asked for (1 would read as a failed restore).
    static P3Protocol::DbOperationType RefusedBackupOperation(uchar op);

    // Writes kept for want of room in the worker's queue.
    const DBHandOver& handOver() const { return m_handOver; }
    // Stretches of the poll periods (more was due than the worker stored) since construction, and
    // poll ticks that found the step still waiting for room.
    qint64 pollStretches() const { return m_stretches; }
    qint64 lateSteps() const { return m_lateSteps; }
    bool isStretching() const { return m_stretching; }

signals:
    void DoLog(int LogLevel, QString MSG);
    void REStatusChanged(int SE_ID, int RE_ID, int SE_STATUS, int RE_STATUS, QString RE_STATUS_DESC,
                         bool SE_STATUS_CHANGED, qulonglong LOG_ID);
    void IndicatorStatusChanged(int INDICATOR_ID, int IND_STATUS, QString INDICATOR_VALUE, int SE_ID,
                                qulonglong LOG_ID);
    void IndicateConfigChanged(int SE_ID, uchar op, QTcpSocket* except);
    void DBOptionsChange(QString op_name, QString op_val, QString op_type);
    void DbBackupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void DbRestoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void DbBackupListStatus(QString filelist);
    void DbServiceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void DbStatus(P3Protocol::P3DBStatus dbstatus);
    void ReadCommunities(QStringList communities);

public slots:
    void DoLogMsg(int LogLevel, QString MSG);
    void SNMPTrapReceived(QSnmpTrapVariableContainer* trap);
    void OnRequestFinished(QSnmpCustomRequest* request);
    void OnRElementStatusChanged(int RE_ID, int RE_STATUS, QString RE_STATUS_DESC);
    void OnIndicatorChanged(int INDICATOR_ID, int IND_STATUS, QString INDICATOR_VALUE);
    void OnSEMustRebuild(uint se, uchar op, QTcpSocket* client);
    // client: the address of the P3 peer that asked.
    void onDBBackupRequested(uchar op, QString client = QString());
    void onDBRestoreRequested(QString filename, QString client = QString());
    void onDBBackupListRequested();
    void OnPHPReady();
    void onSaveDBOptions(QString op_name, QString op_val, QString op_type);
    void onDBOptionsChange(QString op_name, QString op_val, QString op_type);
    void onDbBackupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void onDbRestoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void onDbBackupListStatus(QString filelist);
    void onDbServiceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void onDbStatusChanged(SDatabaseStatus dbstatus);
    void onDbAsyncTaskComplete(QObject* obj, bool res, PDBDataAnswer answer);
    void onDbAsyncTasksComplete(DBTaskResults results);
    void onDbAsyncSimpleTaskComplete(QObject* obj, bool res, DBTaskType taskType, QString taskParam);

public:
    // The P3 record of a database status (code, command id and counter left 0).
    static P3Protocol::P3DBStatus buildP3DBStatus(const SDatabaseStatus& status);
    // The record text of a talk-statistics trap value (hex digits up to the first zero byte).
    static QString decodeTalkStatistic(const QString& hexValue);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void pollStep(bool justStarted);
    // polled: a polled value (its variable is left out of the steps until the value is stored).
    void saveVar(int paramId, const QString& address, const QString& oid, const QString& value, bool setNull,
                 bool fromTrap, const QDateTime& scanMoment = QDateTime(), bool polled = false);
    void saveREStatus(int reId, int status, const QString& desc);
    void handleTalkStatistic(int seId, const QSnmpTrapVariableContainer* trap);
    // Whether a trap's value of the variable is stored now (else it is older, or a poll decides).
    bool orderTrapVar(int paramId, const QString& oid, const QString& value, const QSnmpTrapVariableContainer* trap,
                      qint64 uptime, qint64 now, const CValueOrder::Sequence& sequence);
    // False when the trap could not be applied for the database going away meanwhile.
    bool applyTrap(const QSnmpTrapVariableContainer& trap, qint64 receivedUs);
    bool trapsApplicable() const;
    void keepTrap(const QSnmpTrapVariableContainer& trap, qint64 receivedUs);
    void scheduleKeptTraps();
    void applyKeptTraps();
    void dropKeptTraps(const QString& why);
    void rebuildSE(int seId);
    void queueSE(int seId);
    void queueIndicators(const QString& list);
    void dispatch();
    // read: false when the variables could not be read.
    QByteArray buildSEInput(int seId, const QByteArray& logic, bool* read);
    QByteArray buildIndicatorInput(int indicatorId, const QByteArray& logic, bool* read);
    bool scannerDbOpen() const;
    // The scanner's connection came back, or its attempt failed.
    void onAttachEnded(bool opened);
    bool workerDbOpen() const;

    // Traps come from any device that knows a community: their lines fold once a site floods.
    LogSubsystem::LogRepeatLimiter m_trapLog{[this](int level, const QString& text) { DoLogMsg(level, text); }};
    LogSubsystem::LogRepeatLimiter m_evaluationLog{[this](int level, const QString& text) { DoLogMsg(level, text); }};
    CZURVDatabase* m_database = nullptr;
    DBManager* m_dbManager = nullptr;
    QPhpRequester* m_evaluator = nullptr;
    int m_timerId = 0;
    int m_tickCounter = 0;
    QSnmpRequestController m_controller;
    QStringList m_recalcQueue;
    QSet<QString> m_recalcQueued; // the items of m_recalcQueue
    int m_logLevel = 7;
    qint64 m_variableWritesDone = 0;
    // Every write goes to the worker through here: a step larger than the worker's queue is
    // handed over in parts as the queue drains.
    DBHandOver m_handOver;
    int m_workerQueueLimit = 0;
    // Polled values kept or queued and not yet answered, by variable id: a step leaves those
    // variables out, so one value at most waits for each and a slow worker stretches the periods.
    QHash<int, int> m_valuesWaiting;
    void valueAnswered(int paramId);
    // A tick's step that waits until the last step's writes are all handed over.
    bool m_stepDeferred = false;
    void onHandOverDrained();
    // The stretch: entered by a late step (deferred, or leaving out due variables), left after
    // OnTimeStepsToEnd steps in a row on time; logged when it begins and when it ends.
    static constexpr int OnTimeStepsToEnd = 3;
    bool m_stretching = false;
    int m_onTimeSteps = 0;
    qint64 m_stretches = 0;
    qint64 m_lateSteps = 0;
    qint64 m_stretchLateSteps = 0;
    qint64 m_stretchSkipped = 0;
    qint64 m_stretchSinceMs = 0;
    void stepLate(bool countTick, int skipped);
    void stepOnTime();
    void endStretch(const QString& why);
    qint64 m_evaluationsStarted = 0;
    qint64 m_evaluationsDeferred = 0;
    struct KeptTrap
    {
        std::unique_ptr<QSnmpTrapVariableContainer> trap;
        qint64 receivedUs = 0;
    };
    std::deque<KeptTrap> m_keptTraps;
    int m_keptTrapLimit = DefaultKeptTrapLimit;
    qint64 m_trapsLost = 0;
    // Of the current stretch of kept traps: applied, and dropped past the bound.
    qint64 m_keptApplied = 0;
    qint64 m_keptLost = 0;
    bool m_keptApplyPosted = false;
    // Which value of a variable is the newer one (polls, traps, and polls that confirm traps).
    CValueOrder m_order;
    // Variables whose next stored poll evaluates their element again, changed or not.
    QSet<int> m_recalcAfterWrite;
    // Statuses posted to the worker and not yet written: an evaluation that starts before they
    // are must compare with them, not with what the database still holds.
    struct PendingStatus
    {
        int status = 0;
        QString value;
        int count = 0;
        qint64 sinceUs = 0;
        // A failed task may have been one of these writes: the entry no longer stands for
        // what the database will hold, and is left until its writes are answered.
        bool lost = false;
    };
    static constexpr qint64 PendingStatusLimitUs = 30000000;
    QHash<int, PendingStatus> m_pendingRE;
    QHash<int, PendingStatus> m_pendingIndicators;
    void notePending(QHash<int, PendingStatus>& pending, int id, int status, const QString& value);
    void settlePending(QHash<int, PendingStatus>& pending, int id);
    const PendingStatus* pendingOf(const QHash<int, PendingStatus>& pending, int id) const;
    static void losePending(QHash<int, PendingStatus>& pending);
    void forgetOrder();
    // Failures held back by the status hold, by unit: the latest status reported and since when.
    struct HeldFailure
    {
        int status = 0;
        QString desc;
        qint64 sinceUs = 0;
    };
    QHash<int, HeldFailure> m_heldFailures;
    // The element evaluation the evaluator runs (-1: none or an indicator's): its units with the
    // statuses it compared with, and the units it reported.
    int m_evaluatedSE = -1;
    QHash<int, int> m_evaluatedStatuses;
    QSet<int> m_evaluatedReported;
    int m_statusHoldMs = StatusHold::DefaultMs;
    qint64 m_failuresNotFiled = 0;
    // True when the unit's report is held back (or still is), false when it is to be filed now.
    bool holdFailure(int reId, int status, const QString& desc);
    // The evaluation has ended: a held failure it did not report again is over.
    void endEvaluation();
    bool m_reportsReadCommunities = false;
    // A held failure that ended within the hold: logged and counted, not filed.
    void failureNotFiled(int reId, const HeldFailure& held);
    QString m_phpProgram;
    QString m_phpUser;
    int m_setupPeriod = 500;
    int m_runPeriod = 5000;
};
