#pragma once

#include <QString>
#include <QStringList>

#include "protocols/p3/p3protocol.h"
#include "service/mainthreadprocessorbase.h"

class CSNMPScanner;
class CSNMPTrapper;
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
    int statusHoldMs = 15000;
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
    quint32 p7MaxConfigSize = 64 * 1024 * 1024;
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

    const QString m_settingsPathOverride;
    QString m_settingsPath;
    bool m_stopped = true;
    bool m_activeSetRunning = false;
    CollectorSettings m_settings;
    LogSubsystem::QLog* m_log = nullptr;
    cp3server* m_p3 = nullptr;
    CSNMPTrapper* m_trapper = nullptr;
    csnmptrapd* m_trapd = nullptr;
    CSNMPScanner* m_scanner = nullptr;
    cp7server* m_p7 = nullptr;
    cp5producer* m_p5 = nullptr;
};
