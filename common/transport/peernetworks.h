#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Networks from which a server accepts peers, given as a list such as
// "127.0.0.0/8, 10.0.0.0/8 192.168.1.7": addresses or subnets separated by commas, semicolons
// or blanks.
namespace PeerNetworks {

using Subnet = QPair<QHostAddress, int>;

// Entries that do not read go to bad.
QList<Subnet> Parse(const QString& text, QStringList* bad = nullptr);
// An IPv4-mapped IPv6 peer counts as the IPv4 address it stands for.
bool Contains(const QList<Subnet>& networks, const QHostAddress& peer);
// The address a peer is counted under: an IPv4-mapped IPv6 peer as its IPv4 address.
QHostAddress Source(const QHostAddress& peer);

} // namespace PeerNetworks
