#include "mainthreadprocessor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include "callmanager/audio/echo/echocanceller.h"
#include "log/qlog.h"
#include "p1/cp1serverprocessor.h"
#include "p2/cp2clientprocessor.h"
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
    delete m_log;
    delete m_settings;
}

QString CMainThreadProcessor::DefaultSettingsPath()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString baseName = program.section(QLatin1Char('.'), 0, 0);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + baseName + QStringLiteral(".conf");
}

void CMainThreadProcessor::Start()
{
    if (!m_stopped)
        return;

    // A new instance every start; engines of an earlier run keep theirs until they let go.
    EchoCanceller::setShared(std::make_shared<EchoCanceller>(EchoCancellerSampleRate));

    m_settings = new CServerSettings(m_settingsPath.isEmpty() ? DefaultSettingsPath() : m_settingsPath);

    m_stopped = false;

    QHostAddress logHost;
    quint16 logPort = 0;
    LogSubsystem::ParseLogAddress(m_settings->LogAddress(), logHost, logPort);
    m_log = new LogSubsystem::QLog(logHost, logPort, this);
    LogMSG(0, QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4]")
                  .arg(QCoreApplication::applicationName(), GetBuildInfo(),
                       QString::number(m_settings->LogLevel()), m_settings->LogAddress()));

    // Address changer: "START IP Changer", LogMSG -> IPChangerLogEvent, start().

    // P7 client: hardware type from CheckVexaHardware(), identity read at construction; kept
    // only with an identity of 1 or more (settings Load() again, DoLogMSG -> P7LogEvent,
    // normalExit() -> intStop(), DoSetIP -> address changer), else the reason is logged.

    // P1 server: a failed listen is logged and the start goes on.
    // Still to come: DoSetIP -> address changer, ChangeConfigCompleted() -> P7 client.
    LogMSG(0, QStringLiteral("START Processor for P1 protocol [port=%1, ui=<%2>]")
                  .arg(m_settings->MainInPort())
                  .arg(m_settings->UIFileName()));
    m_p1Server = new P1ProtocolNamespace::CP1ServerProcessor(this, m_settings);
    if (!m_p1Server->IsListening())
        LogMSG(0, QStringLiteral("Processor for P1 protocol FAIL [%1]").arg(m_p1Server->ListenErrorText()));
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::DoLogMSG, this, &CMainThreadProcessor::P1LogEvent);
    connect(m_p1Server, &P1ProtocolNamespace::CP1ServerProcessor::normalExit, this, &CMainThreadProcessor::intStop);

    // P2 client towards the SNMP agent.
    LogMSG(0, QStringLiteral("START Processor for P2 protocol [receivers=<%1>, agent=<%2>")
                  .arg(m_settings->ReceiverAddresses(), m_settings->AgentAddress()));
    m_p2Client = new P2ProtocolNamespace::CP2ClientProcessor(this);
    connect(m_p2Client, &P2ProtocolNamespace::CP2ClientProcessor::DoLogMSG, this, &CMainThreadProcessor::P2LogEvent);
    m_p2Client->Start(m_settings->ReceiverAddresses(), m_settings->AgentAddress());

    // Channel processor with the settings, the P1 server, the P2 client and the hardware
    // identity (-1 without a P7 client): DoLogMSG -> ChannelLogEvent.
}

void CMainThreadProcessor::Stop(int res)
{
    if (m_stopped)
        return;

    // Reverse order of Start: channel processor, P2 client, P1 server, P7 client, address changer.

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

    LogMSG(0, QStringLiteral("SYSTEM STOPPED with code %1").arg(res));

    m_stopped = true;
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
