#pragma once

#include "zurvrecords_terminaldata.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <optional>

class BoundedAttach;
class QSqlQuery;

// A user as the login returns it.
struct UserLoginInfo
{
    int userId = -1;
    int role = -1;
    int options = 0;
    QString userName;
    QString password;
};

// A bound value that the statement log must never show (passwords, digests, communities).
struct SecretBindValue
{
    QVariant value;
};
Q_DECLARE_METATYPE(SecretBindValue)

// The control GUI's database wrapper: one named Firebird connection and every SQL statement of
// the program. Statements run synchronously on the thread that made the object (the GUI's, or the
// journal loader's for its own connection); each one is timed and logged with its bound values,
// and a connection-level failure closes the connection so that the next statement re-opens it.
//
// Every attach (an open of the connection) runs on a thread of its own and is waited for at most
// AttachBoundMs, while the calling thread goes on serving its events: a database host that takes
// the connection and never answers would otherwise freeze the window for good. One not answered
// in time is left to its thread (which closes it should it open later) and said
// (connectionError()); the wrapper goes on with a new connection under a new name. While an attach
// waits, the wrapper's other calls fail at once; at most MaxAttachesLeft are left at a time, and
// past them an attach fails at once until the server answers one.
class ZURVDatabase : public QObject
{
    Q_OBJECT
public:
    ZURVDatabase(const QString& host, const QString& file, const QString& user, const QString& password,
                 QObject* parent = nullptr);
    ~ZURVDatabase() override;

    // Wraps a value so that the statement log shows the mask instead.
    static QVariant secret(const QVariant& value);
    // What the log shows in place of every secret value.
    static QString secretMask();

    bool changeDatabase(const QString& host, const QString& file, const QString& user, const QString& password);
    bool checkConnection();
    bool dbBeginTransaction();
    bool dbCommit();
    bool dbRollback();
    QSqlQuery* dbQuery(const QString& sql);
    QSqlQuery* dbExec(const QString& sql, const std::optional<QVariantList>& bindValues = std::nullopt,
                      bool skipCheck = false, bool forwardOnly = false);
    bool dbExecute(const QString& sql, const std::optional<QVariantList>& bindValues = std::nullopt);
    bool dbExecuteInTransaction(const QString& sql, const std::optional<QVariantList>& bindValues,
                                QString& errorText);
    bool dbPing();

    // The queries dbQuery and dbExec handed out that still hold a transaction of this connection
    // (their callers own them: finish and delete each), as the database counts them; -1 while
    // it cannot say. After each step of the program that took queries (once control is back in
    // the event loop), a count above the one before the step is logged with the step's first
    // statement: a query left undeleted keeps the database's garbage collection back.
    int liveQueryCount();

    // Options.
    int dbVersion(QString& errorText);
    QString dbLanguage(QString& errorText);

    // Users: loginOp -1 checks name and password, 1 logs in, 0 logs out.
    UserLoginInfo userLogin(const QString& userName, const QString& password, const QString& loginSource,
                            int loginOp, QString& errorText);
    // The stored form of a user password: SHA3-224 of name ":" password, lower-case hexadecimal.
    static QString userPasswordDigest(const QString& userName, const QString& password);
    // The digest stored for the user (empty when unknown), and a new one stored for it.
    QString storedUserDigest(int userId);
    bool setUserDigest(int userId, const QString& digest, QString& errorText);

    // Options, elements, hosts and users: read-only queries.
    QHash<QString, QString> dbGetOptions(QString& errorText);
    QHash<QString, QString> dbGetElementSettings(int hostId, QString& errorText);
    QByteArray dbGetStmSettings(QString& errorText);
    int dbGetUIVersionProtection(uint uiVersion, QString& errorText);
    int dbGetElementTypeId(int hostId, QString& errorText);
    QString dbGetElementTypeDesc(int hostId, QString& errorText);
    QString dbGetHostIp(int hostId, QString& errorText);
    QStringList dbGetHostMacsSorted(int hostId, QString& errorText);
    QHash<QString, QString> dbGetHostMacs(int hostId, QString& errorText);
    QString dbGetSnmpPort(int hostId, QString& errorText);
    QString dbGetElementDesc(int hostId, QString& errorText);
    QString dbGetElementDesc2(int hostId, QString& errorText);
    int dbGetElementTechStatus(int hostId, bool backup, QString& errorText);
    bool dbGetEditorLock(int hostId, int& editorHostId, int& editorUserId, QDateTime& editStart, QString& errorText);
    int dbFindHostByIp(const QString& ip, int typeId, QString& errorText);
    UserLoginInfo dbGetUser(int userId, QString& errorText);
    int dbGetFirstVoiceVersion(QString& errorText);
    QHash<int, QString> dbGetTerminalChannels(int hostId, QString& errorText, bool devicesOnly = false);
    QHash<int, QString> dbGetOuterGateways(int hostId, bool allGateways, QString& errorText);

    // Terminal directories and lists: records in the fixed formats of the panel configuration file.
    QStringList dbGetTerminalNotebook(int hostId, QString& errorText);
    QStringList dbGetTerminalNotebookGroups(int hostId, QString& errorText);
    QString dbGetColorTheme(int hostId, bool& isSystemDefault, QString& errorText);
    int dbGetEmergencyMenuId(int hostId, bool& isSystemDefault, QString& errorText);
    QStringList dbGetAlarmPaths(int hostId, QString& errorText);
    QStringList dbGetRadioStations(QString& errorText);
    QStringList dbGetAgents(QString& errorText);
    QStringList dbGetTerminalAons(int hostId, QString& errorText);
    QStringList dbGetResources(QString& errorText);
    QHash<int, QString> dbGetResourceNames(QString& errorText, const QVector<int>& resourceTypes = {});
    QHash<int, QString> dbGetAgentNames(QString& errorText);
    QHash<int, QString> dbGetAgentResourceLists(QString& errorText);
    QStringList dbGetOperators(QString& errorText);
    int dbGetFirstSipEndpointChannel(int hostId, QString& errorText);
    QStringList dbGetSipEndpoints(int hostId, QString& errorText);
    QStringList dbGetTerminalReserveInfo(int hostId, QString& errorText);
    QStringList dbGetTerminalReserves(int hostId, QString& errorText);

    // Options and system elements: option reads and writes, element registration and removal.
    QString dbGetStrOption(const QString& optionName, QString& errorText);
    int dbGetIntOption(const QString& optionName, QString& errorText);
    QString dbCheckIfSystemElementExist(const QString& ip, int excludeHostId, QString& errorText);
    bool dbSetStrOption(const QString& optionName, const QString& value, QString& errorText);
    bool dbSetIntOption(const QString& optionName, int value, QString& errorText);
    void dbStatsCleanup(QString& errorText);
    int dbAddSystemElement(int typeId, const QString& ip, const QString& description, QString& errorText);
    int dbDeleteSystemElement(int hostId, QString& errorText);
    bool dbSetHostIp(int hostId, const QString& ip, QString& errorText);
    bool dbDeleteSchemeItem(int itemId, QString& errorText);

    // Terminal configuration versions: UI versions, load records, protection and clean-up.
    int dbGetActualUIVersionNumber(int hostId, QString& errorText);
    QHash<int, int> dbGetActualVersionNumbers(int hostId, QString& errorText);
    QByteArray dbGetUIConfig(int hostId, QString& errorText, int& voiceVersion, uint version);
    int dbCreateUIConfVersion(const QByteArray& uiConfig, const QString& uiName, const QString& channelList,
                              const QString& addInfo, uint voiceVersion, uint parentVersion, QString& errorText);
    bool dbSetTerminalConfVersions(int hostId, uint version, uint confType, int userId, QString& errorText);
    bool dbApplyUploadedTerminalConfigs(int hostId, QString& errorText);
    bool dbTriggerUIConfVersion(int hostId, int customVersion, QString& errorText);
    bool dbSetUIVersionProtectionStatus(uint version, bool protect, QString& errorText);
    QString dbDeleteUIConfig(uint version);
    void dbUIConfCleanup(QString& errorText);
    // Procedures: elements, channels and gateways. Ids: the id on success, -1 when the call did
    // not complete, -2 when the procedure refused.
    bool dbSetMacAddress(int hostId, const QString& mac, const QString& macName, QString& errorText);
    bool dbSetSnmpCommunity(int hostId, const QString& portText, QString& errorText);
    bool dbSetElementDesc(int hostId, const QString& description, QString& errorText);
    bool dbSetElementDesc2(int hostId, const QString& description2, QString& errorText);
    bool dbSetElementTechStatus(int hostId, int techStatus, QString& errorText);
    bool dbLockEditor(int hostId, int editorHostId, int editorUserId, QString& errorText);
    bool dbUnlockEditor(int hostId, QString& errorText);
    int dbAddSipEndpoint(int changeChannelId, int hostId, const QString& transportType,
                         const QString& signallingAddress, int port, const QString& uriScheme,
                         const QString& mediaAddress, const QString& mediaPorts, int capacity,
                         const QString& channelDesc, bool editing, QString& errorText);
    int dbAddOuterGateway(int gwId, const QString& gwName, const QString& gwDialstring, const QString& gwDesc,
                          const QString& gwCode, const QString& gwCallerId, bool editing, QString& errorText);
    int dbDeleteOuterGateway(int gwId, QString& errorText);
    bool dbSaveOuterGatewayConf(int gwId, uint uiConfVersion, const QString& callerId, int access,
                                int& newUiConfVersion, QString& errorText);
    int dbAddRemovableElement(int hostId, int reTypeId, int place, bool ignoreComplectRestriction,
                              QString& errorText);
    int dbDeleteRemovableElement(int reId, QString& errorText);
    int dbModifyRemovableElement(int reId, const QString& reDesc, int place, int hidden, QString& errorText);

    // Procedures: users, operators, voice and records. A null password keeps the stored digest.
    int dbAddUser(int userId, const QString& userName, const QString& password, int role, int creatorId,
                  int options, bool editing, QString& errorText);
    int dbDeleteUser(int userId, QString& errorText);
    int dbAddOperator(int operatorId, const QString& operatorName, const QString& operatorLogin,
                      const QString& password, int creatorId, int options, bool editing, QString& errorText);
    int dbDeleteOperator(int operatorId, QString& errorText);
    bool dbSetColorTheme(int hostId, const QString& themeName, bool useDefault, QString& errorText);
    bool dbSetEmergencyMenu(int hostId, int menuId, bool useDefault, QString& errorText);
    // column: SYSLOG_ADDRESS, TERMINAL_IFACES, LOG_LEVEL, LOG_LEVEL_GUI or PAYLOADS_AUDIO; others are refused.
    bool dbSetElementSetting(int hostId, const QString& column, const QVariant& value, QString& errorText);
    int dbSaveVoiceConf(int versionId, const QString& eventFileList, const QString& versionInfo,
                        QString& errorText);
    int dbAddVoiceFile(const QString& filePath, const QString& fileInfo, QString& errorText);
    // A new file "voice_<id>_XXXXXX.tmp" in the directory, or a null path.
    QString dbExtractVoiceFile(int fileId, const QString& directory, bool skipEmpty, QString& errorText);
    int dbSaveTrainerPreset(int presetId, const QString& presetName, const QString& presetData, int presetMode,
                            QString& errorText);
    int dbDeleteTrainerPreset(int presetId, QString& errorText);
    void dbLogAction(int hostId, const QString& logText, QString& errorText);
    // 0 when the call did not complete; -1 name taken, -2 short number taken (owner in errorText).
    int dbCreateResource(const QString& resName, int resHostId, const QString& resHostIp, int resType,
                         const QString& resDesc, const QString& resSipName, const QString& resShortNum,
                         QString& errorText);
    // The stored form of an operator password: SHA3-224 of its UTF-8 bytes, lower-case hexadecimal.
    static QString operatorPasswordDigest(const QString& password);

    // Queries: alarms, emergency menus, gateway resources and terminal data.
    QByteArray dbGetTerminalSystemConfig(int hostId, uint version, int& systemConfVersion, QString& errorText);
    // The call statistics of the given kinds per kind and channel, in one pass over the period
    // (stats_getsummaries_bykind). It stands in for a totals query per kind (stats_getsummaries,
    // "dbStatsGetTotals"), which read a long period once for every counter of the journal page:
    // twelve reads took the page 1 s to 1.3 s where one takes 126 to 278 ms (docs/operations.md).
    QVector<StatsSummary> dbStatsGetSummaries(const QDateTime& startTime, const QDateTime& endTime,
                                              const QVector<int>& kinds, const QVector<int>& hostIds,
                                              QString& errorText);
    // Its query with the values it binds, and the summaries of the rows it gave: a journal page
    // reads them on its loader.
    static QString statsSummariesQuery(const QDateTime& startTime, const QDateTime& endTime, const QVector<int>& kinds,
                                       const QVector<int>& hostIds, QVariantList* values);
    static QVector<StatsSummary> statsSummaries(const QVector<QVector<QVariant>>& rows);
    QVector<int> dbGetAlarmIds(QString& errorText);
    QStringList dbGetAlarms(int alarmId, QString& errorText);
    QStringList dbGetEmergencyMenuContents(int hostId, QVector<int>& buttonIds, QString& errorText);
    QStringList dbGetEmergencyButtons(const QVector<int>& buttonIds, QString& errorText);
    QList<GatewayResource> dbGetGatewayResources(int hostId, QString& errorText);
    QMap<int, AonRecord> dbGetTerminalAonMap(int hostId, QString& errorText);
    QStringList dbGetOuterGatewayTerminals(int gwId, QString& errorText);

    // The connection's registered name.
    QString connectionName() const { return m_connectionName; }

    // The statement as the log shows it, with the bound values in place of the markers.
    QString statementLogText(const QString& statement, const QVariantList& bindValues) const;

    QSqlDatabase db;
    QSqlError lastError;

    static QString errTransactionStart;
    static QString errQueryExec;
    static QString errInternal;

    // Every attach and detach of the connection (here and in the windows) goes through these:
    // they clear errno first, which the embedded engine reads (see the source). attach() sets the
    // connection's options too.
    bool attach();
    void detach();
    enum { AttachBoundMs = 10000, MaxAttachesLeft = 3 };
    // An attach waits up the stack (its wait serves the thread's events).
    bool attaching() const { return bool(m_attach); }
    // Why the connection is not open, for the user: the driver's text, or that the database did
    // not answer the attach in time.
    QString connectionError() const;
    // The last attach was not answered in time (or not tried while earlier ones still wait).
    bool notAnswered() const { return !m_attachFailure.isEmpty(); }
    static QString notAnsweredText();

signals:
    void LogMsg(QString msg);
    void queryStart();
    void queryStop();
    void hostAddressChanged(int hostID, QString addr);

private:
    void noteHandedOut(const QString& statement);
    void checkStepQueries();
    bool openDb();
    // The attach is left to its thread: the wrapper goes on with a new connection of the same
    // parameters under a new name.
    void leaveAttach();
    void registerConnection(const QString& host, const QString& file, const QString& user, const QString& password,
                            const QString& options);
    void closeAfterConnectionError(const QSqlError& error);
    QString statementText(const QSqlQuery& query) const;

    QString m_connectionName;
    std::shared_ptr<BoundedAttach> m_attach;
    std::shared_ptr<std::atomic<int>> m_attachesLeft = std::make_shared<std::atomic<int>>(0);
    QString m_attachFailure; // set when the last attach was not answered (or not tried for that)
    int m_stepBaseline = -1;  // live queries after the last checked step; -1: not known
    bool m_stepCheckPending = false;
    int m_stepHandedOut = 0;
    QString m_stepFirstStatement;
};
