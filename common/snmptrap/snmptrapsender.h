#pragma once

#include <functional>
#include <QList>
#include <QtGlobal>
#include <QString>

#include <cstddef>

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

// Largest SNMP message a trap may take: what one UDP datagram over IPv4 carries. The library's
// transport may lower it (then its own limit holds).
constexpr size_t MaxMessageBytes = 65507;

// Traps of this process refused as longer than a message carries, since its start.
quint64 RefusedTooLong();

// Longest OID sent, in sub-identifiers; longer ones are left out of the trap.
constexpr int MaxOidLength = 128;

// Whether the text is a numeric OID: sub-identifiers of digits (32 bits each) joined by single
// dots, optionally after a leading dot, at most MaxOidLength of them. Only such texts reach the
// SNMP library: its name parser reads past its own copy on some others.
bool IsNumericOid(const QString& text);

using LogFunction = std::function<void(const QString&)>;

// Sends one SNMPv2c trap (sysUpTime, snmpTrapOID, then the variables; texts as UTF-8) to the
// receiver. A trap whose OID is not numeric is not sent; a variable whose OID (or OID value) is
// not numeric is left out, with a log line each. To the ("host" or "host:port", port 162 by default) over a client transport of its own.
// The SNMP library must be initialised. Progress lines go to log; true when the send went out.
bool Send(const SNMPTrap& trap, const QString& receiver, const QString& community, const LogFunction& log = {});

// The sysUpTime.0 a trap carries, from the host's uptime in hundredths of a second: each one of
// this process greater than the one before, so that a receiver can order traps sent in one
// hundredth of a second. An uptime far behind the last one (a restarted host) is taken as is.
quint32 NextUptime(quint32 uptime);

// The sender's own order of its traps, a variable the system's agents add last to each trap
// (after the variables the receivers read by position or by name): "<run>:<number>", the run a
// random 64-bit number in hex drawn at each start of the process, the number counting the
// process's traps from 1. A receiver orders one sender's traps by it where sysUpTime cannot
// (equal hundredths, the counter's wrap, a restart); a receiver that does not know it sees one
// more variable that no model holds.
constexpr const char* SequenceOid = ".1.3.6.1.4.1.120312.3.1.24.0";
// The next sequence value of this process (its type letter is "s").
QString NextSequence();

// The local address every later trap of this process leaves from (the library's client address,
// its "clientaddr" setting): on a host with several addresses the receiver tells the senders
// apart by it. An empty text gives the choice back to the system. False (nothing changed) for a
// text that is no IP address. Call after the library's initialisation, which may reset it.
bool SetSourceAddress(const QString& address);

} // namespace SnmpTrapSender
