#include "transport/qtpktservertransport.h"

#include "process/heapreturn.h"
#include "transport/listenerguard.h"
#include "transport/tpktframe.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <sys/socket.h>

namespace {

// Bytes taken from a client ahead of the packets cut from them: more than the longest frame,
// so a full frame always fits, and little enough that a flooding client waits in the kernel.
const qint64 ReadAhead = 128 * 1024;

} // namespace

QTPKTServerTransport::QTPKTServerTransport(QObject* parent)
    : QTcpServer(parent), m_heapReturn(new HeapReturn(this))
{
    // Queued receivers (and signal spies) need the argument type known.
    qRegisterMetaType<QTcpSocket*>("QTcpSocket*");
    connect(this, &QTcpServer::newConnection, this, &QTPKTServerTransport::TCPClientConnected);
    connect(this, &QTcpServer::acceptError, this, &QTPKTServerTransport::OnAcceptError);
}

QTPKTServerTransport::~QTPKTServerTransport()
{
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients.at(i))
            Release(i);
    }
}

bool QTPKTServerTransport::Listen(const QHostAddress& address, quint16 port, bool raw)
{
    m_raw = raw;
    if (isListening())
        return false;
    if (!listen(address, port))
        return false;
    // Qt listens with a backlog of 50: a burst of connections (every GUI of a site after a
    // network outage) would see dropped SYNs and retries of a second or more.
    ::listen(int(socketDescriptor()), SOMAXCONN);
    return true;
}

bool QTPKTServerTransport::Send(QTcpSocket* client, const QByteArray& payload)
{
    ClientRecord* record = RecordOf(client);
    if (!record)
        return false;
    QByteArray bytes;
    if (m_raw) {
        bytes = payload;
    } else if (!TPKTFrame::Encode(payload, bytes)) {
        qWarning().noquote() << QStringLiteral("TPKT server: payload of %1 bytes does not fit a frame, not sent to %2:%3")
                                    .arg(payload.size()).arg(client->peerAddress().toString()).arg(client->peerPort());
        return false;
    }
    if (record->overflowed)
        return false;
    qint64 queued = client->bytesToWrite() + bytes.size();
    if (m_maxQueuedBytes > 0 && queued > m_maxQueuedBytes) {
        // Qt hands its buffer to the kernel only when the event loop runs: what the kernel
        // takes now is no backlog of a peer that does not read.
        client->flush();
        queued = client->bytesToWrite() + bytes.size();
    }
    if (m_maxQueuedBytes > 0 && queued > m_maxQueuedBytes) {
        // Closed on the next turn: the sender may still be working with this client.
        record->overflowed = true;
        QPointer<QTcpSocket> guard(client);
        QMetaObject::invokeMethod(this, [this, guard, queued] {
            if (guard && RecordOf(guard)) {
                emit ClientOverflowed(guard->peerAddress().toString(), guard->peerPort(), queued);
                CloseOverflowed(guard);
            }
        }, Qt::QueuedConnection);
        return false;
    }
    record->sent.append(bytes);
    if (client->write(bytes) != bytes.size()) {
        // A refused write must not be reported as sent later on.
        record->sent.chop(bytes.size());
        return false;
    }
    return true;
}

bool QTPKTServerTransport::SendToAll(const QByteArray& payload)
{
    bool any = false;
    for (int i = 0; i < m_clients.size(); ++i) {
        if (ClientRecord* record = m_clients.at(i)) {
            any = true;
            Send(record->socket, payload);
        }
    }
    return any;
}

bool QTPKTServerTransport::CloseAll()
{
    if (!isListening())
        return false;
    // A socket with nothing left to write disconnects at once and reports itself here;
    // the others are forgotten below without a report.
    for (int i = 0; i < m_clients.size(); ++i) {
        if (ClientRecord* record = m_clients.at(i))
            record->socket->disconnectFromHost();
    }
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients.at(i))
            Release(i);
    }
    m_clients.clear();
    m_index.clear();
    m_perAddress.clear();
    m_freeSlots.clear();
    m_count = 0;
    close();
    return true;
}

QTcpSocket* QTPKTServerTransport::ClientAt(int index) const
{
    const ClientRecord* record = m_clients.value(index, nullptr);
    return record ? record->socket : nullptr;
}

QTcpSocket* QTPKTServerTransport::FindClient(const QHostAddress& address, quint16 port) const
{
    for (const ClientRecord* record : m_clients) {
        if (record && record->socket->peerAddress() == address && record->socket->peerPort() == port)
            return record->socket;
    }
    return nullptr;
}

int QTPKTServerTransport::ClientsFrom(const QHostAddress& address) const
{
    return m_perAddress.value(AddressKey(address), 0);
}

QString QTPKTServerTransport::AddressKey(const QHostAddress& address)
{
    // An IPv4-mapped IPv6 peer counts as the IPv4 address it stands for.
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

void QTPKTServerTransport::TCPClientConnected()
{
    while (QTcpSocket* client = nextPendingConnection()) {
        const QString key = AddressKey(client->peerAddress());
        // The host's own programs keep room beyond the cap that peers elsewhere can fill.
        const int limit
            = m_maxClients > 0 ? m_maxClients + (QHostAddress(key).isLoopback() ? m_loopbackReserve : 0) : 0;
        const bool full = limit > 0 && m_count >= limit;
        const bool fullForAddress = m_maxPerAddress > 0 && m_perAddress.value(key, 0) >= m_maxPerAddress;
        if (full || fullForAddress) {
            const QString address = client->peerAddress().toString();
            const quint16 port = client->peerPort();
            client->abort();
            client->deleteLater();
            if (full)
                emit ClientRefused(address, port);
            else
                emit ClientRefusedPerAddress(address, port);
            continue;
        }
        connect(client, &QTcpSocket::disconnected, this, [this, client] { TCPClientDisconnected(client); });
        connect(client, &QTcpSocket::readyRead, this, [this, client] { TCPClientDataReceived(client); });
        connect(client, &QTcpSocket::bytesWritten, this,
                [this, client](qint64 written) { TCPClientDataSent(client, written); });

        auto* record = new ClientRecord;
        record->socket = client;
        record->addressKey = key;
        ++m_perAddress[key];
        // Bounded work per turn needs bounded reading too: the rest waits in the kernel.
        if (m_maxPacketsPerTurn > 0)
            client->setReadBufferSize(ReadAhead);
        int slot = m_clients.size();
        if (!m_freeSlots.empty()) {
            std::pop_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<int>());
            slot = m_freeSlots.back();
            m_freeSlots.pop_back();
            m_clients[slot] = record;
        } else {
            m_clients.append(record);
        }
        m_index.insert(client, slot);
        ++m_count;
        emit ClientConnected(client);
    }
}

void QTPKTServerTransport::TCPClientDisconnected(QTcpSocket* client)
{
    Forget(client);
}

void QTPKTServerTransport::TCPClientDataReceived(QTcpSocket* client)
{
    ClientRecord* record = RecordOf(client);
    if (!record || record->resumeQueued)
        return;
    if (m_raw) {
        record->received.append(client->readAll());
        const QByteArray bytes = record->received;
        record->received.clear();
        emit DataReceived(client, bytes);
        return;
    }
    DeliverPackets(client);
}

void QTPKTServerTransport::DeliverPackets(QTcpSocket* client)
{
    ClientRecord* record = RecordOf(client);
    int delivered = 0;
    while (record) {
        QByteArray payload;
        const TPKTFrame::CutResult result = TPKTFrame::CutAt(record->received, record->consumed, payload);
        if (result == TPKTFrame::CutResult::Incomplete) {
            // Delivered bytes leave the buffer once per read, not once per packet: a flood of
            // small packets would otherwise move the whole read-ahead for each of them.
            record->received.remove(0, record->consumed);
            record->consumed = 0;
            // ReadAhead holds any frame: more bytes may still wait in the socket.
            if (client->bytesAvailable() <= 0)
                return;
            // Only what is there: QIODevice::read(n) allocates n bytes, and a full read-ahead
            // per small packet of thousands of clients fragments the heap for good.
            record->received.append(client->read(qMin(client->bytesAvailable(), ReadAhead - record->received.size())));
            continue;
        }
        if (result == TPKTFrame::CutResult::BadLength) {
            DropBrokenClient(client, TPKTFrame::Length(record->received.mid(record->consumed, TPKTFrame::HeadSize)));
            return;
        }
        emit DataReceived(client, payload);
        // Receivers may close the client; its record is gone then.
        record = RecordOf(client);
        if (record && m_maxPacketsPerTurn > 0 && ++delivered >= m_maxPacketsPerTurn) {
            // The other clients first; this one goes on in a later turn of the event loop.
            record->resumeQueued = true;
            QPointer<QTcpSocket> guard(client);
            QMetaObject::invokeMethod(this, [this, guard] {
                ClientRecord* later = guard ? RecordOf(guard) : nullptr;
                if (!later)
                    return;
                later->resumeQueued = false;
                DeliverPackets(guard);
            }, Qt::QueuedConnection);
            return;
        }
    }
}

void QTPKTServerTransport::CloseOverflowed(QTcpSocket* client)
{
    client->abort();
    // abort() reports a connected socket through TCPClientDisconnected; this covers any other state.
    Forget(client);
}

void QTPKTServerTransport::OnAcceptError(QAbstractSocket::SocketError error)
{
    // QTcpServer pauses accepting on such an error; a full descriptor table must not end
    // the service for good.
    emit AcceptFailed(errorString(), error == QAbstractSocket::SocketResourceError);
    ScheduleResume();
}

void QTPKTServerTransport::ScheduleResume()
{
    QTimer::singleShot(1000, this, [this] {
        if (!isListening())
            return;
        QString lost;
        if (!ListenerGuard::RenewListening(this, &lost) && lost.isEmpty())
            ScheduleResume();
    });
}

void QTPKTServerTransport::TCPClientDataSent(QTcpSocket* client, qlonglong written)
{
    ClientRecord* record = RecordOf(client);
    if (!record)
        return;
    if (m_raw) {
        const QByteArray bytes = record->sent.left(int(written));
        record->sent.remove(0, int(written));
        emit DataSent(client, bytes);
        return;
    }
    const QList<QByteArray> done = TPKTFrame::TakeWritten(record->sent, record->written, written);
    for (const QByteArray& payload : done)
        emit DataSent(client, payload);
}

int QTPKTServerTransport::IndexOf(const QTcpSocket* client) const
{
    return client ? m_index.value(client, -1) : -1;
}

QTPKTServerTransport::ClientRecord* QTPKTServerTransport::RecordOf(const QTcpSocket* client) const
{
    const int index = IndexOf(client);
    return index >= 0 ? m_clients.at(index) : nullptr;
}

void QTPKTServerTransport::Release(int index)
{
    ClientRecord* record = m_clients.at(index);
    m_clients[index] = nullptr;
    m_index.remove(record->socket);
    const auto counted = m_perAddress.find(record->addressKey);
    if (counted != m_perAddress.end() && --counted.value() <= 0)
        m_perAddress.erase(counted);
    m_freeSlots.push_back(index);
    std::push_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<int>());
    --m_count;
    disconnect(record->socket, nullptr, this, nullptr);
    record->socket->deleteLater();
    delete record;
    m_heapReturn->NoteReleased();
}

void QTPKTServerTransport::DropBrokenClient(QTcpSocket* client, int length)
{
    // No frame is shorter than its head: the stream cannot be resynchronised.
    qWarning().noquote() << QStringLiteral("TPKT server: frame length %1 from %2:%3, connection closed")
                                .arg(length).arg(client->peerAddress().toString()).arg(client->peerPort());
    client->abort();
    // abort() reports a connected socket through TCPClientDisconnected; this covers any other state.
    Forget(client);
}

void QTPKTServerTransport::Forget(QTcpSocket* client)
{
    if (IndexOf(client) < 0)
        return;
    emit ClientDisconnected(client);
    // A receiver may already have closed everything.
    const int index = IndexOf(client);
    if (index >= 0)
        Release(index);
}
