/*
 * Parse turns a text list into subnets, and Contains looks a peer up in such a list after Source
 * has normalised its address.
 */
#include "transport/peernetworks.h"

#include <QRegularExpression>

namespace PeerNetworks {

QList<Subnet> Parse(const QString& text, QStringList* bad)
{
    QList<Subnet> networks;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        Subnet subnet = entry.contains(QLatin1Char('/')) ? QHostAddress::parseSubnet(entry) : Subnet();
        if (!entry.contains(QLatin1Char('/'))) {
            const QHostAddress host(entry);
            if (!host.isNull())
                subnet = qMakePair(host, host.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32);
        }
        if (subnet.first.isNull()) {
            if (bad)
                bad->append(entry);
            continue;
        }
        networks.append(subnet);
    }
    return networks;
}

QHostAddress Source(const QHostAddress& peer)
{
    bool isIPv4 = false;
    // The flag decides, not the value: 0 is also the valid address 0.0.0.0.
    const quint32 v4 = peer.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(v4) : peer;
}

bool Contains(const QList<Subnet>& networks, const QHostAddress& peer)
{
    const QHostAddress address = Source(peer);
    for (const Subnet& subnet : networks)
        if (address.isInSubnet(subnet))
            return true;
    // An empty list therefore contains no peer.
    return false;
}

} // namespace PeerNetworks
