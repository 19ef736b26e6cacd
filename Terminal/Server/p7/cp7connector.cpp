/*
 * Announces the terminal over UDP, picks one collector from the answers and then moves the
 * configuration archive in either direction over TCP. A single status value steers everything:
 * looking, selected, then uploading or downloading, and back to selected; datagrams, TCP packets
 * and timers are handled or dropped according to it. For an upload this side is the TCP client and
 * sends a chunk per status reply, while for a download it is the TCP server and sends the status
 * replies itself. Init supplies the identity and paths that Start and the transfers use, so it
 * belongs before Start. Stop releases the sockets, timers and files.
 */
#include "p7/cp7connector.h"

#include "log/onepassargs.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimerEvent>

#include "transport/qtpktclienttransport.h"
#include "transport/listenerguard.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"

using namespace P7Protocol;

namespace P7ProtocolNamespace {

namespace {

// Also serves as the mark for "nothing announced yet" in m_announcedAddress, which makes
// CheckHostIPChanged answer false.
const QHostAddress Loopback(QHostAddress::LocalHost);

QString AddressText(quint32 ipv4)
{
    return QHostAddress(ipv4).toString();
}

bool InRange(const QHostAddress& address, const char* subnet)
{
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

} // namespace

CP7Connector::CP7Connector(const CP7ConnectorSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_udp(new QUDPTransport(this)), m_selector(this)
{
    // Registration lets the status type travel through queued signal connections, which copy their
    // arguments by metatype.
    qRegisterMetaType<EP7ConnectorStatus>();
    connect(m_udp, &QUDPTransport::DataReceived, this, &CP7Connector::DataReceived);
    connect(&m_selector, &CAutoconfigServerSelector::NewServerSelected, this, &CP7Connector::OnNewServerSelected);
    m_serverAddress = m_settings.discoveryAddress;
    FindOwnAddress();
    // No announcement has gone out yet, so there is nothing to compare a collector's view of the
    // address with.
    m_announcedAddress = Loopback;
    // An unstarted QElapsedTimer has no defined elapsed time, and timerEvent reads this one.
    // m_answerClock needs no start here: it is restarted when a server is selected.
    m_statusClock.start();
}

CP7Connector::~CP7Connector()
{
    // Runs while the members still exist, so transports, timers and files are closed in the order
    // Stop needs instead of by child deletion.
    Stop();
}

// Takes a plain int, so a value outside the enum is possible and yields a null string.
QString CP7Connector::StatusText(int status)
{
    switch (status) {
    case csLookingForServer:
        return QStringLiteral("Looking for server");
    case csServerSelected:
        return QStringLiteral("Server selected");
    case csUploading:
        return QStringLiteral("Configuration uploading");
    case csDownloading:
        return QStringLiteral("Configuration downloading");
    default:
        return QString();
    }
}

bool CP7Connector::IsUnicastIPv4(quint32 address)
{
    const quint8 first = quint8(address >> 24);
    return address != 0 && first != 0 && first != 127 && first < 224;
}

void CP7Connector::Init(quint32 confVer, quint64 confHash, const QString& archivePath, quint8 hardType, quint16 hardId)
{
    m_confVer = confVer;
    m_confHash = confHash;
    m_archivePath = archivePath;
    m_hardType = hardType;
    m_hardId = hardId;
    // NextRequest increments before it returns, so the first request after Init has id 1.
    m_requestCounter = 0;
    QString dir = QFileInfo(archivePath).absolutePath();
    // absolutePath() ends in a slash for a root directory and in none otherwise; the check avoids
    // a doubled separator.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // The download lands beside the archive under its own name, so receiving it does not overwrite
    // the archive in use. For /data/conf/a.zip the path is /data/conf/zurv-config.2load.zip.
    m_downloadPath = dir + QStringLiteral("zurv-config") + QStringLiteral(".2load.zip");
    // A file left by an earlier run would be taken for a new download.
    if (QFile::exists(m_downloadPath))
        QFile::remove(m_downloadPath);
}

void CP7Connector::Start()
{
    // A nonzero timer id means the connector is already running, so a second Start first tears the
    // old run down instead of leaking its server and timer.
    if (m_announceTimer)
        Stop();

    RestartAnnounceTimer(m_settings.lookingPeriodMs);
    // An earlier run may have left a selected server here; the search has to begin at the
    // discovery address again.
    m_serverAddress = m_settings.discoveryAddress;
    // ProcessAnswer compares with this value, so the first answer that carries a different status
    // is reported as a change.
    m_lastAnswer.confStatus = P7_CONF_INIT;

    m_udp->SetLog(QStringLiteral("P7 announcements"), [this](int level, const QString& line) { Log(uchar(level), line); });
    // A failed bind is logged and does not end the start; the TCP side is still set up.
    if (!m_udp->Bind(QHostAddress(QHostAddress::AnyIPv4), m_settings.localUdpPort))
        Log(0, QStringLiteral("Error: can not bind UDP port %1 [%2]").arg(m_settings.localUdpPort).arg(m_udp->errorString()));

    m_trServer = new QTPKTServerTransport(this);
    connect(m_trServer, &QTPKTServerTransport::ClientConnected, this, &CP7Connector::onTCPClientConnected);
    connect(m_trServer, &QTPKTServerTransport::ClientDisconnected, this, &CP7Connector::onTCPClientDisconnected);
    connect(m_trServer, &QTPKTServerTransport::DataReceived, this, &CP7Connector::onTCPClientDataReceived);
    // Only the chosen server sends: a few connections; output and work are the transport's bounds.
    m_trServer->Guard()->setLog(QStringLiteral("P7 transfer"), [this](int level, const QString& line) { Log(uchar(level), line); });
    m_trServer->SetMaxClients(8);
    m_trServer->SetMaxPerAddress(4);
    m_trServer->SetMaxPacketsPerTurn(64);
    // Zero means that no port was obtained; the check after the loop relies on it.
    m_receivePort = 0;
    // The first free port of the range; a taken one is no failure.
    m_trServer->SetRetryListen(false);
    // The counter is wider than a port on purpose: with lastReceivePort at 65535 a quint16 would
    // wrap to 0 and the loop would not end.
    for (quint32 port = m_settings.firstReceivePort; port <= m_settings.lastReceivePort; ++port) {
        if (m_trServer->Listen(QHostAddress(QHostAddress::AnyIPv4), quint16(port), false)) {
            m_receivePort = m_trServer->serverPort();
            break;
        }
    }
    // Has to be switched back on before the fallback Listen below, which counts on being retried.
    m_trServer->SetRetryListen(true);
    if (!m_receivePort) {
        Log(0, QStringLiteral("Error: can not find receive file port"));
        // None free: the first is tried again every second.
        connect(m_trServer, &QTPKTServerTransport::ListenResumed, this, [this] { m_receivePort = m_trServer->serverPort(); });
        m_trServer->Listen(QHostAddress(QHostAddress::AnyIPv4), m_settings.firstReceivePort, false);
    }

    m_trClient = nullptr;
    // Set directly and not through SetStatus, so a start emits no OnChangeStatus.
    m_status = csLookingForServer;
    m_statusText = StatusText(m_status);

    Log(3, QStringLiteral("Connector started [status=<%1>, confstatus=<%2>, arch=<%3>]")
               .arg(StatusText(m_status), ConfStatusText(m_lastAnswer.confStatus), m_archivePath));
    // The first announcement goes out at once instead of waiting a full lookingPeriodMs; it comes
    // last because the socket must be bound to receive the answers.
    SendAnonce();
}

// Timer ids and pointers are reset as they are released, so a repeated call skips them. The status
// is left as it was until the next Start sets it.
void CP7Connector::Stop()
{
    if (m_announceTimer)
        killTimer(m_announceTimer);
    m_announceTimer = 0;
    m_udp->Close();
    if (m_trServer) {
        // Signals are cut before CloseAll, so connections closed here do not call back into the
        // slots during the teardown.
        disconnect(m_trServer, nullptr, this, nullptr);
        m_trServer->CloseAll();
        delete m_trServer;
        m_trServer = nullptr;
    }
    AbandonTransfers();
    m_selector.Clear();
}

// Frees the resources of both directions without touching the status, which is up to the caller. A
// partial download stays on disk until Init or StartDownload removes it.
void CP7Connector::AbandonTransfers()
{
    StopTCPConnection();
    KillTrTimer();
    if (m_upFile.isOpen())
        m_upFile.close();
    if (m_downFile.isOpen())
        m_downFile.close();
}

// Repeated before each announcement, so a changed interface address is picked up while running. A
// configured callback decides alone, even with a null result; otherwise a search that finds
// nothing keeps the address found earlier.
void CP7Connector::FindOwnAddress()
{
    if (m_settings.ownAddress) {
        m_ownAddress = m_settings.ownAddress();
        return;
    }
    const QHostAddress found = PickOwnAddress(QNetworkInterface::allAddresses());
    if (!found.isNull())
        m_ownAddress = found;
}

QHostAddress CP7Connector::PickOwnAddress(const QList<QHostAddress>& addresses)
{
    // The system's order decides; the ranges only qualify an address.
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        for (const char* range : {"192.168.0.0/16", "10.0.0.0/8", "172.16.0.0/12"}) {
            if (InRange(address, range))
                return address;
        }
    }
    return QHostAddress();
}

// Zero is skipped when the counter wraps: after 0xFFFFFFFF comes 1.
quint32 CP7Connector::NextRequest()
{
    if (++m_requestCounter == 0)
        m_requestCounter = 1;
    return m_requestCounter;
}

// The old timer is killed first, because timerEvent knows the announce timer by this one id and a
// second timer would go on firing unrecognised.
void CP7Connector::RestartAnnounceTimer(int ms)
{
    if (m_announceTimer)
        killTimer(m_announceTimer);
    m_announceTimer = startTimer(ms, Qt::CoarseTimer);
}

void CP7Connector::StartTrTimer()
{
    // Keeps one transfer timer at most; overwriting a live id would leave a timer that can no
    // longer be killed.
    KillTrTimer();
    m_trTimer = startTimer(m_settings.transferTickMs, Qt::CoarseTimer);
}

void CP7Connector::KillTrTimer()
{
    if (m_trTimer)
        killTimer(m_trTimer);
    // Zero is the "not running" value that this check and later calls rely on.
    m_trTimer = 0;
}

void CP7Connector::SendAnonce()
{
    FindOwnAddress();
    // Stays at the marker if the send fails, so a collector's answer is not compared with an
    // address it was not told.
    m_announcedAddress = Loopback;

    P7_ANONCE_PACKET anonce;
    anonce.reqID = NextRequest();
    anonce.hrdtype = m_hardType;
    anonce.hID = m_hardId;
    // An unknown own address goes out as 0.0.0.0.
    anonce.seIP = m_ownAddress.isNull() ? 0 : m_ownAddress.toIPv4Address();
    anonce.confVer = m_confVer;
    anonce.confHash = m_confHash;
    QByteArray datagram;
    anonce.Write(datagram);

    const bool sent = m_udp->Send(datagram, m_serverAddress, m_settings.collectorUdpPort);
    Log(3,
        OnePass(QStringLiteral("Sent ANONCE to %1 [reqID=%2, hID=%3, seIP=%4, confVer=%5, confHash=%6] - %7"),
                m_serverAddress.toString(), anonce.reqID, anonce.hID, AddressText(anonce.seIP), anonce.confVer,
                anonce.confHash, sent ? QStringLiteral("OK") : QStringLiteral("FAIL[remote not found]")));
    if (sent)
        m_announcedAddress = m_ownAddress == Loopback ? QHostAddress(QHostAddress::AnyIPv4) : m_ownAddress;
}

// Entry point for all UDP input. The first payload byte selects the packet type; other types are
// dropped silently, and a packet that fails to unpack is logged and changes no state.
void CP7Connector::DataReceived(QByteArray data, QHostAddress Addr, ushort Port)
{
    LogFromPeer(ZEDI_LOG_SITE, 6,
                OnePass(QStringLiteral("UDP receive sz=%1 (from=%2:%3)"), data.size(), Addr.toString(), Port));
    QByteArray payload;
    if (!SplitDatagram(data, payload))
        return;
    switch (quint8(payload.at(0))) {
    case P7_ANONCE_ANSWER: {
        P7_ANONCE_ANS_PACKET_CL answer;
        if (!P7_ANONCE_ANS_PACKET_CL::Read(payload, answer)) {
            LogFromPeer(ZEDI_LOG_SITE, 0, OnePass(QStringLiteral("FAIL while unpack Anonce Answer packet sz=%1 (from=%2:%3)"),
                                                          payload.size(), Addr.toString(), Port));
            return;
        }
        HandleAnswer(answer, Addr, Port);
        break;
    }
    case P7_APPLY_ANSWER: {
        P7_APPLY_ANS_PACKET apply;
        if (!P7_APPLY_ANS_PACKET::Read(payload, apply)) {
            LogFromPeer(ZEDI_LOG_SITE, 0, OnePass(QStringLiteral("FAIL while unpack Apply Answer packet sz=%1 (from=%2:%3)"),
                                                          payload.size(), Addr.toString(), Port));
            return;
        }
        HandleApply(apply, Addr, Port);
        break;
    }
    default:
        break;
    }
}

// While looking, answers from several servers compete in the selector. Once one is selected, its
// answers refresh the status and the lost-server clock. During a transfer answers are ignored, so
// m_lastAnswer keeps the values the transfer began with.
void CP7Connector::HandleAnswer(const P7_ANONCE_ANS_PACKET_CL& answer, const QHostAddress& addr, ushort port)
{
    if (m_status == csLookingForServer) {
        LogFromPeer(ZEDI_LOG_SITE, 3,
                    QStringLiteral("Add server <%1:%2> ANONCE ANSWER with prio %3").arg(addr.toString()).arg(port).arg(answer.srvPrio));
        // Tested before Add, so the first answer opens the selection window and later ones join it
        // without extending it.
        if (m_selector.IsEmpty())
            m_selector.StartWindow(m_settings.selectionWindowMs);
        m_selector.Add(addr, port, answer);
    } else if (m_status == csServerSelected && addr == m_serverAddress) {
        ProcessAnswer(answer);
        m_answerClock.restart();
    }
}

void CP7Connector::OnNewServerSelected(QHostAddress ha, ushort port, P7_ANONCE_ANS_PACKET_CL p7pkt)
{
    if (ha.isNull() || ha == QHostAddress(QHostAddress::AnyIPv4) || ha == QHostAddress(QHostAddress::Any)) {
        Log(0, QStringLiteral("New autoconfig server selected %1 - FAIL [no server]").arg(m_serverAddress.toString()));
        return;
    }
    // The window can end after the state has moved on; a late result must not replace the server
    // in use.
    if (m_status != csLookingForServer) {
        Log(0, QStringLiteral("New autoconfig server selected %1 - FAIL [status]").arg(m_serverAddress.toString()));
        return;
    }
    m_serverAddress = ha;
    m_serverPort = port;
    // The status has to change before ProcessAnswer, which emits OnChangeConfigStatus: a slot that
    // starts a transfer from that signal would otherwise be turned away, as StartUpload and
    // StartDownload need csServerSelected.
    SetStatus(csServerSelected);
    ProcessAnswer(p7pkt);
    m_answerClock.restart();
    Log(3, QStringLiteral("New autoconfig server selected %1 - OK").arg(m_serverAddress.toString()));
    // With a server chosen, announcements turn into a slower keep-alive, by default every 10 s
    // instead of 3 s.
    RestartAnnounceTimer(m_settings.selectedPeriodMs);
}

void CP7Connector::ProcessAnswer(const P7_ANONCE_ANS_PACKET_CL& answer)
{
    const quint8 oldStatus = m_lastAnswer.confStatus;
    // Stored before any signal, so a slot reads the new status from ConfigStatus() and gets the
    // old one as the argument.
    m_lastAnswer = answer;
    const QString text
        = OnePass(QStringLiteral("Anonce Answer [reqID=%1, confStatus=<%2>, seID=%3, seIP=%4, srvPrio=%5, portTCP=%6]"),
                  answer.reqID, ConfStatusText(answer.confStatus), answer.seID, AddressText(answer.seIP),
                  answer.srvPrio, answer.portTCP);
    if (oldStatus != answer.confStatus) {
        Log(3, QStringLiteral("Change CONF status from <%1> to <%2>")
                   .arg(ConfStatusText(oldStatus), ConfStatusText(answer.confStatus)));
        // A status change takes precedence: the address is compared when an answer repeats the
        // known status.
        emit OnChangeConfigStatus(oldStatus);
        Log(3, text + QStringLiteral(" - saved>"));
        return;
    }
    Log(5, text + QStringLiteral(" - info>"));
    QHostAddress newAddress;
    if (CheckHostIPChanged(newAddress)) {
        Log(3, QStringLiteral("Host IP CHANGED from <%1> to <%2>").arg(m_announcedAddress.toString(), newAddress.toString()));
        emit OnChangeConfigStatus(oldStatus);
    }
}

// Leaves newAddress untouched when the result is false.
bool CP7Connector::CheckHostIPChanged(QHostAddress& newAddress) const
{
    if (m_announcedAddress == Loopback)
        return false;
    // The collector's word is no reason to take 0.0.0.0, a broadcast or a multicast address.
    if (!IsUnicastIPv4(m_lastAnswer.seIP))
        return false;
    const QHostAddress address(m_lastAnswer.seIP);
    if (address == m_announcedAddress)
        return false;
    newAddress = address;
    return true;
}

void CP7Connector::SetStatus(EP7ConnectorStatus status)
{
    // Setting the same status again must not restart the clock, which limits how long a transfer
    // may last.
    if (status == m_status)
        return;
    const EP7ConnectorStatus old = m_status;
    m_statusClock.restart();
    m_status = status;
    m_statusText = StatusText(status);
    Log(3, QStringLiteral("Change status from <%1> to <%2>").arg(StatusText(old), StatusText(status)));
    // Emitted last, so slots see the new status and a fresh clock; directly connected slots run
    // before this method returns.
    emit OnChangeStatus(old);
}

void CP7Connector::HandleApply(const P7_APPLY_ANS_PACKET& apply, const QHostAddress& addr, ushort port)
{
    LogFromPeer(ZEDI_LOG_SITE, 3,
                QStringLiteral("Receive ANSWER from %1:%2 [reqID=%3, seID=%4, confVer=%5, confHash=%6]")
                    .arg(addr.toString()).arg(port).arg(apply.reqID).arg(apply.seID).arg(apply.confVer).arg(apply.confHash));
    // Only the server this terminal chose may end its transfers.
    if (!IsChosenServer(addr)) {
        LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: ANSWER from %1:%2 ignored: not the selected server %3")
                                 .arg(addr.toString()).arg(port).arg(m_serverAddress.toString()));
        return;
    }
    // Both ids must match the running upload, so a late reply to an earlier request cannot change
    // the stored version.
    if (m_status == csUploading && apply.seID == m_upSeID && apply.reqID == m_upReqID
        && (m_upStatus == P7_TR_IN_PROGRESS || m_upStatus == P7_TR_SAVED)) {
        // Stored before the signal and the announcement, so both already carry the version and
        // hash the collector confirmed.
        m_confVer = apply.confVer;
        m_confHash = apply.confHash;
        if (m_upStatus == P7_TR_SAVED) {
            emit Uploaded();
            SetStatus(csServerSelected);
            SendAnonce();
            CloseUpload();
        } else {
            // The upload itself goes on; the collector just hears the new version, and the saved
            // status over TCP completes the transfer.
            SendAnonce();
        }
    } else if (m_status == csDownloading && m_downStatus == P7_TR_SAVED) {
        // The end of the TCP transfer merely marks the file as saved. A download counts as
        // complete here, when the collector names the version and hash that belong to it.
        m_confVer = apply.confVer;
        m_confHash = apply.confHash;
        emit Downloaded();
        SetStatus(csServerSelected);
        SendAnonce();
    }
}

// Serves two timers told apart by id: the announce timer, which sends in every status, and the
// transfer timer, which nudges a running transfer.
void CP7Connector::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_announceTimer) {
        // With the defaults, announcements go out every 10 s and the limit is 30 s, so a server is
        // given up after about three unanswered ones.
        if (m_status == csServerSelected && m_answerClock.elapsed() >= m_settings.serverLostMs) {
            Log(3, QStringLiteral("Lost Current autoconfig server]"));
            RestartAnnounceTimer(m_settings.lookingPeriodMs);
            SetStatus(csLookingForServer);
        }
        SendAnonce();
        return;
    }
    if (event->timerId() == m_trTimer) {
        if (m_status == csUploading) {
            if (m_trClient && m_trClient->state() != QAbstractSocket::ConnectedState) {
                Log(3, QStringLiteral("ReConnect TR connection [server TR=<%1:%2>]")
                           .arg(m_trClient->peerAddress().toString()).arg(m_trClient->peerPort()));
                // Reuses the existing client object, so its signal connections and the upload ids
                // stay valid.
                m_trClient->Reconnect(false);
            }
        } else if (m_status == csDownloading) {
            // The ready message is a UDP datagram and may get lost, so it is repeated until the
            // first bytes arrive.
            if (m_received == 0) {
                Log(3, QStringLiteral("Send <ReceiveReady> to autoconfig [reqID=%3, SeID=%2 ,server TR=<0.0.0.0:%1>]")
                           .arg(m_receivePort).arg(m_downSeID).arg(m_downReqID));
                SendReceiveReady();
            }
        } else {
            KillTrTimer();
        }
        // Measured from entry into the current status, not from the last packet; progress does not
        // extend the limit.
        if (m_statusClock.elapsed() > m_settings.transferGuardMs) {
            Log(3, QStringLiteral("TR transaction not complete - Try reinit subsystem]"));
            RestartAnnounceTimer(m_settings.lookingPeriodMs);
            SetStatus(csLookingForServer);
            // The next transfer starts clean.
            AbandonTransfers();
        }
        return;
    }
    QObject::timerEvent(event);
}

// ---- upload -------------------------------------------------------------------------------

void CP7Connector::StartUpload(qint32 userId)
{
    // An upload needs the session id and TCP port of a selected server and must not cut into
    // another transfer.
    if (m_status != csServerSelected)
        return;
    m_upSeID = m_lastAnswer.seID;
    // This id ties the ready message, the TCP packets and the final apply answer together; replies
    // with another id are ignored.
    m_upReqID = NextRequest();
    m_userID = userId;
    m_chunkCounter = 0;
    m_upStatus = P7_TR_IN_PROGRESS;
    if (m_upFile.isOpen())
        m_upFile.close();
    m_upFile.setFileName(m_archivePath);
    // Nothing has been sent yet, so an archive that cannot be opened leaves the status at
    // csServerSelected.
    if (!m_upFile.open(QIODevice::ReadOnly))
        return;
    m_szAll = quint32(m_upFile.size());
    m_noAll = ChunkCount(quint64(m_upFile.size()));

    P7_SEND_READY_PACKET ready;
    ready.reqID = m_upReqID;
    ready.seID = m_upSeID;
    ready.userID = quint32(m_userID);
    QByteArray datagram;
    ready.Write(datagram);
    m_udp->Send(datagram, m_serverAddress, m_settings.collectorUdpPort);
    Log(3, QStringLiteral("Sent SEND READY to %1 [reqID=%2, seID=%3, userID=%4]")
               .arg(m_serverAddress.toString()).arg(m_upReqID).arg(m_upSeID).arg(m_userID));

    // Set before connecting, because onTCPServerConnected sends P7_OP_BEGIN in this status alone.
    SetStatus(csUploading);
    Log(3, QStringLiteral("Start send TR connection [server TR=<%1:%2>]").arg(m_serverAddress.toString()).arg(m_lastAnswer.portTCP));
    StartTCPConnection();
}

void CP7Connector::StartTCPConnection()
{
    StopTCPConnection();
    m_trClient = new QTPKTClientTransport(this);
    connect(m_trClient, &QTPKTClientTransport::ServerConnected, this, &CP7Connector::onTCPServerConnected);
    connect(m_trClient, &QTPKTClientTransport::ServerDisconnected, this, &CP7Connector::onTCPServerDisconnected);
    connect(m_trClient, &QTPKTClientTransport::ServerDataReceived, this, &CP7Connector::onTCPServerDataReceived);
    // Port 0 lets the system choose a free local port.
    m_trClient->SetLocalAddress(QHostAddress(QHostAddress::AnyIPv4), 0);
    Log(3, QStringLiteral("StartTCPConnection [%1:%2]").arg(m_serverAddress.toString()).arg(m_lastAnswer.portTCP));
    // If the attempt fails at once, the transfer timer takes over and calls Reconnect on each
    // tick.
    if (!m_trClient->Connect(m_serverAddress, m_lastAnswer.portTCP, false))
        StartTrTimer();
}

void CP7Connector::StopTCPConnection()
{
    if (!m_trClient)
        return;
    QTPKTClientTransport* client = m_trClient;
    // Cleared first, so anything that runs during the close finds no client and does not send on
    // it.
    m_trClient = nullptr;
    // Closing would otherwise report a disconnect to a slot of this object.
    disconnect(client, nullptr, this, nullptr);
    const QString peer = QStringLiteral("%1:%2").arg(client->peerAddress().toString()).arg(client->peerPort());
    client->Close(false);
    // Deletion is deferred because this can run inside a signal of that same client, as when
    // onTCPServerDataReceived ends an upload; deleting the sender there would pull it from under
    // its own call.
    client->deleteLater();
    Log(3, QStringLiteral("StopTCPConnection [%1]").arg(peer));
}

// Leaves the status alone; callers change it beforehand.
void CP7Connector::CloseUpload()
{
    m_upFile.close();
    StopTCPConnection();
    KillTrTimer();
}

// Carries the upload ids, so it suits the sending side; without a connection the operation is
// dropped.
void CP7Connector::SendOperation(quint8 operation)
{
    if (!m_trClient)
        return;
    P7_TR_OPERATION_PACKET op;
    op.operation = operation;
    op.reqID = m_upReqID;
    op.seID = m_upSeID;
    QByteArray packet;
    op.Write(packet);
    Log(3, QStringLiteral("Send TR Operation [reqID=%1, seID=%2, operation=%3]").arg(m_upReqID).arg(m_upSeID).arg(operation));
    m_trClient->Send(packet);
}

void CP7Connector::onTCPServerConnected()
{
    Log(3, QStringLiteral("Server connected [reqID=%1, seID=%2]").arg(m_upReqID).arg(m_upSeID));
    // Opens the exchange: the collector's P7_TR_IN_PROGRESS reply is what releases the first
    // chunk.
    if (m_status == csUploading)
        SendOperation(P7_OP_BEGIN);
}

void CP7Connector::onTCPServerDisconnected()
{
    Log(3, QStringLiteral("Server disconnected"));
}

// The collector sets the pace: each P7_TR_IN_PROGRESS reply releases one chunk, so at most one new
// chunk is queued per reply. Replies outside an upload or with foreign ids change nothing.
void CP7Connector::onTCPServerDataReceived(QByteArray data)
{
    P7_TR_STATUS_PACKET status;
    if (!P7_TR_STATUS_PACKET::Read(data, status))
        return;
    Log(3, QStringLiteral("Receive TR Status [reqID=%1, seID=%2, status=%3, progress=%4]")
               .arg(status.reqID).arg(status.seID).arg(status.status).arg(status.progress));
    if (m_status != csUploading)
        return;
    if (status.reqID != m_upReqID || status.seID != m_upSeID) {
        Log(3, QStringLiteral("Unknown Uploading TR [reqID=%1, seID=%2] -> MUST BE [reqID=%3, seID=%4]")
                   .arg(status.reqID).arg(status.seID).arg(m_upReqID).arg(m_upSeID));
        return;
    }
    m_upStatus = status.status;
    switch (status.status) {
    case P7_TR_IN_PROGRESS: {
        const QByteArray chunk = m_upFile.read(P7ChunkSize);
        // An empty read means the end of the file or a read error. An archive of three chunks
        // sends no=1, 2 and 3, and the fourth reply triggers P7_OP_END; an empty archive goes
        // straight to it.
        if (chunk.isEmpty()) {
            SendOperation(P7_OP_END);
            break;
        }
        P7_TR_DATA_PACKET dataPacket;
        dataPacket.reqID = m_upReqID;
        dataPacket.seID = m_upSeID;
        // Numbering starts at 1, as StartUpload resets the counter to 0.
        dataPacket.no = ++m_chunkCounter;
        dataPacket.noAll = m_noAll;
        dataPacket.szAll = m_szAll;
        dataPacket.data = chunk;
        QByteArray packet;
        dataPacket.Write(packet);
        Log(3, QStringLiteral("Send TR Data [reqID=%1, seID=%2, no=%3, noAll=%4, szAll=%5, sz=%6]")
                   .arg(m_upReqID).arg(m_upSeID).arg(dataPacket.no).arg(m_noAll).arg(m_szAll).arg(chunk.size()));
        if (m_trClient)
            m_trClient->Send(packet);
        break;
    }
    case P7_TR_SAVED:
        Log(3, QStringLiteral("Uploading TR [reqID=%1, seID=%2] - SAVED").arg(m_upReqID).arg(m_upSeID));
        if (m_trClient) {
            // Emitted while the status is still csUploading; the change to csServerSelected
            // follows.
            emit Uploaded();
            SetStatus(csServerSelected);
            SendAnonce();
            CloseUpload();
        }
        break;
    case P7_TR_CANCELED:
        Log(3, QStringLiteral("Uploading TR [reqID=%1, seID=%2] - CANCELED").arg(m_upReqID).arg(m_upSeID));
        // No Uploaded signal here: the owner sees the end of the upload through OnChangeStatus.
        SetStatus(csServerSelected);
        CloseUpload();
        break;
    case P7_TR_FAILED:
        Log(3, QStringLiteral("Uploading TR [reqID=%1, seID=%2] - SERVER CAN NOT RECEIVE FILE").arg(m_upReqID).arg(m_upSeID));
        SetStatus(csServerSelected);
        CloseUpload();
        break;
    default:
        // The upload stays open, but m_upStatus already holds the unknown value, so HandleApply
        // accepts no apply answer until a known status follows.
        Log(3, QStringLiteral("Uploading TR [reqID=%1, seID=%2] - UNKNOWN STATUS [%3]").arg(m_upReqID).arg(m_upSeID).arg(status.status));
        break;
    }
}

// ---- download -----------------------------------------------------------------------------

void CP7Connector::SendReceiveReady()
{
    P7_RECEIVE_READY_PACKET ready;
    ready.reqID = m_downReqID;
    ready.seID = m_downSeID;
    ready.rcvPort = m_receivePort;
    QByteArray datagram;
    ready.Write(datagram);
    m_udp->Send(datagram, m_serverAddress, m_settings.collectorUdpPort);
}

void CP7Connector::StartDownload()
{
    if (m_status != csServerSelected)
        return;
    m_downStatus = P7_TR_IN_PROGRESS;
    // Takes the request id of the last answer, unlike an upload, which draws a new one; incoming
    // packets must carry it.
    m_downReqID = m_lastAnswer.reqID;
    m_downSeID = m_lastAnswer.seID;
    if (m_downFile.isOpen())
        m_downFile.close();
    // NewOnly refuses to open an existing file, so a leftover has to go first.
    if (QFile::exists(m_downloadPath))
        QFile::remove(m_downloadPath);
    m_downFile.setFileName(m_downloadPath);
    const QString text = QStringLiteral("Start receive TR connection [client TR=<%1:%2>, port=%3] - ")
                             .arg(m_serverAddress.toString()).arg(m_lastAnswer.portTCP).arg(m_receivePort);
    if (!m_downFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Log(3, text + QStringLiteral("FAIL"));
        return;
    }
    // Zero also keeps the transfer timer repeating the ready message.
    m_received = 0;
    m_expected = 0;
    SendReceiveReady();
    Log(3, QStringLiteral("Sent RECEIVE READY to %1 [reqID=%2, seID=%3, rcvPort=%4]")
               .arg(m_serverAddress.toString()).arg(m_downReqID).arg(m_downSeID).arg(m_receivePort));
    Log(3, text + QStringLiteral("OK"));
    SetStatus(csDownloading);
    // Repeats the ready message until data comes and enforces the time limit.
    StartTrTimer();
}

void CP7Connector::LogFromPeer(const char* site, uchar level, const QString& text)
{
    // Datagrams come from any host, transfers from the selected server: folded once a site floods.
    m_repeatLimiter.Write(site, level, text);
}

bool CP7Connector::IsChosenServer(const QHostAddress& address) const
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    const QHostAddress peer = v4 ? QHostAddress(ip) : address;
    // While looking, m_serverAddress may hold the discovery address, which is not a chosen server,
    // hence the status check.
    return m_status != csLookingForServer && !m_serverAddress.isNull() && peer == m_serverAddress;
}

void CP7Connector::onTCPClientConnected(QTcpSocket* client)
{
    if (!IsChosenServer(client->peerAddress())) {
        LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: client <%1:%2> refused: not the selected server %3")
                                                  .arg(client->peerAddress().toString())
                                                  .arg(client->peerPort())
                                                  .arg(m_serverAddress.toString()));
        // Drops the connection at once, without waiting for pending data.
        client->abort();
        return;
    }
    LogFromPeer(ZEDI_LOG_SITE, 3,
                QStringLiteral("Client <%1:%2> connected to send configuration").arg(client->peerAddress().toString()).arg(client->peerPort()));
}

void CP7Connector::onTCPClientDisconnected(QTcpSocket* client)
{
    LogFromPeer(ZEDI_LOG_SITE, 3, QStringLiteral("Client <%1:%2> disconnected after send configuration")
               .arg(client->peerAddress().toString()).arg(client->peerPort()));
}

// Takes control and data packets of a download and answers each accepted one with a status that
// holds the bytes received so far; that reply lets the sender go on. Unreadable or foreign packets
// get no reply.
void CP7Connector::onTCPClientDataReceived(QTcpSocket* client, QByteArray data)
{
    if (data.isEmpty())
        return;
    const QString from = QStringLiteral("%1:%2").arg(client->peerAddress().toString()).arg(client->peerPort());
    P7_TR_OPERATION_PACKET op;
    P7_TR_DATA_PACKET chunk;
    bool isData = false;
    quint32 reqID = 0;
    quint32 seID = 0;
    if (P7_TR_OPERATION_PACKET::Read(data, op)) {
        LogFromPeer(ZEDI_LOG_SITE, 3,
                    OnePass(QStringLiteral("Receive TR Control from %1 [reqID=%2, seID=%3, code=%4]"), from, op.reqID,
                            op.seID, op.operation));
        reqID = op.reqID;
        seID = op.seID;
    } else if (P7_TR_DATA_PACKET::Read(data, chunk)) {
        LogFromPeer(
            ZEDI_LOG_SITE, 3,
            OnePass(QStringLiteral("Receive TR Data from %1 [reqID=%2, seID=%3, no=%4, noAll=%5, szAll=%6, sz=%7]"),
                    from, chunk.reqID, chunk.seID, chunk.no, chunk.noAll, chunk.szAll, chunk.data.size()));
        isData = true;
        reqID = chunk.reqID;
        seID = chunk.seID;
    } else {
        return;
    }
    // The sender is checked again for each packet, as the selected server may have changed since
    // the connection was made.
    if (m_status != csDownloading || reqID != m_downReqID || seID != m_downSeID || !IsChosenServer(client->peerAddress()))
        return;

    if (isData) {
        // A configuration archive is never larger than the archive cap: a sender that goes on
        // fails the transfer instead of filling the disk.
        const bool tooLarge = chunk.szAll > MaxDownloadBytes || qint64(m_received) + chunk.data.size() > MaxDownloadBytes;
        // -1 stands for "not written" and differs from every chunk size, so a closed file or a
        // refused chunk ends up in the failure branch below.
        const qint64 written = m_downFile.isOpen() && !tooLarge ? m_downFile.write(chunk.data) : -1;
        if (written > 0)
            m_received += quint32(written);
        // A chunk without bytes writes nothing and fails nothing; a short write is a failed one.
        if (written != chunk.data.size()) {
            if (tooLarge && m_downFile.isOpen()) {
                Log(0,
                    OnePass(QStringLiteral("ERROR: download from %1 refused: larger than %2 bytes"), from,
                            MaxDownloadBytes));
                // With the file closed, later chunks of this transfer fail as well and cannot
                // bring the removed file back.
                m_downFile.close();
                QFile::remove(m_downloadPath);
            }
            m_downStatus = P7_TR_FAILED;
        }
        // The announced total is kept for the check at P7_OP_END: 2500 announced with 1000 + 1000
        // + 500 received is saved, while a missing chunk of 500 leaves 2000 and fails.
        m_expected = chunk.szAll;
    } else {
        switch (op.operation) {
        case P7_OP_CANCEL:
            m_downStatus = P7_TR_CANCELED;
            m_downFile.close();
            KillTrTimer();
            break;
        case P7_OP_END:
            // A failed transfer stays failed, whatever the counts say.
            m_downStatus = m_downStatus != P7_TR_FAILED && m_received == m_expected ? P7_TR_SAVED : P7_TR_FAILED;
            // Closed before the reply goes out, so buffered bytes have been flushed when the
            // collector learns the result.
            m_downFile.close();
            KillTrTimer();
            break;
        case P7_OP_BEGIN:
            m_downStatus = P7_TR_IN_PROGRESS;
            break;
        default:
            break;
        }
    }

    P7_TR_STATUS_PACKET status;
    status.reqID = m_downReqID;
    status.seID = m_downSeID;
    status.status = m_downStatus;
    status.progress = m_received;
    QByteArray packet;
    status.Write(packet);
    LogFromPeer(ZEDI_LOG_SITE, 3, QStringLiteral("Send TR Status [reqID=%1, seID=%2, status=%3, progress=%4]")
               .arg(m_downReqID).arg(m_downSeID).arg(m_downStatus).arg(m_received));
    // Connections from other hosts are aborted on arrival, so the reply is meant for the selected
    // server's connections.
    if (m_trServer)
        m_trServer->SendToAll(packet);
}

void CP7Connector::DebugMsg(QString msg)
{
    // Both strings go into one arg() call, so a "%1" inside msg is not taken for a placeholder.
    Log(3, QStringLiteral("%1->%2").arg(QStringLiteral("debug"), msg));
}

} // namespace P7ProtocolNamespace
