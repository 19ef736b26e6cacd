#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QUdpSocket>

#include <atomic>

// The transport's signals carry addresses; queued receivers (and QVariant) need the type known.
Q_DECLARE_METATYPE(QHostAddress)

// Datagram endpoint of every program: binds a unicast address or joins a multicast group,
// sends single datagrams anywhere and delivers every received datagram with its sender.
// A one-second watchdog drains the socket (so a missed ready-read costs at most a second)
// and warns about a socket that has lost its binding; it does not rebind.
// Lives on the thread that created it.
class QUDPTransport : public QUdpSocket
{
    Q_OBJECT
public:
    // Datagrams handled in one turn of the event loop: a flood on one socket leaves the
    // program's other sockets and timers their turn (the rest waits for the next turn).
    static constexpr int MaxDatagramsPerTurn = 64;

    explicit QUDPTransport(QObject* parent = nullptr);
    ~QUDPTransport() override;

    // Stores address and port and opens the transport; a multicast address is joined
    // instead of bound. With port 0 the port the system chose is stored.
    bool Bind(const QHostAddress& address, quint16 port);
    // Opens (bind or join) or closes (disconnect or leave) with the stored address and port.
    bool SetActive(bool open);
    // One datagram; false, and no DataSent, when the write fails.
    bool Send(const QByteArray& data, const QHostAddress& address, quint16 port);
    // Releases the socket: true when it was connected, false when it was only bound.
    bool Close();

    // IPv4 224.0.0.0 to 239.255.255.255, or IPv6 with first byte 0xFF.
    static bool IsMulticast(const QHostAddress& address);

signals:
    void DataReceived(QByteArray data, QHostAddress Addr, ushort Port);
    void DataSent(QByteArray data, QHostAddress Addr, ushort Port);

public slots:
    void UDPDataReceived();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool OpenMulticast();
    bool CloseMulticast();

    int m_watchdogId = 0;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_multicast = false;

    // Set when any transport of the process leaves its group, cleared by the next multicast open.
    static std::atomic<bool> s_leftGroup;
};
