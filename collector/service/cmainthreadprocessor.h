#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "log/logrepeatlimiter.h"
#include "protocols/p3/p3protocol.h"
#include "protocols/p7/p7protocol.h"
#include "scanner/statushold.h"
#include "service/mainthreadprocessorbase.h"

class CSNMPScanner;
class CSNMPTrapper;
class CZURVDatabase;
class DatabaseThread;
class QSnmpTrapVariableContainer;
class QTimer;
class cp3server;
class cp5producer;
class cp7server;
class csnmptrapd;
class QTcpSocket;
namespace LogSubsystem {
class QLog;
}

// The collector's settings file "<program>.conf", as the processor reads it at each start.
struct CollectorSettings
{
    static const char* const DefaultPassword;

    quint8 logLevel = 8;
    QString logAddress = QStringLiteral("0.0.0.0:0");
    int logKeepDays = 30; // "LogKeepDays": days the hourly logs are kept, 0 all
    int logKeepMegabytes = 1024; // "LogKeepMB": megabytes the log folder may take, 0 unbounded
    QString trapACLs = QStringLiteral("192.168.12.1,192.168.12.2");
    QString networkList;
    QString trapCommunity = QStringLiteral("tuxedo");
    QString dbServer = QStringLiteral("127.0.0.1");
    QString dbFile = QStringLiteral("/var/zedi/base/REZE.FDB");
    QString dbLogin = QStringLiteral("SYSDBA");
    QString dbPassword = QLatin1String(DefaultPassword);
    quint16 trapForwardPort = 162;
    // Communities the own trap receiver accepts ("TRAP/Communities"); empty: the SNMP read
    // communities in use (the database's default and per-element ones).
    QStringList trapCommunities;
    // Read by the scanner's parts: "SNMP/UseTools", "PHP/Program", "PHP/User" (empty: their defaults).
    bool snmpUseTools = false;
    // "MAIN/StatusHoldMs": how long a unit's failure from working must last to be filed.
    int statusHoldMs = StatusHold::DefaultMs;
    QString phpProgram;
    QString phpUser;
    quint16 p3Port = 39001;
    QString p3ListenAddress;
    QString p3AllowedNetworks;
    QString p3ReservedHosts; // control hosts with a reserve beyond the caps (loopback always)
    bool p7Enable = false;
    quint16 p7Priority = 0;
    quint8 p7ZCStartSubnet = 1;
    QString p7AllowedNetworks = QStringLiteral("169.254.0.0/16, 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16");
    quint32 p7MaxConfigSize = quint32(P7Protocol::P7DefaultMaxConfigBytes);
    quint16 p5Port = 0;
    QString p5Points;
    quint16 p5Group = 1;
    quint8 p5Priority = 0;
    quint32 p5KeepAliveInterval = 1000;
    quint32 p5KeepAliveTimeOut = 1500;
    quint8 p5KeepAliveRepeat = 1;
    quint8 p5DBSyncMethod = 0;
    // Login of this host toward the MAIN's rsync module, and the group's datagram key.
    QString p5RsyncUser = QStringLiteral("collector");
    QString p5RsyncPassword = QStringLiteral("907318");
    QString p5SharedKey;
};

// The collector's top object on the main thread: reads the settings file, opens the log and runs
// the P3 server for the whole life of the service, and the active set (trap receiver and
// scanner with its database) while this collector is the active one. Without a redundancy
// peer the collector runs standalone: the active set starts at once.
//
// The main thread serves the network (P3, P5, P7, the trap receivers) and never runs a
// statement: the scanner lives on a monitoring thread of its own with its connection
// "REZE_DATABASE" (its SNMP polls and status logic with it), the P7 server's statements run on a
// thread of that server's own. What the main thread hands to the monitoring thread (traps, P3
// requests) waits there in order, at most MonitoringWaitLimit pieces at a time; past it a piece
// is refused, counted and logged. A stop of the active set does not wait for the monitoring
// thread (a statement there may still wait on the database); the next start waits until it
// has ended.
class CMainThreadProcessor : public CMainThreadProcessorBase
{
    Q_OBJECT
public:
    // P5 statuses as the redundancy peer reports them.
    enum P5Status : quint8 { psINIT = 0, psMAIN = 1, psSYNC = 2, psSTANDBY = 3, psSTANDALONE = 254, psNONE = 255 };

    explicit CMainThreadProcessor(QObject* parent = nullptr);
    // Reads its settings from settingsPath in place of "<program dir>/<program name>.conf".
    CMainThreadProcessor(const QString& settingsPath, QObject* parent);
    ~CMainThreadProcessor() override;

    void Start() override;
    // Reads the settings file into the record, creating or completing the file.
    void ReadSettings();

    static QString DefaultSettingsPath();
    static P3Protocol::ECollectorStatus collectorStatusFromP5(quint8 p5Status);
    // "<canonical folder of the database file>/backup"; "/backup" when that folder is missing.
    static QString BackupDirectory(const QString& dbFile);
    // The database file lies on this host: embedded ("DB/Server" empty) or a loopback server.
    static bool IsLocalDatabase(const QString& dbServer);

    enum { MonitoringWaitLimit = 10000 };

    bool IsStopped() const { return m_stopped; }
    const CollectorSettings& Settings() const { return m_settings; }
    cp3server* P3Server() const { return m_p3; }
    cp7server* P7Server() const { return m_p7; }
    cp5producer* P5Peer() const { return m_p5; }
    CSNMPScanner* Scanner() const { return m_scanner; }

public slots:
    void Stop(int res) override;
    void Stop() { Stop(0); }
    void LogMSG(int LogLevel, QString MSG);
    void onIndicateConfigChanged(int SE_ID, uchar op, QTcpSocket* except);
    void onNewSEAutocreated(int SE_ID);
    void onP5NewStatus();
    void onP5BKComplete(uchar res, uchar err);
    void onP3ManualResync(quint8& res, quint8& err);

private:
    void WriteDefaultSettings();
    void OpenLog();
    void CloseLog(int res);
    void StartP3();
    void StopP3();
    void StartP5();
    void StopP5();
    void StartActiveSet();
    void StopActiveSet();
    void StartTrapReceiver();
    void StartScanner();
    void StartP7();
    void StopP7();
    void StopScanner();
    // Runs work with the scanner on the monitoring thread; false (said, counted) when the
    // scanner is not running or too much waits for that thread already.
    bool HandToScanner(const QString& what, std::function<void(CSNMPScanner*)> work);
    void HandTrapToScanner(const QSnmpTrapVariableContainer* trap);
    void onScannerDbStatus(P3Protocol::P3DBStatus status);
    void onReadCommunities(const QStringList& communities);
    // A start of the active set that waits for the previous one to end.
    void StartActiveSetWhenFree();

    const QString m_settingsPathOverride;
    QString m_settingsPath;
    bool m_stopped = true;
    bool m_activeSetRunning = false;
    CollectorSettings m_settings;
    LogSubsystem::QLog* m_log = nullptr;
    cp3server* m_p3 = nullptr;
    CSNMPTrapper* m_trapper = nullptr;
    csnmptrapd* m_trapd = nullptr;
    // Lives on m_monitoring: touched only by work posted there.
    CSNMPScanner* m_scanner = nullptr;
    DatabaseThread* m_monitoring = nullptr;
    // The scanner's database object once its start is done, for the option write filter (whose
    // calls are safe from this thread); cleared before the stop is posted.
    CZURVDatabase* m_scannerDatabase = nullptr;
    // Each start of the active set; a late answer of an earlier one is dropped.
    int m_activeSetGeneration = 0;
    bool m_activeSetPending = false;
    QTimer* m_pendingStartTimer = nullptr;
    P3Protocol::P3DBStatus m_lastDbStatus;
    qint64 m_handOffsRefused = 0;
    LogSubsystem::LogRepeatLimiter m_handOffLog{[this](int level, const QString& text) { LogMSG(level, text); }};
    cp7server* m_p7 = nullptr;
    cp5producer* m_p5 = nullptr;
};
