/*
 * Opens a UDP socket by unicast bind or multicast join, sends and receives datagrams on it, and
 * runs a periodic tick that backs both up. Opening stores the address and port first, and the
 * later steps, retries included, work from those stored values. A failed unicast bind sets a
 * pending flag that blocks sending and makes the tick try the bind again; a success or a close
 * clears the flag and its alarm together. Reads run through one bounded loop, entered from the
 * socket's ready signal and from the tick.
 */
#include "transport/qudptransport.h"

#include "log/onepassargs.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimerEvent>

std::atomic<bool> QUDPTransport::s_leftGroup{false};

namespace {

// Also the interval between bind retries, which the alarm text quotes.
constexpr int WatchdogPeriodMs = 1000;

} // namespace

QUDPTransport::QUDPTransport(QObject* parent)
    : QUdpSocket(parent)
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    m_watchdogId = startTimer(WatchdogPeriodMs, Qt::CoarseTimer);
    connect(this, &QUdpSocket::readyRead, this, &QUDPTransport::UDPDataReceived);
}

QUDPTransport::~QUDPTransport()
{
    if (m_watchdogId)
        killTimer(m_watchdogId);
}

void QUDPTransport::SetLog(const QString& name, LogFunction log)
{
    m_name = name;
    m_log = std::move(log);
}

void QUDPTransport::Log(int level, const QString& line)
{
    if (m_log)
        m_log(level, line);
    else
        qWarning().noquote() << line;
}

QString QUDPTransport::Endpoint() const
{
    return OnePass(QStringLiteral("%1:%2"), m_address.toString(), m_port);
}

bool QUDPTransport::Bind(const QHostAddress& address, quint16 port)
{
    m_address = address;
    m_port = port;
    m_multicast = IsMulticast(address);
    return SetActive(true);
}

// Reopening after a close uses the stored address and port. Closing a unicast socket also gives up
// a waiting bind and reports success.
bool QUDPTransport::SetActive(bool open)
{
    bool result;
    if (!m_multicast) {
        if (open) {
            result = bind(m_address, m_port);
            // The pending flag keeps repeated failing calls to one alarm. The state test leaves
            // out a bind refused because the socket is already bound: that one still returns false
            // but starts no retry.
            if (!result && !m_bindPending && state() == UnconnectedState) {
                // A receiver that is not bound hears nothing: tried again at each tick.
                m_bindPending = true;
                const QString text = OnePass(QStringLiteral("%1 cannot bind %2 (%3); trying again every %4 ms"), m_name,
                                             Endpoint(), errorString(), WatchdogPeriodMs);
                Log(0, QStringLiteral("ALARM: ") + text);
                m_bindAlarm.Raise(text);
            } else if (result) {
                m_bindPending = false;
                m_bindAlarm.Clear();
            }
        } else {
            m_bindPending = false;
            m_bindAlarm.Clear();
            disconnectFromHost();
            result = true;
        }
    } else {
        qDebug().noquote() << OnePass(QStringLiteral("TRY JOIN MULTICAST [%3+%4] -> [%1:%2]"), m_address.toString(),
                                      m_port, open ? 1 : 0, m_multicast ? 1 : 0);
        result = open ? OpenMulticast() : CloseMulticast();
    }
    // After a failed bind localPort() is 0 too, so the port stays 0 until a retry succeeds and
    // fills it in.
    if (open && m_port == 0)
        m_port = localPort();
    return result;
}

bool QUDPTransport::OpenMulticast()
{
    // exchange reads and clears the flag in one atomic step, so a single leave causes a single
    // disconnect, made by whichever transport opens next.
    if (s_leftGroup.exchange(false)) {
        qDebug().noquote() << OnePass(QStringLiteral("DISCONNECT FROM HOST [%1:%2]"), m_address.toString(), m_port);
        disconnectFromHost();
    }
    // A failed bind is only logged; the result comes from the join, which needs a bound socket.
    if (!bind(QHostAddress(QHostAddress::AnyIPv4), m_port, ShareAddress | ReuseAddressHint))
        qWarning().noquote() << QStringLiteral("BIND IPv4 %1 [%2]").arg(QStringLiteral("FAIL"), errorString());
    const bool joined = joinMulticastGroup(m_address);
    if (!joined)
        qWarning().noquote() << QStringLiteral("JOIN MULTICAST IPv4 %1 [%2]").arg(QStringLiteral("FAIL"), errorString());
    return joined;
}

bool QUDPTransport::CloseMulticast()
{
    s_leftGroup = true;
    qDebug().noquote() << OnePass(QStringLiteral("LEAVE MULTICAST GROUP & DISCONNECT FROM HOST [%1:%2]"),
                                  m_address.toString(), m_port);
    // Leaving comes before the disconnect because it needs the socket still bound.
    const bool left = leaveMulticastGroup(m_address);
    if (!left)
        qWarning().noquote() << QStringLiteral("LEAVE MULTICAST GROUP %1 [%2]").arg(QStringLiteral("FAIL"), errorString());
    disconnectFromHost();
    return left;
}

bool QUDPTransport::Send(const QByteArray& data, const QHostAddress& address, quint16 port)
{
    // Qt would bind a waiting socket to a port of the system's choosing, and the retry would
    // then never get its own.
    if (m_bindPending)
        return false;
    // The socket stays unconnected; the peer fields only name the last destination.
    setPeerAddress(address);
    setPeerPort(port);
    // A failed write returns -1, which matches no size; an empty payload that is sent returns 0
    // and counts as sent.
    if (writeDatagram(data, address, port) != data.size())
        return false;
    emit DataSent(data, address, port);
    return true;
}

bool QUDPTransport::Close()
{
    m_bindPending = false;
    m_bindAlarm.Clear();
    if (state() == ConnectedState) {
        disconnectFromHost();
        return true;
    }
    abort();
    return false;
}

bool QUDPTransport::IsMulticast(const QHostAddress& address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: {
        const quint32 firstByte = address.toIPv4Address() >> 24;
        return firstByte >= 224 && firstByte <= 239;
    }
    case QAbstractSocket::IPv6Protocol:
        return address.toIPv6Address()[0] == 0xFF;
    default:
        return false;
    }
}

void QUDPTransport::UDPDataReceived()
{
    // A receiver of DataReceived may delete this transport, so the loop tests the pointer before
    // it touches any member again.
    QPointer<QUDPTransport> alive(this);
    // Reading re-arms the socket's notifier, which fires again in the next turn while more wait.
    for (int n = 0; n < MaxDatagramsPerTurn && alive && (state() == BoundState || state() == ConnectedState)
                    && hasPendingDatagrams();
         ++n) {
        const QNetworkDatagram datagram = receiveDatagram();
        if (datagram.isValid())
            emit DataReceived(datagram.data(), datagram.senderAddress(), ushort(datagram.senderPort()));
    }
}

void QUDPTransport::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_watchdogId) {
        QUdpSocket::timerEvent(event);
        return;
    }
    // A retry that fails stays silent, as the alarm already stands. Either way the tick ends here.
    if (m_bindPending && state() == UnconnectedState) {
        if (bind(m_address, m_port)) {
            m_bindPending = false;
            m_bindAlarm.Clear();
            if (m_port == 0)
                m_port = localPort();
            Log(0, OnePass(QStringLiteral("%1 bound to %2"), m_name, Endpoint()));
            emit BindResumed();
        }
        return;
    }
    // Port 0 here means that no open has yet settled on a port, so there is nothing to watch.
    if (m_port == 0)
        return;
    if (state() == UnconnectedState) {
        // An IPv6 address may carry a numeric scope ("fe80::1%1"): filled in one pass.
        qWarning().noquote() << OnePass(QStringLiteral("UDPWD mport %1 maddr %2 laddr %3 lport %4"), m_port,
                                        m_address.toString(), localAddress().toString(), localPort());
    }
    UDPDataReceived();
}
