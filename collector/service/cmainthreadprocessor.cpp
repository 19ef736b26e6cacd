/*
 * Ties the collector's parts together on the main thread. Start reads the settings and opens the
 * log, the control server (P3) and the peer link (P5); the peer status then decides when the
 * active set runs, which is the trap receiver, the scanner on its own database thread and the P7
 * server. Traps and client requests go to the scanner as work posted to that thread, and its
 * results return as signals to this object or to the control server. Stopping goes the other way
 * round: peer link and active set first, then the control server, the log and the SNMP library.
 * Members are set to null once their object is gone, and the slots test them before use.
 */
#include "cmainthreadprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "cp3server.h"
#include "cp5producer.h"
#include "cp7server.h"
#include "csnmpscanner.h"
#include "database/czurvdatabase.h"
#include "database/databasethread.h"
#include "database/firebirdenv.h"
#include "log/onepassargs.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "snmplibrarylock.h"
#include "snmptrap/snmptrapsender.h"
#include "snmptrapreceivers.h"
#include "version/buildversion.h"

namespace {

// snmp_shutdown in Stop has to get the same name as init_snmp in Start, hence one constant for
// both.
const char* const SnmpAppName = "snmpapp";
// The standard SNMP trap port. A configured trap port equal to it selects the built-in receiver in
// StartTrapReceiver; another one, such as 1162, selects the forwarder client.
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
    // Does nothing after an explicit Stop, which leaves m_stopped set. It has to run here, while
    // the members and child objects it takes down still exist.
    Stop(0);
}

QString CMainThreadProcessor::DefaultSettingsPath()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Cuts at the first dot, not the last: "collector.exe" gives "collector.conf", and
    // "collector.test.exe" gives "collector.conf" too.
    const QString baseName = program.section(QLatin1Char('.'), 0, 0);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + baseName + QStringLiteral(".conf");
}

// Translates the peer link's state into the one control programs are shown. Two peer states share
// csInitializing, and a value without a case of its own goes through with its number unchanged.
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
    // Resolves symbolic links, so "/data/db/main.fdb" gives "/data/db/backup" when /data/db is a
    // real folder. For a folder that does not exist canonicalFilePath returns an empty string and
    // "/backup" is left, which is why StartScanner checks the folder of a local database.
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
    {
        // Held in a block of its own, so that the library lock is released before the settings are
        // read and the servers start.
        SnmpLibraryLock lock;
        init_snmp(SnmpAppName);
    }
    // Has to come before OpenLog and the servers, which take their addresses, limits and ports
    // from m_settings.
    ReadSettings();
    OpenLog();
    m_stopped = false; // the log front writes from here on
    LogMSG(0, QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4]")
                  .arg(QCoreApplication::applicationName(), GetBuildInfo(), QString::number(m_settings.logLevel),
                       m_settings.logAddress));
    if (m_settings.dbPassword == QLatin1String(CollectorSettings::DefaultPassword))
        LogMSG(0, QStringLiteral("WARNING: the database password is the built-in default; set DB/Password in %1")
                      .arg(m_settingsPath));
    // P3 goes before P5: StartP5 and onP5NewStatus use m_p3 without testing it.
    StartP3();
    StartP5();
}

void CMainThreadProcessor::Stop(int res)
{
    if (m_stopped)
        return;
    LogMSG(0, QStringLiteral("SYSTEM STOPPING ...."));
    // Stops the active set too when a peer link exists; the check after it covers a running set
    // without one. Both need m_p3 alive, because StopScanner disconnects its signals.
    StopP5();
    if (m_activeSetRunning)
        StopActiveSet();
    // The threads of the active set end now: their last statuses still reach the control
    // programs and their last lines the log.
    DatabaseThread::waitRetired();
    // The scanner's signals cross threads as queued calls, and no event loop runs while this
    // method does. They are delivered by hand, after the threads have ended and before the control
    // server and the log go; otherwise the last ones would be lost.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (m_p3)
        QCoreApplication::sendPostedEvents(m_p3, QEvent::MetaCall);
    DatabaseThread::reapRetired();
    StopP3();
    CloseLog(res);
    m_stopped = true;
    // Taken last and held to the end of the method. The threads of the active set have ended by
    // now, so the library is shut down behind them.
    SnmpLibraryLock lock;
    snmp_shutdown(SnmpAppName);
}

void CMainThreadProcessor::OpenLog()
{
    QHostAddress host;
    quint16 port = 0;
    LogSubsystem::ParseLogAddress(m_settings.logAddress, host, port);
    m_log = new LogSubsystem::QLog(host, port, this);
    m_log->SetKeepDays(m_settings.logKeepDays);
    // Widened to 64 bits before multiplying: 4096 megabytes are 4294967296 bytes, more than a
    // 32-bit int holds.
    m_log->SetKeepBytes(qint64(m_settings.logKeepMegabytes) * 1024 * 1024);
    // Qt's own messages pass through LogMSG and so obey the same log level. CloseLog detaches this
    // handler before it deletes the log.
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        LogMSG(level, QStringLiteral("QT: ") + text);
    });
}

void CMainThreadProcessor::CloseLog(int res)
{
    // The last line has to be written while m_log still exists; after the delete LogMSG drops
    // whatever still arrives.
    LogMSG(0, QStringLiteral("SYSTEM STOPPED with code %1").arg(res));
    LogSubsystem::QtMessageLog::Detach(this);
    delete m_log;
    m_log = nullptr;
}

void CMainThreadProcessor::LogMSG(int LogLevel, QString MSG)
{
    // m_log is null before OpenLog and after CloseLog, so callers may log at any moment without
    // checking; such lines are dropped.
    if (!m_log || !LogSubsystem::LogLevelPasses(m_settings.logLevel, LogLevel))
        return;
    m_log->WriteMSG(MSG, QString(), LogSubsystem::LogToFile(m_settings.logLevel));
}

void CMainThreadProcessor::StartP3()
{
    m_p3 = new cp3server(this);
    connect(m_p3, &cp3server::DoLog, this, &CMainThreadProcessor::LogMSG);
    // Direct, because the slot answers through references: res and err must be filled in before
    // the emitting call returns.
    connect(m_p3, &cp3server::ResyncDB, this, &CMainThreadProcessor::onP3ManualResync, Qt::DirectConnection);
    if (!m_settings.p3ListenAddress.trimmed().isEmpty())
        m_p3->setListenAddress(m_settings.p3ListenAddress.trimmed());
    if (!m_settings.p3AllowedNetworks.trimmed().isEmpty())
        m_p3->setAllowedNetworks(m_settings.p3AllowedNetworks);
    m_p3->setReservedHosts(m_settings.p3ReservedHosts);
    // Only the options the control GUI's dialog offers, within their bounds, may be written
    // from outside.
    m_p3->setOptionWriteFilter([this](const QString& name, const QString& value) {
        // Set once the scanner's start has reported back and cleared by StopScanner, so option
        // writes are refused while no active set is up.
        CZURVDatabase* db = m_scannerDatabase;
        if (!db)
            return QStringLiteral("no database");
        if (!db->isEditableOption(name))
            return QStringLiteral("not an option of the options dialog");
        return db->optionValueProblem(name, value);
    });
    m_p3->setTrapSender([this](const SnmpTrapMessage& message, const QString& receiver, const QString& community) {
        // Held from the conversion to the end of the send, the same lock Start and Stop take
        // around the library's set-up and shutdown.
        SnmpLibraryLock lock;
        SNMPTrap trap;
        trap.oid = message.trapOid;
        for (const SnmpTrapVariable& v : message.variables)
            trap.vars.append(SNMPVariable{v.oid, v.type, v.value});
        // A status trap that goes out is not logged. One that does not go (no route, a refused
        // receiver) would go unseen by both the receiver and the collector's operators: one line
        // then, with the sender's steps.
        QStringList steps;
        if (!SnmpTrapSender::Send(trap, receiver, community, [&steps](const QString& line) { steps << line; }))
            LogMSG(0, QStringLiteral("Status trap to [%1] - FAIL: %2").arg(receiver, steps.join(QStringLiteral("; "))));
    });
    // The address, the allowed networks, the option filter and the trap sender are set before this
    // opens the port, so they apply from the first client on. A port that cannot be opened is only
    // logged: m_p3 stays, and the collector runs on without it.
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
    // Start has already settled whether this collector stands alone. The state is read directly
    // here, since onP5NewStatus is not connected yet and would miss a signal sent during Start.
    if (m_p5->p5Status() == cp5producer::psSTANDALONE) {
        m_p3->setCollectorStatus(collectorStatusFromP5(psSTANDALONE));
        // Runs before the connections below, so a status signal emitted while the set is starting
        // does not reach onP5NewStatus.
        StartActiveSet();
        // A peer that waits for its port pairs once it has it.
        connect(m_p5, &cp5producer::NewP5Status, this, &CMainThreadProcessor::onP5NewStatus);
        connect(m_p5, &cp5producer::BKComplete, this, &CMainThreadProcessor::onP5BKComplete);
        return;
    }
    // Reached only with a peer configuration in effect; a standalone collector has returned above
    // and gets no such warning.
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
    // The set ends before the delete, as its code still asks m_p5. Database statuses that Stop
    // delivers later find m_p5 null and skip the peer.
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
        // Asks again instead of trusting s, as the status may have moved on while the set was
        // starting. s itself still holds psMAIN, so after such a change the method goes on to the
        // inactive report below.
        if (m_p5->p5Status() == psMAIN)
            return;
    }
    // Standalone needs nothing more: StartP5 has already started the active set for it.
    if (s == psSTANDALONE)
        return;
    // States other than psINIT, such as sync and standby, only have the clients told that the
    // database is inactive. Of the states handled here psINIT alone ends a running active set.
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
    // Set even when the start has to wait, so that a stop during the wait still calls
    // StopActiveSet, which cancels the pending start.
    m_activeSetRunning = true;
    DatabaseThread::reapRetired();
    // The previous active set's threads still end (a statement there waits on the database),
    // or a standby's restore still swaps the database in: two scanners would share the
    // connection names and the files.
    if (DatabaseThread::retiredRunning() > 0 || (m_p5 && m_p5->databaseSwapping())) {
        StartActiveSetWhenFree();
        return;
    }
    // The receiver comes first: StartScanner connects to whichever of m_trapper and m_trapd
    // exists, and looks at m_trapd to decide whether the scanner reports the read communities.
    StartTrapReceiver();
    // The P7 server starts once the scanner has started.
    StartScanner();
}

void CMainThreadProcessor::StartActiveSetWhenFree()
{
    // Logged when a wait begins and not on the timer's ticks, which come every 100 ms.
    if (!m_activeSetPending)
        LogMSG(0, QStringLiteral("ACTIVE SET START waits for the previous active set to end"));
    m_activeSetPending = true;
    // Made once and kept for later waits; a second timer would start the set twice.
    if (!m_pendingStartTimer) {
        m_pendingStartTimer = new QTimer(this);
        m_pendingStartTimer->setInterval(100);
        connect(m_pendingStartTimer, &QTimer::timeout, this, [this] {
            // StopActiveSet clears the flag but leaves the timer running, so the timer stops
            // itself at its next tick.
            if (!m_activeSetPending) {
                m_pendingStartTimer->stop();
                return;
            }
            if (DatabaseThread::retiredRunning() > 0 || (m_p5 && m_p5->databaseSwapping()))
                return;
            m_pendingStartTimer->stop();
            // Cleared before the call, because StartActiveSet checks the same conditions again and
            // may have to begin a new wait.
            m_activeSetPending = false;
            StartActiveSet();
        });
    }
    m_pendingStartTimer->start();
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
    // Takes the state from m_lastDbStatus, as the scanner's first statuses came before this server
    // existed. Later ones reach it through onScannerDbStatus.
    const bool ok = m_p7->Start(m_settings.dbServer, m_settings.dbFile, m_settings.dbLogin, m_settings.dbPassword,
                                m_lastDbStatus.state, m_settings.p7Priority, m_settings.p7ZCStartSubnet);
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
    // At most one of the two is set from here on, and the other methods tell the kind of receiver
    // by which one is not null. One whose port failed to open stays as well, until StopActiveSet
    // deletes it.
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
    // Returning here leaves m_monitoring and m_scanner null: HandToScanner then refuses work and
    // StopScanner has nothing to do, while the trap receiver stays open.
    if (IsLocalDatabase(m_settings.dbServer) && !QFileInfo(dbDir).isDir()) {
        LogMSG(0, where + QStringLiteral("FAIL (database folder %1 does not exist)").arg(dbDir));
        return;
    }
    // Embedded: gbak and the other tools attach to the same file beside the engine.
    if (m_settings.dbServer.trimmed().isEmpty())
        useEmbeddedClassicMode(QCoreApplication::applicationDirPath() + QStringLiteral("/firebird"));
    m_monitoring = new DatabaseThread(QStringLiteral("monitoring"), MonitoringWaitLimit, this);
    m_monitoring->start();
    // A copy, since the start below runs on the other thread after this method has returned.
    const CollectorSettings settings = m_settings;
    // True only for the built-in receiver without a configured list, the one case in which
    // onReadCommunities uses what the scanner reports.
    const bool communities = m_trapd && m_settings.trapCommunities.isEmpty();
    CSNMPScanner* sc = nullptr;
    // Made there, so that its timers, requests and evaluator belong to that thread; the thread
    // is new and idle, and the scanner's construction runs no statement.
    m_monitoring->runAndWait([&sc, &settings, communities] {
        sc = new CSNMPScanner;
        sc->setPhpProgram(settings.phpProgram);
        sc->setPhpUser(settings.phpUser);
        sc->setStatusHoldMs(settings.statusHoldMs);
        sc->requestController()->setUseTools(settings.snmpUseTools);
        sc->setLogLevel(settings.logLevel);
        sc->setReportsReadCommunities(communities);
    });
    m_scanner = sc;
    // Connected before startScanning is asked for, so that its first lines and statuses are not
    // missed. The scanner lives on the monitoring thread, so these signals arrive here as queued
    // calls.
    connect(sc, &CSNMPScanner::DoLog, this, &CMainThreadProcessor::LogMSG);
    connect(sc, &CSNMPScanner::IndicateConfigChanged, this, &CMainThreadProcessor::onIndicateConfigChanged);
    connect(sc, &CSNMPScanner::IndicatorStatusChanged, m_p3, &cp3server::OnIndicatorStatusChanged);
    connect(sc, &CSNMPScanner::REStatusChanged, m_p3, &cp3server::OnREStatusChanged);
    connect(sc, &CSNMPScanner::DBOptionsChange, m_p3, &cp3server::onDBOptionsChange);
    connect(sc, &CSNMPScanner::DbBackupProcessStatus, m_p3, &cp3server::onDbBackupProcessStatus);
    connect(sc, &CSNMPScanner::DbRestoreProcessStatus, m_p3, &cp3server::onDbRestoreProcessStatus);
    connect(sc, &CSNMPScanner::DbBackupListStatus, m_p3, &cp3server::onDbBackupListStatus);
    connect(sc, &CSNMPScanner::DbServiceProcessStatus, m_p3, &cp3server::onDbServiceProcessStatus);
    // Through this object: the P7 server, started later, takes the last one at its start.
    connect(sc, &CSNMPScanner::DbStatus, this, &CMainThreadProcessor::onScannerDbStatus);
    connect(sc, &CSNMPScanner::ReadCommunities, this, &CMainThreadProcessor::onReadCommunities);

    // What peers ask of the scanner waits for the monitoring thread, in order and bounded.
    if (m_trapper)
        connect(m_trapper, &CSNMPTrapper::TrapReceived, this, &CMainThreadProcessor::HandTrapToScanner);
    if (m_trapd)
        connect(m_trapd, &csnmptrapd::TrapReceived, this, &CMainThreadProcessor::HandTrapToScanner);
    // If the scanner cannot take the rebuild, the other control programs are still told of the
    // change from here; otherwise they would go on showing the old element.
    connect(m_p3, &cp3server::SEMustRebuild, this, [this](uint se, uchar op, QTcpSocket* client) {
        if (!HandToScanner(QStringLiteral("rebuild of element %1").arg(se),
                           [se, op, client](CSNMPScanner* s) { s->OnSEMustRebuild(se, op, client); }))
            onIndicateConfigChanged(int(se), op, client);
    });
    connect(m_p3, &cp3server::SaveDBOptions, this, [this](QString name, QString value, QString type) {
        HandToScanner(QStringLiteral("option write of \"%1\"").arg(name),
                      [name, value, type](CSNMPScanner* s) { s->onSaveDBOptions(name, value, type); });
    });
    // A refused request is answered at once with a start-failed status, so that the control
    // program does not wait for a backup that never begins. Restore does the same, and the backup
    // list answers with an empty one.
    connect(m_p3, &cp3server::DBBackupRequested, this, [this](uchar op, QString client) {
        if (!HandToScanner(QStringLiteral("backup request"), [op, client](CSNMPScanner* s) { s->onDBBackupRequested(op, client); }))
            m_p3->onDbBackupProcessStatus(QString(), CSNMPScanner::RefusedBackupOperation(op), P3Protocol::dbStStartFailed);
    });
    connect(m_p3, &cp3server::DBRestoreRequested, this, [this](QString file, QString client) {
        if (!HandToScanner(QStringLiteral("restore request"),
                           [file, client](CSNMPScanner* s) { s->onDBRestoreRequested(file, client); }))
            m_p3->onDbRestoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
    });
    connect(m_p3, &cp3server::DBBackupListRequested, this, [this] {
        if (!HandToScanner(QStringLiteral("backup list request"), [](CSNMPScanner* s) { s->onDBBackupListRequested(); }))
            m_p3->onDbBackupListStatus(QString());
    });

    // Marks the answer of this start. StopScanner raises the counter too: a start with 1, a stop
    // (2) and a new start (3) make a late answer carrying 1 differ, and it is dropped instead of
    // setting up a scanner already gone.
    const int generation = ++m_activeSetGeneration;
    struct Started
    {
        bool ok = false;
        CZURVDatabase* database = nullptr;
    };
    // Opening the database may take long, so it runs on the monitoring thread, and the second
    // function gets the result back on this one.
    m_monitoring->ask<Started>(
        [sc, settings] {
            Started started;
            started.ok = sc->startScanning(settings.dbServer, settings.dbFile, settings.dbLogin, settings.dbPassword);
            started.database = sc->database();
            return started;
        },
        this,
        [this, generation, where](Started started) {
            // Behind the scanner's own start lines, which came through the same queue.
            if (generation != m_activeSetGeneration || !m_scanner)
                return;
            m_scannerDatabase = started.database;
            LogMSG(0, where + (started.ok ? QStringLiteral("SUCCESSFULLY STARTED") : QStringLiteral("FAIL")));
            // Depends on the setting alone: the P7 server is started also when the scanner
            // reported a failure.
            if (m_settings.p7Enable)
                StartP7();
        });
}

// Posts work for the scanner to the monitoring thread and returns without waiting for it. False
// means that the work will not run: silently when there is no scanner, with a count and a log line
// when the queue is full. Callers that owe a client an answer must give it themselves then.
bool CMainThreadProcessor::HandToScanner(const QString& what, std::function<void(CSNMPScanner*)> work)
{
    // The posted work keeps this pointer rather than reading m_scanner later, which StopScanner
    // sets to null while work is still queued.
    CSNMPScanner* sc = m_scanner;
    if (!sc || !m_monitoring)
        return false;
    // The scanner is deleted only by work posted after this.
    if (m_monitoring->post([sc, work = std::move(work)] { work(sc); }))
        return true;
    ++m_handOffsRefused;
    m_handOffLog.Write(ZEDI_LOG_SITE, 1,
                       OnePass(QStringLiteral("MONITORING BUSY: %1 refused, %2 pieces of work wait for the monitoring "
                                              "thread already (its database does not answer); %3 refused since start"),
                               what, m_monitoring->waiting(), m_handOffsRefused));
    return false;
}

void CMainThreadProcessor::HandTrapToScanner(const QSnmpTrapVariableContainer* trap)
{
    if (!trap)
        return;
    // The receiver deletes its own right after the signal.
    std::shared_ptr<QSnmpTrapVariableContainer> copy(trap->clone());
    // The shared pointer travels inside the posted function and frees the copy after the scanner
    // has handled it, or at once if the work is refused.
    HandToScanner(QStringLiteral("TRAP [IP=%1, OID=%2, MOMENT=%3]").arg(trap->source, trap->trapOid, trap->moment),
                  [copy](CSNMPScanner* s) { s->SNMPTrapReceived(copy.get()); });
}

void CMainThreadProcessor::onScannerDbStatus(P3Protocol::P3DBStatus status)
{
    // Kept for StartP7, which runs after the first statuses have passed.
    m_lastDbStatus = status;
    if (m_p3)
        m_p3->onDbStatus(status);
    if (m_p5)
        m_p5->onDbStatus(status);
    if (m_p7)
        m_p7->onDbStatus(status);
}

void CMainThreadProcessor::onReadCommunities(const QStringList& communities)
{
    // No list of its own: the own receiver takes the read communities the polling uses.
    if (!m_trapd || !m_settings.trapCommunities.isEmpty() || communities == m_trapd->acceptedCommunities())
        return;
    m_trapd->setAcceptedCommunities(communities);
    LogMSG(1, QStringLiteral("SNMP TRAP RECEIVER[int] - accepts the %1 read communities in use").arg(communities.size()));
}

void CMainThreadProcessor::StopScanner()
{
    if (!m_monitoring)
        return;
    // Makes the answer of a start still under way outdated, so it can neither set
    // m_scannerDatabase nor start the P7 server.
    ++m_activeSetGeneration;
    if (m_trapper)
        disconnect(m_trapper, &CSNMPTrapper::TrapReceived, this, nullptr);
    if (m_trapd)
        disconnect(m_trapd, &csnmptrapd::TrapReceived, this, nullptr);
    // Lambdas cannot be named in a disconnect, so all connections of the signal to this object are
    // dropped. The control server outlives the scanner: without this the next StartScanner would
    // add a second set, and one request would be handled twice.
    disconnect(m_p3, &cp3server::SEMustRebuild, this, nullptr);
    disconnect(m_p3, &cp3server::SaveDBOptions, this, nullptr);
    disconnect(m_p3, &cp3server::DBBackupRequested, this, nullptr);
    disconnect(m_p3, &cp3server::DBRestoreRequested, this, nullptr);
    disconnect(m_p3, &cp3server::DBBackupListRequested, this, nullptr);
    CSNMPScanner* sc = m_scanner;
    // Cleared before the thread is told to finish, so HandToScanner posts nothing behind the work
    // that deletes the scanner.
    m_scanner = nullptr;
    m_scannerDatabase = nullptr;
    // Its database statuses, operation reports and lines still come while it stops.
    if (sc) {
        disconnect(sc, &CSNMPScanner::IndicatorStatusChanged, m_p3, nullptr);
        disconnect(sc, &CSNMPScanner::REStatusChanged, m_p3, nullptr);
    }
    // The stop runs behind what waits there; this thread does not wait for it. Its last lines
    // and the scanner's stop line come once the thread has ended.
    connect(m_monitoring, &DatabaseThread::finished, this, [this] {
        // Its last lines first: at the service's stop its end is told ahead of them.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        LogMSG(0, QStringLiteral("SNMP SCANNER - STOPPED"));
    });
    // The scanner was made on this thread and is stopped and deleted there too, behind the work
    // already queued.
    m_monitoring->finish([sc] {
        if (!sc)
            return;
        sc->stopScanning();
        delete sc;
    });
    // Hands the thread over to end in its own time. StartActiveSet counts such threads and waits
    // until none is running.
    DatabaseThread::retire(m_monitoring);
    m_monitoring = nullptr;
}

void CMainThreadProcessor::StopActiveSet()
{
    // Withdraws a start that is still waiting; the timer sees this at its next tick.
    m_activeSetPending = false;
    StopP7();
    // Has to run before the receivers are deleted below, because it disconnects their signals.
    StopScanner();
    if (m_trapper) {
        m_trapper->close();
        // Comes after close, so that lines written while closing still reach the log.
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
    // Without a peer link there is nothing to resync, yet the caller reads both values after the
    // signal, so they are set on this path as well.
    res = 2;
    err = 3;
}
