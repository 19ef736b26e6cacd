/*
 * Serves the P1 protocol over TCP: peers from the configured networks connect, and their packets
 * become signals, answers and status broadcasts. A connection starts unregistered; an admitted
 * PING makes it a GUI (level 0) or a control program (level 1), and that kind decides which
 * commands are served later. The transport's signals lead to onTCPClientDataReceived, which passes
 * each packet to the PING, forward, channel or management handler. m_clients and m_clientIndex
 * hold the same records and must change together. Two timers drop connections that never register
 * or fall silent, and losing the last GUI is passed on to the control programs.
 */
#include "p1/cp1serverprocessor.h"

#include "log/onepassargs.h"

#include <QTcpSocket>
#include <QTimerEvent>

#include <algorithm>

#include "log/logrepeatlimiter.h"
#include "log/qlog.h"
#include "p1/p1clientinfo.h"
#include "settings/serversettings.h"
#include "transport/listenerguard.h"
#include "transport/localpeer.h"
#include "transport/peernetworks.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

namespace {

// The placeholders are filled in this order by LogUnknownPacket; len counts the bytes after the
// header, not the whole packet.
const char* const kUnknownPacketText
    = "ERROR: Was received unknown packet P1 [code=%1, CID=%2, MID=%3, len=%4] peerAddress=<%5:%6>";

// Cuts a fixed-size text field at its first zero byte: "AB\0\0" gives "AB", a field that begins
// with a zero gives an empty text, and one without a zero is returned whole. OnPing needs this so
// that SendGuiStatus compares and stores texts without their padding.
QByteArray UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

// The order matters: the transport's signals are connected and its limits, reserved hosts and
// accounts set before Listen, so that the first failure is heard and the first connection already
// meets the limits. Log lines raised in here are queued, because nobody is connected to DoLogMSG
// yet.
CP1ServerProcessor::CP1ServerProcessor(QObject* parent, CServerSettings* settings, const P1ServerTimings& timings)
    : QObject(parent), m_settings(settings), m_timings(timings)
{
    m_transport = new QTPKTServerTransport(this);
    connect(m_transport, &QTPKTServerTransport::ClientConnected, this, &CP1ServerProcessor::onTCPClientConnected);
    connect(m_transport, &QTPKTServerTransport::ClientDisconnected, this,
            &CP1ServerProcessor::onTCPClientDisconnected);
    connect(m_transport, &QTPKTServerTransport::DataReceived, this, &CP1ServerProcessor::onTCPClientDataReceived);
    connect(m_transport, &QTPKTServerTransport::ClientRefused, this, &CP1ServerProcessor::onTCPClientRefused);
    connect(m_transport, &QTPKTServerTransport::ClientRefusedPerAddress, this,
            &CP1ServerProcessor::onTCPClientRefusedPerAddress);
    connect(m_transport, &QTPKTServerTransport::ClientRefusedPerNetwork, this,
            &CP1ServerProcessor::onTCPClientRefusedPerNetwork);
    connect(m_transport, &QTPKTServerTransport::ClientOverflowed, this, &CP1ServerProcessor::onTCPClientOverflowed);
    connect(m_transport, &QTPKTServerTransport::AcceptFailed, this, &CP1ServerProcessor::onAcceptFailed);
    // AcceptAlarm with an empty text ends the alarm. It is sent only if m_acceptAlarm is set,
    // which onAcceptFailed does for lack of resources alone; other accept failures raise no alarm,
    // so there is none to end.
    connect(m_transport, &QTPKTServerTransport::AcceptResumed, this, [this] {
        emit DoLogMSG(0, QStringLiteral("P1 accepts connections again after %1 failed tries")
                             .arg(m_transport->FailedAccepts()));
        if (m_acceptAlarm) {
            m_acceptAlarm = false;
            emit AcceptAlarm(QString());
        }
    });
    // The port may be held (another program, a connection to itself in TIME_WAIT): tried
    // again every second. The first failure comes before the log is connected.
    // Told again every ten seconds while it fails, in the log and to the monitoring.
    connect(m_transport, &QTPKTServerTransport::ListenFailed, this, [this](QString error) {
        m_listenError = error;
        const QString line = QStringLiteral("ALARM: P1 cannot listen on %1:%2 (%3); trying again every second")
                                 .arg(m_settings->P1ListenAddress().toString())
                                 .arg(m_settings->MainInPort())
                                 .arg(error);
        // Queued, since Listen can fail while the constructor still runs and both signals would
        // then reach nobody. The line is captured by value because the lambda outlives this call.
        QMetaObject::invokeMethod(this, [this, line] {
            emit DoLogMSG(0, line);
            // The monitoring gets the text without the leading "ALARM: ", which belongs to the log
            // line only: mid(7) starts at "P1 cannot listen".
            emit ListenerAlarm(line.mid(int(qstrlen("ALARM: "))));
        }, Qt::QueuedConnection);
    });
    connect(m_transport, &QTPKTServerTransport::ListenResumed, this, [this] {
        // The stored error and the alarm end together; an empty ListenerAlarm text means that the
        // port is held again by this server.
        m_listenError.clear();
        emit ListenerAlarm(QString());
        emit DoLogMSG(0, QStringLiteral("P1 listens on %1:%2")
                             .arg(m_settings->P1ListenAddress().toString())
                             .arg(m_transport->serverPort()));
    });
    m_transport->SetMaxClients(m_settings->P1MaxConnections());
    m_transport->SetMaxPerAddress(m_settings->P1MaxPerAddress());
    m_transport->SetLoopbackReserve(LoopbackReserve);
    m_transport->SetMaxQueuedBytes(MaxQueuedBytes);
    m_transport->SetMaxPacketsPerTurn(MaxPacketsPerTurn);
    // Every refusal and accept failure is told by this processor's own lines, and its alarms
    // by its own signals.
    m_transport->Guard()->setLog(QStringLiteral("P1"), [](int, const QString&) {});
    m_transport->Guard()->setRaisesAlarms(false);
    QStringList badReserved;
    // Entries that cannot be parsed are left out and gathered in the list, so one typing error
    // does not void the others. The queued report further down names each of them.
    m_transport->Guard()->setReservedHosts(ParseNetworks(m_settings->P1ReservedHosts(), &badReserved));
    QStringList badAccounts;
    m_transport->Guard()->setLocalAccounts(LocalPeer::ParseAccounts(m_settings->P1GuiAccounts(), &badAccounts));
    const bool noReserved = ParseNetworks(m_settings->P1ReservedHosts()).isEmpty();

    QStringList bad;
    m_controlNetworks = ParseNetworks(m_settings->P1ControlNetworks(), &bad);
    QStringList badGui;
    m_guiNetworks = ParseNetworks(m_settings->P1GuiNetworks(), &badGui);
    // Told once the event loop runs: the log is connected after construction.
    const QString networks = m_settings->P1ControlNetworks();
    const QString guiNetworks = m_settings->P1GuiNetworks();
    const int maxConnections = m_settings->P1MaxConnections();
    const int maxPerAddress = m_settings->P1MaxPerAddress();
    const bool none = m_controlNetworks.isEmpty();
    const bool noGui = m_guiNetworks.isEmpty();
    // All values are captured by copy: the constructor's locals are gone when the event loop runs
    // this. With this object as the context, Qt drops the call if the processor is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this, bad, badGui, badReserved, badAccounts, noReserved, networks, guiNetworks,
                                     maxConnections, maxPerAddress, none, noGui] {
        for (const QString& entry : bad)
            emit DoLogMSG(0, QStringLiteral("ERROR: ZEDI_P1_CONTROL_NETWORKS entry <%1> is not a network, left out")
                                 .arg(entry));
        for (const QString& entry : badReserved)
            emit DoLogMSG(0, QStringLiteral("ERROR: ZEDI_P1_RESERVED_HOSTS entry <%1> is not a network, left out")
                                 .arg(entry));
        for (const QString& entry : badAccounts)
            emit DoLogMSG(0, QStringLiteral("ERROR: ZEDI_P1_GUI_ACCOUNTS entry <%1> is no account of this host, left out")
                                 .arg(entry));
        if (noReserved)
            emit DoLogMSG(0, QStringLiteral("WARNING: ZEDI_P1_RESERVED_HOSTS is empty: no control host has places kept "
                                            "beyond the caps; name the site's control hosts there"));
        for (const QString& entry : badGui)
            emit DoLogMSG(0, QStringLiteral("ERROR: ZEDI_P1_GUI_NETWORKS entry <%1> is not a network, left out")
                                 .arg(entry));
        if (none)
            emit DoLogMSG(0, QStringLiteral("ERROR: no control network: control programs cannot register"));
        if (noGui)
            emit DoLogMSG(0, QStringLiteral("ERROR: no GUI network: GUIs cannot register"));
        emit DoLogMSG(1,
                      OnePass(QStringLiteral("Control programs from <%1>, GUIs from <%2>, at most %3 connections, "
                                             "%4 from one address"),
                              networks, guiNetworks, maxConnections, maxPerAddress));
    }, Qt::QueuedConnection);

    // A failed Listen does not end the construction: the processor lives on without a port, keeps
    // the reason in m_listenError, and ListenResumed clears it once a later try succeeds.
    if (!m_transport->Listen(m_settings->P1ListenAddress(), m_settings->MainInPort(), false))
        m_listenError = m_transport->errorString();

    m_udp = new QUDPTransport(this);
    // Port 0 lets the system choose any free port. This socket serves SendRadioBearing, whose
    // datagrams need no fixed source port.
    m_udp->Bind(QHostAddress(QHostAddress::AnyIPv4), 0);

    // Watched from the start: a GUI that registers before the first watch would hear every
    // interface of the host as absent (its indicator off) until then.
    m_watched = NamedInterfaces();
    // Drives RemoveDeadClients and WatchNetworkInterfaces through timerEvent. A coarse timer is
    // enough, since expiry has its own grace time.
    m_housekeepingTimer = startTimer(m_timings.housekeepingMs, Qt::CoarseTimer);
    // The ends of the registration times in m_unregistered are measured on this clock, so it must
    // run before the first connection is entered there.
    m_clock.start();
    // Single shot, because it is armed for the oldest waiting connection only; CloseUnregistered
    // arms it again for the next one.
    m_registrationTimer.setSingleShot(true);
    m_registrationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_registrationTimer, &QTimer::timeout, this, &CP1ServerProcessor::CloseUnregistered);
    InitManagement();
}

CP1ServerProcessor::~CP1ServerProcessor()
{
    // Must come first: deleting the transport may still close sockets, and its signals would
    // otherwise enter the slots of a half-destroyed processor and look for records already deleted
    // below.
    disconnect(m_transport, nullptr, this, nullptr);
    EndManagement();
    // The records are deleted directly and not through DropClient, so no LostAllGUI and no status
    // packets go out during destruction.
    qDeleteAll(m_clients);
    m_clients.clear();
    m_clientIndex.clear();
    delete m_transport;
    delete m_udp;
    if (m_housekeepingTimer)
        killTimer(m_housekeepingTimer);
}

bool CP1ServerProcessor::IsListening() const { return m_transport->isListening(); }

quint16 CP1ServerProcessor::ServerPort() const { return m_transport->serverPort(); }

// Maps the flags of a GUI's PING to the status byte for control programs. Bit 0 does not come from
// the flags but tells whether a GUI is connected. Example with a GUI connected: flags 0x35 give
// 0x01 for presence, 0x04 kept in place, 0x10 from bit 0 and 0x60 from bits 4 and 5, together
// 0x75. Bits 6 and 7 of the flags are dropped.
uchar CP1ServerProcessor::GuiStatusByte(uchar flags) const
{
    uchar status = AnyGuiConnected() ? 0x01 : 0x00;
    status |= flags & 0x0E;                 // bits 1 to 3 stay where they are
    status |= (flags & 0x01) << 4;          // automatic terminal
    status |= ((flags >> 4) & 0x03) << 5;   // bits 4 and 5 move to 5 and 6
    return status;
}

QList<CP1ServerProcessor::Subnet> CP1ServerProcessor::ParseNetworks(const QString& text, QStringList* bad)
{
    return PeerNetworks::Parse(text, bad);
}

bool CP1ServerProcessor::IsControlPeer(const QHostAddress& address) const
{
    return PeerNetworks::Contains(m_controlNetworks, address);
}

bool CP1ServerProcessor::IsGuiPeer(const QHostAddress& address) const
{
    return PeerNetworks::Contains(m_guiNetworks, address);
}

// Decides in three steps: the address must lie in the GUI networks; a loopback peer is then judged
// by its local account alone; a peer from elsewhere is left to MayControl. OnPing asks this at
// registration, and P1_VER asks it for a connection that is still unregistered.
bool CP1ServerProcessor::MayBeGui(P1ClientInfo* client)
{
    const QHostAddress address = client->socket->peerAddress();
    if (!IsGuiPeer(address))
        return false;
    // On loopback any local account could connect: only the server's own and those named
    // (asked at accept). Where the GUI networks hold another of the host's addresses, a local
    // program dialling it is held to the same accounts.
    if (PeerNetworks::Source(address).isLoopback())
        return m_transport->Guard()->isLocalAccount(m_transport->PeerAccount(client->socket));
    return MayControl(client);
}

// A coarse test by address alone, used when a connection arrives and its level is still unknown.
// The PING then decides by the stricter test for the kind it asks for, so passing here does not
// mean that registration will succeed.
bool CP1ServerProcessor::MayRegister(const QHostAddress& address) const
{
    return IsGuiPeer(address) || IsControlPeer(address);
}

bool CP1ServerProcessor::AnyGuiConnected() const { return FirstGuiConnection() != nullptr; }

// Searches in the order of connecting, not of registering, and returns null if there is no GUI.
// AnyGuiConnected rests on this, so the answer follows the kinds in m_clients directly and no
// separate counter can drift.
QTcpSocket* CP1ServerProcessor::FirstGuiConnection() const
{
    for (P1ClientInfo* c : m_clients)
        if (c->kind == P1ClientInfo::GuiTerminal)
            return c->socket;
    return nullptr;
}

// Returns null for a socket without a record. The slots rely on this: a signal that arrives after
// DropClient, or for a peer turned away at connect, finds nothing and ends there.
P1ClientInfo* CP1ServerProcessor::FindClient(QTcpSocket* socket) const { return m_clientIndex.value(socket, nullptr); }

QString CP1ServerProcessor::PeerText(QTcpSocket* socket) const
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

// ---- connections ----

void CP1ServerProcessor::onTCPClientConnected(QTcpSocket* client)
{
    // A second signal for the same socket must not make a second record, which would stay in
    // m_clients after the first was removed.
    if (m_clientIndex.contains(client))
        return;
    // A peer that may register neither as a GUI nor as a control program gets no slot, not
    // even until its first PING.
    if (!MayRegister(client->peerAddress())) {
        ++m_outsidersSinceReport;
        // At most one line a second, with the number closed since the last one. Example: the first
        // peer is told at once as 1; forty more in the next 900 ms are only counted; one that
        // comes after 1200 ms is told as 41. The count is not reported until another peer arrives.
        if (!m_outsiderReport.isValid() || m_outsiderReport.elapsed() >= 1000) {
            emit DoLogMSG(
                0,
                OnePass(QStringLiteral("ERROR: P1 connection from <%1> closed: not in ZEDI_P1_GUI_NETWORKS nor "
                                       "ZEDI_P1_CONTROL_NETWORKS, %2 closed since the last report"),
                        PeerText(client), m_outsidersSinceReport));
            m_outsidersSinceReport = 0;
            m_outsiderReport.start();
        }
        // Reports the disconnection at once, which finds no record here.
        client->abort();
        return;
    }
    auto* info = new P1ClientInfo(client, m_timings.firstDeadlineMs);
    // A new socket can get the memory address of a deleted one. The serial lets CloseUnregistered
    // see that its entry was meant for an earlier connection.
    info->serial = m_nextSerial++;
    m_clients.append(info);
    m_clientIndex.insert(client, info);
    if (m_timings.registrationMs > 0) {
        // A registration time of zero or less turns this limit off; the first deadline given to
        // the record still applies then.
        m_unregistered.push_back({client, info->serial, m_clock.elapsed() + m_timings.registrationMs});
        // A running timer is left alone: it is already set for an earlier connection, and
        // restarting it would push that one's end back with every newcomer.
        if (!m_registrationTimer.isActive())
            m_registrationTimer.start(m_timings.registrationMs);
    }
    // Thousands connect at once after an outage: their texts are made only where logged.
    if (LogSubsystem::LogLevelPasses(m_settings->LogLevel(), 5))
        LogFromPeer(ZEDI_LOG_SITE, 5, QStringLiteral("New connection on P1 service port from <%1:%2> to <%3:%4>")
                                          .arg(client->peerAddress().toString())
                                          .arg(client->peerPort())
                                          .arg(client->localAddress().toString())
                                          .arg(client->localPort()));
}

void CP1ServerProcessor::onTCPClientDisconnected(QTcpSocket* client)
{
    P1ClientInfo* info = FindClient(client);
    if (!info)
        return;
    // Taken now, because the record is deleted before the line is logged. The socket itself is
    // still used for the addresses below.
    const QString kindText = P1ClientInfo::KindText(info->kind);
    // Tasks bound to this socket end before its record does, the same order as in DropClient.
    DropConnectionTasks(client);
    m_clients.removeOne(info);
    m_clientIndex.remove(client);
    delete info;
    // Only after the record is out of m_clients, or a GUI that is just leaving would still be
    // counted as present.
    CheckGuiPresence();
    LogFromPeer(ZEDI_LOG_SITE, 5,
                OnePass(QStringLiteral("Disconnected [%1] on P1 service port from <%2:%3> to <%4:%5>"), kindText,
                        client->peerAddress().toString(), client->peerPort(), client->localAddress().toString(),
                        client->localPort()));
}

void CP1ServerProcessor::onTCPClientDataReceived(QTcpSocket* socket, QByteArray data)
{
    P1ClientInfo* client = FindClient(socket);
    if (!client)
        return;

    // The header is read from a copy, so data keeps the full packet, header included, for the
    // handlers, which decode it again from its start.
    QByteArray copy = data;
    P1Header head;
    if (!ReadHeader(copy, head)) {
        LogFromPeer(ZEDI_LOG_SITE, 5,
                    QStringLiteral("ERROR: Was received wrong packet P1 length [%1] peerAddress=<%2:%3>")
                        .arg(data.size())
                        .arg(socket->peerAddress().toString())
                        .arg(socket->peerPort()));
        return;
    }

    bool handled = false;
    // A PING leaves here at once, because it sets the deadline from its own timeout; the general
    // extension at the end would overwrite that.
    if (head.code == P1_PING || head.code == P1_PING_L1) {
        OnPing(head, client, data);
        return;
    }
    // The two forward codes are tested before the split by number, as they have one handler for
    // both levels; the remaining codes go to the channel commands below P1Level1CodeBase and to
    // management from there on.
    if (head.code == P1_P2_FORWARD || head.code == P1_P2_FORWARD_L1) {
        handled = ForwardP2DynVar(head, client, data);
    } else if (head.code < P1Level1CodeBase) {
        handled = DispatchChannelPacket(head, client, data);
    } else {
        handled = DispatchManagementPacket(head, client, data);
    }
    // The client may have been dropped while its packet was served.
    if (handled && FindClient(socket) == client)
        client->ExtendDeadline(5000);
}

// Called after a record is removed and after a GUI registers; in the second case a GUI is present
// and nothing happens. With no GUI left, LostAllGUI is emitted at each call, while the status
// packet goes out only if it differs from the last one.
void CP1ServerProcessor::CheckGuiPresence()
{
    if (AnyGuiConnected())
        return;
    emit LostAllGUI();
    // Control programs hear the GUI status only from a GUI's PING: without this they would keep
    // the last operator, role and marks of a GUI that has gone, and its presence bit.
    m_lastFlags = 0;
    // Status 0 has the presence bit off, and the empty texts replace the last operator and roles.
    // They are stored too, so a control program that registers later hears the same.
    SendGuiStatus(0, QByteArray(), QByteArray(), false);
}

// The power timers get the first look at the id, then the housekeeping timer; an id that belongs
// to neither goes on to QObject.
void CP1ServerProcessor::timerEvent(QTimerEvent* event)
{
    if (OnPowerTimer(event->timerId()))
        return;
    if (event->timerId() != m_housekeepingTimer) {
        QObject::timerEvent(event);
        return;
    }
    RemoveDeadClients();
    WatchNetworkInterfaces();
}

void CP1ServerProcessor::RemoveDeadClients()
{
    // Unregistered connections expire too: they get a deadline when accepted, and a peer that
    // never registers must not hold a connection for ever.
    QVector<QPair<QTcpSocket*, P1ClientInfo*>> clients;
    clients.reserve(m_clients.size());
    for (P1ClientInfo* info : qAsConst(m_clients))
        clients.append(qMakePair(info->socket, info));
    for (const auto& entry : clients) {
        // Still ours? An earlier removal may have ended others; the pointers are only compared.
        QTcpSocket* socket = entry.first;
        P1ClientInfo* info = entry.second;
        // The order of the two tests matters: info may point to a deleted record, and IsExpired
        // may be called only after the index has shown that it is still the one for this socket.
        if (m_clientIndex.value(socket) != info || !info->IsExpired(m_timings.expiryGraceMs))
            continue;
        DropClient(info);
    }
}

// Ends a connection from this side. The record goes before disconnectFromHost, so the
// disconnection reported afterwards finds none and onTCPClientDisconnected does nothing a second
// time. info is deleted here: callers must not use it again. disconnectFromHost lets data already
// written go out first, such as a refusal just sent.
void CP1ServerProcessor::DropClient(P1ClientInfo* info)
{
    QTcpSocket* socket = info->socket;
    DropConnectionTasks(socket);
    m_clients.removeOne(info);
    m_clientIndex.remove(socket);
    delete info;
    socket->disconnectFromHost();
    CheckGuiPresence();
}

void CP1ServerProcessor::CloseUnregistered()
{
    // Every connection has the same time to register: the list is in the order of the ends.
    const qint64 now = m_clock.elapsed();
    while (!m_unregistered.empty() && m_unregistered.front().endMs <= now) {
        const Unregistered entry = m_unregistered.front();
        m_unregistered.pop_front();
        P1ClientInfo* info = m_clientIndex.value(entry.socket, nullptr);
        // Entries are not taken out when a connection registers or closes; they wait here and are
        // skipped when their time is up. The record is missing if it closed, has another serial if
        // the socket's address was used again, and has another kind if it registered.
        if (!info || info->serial != entry.serial || info->kind != P1ClientInfo::Unregistered)
            continue;
        if (LogSubsystem::LogLevelPasses(m_settings->LogLevel(), 5))
            LogFromPeer(ZEDI_LOG_SITE, 5,
                        OnePass(QStringLiteral("P1 connection from <%1> closed: not registered within %2 ms"),
                                PeerText(entry.socket), m_timings.registrationMs));
        DropClient(info);
    }
    // Armed for the rest of the oldest entry's time: an end at 5000 with the clock at 3800 gives
    // 1200 ms. If the list is empty the timer stays off, and the next connection starts it.
    if (!m_unregistered.empty())
        m_registrationTimer.start(int(std::max<qint64>(0, m_unregistered.front().endMs - now)));
}

// ---- sending ----

void CP1ServerProcessor::SendPacket(P1ClientInfo* client, quint16 code, P1CID cid, quint32 mid, const QByteArray& body)
{
    m_transport->Send(client->socket, BuildPacket(code, cid, mid, body));
}

// The code follows the kind of the receiver: a control program gets the level-1 form, a GUI and a
// connection that is not yet registered the level-0 form. So a control program refused at
// registration is answered in level 0.
void CP1ServerProcessor::SendResult(P1ClientInfo* client, P1CID cid, quint32 mid, quint32 result, const QString& text)
{
    P1Result rec;
    rec.head.code = client->kind == P1ClientInfo::ControlTerminal ? quint16(P1_RESULT_L1) : quint16(P1_RESULT);
    rec.head.cid = cid;
    rec.head.mid = mid;
    rec.result = result;
    rec.text = text.toUtf8();
    QByteArray packet;
    rec.Write(packet);
    m_transport->Send(client->socket, packet);
}

// The packet is built once by the caller and goes unchanged to each GUI, so it must already carry
// a level-0 code; connections that have not registered are passed over.
void CP1ServerProcessor::SendToGuiConnections(const QByteArray& packet)
{
    for (P1ClientInfo* c : m_clients)
        if (c->kind == P1ClientInfo::GuiTerminal)
            m_transport->Send(c->socket, packet);
}

// The counterpart for control programs: the caller must have written the packet with a code of
// their level.
void CP1ServerProcessor::SendToControlConnections(const QByteArray& packet)
{
    for (P1ClientInfo* c : m_clients)
        if (c->kind == P1ClientInfo::ControlTerminal)
            m_transport->Send(c->socket, packet);
}

void CP1ServerProcessor::onSendP1MSG2Level0(QByteArray packet) { SendToGuiConnections(packet); }

// Counts each refusal but writes at most one line a second, as for peers outside the networks. The
// three kinds of refusal have their own counter and clock, so a flood of one kind does not hide
// the first line of another. The number of open connections is the one at the time of the line.
void CP1ServerProcessor::onTCPClientRefused(QString address, quint16 port)
{
    ++m_refusedSinceReport;
    if (m_refusedReport.isValid() && m_refusedReport.elapsed() < 1000)
        return;
    emit DoLogMSG(0,
                  OnePass(QStringLiteral("ERROR: P1 connection from <%1:%2> refused: %3 connections open "
                                         "(ZEDI_P1_MAX_CONNECTIONS), %4 refused since the last report"),
                          address, port, m_transport->ClientCount(), m_refusedSinceReport));
    m_refusedSinceReport = 0;
    m_refusedReport.start();
}

// The address arrives as text and is parsed again to ask the transport how many connections it
// holds now.
void CP1ServerProcessor::onTCPClientRefusedPerAddress(QString address, quint16 port)
{
    ++m_refusedPerAddressSinceReport;
    if (m_refusedPerAddressReport.isValid() && m_refusedPerAddressReport.elapsed() < 1000)
        return;
    emit DoLogMSG(0,
                  OnePass(QStringLiteral("ERROR: P1 connection from <%1:%2> refused: %3 connections open from that "
                                         "address (ZEDI_P1_MAX_PER_ADDRESS), %4 refused since the last report"),
                          address, port, m_transport->ClientsFrom(QHostAddress(address)),
                          m_refusedPerAddressSinceReport));
    m_refusedPerAddressSinceReport = 0;
    m_refusedPerAddressReport.start();
}

// The number of connections told here is the guard's limit for one network, not a fresh count, and
// the network is named by the key the guard derives from the address.
void CP1ServerProcessor::onTCPClientRefusedPerNetwork(QString address, quint16 port)
{
    ++m_refusedPerNetworkSinceReport;
    if (m_refusedPerNetworkReport.isValid() && m_refusedPerNetworkReport.elapsed() < 1000)
        return;
    emit DoLogMSG(0,
                  OnePass(QStringLiteral("ERROR: P1 connection from <%1:%2> refused: %3 connections open from its "
                                         "network %4, %5 refused since the last report"),
                          address, port, m_transport->Guard()->perNetworkLimit(),
                          ListenerGuard::NetworkKey(QHostAddress(address)), m_refusedPerNetworkSinceReport));
    m_refusedPerNetworkSinceReport = 0;
    m_refusedPerNetworkReport.start();
}

// Only logs, and through the repeat limiter, since a peer can cause this line again and again. No
// record is touched here.
void CP1ServerProcessor::onTCPClientOverflowed(QString address, quint16 port, qint64 queued)
{
    LogFromPeer(ZEDI_LOG_SITE, 0,
                OnePass(QStringLiteral("ERROR: P1 connection from <%1:%2> closed: it reads nothing, %3 bytes "
                                       "waiting to be sent"),
                        address, port, queued));
}

void CP1ServerProcessor::onAcceptFailed(QString error, bool resource)
{
    // Told once per episode by the transport, which then pauses accepting for a second.
    if (!resource) {
        emit DoLogMSG(0, QStringLiteral("ERROR: P1 cannot accept connections (%1); accepting again in a second")
                             .arg(error));
        return;
    }
    const QString text = QStringLiteral("out of resources: P1 cannot accept connections (%1, %2 times since the "
                                        "start); accepting again in a second")
                             .arg(error)
                             .arg(m_transport->AcceptFailEpisodes());
    emit DoLogMSG(0, QStringLiteral("ALARM: ") + text);
    // Remembered so that AcceptResumed knows there is an alarm to end. The flag is set after the
    // log line and before the signal, so a receiver already finds it set.
    m_acceptAlarm = true;
    emit AcceptAlarm(text);
}

// Sends only on a change of status, operator or roles, because each PING of each GUI comes through
// here. force skips that test for a control program that has just registered; the packet then goes
// to the other control programs too. The three values are stored as the state for the next
// comparison and for later registrations.
void CP1ServerProcessor::SendGuiStatus(uchar status, const QByteArray& oper, const QByteArray& roles, bool force)
{
    if (!force && status == m_lastGuiStatus && oper == m_lastOperator && roles == m_lastRoles)
        return;
    m_lastGuiStatus = status;
    m_lastOperator = oper;
    m_lastRoles = roles;
    P1MSGGuiStatus rec;
    rec.status = status;
    rec.oper = oper;
    rec.roles = roles;
    QByteArray packet;
    rec.Write(packet);
    SendToControlConnections(packet);
}

// ---- network status ----

void CP1ServerProcessor::SendNetworkStatus(const QString& hwAddress, const QString& name, P1ClientInfo* only)
{
    // Builds a record for an interface that is not there, or an empty one that opens a list, so
    // there is no QNetworkInterface to read and the flags are 0.
    P1MSGNetworkStatus rec;
    rec.hwAddress = hwAddress.toUtf8();
    rec.name = name.toUtf8();
    rec.flags = 0;
    QByteArray packet;
    rec.Write(packet);
    // Without a single receiver it goes to all GUIs. A single receiver that is a control program
    // gets nothing: these records exist in the level-0 form only.
    if (!only)
        SendToGuiConnections(packet);
    else if (only->kind == P1ClientInfo::GuiTerminal)
        m_transport->Send(only->socket, packet);
}

// Tells one interface's state either to one new connection or, with only null, to every registered
// one. The level-0 and level-1 forms differ in the header code, so the record is written once for
// each.
void CP1ServerProcessor::SendInterfaceStatus(const QNetworkInterface& ni, P1ClientInfo* only)
{
    if (!ni.isValid())
        return;
    P1MSGNetworkStatus rec;
    rec.hwAddress = ni.hardwareAddress().toUtf8();
    rec.name = ni.humanReadableName().toUtf8();
    // The low eight bits of Qt's flags go out as they are. An interface that is up (0x01), running
    // (0x02) and can broadcast (0x04) and multicast (0x20) is sent as 0x27.
    rec.flags = quint8(int(ni.flags()) & 0xFF);
    QByteArray packet;
    rec.Write(packet);
    if (only) {
        // A new connection learns the state; nothing changed for anyone else, and a list to
        // every connection at each registration would cost the square of the connections.
        if (only->kind == P1ClientInfo::ControlTerminal) {
            rec.head.code = P1_NETWORK_STATUS_L1;
            packet.clear();
            rec.Write(packet);
        }
        m_transport->Send(only->socket, packet);
        return;
    }
    SendToGuiConnections(packet);
    // The record still holds the fields from above; only the code changes, and packet is emptied
    // so that it holds nothing but the level-1 form.
    rec.head.code = P1_NETWORK_STATUS_L1;
    packet.clear();
    rec.Write(packet);
    SendToControlConnections(packet);
    // Emitted only on this path, where an interface has changed. A list sent to one new connection
    // returns earlier and does not raise it.
    emit OnNetworkIFChange(ni);
}

// Keeps the interfaces of the host whose system name or readable name is in the settings, in the
// order the system lists them. A configured name with no such interface is simply missing here;
// SendNetworkStatusList finds those by comparing with the settings again.
QList<QNetworkInterface> CP1ServerProcessor::NamedInterfaces() const
{
    const QStringList names = m_settings->NetworkIFs();
    QList<QNetworkInterface> kept;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces())
        if (names.contains(ni.name()) || names.contains(ni.humanReadableName()))
            kept.append(ni);
    return kept;
}

// Compares the present interfaces with those of the last round. One that is new, or whose flags or
// hardware address changed, is sent to everyone; one that has gone is sent to the GUIs with an
// address of zeros. A change of the IP address alone is not noticed.
void CP1ServerProcessor::WatchNetworkInterfaces()
{
    const QList<QNetworkInterface> kept = NamedInterfaces();
    for (const QNetworkInterface& ni : kept) {
        bool same = false;
        for (const QNetworkInterface& w : m_watched)
            if (w.name() == ni.name() && w.flags() == ni.flags() && w.hardwareAddress() == ni.hardwareAddress())
                same = true;
        if (!same)
            SendInterfaceStatus(ni);
    }
    for (const QNetworkInterface& w : m_watched) {
        bool present = false;
        for (const QNetworkInterface& ni : kept)
            if (ni.name() == w.name())
                present = true;
        if (!present)
            SendNetworkStatus(QStringLiteral("00:00:00:00:00:00"), w.humanReadableName());
    }
    // Replaced only after both loops, which need the old list; from here on new connections are
    // told this state.
    m_watched = kept;
}

// Sends a new connection the whole picture: first an empty record, then the interfaces that are
// present, then the configured names that are not. A control program receives only the middle
// part, as SendNetworkStatus sends it nothing. It uses m_watched and not a fresh query, so the
// newcomer starts from the state that the next round compares with.
void CP1ServerProcessor::SendNetworkStatusList(P1ClientInfo* only)
{
    SendNetworkStatus(QString(), QString(), only);
    for (const QNetworkInterface& ni : m_watched)
        SendInterfaceStatus(ni, only);
    for (const QString& name : m_settings->NetworkIFs()) {
        bool watched = false;
        // Matches by either name, as NamedInterfaces does; with one name alone, an interface
        // configured by its readable name would be sent as present and then as absent.
        for (const QNetworkInterface& ni : m_watched)
            if (ni.name() == name || ni.humanReadableName() == name)
                watched = true;
        if (!watched)
            SendNetworkStatus(QStringLiteral("00:00:00:00:00:00"), name, only);
    }
}

// ---- PING ----

void CP1ServerProcessor::OnPing(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    P1Ping ping;
    // A PING is never refused: it is the sign of life. But a text that runs past the end
    // says nothing about the operator, so the known operator and roles stay; and the same for
    // a GUI's PING that ends before its operator text. One that ends before its flags keeps
    // the known flags too: read as 0 they would mark a blocked position as working.
    const bool textsRead = P1Ping::Read(packet, ping);
    const int level = head.code == P1_PING ? 0 : 1;
    // Taken once and used either for the refusal or for the echo at the end, as only one of the
    // two is sent.
    const quint32 mid = client->NextMessageId();
    const bool textsKnown = textsRead && ping.hasOperator;
    const QByteArray oper = textsKnown ? UpToZero(ping.oper) : m_lastOperator;
    const QByteArray roles = textsKnown ? UpToZero(ping.roles) : m_lastRoles;
    // Flags and texts fall back separately: a PING can end after its flags and before its
    // operator, and then brings new flags with the old texts.
    const quint8 flags = ping.hasFlags ? ping.flags : m_lastFlags;
    if (!textsRead)
        LogFromPeer(ZEDI_LOG_SITE, 1, QStringLiteral("ERROR: PING from <%1> with an operator or role text past its "
                                                     "end: the operator and roles stay as they were")
                                          .arg(PeerText(client->socket)));
    else if (level == 0 && !ping.hasOperator)
        // Control programs' PINGs carry no texts: only a GUI's is told.
        LogFromPeer(ZEDI_LOG_SITE, 1, OnePass(QStringLiteral("ERROR: PING from <%1> ends before its operator text "
                                                             "(%2 bytes): the operator, roles%3 stay as they were"),
                                              PeerText(client->socket), packet.size(),
                                              ping.hasFlags ? QString() : QStringLiteral(" and flags")));

    // A registered connection keeps its kind for life. A PING of the other level is ignored: it
    // gets no answer and does not move the deadline, so a peer that sends nothing else expires.
    switch (client->kind) {
    case P1ClientInfo::GuiTerminal:
        if (level != 0)
            return;
        m_lastFlags = flags;
        SendGuiStatus(GuiStatusByte(flags), oper, roles, false);
        emit SomeGUIConnected(flags);
        break;
    case P1ClientInfo::ControlTerminal:
        if (level != 1)
            return;
        break;
    default:
        if (level == 0 && !MayBeGui(client)) {
            // A GUI may call, record and read the panel form with every operator's login:
            // only the position's own programs.
            if (!client->guiRefused) {
                // The refusal is logged once per connection, but the result below is sent for each
                // PING, so the peer keeps hearing why it is not registered. The deadline is not
                // moved either.
                client->guiRefused = true;
                if (!IsGuiPeer(client->socket->peerAddress())) {
                    LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: GUI registration refused from <%1:%2>: not in "
                                                    "ZEDI_P1_GUI_NETWORKS")
                                         .arg(client->socket->peerAddress().toString())
                                         .arg(client->socket->peerPort()));
                } else {
                    // Another local account may open many connections: folded like every peer's line.
                    const qint64 account = m_transport->PeerAccount(client->socket);
                    // A negative account means that it could not be determined; such a peer is
                    // told apart in the log from one whose account is known but not listed.
                    const QString who = account < 0 ? QStringLiteral("an unknown account")
                                                    : QStringLiteral("account %1").arg(account);
                    LogFromPeer(ZEDI_LOG_SITE, 0,
                                QStringLiteral("ERROR: GUI registration refused from <%1:%2>: %3, neither "
                                               "the server's own nor in ZEDI_P1_GUI_ACCOUNTS")
                                    .arg(client->socket->peerAddress().toString())
                                    .arg(client->socket->peerPort())
                                    .arg(who));
                }
            }
            SendResult(client, head.cid, mid, P1R_WRONG_PROTOCOL_LEVEL, ResultText(P1R_WRONG_PROTOCOL_LEVEL));
            return;
        } else if (level == 0) {
            // The kind is set first, because GuiStatusByte looks for a GUI among the records: set
            // later, the first GUI would be announced with its own presence bit off.
            client->kind = P1ClientInfo::GuiTerminal;
            CheckGuiPresence();
            m_lastFlags = flags;
            SendGuiStatus(GuiStatusByte(flags), oper, roles, false);
            emit SomeGUIConnected(flags);
            // The rest is for this connection alone: what is pending and the state of the
            // interfaces. Other GUIs heard it when they registered or when it changed.
            AnnouncePending(client);
            SendNetworkStatusList(client);
        } else if (!IsControlPeer(client->socket->peerAddress())) {
            // Control programs may stop, reboot and re-address the host: only from our networks.
            if (!client->controlRefused) {
                client->controlRefused = true;
                LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: Control registration refused from <%1:%2>: not in "
                                                "ZEDI_P1_CONTROL_NETWORKS")
                                     .arg(client->socket->peerAddress().toString())
                                     .arg(client->socket->peerPort()));
            }
            SendResult(client, head.cid, mid, P1R_WRONG_PROTOCOL_LEVEL, ResultText(P1R_WRONG_PROTOCOL_LEVEL));
            return;
        } else {
            // Set before the status is sent, since SendToControlConnections picks its receivers by
            // kind and would pass over the newcomer.
            client->kind = P1ClientInfo::ControlTerminal;
            // Forced, because the stored status equals itself and would otherwise be held back as
            // unchanged.
            SendGuiStatus(m_lastGuiStatus, m_lastOperator, m_lastRoles, true);
            SendNetworkStatusList(client);
        }
        break;
    }

    // Thousands of GUIs ping: the line is only built when the log level shows it.
    if (LogSubsystem::LogLevelPasses(m_settings->LogLevel(), 6))
        LogFromPeer(ZEDI_LOG_SITE, 6, QStringLiteral("DBG: PING from SCN [addr=%1, to=%2 ms, status=%3]")
                             .arg(client->socket->peerAddress().toString())
                             .arg(ping.timeout)
                             .arg(flags));
    // The peer names its own time limit with each PING. Only a PING that was accepted gets this
    // far; the refusals above return earlier.
    client->SetDeadline(ping.timeout);
    // The answer echoes the CID and the level of the PING but carries the server's own message
    // number.
    SendPacket(client, level == 0 ? quint16(P1_PING) : quint16(P1_PING_L1), head.cid, mid);
}

// ---- level checks ----

bool CP1ServerProcessor::RequireRegistered(const P1Header& head, P1ClientInfo* client)
{
    // Either kind will do here. The refusal is already sent when this returns false, so callers
    // just return false and must not answer again.
    if (client->kind != P1ClientInfo::Unregistered)
        return true;
    SendResult(client, head.cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
               ResultText(P1R_WRONG_PROTOCOL_LEVEL));
    return false;
}

bool CP1ServerProcessor::RequireKind(const P1Header& head, P1ClientInfo* client, uint kind)
{
    // Demands exactly this kind: a control program is refused where a GUI is required, and the
    // other way round. It answers by itself, like RequireRegistered.
    if (client->kind == kind)
        return true;
    SendResult(client, head.cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
               ResultText(P1R_WRONG_PROTOCOL_LEVEL));
    return false;
}

// ---- channel commands ----

bool CP1ServerProcessor::DispatchChannelPacket(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    // Results of decode failures and of the channel manager carry MID 0.
    auto decodeFailed = [&](const char* text) {
        SendResult(client, head.cid, 0, P1R_BAD_PARAMS, QString::fromLatin1(text));
        return false;
    };
    // Tells failures only: with code 0 nothing is sent from here, so a client must not wait for a
    // result after a successful command.
    auto answerManager = [&](uint errorCode) {
        if (errorCode != 0)
            SendResult(client, head.cid, 0, errorCode, ResultText(errorCode));
    };
    // Stands before the switch so that it covers every channel command, including those with no
    // registration check of their own.
    if (!AdmitCommand(head, client))
        return false;

    switch (head.code) {
    case P1_UI_SETUP: {
        P1UISetupRequest rec;
        P1UISetupRequest::Read(packet, rec);
        OnUISetupRequest(client, head.cid, rec.received);
        return true;
    }
    case P1_SETUP_APPLY: {
        if (!RequireRegistered(head, client))
            return false;
        P1SetupApply rec;
        // A packet that is only a header has no setup type; it is turned away by its size before
        // the body is read.
        if (packet.size() <= P1HeaderSize || !P1SetupApply::Read(packet, rec))
            return decodeFailed("Cannot find setup type");
        OnSetupApply(client, head.cid, rec.setupType);
        return true;
    }
    case P1_SYS_MSG: {
        if (!RequireRegistered(head, client))
            return false;
        P1MSGAddress rec;
        if (!P1MSGAddress::Read(packet, rec))
            return decodeFailed("Cannot decode message packet");
        // Preset to a failure: the receiver writes its result through the reference, so if no slot
        // is connected the client hears that the interface is not accessible. This works only with
        // a slot that runs directly within emit; a queued one would come too late for the answer.
        // The same holds for the channel commands below.
        uint errorCode = P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE;
        emit OnSendMessage(rec, errorCode);
        answerManager(errorCode);
        return true;
    }
    case P1_CFG: {
        if (!RequireRegistered(head, client))
            return false;
        P1OperIndicatorCMD rec;
        P1OperIndicatorCMD::Read(packet, rec);
        emit OnOperatorIndicator(rec);
        return true;
    }
    case P1_SA: {
        if (!RequireRegistered(head, client))
            return false;
        P1ActivateChannel rec;
        if (!P1ActivateChannel::Read(packet, rec))
            return decodeFailed("Cannot decode activate packet");
        uint errorCode = P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE;
        emit OnActivateChannel(rec, errorCode);
        answerManager(errorCode);
        return true;
    }
    case P1_SD: {
        if (!RequireRegistered(head, client))
            return false;
        P1DeactivateChannel rec;
        if (!P1DeactivateChannel::Read(packet, rec))
            return decodeFailed("Cannot decode deactivate packet");
        uint errorCode = P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE;
        emit OnDeactivateChannel(rec, errorCode);
        answerManager(errorCode);
        return true;
    }
    case P1_SP: {
        if (!RequireRegistered(head, client))
            return false;
        P1ControlChannel rec;
        if (!P1ControlChannel::Read(packet, rec))
            return decodeFailed("Cannot decode control packet");
        uint errorCode = P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE;
        // Logged before the signal, so the command is in the log even if the receiver then refuses
        // it.
        LogSessionModify(rec);
        emit OnModifyActiveChannel(rec, errorCode);
        answerManager(errorCode);
        return true;
    }
    case P1_MUX: {
        if (!RequireRegistered(head, client))
            return false;
        P1MuxChannel rec;
        if (!P1MuxChannel::Read(packet, rec))
            return decodeFailed("Cannot decode mixer packet");
        uint errorCode = P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE;
        emit OnMuxActiveChannel(rec, errorCode);
        answerManager(errorCode);
        return true;
    }
    case P1_RADIO_INFO: {
        // The relay sends a datagram wherever the client says: only the position's own GUIs.
        if (!RequireKind(head, client, P1ClientInfo::GuiTerminal))
            return false;
        P1CMDRadioInfo rec;
        if (!P1CMDRadioInfo::Read(packet, rec))
            return decodeFailed("Cannot decode radioinfo packet");
        // Answers only on failure; a datagram that was handed over brings no result.
        SendRadioBearing(client, rec);
        return true;
    }
    case P1_STATS: {
        // Statistics go on to the SNMP agent as traps: registered connections only.
        if (!RequireRegistered(head, client))
            return false;
        P1StatisticFix rec;
        if (!P1StatisticFix::Read(packet, rec))
            return decodeFailed("Cannot decode statistic packet");
        emit OnStatisticFix(rec);
        return true;
    }
    case P1_DEV_CTL: {
        if (!RequireRegistered(head, client))
            return false;
        P1CMDDevCtlChange rec;
        if (!P1CMDDevCtlChange::Read(packet, rec))
            return decodeFailed("Cannot decode device control packet");
        emit OnDeviceCtl(rec);
        return true;
    }
    case P1_VER: {
        // Open before registration (the terminal GUI sends its version before its first PING),
        // but only to the peers that may register as a GUI.
        if (client->kind == P1ClientInfo::Unregistered && !MayBeGui(client)) {
            // Carries the server's next message number, as the other registration refusals do, and
            // not the 0 of the decode failures.
            SendResult(client, head.cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
                       ResultText(P1R_WRONG_PROTOCOL_LEVEL));
            return false;
        }
        P1CMDGuiVersion rec;
        if (!P1CMDGuiVersion::Read(packet, rec))
            return decodeFailed("Cannot decode gui version packet");
        emit OnGuiVersionInfo(rec);
        return true;
    }
    default:
        LogUnknownPacket(head, client, packet);
        return false;
    }
}

// Shared by the channel and management switches. The packet is only logged, the client gets no
// result, and as both callers return false it does not prolong the connection.
void CP1ServerProcessor::LogUnknownPacket(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    LogFromPeer(ZEDI_LOG_SITE, 1,
                QString::fromLatin1(kUnknownPacketText)
                    .arg(head.code)
                    .arg(head.cid)
                    .arg(head.mid)
                    .arg(packet.size() - P1HeaderSize)
                    .arg(client->socket->peerAddress().toString())
                    .arg(client->socket->peerPort()));
}

// The way for lines that a peer can cause as often as it likes: the limiter gets the place of the
// call along with the text, so it can fold repeats. Lines of the server's own making go straight
// to DoLogMSG.
void CP1ServerProcessor::LogFromPeer(const char* site, int level, const QString& text)
{
    m_repeatLimiter.Write(site, level, text);
}

// Logs three kinds of change and passes over the others silently. Bit 0 of radioFlags is the on
// state and the bits from 4 up are the priority: 0x31 is logged as ON=1, PRIO=3.
void CP1ServerProcessor::LogSessionModify(const P1ControlChannel& rec)
{
    switch (rec.param) {
    case SP_TANGENTA:
        LogFromPeer(ZEDI_LOG_SITE, 5, QStringLiteral("P1 CMD SSN MODIFY [CMD=TANGENTA,ON=%1,PRIO=%2]")
                             .arg(rec.radioFlags & 1)
                             .arg(rec.radioFlags >> 4));
        break;
    case SP_REFER:
        LogFromPeer(ZEDI_LOG_SITE, 5,
                    QStringLiteral("P1 CMD SSN MODIFY [CMD=REFER,ADDR=%1]").arg(utf8TextFromZeroPadded(rec.forwardAddr)));
        break;
    case SP_RADIO_SELCAL:
        LogFromPeer(ZEDI_LOG_SITE, 5, QStringLiteral("P1 CMD SSN MODIFY [CMD=SELCAL,ON=%1,PRIO=%2,ADDR=%3]")
                             .arg(rec.radioFlags & 1)
                             .arg(rec.radioFlags >> 4)
                             .arg(textFromZeroPadded(rec.forwardAddr)));
        break;
    default:
        break;
    }
}

void CP1ServerProcessor::SendRadioBearing(P1ClientInfo* client, const P1CMDRadioInfo& rec)
{
    // Flags and frequency go out as plain text with three decimals: flags 1 and frequency 118.1
    // give "1 118.100".
    const QByteArray text
        = QStringLiteral("%1 %2").arg(rec.radioFlags).arg(double(rec.frequency), 0, 'f', 3).toLatin1();
    const QHostAddress address(textFromZeroPadded(rec.address));
    // A text that is no IP address leaves the address null, and the test stops there without
    // sending. A failed send gets the same BAD ADDRESS answer.
    if (address.isNull() || !m_udp->Send(text, address, rec.port))
        SendResult(client, rec.head.cid, client->NextMessageId(), P1R_BAD_PARAMS, QStringLiteral("BAD ADDRESS"));
}

bool CP1ServerProcessor::ForwardP2DynVar(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    // The forward sets variables in the SNMP agent: registered connections only, and its
    // level-1 form only from control connections.
    if (head.code == P1_P2_FORWARD_L1 ? !RequireKind(head, client, P1ClientInfo::ControlTerminal)
                                      : !RequireRegistered(head, client))
        return false;
    // The agent's variables (the position's alarm among them) are the monitoring's view.
    if (!AdmitCommand(head, client))
        return false;
    P1CMDP2ForwardDynVar rec;
    P1CMDP2ForwardDynVar::Read(packet, rec);
    // The signal returns what its slot returned. With no slot connected Qt gives the default
    // value, false, so the client then hears that P2 cannot be reached.
    const bool accepted = emit OnP2DynVarForward(rec);
    if (accepted)
        SendResult(client, head.cid, client->NextMessageId(), P1R_SUCCESS, QStringLiteral("OK"));
    else
        SendResult(client, head.cid, client->NextMessageId(), P1R_NO_MORE_CHANNELS, QStringLiteral("P2 is unaccessible"));
    // True even if P2 did not accept: the packet itself was in order and counts as a sign of life.
    return true;
}

// ---- management requests ----

bool CP1ServerProcessor::DispatchManagementPacket(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    // The switch only checks the kind and tries to decode; the records are thrown away at the end
    // of their case. ServeManagementRequest gets the raw packet, and by then it is known to be
    // decodable. failText is set per case and used after the switch.
    const char* failText = nullptr;
    bool decoded = false;
    switch (head.code) {
    case P1_SETUP_CONTROL: {
        P1SetupControlRequest rec;
        failText = "Cannot decode setup control request";
        // The kind is checked before decoding, here and in the cases below, so a connection
        // without the right hears of the wrong level and not whether its packet was well formed.
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1SetupControlRequest::Read(packet, rec);
        break;
    }
    case P1_UPLOAD: {
        P1UploadRequest rec;
        failText = "Cannot decode upload request";
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1UploadRequest::Read(packet, rec);
        break;
    }
    case P1_APP_CONTROL: {
        P1AppControlRequest rec;
        failText = "Cannot decode reboot request";
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1AppControlRequest::Read(packet, rec);
        break;
    }
    case P1_IP_DEFINE: {
        P1IPDefineRequest rec;
        failText = "Cannot decode ip define request";
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1IPDefineRequest::Read(packet, rec);
        break;
    }
    case P1_REFER: {
        P1ReferRequest rec;
        failText = "Cannot decode refer request";
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1ReferRequest::Read(packet, rec);
        break;
    }
    case P1_TOLVAN: {
        P1TolvanTunnel rec;
        failText = "Cannot decode tolvan request";
        if (!RequireKind(head, client, P1ClientInfo::ControlTerminal))
            return false;
        decoded = P1TolvanTunnel::Read(packet, rec);
        break;
    }
    default:
        LogUnknownPacket(head, client, packet);
        return false;
    }

    if (!decoded) {
        // Management decode failures carry the request's own MID.
        SendResult(client, head.cid, head.mid, P1R_BAD_PARAMS, QString::fromLatin1(failText));
        return false;
    }
    // From here on the packet counts as handled, whatever result the request gets. Serving it may
    // end the connection, which is why the caller looks the client up again before using it.
    ServeManagementRequest(head, client, packet);
    return true;
}

// Gives a request that is understood but has no function behind it a definite result, so the
// sender is not left waiting. It carries the server's next message number, unlike a decode
// failure, which returns the number of the request.
void CP1ServerProcessor::AnswerNotImplemented(P1ClientInfo* client, P1CID cid)
{
    SendResult(client, cid, client->NextMessageId(), P1R_FUNCTION_NOT_IMPLEMENTED,
               ResultText(P1R_FUNCTION_NOT_IMPLEMENTED));
}

} // namespace P1ProtocolNamespace
