#pragma once

#include <QString>

#include "service/mainthreadprocessorbase.h"

class IPChangerRunner;
class CServerSettings;
namespace LogSubsystem {
class QLog;
}
namespace ChannelProcessorNamespace {
class CChannelProcessor;
}
namespace P1ProtocolNamespace {
class CP1ServerProcessor;
}
namespace P2ProtocolNamespace {
class CP2ClientProcessor;
}
namespace P7ProtocolNamespace {
class CP7ClientProcessor;
}

// The terminal server's top object on the main thread: at Start it creates the shared echo
// canceller, the settings, the log and the service's processors in a fixed order; at Stop it
// removes them in reverse order. It is the log front of every processor: their lines get the
// processor's prefix, pass the "MAIN/LogLevel" filter and go to the log.
class CMainThreadProcessor : public CMainThreadProcessorBase
{
    Q_OBJECT
public:
    explicit CMainThreadProcessor(QObject* parent = nullptr);
    // Reads its settings from settingsPath in place of "<program dir>/<program name>.conf".
    CMainThreadProcessor(const QString& settingsPath, QObject* parent);
    ~CMainThreadProcessor() override;

    void Start() override;

    // "<program dir>/<program base name>.conf".
    static QString DefaultSettingsPath();
    // The P1 listener the service manager holds across restarts: "address:port" of the settings
    // and the environment of the program at that path.
    static QStringList ListenStreams(const QString& programPath);

    bool IsStopped() const { return m_stopped; }
    // Both exist only between Start and Stop.
    CServerSettings* Settings() const { return m_settings; }
    LogSubsystem::QLog* Log() const { return m_log; }
    P1ProtocolNamespace::CP1ServerProcessor* P1Server() const { return m_p1Server; }
    P2ProtocolNamespace::CP2ClientProcessor* P2Client() const { return m_p2Client; }
    ChannelProcessorNamespace::CChannelProcessor* ChannelProcessor() const { return m_channelProcessor; }
    IPChangerRunner* IPChanger() const { return m_ipChanger; }
    // Null while the P7 client is off (no hardware identity, disabled, or not read).
    P7ProtocolNamespace::CP7ClientProcessor* P7Client() const { return m_p7Client; }
    // The P7 client's hardware identity, -1 without a P7 client.
    int P7HardID() const;

    // The log front: dropped while stopped, else written when it passes "MAIN/LogLevel".
    void LogMSG(int level, const QString& text, const QString& source = QString());

public slots:
    void Stop(int res) override;
    void Stop() { Stop(0); }

    void P1LogEvent(int LogLevel, QString msg);
    void P2LogEvent(int LogLevel, QString msg);
    void P7LogEvent(int LogLevel, QString msg);
    void ChannelLogEvent(int LogLevel, QString msg);
    void IPChangerLogEvent(int LogLevel, QString msg);

private:
    const QString m_settingsPath;
    bool m_stopped = true;
    CServerSettings* m_settings = nullptr;
    LogSubsystem::QLog* m_log = nullptr;
    P1ProtocolNamespace::CP1ServerProcessor* m_p1Server = nullptr;
    P2ProtocolNamespace::CP2ClientProcessor* m_p2Client = nullptr;
    ChannelProcessorNamespace::CChannelProcessor* m_channelProcessor = nullptr;
    IPChangerRunner* m_ipChanger = nullptr;
    P7ProtocolNamespace::CP7ClientProcessor* m_p7Client = nullptr;
};
