#pragma once

#include <QString>
#include <QStringList>

// User, host and port (at least three parts) of a SIP address: the text before ";", without
// "sip:", an empty user when there is no "@" and port 5060 when there is no ":".
QStringList splitSipAddresses(const QString& address);

// Adds "sip:" (add) or removes it (!add); the prefix is recognised in any letter case.
QString normalizeSipPrefix(const QString& address, bool add);

// An address as the operator sees it: no "sip:", a known IP replaced by its resource name, the
// number before "@" on its own line (or blank-separated when singleLine), and the local network
// prefixes "192.168." and "10.110." left out.
QString formatAddressForDisplay(const QString& address, bool singleLine);
