/*
 * Serves control programs over TCP: it reads their request packets, answers them or passes them on
 * as signals, and pushes collector, database, element and indicator status to the connected
 * clients. Each client is registered in m_clients and, with the time its budget ends, in
 * m_budgets; the two are changed together, and Send2Client drops data for a client that is not in
 * them. A keep-alive renews the budget, and the timer closes clients whose budget has run out.
 * Start has to run before anything is served, and Stop clears the registry. The last collector and
 * database status are kept, so that a new client gets them at once.
 */
#include "cp3server.h"

#include "log/onepassargs.h"

#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

#include "protocols/p1/p1buildversion.h"
#include "transport/listenerguard.h"
#include "transport/peernetworks.h"
#include "transport/qtpktservertransport.h"

using namespace P3Protocol;

// Loopback and the private address ranges. Start falls back to this list when the configured text
// holds no valid network, so a mistyped setting neither opens the server to everybody nor shuts
// out the local site.
const char* const cp3server::DefaultAllowedNetworks =
    "127.0.0.0/8,::1/128,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16";
const char* const cp3server::DefaultListenAddress = "0.0.0.0";
const char* const cp3server::CollectorStatusTrapOid = ".1.3.6.1.4.1.120312.4.10";
const char* const cp3server::CollectorStatusVariableOid = ".1.3.6.1.4.1.120312.4.1.0";

cp3server::cp3server(QObject* parent)
    : QObject(parent)
    , m_transport(new QTPKTServerTransport)
    , m_versionText(GetSystemVersionInfo())
{
    // A control GUI reads in its GUI thread, which a long refresh holds for a second; meanwhile
    // the worker may finish its whole queue of 4096 status writes, each broadcast with up to 128
    // characters of description (about 1.2 MB): that burst waits, more is a peer that does not read.
    m_transport->SetMaxQueuedBytes(MaxQueuedBytes);
    // The guard is obtained from the transport and is not deleted here; the destructor deletes the
    // transport alone.
    m_guard = m_transport->Guard();
    m_guard->setLog(QStringLiteral("P3"), [this](int level, const QString& line) { log(level, line); });
    m_dbStatus.code = P3_DB_STATUS;
    m_dbStatus.cmdID = 0;
    m_dbStatus.counter = m_counter;
    // Until onDbStatus brings a first real status, connecting clients are told that the database
    // has failed.
    m_dbStatus.state = dbsFailure;
    m_dbStatus.detail = 255;
    // The budgets are points in time on this clock, so it has to run before the first client is
    // registered and must not be restarted while clients are connected.
    m_clock.start();
}

cp3server::~cp3server()
{
    // Stop cuts the signal connections first, so that closing the sockets does not call back into
    // an object that is being destroyed.
    if (isListening() || m_transport->ListenPending())
        Stop();
    delete m_transport;
}

bool cp3server::isListening() const { return m_transport->isListening(); }

quint16 cp3server::serverPort() const { return m_transport->serverPort(); }

bool cp3server::Start(quint16 port, const QString& trapReceivers, const QString& trapCommunity)
{
    // The timer also shows a start whose Listen returned false. Without this Stop, a second Start
    // would connect the signals twice, and each packet would be handled twice.
    if (isListening() || m_transport->ListenPending() || m_keepAliveTimer)
        Stop();
    connect(m_transport, &QTPKTServerTransport::ClientConnected, this, &cp3server::onTCPClientConnected);
    connect(m_transport, &QTPKTServerTransport::ClientDisconnected, this, &cp3server::onTCPClientDisconnected);
    connect(m_transport, &QTPKTServerTransport::DataReceived, this, &cp3server::onTCPClientDataReceived);
    m_lastListenError.clear();

    QStringList invalid;
    m_allowedNetworks = ParseNetworks(m_allowedNetworksText, &invalid);
    if (!invalid.isEmpty())
        log(0, QStringLiteral("P3: invalid allowed networks ignored: %1").arg(invalid.join(QLatin1Char(','))));
    if (m_allowedNetworks.isEmpty()) {
        log(0, QStringLiteral("P3: no valid allowed network, using %1").arg(QLatin1String(DefaultAllowedNetworks)));
        m_allowedNetworks = ParseNetworks(QLatin1String(DefaultAllowedNetworks));
    }

    // The guard needs its networks, limits and reserved hosts before Listen, because it judges
    // connections as they are accepted.
    m_guard->setAllowedNetworks(m_allowedNetworks);
    m_guard->setLimits(m_maxPerSource, m_maxClients);
    QStringList invalidReserved;
    m_guard->setReservedHosts(ParseNetworks(m_reservedHostsText, &invalidReserved));
    if (!invalidReserved.isEmpty())
        log(0, QStringLiteral("P3: invalid reserved hosts ignored: %1").arg(invalidReserved.join(QLatin1Char(','))));
    // Tests the parsed list and not the text, so a setting with nothing but unreadable entries
    // brings the warning as well.
    if (ParseNetworks(m_reservedHostsText).isEmpty())
        log(0, QStringLiteral("P3: WARNING: P3/ReservedHosts is empty: no control host has places kept beyond the caps; "
                              "name the site's control hosts there"));

    const QHostAddress address(m_listenAddressText.trimmed());
    if (address.isNull()) {
        m_lastListenError = QStringLiteral("invalid listen address \"%1\"").arg(m_listenAddressText);
        // Undoes the connections made above; the timer is not started yet. Here false means that
        // nothing runs, whereas false at the end of Start leaves the server waiting for its port.
        // lastListenError tells the two apart for a reader.
        Stop();
        return false;
    }
    // A port held by another program is tried again every second (the transport's own alarm
    // line): the server runs on and serves once it has the port.
    const bool listening = m_transport->Listen(address, port, false);
    if (!listening)
        m_lastListenError = m_transport->errorString();

    m_trapReceivers.clear();
    // An empty text gives one empty part and so one null address; sendStatusTrap skips such
    // entries.
    for (const QString& part : trapReceivers.split(QLatin1Char(',')))
        m_trapReceivers.append(QHostAddress(part.trimmed()));
    m_trapCommunity = trapCommunity;
    // Started even when Listen failed, since clients may still connect once the port is free and
    // their budgets must be watched then.
    m_keepAliveTimer = startTimer(m_timing.tickMs, Qt::CoarseTimer);
    return listening;
}

void cp3server::Stop()
{
    // Has to come before CloseAll: the closing sockets then no longer reach
    // onTCPClientDisconnected, and the registry is emptied in one go below.
    disconnect(m_transport, nullptr, this, nullptr);
    if (m_keepAliveTimer) {
        killTimer(m_keepAliveTimer);
        // Zero marks the timer as stopped; Start tests for it.
        m_keepAliveTimer = 0;
    }
    m_transport->CloseAll();
    m_clients.clear();
    m_budgets.clear();
}

qint64 cp3server::clientBudget(QTcpSocket* client) const
{
    // Milliseconds left: a budget ending at 65000 gives 5000 when the clock shows 60000, and 0
    // from 65000 on. -1 means that the client is not registered.
    return m_budgets.contains(client) ? qMax<qint64>(m_budgets.value(client) - m_clock.elapsed(), 0) : -1;
}

// ---- access ----

QList<cp3server::Subnet> cp3server::ParseNetworks(const QString& text, QStringList* invalid)
{
    return PeerNetworks::Parse(text, invalid);
}

bool cp3server::IsPeerAllowed(const QHostAddress& peer, const QList<Subnet>& networks)
{
    return PeerNetworks::Contains(networks, peer);
}

bool cp3server::isAllowed(QTcpSocket* client) const
{
    return IsPeerAllowed(client->peerAddress(), m_allowedNetworks);
}

QString cp3server::peerText(QTcpSocket* client) const
{
    return QStringLiteral("%1:%2").arg(client->peerAddress().toString()).arg(client->peerPort());
}

// ---- clients and keep-alive ----

void cp3server::onTCPClientConnected(QTcpSocket* client)
{
    // Outsiders and floods were closed at accept by the transport's guard.
    if (!m_budgets.contains(client))
        m_clients.append(client);
    // Registered before anything is sent, as Send2Client would otherwise drop the version. The
    // client has connectBudgetMs to send its first keep-alive, which then sets a budget by its own
    // period.
    m_budgets.insert(client, m_clock.elapsed() + m_timing.connectBudgetMs);
    clientLog(ZEDI_LOG_SITE, 3,
              OnePass(QStringLiteral("P3: client %1 connected, %2 clients"), peerText(client), m_clients.size()));
    // Both status calls go to all clients, not just the new one; the version goes to the new one
    // alone, with command number 0 because no request asked for it.
    Send2AllCollectorStatus();
    Send2ClientVersion(0, client);
    Send2AllDBStatus();
}

void cp3server::onTCPClientDisconnected(QTcpSocket* client)
{
    // Both containers have to lose the client: a pointer left in m_clients would still be used by
    // the next send to all.
    m_clients.removeOne(client);
    m_budgets.remove(client);
    clientLog(ZEDI_LOG_SITE, 3,
              OnePass(QStringLiteral("P3: client %1 disconnected, %2 clients"), peerText(client), m_clients.size()));
}

void cp3server::answerKeepAlive(QTcpSocket* client, quint32 cmdID)
{
    // The answer to a keep-alive is the collector status under the request's own command number,
    // so a client learns the current status even if it missed a push.
    P3CollectorStatus rec;
    rec.cmdID = cmdID;
    rec.counter = nextCounter();
    rec.status = m_collectorStatus;
    QByteArray packet;
    rec.Write(packet);
    Send2Client(packet, client);
}

void cp3server::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_keepAliveTimer) {
        QObject::timerEvent(event);
        return;
    }
    // Measured on a clock, not counted down by ticks: a tick that comes just after a keep-alive
    // would otherwise take a whole tick off its grace, and a keep-alive a little late under load
    // would lose a client that is alive.
    const qint64 now = m_clock.elapsed();
    // Collected first and closed in a second loop, because disconnectFromHost can report the
    // disconnection at once, and onTCPClientDisconnected would then change m_clients in the middle
    // of the walk over it.
    QList<QTcpSocket*> silent;
    for (QTcpSocket* client : qAsConst(m_clients)) {
        if (m_budgets.value(client) <= now)
            silent.append(client);
    }
    // The registry shrinks as the transport reports each disconnection; a client still closing
    // (its output unread) was asked at an earlier tick and is not asked or logged again.
    for (QTcpSocket* client : qAsConst(silent)) {
        if (m_budgets.contains(client) && client->state() == QAbstractSocket::ConnectedState) {
            clientLog(ZEDI_LOG_SITE, 1,
                      QStringLiteral("P3: client %1 closed: silent past its keep-alive budget").arg(peerText(client)));
            client->disconnectFromHost();
        }
    }
}

// ---- requests ----

void cp3server::onTCPClientDataReceived(QTcpSocket* client, QByteArray data)
{
    // A registered client is let through without a new address check; one that is not registered
    // has to be in an allowed network, and its keep-alive can then register it below.
    if (!m_budgets.contains(client) && !isAllowed(client))
        return;
    // The head is read on its own to find the code, then the record is read from the whole packet
    // again. A packet that cannot be read is dropped without an answer.
    P3Head head;
    if (!P3Head::Read(data, head))
        return;
    switch (head.code) {
    case P3_REQ_KEEP_ALIVE: {
        P3KeepAlive rec;
        if (!P3KeepAlive::Read(data, rec))
            return;
        if (!m_budgets.contains(client))
            m_clients.append(client);
        // Replaces the old budget and does not add to it: with a period of 10000 ms and a grace of
        // 5000 ms the client may be silent for 15 seconds from now, however much was left before.
        m_budgets.insert(client, m_clock.elapsed() + qint64(rec.periodMs) + m_timing.graceMs);
        answerKeepAlive(client, rec.cmdID);
        break;
    }
    case P3_REQ_REBUILD_SE: {
        P3RebuildRequest rec;
        if (P3RebuildRequest::Read(data, rec))
            emit SEMustRebuild(rec.seId, rec.changeCode, client);
        break;
    }
    case P3_REQ_SAVE_OPTION:
        saveOption(client, data);
        break;
    case P3_REQ_DB_OPERATION: {
        P3DbOperationRequest rec;
        if (P3DbOperationRequest::Read(data, rec))
            emit DBBackupRequested(rec.operation, client->peerAddress().toString());
        break;
    }
    case P3_REQ_BACKUP_LIST:
        // Nothing is answered here; a list goes out through onDbBackupListStatus, which broadcasts
        // it.
        emit DBBackupListRequested();
        break;
    case P3_REQ_RESTORE: {
        P3RestoreRequest rec;
        if (!P3RestoreRequest::Read(data, rec))
            break;
        // Only a backup of the backup folder may be restored: a plain file name. The refusal is
        // answered as a failed start, so the control program does not wait for ever.
        if (!IsPlainFileName(rec.fileName)) {
            clientLog(ZEDI_LOG_SITE, 1, QStringLiteral("P3: restore of \"%1\" from %2 refused: not a plain file name")
                       .arg(rec.fileName, peerText(client)));
            sendOperationStatus(dbOpRestore, dbStStartFailed, QString());
            break;
        }
        emit DBRestoreRequested(rec.fileName, client->peerAddress().toString());
        break;
    }
    case P3_REQ_RESYNC:
        requestResync(client, head.cmdID);
        break;
    case P3_REQ_VERSION:
        Send2ClientVersion(head.cmdID, client);
        break;
    default:
        break;
    }
}

bool cp3server::IsPlainFileName(const QString& name)
{
    // Both kinds of separator are refused whatever the host system uses. "a..b.fbk" passes, as two
    // dots are refused only as the whole name; "sub/a.fbk" does not. A NUL is refused because
    // system calls would end the name there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void cp3server::saveOption(QTcpSocket* client, const QByteArray& packet)
{
    P3DBOptions rec;
    if (!P3DBOptions::Read(packet, rec))
        return;
    const QString name = QString::fromUtf8(rec.name);
    const QString value = QString::fromUtf8(rec.value);
    // Only what the control GUI's options dialog offers, within bounds, may be written from outside.
    const QString reason = m_optionFilter ? m_optionFilter(name, value) : QStringLiteral("option writes are off");
    // An empty reason is the filter's consent. With no filter set the reason is never empty, so
    // every write is refused.
    if (!reason.isEmpty()) {
        clientLog(ZEDI_LOG_SITE, 1,
                  QStringLiteral("P3: option write of \"%1\" from %2 refused: %3").arg(name, peerText(client), reason));
        // The refusal goes to the requester alone, in the form of an operation status with its own
        // operation number, and names the option and the reason. The signal below is not emitted.
        P3DBOperationStatus answer;
        answer.counter = nextCounter();
        answer.operation = OptionRefusedOperation;
        answer.status = dbStStartFailed;
        answer.text = QStringLiteral("%1: %2").arg(name, reason);
        QByteArray packet;
        answer.Write(packet);
        Send2Client(packet, client);
        return;
    }
    emit SaveDBOptions(name, value, QString::fromUtf8(rec.type));
}

void cp3server::requestResync(QTcpSocket* client, quint32 cmdID)
{
    // These values go out when no connected slot sets others: a failed resync for want of
    // redundancy. A slot has to have run before emit returns for its outcome to be sent.
    quint8 result = rsFailed;
    quint8 error = rsErrNoRedundancy;
    emit ResyncDB(result, error);

    P3DBReSYNCStatus rec;
    rec.counter = nextCounter();
    rec.result = result;
    rec.error = error;
    QByteArray toOthers;
    rec.Write(toOthers);
    // The others get the record before cmdID is set, so that they do not take it for the answer to
    // a request of their own. Both packets carry the same counter.
    Send2AllExcept(toOthers, client);
    rec.cmdID = cmdID;
    QByteArray toRequester;
    rec.Write(toRequester);
    Send2Client(toRequester, client);

    // A result below rsFailed counts as a running sync. The flag has to be set before the status
    // is sent, which copies it into the flags.
    m_syncFlag = result < rsFailed;
    Send2AllDBStatus();
}

// ---- sending ----

void cp3server::Send2All(QByteArray data, ushort distribution_delay_ms)
{
    if (distribution_delay_ms == 0) {
        Send2All(data);
        return;
    }
    int n = 0;
    for (QTcpSocket* client : qAsConst(m_clients)) {
        // Spreads a packet over time: at 500 ms the clients get it after 0, 500, 1000, 1500 ms and
        // so on. From 2000 ms on a coarse timer is exact enough.
        const int delay = n++ * int(distribution_delay_ms);
        if (delay == 0) {
            Send2Client(data, client);
            continue;
        }
        // The socket may be deleted before its turn comes; the guarded pointer is then null. One
        // that still exists but is no longer registered is dropped by Send2Client.
        const QPointer<QTcpSocket> target(client);
        // The context object drops a pending send when the server goes.
        QTimer::singleShot(delay, delay >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this, [this, target, data] {
            if (target)
                Send2Client(data, target.data());
        });
    }
}

void cp3server::Send2All(QByteArray data)
{
    for (QTcpSocket* client : qAsConst(m_clients))
        m_transport->Send(client, data);
}

void cp3server::Send2AllExcept(QByteArray data, QTcpSocket* except)
{
    for (QTcpSocket* client : qAsConst(m_clients)) {
        if (client != except)
            m_transport->Send(client, data);
    }
}

void cp3server::Send2Client(QByteArray data, QTcpSocket* client)
{
    if (m_budgets.contains(client))
        m_transport->Send(client, data);
}

void cp3server::Send2ClientVersion(uint cmdID, QTcpSocket* client)
{
    P3Version rec;
    rec.cmdID = cmdID;
    rec.counter = nextCounter();
    rec.text = m_versionText;
    QByteArray packet;
    rec.Write(packet);
    Send2Client(packet, client);
}

void cp3server::Send2AllCollectorStatus()
{
    P3CollectorStatus rec;
    rec.status = m_collectorStatus;
    for (QTcpSocket* client : qAsConst(m_clients))
        clientLog(ZEDI_LOG_SITE, 5,
                  QStringLiteral("P3: collector status %1 to %2").arg(int(m_collectorStatus)).arg(peerText(client)));
    broadcast(rec);
}

void cp3server::updateSyncFlag()
{
    // The flag is cleared as well as set, since the record keeps its flags from one status to the
    // next.
    if (m_syncFlag)
        m_dbStatus.flags |= P3DBFlagSyncRunning;
    else
        m_dbStatus.flags &= quint8(~P3DBFlagSyncRunning);
}

void cp3server::Send2AllDBStatus()
{
    // Filled in each time, because onDbStatus replaces the whole record, these fields included.
    m_dbStatus.code = P3_DB_STATUS;
    m_dbStatus.cmdID = 0;
    m_dbStatus.counter = nextCounter();
    // In any other state the flags go out as they were last stored, and m_syncFlag has no effect
    // until the database is connected.
    if (m_dbStatus.state == dbsConnected)
        updateSyncFlag();
    QByteArray packet;
    m_dbStatus.Write(packet);
    for (QTcpSocket* client : qAsConst(m_clients))
        clientLog(ZEDI_LOG_SITE, 5, QStringLiteral("P3: DB status %1/%2 #%3 to %4")
                   .arg(m_dbStatus.state)
                   .arg(m_dbStatus.detail)
                   .arg(m_dbStatus.counter)
                   .arg(peerText(client)));
    Send2All(packet);
}

void cp3server::Send2AllDBStatusInactive()
{
    // Overwrites the stored status, so clients that connect later get it too, until onDbStatus
    // brings another.
    m_dbStatus.state = dbsRegeneration;
    m_dbStatus.detail = 2;
    Send2AllDBStatus();
}

void cp3server::Send2AllResyncStatus(quint8 result, quint8 error)
{
    P3DBReSYNCStatus rec;
    rec.result = result;
    rec.error = error;
    broadcast(rec);
    // Same order as in requestResync: first the result, then the flag, then the database status
    // that carries it.
    m_syncFlag = result < rsFailed;
    Send2AllDBStatus();
}

void cp3server::setCollectorStatus(ECollectorStatus status)
{
    // An unchanged status sends neither packets nor traps, so callers may report it as often as
    // they like. The new value is stored first, as both sends read the member.
    if (status == m_collectorStatus)
        return;
    m_collectorStatus = status;
    Send2AllCollectorStatus();
    sendStatusTraps();
}

void cp3server::sendStatusTraps()
{
    for (const QHostAddress& receiver : qAsConst(m_trapReceivers))
        sendStatusTrap(receiver);
}

void cp3server::sendStatusTrap(const QHostAddress& receiver)
{
    // An empty or unreadable entry names nobody; the library would pick a default peer.
    if (!m_trapSender || receiver.isNull())
        return;
    SnmpTrapMessage message;
    message.trapOid = QLatin1String(CollectorStatusTrapOid);
    message.variables.append({QLatin1String(CollectorStatusVariableOid), QStringLiteral("i"),
                              QString::number(int(m_collectorStatus))});
    m_trapSender(message, receiver.toString(), m_trapCommunity);
}

// ---- pushes ----

void cp3server::OnREStatusChanged(int SE_ID, int RE_ID, int SE_STATUS, int RE_STATUS, QString RE_STATUS_DESC,
                                  bool SE_STATUS_CHANGED, qulonglong LOG_ID)
{
    Q_UNUSED(SE_STATUS_CHANGED)
    P3REStatus rec;
    rec.seId = quint32(SE_ID);
    rec.reId = quint32(RE_ID);
    // Status numbers are cut to one byte and have to stay within 0 to 255: 256 would go out as 0.
    rec.seStatus = quint8(SE_STATUS);
    rec.reStatus = quint8(RE_STATUS);
    rec.description = RE_STATUS_DESC;
    rec.logId = LOG_ID;
    broadcast(rec);
}

void cp3server::OnIndicatorStatusChanged(int INDICATOR_ID, int IND_STATUS, QString INDICATOR_VALUE, int SE_ID,
                                         qulonglong LOG_ID)
{
    P3IndicatorStatus rec;
    rec.seId = quint32(SE_ID);
    rec.indicatorId = quint32(INDICATOR_ID);
    rec.value = INDICATOR_VALUE;
    rec.logId = LOG_ID;
    rec.status = quint8(IND_STATUS);
    broadcast(rec);
}

void cp3server::onDBOptionsChange(QString op_name, QString op_val, QString op_type)
{
    P3DBOptions rec;
    // The same record type also carries a client's save request, so the code has to mark this one
    // as a push.
    rec.code = P3_DB_OPTIONS;
    rec.name = op_name.toUtf8();
    rec.value = op_val.toUtf8();
    rec.type = op_type.toUtf8();
    broadcast(rec);
}

void cp3server::sendOperationStatus(quint8 op, quint8 status, const QString& text)
{
    // Backup, restore and service reports all pass through here; text is a file name for the first
    // two and free information for the last.
    P3DBOperationStatus rec;
    rec.operation = op;
    rec.status = status;
    rec.text = text;
    broadcast(rec);
}

void cp3server::onDbBackupProcessStatus(QString filename, DbOperationType op, DbOperationStatus status)
{
    sendOperationStatus(op, status, filename);
}

void cp3server::onDbRestoreProcessStatus(QString filename, DbOperationStatus status)
{
    sendOperationStatus(dbOpRestore, status, filename);
}

void cp3server::onDbServiceProcessStatus(QString info, DbOperationType op, DbOperationStatus status)
{
    sendOperationStatus(op, status, info);
}

void cp3server::onDbBackupListStatus(QString filelist)
{
    P3DBBackupList rec;
    rec.list = filelist;
    broadcast(rec);
}

void cp3server::onDbStatus(P3DBStatus dbstatus)
{
    // Kept as well as sent: onTCPClientConnected sends this record again for each new client.
    m_dbStatus = dbstatus;
    Send2AllDBStatus();
}

// ---- version ----

QString cp3server::VersionText(quint8 major, quint8 minor, quint8 patch, quint16 build, quint8 status)
{
    return FormatVersionText(major, minor, patch, build, status);
}

QString cp3server::GetSystemVersionInfo()
{
    quint8 major = 0, minor = 0, patch = 0, debug = 0, is64bit = 0, status = 0;
    quint16 build = 0;
    // Without readable build data the clients are told "unknown". The constructor reads it once,
    // and each version answer uses that text.
    if (!ReadBuildVersion(major, minor, patch, build, debug, is64bit, status))
        return QStringLiteral("unknown");
    return VersionText(major, minor, patch, build, status);
}
