#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

// Dialling side of the TPKT-framed TCP links: connects to one server, frames outgoing
// packets, cuts the incoming stream into packets and reports connect, disconnect, received
// and sent packets. In raw mode bytes pass unframed. It never redials on its own except
// after connecting to itself; redial timing belongs to the owner. A server on loopback is
// trusted only when the kernel names root or this program's own account as the owner of its
// socket: any local account could otherwise take a service's port while the service is down
// and be spoken to in its place; such a connection is reset and reported as a failed dial.
// Lives on the thread that created it; nothing is locked.
class QTPKTClientTransport : public QTcpSocket
{
    Q_OBJECT
public:
    explicit QTPKTClientTransport(QObject* parent = nullptr);
    ~QTPKTClientTransport() override;

    // Local end bound before the next dial; the any-address with port 0 means no bind.
    void SetLocalAddress(const QHostAddress& address, quint16 port);
    // True (and nothing changes) while connected; otherwise stores the server and mode,
    // clears the buffers, dials unless the socket is busy and returns false: the outcome
    // arrives as ServerConnected or ServerDisconnected.
    bool Connect(const QHostAddress& address, quint16 port, bool raw);
    // Dials the stored server again; without force, true (and nothing changes) while connected.
    bool Reconnect(bool force);
    // One packet; false while not connected, when the payload does not fit a frame,
    // or when the socket refuses the write.
    bool Send(const QByteArray& payload);
    // Hands what was sent to the kernel now: Qt writes only when the event loop runs, and a
    // program busy after sending (a GUI building its window once the link is up) would hold
    // back a packet a server waits for, such as the PING that must register within its time.
    // A failed write is reported from the event loop, as without it; false when not connected.
    bool Flush();
    // abort: drops the connection and unsent bytes at once, true. Otherwise disconnects after
    // the pending bytes are written and returns whether the socket was connected; a dial in
    // progress is abandoned.
    bool Close(bool abort);
    // Up and checked not to be a connection to itself.
    bool IsConnected() const { return m_connected; }

signals:
    void ServerConnected();
    // The connection went down or the dial failed; ping_timeout is always false here.
    void ServerDisconnected(bool ping_timeout);
    void ServerDataReceived(QByteArray data);
    void ServerDataSent(QByteArray data);

private slots:
    void TCPServerConnected();
    void TCPServerDisconnected();
    void TCPServerDataReceived();
    void TCPServerDataSent(qlonglong written);
    void TCPServerError(QAbstractSocket::SocketError socketError);

private:
    void Dial();
    bool IsConnectedToItself() const;
    void RetryAfterSelfConnection();
    // Drops the connection with a reset: an orderly close of a connection to itself would
    // leave the port in TIME_WAIT, where no server can bind it for a minute.
    void Reset();
    // 1 the server's socket is owned by root or this account, 0 by another, -1 not known yet.
    int LocalServerTrusted();
    void CheckLocalServer();
    void BecomeConnected();
    void DropBrokenStream(int length);

    bool m_raw = false;
    QByteArray m_received;   // bytes read and not yet removed
    int m_consumed = 0;      // how many of them were already delivered
    // Frames written and not yet reported as sent; only while ServerDataSent has a receiver
    // (the socket's buffer holds the bytes anyway). Bytes written while nobody listened go
    // before them and are only counted.
    QByteArray m_sent;
    qint64 m_unreported = 0;
    int m_ownerChecks = 0;    // looks at a loopback server's owner so far
    bool m_refusalTold = false;
    qint64 m_written = 0;    // reported bytes that do not yet complete the first sent frame
    QHostAddress m_serverAddress;
    quint16 m_serverPort = 0;
    QHostAddress m_localAddress;
    quint16 m_localPort = 0;
    bool m_connected = false;
    bool m_flushing = false;       // inside Flush: a disconnection is reported later
    bool m_reportPending = false;  // a disconnection found by Flush waits for its report
    quint64 m_dials = 0;           // tells a later dial from the one whose report waits
};
