#pragma once

#include "answerwatch.h"
#include "dbtypes.h"
#include "nowaitstatement.h"
#include "protocols/p3/p3protocol.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class BoundedAttach;
class QFBArchiveRequestExt;
class QSqlDatabase;
class QFBBackupRequestExt;
class QFBRestoreRequestExt;
class QFBStatRequestExt;
class QFBSweepRequestExt;
class QHostAddress;
class QResource;
class QSnmpCustomRequest;
class QSnmpRequestController;
class QSnmpTrapVariable;
struct SLogicVarList;
class QSqlDatabase;
class QSqlQuery;

// The collector's access object for the central Firebird database: one named QIBASE
// connection ("REZE_DATABASE", "REZE_DATABASE_ASYNC" or "REZE_DATABASE_P7"), used only from
// the thread that owns the object. Statements run synchronously.
class CZURVDatabase : public QObject
{
    Q_OBJECT

public:
    CZURVDatabase(QString host, QString file, QString user, QString password,
                  QString connectionName, QObject* parent = nullptr);
    ~CZURVDatabase() override;

    // Opens the connection (a no-op returning true when it is open) and loads the
    // per-connection data: maintenance settings, host id, statistics. With patching on, the
    // schema patches are applied first, before the status reports the database connected.
    // The attach runs on a thread of its own and is bounded by the answer bound: one the server
    // does not answer in time is left to that thread (it lets the connection go if it opens
    // later) and the object goes on under a new registered name, so that the next open() tries
    // anew. open() waits for the attach for attachWait ms (the whole bound by default); after a
    // shorter wait it returns false while the attach goes on, and attachEnded tells how it ended.
    bool open();
    // 0 for owners whose thread serves peers: open() then never holds the thread.
    void setAttachWait(int ms) { m_attachWaitMs = ms; }
    bool attaching() const { return bool(m_attach); }
    // At most this many attaches of one object are left to their threads at a time; open()
    // fails without trying while they still wait.
    enum { MaxAttachesLeft = 3 };
    // Open, and no attach under way.
    bool isOpen() const;
    void setPatchingOnOpen(bool on) { m_patchOnOpen = on; }
    void loadHostId();

    // Null once a close was given up (closeWithin returned false).
    QSqlDatabase* connection() const { return m_db; }
    // Closes the connection, waiting at most ms for the engine; false when it did not let go in
    // time (the connection is then left to a thread of its own and this object has none).
    // The destructor closes this way with DetachBoundMs.
    enum { DetachBoundMs = 4000 };
    bool closeWithin(int ms);
    // Every close of a running collector's connection (reconnects, the restore's swap, a
    // regeneration): bounded as the stop's; a connection the engine does not let go in time is
    // left to it, and the object takes a new one under a new registered name, so that open()
    // works again. False when the old one was left behind.
    bool closeConnection(int ms = DetachBoundMs);
    // Closes the connection of a handle on a thread of its own, waiting at most ms; false when
    // it did not let go in time (its registered name must then stay registered; its link is cut
    // so that the detach ends as soon as the client library can).
    static bool detachBounded(const QSqlDatabase& db, int ms);
    // Opens a handle's connection on a thread of its own, waiting at most ms; false when it did
    // not open (the reason in *error) or not in time (its registered name must then stay
    // registered; the thread closes the connection should it open later).
    static bool attachBounded(const QSqlDatabase& db, int ms, QString* error, bool* leftToEngine = nullptr);
    // Every call that waits for the server's answer (statements, fetches, transaction starts and
    // ends) is bounded: an answer that has not come within the bound ("MAIN/DatabaseAnswerMs" of
    // the settings file, AnswerBoundMs by default) has the connection's link cut. The object
    // then says so, closes the connection as above and reports itself disconnected (during a
    // restore the state stays), and its owner's reconnection opens a new one. Schema patches and
    // the log clean-up may take long on a large database and are not bounded.
    enum { AnswerBoundMs = 30000, MinAnswerBoundMs = 1000 };
    void setAnswerBound(int ms) { m_answerBoundMs = ms; }
    int answerBound() const { return m_answerBoundMs; }
    // For callers that run statements on connection() themselves, before each of them (inside
    // tr_st .. tr_co/tr_ro, which end the bound and handle a cut).
    void awaitAnswer();
    // The server's answer did not come in time: the link is cut, the rest of the operation fails.
    bool answerCut() const { return m_answer.cut; }
    QString connectionName() const { return m_connectionName; }
    // Lines above this level ("MAIN/LogLevel" bits 0-2; all by default) are not sent; the poll
    // lists do not even format their per-row lines then.
    void setLogLevel(int level) { m_logLevel = level; }
    bool logs(int level) const { return (m_logLevel & 7) >= (level & 7); }
    const SDatabaseStatus& status() const { return m_status; }
    QSqlError lastError() const { return m_lastError; }
    int hostId() const { return m_hostId; }
    int requestLimit() const { return m_requestLimit; }
    const MaintenanceSchedule& maintenanceSchedule() const { return m_schedule; }
    bool schedulerEnabled() const { return m_schedulerOn; }

    // Statement primitives: no logging, no transaction; the callers do both.
    QSqlQuery* execQuery(const QString& sql);
    QSqlQuery* execQuery(const QString& sql, QVector<QVariant>* binds);
    bool execStatement(const QString& sql, QVector<QVariant>* binds);
    // Runs a query in its own transaction and copies every row into a new answer.
    void selectToAnswer(const QString& sql, QVector<QVariant>* binds, bool* success,
                        PDBDataAnswer* answer, QString* errorText);

    // Transaction of the connection. A started transaction stays open until tr_co or tr_ro,
    // so each operation runs in its own transaction.
    bool tr_st();
    bool tr_co();
    bool tr_ro();
    bool inTransaction() const { return m_inTransaction; }

    void setStatusFlag(uchar bits, bool set);
    void setDisconnected();
    void setSchedulerEnabled(bool on);
    void emitStatus() { emit statusChanged(m_status); }

    // Lookups used to identify the collector's own host.
    int findHostIdByAddress(const QString& address, int seTypeId);
    bool setHostMacAddress(uint hostId, const QString& mac, const QString& interfaceName);

    // Monitoring poll lists: due variables become merged SNMP requests of the controller.
    // waiting: variables left out although due (their last value is not stored yet), counted in
    // *skipped.
    bool getVarsToScan(QSnmpRequestController* controller, bool justStarted,
                       const std::function<bool(int varId)>& waiting = {}, int* skipped = nullptr);
    bool getVarsForRE(QSnmpRequestController* controller, int reId);
    bool getVarsForSERemovables(QSnmpRequestController* controller, int seId);
    bool getVarsForVar(QSnmpRequestController* controller, int varId);
    QList<int> getRemovables(int seId);
    bool getSEVars(SLogicVarList* list);
    bool getIndicatorVars(SLogicVarList* list);
    bool GetSEIndList2Recalc(int seId, QString* list);
    // read: false when the logic could not be read (an empty logic is read as well).
    QByteArray getSELogic(int elementId, const QString& address, bool* read = nullptr);
    QByteArray getIndicatorLogic(int indicatorId, bool* read = nullptr);
    bool resetSEVars(int seId);
    bool resetAllVars();
    // Set while a restore owns the database: no polling reads then.
    void setRestoreRunning(bool on) { m_restoreRunning = on; }
    bool restoreRunning() const { return m_restoreRunning; }

    // Device lookups, P7 autoconfiguration and gateway configurations.
    bool getSEByIP(int* hostId, const QString& address);
    bool getSETypeByHostId(int hostId, int* seTypeId);
    int p7GetHardHost(uint hardwareType, uint crossId, QString* address, int* seId, int* seTypeId,
                      QString* seTypeDesc, int* confVersion, quint64* confHash);
    bool autocreateSE(QHostAddress* address, int seTypeId, const QString& name, int crossId, int* hostId,
                      QString* result);
    int getSETypeByP7HardId(int hardwareType, QString* seTypeDesc);
    int getSEByHwId(int crossId, int seTypeId, QString* hostIp);
    bool GetConfVersionBySE(int hostId, int* confVersion, quint64* confHash);
    bool getConfData(int hostId, int* confVersion, quint64* confHash, QByteArray* confCfg);
    bool saveGWConfig(const QByteArray& confCfg, uint hostId, int userId, int* confVersion, quint64* confHash);
    void cleanupGWConfigs(uint hostId);
    void logEvent(const QString& text, uint kind);
    // Test hook: the host id that host identification would find.
    void setHostIdForTest(int id) { m_hostId = id; }

    // Schema patches ("/patches/patchNNNNNNNN.sql" resources) and options (table db_options).
    void checkPatches();
    void applyPatches(QVector<QResource*> patches, int first, bool languageMode, bool ignoreErrors);
    bool applyPatch(QResource* patch, int number, bool noVersionRecord, bool ignoreErrors);
    bool runPatchStatement(const QString& statement, bool ignoreAllErrors);
    void applyLanguagePatch(const QString& code);
    int getPatchRelease();
    bool getIntOption(const QString& name, int* value);
    bool getStrOption(const QString& name, QString* value);
    // An option that the control GUI's options dialog shows (PARAM_TYPE > 0) and may change:
    // read at each open, so that asking runs no statement. Asked from the thread that serves P3
    // as well, with optionValueProblem (which reads only what the constructor set).
    bool isEditableOption(const QString& name) const;
    void loadEditableOptions();
    bool getDateOption(const QString& name, QDateTime* value);
    // Bounds of the options a peer may write: empty when the value may be stored, else why not.
    // Fewer backups or log days would let a writer destroy the history; an archive folder only
    // under "MAIN/ArchiveRoot" of the collector's file (empty: archive copies off).
    enum { MinBackupCount = 3, MinArchiveCount = 3, MinLogCleanupDays = 7 };
    QString optionValueProblem(const QString& name, const QString& value) const;
    static QString archivePathProblem(const QString& path, const QString& archiveRoot);
    QString archiveRoot() const { return m_archiveRoot; }
    void setArchiveRoot(const QString& root) { m_archiveRoot = root; }
    // The SNMP read communities in use: the default one and those set per element.
    QStringList snmpReadCommunities();
    void setDateOption(const QString& name, const QDateTime& moment);
    // Writes the option without waiting for a lock another client holds on its row (Locked:
    // nothing changed, the caller tries again later); then its follow-ups and DBOptionsChange.
    NoWaitStatement::Result saveDBOption(const QString& name, const QString& value, const QString& type);
    // One statement in a transaction of its own that does not wait for locks, bounded as the others.
    NoWaitStatement::Result runWithoutLockWait(const QString& sql);

    // Maintenance settings, statistics and the scheduler tick (30 s).
    void loadMaintenanceSettings();
    void StartStatisticRequest();
    void schedulerTick();
    // Test hook: the clock the scheduler asks.
    void setClockForTest(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    MaintenanceSchedule& schedule() { return m_schedule; }

    // Backups, archives, copies and restores (tool requests as child processes).
    bool updateNewestBackupTime();
    void setBackupDirectory(const QString& path);
    QString backupDirectory();
    // Safety backups taken before a client's restore: "reze_pre-restore_<time>[_<n>].fbk",
    // packed like the others. They hold the rows a restore replaced, so no backup prunes them and
    // no backup or archive count includes them. Always kept: the newest SafetyBackupKeep and the
    // copy taken before the first restore since the last ordinary backup (it holds the newest
    // rows). The others go once they are SafetyBackupKeepDays old, and the oldest of them while
    // all copies together take more than SafetyBackupDiskFactor times the database file. Pruned
    // at each restore, before and after its copy; no count refuses a restore.
    static const char* const PreRestorePrefix;
    enum { SafetyBackupKeep = 3, SafetyBackupKeepDays = 7, SafetyBackupDiskFactor = 10 };
    // Test hook: the bytes all safety copies may take (-1: the factor above).
    void setSafetyBackupDiskLimit(qint64 bytes) { m_safetyDiskLimit = bytes; }
    // A client's restore or regeneration is refused within this time of the previous one that
    // started ("MAIN/RestoreIntervalMs" of the settings file, one minute by default), within
    // ClientRestoreIntervals of them of the same client's previous one, and while a folder it
    // writes to has less than twice the database's size free.
    enum { RestoreIntervalMs = 60000, MinRestoreIntervalMs = 100, ClientRestoreIntervals = 5 };
    void setRestoreInterval(int ms) { m_restoreIntervalMs = ms; }
    int restoreInterval() const { return m_restoreIntervalMs; }
    // Empty when the listed backup name may be restored: an existing file of the backup folder
    // that this collector wrote (its name and the tool's header); otherwise why not.
    QString restoreSourceProblem(const QString& path) const;
    // Backups and archive copies hold user digests and device credentials: owner only.
    static void protectFile(const QString& path);
    static void protectDirectory(const QString& path);
    QString remoteCopyPath() const { return m_remoteCopyPath; }
    quint16 backupCount() const { return m_backupCount; }
    quint16 archiveCount() const { return m_archiveCount; }
    int disconnectOtherAttachments(bool countOnly);
    // Whether a database server text names this host: empty (the embedded engine), "localhost"
    // or a loopback address, with or without a port of its own ("127.0.0.1/3051").
    static bool isLocalServer(const QString& server);
    // Names the restore swaps through; empty when they would collide with the live file.
    static QString restoreTempName(const QString& live);
    static QString restoreOldName(const QString& live);
    // A restored file counts only when it opens and holds at least the baseline's tables;
    // otherwise the reason is given.
    enum { KnownTableCount = 85 };
    static bool checkRestoredDatabase(const QString& host, const QString& file, const QString& user,
                                      const QString& password, QString* reason);
    // A database just made from the built-in backup takes the host's own time zone offset
    // (whole hours) as its clock offset; the backup's value is that of another site.
    static int hostTimeZoneHours();
    static bool setCreatedDatabaseTimeZone(const QString& host, const QString& file, const QString& user,
                                           const QString& password, QString* reason);
    static QString eventText(int op, int status, const QString& suffix);
    static QString baseName(const QString& path);

    // Statement separator of patch texts: a caret followed by blanks or line ends, or by the end.
    static QStringList splitPatchStatements(const QString& text);
    // Resource name of a numbered patch or of a language patch ("_lang_<code>").
    static QString patchResourceName(int number);
    static QString languagePatchResourceName(const QString& code);
    // Patch numbers after which a complete run re-applies the language patch.
    static QVector<int> languageSensitivePatches();
    // The level of the built-in database: the oldest schema the carried patches raise. The
    // patches below it are not carried (their numbers hold empty placeholders).
    static constexpr int BaselinePatchLevel = 253;
    // The settings file of the program: "<program>.conf" beside the executable.
    static QString programSettingsPath();

signals:
    void logmsg(int level, QString MSG);
    void queryStart();
    void queryStop();
    void statusChanged(SDatabaseStatus status);
    void DBOptionsChange(QString op_name, QString op_val, QString op_type);
    void serviceRequired_Cleanup();
    void serviceRequired_FixServiceMoment(QString opname);
    void backupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void restoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void backupListStatus(QString filelist);
    void serviceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    // The server did not answer in time and the connection was given up (see AnswerBoundMs).
    void connectionCut();
    // An attach that open() returned from before it ended has ended: opened, or not (then
    // lastError() says why).
    void attachEnded(bool opened);

public slots:
    void doLogMsg(int level, QString MSG);
    // client: the peer that asked (its address), empty for the collector's own jobs.
    void StartBackupRequest(P3Protocol::DbOperationType op, bool fromScheduler, QString client);
    void StartBackupRequest(P3Protocol::DbOperationType op, bool fromScheduler) { StartBackupRequest(op, fromScheduler, QString()); }
    void StartBackupRequest(P3Protocol::DbOperationType op) { StartBackupRequest(op, false); }
    void StartBackupRequest() { StartBackupRequest(P3Protocol::dbOpBackup, false); }
    void BKFinished();
    void StartArchiveRequest(QString fileName);
    void ArchiveFinished();
    void CopyProcessFinished();
    void sendBackupList();
    void StartRestoreRequest(QString filename, QString client);
    void StartRestoreRequest(QString filename) { StartRestoreRequest(filename, QString()); }
    void RestoreFinished();
    void PreRestoreBackupFinished();
    void regenerateDatabase();
    void StartCleanupRequest();
    void startSweepRequest();
    void SweepFinished();
    void StatisticFinished();

private slots:
    void int_on_backupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void int_on_restoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void int_on_serviceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static bool onOwnConnection(const QString& connectionPrefix, const QString& host, const QString& file,
                                const QString& user, const QString& password, QString* reason,
                                const QString& openFailurePrefix, const std::function<bool(QSqlDatabase&)>& work);
    QSqlQuery* finishQuery(QSqlQuery* query, bool executed);
    // True, with the error set, while no connection may be used (an attach is under way).
    bool refusedWhileAttaching();
    // After a call: the bound ends unless a transaction stays open; a cut connection is dropped.
    void answered();
    void dropCutConnection();
    // The rest of open() once the attach has ended.
    bool finishOpen(const BoundedAttach& attach);
    enum { AttachPollMs = 20 };
    std::shared_ptr<std::atomic<int>> m_attachesLeft = std::make_shared<std::atomic<int>>(0);
    void attachTick();
    // The connection belongs to a thread that may never let it go: this object drops it and
    // keeps its name registered.
    void leaveToEngine(const QString& line);
    // A new connection of the same parameters under a new registered name, said.
    void renewConnection();
    void registerConnection();
    // Long work (patches, the log clean-up) within its scope waits for the server unbounded.
    class Unbounded
    {
    public:
        explicit Unbounded(CZURVDatabase* db) : m_db(db)
        {
            ++m_db->m_unbounded;
            AnswerWatch::disarm(&m_db->m_answer);
        }
        ~Unbounded() { --m_db->m_unbounded; }
        Unbounded(const Unbounded&) = delete;
        Unbounded& operator=(const Unbounded&) = delete;

    private:
        CZURVDatabase* m_db;
    };
    bool readOption(const QString& name, const char* column, QVariant* value);
    // Poll rows of one statement into requests; the current request carries across calls.
    struct PollBuild;
    bool buildRequests(QSnmpRequestController* controller, const QString& sql, PollBuild* build);
    void startPollRequest(QSnmpRequestController* controller, PollBuild* build);

    SDatabaseStatus m_status;
    QSqlDatabase* m_db = nullptr;
    QString m_connectionName;
    QString m_registeredName; // in the connection registry; differs while an old one detaches
    bool m_detachAbandoned = false;
    QString m_host, m_file, m_user, m_password;
    QString m_options = QStringLiteral("ISC_DPB_LC_CTYPE=UTF-8");
    std::shared_ptr<BoundedAttach> m_attach;
    QElapsedTimer m_attachClock;
    int m_attachWaitMs = -1; // -1: the whole bound
    int m_attachTimerId = 0;
    AnswerWatch::Deadline m_answer;
    int m_answerBoundMs = AnswerBoundMs;
    int m_unbounded = 0;
    int m_logLevel = 7;
    QSqlError m_lastError;
    int m_hostId = -1;
    bool m_schedulerOn = false;
    bool m_patchOnOpen = false;
    MaintenanceSchedule m_schedule;
    int m_schedulerTimerId = 0;
    int m_requestLimit = 20;
    bool m_inTransaction = false;
    bool m_restoreRunning = false;

    void setRegeneration(int state, int stage);
    void trimOldFiles(const QString& dir, const QString& filter, int keep, const char* line);
    void startPreRestoreBackup(const QString& filename, const QString& client);
    // Empty when a client's restore or regeneration may start now; otherwise why not.
    QString restoreLimitProblem(const QString& client);
    void countRestoreStart(const QString& client);
    // Empty when the database's folder and the backup folder each have twice its size free.
    QString restoreSpaceProblem();
    // Empty when the backup folder has room for a backup as large as the newest one (or, before
    // the first, the database file); otherwise why not.
    QString backupSpaceProblem();
    void removeUnfinishedBackups();
    // True once the request's tool succeeded and its file took the backup's name; otherwise the
    // part it wrote is gone.
    bool placedBackup(QFBBackupRequestExt* request);
    void delaySwapForTests(const QString& prefix);
    // A new safety backup name, the part file it is written under created exclusively; empty
    // when none could be made.
    QString createSafetyBackupFile();
    struct SafetyCopy
    {
        QDateTime moment;
        QStringList files; // the unpacked and the packed file of one copy
    };
    QList<SafetyCopy> safetyBackups();
    // Removes what the keeping rule lets go, never the copy named keep (a base name).
    void pruneSafetyBackups(const QString& keep = QString());
    qint64 newestOrdinaryBackupMs();
    qint64 safetyBackupDiskLimit() const;
    qint64 m_safetyDiskLimit = -1;
    void startPendingPack();
    QFBBackupRequestExt* m_backupRequest = nullptr;
    QFBArchiveRequestExt* m_archiveRequest = nullptr;
    QFBRestoreRequestExt* m_restoreRequest = nullptr;
    QFBSweepRequestExt* m_sweepRequest = nullptr;
    QFBStatRequestExt* m_statisticRequest = nullptr;
    std::function<QDateTime()> m_clock;
    QStringList m_pendingPacks;      // backups that found the packer busy, in order
    QElapsedTimer m_lastClientRestore;
    QHash<QString, QElapsedTimer> m_clientRestores; // per client address; only those within its interval
    int m_restoreIntervalMs = RestoreIntervalMs;
    QString m_pendingRestore;        // the restore waiting for its safety backup
    bool m_preRestoreTaken = false;  // the safety backup of the restore being started exists
    QMutex m_backupDirMutex;         // the backup list is read from the scanner's thread
    QString m_backupDirectory;
    QString m_remoteCopyPath;
    quint16 m_backupCount = 30;
    QString m_archiveRoot;
    quint16 m_archiveCount = 30;
};

// Blocks the calling thread for the given number of milliseconds.
void sleepMs(int ms);
// Thread id as 16 hexadecimal digits with leading zeros, as the log lines show it.
QString currentThreadIdText();
