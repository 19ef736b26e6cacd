#pragma once

#include <functional>
#include <QList>
#include <QString>

// One SNMP variable as traps carry it: the type is a variable type letter of the SNMP
// library ("i", "s", "u", "t", "x", "a", "o" ...).
struct SNMPVariable
{
    QString oid;
    QString type;
    QString value;
};

struct SNMPTrap
{
    QString oid;
    QList<SNMPVariable> vars;
};

namespace SnmpTrapSender {

// Longest variable OID sent, in sub-identifiers; longer ones are left out of the trap.
constexpr int MaxOidLength = 128;

using LogFunction = std::function<void(const QString&)>;

// Sends one SNMPv2c trap (sysUpTime, snmpTrapOID, then the variables; texts as UTF-8) to the
// receiver ("host" or "host:port", port 162 by default) over a client transport of its own.
// The SNMP library must be initialised. Progress lines go to log; true when the send went out.
bool Send(const SNMPTrap& trap, const QString& receiver, const QString& community, const LogFunction& log = {});

} // namespace SnmpTrapSender
