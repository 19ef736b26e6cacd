#pragma once

#include <QString>
#include <QStringList>

// Address comparison rules of the position: ports, own addresses and SIP address matching.

// With add, ":5060" appended to a text without port; without add, a port cut off (with
// defaultOnly only ":5060").
QString normalizeSipPort(const QString& address, bool add, bool defaultOnly = false);
// The queue form of an address: a default port added, then "sip:" put in front of a non-empty text.
QString normalizeQueueAddress(const QString& address);
// 0 hosts (or, with checkPort, ports) differ; 2 with ignoreUser or equal users; else 1.
int compareSipAddresses(const QString& a, const QString& b, bool checkPort, bool ignoreUser);
// An IPv4 address with an optional port at the end of the text; false when there is none.
bool splitIpPort(const QString& address, QString* ip, QString* port);
// The position's own addresses, "sip:" and port included; filled from the panel configuration.
extern QStringList ownAddressList;
bool isOwnAddress(const QString& address);
// An address without call-mode keywords, parameters (";...") and "sip:", with a port: the form
// in which positions are recorded and compared.
QString peerAddressKey(const QString& address);
