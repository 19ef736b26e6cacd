#include "p7/cp7clientprocessor.h"

#include "ipchanger/ipchangerrunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "p7/cp7configcontroller.h"
#include "p7/i2chardidrequest.h"
#include "zeroconf/qzeroconfigdriver.h"

namespace P7ProtocolNamespace {

namespace {

quint8 ReadI2CValue(const QSettings& settings, const QString& key, quint8 fallback)
{
    bool ok = false;
    const uint value = settings.value(key).toString().trimmed().toUInt(&ok);
    return ok ? quint8(value) : fallback;
}

QString ProgramDir(const CP7ClientOptions& options)
{
    return options.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.programDir;
}

} // namespace

CP7ClientProcessor::CP7ClientProcessor(QObject* parent, const CP7ClientOptions& options)
    : QObject(parent),
      m_options(options),
      m_controller(new CP7ConfigController(ProgramDir(options), this)),
      m_connector(new CP7Connector(options.connector, this))
{
    DetectHardID();
}

CP7ClientProcessor::~CP7ClientProcessor()
{
    // The driver stops its timer and removes an address it set; the connector closes its sockets.
    delete m_zeroConfig;
    m_zeroConfig = nullptr;
    m_connector->Stop();
}

QString CP7ClientProcessor::DisableMarkerPath() const
{
    QString base = m_options.programBaseName;
    if (base.isEmpty())
        base = QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
    return ProgramDir(m_options) + QLatin1Char('/') + base + QStringLiteral("-disable.p7");
}

QString CP7ClientProcessor::StateName(int state)
{
    switch (state) {
    case p7sNone:
        return QStringLiteral("p7sNone");
    case p7sHardDetected:
        return QStringLiteral("p7sHardDetected");
    case p7sFindingZCFG:
        return QStringLiteral("p7sFindingZCFG");
    case p7sZCFGComplete:
        return QStringLiteral("p7sZCFGComplete");
    case p7sZCFGFail:
        return QStringLiteral("p7sZCFGFail");
    default:
        return QStringLiteral("p7sUnknown");
    }
}

QString CP7ClientProcessor::HostName(int hardType, int hardId)
{
    const QString word = hardType == 15 ? QStringLiteral("zazo") : hardType == 16 ? QStringLiteral("dod")
                                                                                 : QStringLiteral("unknown");
    return word + QStringLiteral("%1.zurv").arg(hardId);
}

void CP7ClientProcessor::DetectHardID()
{
    m_state = p7sNone;
    if (QFileInfo::exists(DisableMarkerPath())) {
        m_hardId = -2;
        return;
    }
    const QSettings i2c(m_options.i2cConfigPath, QSettings::IniFormat);
    I2CHardIDRequest request(ReadI2CValue(i2c, QStringLiteral("P7/I2CBus"), 8),
                             ReadI2CValue(i2c, QStringLiteral("P7/I2CBusAddr"), 32));
    request.SetPrograms(m_options.i2cSetProgram, m_options.i2cGetProgram);
    const int result = request.request(m_options.i2cTimeoutMs);
    m_hardId = qint16(quint16(result & 0xFFFF));
    if (m_hardId < 0)
        m_errorText = request.ErrorText();
    else
        m_state = p7sHardDetected;
}

void CP7ClientProcessor::Start(int hardType)
{
    m_hardType = hardType;
    if (m_hardId == 0) {
        Log(0, QStringLiteral("P7 client [hardID=0] - disabled"));
        return;
    }
    if (m_hardId == -2) {
        Log(0, QStringLiteral("P7 client - disabled"));
        return;
    }
    if (m_hardId < 1) {
        Log(0, QStringLiteral("Fail to start P7 client - ID is not detected"));
        return;
    }

    connect(m_controller, &CP7ConfigController::DoLogMsg, this, &CP7ClientProcessor::OnCcLogMsg, Qt::UniqueConnection);
    m_controller->Init();
    if (m_controller->IsSynchronized()) {
        Log(1, QStringLiteral("Autoconfig zip synchronized!"));
    } else {
        Log(1, QStringLiteral("Autoconfig zip NOT synchronized!"));
        if (m_controller->Apply())
            Log(1, QStringLiteral("Autoconfig zip applied!"));
    }

    Log(0, QStringLiteral("Start ZeroCFG [hardID=%1, hardTypeID=%2]").arg(m_hardId).arg(m_hardType));
    SetState(p7sFindingZCFG);
    if (!m_options.zeroConfig) {
        SetState(p7sZCFGComplete);
        return;
    }
    delete m_zeroConfig;
    m_zeroConfig = new QZeroConfigDriver(this);
    m_zeroConfig->SetInterfaceName(m_options.interfaceName);
    connect(m_zeroConfig, &QZeroConfigDriver::DoLogMSG, this, &CP7ClientProcessor::DoLogMSG);
    connect(m_zeroConfig, &QZeroConfigDriver::ZeroConfigDone, this,
            [this](bool complete) { SetState(complete ? p7sZCFGComplete : p7sZCFGFail); });
    m_zeroConfig->Start(m_hardId, m_hardType);
}

void CP7ClientProcessor::SetState(EP7ClientState state)
{
    if (state == m_state)
        return;
    Log(1, QStringLiteral("State changed [%1->%2]").arg(int(m_state)).arg(int(state)));
    if (m_state == p7sZCFGComplete)
        StopConnector();
    if (state == p7sZCFGComplete)
        StartConnector();
    m_state = state;
}

void CP7ClientProcessor::StartConnector()
{
    m_controller->Init();
    Log(3, QStringLiteral("Start connector [ver=%1,hash=%2]").arg(m_controller->Version()).arg(m_controller->Hash()));
    connect(m_connector, &CP7Connector::Downloaded, this, &CP7ClientProcessor::OnCnDownloaded, Qt::UniqueConnection);
    connect(m_connector, &CP7Connector::Uploaded, this, &CP7ClientProcessor::OnCnUploaded, Qt::UniqueConnection);
    connect(m_connector, &CP7Connector::OnChangeStatus, this, &CP7ClientProcessor::OnCnChangeStatus, Qt::UniqueConnection);
    connect(m_connector, &CP7Connector::OnChangeConfigStatus, this, &CP7ClientProcessor::OnCnChangeConfigStatus,
            Qt::UniqueConnection);
    connect(m_connector, &CP7Connector::LogMsg, this, &CP7ClientProcessor::OnCnLogMsg, Qt::UniqueConnection);
    m_connector->Init(m_controller->Version(), m_controller->Hash(), m_controller->CurrentArchivePath(),
                      quint8(m_hardType), quint16(m_hardId));
    m_connector->Start();
}

void CP7ClientProcessor::StopConnector()
{
    Log(3, QStringLiteral("Stop connector [ver=%1,hash=%2]").arg(m_controller->Version()).arg(m_controller->Hash()));
    disconnect(m_connector, nullptr, this, nullptr);
    m_connector->Stop();
    m_controller->ClearInitialized();
}

void CP7ClientProcessor::OnCnDownloaded()
{
    m_controller->SaveAsAutoconfig(m_connector->DownloadPath(), m_connector->ConfVer(), m_connector->ConfHash(), true);
    if (!m_controller->Apply()) {
        Log(0, QStringLiteral("Apply config - FAIL"));
        return;
    }
    Log(0, QStringLiteral("Config [file=%1]- applied").arg(m_controller->AutoconfigArchivePath()));
    if (m_controller->IsSynchronized())
        Log(0, QStringLiteral("Config synchronization - OK"));
    else
        Log(0, QStringLiteral("Config synchronization - FAIL[%1!=%2]")
                   .arg(m_controller->AutoconfigArchivePath(), m_controller->CurrentArchivePath()));
    QHostAddress address;
    if (m_connector->CheckHostIPChanged(address))
        TakeAddress(address, true); // the reboot follows the changer's answer
    else
        Reboot();
}

void CP7ClientProcessor::OnCnUploaded()
{
    m_controller->SaveAsAutoconfig(QString(), m_connector->ConfVer(), m_connector->ConfHash(), false);
}

void CP7ClientProcessor::OnCnChangeStatus(CP7Connector::EP7ConnectorStatus oldStatus)
{
    Q_UNUSED(oldStatus)
}

void CP7ClientProcessor::OnCnChangeConfigStatus(uchar oldStatus)
{
    Q_UNUSED(oldStatus)
    switch (m_connector->ConfigStatus()) {
    case P7Protocol::P7_CONF_UPLOAD:
        m_connector->StartUpload(-1);
        break;
    case P7Protocol::P7_CONF_DOWNLOAD:
        m_connector->StartDownload();
        break;
    case P7Protocol::P7_CONF_SYNCHRONIZED:
        // Every answer repeats the collector's address until the change is done: one change
        // (and its reboot) at a time, however long the changer takes.
        if (!m_rebooting && m_pendingSetIP.isEmpty()) {
            QHostAddress address;
            if (m_connector->CheckHostIPChanged(address))
                TakeAddress(address, true);
        }
        break;
    default:
        break;
    }
}

void CP7ClientProcessor::OnCnLogMsg(uchar level, QString msg)
{
    Log(level, QStringLiteral("AC connector: %1").arg(msg));
}

void CP7ClientProcessor::OnCcLogMsg(uchar level, QString msg)
{
    Log(level, QStringLiteral("AC configurator: %1").arg(msg));
}

void CP7ClientProcessor::OnP1ConfigLoaded()
{
    const qint64 oldSize = QFileInfo(m_controller->CurrentArchivePath()).size();
    m_controller->Rebuild();
    if (!m_controller->AutoconfigArchivePath().isEmpty())
        m_controller->Compare();
    const qint64 newSize = QFileInfo(m_controller->CurrentArchivePath()).size();
    Log(1, QStringLiteral("OLD CFG[sz=%1] replaced NEW[sz=%2]").arg(oldSize).arg(newSize));
    if (!m_controller->IsSynchronized()) {
        Log(1, QStringLiteral("SEND UPLOAD ready"));
        m_connector->StartUpload(-1);
    }
}

void CP7ClientProcessor::TakeAddress(const QHostAddress& address, bool rebootAfter)
{
    const quint64 request = IPChangerRunner::NewRequestId();
    m_pendingSetIP.insert(request, PendingSetIP{address, rebootAfter});
    emit DoSetIP(request, m_options.interfaceName, address);
}

void CP7ClientProcessor::OnSetIPFinished(quint64 request, bool ok)
{
    const auto pending = m_pendingSetIP.find(request);
    if (pending == m_pendingSetIP.end())
        return;
    const PendingSetIP asked = *pending;
    m_pendingSetIP.erase(pending);
    if (ok)
        SetHostName();
    else
        Log(0, QStringLiteral("Fail to set IP for hardID=%1 to %2 - IP changer fault!").arg(m_hardId).arg(asked.address.toString()));
    if (asked.rebootAfter && !m_rebooting)
        Reboot();
}

void CP7ClientProcessor::SetHostName()
{
    const QString name = HostName(m_hardType, m_hardId);
    QFile file(m_options.hostnamePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(name.toLatin1()) != name.size()) {
        Log(0, QStringLiteral("Fail to change hostname to <%1> [%2]").arg(name, file.errorString()));
        return;
    }
    file.close();
    Log(0, QStringLiteral("Hostname changed to <%1>!").arg(name));
}

void CP7ClientProcessor::Reboot()
{
    Log(0, QStringLiteral("Make reboot after apply configuration from autoconfig server!"));
    if (!QProcess::startDetached(m_options.rebootProgram, m_options.rebootArguments))
        return;
    m_rebooting = true;
    emit normalExit();
}

} // namespace P7ProtocolNamespace
