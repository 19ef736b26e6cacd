/*
 * Drives one configuration push as a chain of events on a single transport. Start opens the
 * connection, ServerConnected sends the begin operation, and from then on the terminal sets the
 * pace: a matching TR status reaches onStatus, which either sends the next piece or ends the push
 * through finish. The timer serves only the connection phase. m_sent carries the position in the
 * configuration from one status to the next, and once it reaches the end the commit goes out
 * instead of data.
 */
#include "p7outgoingsaver.h"

#include "log/onepassargs.h"

#include <QTimerEvent>

#include "protocols/p7/p7protocol.h"
#include "transport/qtpktclienttransport.h"

using namespace P7Protocol;

p7OutgoingSaver::p7OutgoingSaver(const QHostAddress& terminal, int seId, int reqId, int confVersion,
                                 quint64 confHash, const QByteArray& config, QObject* parent)
    : QObject(parent), m_terminal(terminal), m_seId(seId), m_reqId(reqId), m_confVersion(confVersion),
      m_confHash(confHash), m_config(config)
{
}

p7OutgoingSaver::~p7OutgoingSaver()
{
    stopTimer();
    if (m_transport) {
        // Cut the signals first, so that closing the transport cannot call slots of an object
        // being destroyed.
        disconnect(m_transport, nullptr, this, nullptr);
        delete m_transport;
    }
}

void p7OutgoingSaver::Log(int level, const QString& text)
{
    emit doLogMsg(level, QStringLiteral("[OutSaver] %1").arg(text));
}

QString p7OutgoingSaver::peerText() const
{
    if (!m_transport)
        return QStringLiteral("0:0");
    return QStringLiteral("%1:%2").arg(m_transport->peerAddress().toString()).arg(m_transport->peerPort());
}

// A repeated call drops the previous connection and begins again at the first byte, under the
// request id and port given now.
void p7OutgoingSaver::Start(quint32 reqID, quint16 port)
{
    if (m_transport) {
        disconnect(m_transport, nullptr, this, nullptr);
        delete m_transport;
        m_transport = nullptr;
    }
    m_reqId = int(reqID);
    m_port = port;
    m_sent = 0;
    m_finished = false;
    m_sending = false;
    m_transport = new QTPKTClientTransport(this);
    m_transport->SetLocalAddress(QHostAddress(QHostAddress::AnyIPv4), 0);
    // The slots are attached before Connect, so a connection made within that call is not missed.
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &p7OutgoingSaver::ServerConnected);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &p7OutgoingSaver::ServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this, &p7OutgoingSaver::ServerDataReceived);
    m_transport->Connect(m_terminal, port, false);
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("try to connect [to=%1:%2,reqID=%3] -> will translate config")
               .arg(m_terminal.toString())
               .arg(port)
               .arg(m_reqId));
    // No retry is needed if the connection is already up here.
    if (!m_transport->IsConnected())
        restartTimer();
}

void p7OutgoingSaver::restartTimer()
{
    stopTimer();
    m_timerId = startTimer(m_retryIntervalMs, Qt::CoarseTimer);
}

void p7OutgoingSaver::stopTimer()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

// Each tick is one reconnection attempt, and the timer is armed again only after a failed one.
// With MaxRetries at 14, failures 1 to 14 rearm it and the 15th ends the push with result 1, about
// 30 seconds after the start at the default 2000 ms.
void p7OutgoingSaver::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    stopTimer();
    if (!m_transport || m_transport->IsConnected())
        return;
    m_transport->Reconnect(true);
    ++m_attempts;
    if (m_transport->IsConnected())
        return;
    if (m_attempts <= MaxRetries)
        restartTimer();
    else
        finish(1);
}

void p7OutgoingSaver::finish(int result)
{
    // State and result are stored before the signal, so a directly connected slot already reads
    // them through isFinished() and result().
    m_finished = true;
    m_result = result;
    emit OnOutgoingTRcomplete(result);
}

void p7OutgoingSaver::ServerConnected()
{
    stopTimer();
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("Connected [with=%1:%2] -> OK").arg(m_terminal.toString()).arg(m_port));
    sendOperation(P7_OP_BEGIN);
}

void p7OutgoingSaver::ServerDisconnected()
{
    // A broken push waits for the element's next announcement to replace or remove it.
}

void p7OutgoingSaver::sendOperation(quint8 operation)
{
    PeerLog(ZEDI_LOG_SITE, 3,
            OnePass(QStringLiteral("send TR operation [to=%1,reqID=%2,seID=%3,op=%4]"), peerText(), m_reqId, m_seId,
                    operation));
    if (!m_transport)
        return;
    P7_TR_OPERATION_PACKET rec;
    rec.operation = operation;
    rec.reqID = quint32(m_reqId);
    rec.seID = quint32(m_seId);
    QByteArray packet;
    rec.Write(packet);
    m_transport->Send(packet);
}

void p7OutgoingSaver::ServerDataReceived(QByteArray data)
{
    // Size and type are checked first: at(0) needs a non-empty array, and other message types are
    // dropped silently.
    if (data.size() < 14 || quint8(data.at(0)) != P7_TR_STATUS)
        return;
    P7_TR_STATUS_PACKET rec;
    if (!P7_TR_STATUS_PACKET::Read(data, rec))
        return;
    PeerLog(ZEDI_LOG_SITE, 3,
            OnePass(QStringLiteral("receive TR status [from=%1,reqID=%2,seID=%3,status=%4]"), peerText(), m_reqId,
                    m_seId, rec.status));
    // A status for another transfer must not move this one (or end it as saved).
    if (rec.reqID != quint32(m_reqId) || rec.seID != quint32(m_seId)) {
        PeerLog(ZEDI_LOG_SITE, 3,
                QStringLiteral("ignore TR status [reqID=%1,seID=%2] -> not this transfer").arg(rec.reqID).arg(rec.seID));
        return;
    }
    m_sending = false;
    onStatus(rec.status);
}

void p7OutgoingSaver::onStatus(quint8 status)
{
    // A late or repeated status after the end must not report a second result.
    if (m_finished)
        return;
    switch (status) {
    // This status acknowledges the begin operation as well as each chunk, so it also triggers the
    // first chunk.
    case P7_TR_IN_PROGRESS:
        m_sending = true;
        sendNextChunk();
        break;
    case P7_TR_CANCELED:
        finish(2);
        break;
    case P7_TR_SAVED:
        finish(0);
        break;
    case P7_TR_FAILED:
        finish(3);
        break;
    default:
        break;
    }
}

// For 2500 bytes the calls send chunks 0, 1 and 2 from offsets 0, 1024 and 2048. The last holds
// 452 bytes, as mid() stops at the end of the data. m_sent is then 3072, so the next call sends
// the commit. An empty configuration goes straight to the commit.
void p7OutgoingSaver::sendNextChunk()
{
    if (m_sent >= m_config.size()) {
        sendOperation(P7_OP_END);
        return;
    }
    P7_TR_DATA_PACKET rec;
    rec.reqID = quint32(m_reqId);
    rec.seID = quint32(m_seId);
    rec.no = quint32(m_sent / P7ChunkSize);
    rec.noAll = quint32(m_config.size() / P7ChunkSize);
    rec.szAll = quint32(m_config.size());
    rec.data = m_config.mid(m_sent, P7ChunkSize);
    PeerLog(ZEDI_LOG_SITE, 3,
            OnePass(QStringLiteral("send TR data [to=%1,reqID=%2,seID=%3,chankNo=%4,chankCount=%5,fullSize=%6]"),
                    peerText(), m_reqId, m_seId, rec.no, rec.noAll, rec.szAll));
    m_sent += P7ChunkSize;
    if (m_transport) {
        QByteArray packet;
        rec.Write(packet);
        m_transport->Send(packet);
    }
}
