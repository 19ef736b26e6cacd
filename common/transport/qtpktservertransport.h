#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QVector>

#include <vector>

class HeapReturn;
class QTcpSocket;

// Listening side of the TPKT-framed TCP links: accepts any number of clients, cuts each
// client's stream into packets, frames outgoing packets and reports connects, disconnects,
// received and sent packets. In raw mode bytes pass unframed.
// Lives on the thread that created it; nothing is locked.
class QTPKTServerTransport : public QTcpServer
{
    Q_OBJECT
public:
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

    // At most this many clients at once (0: no limit); the next one is closed when accepted
    // and reported by ClientRefused.
    void SetMaxClients(int max) { m_maxClients = max; }
    int MaxClients() const { return m_maxClients; }
    // At most this many clients from one address (0: no limit); refused like the above.
    void SetMaxPerAddress(int max) { m_maxPerAddress = max; }
    // Loopback peers (the host's own programs) are accepted up to this many beyond MaxClients.
    void SetLoopbackReserve(int extra) { m_loopbackReserve = extra; }
    // At most this many bytes queued to one client (0: no limit); a client that does not read
    // and passes it is closed and reported by ClientOverflowed.
    void SetMaxQueuedBytes(qint64 bytes) { m_maxQueuedBytes = bytes; }
    // At most this many packets of one client delivered before the other clients and the
    // event loop get their turn (0: no limit).
    void SetMaxPacketsPerTurn(int max) { m_maxPacketsPerTurn = max; }
    int ClientsFrom(const QHostAddress& address) const;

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
    // A client closed because more than MaxQueuedBytes waited to be sent to it.
    void ClientOverflowed(QString address, quint16 port, qint64 queued);
    // Accepting failed (errno text); for EMFILE/ENFILE resource is true. Accepting resumes
    // a second later.
    void AcceptFailed(QString error, bool resource);

private slots:
    void TCPClientConnected();

private:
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
        QString addressKey;       // the peer address counted in m_perAddress
        bool resumeQueued = false; // packets left for a later turn
        bool overflowed = false;  // closing for too much queued output
    };

    void OnAcceptError(QAbstractSocket::SocketError error);
    // Listens again a second later (again and again while no descriptor is free).
    void ScheduleResume();
    // Hands over at most m_maxPacketsPerTurn packets, then queues the rest for a later turn.
    void DeliverPackets(QTcpSocket* client);
    void CloseOverflowed(QTcpSocket* client);
    static QString AddressKey(const QHostAddress& address);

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
    int m_maxClients = 0;
    int m_maxPerAddress = 0;
    int m_loopbackReserve = 0;
    qint64 m_maxQueuedBytes = 0;
    int m_maxPacketsPerTurn = 0;
    QHash<QString, int> m_perAddress;
    HeapReturn* m_heapReturn = nullptr;
};
