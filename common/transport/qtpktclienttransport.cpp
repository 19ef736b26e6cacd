#include "transport/qtpktclienttransport.h"

#include "log/onepassargs.h"

#include "transport/localpeer.h"
#include "transport/peernetworks.h"
#include "transport/tpktframe.h"

#include <QDebug>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A dial to a free local port of the same host can end up connected to itself.
constexpr int SelfConnectionRetryMs = 50;
// The server's end of a loopback connection enters the kernel's table a moment after ours is
// up; it is looked for this often before the server counts as unknown.
constexpr int OwnerCheckMs = 20;
constexpr int OwnerChecks = 25;

bool IsAnyAddress(const QHostAddress& address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)
        || address == QHostAddress(QHostAddress::Any);
}

QString EndText(const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

QTPKTClientTransport::QTPKTClientTransport(QObject* parent)
    : QTcpSocket(parent)
{
    connect(this, &QTcpSocket::connected, this, &QTPKTClientTransport::TCPServerConnected);
    connect(this, &QTcpSocket::disconnected, this, &QTPKTClientTransport::TCPServerDisconnected);
    connect(this, &QTcpSocket::readyRead, this, &QTPKTClientTransport::TCPServerDataReceived);
    connect(this, &QTcpSocket::bytesWritten, this, &QTPKTClientTransport::TCPServerDataSent);
    connect(this, &QTcpSocket::errorOccurred, this, &QTPKTClientTransport::TCPServerError);
}

QTPKTClientTransport::~QTPKTClientTransport()
{
    // The socket's own destructor aborts the connection; by then this part of the object
    // is gone, so none of its slots may run.
    disconnect(this, &QTcpSocket::connected, this, &QTPKTClientTransport::TCPServerConnected);
    disconnect(this, &QTcpSocket::disconnected, this, &QTPKTClientTransport::TCPServerDisconnected);
    disconnect(this, &QTcpSocket::readyRead, this, &QTPKTClientTransport::TCPServerDataReceived);
    disconnect(this, &QTcpSocket::bytesWritten, this, &QTPKTClientTransport::TCPServerDataSent);
    disconnect(this, &QTcpSocket::errorOccurred, this, &QTPKTClientTransport::TCPServerError);
}

void QTPKTClientTransport::SetLocalAddress(const QHostAddress& address, quint16 port)
{
    m_localAddress = address;
    m_localPort = port;
}

bool QTPKTClientTransport::Connect(const QHostAddress& address, quint16 port, bool raw)
{
    if (m_connected)
        return true;
    m_serverAddress = address;
    m_serverPort = port;
    m_raw = raw;
    m_written = 0;
    m_received.clear();
    m_consumed = 0;
    m_sent.clear();
    m_unreported = 0;
    Dial();
    return false;
}

bool QTPKTClientTransport::Reconnect(bool force)
{
    if (!force && m_connected)
        return true;
    m_connected = false;
    Dial();
    return false;
}

bool QTPKTClientTransport::Send(const QByteArray& payload)
{
    if (!m_connected)
        return false;
    QByteArray bytes;
    if (m_raw) {
        bytes = payload;
    } else if (!TPKTFrame::Encode(payload, bytes)) {
        qWarning().noquote() << QStringLiteral("TPKT client: payload of %1 bytes does not fit a frame, not sent to %2")
                                    .arg(payload.size()).arg(EndText(peerAddress(), peerPort()));
        return false;
    }
    // Kept once kept until reported, so that the reports stay in order.
    const bool keep = !m_sent.isEmpty() || isSignalConnected(QMetaMethod::fromSignal(&QTPKTClientTransport::ServerDataSent));
    if (keep)
        m_sent.append(bytes);
    else
        m_unreported += bytes.size();
    if (write(bytes) != bytes.size()) {
        // A refused write must not be reported as sent later on.
        if (keep)
            m_sent.chop(bytes.size());
        else
            m_unreported -= bytes.size();
        return false;
    }
    return true;
}

bool QTPKTClientTransport::Flush()
{
    if (!m_connected)
        return false;
    QPointer<QTPKTClientTransport> alive(this);
    m_flushing = true;
    QTcpSocket::flush();
    if (!alive)
        return false;
    m_flushing = false;
    if (m_reportPending) {
        // The caller is in the middle of its work: it learns of the loss as it always did.
        m_reportPending = false;
        const quint64 dial = m_dials;
        QMetaObject::invokeMethod(this, [this, dial] {
            if (dial == m_dials && !m_connected)
                emit ServerDisconnected(false);
        }, Qt::QueuedConnection);
    }
    return m_connected;
}

bool QTPKTClientTransport::Close(bool abort)
{
    // A loss that Flush found is the owner's to know no more once it closes.
    ++m_dials;
    if (abort) {
        QAbstractSocket::abort();
        disconnectFromHost();
        // With the transport's signals blocked no disconnect report clears the flag.
        m_connected = false;
        return true;
    }
    switch (state()) {
    case ConnectedState:
        disconnectFromHost();
        return true;
    case HostLookupState:
    case ConnectingState:
        // disconnectFromHost() would let the dial complete (and report) before closing.
        QAbstractSocket::abort();
        return false;
    default:
        return false;
    }
}

void QTPKTClientTransport::Dial()
{
    switch (state()) {
    case ConnectedState:
    case ConnectingState:
    case ClosingState:
    case HostLookupState:
        return;
    default:
        break;
    }
    ++m_dials;
    if (m_localPort != 0 || !IsAnyAddress(m_localAddress)) {
        // Never set: the unspecified address of the server's family, so that the socket
        // does not become a dual-stack one that reports IPv4 peers as mapped IPv6 addresses.
        QHostAddress local = m_localAddress;
        if (local.isNull()) {
            local = QHostAddress(m_serverAddress.protocol() == IPv6Protocol ? QHostAddress::AnyIPv6
                                                                             : QHostAddress::AnyIPv4);
        }
        setLocalPort(m_localPort);
        setLocalAddress(local);
        bind(local, m_localPort, ShareAddress | ReuseAddressHint);
    }
    connectToHost(m_serverAddress, m_serverPort, ReadWrite);
}

bool QTPKTClientTransport::IsConnectedToItself() const
{
    return EndText(localAddress(), localPort()) == EndText(peerAddress(), peerPort());
}

void QTPKTClientTransport::TCPServerConnected()
{
    if (IsConnectedToItself()) {
        qDebug().noquote() << QStringLiteral("TPKT client: connected to itself at %1, dialling again")
                                  .arg(EndText(localAddress(), localPort()));
        QTimer::singleShot(SelfConnectionRetryMs, this, &QTPKTClientTransport::RetryAfterSelfConnection);
        return;
    }
    m_ownerChecks = 0;
    CheckLocalServer();
}

int QTPKTClientTransport::LocalServerTrusted()
{
    uid_t owner = 0;
    QString why;
    if (!PeerNetworks::Source(peerAddress()).isLoopback()) {
        // Another account may hold a port on the host's other addresses as well: the kernel
        // names the owner of a server on this host, whichever address was dialled. A server of
        // another host (or one the kernel does not name) is spoken to as before.
        if (!LocalPeer::OwnerUid(int(socketDescriptor()), &owner, &why))
            return 1;
    } else if (!LocalPeer::OwnerUid(int(socketDescriptor()), &owner, &why)) {
        return ++m_ownerChecks < OwnerChecks ? -1 : 0;
    }
    if (owner == 0 || owner == ::geteuid())
        return 1;
    if (!m_refusalTold) {
        m_refusalTold = true;
        qWarning().noquote() << OnePass(QStringLiteral("TPKT client: the server at %1 belongs to user %2, not to this "
                                                       "program's user or root: not spoken to"),
                                        EndText(peerAddress(), peerPort()), owner);
    }
    return 0;
}

void QTPKTClientTransport::CheckLocalServer()
{
    // The owner may have closed or redialled in the meantime.
    if (m_connected || state() != ConnectedState)
        return;
    const int trusted = LocalServerTrusted();
    if (trusted < 0) {
        QTimer::singleShot(OwnerCheckMs, this, &QTPKTClientTransport::CheckLocalServer);
        return;
    }
    if (trusted == 0) {
        if (!m_refusalTold) {
            m_refusalTold = true;
            qWarning().noquote() << QStringLiteral("TPKT client: the owner of the server at %1 is not known: not spoken to")
                                        .arg(EndText(peerAddress(), peerPort()));
        }
        const bool wasBlocked = blockSignals(true);
        Reset();
        blockSignals(wasBlocked);
        // A failed dial, as the owner knows one: it redials on its own timer.
        emit ServerDisconnected(false);
        return;
    }
    BecomeConnected();
}

void QTPKTClientTransport::BecomeConnected()
{
    m_refusalTold = false;
    // A new connection is a new byte stream in both directions: whatever is left of an
    // earlier connection (Reconnect keeps the buffers) would corrupt its framing.
    m_received.clear();
    m_consumed = 0;
    m_sent.clear();
    m_written = 0;
    m_unreported = 0;
    m_connected = true;
    setSocketOption(LowDelayOption, 1);
    setSocketOption(KeepAliveOption, 1);
    QPointer<QTPKTClientTransport> alive(this);
    emit ServerConnected();
    // What the server sent while its owner was looked up waited in the socket.
    if (alive && m_connected && bytesAvailable() > 0)
        TCPServerDataReceived();
}

void QTPKTClientTransport::Reset()
{
    const qintptr descriptor = socketDescriptor();
    if (descriptor >= 0) {
        const linger reset = {1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    }
    QAbstractSocket::abort();
    disconnectFromHost();
    m_connected = false;
}

void QTPKTClientTransport::RetryAfterSelfConnection()
{
    // The owner may have closed or redialled in the meantime.
    if (m_connected || state() != ConnectedState || !IsConnectedToItself())
        return;
    const bool wasBlocked = blockSignals(true);
    Reset();
    blockSignals(wasBlocked);
    Reconnect(true);
}

void QTPKTClientTransport::TCPServerDisconnected()
{
    m_connected = false;
    if (m_flushing) {
        m_reportPending = true;
        return;
    }
    emit ServerDisconnected(false);
}

void QTPKTClientTransport::TCPServerError(QAbstractSocket::SocketError)
{
    m_connected = false;
    if (m_flushing) {
        m_reportPending = true;
        return;
    }
    emit ServerDisconnected(false);
}

void QTPKTClientTransport::TCPServerDataReceived()
{
    // Not yet known to be the server it should be: its bytes wait in the socket.
    if (!m_connected)
        return;
    m_received.append(readAll());

    if (m_raw) {
        const QByteArray bytes = m_received;
        m_received.clear();
        emit ServerDataReceived(bytes);
        return;
    }

    QPointer<QTPKTClientTransport> alive(this);
    for (;;) {
        QByteArray payload;
        const TPKTFrame::CutResult result = TPKTFrame::CutAt(m_received, m_consumed, payload);
        if (result == TPKTFrame::CutResult::Incomplete) {
            // Delivered bytes leave the buffer once per read, not once per packet: a burst of
            // small packets would otherwise move the whole rest of the read for each of them.
            m_received.remove(0, m_consumed);
            m_consumed = 0;
            // A receiver that ran the event loop may have let more bytes in meanwhile.
            if (bytesAvailable() <= 0)
                return;
            m_received.append(readAll());
            continue;
        }
        if (result == TPKTFrame::CutResult::BadLength) {
            DropBrokenStream(TPKTFrame::Length(m_received.mid(m_consumed, TPKTFrame::HeadSize)));
            return;
        }
        emit ServerDataReceived(payload);
        // A receiver may have deleted the transport or dropped the connection.
        if (!alive || state() == UnconnectedState)
            return;
    }
}

void QTPKTClientTransport::TCPServerDataSent(qlonglong written)
{
    const qint64 skipped = qMin(written, m_unreported);
    m_unreported -= skipped;
    written -= skipped;
    if (written <= 0 || m_sent.isEmpty())
        return;
    if (m_raw) {
        const QByteArray bytes = m_sent.left(int(written));
        m_sent.remove(0, int(written));
        emit ServerDataSent(bytes);
        return;
    }
    const QList<QByteArray> done = TPKTFrame::TakeWritten(m_sent, m_written, written);
    for (const QByteArray& payload : done)
        emit ServerDataSent(payload);
}

void QTPKTClientTransport::DropBrokenStream(int length)
{
    // No frame is shorter than its head: the stream cannot be resynchronised.
    qWarning().noquote() << QStringLiteral("TPKT client: frame length %1 from %2, connection dropped")
                                .arg(length).arg(EndText(peerAddress(), peerPort()));
    m_received.clear();
    m_consumed = 0;
    QPointer<QTPKTClientTransport> alive(this);
    QAbstractSocket::abort();
    // abort() reports a connected socket through TCPServerDisconnected; this covers any other state.
    if (alive && m_connected) {
        m_connected = false;
        emit ServerDisconnected(false);
    }
}
