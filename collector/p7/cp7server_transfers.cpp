// The P7 server's configuration transfers: pushes to terminals and uploads from them.
#include "cp7server.h"

#include <QPointer>
#include <QTcpSocket>

#include "database/czurvdatabase.h"
#include "p7outgoingsaver.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"

using namespace P7Protocol;

// The terminal names the port on which it will take a queued push. The push must already sit in
// m_outgoing under the element's id; this datagram only triggers it and supplies the request id
// and port. A datagram that does not parse is dropped without a log line.
void cp7server::onReceiveReady(const QByteArray& payload, const QHostAddress& from, quint16 port)
{
    P7_RECEIVE_READY_PACKET rec;
    if (!P7_RECEIVE_READY_PACKET::Read(payload, rec))
        return;
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("receive [from=%1:%2,reqID=%3,seID=%4,port=%5] -> Receive READY")
                  .arg(from.toString())
                  .arg(port)
                  .arg(rec.reqID)
                  .arg(rec.seID)
                  .arg(rec.rcvPort));
    p7OutgoingSaver* saver = m_outgoing.value(int(rec.seID), nullptr);
    // Only the terminal the push was prepared for may direct it to a port.
    if (saver && saver->terminalAddress().isEqual(from, QHostAddress::ConvertV4MappedToIPv4)) {
        // The target port is the one inside the packet, not the source port of the datagram, which
        // is used for logging only.
        saver->Start(rec.reqID, rec.rcvPort);
        return;
    }
    PeerLog(ZEDI_LOG_SITE, 1, QStringLiteral(" ignore Receive READY MSG [from=%1:%2] -> ERROR (%3)")
                  .arg(from.toString())
                  .arg(port)
                  .arg(saver ? QStringLiteral("not the terminal of the queued transaction")
                             : QStringLiteral("no translate transaction was queued")));
}

// Announces an upload. Only an element that already has an entry in m_incoming is accepted; the
// datagram then supplies the terminal address, request id and user id, and registrationOf later
// compares the address and request id with the TCP traffic.
void cp7server::onSendReady(const QByteArray& payload, const QHostAddress& from, quint16 port)
{
    P7_SEND_READY_PACKET rec;
    if (!P7_SEND_READY_PACKET::Read(payload, rec))
        return;
    const QString text = QStringLiteral("receive [from=%1:%2,reqID=%3,seID=%4,userID=%5]")
                             .arg(from.toString())
                             .arg(port)
                             .arg(int(rec.reqID))
                             .arg(int(rec.seID))
                             .arg(int(rec.userID));
    PeerLog(ZEDI_LOG_SITE, 3, text + QStringLiteral(" -> Send READY"));
    if (m_incoming.contains(int(rec.seID))) {
        PeerLog(ZEDI_LOG_SITE, 3, text + QStringLiteral(" -> Register SENDER"));
        registerIncoming(from, int(rec.seID), int(rec.reqID), int(rec.userID));
    } else {
        PeerLog(ZEDI_LOG_SITE, 1, text + QStringLiteral(" -> Ignore SENDER"));
    }
}

// Dispatches on the first byte. Messages with another code or below the minimum length get no
// status back and do not extend the client's silence budget.
void cp7server::onTCPClientDataReceived(QTcpSocket* client, QByteArray data)
{
    // data.at(0) below needs at least one byte.
    if (data.isEmpty())
        return;
    const quint8 code = quint8(data.at(0));
    if (code == P7_TR_OPERATION && data.size() >= 10)
        onTROperation(client, data);
    else if (code == P7_TR_DATA && data.size() >= 21)
        onTRData(client, data);
}

// Moves the client's deadline to now plus the budget: with the default 60000 ms, traffic at clock
// 5000 sets it to 65000. A client without an entry is left alone, because operator[] would
// otherwise insert one for it.
void cp7server::renewBudget(QTcpSocket* client)
{
    // Only traffic of a registered transfer keeps a connection: noise does not hold a slot.
    if (m_clientBudgets.contains(client))
        m_clientBudgets[client] = m_clock.elapsed() + m_clientBudgetMs;
}

// Finds the upload a TCP message belongs to. Element id, request id and peer address must all
// match; otherwise the result is null, and callers answer P7_TR_FAILED.
p7IncomingSaver* cp7server::registrationOf(QTcpSocket* client, quint32 reqId, quint32 seId) const
{
    p7IncomingSaver* saver = m_incoming.value(int(seId), nullptr);
    if (!saver || saver->reqId != int(reqId))
        return nullptr;
    if (!saver->terminalAddress.isEqual(client->peerAddress(), QHostAddress::ConvertV4MappedToIPv4))
        return nullptr;
    return saver;
}

// Handles begin, cancel and end of an upload. Chunks arrive through onTRData between begin and end
// and collect in saver->transfer, which is null while no upload is open.
void cp7server::onTROperation(QTcpSocket* client, const QByteArray& data)
{
    P7_TR_OPERATION_PACKET rec;
    if (!P7_TR_OPERATION_PACKET::Read(data, rec))
        return;
    p7IncomingSaver* saver = registrationOf(client, rec.reqID, rec.seID);
    if (!saver) {
        sendTRStatus(client, rec.reqID, rec.seID, P7_TR_FAILED, 0);
        return;
    }
    renewBudget(client);
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("TR operation [from=%1:%2,reqID=%3,seID=%4,op=%5]")
                  .arg(client->peerAddress().toString())
                  .arg(client->peerPort())
                  .arg(int(rec.reqID))
                  .arg(int(rec.seID))
                  .arg(rec.operation));
    quint8 status = P7_TR_IN_PROGRESS;
    switch (rec.operation) {
    case P7_OP_BEGIN:
        // A repeated begin discards what was collected so far, so a terminal can restart without
        // cancelling first.
        delete saver->transfer;
        saver->transfer = new p7IncomingTR;
        break;
    case P7_OP_CANCEL:
        if (saver->transfer) {
            delete saver->transfer;
            saver->transfer = nullptr;
            status = P7_TR_CANCELED;
        } else {
            status = P7_TR_FAILED;
        }
        break;
    case P7_OP_END:
        if (saver->transfer) {
            // saveIncoming takes the transfer over and sends the status itself, at once or after
            // the database has answered; falling through would send a second one.
            saveIncoming(client, saver);
            return;
        }
        status = P7_TR_FAILED;
        break;
    default:
        break;
    }
    sendTRStatus(client, rec.reqID, rec.seID, status, 0);
}

// Appends one chunk to the open transfer and answers with the running total. Ordering errors are
// only recorded here, so such a chunk still gets P7_TR_IN_PROGRESS and the failure shows at the
// end operation.
void cp7server::onTRData(QTcpSocket* client, const QByteArray& data)
{
    P7_TR_DATA_PACKET rec;
    if (!P7_TR_DATA_PACKET::Read(data, rec))
        return;
    p7IncomingSaver* saver = registrationOf(client, rec.reqID, rec.seID);
    const QString text = QStringLiteral("TR data [from=%1:%2,reqID=%3,seID=%4,szAll=%5,sz=%6]")
                             .arg(client->peerAddress().toString())
                             .arg(client->peerPort())
                             .arg(int(rec.reqID))
                             .arg(int(rec.seID))
                             .arg(rec.szAll)
                             .arg(rec.data.size());
    if (!saver || !saver->transfer) {
        PeerLog(ZEDI_LOG_SITE, 1, text + QStringLiteral(" - FAIL[no transaction]"));
        sendTRStatus(client, rec.reqID, rec.seID, P7_TR_FAILED, 0);
        return;
    }
    p7IncomingTR* tr = saver->transfer;
    renewBudget(client);
    // Memory is bounded by the configured size, whatever the sender claims.
    if (qint64(rec.szAll) > m_maxConfigSize || qint64(tr->received) + rec.data.size() > m_maxConfigSize) {
        PeerLog(ZEDI_LOG_SITE, 1, text + QStringLiteral(" - FAIL[size above %1]").arg(m_maxConfigSize));
        // With the transfer gone, further chunks fail as having no transaction until another
        // begin.
        delete saver->transfer;
        saver->transfer = nullptr;
        sendTRStatus(client, rec.reqID, rec.seID, P7_TR_FAILED, 0);
        return;
    }
    // Chunks must follow each other and agree on the full size; a gap is reported at the commit.
    const bool inOrder = (tr->lastNo < 0 || qint64(rec.no) == tr->lastNo + 1) && tr->received % P7ChunkSize == 0;
    // Updated after inOrder was computed from the previous number. If chunk 5 follows chunk 3,
    // inOrder is false; chunk 6 is then in order again, but consistent stays false. The first
    // chunk may carry any number, and only the last may be shorter than P7ChunkSize, since a chunk
    // after a short one finds received off a multiple.
    tr->lastNo = rec.no;
    if (!inOrder || (tr->fullSize >= 0 && tr->fullSize != qint64(rec.szAll)))
        tr->consistent = false;
    tr->fullSize = rec.szAll;
    PeerLog(ZEDI_LOG_SITE, 3, text + QStringLiteral(" - ADD"));
    tr->received += rec.data.size();
    tr->data.append(rec.data);
    sendTRStatus(client, rec.reqID, rec.seID, P7_TR_IN_PROGRESS, quint32(tr->received));
}

// Checks the finished upload, then stores it on the database thread. The terminal hears
// P7_TR_SAVED only after the statement succeeded.
void cp7server::saveIncoming(QTcpSocket* client, p7IncomingSaver* saver)
{
    // Ownership leaves the registration here, so each return frees the buffer and a second end
    // operation finds no transfer.
    std::unique_ptr<p7IncomingTR> tr(saver->transfer);
    saver->transfer = nullptr;
    // A negative fullSize means no chunk has set it; it counts as zero bytes expected.
    const qint64 expected = tr->fullSize < 0 ? 0 : tr->fullSize;
    const quint32 reqId = quint32(saver->reqId);
    const int seId = saver->seId;
    if (!tr->consistent || qint64(tr->received) != expected) {
        PeerLog(ZEDI_LOG_SITE, 1,
                QStringLiteral("TR commit [from=%1,seID=%2,received=%3,fullSize=%4] - FAIL[incomplete transfer]")
                    .arg(client->peerAddress().toString())
                    .arg(seId)
                    .arg(tr->received)
                    .arg(expected));
        sendTRStatus(client, reqId, quint32(seId), P7_TR_FAILED, 0);
        return;
    }
    // Confirmed once stored; the connection may close meanwhile.
    struct Saved
    {
        bool ok = false;
        int version = -1;
        quint64 hash = 0;
    };
    // The lambdas outlive this call, so they capture copies: tr is freed on return, and the
    // registration may be gone when the answer comes.
    const QByteArray data = tr->data;
    const int userId = saver->userId;
    const quint32 received = quint32(tr->received);
    const QHostAddress terminal = saver->terminalAddress;
    // Becomes null when the socket is destroyed, which the answer checks before using it.
    const QPointer<QTcpSocket> link(client);
    const bool asked = askDatabase<Saved>(
        QStringLiteral("TR commit [from=%1,seID=%2]").arg(client->peerAddress().toString()).arg(seId),
        [data, seId, userId](CZURVDatabase* db) {
            Saved s;
            // Fills in the version and hash of the stored configuration, which the terminal is
            // told below.
            s.ok = db->saveGWConfig(data, uint(seId), userId, &s.version, &s.hash);
            return s;
        },
        [this, link, reqId, seId, received, terminal](Saved s) {
            if (!s.ok) {
                if (link)
                    sendTRStatus(link, reqId, quint32(seId), P7_TR_FAILED, 0);
                return;
            }
            // The TCP status needs the connection, but the apply answer goes by UDP to the
            // terminal's address and is sent even when the connection has closed.
            if (link)
                sendTRStatus(link, reqId, quint32(seId), P7_TR_SAVED, received);
            sendApplyAnswer(terminal, m_terminalPort, reqId, quint32(seId), quint32(s.version), s.hash);
            // The stored version and hash have just changed, so the element's cached entry is
            // dropped.
            m_cache.removeSE(seId);
        });
    // When the request is refused, the answer lambda never runs, so the failure has to be reported
    // here.
    if (!asked)
        sendTRStatus(client, reqId, quint32(seId), P7_TR_FAILED, 0);
}

void cp7server::sendTRStatus(QTcpSocket* client, quint32 reqId, quint32 seId, quint8 status, quint32 progress)
{
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("send TR answer [to=%1:%2,reqID=%3,seID=%4,status=%5,rcv_sz=%6]")
                  .arg(client->peerAddress().toString())
                  .arg(client->peerPort())
                  .arg(int(reqId))
                  .arg(int(seId))
                  .arg(status)
                  .arg(progress));
    P7_TR_STATUS_PACKET rec;
    rec.reqID = reqId;
    rec.seID = seId;
    rec.status = status;
    rec.progress = progress;
    QByteArray packet;
    rec.Write(packet);
    if (m_tcp)
        m_tcp->Send(client, packet);
}

// Tells a terminal by UDP which version and hash are now in force, after a stored upload as well
// as after a completed push.
void cp7server::sendApplyAnswer(const QHostAddress& terminal, quint16 port, quint32 reqId, quint32 seId,
                                quint32 version, quint64 hash)
{
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("send aplay CFG [to=%1:%2,reqID=%3,seID=%4,ver=%5,hash=%6]")
                  .arg(terminal.toString())
                  .arg(port)
                  .arg(int(reqId))
                  .arg(int(seId))
                  .arg(int(version))
                  .arg(hash));
    P7_APPLY_ANS_PACKET rec;
    rec.reqID = reqId;
    rec.seID = seId;
    rec.confVer = version;
    rec.confHash = hash;
    QByteArray datagram;
    rec.Write(datagram);
    if (m_udp)
        m_udp->Send(datagram, terminal, port);
}

// Must be reached through a signal of the p7OutgoingSaver, since sender() identifies the finished
// push. A nonzero err sends no apply answer, but the push is still unregistered.
void cp7server::OnOutgoingTRcomplete(int err)
{
    auto* saver = qobject_cast<p7OutgoingSaver*>(sender());
    if (!saver)
        return;
    if (err == 0)
        sendApplyAnswer(saver->terminalAddress(), m_terminalPort, quint32(saver->reqId()), quint32(saver->seId()),
                        quint32(saver->confVersion()), saver->confHash());
    // A newer push may have taken this element's place; unregistering by id alone would then
    // remove the newer one.
    if (m_outgoing.value(saver->seId()) == saver)
        unregisterOutgoing(saver->seId());
}
