#include "cmainthreadprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "cp3server.h"
#include "cp5producer.h"
#include "cp7server.h"
#include "csnmpscanner.h"
#include "database/czurvdatabase.h"
#include "database/firebirdenv.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "snmptrap/snmptrapsender.h"
#include "snmptrapreceivers.h"
#include "version/buildversion.h"

namespace {

const char* const SnmpAppName = "snmpapp";
constexpr quint16 OwnTrapPort = 162;

// Code 3 with command id 0 and counter 0: the element id and its change code.
QByteArray SEChangedPacket(int seId, quint8 changeCode)
{
    P3Protocol::P3SEOperation rec;
    rec.seId = quint32(seId);
    rec.changeCode = changeCode;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace

CMainThreadProcessor::CMainThreadProcessor(QObject* parent) : CMainThreadProcessor(QString(), parent) {}

CMainThreadProcessor::CMainThreadProcessor(const QString& settingsPath, QObject* parent)
    : CMainThreadProcessorBase(parent), m_settingsPathOverride(settingsPath)
{
}

CMainThreadProcessor::~CMainThreadProcessor()
{
    Stop(0);
}

QString CMainThreadProcessor::DefaultSettingsPath()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString baseName = program.section(QLatin1Char('.'), 0, 0);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + baseName + QStringLiteral(".conf");
}

P3Protocol::ECollectorStatus CMainThreadProcessor::collectorStatusFromP5(quint8 p5Status)
{
    switch (p5Status) {
    case psINIT:
    case psNONE:
        return P3Protocol::csInitializing;
    case psMAIN:
        return P3Protocol::csMain;
    case psSYNC:
        return P3Protocol::csStandbySync;
    case psSTANDBY:
        return P3Protocol::csStandby;
    case psSTANDALONE:
        return P3Protocol::csStandalone;
    default:
        return P3Protocol::ECollectorStatus(p5Status);
    }
}

QString CMainThreadProcessor::BackupDirectory(const QString& dbFile)
{
    return QFileInfo(QFileInfo(dbFile).absolutePath()).canonicalFilePath() + QStringLiteral("/backup");
}

bool CMainThreadProcessor::IsLocalDatabase(const QString& dbServer)
{
    return CZURVDatabase::isLocalServer(dbServer);
}

void CMainThreadProcessor::Start()
{
    if (!m_stopped)
        return;
    init_snmp(SnmpAppName);
    ReadSettings();
    OpenLog();
    m_stopped = false; // the log front writes from here on
    LogMSG(0, QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4]")
                  .arg(QCoreApplication::applicationName(), GetBuildInfo(), QString::number(m_settings.logLevel),
                       m_settings.logAddress));
    if (m_settings.dbPassword == QLatin1String(CollectorSettings::DefaultPassword))
        LogMSG(0, QStringLiteral("WARNING: the database password is the built-in default; set DB/Password in %1")
                      .arg(m_settingsPath));
    StartP3();
    StartP5();
}

void CMainThreadProcessor::Stop(int res)
{
    if (m_stopped)
        return;
    LogMSG(0, QStringLiteral("SYSTEM STOPPING ...."));
    StopP5();
    if (m_activeSetRunning)
        StopActiveSet();
    StopP3();
    CloseLog(res);
    m_stopped = true;
    snmp_shutdown(SnmpAppName);
}

void CMainThreadProcessor::OpenLog()
{
    QHostAddress host;
    quint16 port = 0;
    LogSubsystem::ParseLogAddress(m_settings.logAddress, host, port);
    m_log = new LogSubsystem::QLog(host, port, this);
    m_log->SetKeepDays(m_settings.logKeepDays);
    m_log->SetKeepBytes(qint64(m_settings.logKeepMegabytes) * 1024 * 1024);
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        LogMSG(level, QStringLiteral("QT: ") + text);
    });
}

void CMainThreadProcessor::CloseLog(int res)
{
    LogMSG(0, QStringLiteral("SYSTEM STOPPED with code %1").arg(res));
    LogSubsystem::QtMessageLog::Detach(this);
    delete m_log;
    m_log = nullptr;
}

void CMainThreadProcessor::LogMSG(int LogLevel, QString MSG)
{
    if (!m_log || !LogSubsystem::LogLevelPasses(m_settings.logLevel, LogLevel))
        return;
    m_log->WriteMSG(MSG, QString(), LogSubsystem::LogToFile(m_settings.logLevel));
}

void CMainThreadProcessor::StartP3()
{
    m_p3 = new cp3server(this);
    connect(m_p3, &cp3server::DoLog, this, &CMainThreadProcessor::LogMSG);
    connect(m_p3, &cp3server::ResyncDB, this, &CMainThreadProcessor::onP3ManualResync, Qt::DirectConnection);
    if (!m_settings.p3ListenAddress.trimmed().isEmpty())
        m_p3->setListenAddress(m_settings.p3ListenAddress.trimmed());
    if (!m_settings.p3AllowedNetworks.trimmed().isEmpty())
        m_p3->setAllowedNetworks(m_settings.p3AllowedNetworks);
    m_p3->setReservedHosts(m_settings.p3ReservedHosts);
    // Only the options the control GUI's dialog offers, within their bounds, may be written
    // from outside.
    m_p3->setOptionWriteFilter([this](const QString& name, const QString& value) {
        CZURVDatabase* db = m_scanner ? m_scanner->database() : nullptr;
        if (!db)
            return QStringLiteral("no database");
        if (!db->isEditableOption(name))
            return QStringLiteral("not an option of the options dialog");
        return db->optionValueProblem(name, value);
    });
    m_p3->setTrapSender([this](const SnmpTrapMessage& message, const QString& receiver, const QString& community) {
        SNMPTrap trap;
        trap.oid = message.trapOid;
        for (const SnmpTrapVariable& v : message.variables)
            trap.vars.append(SNMPVariable{v.oid, v.type, v.value});
        SnmpTrapSender::Send(trap, receiver, community, [this](const QString& line) { LogMSG(2, line); });
    });
    const bool ok = m_p3->Start(m_settings.p3Port, m_settings.trapACLs, m_settings.trapCommunity);
    LogMSG(0, QStringLiteral("P3 SERVER ON PORT <%1> - %2")
                  .arg(m_settings.p3Port)
                  .arg(ok ? QStringLiteral("SUCCESSFULLY STARTED") : QStringLiteral("FAILED TO OPEN PORT")));
}

void CMainThreadProcessor::StopP3()
{
    if (!m_p3)
        return;
    m_p3->Stop();
    LogMSG(0, QStringLiteral("P3 SERVER - STOPPED"));
    delete m_p3;
    m_p3 = nullptr;
}

void CMainThreadProcessor::StartP5()
{
    const CollectorSettings& c = m_settings;
    m_p5 = new cp5producer(this, c.p5Port, c.p5Points, c.p5Group, c.p5Priority, c.p5KeepAliveInterval,
                           c.p5KeepAliveTimeOut, c.p5KeepAliveRepeat, c.p5DBSyncMethod, BackupDirectory(c.dbFile),
                           c.dbFile, c.dbLogin, c.dbPassword, c.dbServer, c.networkList);
    connect(m_p5, &cp5producer::logmsg, this, &CMainThreadProcessor::LogMSG);
    m_p5->setRsyncCredentials(c.p5RsyncUser, c.p5RsyncPassword);
    m_p5->setSharedKey(c.p5SharedKey.toUtf8());
    m_p5->Start();
    if (m_p5->p5Status() == cp5producer::psSTANDALONE) {
        m_p3->setCollectorStatus(collectorStatusFromP5(psSTANDALONE));
        StartActiveSet();
        // A peer that waits for its port pairs once it has it.
        connect(m_p5, &cp5producer::NewP5Status, this, &CMainThreadProcessor::onP5NewStatus);
        connect(m_p5, &cp5producer::BKComplete, this, &CMainThreadProcessor::onP5BKComplete);
        return;
    }
    if (c.p5RsyncPassword == QLatin1String(cp5producer::DefaultRsyncPassword))
        LogMSG(0, QStringLiteral("WARNING: the rsync password is the built-in default; set P5/RsyncPassword in %1")
                      .arg(m_settingsPath));
    connect(m_p5, &cp5producer::NewP5Status, this, &CMainThreadProcessor::onP5NewStatus);
    connect(m_p5, &cp5producer::BKComplete, this, &CMainThreadProcessor::onP5BKComplete);
}

void CMainThreadProcessor::StopP5()
{
    if (!m_p5)
        return;
    m_p5->Stop();
    if (m_activeSetRunning)
        StopActiveSet();
    delete m_p5;
    m_p5 = nullptr;
}

void CMainThreadProcessor::onP5NewStatus()
{
    if (!m_p5)
        return;
    const quint8 s = m_p5->p5Status();
    m_p3->setCollectorStatus(collectorStatusFromP5(s));
    if (s == psMAIN) {
        if (!m_activeSetRunning)
            StartActiveSet();
        if (m_p5->p5Status() == psMAIN)
            return;
    }
    if (s == psSTANDALONE)
        return;
    if (s != psINIT) {
        m_p3->Send2AllDBStatusInactive();
        return;
    }
    if (m_activeSetRunning)
        StopActiveSet();
}

void CMainThreadProcessor::onP5BKComplete(uchar res, uchar err)
{
    if (m_p3)
        m_p3->Send2AllResyncStatus(res, err);
}

void CMainThreadProcessor::StartActiveSet()
{
    m_activeSetRunning = true;
    StartTrapReceiver();
    StartScanner();
    if (m_settings.p7Enable)
        StartP7();
}

void CMainThreadProcessor::StartP7()
{
    if (!m_scanner)
        return;
    m_p7 = new cp7server(this);
    m_p7->setAllowedNetworks(m_settings.p7AllowedNetworks);
    m_p7->setMaxConfigSize(m_settings.p7MaxConfigSize);
    connect(m_p7, &cp7server::doLogMsg, this, &CMainThreadProcessor::LogMSG);
    connect(m_p7, &cp7server::NewSEAutocreated, this, &CMainThreadProcessor::onNewSEAutocreated);
    connect(m_scanner, &CSNMPScanner::DbStatus, m_p7, &cp7server::onDbStatus);
    const bool ok = m_p7->Start(m_scanner->database(), m_settings.p7Priority, m_settings.p7ZCStartSubnet);
    LogMSG(0, ok ? QStringLiteral("P7(P1) SERVER - SUCCESSFULLY STARTED (priority=%1)").arg(m_settings.p7Priority)
                  : QStringLiteral("P7(P1) SERVER - FAILED"));
}

void CMainThreadProcessor::StopP7()
{
    if (!m_p7)
        return;
    m_p7->Stop();
    LogMSG(0, QStringLiteral("P7 SERVER - STOPPED"));
    delete m_p7;
    m_p7 = nullptr;
}

void CMainThreadProcessor::StartTrapReceiver()
{
    m_trapper = nullptr;
    m_trapd = nullptr;
    const quint16 port = m_settings.trapForwardPort;
    bool ok = false;
    QString kind;
    if (port == OwnTrapPort) {
        m_trapd = new csnmptrapd(this);
        // Until the database names the read communities in use, the built-in default one.
        m_trapd->setAcceptedCommunities(m_settings.trapCommunities.isEmpty() ? QStringList{QStringLiteral("tuxedo")}
                                                                             : m_settings.trapCommunities);
        connect(m_trapd, &csnmptrapd::DoLog, this, &CMainThreadProcessor::LogMSG);
        ok = m_trapd->open(port);
        kind = QStringLiteral("int");
    } else {
        m_trapper = new CSNMPTrapper(this);
        connect(m_trapper, &CSNMPTrapper::DoLog, this, &CMainThreadProcessor::LogMSG);
        ok = m_trapper->open(port);
        kind = QStringLiteral("fwd");
    }
    LogMSG(0, QStringLiteral("SNMP TRAP RECEIVER[%1] ON PORT <%2> - %3")
                  .arg(kind)
                  .arg(port)
                  .arg(ok ? QStringLiteral("SUCCESSFULLY STARTED") : QStringLiteral("FAILED TO OPEN PORT")));
}

void CMainThreadProcessor::StartScanner()
{
    const QString where = QStringLiteral("SNMP SCANNER ON [%1:%2] - ").arg(m_settings.dbServer, m_settings.dbFile);
    // A local database needs its folder: the backups and a regenerated database go there, and a
    // missing folder would put them at "/".
    const QString dbDir = QFileInfo(m_settings.dbFile).absolutePath();
    if (IsLocalDatabase(m_settings.dbServer) && !QFileInfo(dbDir).isDir()) {
        LogMSG(0, where + QStringLiteral("FAIL (database folder %1 does not exist)").arg(dbDir));
        return;
    }
    // Embedded: gbak and the other tools attach to the same file beside the engine.
    if (m_settings.dbServer.trimmed().isEmpty())
        useEmbeddedClassicMode(QCoreApplication::applicationDirPath() + QStringLiteral("/firebird"));
    m_scanner = new CSNMPScanner(this);
    CSNMPScanner* sc = m_scanner;
    sc->setPhpProgram(m_settings.phpProgram);
    sc->setPhpUser(m_settings.phpUser);
    sc->setStatusHoldMs(m_settings.statusHoldMs);
    sc->requestController()->setUseTools(m_settings.snmpUseTools);
    sc->setLogLevel(m_settings.logLevel);
    connect(sc, &CSNMPScanner::DoLog, this, &CMainThreadProcessor::LogMSG);
    connect(sc, &CSNMPScanner::IndicateConfigChanged, this, &CMainThreadProcessor::onIndicateConfigChanged);
    if (m_trapper)
        connect(m_trapper, &CSNMPTrapper::TrapReceived, sc, &CSNMPScanner::SNMPTrapReceived);
    if (m_trapd)
        connect(m_trapd, &csnmptrapd::TrapReceived, sc, &CSNMPScanner::SNMPTrapReceived);
    connect(sc, &CSNMPScanner::IndicatorStatusChanged, m_p3, &cp3server::OnIndicatorStatusChanged);
    connect(sc, &CSNMPScanner::REStatusChanged, m_p3, &cp3server::OnREStatusChanged);
    connect(m_p3, &cp3server::SEMustRebuild, sc, &CSNMPScanner::OnSEMustRebuild);
    connect(m_p3, &cp3server::SaveDBOptions, sc, &CSNMPScanner::onSaveDBOptions);
    connect(sc, &CSNMPScanner::DBOptionsChange, m_p3, &cp3server::onDBOptionsChange);
    connect(m_p3, &cp3server::DBBackupRequested, sc, &CSNMPScanner::onDBBackupRequested);
    connect(sc, &CSNMPScanner::DbBackupProcessStatus, m_p3, &cp3server::onDbBackupProcessStatus);
    connect(m_p3, &cp3server::DBRestoreRequested, sc, &CSNMPScanner::onDBRestoreRequested);
    connect(sc, &CSNMPScanner::DbRestoreProcessStatus, m_p3, &cp3server::onDbRestoreProcessStatus);
    connect(m_p3, &cp3server::DBBackupListRequested, sc, &CSNMPScanner::onDBBackupListRequested);
    connect(sc, &CSNMPScanner::DbBackupListStatus, m_p3, &cp3server::onDbBackupListStatus);
    connect(sc, &CSNMPScanner::DbServiceProcessStatus, m_p3, &cp3server::onDbServiceProcessStatus);
    connect(sc, &CSNMPScanner::DbStatus, m_p3, &cp3server::onDbStatus);
    if (m_p5)
        connect(sc, &CSNMPScanner::DbStatus, m_p5, &cp5producer::onDbStatus);
    if (m_trapd && m_settings.trapCommunities.isEmpty()) {
        // No list of its own: the receiver takes the read communities the polling uses.
        connect(sc, &CSNMPScanner::DbStatus, this, [this](P3Protocol::P3DBStatus status) {
            if (status.state != P3Protocol::dbsConnected || !m_trapd || !m_scanner || !m_scanner->database())
                return;
            const QStringList communities = m_scanner->database()->snmpReadCommunities();
            if (communities != m_trapd->acceptedCommunities()) {
                m_trapd->setAcceptedCommunities(communities);
                LogMSG(1, QStringLiteral("SNMP TRAP RECEIVER[int] - accepts the %1 read communities in use").arg(communities.size()));
            }
        });
    }
    const bool ok = sc->startScanning(m_settings.dbServer, m_settings.dbFile, m_settings.dbLogin, m_settings.dbPassword);
    LogMSG(0, where + (ok ? QStringLiteral("SUCCESSFULLY STARTED") : QStringLiteral("FAIL")));
}

void CMainThreadProcessor::StopActiveSet()
{
    StopP7();
    if (m_scanner) {
        if (m_trapper)
            disconnect(m_trapper, &CSNMPTrapper::TrapReceived, m_scanner, nullptr);
        if (m_trapd)
            disconnect(m_trapd, &csnmptrapd::TrapReceived, m_scanner, nullptr);
        disconnect(m_scanner, &CSNMPScanner::IndicatorStatusChanged, m_p3, nullptr);
        disconnect(m_scanner, &CSNMPScanner::REStatusChanged, m_p3, nullptr);
        m_scanner->stopScanning();
        disconnect(m_scanner, nullptr, this, nullptr);
        LogMSG(0, QStringLiteral("SNMP SCANNER - STOPPED"));
        delete m_scanner;
        m_scanner = nullptr;
    }
    if (m_trapper) {
        m_trapper->close();
        disconnect(m_trapper, &CSNMPTrapper::DoLog, this, nullptr);
        LogMSG(0, QStringLiteral("SNMP TRAP RECEIVER[fwd] - STOPPED"));
        delete m_trapper;
        m_trapper = nullptr;
    }
    if (m_trapd) {
        m_trapd->close();
        disconnect(m_trapd, &csnmptrapd::DoLog, this, nullptr);
        LogMSG(0, QStringLiteral("SNMP TRAP RECEIVER[int] - STOPPED"));
        delete m_trapd;
        m_trapd = nullptr;
    }
    m_activeSetRunning = false;
}

void CMainThreadProcessor::onIndicateConfigChanged(int SE_ID, uchar op, QTcpSocket* except)
{
    if (m_p3)
        m_p3->Send2AllExcept(SEChangedPacket(SE_ID, op), except);
    // A changed or removed element's stored configuration is looked up again.
    if (m_p7 && (op == 1 || op == 5))
        m_p7->cache().removeSE(SE_ID);
}

void CMainThreadProcessor::onNewSEAutocreated(int SE_ID)
{
    if (!m_p3)
        return;
    m_p3->Send2All(SEChangedPacket(SE_ID, 0), 100);
}

void CMainThreadProcessor::onP3ManualResync(quint8& res, quint8& err)
{
    if (m_p5) {
        m_p5->ManualResync(res, err);
        return;
    }
    res = 2;
    err = 3;
}
