#pragma once

#include "database/dbtypes.h"
#include "protocols/p3/p3protocol.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVector>

#include <atomic>

class CZURVDatabase;
class QFBCustomRequestExt;
class QTimer;

// One queued database task.
struct DBTask
{
    QObject* requester = nullptr;
    QString parameter;
    QVector<QVariant> binds;
    DBTaskType type = DBTaskSetVar;
    QHash<QString, QVariant> context;
};

// A finished query task as the batch signal carries it; the receiver owns the answer.
struct DBTaskResult
{
    QObject* requester = nullptr;
    bool success = false;
    PDBDataAnswer answer = nullptr;
    // The task's type and context, also when it failed and carries no answer: a producer that
    // counts its writes in flight learns of every one that ended.
    DBTaskType type = DBTaskSetVar;
    QHash<QString, QVariant> context;
};
typedef QVector<DBTaskResult> DBTaskResults;
Q_DECLARE_METATYPE(DBTaskResults)

// The collector's slow database work on a thread of its own: a second connection
// ("REZE_DATABASE_ASYNC"), a bounded task queue, reconnection and maintenance.
class DBManager : public QObject
{
    Q_OBJECT

public:
    DBManager(QString host, QString file, QString user, QString password, int logLevel, QObject* parent = nullptr);
    ~DBManager() override;

    // The types that cross threads in queued signals and calls.
    static void registerMetaTypes();

    void startThread();
    void stopThread();

    bool postTask(QObject* requester, QString parameter, QVector<QVariant> binds, DBTaskType type,
                  QHash<QString, QVariant> context);
    bool postSimpleTask(DBTaskType type, QString parameter);
    bool postResetSEVars(uint seId);
    // client: the address of the peer that asked; it has limits of its own.
    bool postBackup(uchar op, const QString& client = QString());
    bool postRestore(QString filename, const QString& client = QString());
    bool postOptionsReload();
    // A peer's option write, made by the worker: one that meets a lock another client holds on
    // its row, or finds the connection gone (a database that did not answer, a server away), is
    // made again every OptionRetryMs until it goes through, or dropped with a line after
    // OptionLockKeepMs; a newer write of the same option takes its place. optionChanged follows
    // each write made.
    enum { OptionRetryMs = 1000, OptionLockKeepMs = 600000 };
    bool postOptionWrite(const QString& name, const QString& value, const QString& type);
    // Test hook: how long a locked option write is kept (set before the thread starts).
    void setOptionLockKeep(int ms) { m_optionLockKeepMs = ms; }

    // Queued status writes and talk statistics.
    // scanMoment: the poll tick's moment from the poll list, written as the variable's last scan
    // moment; invalid for values not polled by a tick (traps, single re-polls).
    // A value, a removable element's status description and an indicator's value are stored up
    // to their first NUL and as their first characters the columns hold (the database counts a
    // character past the 16-bit range as one); a longer one is counted and logged once for each
    // variable, element or indicator and value.
    enum { OidValueChars = 128, REStatusDescChars = 128, IndValueChars = 2048 };
    bool setVarAsync(int paramId, QString ipAddr, QString oid, QString oidValue, bool isSetNull, bool fromTrap,
                     QDateTime scanMoment = QDateTime());
    qint64 valuesCut() const { return m_valuesCut.load(); }
    bool setREStatusAsync(int reId, int reStatus, QString reStatusDesc);
    bool setIndicatorAsync(int indId, int indStatus, QString indValue);
    bool SaveTerminalStat(int seId, QString text);

    bool event(QEvent* e) override;
    bool requestBackupList();

    QString statusText(int state);
    static void setFirebirdOwnership(QDir dir);

    // Test hooks: the reconnect interval (15000 ms by default), the queue limit and the period of
    // the lost-writes report (60000 ms by default; set before the thread starts).
    void setReconnectInterval(int ms) { m_reconnectInterval = ms; }
    void setQueueLimit(int limit) { m_queueLimit = limit; }
    int queueLimit() const { return m_queueLimit; }
    void setLossReportInterval(int ms) { m_lossReportInterval = ms; }
    // Test hook: the least time between two client restores (one a minute by default).
    void setRestoreInterval(int ms) { m_restoreInterval = ms; }
    // Test hook: the bytes all safety copies may take (the worker's own rule unless set).
    void setSafetyBackupDiskLimit(qint64 bytes) { m_safetyDiskLimit = bytes; }
    // Test hook: the bound on the server's answers (the worker's own unless set).
    void setAnswerBound(int ms) { m_answerBound = ms; }
    int queueLength();
    // How many more tasks a producer may queue now: the queue up to three quarters of its limit,
    // the rest left to maintenance, resets and the worker's own tasks. A producer with more to
    // write keeps it (DBHandOver) and asks for a word once there is room again.
    int room();
    // roomAvailable() is emitted once, from the worker's thread, after the next run of the queue
    // that leaves room; the caller checks room() after asking, as the queue may have drained
    // meanwhile.
    void wantRoom() { m_roomWanted.store(true); }
    // Tasks the full queue refused, counted since construction (of them, variable values).
    qint64 refusedWrites() const { return m_refusedTotal.load(); }
    qint64 refusedValueWrites() const { return m_refusedValues.load(); }
    // Writes that were never stored: refused by the full queue, given up by a caller (e.g. a
    // poll answer arriving while the worker's connection is down) or failed while it was down. Counted since construction;
    // the worker logs the count of each minute that lost any.
    // values: how many of them were variable values (all by default).
    void countLostWrites(int count, int values = -1);
    qint64 lostWrites() const { return m_lostTotal.load(); }
    // Of those, the variable values (polled or trapped); the rest are status, indicator and
    // other writes.
    qint64 lostValueWrites() const { return m_lostValues.load(); }
    CZURVDatabase* worker() const { return m_worker; }
    // Read from other threads: the worker database's state (-1 while it does not exist) and
    // whether the empty-database restore runs.
    int workerState() const { return m_workerState.load(); }
    bool emptyRestoreRunning() const { return m_emptyDbRestore.load() != nullptr; }
    // True when the database file is missing and the thread's start will restore it from the
    // built-in empty database.
    bool willCreateDatabase() const;
    QThread* thread_() { return &m_thread; }

signals:
    void logmsg(int level, QString MSG);
    void statusChanged(SDatabaseStatus status);
    void sqlQueryCompleted(QObject* obj, bool res, PDBDataAnswer answer);
    // The query tasks of one run of the queue at once, in their order: one hop to the receiver's
    // thread per transaction rather than per status write. While this signal is connected,
    // sqlQueryCompleted is not emitted.
    void sqlQueriesCompleted(DBTaskResults results);
    void simpleTaskCompleted(QObject* obj, bool res, DBTaskType taskType, QString taskParam);
    void backupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void restoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void backupListStatus(QString filelist);
    void serviceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    // See wantRoom().
    void roomAvailable();
    // From the worker's thread, once an option write was made.
    void optionChanged(QString name, QString value, QString type);

public slots:
    void doLogMsg(int level, QString MSG);
    void doStatusChanged(SDatabaseStatus status);

private slots:
    void onThreadStarted();
    void onThreadFinished();
    void onReconnectTimer();

private:
    void processTasks();
    void runTask(DBTask* task);
    void runWriteBatch(const QList<DBTask*>& batch);
    void finishQueryTask(DBTask* task, bool success, PDBDataAnswer answer, DBTaskResults* collected = nullptr);
    void deliverResults(DBTaskResults* collected);
    bool logs(int level) const { return level <= m_logLevel; }
    void reportLostWrites();
    // The text as its column stores it (see OidValueChars); a cut is counted and told once for
    // the id and value.
    QString storedText(const char* what, int id, const QString& value, int width);
    // A write that failed because the worker's connection was down (cut, closed, or a restore
    // running): one lost write of its kind.
    void countLostTask(DBTaskType type);
    void executeSqlQuery(QString sql, QVector<QVariant> binds, bool* success, PDBDataAnswer* answer);
    void createControlDB();
    struct LockedOption
    {
        QString value;
        QString type;
        QElapsedTimer since; // since the write came
    };
    void saveOption(const QString& name, const QString& value, const QString& type);
    // True once made; a write that met a lock is kept in m_lockedOptions.
    bool tryOption(const QString& name, const LockedOption& option);
    void retryLockedOptions();
    QHash<QString, LockedOption> m_lockedOptions;
    QTimer* m_optionRetryTimer = nullptr;
    int m_optionRetryMs = OptionRetryMs;
    int m_optionLockKeepMs = OptionLockKeepMs;
    bool checkdb();
    // An alarm of the start's check: logged at once, and written to the event log once the
    // worker's connection is open.
    void raiseStartAlarm(const QString& line, const QString& file);
    void fileStartAlarm();
    QString m_startAlarmFile;
    void logThread(const char* name);

    QThread m_thread;
    CZURVDatabase* m_worker = nullptr;
    QString m_host, m_file, m_user, m_password;
    int m_logLevel;
    QString m_statusText;
    QMutex m_queueMutex;
    QSemaphore m_queueSemaphore;
    int m_queueLimit = 4096;
    QList<DBTask*> m_tasks;
    // Set while a queue run is posted and not yet begun: one wake-up for many tasks.
    std::atomic<bool> m_runPosted{false};
    int m_reportedHundreds = 0;
    bool m_refusing = false;
    QTimer* m_reconnectTimer = nullptr;
    void publishWorkerState();
    std::atomic<QFBCustomRequestExt*> m_emptyDbRestore{nullptr};
    std::atomic<int> m_workerState{-1};
    int m_reconnectInterval = 15000;
    QTimer* m_lossReportTimer = nullptr;
    int m_lossReportInterval = 60000;
    int m_restoreInterval = -1; // the worker's own (settings file or default) unless set
    int m_answerBound = -1;
    qint64 m_safetyDiskLimit = -1;
    qint64 m_lostUnreported = 0; // guarded by the queue mutex
    std::atomic<qint64> m_lostTotal{0};
    std::atomic<qint64> m_lostValues{0};
    std::atomic<qint64> m_refusedTotal{0};
    std::atomic<qint64> m_refusedValues{0};
    std::atomic<bool> m_roomWanted{false};
    std::atomic<qint64> m_valuesCut{0};
    // The last value cut of each variable, element or indicator, so that a value polled again is
    // not logged again.
    QMutex m_cutMutex;
    QHash<QPair<QString, int>, uint> m_cutValues;
    void announceRoom();
};
