#include "yacpclient.h"

#include "transport/qtpktclienttransport.h"
#include "transport/tpktframe.h"

#include <QDebug>
#include <QHostAddress>
#include <QTimerEvent>

#include <yacp/YAcpPDU.h>
#include <yacp/der_encoder.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ReconnectIntervalMs = 10000;

// "address:port": the port after the first colon replaces the given one.
void splitAddress(QString& address, quint16& port)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    port = address.mid(colon + 1).toUShort(nullptr, 10);
    address = address.left(colon);
}

QHostAddress localBindAddress(const QString& text)
{
    const QHostAddress address(text);
    return address.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : address;
}

template<typename T>
T* allocate()
{
    return static_cast<T*>(calloc(1, sizeof(T)));
}

IA5String_t* newIA5String(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return OCTET_STRING_new_fromBuf(&asn_DEF_IA5String, bytes.constData(), bytes.size());
}

BoardResourceId_t trunkResource(qint64 trunk, qint64 timeslot)
{
    BoardResourceId_t resource {};
    resource.present = BoardResourceId_PR_trunk;
    resource.choice.trunk.trunk = long(trunk);
    resource.choice.trunk.timeslot.present = ExtResourceID_PR_id;
    resource.choice.trunk.timeslot.choice.id = long(timeslot);
    return resource;
}

BoardResourceId_t boardResource(qint64 board, qint64 channel)
{
    BoardResourceId_t resource {};
    resource.present = BoardResourceId_PR_board;
    resource.choice.board.board = long(board);
    resource.choice.board.channel.present = ExtResourceID_PR_id;
    resource.choice.board.channel.choice.id = long(channel);
    return resource;
}

// Only the two radio kinds with a resource of their own can be addressed; anything else stays
// unset and fails to encode.
BoardResourceId_t fixedConnectionResource(const YACPFixedConnection& connection)
{
    switch (connection.type) {
    case FixedConnectionType_ctCASRemoteNORGRadio:
        return trunkResource(connection.trunk, connection.timeslot);
    case FixedConnectionType_ctE2MLocalNORGRadio:
        return boardResource(connection.board, connection.channel);
    default:
        return BoardResourceId_t {};
    }
}

void setBlockCommand(YAcpPDU_t* pdu, bool block, const BoardResourceId_t& resource)
{
    YAcpCommand_t& command = pdu->data.choice.command;
    if (block) {
        command.present = YAcpCommand_PR_acp_board_resource_block;
        command.choice.acp_board_resource_block = resource;
    } else {
        command.present = YAcpCommand_PR_acp_board_resource_unblock;
        command.choice.acp_board_resource_unblock = resource;
    }
}

QString timeslotKey(qint64 trunk, int timeslot)
{
    return QStringLiteral("%1_%2").arg(trunk).arg(timeslot);
}

} // namespace

QString yacpErrorName(qint64 code)
{
    switch (code) {
    case 0: return QStringLiteral("insufficientResources");
    case 1: return QStringLiteral("notExists");
    case 2: return QStringLiteral("badReference");
    case 3: return QStringLiteral("nonApplicableOperation");
    case 4: return QStringLiteral("invalidStreamRequested");
    case 5: return QStringLiteral("timeout");
    case 6: return QStringLiteral("alreadyPending");
    case 7: return QStringLiteral("canceled");
    case 100: return QStringLiteral("notEnoughTerms");
    case 101: return QStringLiteral("internalError");
    case 102: return QStringLiteral("badSession");
    default: return QString::number(code);
    }
}

YACPClient::YACPClient(QObject* parent, QString host, int port, QString localHost, int localPort)
    : QObject(parent)
    , m_host(host)
    , m_port(quint16(port))
    , m_localHost(localHost)
    , m_localPort(quint16(localPort))
{
    qRegisterMetaType<ACPRouterResource>("ACPRouterResource");
    qRegisterMetaType<BoardResourceState_t>("BoardResourceState_t");
    splitAddress(m_host, m_port);
    splitAddress(m_localHost, m_localPort);
}

YACPClient::~YACPClient()
{
    stop();
}

bool YACPClient::hasBlockedResources() const
{
    for (const auto* table : {&m_trunkTimeslots, &m_boardChannels}) {
        for (const auto& inner : *table) {
            for (const YACPResourceState& state : inner) {
                if (state.state == BoardResourceState_blocked)
                    return true;
            }
        }
    }
    return false;
}

// ---- connection ----

void YACPClient::start(bool fullrestart)
{
    if (m_transport && !fullrestart)
        return;
    stop();
    m_transport = new QTPKTClientTransport(this);
    m_transport->SetLocalAddress(localBindAddress(m_localHost), m_localPort);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &YACPClient::onTCPServerConnected);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &YACPClient::onTCPServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this, &YACPClient::onTCPServerDataReceived);
    connect(m_transport, &QTPKTClientTransport::ServerDataSent, this, &YACPClient::onTCPServerDataSent);
    m_transport->Connect(QHostAddress(m_host), m_port, false);
    if (!m_reconnectTimer && m_transport && !m_transport->IsConnected())
        m_reconnectTimer = startTimer(ReconnectIntervalMs, Qt::CoarseTimer);
}

void YACPClient::stop()
{
    if (m_reconnectTimer) {
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    if (!m_transport)
        return;
    QTPKTClientTransport* transport = m_transport;
    m_transport = nullptr;
    disconnect(transport, nullptr, this, nullptr);
    // Its own signal may be on the stack: the socket closes now and goes away later.
    transport->blockSignals(true);
    transport->Close(true);
    transport->deleteLater();
    emit stopped();
}

void YACPClient::dropLink()
{
    if (!m_transport)
        return;
    emit logMsg(5, QStringLiteral("Connection dropped after a broken PDU"));
    // The transport reports the disconnection (onTCPServerDisconnected) and stops reading.
    m_transport->Close(true);
    if (!m_reconnectTimer)
        m_reconnectTimer = startTimer(ReconnectIntervalMs, Qt::CoarseTimer);
}

void YACPClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_reconnectTimer) {
        QObject::timerEvent(event);
        return;
    }
    if (!m_transport || m_transport->IsConnected())
        return;
    killTimer(m_reconnectTimer);
    m_reconnectTimer = 0;
    const bool wasBlocked = m_transport->blockSignals(true);
    m_transport->Close(true);
    m_transport->blockSignals(wasBlocked);
    m_transport->Connect(QHostAddress(m_host), m_port, false);
    if (!m_reconnectTimer && m_transport && !m_transport->IsConnected()) {
        m_reconnectTimer = startTimer(ReconnectIntervalMs, Qt::CoarseTimer);
        emit logMsg(5, QStringLiteral("Timer reconnect..."));
    }
}

void YACPClient::onTCPServerConnected()
{
    if (m_reconnectTimer) {
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    if (m_transport) {
        emit logMsg(0, QStringLiteral("Connected to %1:%2 from %3:%4")
                           .arg(m_transport->peerAddress().toString())
                           .arg(m_transport->peerPort())
                           .arg(m_transport->localAddress().toString())
                           .arg(m_transport->localPort()));
    }
    m_connected = true;
    emit connectionStateChanged(true);
}

void YACPClient::onTCPServerDisconnected()
{
    if (m_connected) {
        const QHostAddress peer = m_transport ? m_transport->peerAddress() : QHostAddress();
        const QHostAddress local = m_transport ? m_transport->localAddress() : QHostAddress();
        if (peer.isNull() && local.isNull()) {
            emit logMsg(0, QStringLiteral("Disconnected"));
        } else {
            emit logMsg(0, QStringLiteral("Disconnected %3:%4 from %1:%2")
                               .arg(peer.toString())
                               .arg(m_transport->peerPort())
                               .arg(local.toString())
                               .arg(m_transport->localPort()));
        }
        emit netDisconnected();
    }
    m_connected = false;
    // A lost link is dialled again as at start, until the client stops.
    if (m_transport && !m_reconnectTimer)
        m_reconnectTimer = startTimer(ReconnectIntervalMs, Qt::CoarseTimer);
    emit connectionStateChanged(false);
}

void YACPClient::onTCPServerDataSent(QByteArray data)
{
    emit logMsg(0, QStringLiteral("DataSent: %1=%2").arg(data.size()).arg(QString::fromLatin1(data.toHex())));
}

// ---- request pipeline ----

YAcpPDU* YACPClient::newCommand()
{
    YAcpPDU_t* pdu = allocate<YAcpPDU_t>();
    ++m_cseq;
    pdu->cseq = static_cast<unsigned long>(m_cseq);
    pdu->data.present = YAcpData_PR_command;
    return pdu;
}

bool YACPClient::sendCommand(YAcpPDU* pdu, const char* name)
{
    // Room for the largest payload a TPKT frame carries: long numbers must not make a
    // command fail to encode.
    QByteArray buffer(TPKTFrame::MaxPayloadSize, '\0');
    const asn_enc_rval_t rv = der_encode_to_buffer(&asn_DEF_YAcpPDU, pdu, buffer.data(), size_t(buffer.size()));
    if (rv.encoded < 0) {
        const char* failedAt = rv.failed_type && rv.failed_type->name ? rv.failed_type->name : "unknown";
        emit logMsg(0, QStringLiteral("pdu encode failed at %1").arg(QString::fromLatin1(failedAt)));
        ASN_STRUCT_FREE(asn_DEF_YAcpPDU, pdu);
        return false;
    }
    buffer.truncate(int(rv.encoded));
    qDebug() << "!!!" << name << rv.encoded << "=" << buffer.toHex();
    asn_fprint(stdout, &asn_DEF_YAcpPDU, pdu);
    fflush(stdout);
    if (m_transport && m_transport->IsConnected())
        m_transport->Send(buffer);
    ASN_STRUCT_FREE(asn_DEF_YAcpPDU, pdu);
    return true;
}

const YACPFixedConnection* YACPClient::findFixedConnection(int id) const
{
    // Records whose id the router left out hold 0 and cannot be addressed.
    if (id <= 0)
        return nullptr;
    for (const YACPFixedConnection& connection : m_fixedConnections) {
        if (connection.id == id)
            return &connection;
    }
    return nullptr;
}

const YACPTarget* YACPClient::findTarget(int id) const
{
    if (id <= 0)
        return nullptr;
    for (const YACPTarget& target : m_targets) {
        if (target.id == id)
            return &target;
    }
    return nullptr;
}

// ---- requests ----

void YACPClient::getServiceState()
{
    YAcpPDU_t* pdu = newCommand();
    pdu->data.choice.command.present = YAcpCommand_PR_get_service_state;
    sendCommand(pdu, "getServiceState");
}

void YACPClient::getACPState()
{
    YAcpPDU_t* pdu = newCommand();
    pdu->data.choice.command.present = YAcpCommand_PR_get_acp_state;
    sendCommand(pdu, "getACPState");
}

void YACPClient::getRouterResources(ACPRouterResource kind)
{
    YAcpPDU_t* pdu = newCommand();
    YAcpCommand_t& command = pdu->data.choice.command;
    command.present = YAcpCommand_PR_router_command;
    RouterCommand_t& router = command.choice.router_command;
    switch (kind) {
    case Sessions: router.present = RouterCommand_PR_get_sessions; break;
    case FixedConnections: router.present = RouterCommand_PR_get_fixed_connections; break;
    case Patterns: router.present = RouterCommand_PR_get_patterns; break;
    case Targets: router.present = RouterCommand_PR_get_targets; break;
    case Recorders: router.present = RouterCommand_PR_get_recorders; break;
    case RecorderPatterns: router.present = RouterCommand_PR_get_recorder_patterns; break;
    default: break; // unset: fails to encode
    }
    sendCommand(pdu, "getRouterResources");
}

void YACPClient::blockFixedConn(int fixedConnId, bool block)
{
    const YACPFixedConnection* connection = findFixedConnection(fixedConnId);
    if (!connection)
        return;
    const BoardResourceId_t resource = fixedConnectionResource(*connection);
    YAcpPDU_t* pdu = newCommand();
    setBlockCommand(pdu, block, resource);
    sendCommand(pdu, "blockFixedConn");
}

void YACPClient::blockTimeslot(qint64 trunk, int timeslot, bool block)
{
    YAcpPDU_t* pdu = newCommand();
    setBlockCommand(pdu, block, trunkResource(trunk, timeslot));
    sendCommand(pdu, "blockTimeslot");
}

void YACPClient::blockResourceAk(int targetId, bool block)
{
    const YACPTarget* target = findTarget(targetId);
    if (!target)
        return;
    YAcpPDU_t* pdu = newCommand();
    setBlockCommand(pdu, block, boardResource(target->board, target->channel));
    sendCommand(pdu, "blockResourceAk");
}

template<typename Key>
void YACPClient::sessionRequest(QHash<Key, qint64>& map, const Key& key, bool create, const char* name,
                                const BoardResourceId* resource, bool withOptions, const QString& callerNumber,
                                const QString& calledNumber, qint8 mediaType, quint8 serviceMode)
{
    // A command that fails to encode never reaches the router: its mark must not stay pending.
    const QHash<Key, qint64> before = map;
    YAcpPDU_t* pdu = newCommand();
    YAcpCommand_t& command = pdu->data.choice.command;
    if (create) {
        map[key] = -m_cseq;
        command.present = YAcpCommand_PR_create_session;
        YAcpCreateSessionParams_t& params = command.choice.create_session;
        params.user_ref = long(m_userRef);
        SessionParams_t& session = params.session_params;
        if (resource)
            session.resource = *resource;
        if (withOptions) {
            if (mediaType >= 0) {
                session.media_type = allocate<MediaType_t>();
                *session.media_type = mediaType;
            }
            if (serviceMode != 0) {
                session.service_mode = allocate<ServiceModeParams_t>();
                session.service_mode->service_audio_tx = serviceMode & 1;
                session.service_mode->service_audio_rx = (serviceMode >> 1) & 1;
            }
            if (!callerNumber.isEmpty())
                session.callerNumber = newIA5String(callerNumber);
            if (!calledNumber.isEmpty())
                session.calledNumber = newIA5String(calledNumber);
        }
    } else if (!map.isEmpty() && map.value(key) > 0) {
        command.present = YAcpCommand_PR_disconnect_session;
        command.choice.disconnect_session.present = YAcpDisconnectSessionParams_PR_resource;
        command.choice.disconnect_session.choice.resource.id = static_cast<unsigned long>(map.value(key));
        map[key] = -m_cseq;
    } else {
        // Nothing known to close: ask the router to close every session of this client.
        map.clear();
        command.present = YAcpCommand_PR_disconnect_session;
        command.choice.disconnect_session.present = YAcpDisconnectSessionParams_PR_user_ref;
        command.choice.disconnect_session.choice.user_ref = long(m_userRef);
    }
    if (!sendCommand(pdu, name))
        map = before;
}

void YACPClient::createSessionAk(int targetId, QString callerNumber, QString calledNumber, qint8 mediaType,
                                 quint8 serviceMode, bool create)
{
    const YACPTarget* target = findTarget(targetId);
    if ((targetId > 0 && !target) || (targetId <= 0 && create))
        return;
    BoardResourceId_t resource {};
    if (target)
        resource = boardResource(target->board, target->channel);
    sessionRequest(m_targetSessions, targetId, create, "createSessionAk", &resource, true, callerNumber,
                   calledNumber, mediaType, serviceMode);
}

void YACPClient::createSessionFixedConn(int fixedConnId, bool create)
{
    const YACPFixedConnection* connection = findFixedConnection(fixedConnId);
    if ((fixedConnId > 0 && !connection) || (fixedConnId <= 0 && create))
        return;
    BoardResourceId_t resource {};
    if (connection)
        resource = fixedConnectionResource(*connection);
    sessionRequest(m_fixedConnSessions, fixedConnId, create, "createSessionFixedConn", &resource, false,
                   QString(), QString(), -1, 0);
}

void YACPClient::createSessionTimeslot(qint64 trunk, int timeslot, QString callerNumber, QString calledNumber,
                                       qint8 mediaType, quint8 serviceMode, bool create)
{
    const BoardResourceId_t resource = trunkResource(trunk, timeslot);
    sessionRequest(m_timeslotSessions, timeslotKey(trunk, timeslot), create, "createSessionTimeslot", &resource,
                   true, callerNumber, calledNumber, mediaType, serviceMode);
}

bool YACPClient::removeSessionValue(qint64 value)
{
    bool removed = false;
    const int fixedKey = m_fixedConnSessions.key(value, 0);
    if (fixedKey > 0)
        removed |= m_fixedConnSessions.remove(fixedKey) > 0;
    const int targetKey = m_targetSessions.key(value, 0);
    if (targetKey > 0)
        removed |= m_targetSessions.remove(targetKey) > 0;
    const QString timeslot = m_timeslotSessions.key(value);
    if (!timeslot.isEmpty())
        removed |= m_timeslotSessions.remove(timeslot) > 0;
    return removed;
}

void YACPClient::disconnectSession(qint64 resourceId)
{
    YAcpPDU_t* pdu = newCommand();
    YAcpCommand_t& command = pdu->data.choice.command;
    command.present = YAcpCommand_PR_disconnect_session;
    if (resourceId != 0) {
        command.choice.disconnect_session.present = YAcpDisconnectSessionParams_PR_resource;
        command.choice.disconnect_session.choice.resource.id = static_cast<unsigned long>(resourceId);
        removeSessionValue(resourceId);
    } else {
        command.choice.disconnect_session.present = YAcpDisconnectSessionParams_PR_user_ref;
        command.choice.disconnect_session.choice.user_ref = long(m_userRef);
    }
    sendCommand(pdu, "disconnectSession");
}

void YACPClient::testTerm(QString caller, QString called)
{
    m_testCaller = caller;
    m_testCalled = called;
    getServiceState();
    getServiceState();
}
