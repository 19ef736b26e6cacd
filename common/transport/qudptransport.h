#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QUdpSocket>

#include <atomic>
#include <functional>

#include "alarm/raisedalarm.h"

// The transport's signals carry addresses; queued receivers (and QVariant) need the type known.
Q_DECLARE_METATYPE(QHostAddress)

// Datagram endpoint of every program: binds a unicast address or joins a multicast group,
// sends single datagrams anywhere and delivers every received datagram with its sender.
// A one-second watchdog drains the socket (so a missed ready-read costs at most a second)
// and warns about a socket that has lost its binding; it does not rebind a socket that was
// bound. A unicast bind that fails (the port held by another program, an address not yet
// there) is tried again at each watchdog tick until it works or the transport is closed:
// one alarm line, then one line when bound; the alarm stands on the process's alarm board
// while the bind waits.
// Lives on the thread that created it.
class QUDPTransport : public QUdpSocket
{
    Q_OBJECT
public:
    // Datagrams handled in one turn of the event loop: a flood on one socket leaves the
    // program's other sockets and timers their turn (the rest waits for the next turn).
    static constexpr int MaxDatagramsPerTurn = 64;
    using LogFunction = std::function<void(int level, const QString& line)>;

    explicit QUDPTransport(QObject* parent = nullptr);
    ~QUDPTransport() override;

    // Names the transport's lines ("P7S", "SNMP bridge"...) and where they go (else qWarning).
    void SetLog(const QString& name, LogFunction log);
    // A failed bind waits for its next try.
    bool BindPending() const { return m_bindPending; }

    // Stores address and port and opens the transport; a multicast address is joined
    // instead of bound. With port 0 the port the system chose is stored.
    bool Bind(const QHostAddress& address, quint16 port);
    // Opens (bind or join) or closes (disconnect or leave) with the stored address and port.
    bool SetActive(bool open);
    // One datagram; false, and no DataSent, when the write fails or the bind still waits.
    bool Send(const QByteArray& data, const QHostAddress& address, quint16 port);
    // Releases the socket: true when it was connected, false when it was only bound.
    bool Close();

    // IPv4 224.0.0.0 to 239.255.255.255, or IPv6 with first byte 0xFF.
    static bool IsMulticast(const QHostAddress& address);

signals:
    void DataReceived(QByteArray data, QHostAddress Addr, ushort Port);
    void DataSent(QByteArray data, QHostAddress Addr, ushort Port);
    // A failed bind was tried again and worked.
    void BindResumed();

public slots:
    void UDPDataReceived();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool OpenMulticast();
    bool CloseMulticast();
    void Log(int level, const QString& line);
    QString Endpoint() const;

    int m_watchdogId = 0;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_multicast = false;
    bool m_bindPending = false;
    QString m_name = QStringLiteral("UDP");
    LogFunction m_log;
    RaisedAlarm m_bindAlarm{QStringLiteral("UDP bind")};

    // Set when any transport of the process leaves its group, cleared by the next multicast open.
    static std::atomic<bool> s_leftGroup;
};
