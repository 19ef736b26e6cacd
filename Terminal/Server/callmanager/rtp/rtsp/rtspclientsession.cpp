/*
 * Cuts the bytes of a TCP connection into RTSP messages and interleaved frames, and keeps a
 * client's connection dialled and alive. The transport hands bytes to the producer, which buffers
 * them until a unit is whole and then emits it to the session's virtual OnMsgReceived. The session
 * swaps two timers as the connection comes and goes: keep-alive while up, redial while down. The
 * session id and URI are only read here; the id decides which keep-alive is sent.
 */
#include "rtspclientsession.h"

#include "log/onepassargs.h"

#include "transport/qtpktclienttransport.h"

#include <QDebug>
#include <QTimerEvent>

using RTSP_PARSER::CRTSPMsg;

// ---- producer ----

CRTSP_TCP_Producer::CRTSP_TCP_Producer(QTPKTClientTransport* transport, QObject* parent)
    : QObject(parent), m_transport(transport)
{
    if (m_transport) {
        connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this, &CRTSP_TCP_Producer::tcp_data_received);
        connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &CRTSP_TCP_Producer::tcp_disconnected);
    }
}

CRTSP_TCP_Producer::~CRTSP_TCP_Producer()
{
    if (m_transport)
        disconnect(m_transport, nullptr, this, nullptr);
}

// Serialises into the message's own wire buffer, so the caller's object changes. A null message or
// transport gives false; otherwise the result is the transport's.
bool CRTSP_TCP_Producer::SendMsg(CRTSPMsg* msg)
{
    if (!m_transport || !msg)
        return false;
    msg->Serialize();
    return m_transport->Send(msg->WireBytes());
}

void CRTSP_TCP_Producer::Clear()
{
    m_buffer.clear();
    m_current.Reset();
    m_skip = 0;
}

void CRTSP_TCP_Producer::tcp_data_received(const QByteArray& data)
{
    if (!m_transport)
        return;
    m_buffer += data;
    Cut();
}

void CRTSP_TCP_Producer::tcp_disconnected(bool)
{
    emit disconnected();
}

void CRTSP_TCP_Producer::Emit()
{
    // Slots get a reference to m_current, which is emptied right after they return, so they must
    // copy what they want to keep.
    emit msg_received(m_current);
    m_current.Reset();
}

void CRTSP_TCP_Producer::PassOver(qint64 length, const QString& what)
{
    // Longer than the buffer may ever hold: its bytes are dropped as they come, and the unit
    // after it is read as usual.
    qInfo().noquote() << OnePass(
        QStringLiteral("RTSP %1 of %2 bytes is longer than the %3-byte receive buffer - passed over"), what, length,
        BufferLimit);
    m_current.Reset();
    m_skip = length;
}

// Each pass drops bytes being skipped, completes the unit whose header is in m_current, or reads a
// new header. m_current and m_skip carry the state from one call to the next, so a unit may arrive
// split at any byte.
void CRTSP_TCP_Producer::Cut()
{
    // The limit is checked only when no whole unit can be cut, so a larger chunk made of complete
    // units is still read in full.
    auto wait = [this] {
        if (m_buffer.size() > BufferLimit) {
            qInfo().noquote() << QStringLiteral("RTSP receive buffer above %1 bytes without a message - discarded").arg(BufferLimit);
            m_buffer.clear();
            // What was waiting for these bytes went with them: the next unit starts afresh.
            m_current.Reset();
        }
    };
    while (!m_buffer.isEmpty()) {
        if (m_skip > 0) {
            // With 40000 bytes to skip and 1460 in the buffer, this drops 1460 and leaves 38540
            // for later calls.
            const int dropped = int(qMin(m_skip, qint64(m_buffer.size())));
            m_buffer.remove(0, dropped);
            m_skip -= dropped;
            continue;
        }
        const int kind = m_current.MsgKind();
        if (kind != CRTSPMsg::Empty && kind != CRTSPMsg::Invalid && m_current.PendingLength() != 0) {
            const int pending = m_current.PendingLength();
            if (m_buffer.size() < pending)
                return wait();
            // The header was taken out of the buffer in an earlier pass, so the buffer now starts
            // with the body.
            m_current.SetPayload(m_buffer.left(pending));
            m_buffer.remove(0, pending);
            Emit();
            continue;
        }
        // Nothing is taken out yet, so the next call looks at the same first byte again.
        if (m_buffer.size() < 4)
            return;
        const quint8 first = quint8(m_buffer[0]);
        int selector = 0;
        quint8 frameByte = 0;
        quint16 channel = 0;
        // Marker, one channel byte, two length bytes: 24 01 00 A0 announces 160 bytes on channel
        // 1. Both frame branches stop in front of the length, which is read once below.
        if (first == 0x24) {
            channel = quint8(m_buffer[1]);
            m_buffer.remove(0, 2);
        } else if (first == 0x23) {
            // This header has six bytes. All must be here before any is removed, or the next call
            // would take the rest of the header for the start of a unit.
            if (m_buffer.size() < 6)
                return wait();
            selector = 2;
            frameByte = quint8(m_buffer[1]);
            channel = quint16((quint8(m_buffer[2]) << 8) | quint8(m_buffer[3]));
            m_buffer.remove(0, 4);
        } else {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return wait();
            // The blank line stays in the block, because Parse refuses one whose last line is not
            // empty.
            const QByteArray block = m_buffer.left(end + 4);
            m_buffer.remove(0, end + 4);
            CRTSPMsg parsed(block);
            m_current = parsed;
            if (m_current.MsgKind() == CRTSPMsg::Invalid) {
                // One line: the block may be 32 KB of a peer's lines, which the log cuts once
                // (cut here as well, its count would be lost in the log's cut).
                qInfo().noquote() << QStringLiteral("parse rtsp msg: [%1] - error").arg(QString::fromLatin1(block));
                // A refused body is no message start either.
                if (m_current.PendingLength() > 0)
                    PassOver(m_current.PendingLength(), QStringLiteral("message body"));
                m_current.Reset();
            } else if (m_current.PendingLength() == 0) {
                // A message with a body is not emitted yet: it stays in m_current and the
                // following passes collect the body.
                Emit();
            }
            continue;
        }
        // Big-endian and at most 65535, so a frame can exceed the buffer limit: 9C 40 means 40000
        // bytes, which are passed over.
        const int length = (quint8(m_buffer[0]) << 8) | quint8(m_buffer[1]);
        m_buffer.remove(0, 2);
        if (length > BufferLimit) {
            PassOver(length, QStringLiteral("interleaved frame on channel %1").arg(channel));
            continue;
        }
        CRTSPMsg head(selector, frameByte, channel, length);
        m_current = head;
        // An empty frame has to go out now, because a pending length of 0 tells the next pass that
        // no unit is waiting.
        if (length == 0)
            Emit();
    }
}

// ---- client session ----

CRTSP_Client_Session::CRTSP_Client_Session(QObject* parent, const QHostAddress& address, quint16 port)
    : QObject(parent), m_serverAddress(address), m_serverPort(port == 0 ? 554 : port)
{
    m_transport = new QTPKTClientTransport(this);
    m_producer = new CRTSP_TCP_Producer(m_transport, this);
    connect(m_producer, &CRTSP_TCP_Producer::msg_received, this, &CRTSP_Client_Session::OnMsgReceived);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &CRTSP_Client_Session::OnServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &CRTSP_Client_Session::OnServerConnected);
}

CRTSP_Client_Session::~CRTSP_Client_Session()
{
    // Signals are cut before closing, so that the close cannot reach OnServerDisconnected and
    // start a redial timer in an object being destroyed.
    disconnect(m_producer, nullptr, this, nullptr);
    disconnect(m_transport, nullptr, this, nullptr);
    CRTSP_Client_Session::Disconnect();
    if (m_keepAliveTimer >= 0)
        killTimer(m_keepAliveTimer);
    if (m_reconnectTimer >= 0)
        killTimer(m_reconnectTimer);
    // Goes before the transport, which its destructor still uses to disconnect.
    delete m_producer;
    delete m_transport;
}

void CRTSP_Client_Session::Connect()
{
    m_transport->Connect(m_serverAddress, m_serverPort, true);
}

void CRTSP_Client_Session::Disconnect()
{
    m_transport->Close(false);
}

void CRTSP_Client_Session::OnServerDisconnected(bool)
{
    m_connected = false;
    if (m_reconnectTimer >= 0)
        killTimer(m_reconnectTimer);
    // The timer repeats, so dialling goes on every 3000 ms after failed attempts too, until
    // OnServerConnected stops it. An older timer is killed first, or two would run and only one id
    // be known.
    m_reconnectTimer = startTimer(ReconnectMs);
    if (m_keepAliveTimer >= 0)
        killTimer(m_keepAliveTimer);
    m_keepAliveTimer = -1;
}

void CRTSP_Client_Session::OnServerConnected()
{
    m_connected = true;
    // Half a message of the last connection must not spoil the first of this one.
    m_producer->Clear();
    if (m_reconnectTimer >= 0)
        killTimer(m_reconnectTimer);
    m_reconnectTimer = -1;
    if (m_keepAliveTimer >= 0)
        killTimer(m_keepAliveTimer);
    m_keepAliveTimer = startTimer(KeepAliveMs);
}

void CRTSP_Client_Session::OnMsgReceived(const CRTSPMsg&) {}

quint32 CRTSP_Client_Session::TakeCSeq()
{
    const quint32 value = m_cseq;
    // Wraps from 0xFFFFFFFF to 1, leaving out 0, which m_keepAliveCSeq holds before the first
    // keep-alive.
    m_cseq = value == 0xFFFFFFFFu ? 1 : value + 1;
    return value;
}

bool CRTSP_Client_Session::SendOptionsKeepAlive()
{
    if (!m_connected)
        return false;
    CRTSPMsg msg;
    msg.InitRequest(CRTSPMsg::OPTIONS, QStringLiteral("*"), QStringLiteral("RTSP/1.0"));
    // Remembered so that the reply can be told from replies to other requests through
    // KeepAliveCSeq().
    m_keepAliveCSeq = TakeCSeq();
    msg.SetHeader(QStringLiteral("CSeq"), QString::number(m_keepAliveCSeq));
    return SendMsg(&msg);
}

bool CRTSP_Client_Session::SendGetParameterKeepAlive()
{
    // The request names both the session and its URI, so it cannot be built until both are known.
    if (!m_connected || m_sessionId.isEmpty() || m_uri.isEmpty())
        return false;
    CRTSPMsg msg;
    msg.InitRequest(CRTSPMsg::GET_PARAMETER, m_uri, QStringLiteral("RTSP/1.0"));
    m_keepAliveCSeq = TakeCSeq();
    msg.SetHeader(QStringLiteral("CSeq"), QString::number(m_keepAliveCSeq));
    msg.SetHeader(QStringLiteral("Session"), m_sessionId);
    return SendMsg(&msg);
}

void CRTSP_Client_Session::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_keepAliveTimer) {
        if (!m_sessionId.isEmpty())
            SendGetParameterKeepAlive();
        else
            SendOptionsKeepAlive();
    } else if (event->timerId() == m_reconnectTimer) {
        // Virtual, so a derived class's own way of connecting is used for redials as well.
        Connect();
    } else {
        QObject::timerEvent(event);
    }
}
