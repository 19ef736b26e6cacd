#include "transport/listenerguard.h"

#include <QDebug>

#include "transport/peernetworks.h"

namespace {

QHostAddress plain(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : address;
}

} // namespace

ListenerGuard::ListenerGuard(QObject* parent) : QObject(parent)
{
    m_refusalLog.SetRate(1, RefusalLogIntervalMs);
}

void ListenerGuard::setLog(const QString& name, LogFunction log)
{
    m_name = name;
    m_log = std::move(log);
}

void ListenerGuard::setAllowedNetworks(const QList<Subnet>& networks)
{
    m_anyNetwork = false;
    m_networks = networks;
}

QString ListenerGuard::NetworkKey(const QHostAddress& source)
{
    const QHostAddress address = plain(source);
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return QHostAddress(address.toIPv4Address() & 0xFFFFFF00u).toString() + QStringLiteral("/24");
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

ListenerGuard::Standing ListenerGuard::standingOf(const QHostAddress& source) const
{
    const QHostAddress address = plain(source);
    if (PeerNetworks::Contains(m_reservedHosts, address))
        return Standing::Reserved;
    // The address the host's own programs connect from; other loopback addresses are anybody's.
    if (address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6))
        return Standing::OwnHost;
    return Standing::Ordinary;
}

int ListenerGuard::countFrom(const QHostAddress& source) const
{
    return m_perAddress.value(plain(source), 0);
}

ListenerGuard::Verdict ListenerGuard::admit(const QHostAddress& peerAddress, quint16 port)
{
    const QHostAddress source = plain(peerAddress);
    const QString peer = QStringLiteral("%1:%2").arg(source.toString()).arg(port);
    if (!m_anyNetwork && !PeerNetworks::Contains(m_networks, source)) {
        refuse("network", QStringLiteral("%1: connection from %2 refused: network not allowed").arg(m_name, peer));
        return Verdict::Network;
    }
    const Standing standing = standingOf(source);
    const int limit = m_total > 0 ? m_total + (standing != Standing::Ordinary ? m_reserve : 0) : 0;
    if (limit > 0 && m_count >= limit) {
        refuse("total",
               QStringLiteral("%1: connection from %2 refused: %3 connections open").arg(m_name, peer).arg(m_count));
        return Verdict::Total;
    }
    if (standing != Standing::Reserved && m_perSource > 0 && m_perAddress.value(source, 0) >= m_perSource) {
        refuse("source",
               QStringLiteral("%1: connection from %2 refused: %3 connections from that address open")
                   .arg(m_name, peer)
                   .arg(m_perSource));
        return Verdict::PerSource;
    }
    if (standing == Standing::Ordinary) {
        const QString network = NetworkKey(source);
        int& inNetwork = m_perNetworkCount[network];
        if (m_perNetwork > 0 && inNetwork >= m_perNetwork) {
            refuse("subnet",
                   QStringLiteral("%1: connection from %2 refused: %3 connections from %4 open")
                       .arg(m_name, peer)
                       .arg(m_perNetwork)
                       .arg(network));
            return Verdict::PerNetwork;
        }
        ++inNetwork;
    }
    ++m_perAddress[source];
    ++m_count;
    return Verdict::Admitted;
}

void ListenerGuard::release(const QHostAddress& peerAddress)
{
    const QHostAddress source = plain(peerAddress);
    auto n = m_perAddress.find(source);
    if (n == m_perAddress.end())
        return;
    if (--n.value() <= 0)
        m_perAddress.erase(n);
    --m_count;
    if (standingOf(source) != Standing::Ordinary)
        return;
    auto net = m_perNetworkCount.find(NetworkKey(source));
    if (net != m_perNetworkCount.end() && --net.value() <= 0)
        m_perNetworkCount.erase(net);
}

void ListenerGuard::acceptFailed(const QString& error, int retryMs)
{
    if (m_acceptFailing)
        return;
    m_acceptFailing = true;
    log(0, QStringLiteral("%1: accepting connections failed (%2); trying again every %3 ms")
                 .arg(m_name, error)
                 .arg(retryMs));
}

void ListenerGuard::acceptResumed()
{
    if (!m_acceptFailing)
        return;
    m_acceptFailing = false;
    log(0, QStringLiteral("%1: accepting connections again").arg(m_name));
}

void ListenerGuard::refuse(const char* kind, const QString& line)
{
    m_refusalLog.Write(kind, 1, line);
}

void ListenerGuard::log(int level, const QString& line)
{
    if (m_log)
        m_log(level, line);
    else
        qWarning().noquote() << line;
}
