#pragma once

#include "dbtypes.h"

#include <QDateTime>
#include <QObject>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

class QResource;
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
    // per-connection data: maintenance settings, host id, statistics.
    bool open();
    void loadHostId();

    QSqlDatabase* connection() const { return m_db; }
    QString connectionName() const { return m_connectionName; }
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

    // Schema patches ("/patches/patchNNNNNNNN.sql" resources) and options (table db_options).
    void checkPatches();
    void applyPatches(QVector<QResource*> patches, int first, bool languageMode, bool ignoreErrors);
    bool applyPatch(QResource* patch, int number, bool noVersionRecord, bool ignoreErrors);
    bool runPatchStatement(const QString& statement, bool ignoreAllErrors);
    void applyLanguagePatch(const QString& code);
    int getPatchRelease();
    bool getIntOption(const QString& name, int* value);
    bool getStrOption(const QString& name, QString* value);
    bool getDateOption(const QString& name, QDateTime* value);
    void setDateOption(const QString& name, const QDateTime& moment);
    void saveDBOption(const QString& name, const QString& value, const QString& type);

    // Maintenance settings and statistics; the scheduler's own data comes with it.
    void loadMaintenanceSettings();
    void StartStatisticRequest();

    // Statement separator of patch texts: a caret followed by blanks or line ends, or by the end.
    static QStringList splitPatchStatements(const QString& text);
    // Resource name of a numbered patch or of a language patch ("_lang_<code>").
    static QString patchResourceName(int number);
    static QString languagePatchResourceName(const QString& code);
    // Patch numbers after which a complete run re-applies the language patch.
    static QVector<int> languageSensitivePatches();
    // The settings file of the program: "<program>.conf" beside the executable.
    static QString programSettingsPath();

signals:
    void logmsg(int level, QString MSG);
    void queryStart();
    void queryStop();
    void statusChanged(SDatabaseStatus status);
    void DBOptionsChange(QString op_name, QString op_val, QString op_type);

public slots:
    void doLogMsg(int level, QString MSG);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QSqlQuery* finishQuery(QSqlQuery* query, bool executed);
    bool readOption(const QString& name, const char* column, QVariant* value);

    SDatabaseStatus m_status;
    QSqlDatabase* m_db = nullptr;
    QString m_connectionName;
    QSqlError m_lastError;
    int m_hostId = -1;
    bool m_schedulerOn = false;
    MaintenanceSchedule m_schedule;
    int m_schedulerTimerId = 0;
    int m_requestLimit = 20;
    bool m_inTransaction = false;
};

// Blocks the calling thread for the given number of milliseconds.
void sleepMs(int ms);
// Thread id as 16 hexadecimal digits with leading zeros, as the log lines show it.
QString currentThreadIdText();
