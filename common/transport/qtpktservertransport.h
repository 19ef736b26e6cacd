#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QVector>

#include <memory>
#include <vector>

#include "transport/acceptthread.h"
#include "transport/listenerguard.h"

class HeapReturn;
class QTcpSocket;
class QTimer;

// Listening side of the TPKT-framed TCP links: cuts each client's stream into packets, frames
// outgoing packets and reports connects, disconnects, received and sent packets. In raw mode
// bytes pass unframed. Bounded by default: its ListenerGuard decides at accept who may stay
// (caps per address, per network and in total, a reserve for the host's own programs and the
// reserved hosts); output queued to a client that does not read is capped per client and for
// the whole listener, then the client with the most waiting is closed; queued output is held
// once, in the socket's own buffer; one client's packets are delivered a few at a time and
// read a little ahead only. A client asked to disconnect while output waits for it (a graceful
// close) is aborted once that output has not gone within CloseDrainMs: a peer that reads nothing
// would hold it closing for ever. Accepting is its own, on a thread of its own (AcceptThread,
// which also asks who owns each loopback peer): a full descriptor table pauses it for a while
// (reported once) instead of waking the event loop for ever. A listen that fails (the port held
// by another program, an address not yet there) is tried again every second.
// Lives on the thread that created it; only the accepted connections are handed across.
class QTPKTServerTransport : public QTcpServer
{
    Q_OBJECT
public:
    enum Defaults {
        DefaultMaxQueuedBytes = 1024 * 1024,
        DefaultMaxQueuedTotal = 32 * 1024 * 1024,
        DefaultMaxPacketsPerTurn = 32,
        ReadAheadBytes = 128 * 1024,
        // What the socket itself reads ahead of the transport's buffer.
        SocketBufferBytes = 32 * 1024,
        // The blocks Qt's read and write buffers keep for each socket once used; a larger read
        // or write takes a block of its size, let go after.
        SocketReadChunkBytes = 1024,
        SocketWriteChunkBytes = 1024,
        ResumeAfterMs = 1000,
        ListenRetryMs = 1000,
        // How often a listen that keeps failing is told again (ListenFailed, the alarm line).
        ListenAlarmRepeatMs = 10000,
        // How long a client asked to disconnect may take to read what still waits for it.
        CloseDrainMs = 5000
    };

    explicit QTPKTServerTransport(QObject* parent = nullptr);
    ~QTPKTServerTransport() override;

    // Sets the raw flag (also when already listening); false when already listening. A listen
    // that fails returns false and, unless SetRetryListen(false), is tried again every
    // ListenRetryMs until it works (ListenFailed once, then ListenResumed), another Listen or
    // CloseAll.
    bool Listen(const QHostAddress& address, quint16 port, bool raw);
    void SetRetryListen(bool retry);
    // A failed listen waits for its next try.
    bool ListenPending() const;
    // One packet to one client; false when the client is not ours, the payload does not
    // fit a frame, or the socket refuses the write.
    bool Send(QTcpSocket* client, const QByteArray& payload);
    // Sends to every client in table order; true when there was at least one client.
    bool SendToAll(const QByteArray& payload);
    // Asks every client to disconnect, forgets them all and stops listening; a listen still
    // being tried again is given up. Returns false when it was not listening.
    bool CloseAll();

    // Who may connect; the server names its log and sets its own networks and caps here.
    ListenerGuard* Guard() const { return m_guard; }
    // Shorthands for the guard's caps (0: no limit): a client past one is closed when accepted
    // and reported by ClientRefused or ClientRefusedPerAddress.
    void SetMaxClients(int max);
    int MaxClients() const;
    void SetMaxPerAddress(int max);
    // Loopback peers and reserved hosts are accepted up to this many beyond MaxClients.
    void SetLoopbackReserve(int extra);
    int ClientsFrom(const QHostAddress& address) const;
    // At most this many bytes queued to one client (0: no limit); a client that does not read
    // and passes it is closed and reported by ClientOverflowed.
    void SetMaxQueuedBytes(qint64 bytes) { m_maxQueuedBytes = bytes; }
    // At most this many bytes queued to all clients together (0: no limit); past it the client
    // with the most waiting is closed and reported by ClientOverflowed.
    void SetMaxQueuedTotal(qint64 bytes) { m_maxQueuedTotal = bytes; }
    qint64 QueuedTotal() const { return m_queuedTotal; }
    // How long a client asked to disconnect may take to read what waits for it (CloseDrainMs).
    void SetCloseDrainMs(int ms) { m_closeDrainMs = ms; }
    // At most this many packets of one client delivered before the other clients and the
    // event loop get their turn (0: no limit).
    void SetMaxPacketsPerTurn(int max) { m_maxPacketsPerTurn = max; }

    int ClientCount() const { return m_count; }
    // Episodes of failed accepting since the start, and the failed tries of the last one.
    int AcceptFailEpisodes() const { return m_acceptFailEpisodes; }
    int FailedAccepts() const { return m_failedAccepts; }
    // Null for a free slot or an index outside the table.
    QTcpSocket* ClientAt(int index) const;
    QTcpSocket* FindClient(const QHostAddress& address, quint16 port) const;
    // The account (uid) that owns a loopback client's socket as the kernel named it at accept;
    // -1 for a client from elsewhere, one whose owner was unknown, or no client of ours.
    qint64 PeerAccount(QTcpSocket* client) const;
    // Where the other end of a client's connection is: on another host, or on this one (any of
    // its addresses, loopback or not) with the account that owns it, asked of the kernel when
    // first needed and kept; Unknown when the kernel could not tell (or no client of ours).
    enum class PeerHost { Remote, Local, Unknown };
    PeerHost PeerOrigin(QTcpSocket* client, qint64* account);

signals:
    void ClientConnected(QTcpSocket* client);
    // Emitted before the client is forgotten: the pointer is valid while receivers run.
    void ClientDisconnected(QTcpSocket* client);
    void DataReceived(QTcpSocket* client, QByteArray data);
    void DataSent(QTcpSocket* client, QByteArray data);
    // A connection closed at once because MaxClients were connected.
    void ClientRefused(QString address, quint16 port);
    // A connection refused because MaxPerAddress clients of that address were connected.
    void ClientRefusedPerAddress(QString address, quint16 port);
    // A connection refused because its source network (/24, /64) held its share of clients.
    void ClientRefusedPerNetwork(QString address, quint16 port);
    // A connection refused because its address is outside the guard's allowed networks.
    void ClientRefusedNetwork(QString address, quint16 port);
    // A client closed because more than MaxQueuedBytes (or its share of MaxQueuedTotal) waited
    // to be sent to it, or because what waited had not gone CloseDrainMs after it was asked to
    // disconnect.
    void ClientOverflowed(QString address, quint16 port, qint64 queued);
    // Accepting failed (errno text); for running out of descriptors or memory resource is
    // true. Once per episode: accepting is tried again every ResumeAfterMs, and AcceptResumed
    // follows the next connection accepted (FailedAccepts then counts the episode's tries).
    void AcceptFailed(QString error, bool resource);
    void AcceptResumed();
    // Listening failed (Qt's error text); again every ListenAlarmRepeatMs while it fails, and
    // ListenResumed once it listens: a listener that is missing is an alarm for as long as it is.
    void ListenFailed(QString error);
    void ListenResumed();

private:
    void AcceptPending();
    void AcceptOne(const AcceptThread::Accepted& accepted);
    void OnAcceptFailure(int error);
    // Under lasting exhaustion the waiting peers are closed at once rather than left hanging:
    // the spare descriptor makes room to accept each of them.
    void ShedPending();
    void ResumeAccepting();
    void StopAccepting();
    bool StartListening();
    void RetryListen();
    QString ListenEndpoint() const;
    // Each socket's signals reach these through a lambda that names the socket: sender() walks
    // every connection made to this object, thousands with many clients.
    void TCPClientDisconnected(QTcpSocket* client);
    void TCPClientDataReceived(QTcpSocket* client);
    void TCPClientDataSent(QTcpSocket* client, qlonglong written);

private:
    struct ClientRecord
    {
        QByteArray received;      // bytes read from the socket; those before `consumed` are delivered
        int consumed = 0;
        // Frames written and not yet reported as sent; kept only when DataSent has a receiver
        // (the socket's buffer holds the bytes anyway). Bytes written while nobody listened
        // go before them and are only counted.
        QByteArray sent;
        qint64 unreported = 0;
        QTcpSocket* socket = nullptr;
        qint64 written = 0;       // reported bytes that do not yet complete the first sent frame
        qint64 queued = 0;        // what the socket's buffer held when last looked at
        QHostAddress source;      // the peer address the guard counts
        ListenerGuard::Standing standing = ListenerGuard::Standing::Ordinary;
        qint64 account = -1;      // owner of a loopback peer's socket
        // PeerOrigin's answer once asked (a loopback peer's at accept).
        PeerHost origin = PeerHost::Unknown;
        bool originAsked = false;
        bool resumeQueued = false; // packets left for a later turn
        bool overflowed = false;  // closing for too much queued output
        bool flushQueued = false; // written this turn, handed to the kernel at its end
    };

    // Hands what this turn wrote to the kernel, one write for each client: Qt would switch
    // each socket's write notifier on and off again around every answer (two changes of the
    // epoll set and one more pass of the loop). A client with input not yet read is left to
    // the notifier: Qt reads before it writes there, and a write that fails (the peer gone)
    // aborts the socket with whatever it had not read.
    void FlushWritten();
    bool UnreadInput(QTcpSocket* client, const ClientRecord* record) const;
    // Hands over at most m_maxPacketsPerTurn packets, then queues the rest for a later turn.
    // perTurn false: all that is buffered, for a peer that has gone.
    void DeliverPackets(QTcpSocket* client, bool perTurn = true);
    void DeliverRest(QTcpSocket* client);
    // Raw mode: whatever has come, as one block.
    void DeliverRaw(QTcpSocket* client, ClientRecord* record);
    void KeepUnread(QTcpSocket* client);
    void CloseOverflowed(QTcpSocket* client);
    // A client asked to disconnect whose output still waits: aborted unless gone by then.
    void DrainBeforeClose(QTcpSocket* client);
    // Closes the client on the next turn (the sender may still be working with it) and takes
    // its output off the listener's total at once.
    void Overflow(ClientRecord* record, qint64 queued, const QString& why);
    // Brings the record's and the listener's queued counts to what the socket holds.
    void SyncQueued(ClientRecord* record);
    // The client with the most output waiting, or null.
    ClientRecord* LargestQueue() const;

    int IndexOf(const QTcpSocket* client) const;
    ClientRecord* RecordOf(const QTcpSocket* client) const;
    void Release(int index);
    // Reports a client as disconnected, then releases its record.
    void Forget(QTcpSocket* client);
    void DropBrokenClient(QTcpSocket* client, int length);

    bool m_raw = false;
    // A null entry is a free slot; the table never shrinks while listening.
    QVector<ClientRecord*> m_clients;
    // Slot of each client, and the free slots as a min-heap: both kept in constant or
    // logarithmic time, since thousands of clients may come and go.
    QHash<const QTcpSocket*, int> m_index;
    std::vector<int> m_freeSlots;
    int m_count = 0;
    qint64 m_maxQueuedBytes = DefaultMaxQueuedBytes;
    qint64 m_maxQueuedTotal = DefaultMaxQueuedTotal;
    qint64 m_queuedTotal = 0;
    int m_maxPacketsPerTurn = DefaultMaxPacketsPerTurn;
    int m_closeDrainMs = CloseDrainMs;
    ListenerGuard* m_guard = nullptr;
    std::unique_ptr<AcceptThread> m_acceptor;
    QTimer* m_resumeTimer = nullptr;
    int m_spare = -1;
    bool m_acceptFailing = false;
    int m_acceptFailEpisodes = 0;
    int m_failedAccepts = 0;
    QElapsedTimer m_acceptFailingSince;
    HeapReturn* m_heapReturn = nullptr;
    std::vector<QTcpSocket*> m_toFlush;
    bool m_flushPosted = false;
    // The listen being tried again.
    QTimer* m_listenTimer = nullptr;
    QHostAddress m_listenAddress;
    quint16 m_listenPort = 0;
    bool m_retryListen = true;
    bool m_listenFailing = false;
    QElapsedTimer m_listenDown;  // since the listen first failed
    QElapsedTimer m_listenAlarm; // since the alarm was last told
};
