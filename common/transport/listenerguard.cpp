/*
 * Decides at accept whether a TCP peer is kept, holds the counts behind that decision, and turns
 * the transport's accept and listen failures into log lines and alarms. A peer is rated, tested
 * against the limits and only then counted; its release must bring the same address and standing,
 * or the counts drift. Failures run as episodes: the first report sets a flag, and the matching
 * resumed call or stopped ends it. Nothing here locks, so calls must not overlap between threads.
 */
#include "transport/listenerguard.h"

#include "log/onepassargs.h"

#include <QDebug>

#include <algorithm>

#include <unistd.h>

#include "transport/peernetworks.h"

namespace {

QHostAddress plain(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : address;
}

} // namespace

ListenerGuard::ListenerGuard(QObject* parent) : QObject(parent), m_ownAccount(uint(::geteuid()))
{
    m_refusalLog.SetRate(1, RefusalLogIntervalMs);
}

// The sign is tested first: an unknown owner, -1, would become the largest uint in the casts after
// it.
bool ListenerGuard::isLocalAccount(qint64 account) const
{
    // Root may do anything to the listener anyway.
    return account >= 0 && (account == 0 || uint(account) == m_ownAccount || m_localAccounts.contains(uint(account)));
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

ListenerGuard::Standing ListenerGuard::standingOf(const QHostAddress& source, qint64 account) const
{
    const QHostAddress address = plain(source);
    // On loopback any local account connects: only the programs of the accounts the host's own
    // programs run as are more than anybody, also where loopback is named a reserved host.
    if (address.isLoopback() && !isLocalAccount(account))
        return Standing::Ordinary;
    if (PeerNetworks::Contains(m_reservedHosts, address))
        return Standing::Reserved;
    // The address the host's own programs connect from; other loopback addresses are anybody's.
    if (address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6))
        return Standing::OwnHost;
    return Standing::Ordinary;
}

bool ListenerGuard::placeFor(Standing standing) const
{
    // Everybody counts against the total; beyond it the reserved hosts and the host's own
    // programs each have a reserve of their own, which the other may not take.
    switch (standing) {
    case Standing::Ordinary:
        return m_count < m_total;
    // With a total of 256 and a reserve of 8, 256 ordinary peers and 8 own programs make 264.
    // Taking off those 8 leaves 256, below 264, so reserved hosts still get in, up to 8 of them.
    // Own connections beyond the reserve are not taken off: they use places of the total.
    case Standing::Reserved:
        return m_count - std::min(m_ownCount, m_reserve) < m_total + m_reserve;
    case Standing::OwnHost:
        return m_count - std::min(m_reservedCount, m_reserve) < m_total + m_reserve;
    }
    return false;
}

int ListenerGuard::countFrom(const QHostAddress& source) const
{
    return m_perAddress.value(plain(source), 0) + m_ownPerAddress.value(plain(source), 0);
}

// Nothing is counted until the checks have passed, so a refused peer must not be released.
ListenerGuard::Verdict ListenerGuard::admit(const QHostAddress& peerAddress, quint16 port, qint64 account,
                                            Standing* admitted)
{
    const QHostAddress source = plain(peerAddress);
    // Only a refusal names the peer: thousands admitted at once need no text.
    const auto peer = [&source, port] { return QStringLiteral("%1:%2").arg(source.toString()).arg(port); };
    if (!m_anyNetwork && !PeerNetworks::Contains(m_networks, source)) {
        refuse("network", QStringLiteral("%1: connection from %2 refused: network not allowed").arg(m_name, peer()));
        return Verdict::Network;
    }
    const Standing standing = standingOf(source, account);
    QHash<QHostAddress, int>& perAddress = standing == Standing::OwnHost ? m_ownPerAddress : m_perAddress;
    if (m_total > 0 && !placeFor(standing)) {
        refuse("total",
               OnePass(QStringLiteral("%1: connection from %2 refused: %3 connections open"), m_name, peer(), m_count));
        return Verdict::Total;
    }
    // Reserved hosts keep the address cap too: whoever takes a reserved address while its
    // workstation is off must not take every place with it.
    if (m_perSource > 0 && perAddress.value(source, 0) >= m_perSource) {
        refuse("source",
               OnePass(QStringLiteral("%1: connection from %2 refused: %3 connections from that address open"), m_name,
                       peer(), m_perSource));
        return Verdict::PerSource;
    }
    if (standing == Standing::Ordinary) {
        const QString network = NetworkKey(source);
        // Creates an entry at zero for a new network, which cannot stay at zero: a refusal needs a
        // count at or above a positive limit, and otherwise it is raised below. Counting goes on
        // with the cap off, so a limit set later meets true numbers.
        int& inNetwork = m_perNetworkCount[network];
        if (m_perNetwork > 0 && inNetwork >= m_perNetwork) {
            refuse("subnet",
                   OnePass(QStringLiteral("%1: connection from %2 refused: %3 connections from %4 open"), m_name, peer(),
                           m_perNetwork, network));
            return Verdict::PerNetwork;
        }
        ++inNetwork;
    }
    ++perAddress[source];
    ++m_count;
    if (standing == Standing::OwnHost)
        ++m_ownCount;
    else if (standing == Standing::Reserved)
        ++m_reservedCount;
    if (admitted)
        *admitted = standing;
    return Verdict::Admitted;
}

// The standing comes from the caller and is not worked out again: the reserved hosts or local
// accounts may have changed since admission, and the wrong counters would go down.
void ListenerGuard::release(const QHostAddress& peerAddress, Standing standing)
{
    const QHostAddress source = plain(peerAddress);
    QHash<QHostAddress, int>& perAddress = standing == Standing::OwnHost ? m_ownPerAddress : m_perAddress;
    auto n = perAddress.find(source);
    // An address without an entry has nothing counted; returning here leaves the totals untouched.
    if (n == perAddress.end())
        return;
    if (--n.value() <= 0)
        perAddress.erase(n);
    --m_count;
    if (standing == Standing::OwnHost)
        --m_ownCount;
    else if (standing == Standing::Reserved)
        --m_reservedCount;
    if (standing != Standing::Ordinary)
        return;
    auto net = m_perNetworkCount.find(NetworkKey(source));
    if (net != m_perNetworkCount.end() && --net.value() <= 0)
        m_perNetworkCount.erase(net);
}

void ListenerGuard::acceptFailed(const QString& error, int retryMs, bool resource)
{
    if (m_acceptFailing)
        return;
    m_acceptFailing = true;
    const QString line =
        OnePass(QStringLiteral("%1: accepting connections failed (%2); trying again every %3 ms"), m_name, error, retryMs);
    log(0, line);
    if (resource && m_raisesAlarms)
        m_acceptAlarm.Raise(QStringLiteral("out of resources: ") + line);
}

void ListenerGuard::acceptResumed(int failedTries, qint64 failingMs)
{
    if (!m_acceptFailing)
        return;
    m_acceptFailing = false;
    m_acceptAlarm.Clear();
    log(0, OnePass(QStringLiteral("%1: accepting connections again after %2 failed tries in %3 ms"), m_name, failedTries,
                   failingMs));
}

void ListenerGuard::listenFailed(const QString& endpoint, const QString& error, int retryMs)
{
    if (m_listenFailing)
        return;
    m_listenFailing = true;
    const QString text = OnePass(QStringLiteral("%1 cannot listen on %2 (%3); trying again every %4 ms"), m_name,
                                 endpoint, error, retryMs);
    log(0, QStringLiteral("ALARM: ") + text);
    if (m_raisesAlarms)
        m_listenAlarm.Raise(text);
}

void ListenerGuard::listenStillFailing(const QString& endpoint, const QString& error, qint64 downSeconds)
{
    // Works only within an episode that listenFailed opened. Each call then writes a line, so the
    // caller sets the pace.
    if (!m_listenFailing)
        return;
    const QString text =
        OnePass(QStringLiteral("%1 still cannot listen on %2 (%3), for %4 s now"), m_name, endpoint, error, downSeconds);
    log(0, QStringLiteral("ALARM: ") + text);
    if (m_raisesAlarms)
        m_listenAlarm.Raise(text);
}

void ListenerGuard::listenResumed(const QString& endpoint)
{
    if (!m_listenFailing)
        return;
    m_listenFailing = false;
    m_listenAlarm.Clear();
    log(0, QStringLiteral("%1 listens on %2").arg(m_name, endpoint));
}

void ListenerGuard::stopped()
{
    // Dropping the flags too keeps a later resumed call silent and lets the next failure be
    // reported as a new episode.
    m_listenFailing = false;
    m_acceptFailing = false;
    m_listenAlarm.Clear();
    m_acceptAlarm.Clear();
}

void ListenerGuard::setRaisesAlarms(bool raises)
{
    m_raisesAlarms = raises;
    if (!raises) {
        m_listenAlarm.Clear();
        m_acceptAlarm.Clear();
    }
}

void ListenerGuard::refuse(const char* kind, const QString& line)
{
    m_refusalLog.Write(kind, 1, line);
}

// Both repeat limiters call back into this method, so their lines also go to whatever log function
// is set at that moment.
void ListenerGuard::log(int level, const QString& line)
{
    if (m_log)
        m_log(level, line);
    else
        qWarning().noquote() << line;
}
