#include "transport/qtpktservertransport.h"

#include "transport/tpktframe.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <sys/socket.h>

QTPKTServerTransport::QTPKTServerTransport(QObject* parent)
    : QTcpServer(parent)
{
    // Queued receivers (and signal spies) need the argument type known.
    qRegisterMetaType<QTcpSocket*>("QTcpSocket*");
    connect(this, &QTcpServer::newConnection, this, &QTPKTServerTransport::TCPClientConnected);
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

void QTPKTServerTransport::TCPClientConnected()
{
    while (QTcpSocket* client = nextPendingConnection()) {
        if (m_maxClients > 0 && m_count >= m_maxClients) {
            const QString address = client->peerAddress().toString();
            const quint16 port = client->peerPort();
            client->abort();
            client->deleteLater();
            emit ClientRefused(address, port);
            continue;
        }
        connect(client, &QTcpSocket::disconnected, this, [this, client] { TCPClientDisconnected(client); });
        connect(client, &QTcpSocket::readyRead, this, [this, client] { TCPClientDataReceived(client); });
        connect(client, &QTcpSocket::bytesWritten, this,
                [this, client](qint64 written) { TCPClientDataSent(client, written); });

        auto* record = new ClientRecord;
        record->socket = client;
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
    if (!record)
        return;
    record->received.append(client->readAll());

    if (m_raw) {
        const QByteArray bytes = record->received;
        record->received.clear();
        emit DataReceived(client, bytes);
        return;
    }

    while (record->received.size() >= TPKTFrame::HeadSize) {
        QByteArray payload;
        const TPKTFrame::CutResult result = TPKTFrame::Cut(record->received, payload);
        if (result == TPKTFrame::CutResult::Incomplete)
            return;
        if (result == TPKTFrame::CutResult::BadLength) {
            DropBrokenClient(client, TPKTFrame::Length(record->received));
            return;
        }
        emit DataReceived(client, payload);
        // Receivers may close the client; its record is gone then.
        record = RecordOf(client);
        if (!record)
            return;
        record->received.append(client->readAll());
    }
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
    m_freeSlots.push_back(index);
    std::push_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<int>());
    --m_count;
    disconnect(record->socket, nullptr, this, nullptr);
    record->socket->deleteLater();
    delete record;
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
