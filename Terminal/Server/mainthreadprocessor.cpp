#include "mainthreadprocessor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include "alarm/alarmwatcher.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/file/voicefilepaths.h"
#include "channelprocessor/channelprocessor.h"
#include "callmanager/usb/checkvexahardware.h"
#include "ipchanger/ipchangerrunner.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "p1/cp1serverprocessor.h"
#include "p2/cp2clientprocessor.h"
#include "p7/cp7clientprocessor.h"
#include "service/serviceframe.h"
#include "settings/serversettings.h"
#include "version/buildversion.h"

namespace {
const int EchoCancellerSampleRate = 8000;
}

CMainThreadProcessor::CMainThreadProcessor(QObject* parent)
    : CMainThreadProcessor(QString(), parent)
{
}

CMainThreadProcessor::CMainThreadProcessor(const QString& settingsPath, QObject* parent)
    : CMainThreadProcessorBase(parent), m_settingsPath(settingsPath)
{
}

CMainThreadProcessor::~CMainThreadProcessor()
{
    // The frame stops the processor first; this only frees what an unstopped one still holds.
    // Children (P1 server, P2 client, channel processor) may still log while they go, so the
    // log front must see the log gone before it is.
    delete m_p7Client;
    m_p7Client = nullptr;
    delete m_ipChanger;
    m_ipChanger = nullptr;
    m_stopped = true;
    LogSubsystem::QtMessageLog::Detach(this);
    delete m_log;
    m_log = nullptr;
    delete m_settings;
    m_settings = nullptr;
}

QString CMainThreadProcessor::DefaultSettingsPath()
{
    return SettingsFileBeside(QCoreApplication::applicationFilePath());
}

QStringList CMainThreadProcessor::ListenStreams(const QString& programPath)
{
    const CServerSettings settings(SettingsFileBeside(programPath));
    return {QStringLiteral("%1:%2").arg(settings.P1ListenAddress().toString()).arg(settings.MainInPort())};
}

void CMainThreadProcessor::Start()
{
    if (!m_stopped)
        return;

    // A new instance every start; engines of an earlier run keep theirs until they let go.
    EchoCanceller::setShared(std::make_shared<EchoCanceller>(EchoCancellerSampleRate));

    m_settings = new CServerSettings(m_settingsPath.isEmpty() ? DefaultSettingsPath() : m_settingsPath);
    // Voices are played from where the P1 upload puts them.
    VoiceFilePaths::SetProgramDirectory(QFileInfo(m_settings->FilePath()).absolutePath());
    VoiceFilePaths::SetPlayerFolders(m_settings->PlayerFolders());

    m_stopped = false;

    QHostAddress logHost;
    quint16 logPort = 0;
    LogSubsystem::ParseLogAddress(m_settings->LogAddress(), logHost, logPort);
    m_log = new LogSubsystem::QLog(logHost, logPort, this);
    m_log->SetKeepDays(m_settings->LogKeepDays());
    m_log->SetKeepBytes(qint64(m_settings->LogKeepMegabytes()) * 1024 * 1024);
    // Qt's messages (the RTSP reader's, the SIP paths') become log lines of their own.
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        LogMSG(level, QStringLiteral("-(qt)- ") + text);
    });
    LogMSG(0, QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4]")
                  .arg(QCoreApplication::applicationName(), GetBuildInfo(),
                       QString::number(m_settings->LogLevel()), m_settings->LogAddress()));

    // Address changer; its platform tools come from the settings.
    m_ipChanger = new IPChangerRunner(nullptr);
    m_ipChanger->SetPrograms(m_settings->NmcliProgram(), m_settings->SystemctlProgram(), m_settings->IfcfgDirectory());
    connect(m_ipChanger, &IPChangerRunner::LogMSG, this, &CMainThreadProcessor::IPChangerLogEvent);
    LogMSG(0, QStringLiteral("START IP Changer"));
    m_ipChanger->Start();

    // P7 client: kept only with a hardware identity of 1 or more, else the reason is logged.
    {
        const int hardType = CheckVexaHardware() ? 16 : 15;
        P7ProtocolNamespace::CP7ClientOptions p7Options;
        p7Options.programDir = QFileInfo(m_settings->FilePath()).absolutePath();
        // The same power-off program as the P1 server's reboot, never one from the settings file.
        p7Options.rebootProgram = m_settings->PowerOffProgram();
        m_p7Client = new P7ProtocolNamespace::CP7ClientProcessor(nullptr, p7Options);
        const int hardId = m_p7Client->HardID();
        if (hardId >= 1) {
            LogMSG(0, QStringLiteral("START Processor for P7 protocol [hardID=%1]").arg(hardId));
            connect(m_p7Client, &P7ProtocolNamespace::CP7ClientProcessor::DoLogMSG, this, &CMainThreadProcessor::P7LogEvent);
            connect(m_p7Client, &P7ProtocolNamespace::CP7ClientProcessor::normalExit, this, &CMainThreadProcessor::intStop);
            connect(m_p7Client, &P7ProtocolNamespace::CP7ClientProcessor::DoSetIP, m_ipChanger, &IPChangerRunner::RequestSetIP);
            connect(m_ipChanger, &IPChangerRunner::SetIPFinished, m_p7Client,
                    &P7ProtocolNamespace::CP7ClientProcessor::OnSetIPFinished);
            m_p7Client->Start(hardType);
            // After the start: it may have unpacked a configuration archive over the settings file.
            m_settings->Load();
        } else {
            if (hardId == 0)
                LogMSG(0, QStringLiteral("Processor for P7 protocol stopped [hardID=0]. Set non-zerro value to activate this function."));
            else if (hardId == -2)
                LogMSG(0, QStringLiteral("Processor for P7 protocol stopped [disabled]. Remove disable file option to activate this function."));
            else
                LogMSG(0, QStringLiteral("FAIL to START Processor for P7 protocol [read ID error <%1>]").arg(m_p7Client->ErrorText()));
            delete m_p7Client;
            m_p7Client = nullptr;
        }
    }

    // P1 server: a failed listen is logged and the start goes on.
    LogMSG(0, QStringLiteral("START Processor for P1 protocol [port=%1, ui=<%2>]")
                  .arg(m_settings->MainInPort())
                  .arg(m_settings->UIFileName()));
    m_p1Server = new P1ProtocolNamespace::CP1ServerProcessor(this, m_settings);
    if (!m_p1Server->IsListening())
        LogMSG(0, QStringLiteral("Processor for P1 protocol FAIL [%1]").arg(m_p1Server->ListenErrorText()));
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::DoLogMSG, this, &CMainThreadProcessor::P1LogEvent);
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::normalExit, this, &CMainThreadProcessor::intStop);
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::DoSetIP, m_ipChanger, &IPChangerRunner::RequestSetIP);
    connect(m_ipChanger, &IPChangerRunner::SetIPFinished, m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::OnSetIPFinished);
    if (m_p7Client)
        connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::ChangeConfigCompleted, m_p7Client,
                &P7ProtocolNamespace::CP7ClientProcessor::OnP1ConfigLoaded);

    // P2 client towards the SNMP agent.
    LogMSG(0, QStringLiteral("START Processor for P2 protocol [receivers=<%1>, agent=<%2>")
                  .arg(m_settings->ReceiverAddresses(), m_settings->AgentAddress()));
    m_p2Client = new P2ProtocolNamespace::CP2ClientProcessor(this);
    connect(m_p2Client, &P2ProtocolNamespace::CP2ClientProcessor::DoLogMSG, this, &CMainThreadProcessor::P2LogEvent);
    m_p2Client->Start(m_settings->ReceiverAddresses(), m_settings->AgentAddress());
    // A missing P1 listener reaches the monitoring as a trap, again at every repetition.
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::ListenerAlarm, m_p2Client, [this](QString text) {
        m_p2Client->SetAlarm(P2ProtocolNamespace::CP2ClientProcessor::ListenerAlarm, text);
    });
    // So does a listener out of descriptors or memory, until it accepts again.
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::AcceptAlarm, m_p2Client, [this](QString text) {
        m_p2Client->SetAlarm(P2ProtocolNamespace::CP2ClientProcessor::AcceptAlarm, text);
    });
    // And whatever else the server's components raise (a port a socket waits for, a listener
    // out of descriptors), also what the P7 client raised before the P2 client was there.
    auto* alarms = new AlarmWatcher(m_p2Client);
    connect(alarms, &AlarmWatcher::Changed, m_p2Client, &P2ProtocolNamespace::CP2ClientProcessor::SetAlarms);

    // Channel processor with the settings, the P1 server, the P2 client and the hardware
    // identity (-1 without a P7 client).
    LogMSG(0, QStringLiteral("START channel processor"));
    m_channelProcessor = new ChannelProcessorNamespace::CChannelProcessor(this);
    connect(m_channelProcessor, &ChannelProcessorNamespace::CChannelProcessor::DoLogMSG, this,
            &CMainThreadProcessor::ChannelLogEvent);
    m_channelProcessor->Start(m_settings, m_p1Server, m_p2Client, P7HardID());
}

void CMainThreadProcessor::Stop(int res)
{
    if (m_stopped)
        return;

    // Reverse order of Start: channel processor, P2 client, P1 server, P7 client, address changer.

    if (m_channelProcessor) {
        LogMSG(0, QStringLiteral("STOP channel processor"));
        m_channelProcessor->Stop();
        disconnect(m_channelProcessor, nullptr, this, nullptr);
        delete m_channelProcessor;
        m_channelProcessor = nullptr;
    }

    if (m_p2Client) {
        m_p2Client->Stop();
        disconnect(m_p2Client, nullptr, this, nullptr);
        delete m_p2Client;
        m_p2Client = nullptr;
        LogMSG(0, QStringLiteral("STOP Processor for P2 protocol"));
    }

    if (m_p1Server) {
        disconnect(m_p1Server, nullptr, this, nullptr);
        delete m_p1Server;
        m_p1Server = nullptr;
        LogMSG(0, QStringLiteral("STOP Processor for P1 protocol"));
    }

    if (m_p7Client) {
        LogMSG(0, QStringLiteral("STOP Processor for P7 protocol"));
        disconnect(m_p7Client, &P7ProtocolNamespace::CP7ClientProcessor::DoSetIP, nullptr, nullptr);
        disconnect(m_p7Client, nullptr, this, nullptr);
        delete m_p7Client;
        m_p7Client = nullptr;
    }

    if (m_ipChanger) {
        LogMSG(0, QStringLiteral("STOP IP Changer"));
        delete m_ipChanger;
        m_ipChanger = nullptr;
    }

    LogMSG(0, QStringLiteral("SYSTEM STOPPED with code %1").arg(res));

    m_stopped = true;
    LogSubsystem::QtMessageLog::Detach(this);
    delete m_log; // closes its files
    m_log = nullptr;
    delete m_settings;
    m_settings = nullptr;
}

void CMainThreadProcessor::LogMSG(int level, const QString& text, const QString& source)
{
    if (m_stopped || !m_log || !m_settings)
        return;
    const int logLevel = m_settings->LogLevel();
    if (!LogSubsystem::LogLevelPasses(logLevel, level))
        return;
    m_log->WriteMSG(text, source, LogSubsystem::LogToFile(logLevel));
}

void CMainThreadProcessor::P1LogEvent(int LogLevel, QString msg)
{
    LogMSG(LogLevel, QStringLiteral("-(P1)- ") + msg);
}

void CMainThreadProcessor::P2LogEvent(int LogLevel, QString msg)
{
    LogMSG(LogLevel, QStringLiteral("-(P2)- ") + msg);
}

int CMainThreadProcessor::P7HardID() const
{
    return m_p7Client ? m_p7Client->HardID() : -1;
}

void CMainThreadProcessor::P7LogEvent(int LogLevel, QString msg)
{
    LogMSG(LogLevel, QStringLiteral("-(P7)- ") + msg);
}

void CMainThreadProcessor::ChannelLogEvent(int LogLevel, QString msg)
{
    LogMSG(LogLevel, QStringLiteral("-(channel)- ") + msg);
}

void CMainThreadProcessor::IPChangerLogEvent(int LogLevel, QString msg)
{
    LogMSG(LogLevel, QStringLiteral("-(ip manager)- ") + msg);
}
