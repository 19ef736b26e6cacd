#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QVector>

#include <vector>

class HeapReturn;
class ListenerGuard;
class QSocketNotifier;
class QTcpSocket;
class QTimer;

// Listening side of the TPKT-framed TCP links: cuts each client's stream into packets, frames
// outgoing packets and reports connects, disconnects, received and sent packets. In raw mode
// bytes pass unframed. Bounded by default: its ListenerGuard decides at accept who may stay
// (caps per address, per network and in total, a reserve for loopback and reserved hosts);
// output queued to a client that does not read is capped, then the client is closed; one
// client's packets are delivered a few at a time and read a little ahead only. Accepting is
// its own: a full descriptor table pauses it for a while (reported once) instead of waking
// the event loop for ever.
// Lives on the thread that created it; nothing is locked.
class QTPKTServerTransport : public QTcpServer
{
    Q_OBJECT
public:
    enum Defaults {
        DefaultMaxQueuedBytes = 1024 * 1024,
        DefaultMaxPacketsPerTurn = 32,
        ReadAheadBytes = 128 * 1024,
        ResumeAfterMs = 1000
    };

    explicit QTPKTServerTransport(QObject* parent = nullptr);
    ~QTPKTServerTransport() override;

    // Sets the raw flag (also when already listening); false when already listening.
    bool Listen(const QHostAddress& address, quint16 port, bool raw);
    // One packet to one client; false when the client is not ours, the payload does not
    // fit a frame, or the socket refuses the write.
    bool Send(QTcpSocket* client, const QByteArray& payload);
    // Sends to every client in table order; true when there was at least one client.
    bool SendToAll(const QByteArray& payload);
    // Asks every client to disconnect, forgets them all and stops listening.
    // Does nothing and returns false when not listening.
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
    // At most this many packets of one client delivered before the other clients and the
    // event loop get their turn (0: no limit).
    void SetMaxPacketsPerTurn(int max) { m_maxPacketsPerTurn = max; }

    int ClientCount() const { return m_count; }
    // Null for a free slot or an index outside the table.
    QTcpSocket* ClientAt(int index) const;
    QTcpSocket* FindClient(const QHostAddress& address, quint16 port) const;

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
    // A client closed because more than MaxQueuedBytes waited to be sent to it.
    void ClientOverflowed(QString address, quint16 port, qint64 queued);
    // Accepting failed (errno text); for running out of descriptors or memory resource is
    // true. Once per failure: accepting is tried again every ResumeAfterMs, and AcceptResumed
    // follows the next connection accepted.
    void AcceptFailed(QString error, bool resource);
    void AcceptResumed();

private:
    void AcceptPending();
    void AcceptOne(int descriptor, const QHostAddress& address, quint16 port);
    void OnAcceptFailure(int error);
    // Under lasting exhaustion the waiting peers are closed at once rather than left hanging:
    // the spare descriptor makes room to accept each of them.
    void ShedPending();
    void ResumeAccepting();
    void StopAccepting();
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
        QByteArray sent;          // frames written and not yet reported as sent
        QTcpSocket* socket = nullptr;
        qint64 written = 0;       // reported bytes that do not yet complete the first sent frame
        QHostAddress source;      // the peer address the guard counts
        bool resumeQueued = false; // packets left for a later turn
        bool overflowed = false;  // closing for too much queued output
    };

    // Hands over at most m_maxPacketsPerTurn packets, then queues the rest for a later turn.
    void DeliverPackets(QTcpSocket* client);
    void CloseOverflowed(QTcpSocket* client);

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
    int m_maxPacketsPerTurn = DefaultMaxPacketsPerTurn;
    ListenerGuard* m_guard = nullptr;
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer* m_resumeTimer = nullptr;
    int m_spare = -1;
    bool m_acceptFailing = false;
    HeapReturn* m_heapReturn = nullptr;
};
