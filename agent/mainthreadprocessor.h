#pragma once

#include <QHostAddress>
#include <QString>

#include "service/mainthreadprocessorbase.h"

class cp2server;
namespace LogSubsystem {
class QLog;
}

// The SNMP agent's top object on the main thread: reads "<program>.conf", opens the log and
// runs the one P2 server with its SNMP bridge and trap sender. It is the agent's only log sink.
class CMainThreadProcessor : public CMainThreadProcessorBase
{
    Q_OBJECT
public:
    explicit CMainThreadProcessor(QObject* parent = nullptr);
    // Reads its settings from settingsPath in place of "<program dir>/<program name>.conf".
    CMainThreadProcessor(const QString& settingsPath, QObject* parent);
    ~CMainThreadProcessor() override;

    void Start() override;

    static QString DefaultSettingsPath();
    // The P2 listener the service manager holds across restarts: "address:port" of the settings
    // beside the program at that path (read before the application exists, at --install).
    static QStringList ListenStreams(const QString& programPath);

    bool IsStopped() const { return m_stopped; }
    quint8 LogLevel() const { return m_logLevel; }
    QString LogAddress() const { return m_logAddress; }
    quint16 ServerPort() const { return m_serverPort; }
    QHostAddress ServerAddress() const { return m_serverAddress; }
    quint16 BridgePort() const { return m_bridgePort; }
    int ProbeTimeout() const { return m_probeTimeoutMs; }
    // Exists only between Start and Stop.
    cp2server* Server() const { return m_server; }
    LogSubsystem::QLog* Log() const { return m_log; }

public slots:
    void Stop(int res) override;
    void Stop() { Stop(0); }
    void DoLogMsg(uchar EventLevel, QString msg, QString subsys);
    void DoLogMsg(uchar EventLevel, QString msg) { DoLogMsg(EventLevel, msg, QString()); }

private:
    void ReadSettings();

    const QString m_settingsPathOverride;
    bool m_stopped = true;
    quint8 m_logLevel = 2;
    QString m_settingsPath;
    QString m_logAddress;
    int m_logKeepDays = 30;
    int m_logKeepMegabytes = 1024;
    quint16 m_serverPort = 37001;
    QString m_trapCommunity;
    QString m_trapSourceAddress;
    QHostAddress m_serverAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 m_bridgePort = 39039;
    int m_probeTimeoutMs = 3000;
    LogSubsystem::QLog* m_log = nullptr;
    cp2server* m_server = nullptr;
};
