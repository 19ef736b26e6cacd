/*
 * Turns the settings file into a running P2 server and log, and takes both down again. Start reads
 * the settings, opens the log, then configures and starts the server; Stop undoes this in reverse.
 * The flag m_stopped guards both, so a repeated call of either does nothing, and it also gates
 * DoLogMsg, through which the server's signal and Qt's messages reach the log. ListenStreams uses
 * the same settings reader without starting anything.
 */
#include "mainthreadprocessor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "cp2server.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "service/serviceframe.h"
#include "settings/qinifile.h"
#include "version/buildversion.h"

namespace {

const QString Main = QStringLiteral("MAIN");
const QString DefaultLogAddress = QStringLiteral("0.0.0.0:0");
const QString DefaultCommunity = QStringLiteral("tuxedo");
const QString DefaultServerAddress = QStringLiteral("127.0.0.1");

} // namespace

// An empty override makes ReadSettings fall back to DefaultSettingsPath.
CMainThreadProcessor::CMainThreadProcessor(QObject* parent) : CMainThreadProcessor(QString(), parent) {}

CMainThreadProcessor::CMainThreadProcessor(const QString& settingsPath, QObject* parent)
    : CMainThreadProcessorBase(parent), m_settingsPathOverride(settingsPath)
{
}

CMainThreadProcessor::~CMainThreadProcessor()
{
    // For an object never started, or already stopped, this returns at once.
    Stop(0);
}

QString CMainThreadProcessor::DefaultSettingsPath()
{
    return SettingsFileBeside(QCoreApplication::applicationFilePath());
}

QStringList CMainThreadProcessor::ListenStreams(const QString& programPath)
{
    // The explicit path keeps ReadSettings away from DefaultSettingsPath, which asks
    // QCoreApplication for the program's path. ReadSettings may create the settings file here too,
    // if none exists.
    CMainThreadProcessor reader(SettingsFileBeside(programPath), nullptr);
    reader.ReadSettings();
    return {QStringLiteral("%1:%2").arg(reader.m_serverAddress.toString()).arg(reader.m_serverPort)};
}

void CMainThreadProcessor::ReadSettings()
{
    m_settingsPath = m_settingsPathOverride.isEmpty() ? DefaultSettingsPath() : m_settingsPathOverride;
    QIniFile ini(m_settingsPath);
    // Defaults are written only into a file that does not exist: one that cannot be read is
    // left as it is and the defaults hold for this run.
    if (!ini.Load() && !QFile::exists(m_settingsPath)) {
        // The file holds the trap community: readable by its owner only.
        QFile file(m_settingsPath);
        // Opening creates the file empty, so its permissions are narrowed before Save writes any
        // value.
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
        // LogKeepDays, LogKeepMB, BridgePort and TrapSourceAddress are not written to a new file;
        // the reads below supply their fallbacks.
        ini.SetValue(Main, QStringLiteral("LogLevel"), QStringLiteral("2"));
        ini.SetValue(Main, QStringLiteral("LogAddress"), DefaultLogAddress);
        ini.SetValue(Main, QStringLiteral("ServerPort"), QStringLiteral("37001"));
        ini.SetValue(Main, QStringLiteral("ServerAddress"), DefaultServerAddress);
        ini.SetValue(Main, QStringLiteral("TrapCommunity"), DefaultCommunity);
        ini.SetValue(Main, QStringLiteral("ProbeTimeout"), QString::number(cp2server::DefaultProbeTimeoutMs));
        ini.Save();
    }

    bool ok = false;
    // Text that is no unsigned number, such as "high" or "-1", gives level 2.
    const uint level = ini.Value(Main, QStringLiteral("LogLevel"), QStringLiteral("2")).toUInt(&ok, 10);
    m_logLevel = ok ? quint8(level) : 2;

    m_logAddress = ini.Value(Main, QStringLiteral("LogAddress"), DefaultLogAddress);
    bool keepOk = false;
    // Zero is accepted as a value of its own; a missing, negative or unreadable number takes the
    // default.
    const int keepDays = ini.Value(Main, QStringLiteral("LogKeepDays")).toInt(&keepOk);
    m_logKeepDays = keepOk && keepDays >= 0 ? keepDays : LogSubsystem::QLog::DefaultKeepDays;
    const int keepMegabytes = ini.Value(Main, QStringLiteral("LogKeepMB")).toInt(&keepOk);
    m_logKeepMegabytes = keepOk && keepMegabytes >= 0 ? keepMegabytes : LogSubsystem::QLog::DefaultKeepMegabytes;
    if (m_logAddress.trimmed().isEmpty())
        m_logAddress = DefaultLogAddress;

    const uint port = ini.Value(Main, QStringLiteral("ServerPort"), QStringLiteral("37001")).toUInt(&ok, 10);
    m_serverPort = ok ? quint16(port) : 37001;

    // Only the local terminal server may talk to the agent unless the file says otherwise.
    m_serverAddress = QHostAddress(ini.Value(Main, QStringLiteral("ServerAddress"), DefaultServerAddress).trimmed());
    // QHostAddress parses only literal addresses and resolves no names: "localhost" comes out null
    // and is replaced by 127.0.0.1.
    if (m_serverAddress.isNull())
        m_serverAddress = QHostAddress(DefaultServerAddress);

    const uint bridge = ini.Value(Main, QStringLiteral("BridgePort")).toUInt(&ok, 10);
    // The range check comes before the cast: 70000 gives the default port, where the cast alone
    // would wrap it to 4464.
    m_bridgePort = ok && bridge <= 0xFFFF ? quint16(bridge) : cp2server::DefaultBridgePort;

    // A number of ms; anything else keeps the default, 0 switches the requests off.
    const int probe = ini.Value(Main, QStringLiteral("ProbeTimeout")).trimmed().toInt(&ok, 10);
    m_probeTimeoutMs = ok && probe >= 0 ? probe : cp2server::DefaultProbeTimeoutMs;

    m_trapSourceAddress = ini.Value(Main, QStringLiteral("TrapSourceAddress"));
    m_trapCommunity = ini.Value(Main, QStringLiteral("TrapCommunity"));
    if (m_trapCommunity.isEmpty())
        m_trapCommunity = DefaultCommunity;
}

void CMainThreadProcessor::Start()
{
    if (!m_stopped)
        return;

    // Read on every start, so edits to the file take effect after a Stop and Start.
    ReadSettings();

    QHostAddress logHost;
    quint16 logPort = 0;
    LogSubsystem::ParseLogAddress(m_logAddress, logHost, logPort);
    m_log = new LogSubsystem::QLog(logHost, logPort, this);
    m_log->SetKeepDays(m_logKeepDays);
    // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int holds.
    m_log->SetKeepBytes(qint64(m_logKeepMegabytes) * 1024 * 1024);
    m_stopped = false; // the log front writes from here on
    // Attached only once m_log is set and m_stopped is cleared, as DoLogMsg drops everything
    // before that.
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        DoLogMsg(uchar(level), QStringLiteral("QT: ") + text);
    });

    DoLogMsg(0, QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4]")
                    .arg(QCoreApplication::applicationName(), GetSystemVersion(), QString::number(m_logLevel),
                         m_logAddress));

    m_server = new cp2server(this);
    m_server->setTrapCommunity(m_trapCommunity);
    m_server->setTrapSourceAddress(m_trapSourceAddress);
    m_server->setServerAddress(m_serverAddress);
    m_server->setBridgePort(m_bridgePort);
    m_server->setProbeTimeout(m_probeTimeoutMs);
    // Connected before start, so lines the server emits while starting reach the log. DoLog and
    // DoLogMsg are overloaded, hence the explicit signatures.
    connect(m_server, qOverload<uchar, QString, QString>(&cp2server::DoLog), this,
            qOverload<uchar, QString, QString>(&CMainThreadProcessor::DoLogMsg));
    // A port in use is said as such, not as started: the listener tries again every second and
    // the bridge answers meanwhile.
    if (m_server->start(m_serverPort))
        DoLogMsg(0, QStringLiteral("P2 server [port=%1] - STARTED").arg(m_serverPort));
    else
        DoLogMsg(0, QStringLiteral("P2 server [port=%1] - FAILED [%2]").arg(m_serverPort).arg(m_server->listenErrorText()));
}

void CMainThreadProcessor::Stop(int res)
{
    if (m_stopped)
        return;

    if (m_server) {
        // Stopped while still connected, so its closing lines are logged; the disconnect then
        // keeps signals emitted during deletion out.
        m_server->stop();
        disconnect(m_server, nullptr, this, nullptr);
        delete m_server;
        m_server = nullptr;
    }
    DoLogMsg(0, QStringLiteral("P2 server [port=%1] - STOPPED").arg(m_serverPort));
    DoLogMsg(0, QStringLiteral("SYSTEM STOPPED with code %1").arg(res));
    // Detached before the log goes, since the attached callback captures this object.
    LogSubsystem::QtMessageLog::Detach(this);
    delete m_log;
    m_log = nullptr;
    // Set last: DoLogMsg would otherwise drop the two closing lines above.
    m_stopped = true;
}

void CMainThreadProcessor::DoLogMsg(uchar EventLevel, QString msg, QString subsys)
{
    if (m_stopped || !m_log)
        return;
    if (!LogSubsystem::LogLevelPasses(m_logLevel, EventLevel))
        return;
    // Whether the line also goes to the file depends on the configured level, not on the level of
    // the message.
    m_log->WriteMSG(msg, subsys, LogSubsystem::LogToFile(m_logLevel));
}
