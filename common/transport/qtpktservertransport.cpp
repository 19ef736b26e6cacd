#include "transport/qtpktservertransport.h"

#include "log/onepassargs.h"

#include "process/heapreturn.h"
#include "transport/acceptthread.h"
#include "transport/listenerguard.h"
#include "transport/inheritedsockets.h"
#include "transport/localpeer.h"
#include "transport/peernetworks.h"
#include "transport/tpktframe.h"

#include <QDebug>
#include <QMetaMethod>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtCore/private/qiodevice_p.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connections taken per wake-up: a burst of peers must not hold up the clients' packets.
const int AcceptsPerTurn = 64;

bool IsResourceError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

QTPKTServerTransport::QTPKTServerTransport(QObject* parent)
    : QTcpServer(parent), m_guard(new ListenerGuard(this)), m_resumeTimer(new QTimer(this)),
      m_heapReturn(new HeapReturn(this)), m_listenTimer(new QTimer(this))
{
    // Queued receivers (and signal spies) need the argument type known.
    qRegisterMetaType<QTcpSocket*>("QTcpSocket*");
    m_resumeTimer->setSingleShot(true);
    m_resumeTimer->setInterval(ResumeAfterMs);
    connect(m_resumeTimer, &QTimer::timeout, this, &QTPKTServerTransport::ResumeAccepting);
    m_listenTimer->setSingleShot(true);
    m_listenTimer->setInterval(ListenRetryMs);
    connect(m_listenTimer, &QTimer::timeout, this, &QTPKTServerTransport::RetryListen);
}

QTPKTServerTransport::~QTPKTServerTransport()
{
    m_listenTimer->stop();
    StopAccepting();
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
    m_listenAddress = address;
    m_listenPort = port;
    if (StartListening()) {
        m_listenTimer->stop();
        m_listenFailing = false;
        return true;
    }
    if (!m_retryListen)
        return false;
    // A server that does not listen serves nobody: its position would stay without P1 until
    // someone restarts it, though the port is free again a minute later.
    m_listenTimer->start();
    if (!m_listenFailing) {
        m_listenFailing = true;
        m_listenDown.start();
        m_listenAlarm.start();
        m_guard->listenFailed(ListenEndpoint(), errorString(), ListenRetryMs);
        emit ListenFailed(errorString());
    }
    return false;
}

void QTPKTServerTransport::SetRetryListen(bool retry)
{
    m_retryListen = retry;
    if (!retry && m_listenFailing) {
        // No longer waiting for the port: nothing that lasts.
        m_listenFailing = false;
        m_guard->stopped();
    }
    if (!retry)
        m_listenTimer->stop();
}

bool QTPKTServerTransport::ListenPending() const { return m_listenTimer->isActive(); }

QString QTPKTServerTransport::ListenEndpoint() const
{
    return QStringLiteral("%1:%2").arg(m_listenAddress.toString()).arg(m_listenPort);
}

void QTPKTServerTransport::RetryListen()
{
    if (isListening())
        return;
    if (!StartListening()) {
        m_listenTimer->start();
        if (m_listenAlarm.elapsed() >= ListenAlarmRepeatMs) {
            m_listenAlarm.start();
            m_guard->listenStillFailing(ListenEndpoint(), errorString(), m_listenDown.elapsed() / 1000);
            emit ListenFailed(errorString());
        }
        return;
    }
    m_listenFailing = false;
    m_guard->listenResumed(ListenEndpoint());
    emit ListenResumed();
}

bool QTPKTServerTransport::StartListening()
{
    // The service manager's socket, held across restarts, where it passed one for this port;
    // started by hand, the program listens itself.
    const int inherited = InheritedSockets::TakeListener(m_listenAddress, m_listenPort);
    if (inherited >= 0 && !setSocketDescriptor(inherited)) {
        m_guard->log(0, QStringLiteral("%1: the socket passed for %2 cannot be used (%3); listening itself")
                            .arg(m_guard->name(), ListenEndpoint(), errorString()));
        ::close(inherited);
    }
    if (!isListening() && !listen(m_listenAddress, m_listenPort))
        return false;
    const int fd = int(socketDescriptor());
    // Qt listens with a backlog of 50: a burst of connections (every GUI of a site after a
    // network outage) would see dropped SYNs and retries of a second or more.
    ::listen(fd, SOMAXCONN);
    // Qt's own accepting keeps the first error of its socket engine for good: a later EMFILE
    // is never reported, and the still readable socket wakes the event loop without end.
    pauseAccepting();
    m_acceptor = std::make_unique<AcceptThread>(fd, [this] {
        QMetaObject::invokeMethod(this, &QTPKTServerTransport::AcceptPending, Qt::QueuedConnection);
    });
    if (m_spare < 0)
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_acceptFailing = false;
    return true;
}

void QTPKTServerTransport::SetMaxClients(int max)
{
    m_guard->setLimits(m_guard->perSourceLimit(), max);
}

int QTPKTServerTransport::MaxClients() const
{
    return m_guard->totalLimit();
}

void QTPKTServerTransport::SetMaxPerAddress(int max)
{
    m_guard->setLimits(max, m_guard->totalLimit());
}

void QTPKTServerTransport::SetLoopbackReserve(int extra)
{
    m_guard->setReserve(extra);
}

void QTPKTServerTransport::SyncQueued(ClientRecord* record)
{
    if (record->overflowed)
        return;
    const qint64 now = record->socket->bytesToWrite();
    m_queuedTotal += now - record->queued;
    record->queued = now;
}

QTPKTServerTransport::ClientRecord* QTPKTServerTransport::LargestQueue() const
{
    ClientRecord* largest = nullptr;
    for (ClientRecord* record : m_clients) {
        if (record && !record->overflowed && record->queued > 0 && (!largest || record->queued > largest->queued))
            largest = record;
    }
    return largest;
}

void QTPKTServerTransport::Overflow(ClientRecord* record, qint64 queued, const QString& why)
{
    record->overflowed = true;
    m_queuedTotal -= record->queued;
    record->queued = 0;
    QPointer<QTcpSocket> guard(record->socket);
    QMetaObject::invokeMethod(this, [this, guard, queued, why] {
        if (guard && RecordOf(guard)) {
            m_guard->log(
                1,
                OnePass(
                    QStringLiteral("%1: connection from %2:%3 closed: it reads nothing, %4 bytes waiting to be sent%5"),
                    m_guard->name(), guard->peerAddress().toString(), guard->peerPort(), queued, why));
            emit ClientOverflowed(guard->peerAddress().toString(), guard->peerPort(), queued);
            CloseOverflowed(guard);
        }
    }, Qt::QueuedConnection);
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
    // A peer that has gone still has its last frames delivered; their answers go nowhere.
    if (record->overflowed || client->state() == QAbstractSocket::UnconnectedState)
        return false;
    const qint64 size = bytes.size();
    SyncQueued(record);
    if ((m_maxQueuedBytes > 0 && record->queued + size > m_maxQueuedBytes)
        || (m_maxQueuedTotal > 0 && m_queuedTotal + size > m_maxQueuedTotal)) {
        // Qt hands its buffer to the kernel only when the event loop runs: what the kernel
        // takes now is no backlog of a peer that does not read.
        client->flush();
        // A write that fails closes the client, and its record goes with it.
        record = RecordOf(client);
        if (!record)
            return false;
        SyncQueued(record);
    }
    if (m_maxQueuedBytes > 0 && record->queued + size > m_maxQueuedBytes) {
        Overflow(record, record->queued + size, QString());
        return false;
    }
    // The listener's whole backlog is bounded too: many peers that each stay below their own
    // cap must not take the program's memory. Those that wait for the most go first; a peer
    // that reads has next to nothing waiting.
    while (m_maxQueuedTotal > 0 && m_queuedTotal + size > m_maxQueuedTotal) {
        ClientRecord* largest = LargestQueue();
        if (!largest || largest->queued < record->queued + size)
            largest = record;
        const qint64 waiting = largest == record ? record->queued + size : largest->queued;
        Overflow(largest, waiting,
                 QStringLiteral(" (the listener's output past %1 bytes)").arg(m_maxQueuedTotal));
        if (largest == record)
            return false;
    }
    // One copy of the bytes: the socket's buffer. Our own is kept only for the sent reports
    // (and, once kept, until they are done, so that they stay in order).
    const bool keep = !record->sent.isEmpty() || isSignalConnected(QMetaMethod::fromSignal(&QTPKTServerTransport::DataSent));
    if (keep)
        record->sent.append(bytes);
    else
        record->unreported += size;
    if (client->write(bytes) != size) {
        // A refused write must not be reported as sent later on.
        if (keep)
            record->sent.chop(bytes.size());
        else
            record->unreported -= size;
        SyncQueued(record);
        return false;
    }
    SyncQueued(record);
    if (!record->flushQueued) {
        record->flushQueued = true;
        m_toFlush.push_back(client);
        if (!m_flushPosted) {
            m_flushPosted = true;
            QMetaObject::invokeMethod(this, &QTPKTServerTransport::FlushWritten, Qt::QueuedConnection);
        }
    }
    return true;
}

void QTPKTServerTransport::FlushWritten()
{
    m_flushPosted = false;
    std::vector<QTcpSocket*> clients;
    clients.swap(m_toFlush);
    for (QTcpSocket* client : clients) {
        // A flush may fail and close a client, and closing may end others: each is looked up.
        ClientRecord* record = RecordOf(client);
        if (!record || !record->flushQueued)
            continue;
        record->flushQueued = false;
        if (client->state() != QAbstractSocket::ConnectedState || UnreadInput(client, record))
            continue;
        client->flush();
        if (ClientRecord* still = RecordOf(client))
            SyncQueued(still);
    }
}

bool QTPKTServerTransport::UnreadInput(QTcpSocket* client, const ClientRecord* record) const
{
    if (record->resumeQueued || client->bytesAvailable() > 0)
        return true;
    int waiting = 0;
    return ::ioctl(int(client->socketDescriptor()), FIONREAD, &waiting) != 0 || waiting > 0;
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
    m_listenTimer->stop();
    m_listenFailing = false;
    m_acceptFailing = false;
    m_guard->stopped();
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
    m_queuedTotal = 0;
    StopAccepting();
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

qint64 QTPKTServerTransport::PeerAccount(QTcpSocket* client) const
{
    const ClientRecord* record = RecordOf(client);
    return record ? record->account : -1;
}

QTPKTServerTransport::PeerHost QTPKTServerTransport::PeerOrigin(QTcpSocket* client, qint64* account)
{
    ClientRecord* record = RecordOf(client);
    if (!record) {
        *account = -1;
        return PeerHost::Unknown;
    }
    if (!record->originAsked) {
        record->originAsked = true;
        uid_t owner = 0;
        bool remote = false;
        if (LocalPeer::OwnerUid(int(client->socketDescriptor()), &owner, nullptr, &remote)) {
            record->origin = PeerHost::Local;
            record->account = qint64(owner);
        } else {
            record->origin = remote ? PeerHost::Remote : PeerHost::Unknown;
        }
    }
    *account = record->origin == PeerHost::Local ? record->account : -1;
    return record->origin;
}

int QTPKTServerTransport::ClientsFrom(const QHostAddress& address) const
{
    return m_guard->countFrom(address);
}

void QTPKTServerTransport::AcceptPending()
{
    if (!m_acceptor)
        return;
    std::vector<AcceptThread::Accepted> burst;
    int failure = 0;
    m_acceptor->Take(&burst, AcceptsPerTurn, &failure);
    if (!burst.empty() && m_acceptFailing) {
        m_acceptFailing = false;
        m_guard->acceptResumed(m_failedAccepts, m_acceptFailingSince.elapsed());
        emit AcceptResumed();
    }
    for (const AcceptThread::Accepted& accepted : burst) {
        // A receiver may have stopped the server: the rest of the burst goes.
        if (!m_acceptor)
            ::close(accepted.descriptor);
        else
            AcceptOne(accepted);
    }
    if (!m_acceptor)
        return;
    if (failure != 0)
        OnAcceptFailure(failure);
    else if (m_acceptor->Waiting())
        QMetaObject::invokeMethod(this, &QTPKTServerTransport::AcceptPending, Qt::QueuedConnection);
}

void QTPKTServerTransport::AcceptOne(const AcceptThread::Accepted& accepted)
{
    const int descriptor = accepted.descriptor;
    const QHostAddress& address = accepted.address;
    const quint16 port = accepted.port;
    const qint64 account = accepted.account;
    // Refused peers cost no socket object: their descriptor goes at once.
    ListenerGuard::Standing standing = ListenerGuard::Standing::Ordinary;
    const ListenerGuard::Verdict verdict = m_guard->admit(address, port, account, &standing);
    if (verdict != ListenerGuard::Verdict::Admitted) {
        ::close(descriptor);
        const QString text = address.toString();
        switch (verdict) {
        case ListenerGuard::Verdict::Total: emit ClientRefused(text, port); break;
        case ListenerGuard::Verdict::PerSource: emit ClientRefusedPerAddress(text, port); break;
        case ListenerGuard::Verdict::PerNetwork: emit ClientRefusedPerNetwork(text, port); break;
        default: emit ClientRefusedNetwork(text, port); break;
        }
        return;
    }
    auto* client = new QTcpSocket(this);
    if (!client->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        m_guard->release(address, standing);
        delete client;
        return;
    }
    connect(client, &QTcpSocket::disconnected, this, [this, client] { TCPClientDisconnected(client); });
    connect(client, &QTcpSocket::readyRead, this, [this, client] { TCPClientDataReceived(client); });
    connect(client, &QTcpSocket::bytesWritten, this,
            [this, client](qint64 written) { TCPClientDataSent(client, written); });
    connect(client, &QIODevice::aboutToClose, this, [this, client] { KeepUnread(client); });
    // Whoever asks a client to disconnect (a server's silence or expiry rule), the close ends.
    connect(client, &QAbstractSocket::stateChanged, this, [this, client](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ClosingState)
            DrainBeforeClose(client);
    });

    auto* record = new ClientRecord;
    record->socket = client;
    record->source = address;
    record->standing = standing;
    record->account = account;
    if (account >= 0) {
        record->origin = PeerHost::Local;
        record->originAsked = true;
    }
    // Bounded work per turn needs bounded reading too: the rest waits in the kernel.
    client->setReadBufferSize(SocketBufferBytes);
    // Qt keeps a used buffer block for each socket (16 KB to read, 32 KB to write): thousands
    // of GUIs each took 48 KB of fresh heap, and its page faults, for a ping of a few bytes.
    auto* io = static_cast<QIODevicePrivate*>(QObjectPrivate::get(client));
    io->buffer.setChunkSize(SocketReadChunkBytes);
    io->writeBuffer.setChunkSize(SocketWriteChunkBytes);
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

void QTPKTServerTransport::OnAcceptFailure(int error)
{
    const bool resource = IsResourceError(error);
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        ++m_acceptFailEpisodes;
        m_failedAccepts = 0;
        m_acceptFailingSince.start();
        const QString text = QString::fromLocal8Bit(std::strerror(error));
        m_guard->acceptFailed(text, ResumeAfterMs, resource);
        emit AcceptFailed(text, resource);
    } else if (resource) {
        ShedPending();
    }
    ++m_failedAccepts;
    // The accepting thread paused itself: the waiting peer would fail it again at once.
    m_resumeTimer->start();
}

void QTPKTServerTransport::ShedPending()
{
    if (m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
    }
    const int listening = int(socketDescriptor());
    for (int i = 0; i < AcceptsPerTurn; ++i) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        ::close(fd);
    }
    m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void QTPKTServerTransport::ResumeAccepting()
{
    if (!m_acceptor)
        return;
    if (m_spare < 0)
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_acceptor->Resume();
}

void QTPKTServerTransport::StopAccepting()
{
    m_resumeTimer->stop();
    m_acceptor.reset();
    if (m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
    }
}

void QTPKTServerTransport::TCPClientDisconnected(QTcpSocket* client)
{
    // What a peer sent before it went (a GUI's farewell, its last commands) is delivered before
    // its end is told, whole: the rest it can have is bounded by the buffers it filled.
    if (client->error() == QAbstractSocket::RemoteHostClosedError)
        DeliverRest(client);
    Forget(client);
}

void QTPKTServerTransport::KeepUnread(QTcpSocket* client)
{
    // Qt drops its read buffer on close, and a failed write closes the socket.
    ClientRecord* record = RecordOf(client);
    if (record && client->bytesAvailable() > 0)
        record->received.append(client->readAll());
}

void QTPKTServerTransport::DeliverRest(QTcpSocket* client)
{
    ClientRecord* record = RecordOf(client);
    if (!record)
        return;
    if (m_raw)
        DeliverRaw(client, record);
    else
        DeliverPackets(client, false);
}

void QTPKTServerTransport::TCPClientDataReceived(QTcpSocket* client)
{
    ClientRecord* record = RecordOf(client);
    if (!record || record->resumeQueued)
        return;
    if (m_raw)
        DeliverRaw(client, record);
    else
        DeliverPackets(client);
}

void QTPKTServerTransport::DeliverRaw(QTcpSocket* client, ClientRecord* record)
{
    record->received.append(client->readAll());
    const QByteArray bytes = record->received;
    record->received.clear();
    if (!bytes.isEmpty())
        emit DataReceived(client, bytes);
}

void QTPKTServerTransport::DeliverPackets(QTcpSocket* client, bool perTurn)
{
    ClientRecord* record = RecordOf(client);
    int delivered = 0;
    while (record) {
        QByteArray payload;
        const TPKTFrame::CutResult result = TPKTFrame::CutAt(record->received, record->consumed, payload);
        if (result == TPKTFrame::CutResult::Incomplete) {
            // Delivered bytes leave the buffer once per read, not once per packet: a flood of
            // small packets would otherwise move the whole read-ahead for each of them.
            QByteArray& received = record->received;
            received.remove(0, record->consumed);
            record->consumed = 0;
            // ReadAheadBytes holds any frame: more bytes may still wait in the socket.
            if (client->bytesAvailable() <= 0) {
                // A client with nothing half-read holds no buffer: many quiet clients cost nothing.
                if (received.isEmpty())
                    received.clear();
                return;
            }
            // Only what is there (a full read-ahead per small packet of thousands of clients
            // fragments the heap for good), straight into the buffer, which grows by doubling
            // up to the read-ahead and never past it (QByteArray's own growth would take twice).
            const int size = received.size();
            const int count = int(qMin(client->bytesAvailable(), qint64(ReadAheadBytes - size)));
            if (count <= 0)
                return;
            if (size + count > received.capacity())
                received.reserve(qMin(int(ReadAheadBytes), qMax(size + count, 2 * received.capacity())));
            received.resize(size + count);
            const qint64 got = client->read(received.data() + size, count);
            received.resize(size + int(qMax<qint64>(got, 0)));
            continue;
        }
        if (result == TPKTFrame::CutResult::BadLength) {
            DropBrokenClient(client, TPKTFrame::Length(record->received.mid(record->consumed, TPKTFrame::HeadSize)));
            return;
        }
        emit DataReceived(client, payload);
        // Receivers may close the client; its record is gone then.
        record = RecordOf(client);
        if (record && perTurn && m_maxPacketsPerTurn > 0 && ++delivered >= m_maxPacketsPerTurn) {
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

void QTPKTServerTransport::DrainBeforeClose(QTcpSocket* client)
{
    // Qt closes only once its buffer is empty and stops reading meanwhile: a peer that never
    // reads kept the connection, its slot and its output for good, and was never counted.
    QPointer<QTcpSocket> guard(client);
    const int drainMs = m_closeDrainMs;
    QTimer::singleShot(drainMs, this, [this, guard, drainMs] {
        ClientRecord* record = guard ? RecordOf(guard) : nullptr;
        if (!record || record->overflowed || guard->state() != QAbstractSocket::ClosingState)
            return;
        const qint64 waiting = guard->bytesToWrite();
        m_guard->log(
            1,
            OnePass(QStringLiteral("%1: connection from %2:%3 closed: it reads nothing, %4 bytes waiting to be sent"
                                   " (%5 ms after it was asked to close)"),
                    m_guard->name(), guard->peerAddress().toString(), guard->peerPort(), waiting, drainMs));
        emit ClientOverflowed(guard->peerAddress().toString(), guard->peerPort(), waiting);
        CloseOverflowed(guard);
    });
}

void QTPKTServerTransport::TCPClientDataSent(QTcpSocket* client, qlonglong written)
{
    ClientRecord* record = RecordOf(client);
    if (!record)
        return;
    SyncQueued(record);
    const qint64 skipped = qMin(written, record->unreported);
    record->unreported -= skipped;
    written -= skipped;
    if (written <= 0 || record->sent.isEmpty())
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
    m_guard->release(record->source, record->standing);
    m_queuedTotal -= record->queued;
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
    m_guard->peerLog(ZEDI_LOG_SITE, 1, QStringLiteral("TPKT server: frame length %1 from %2:%3, connection closed")
                                           .arg(length)
                                           .arg(client->peerAddress().toString())
                                           .arg(client->peerPort()));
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
