#include "cp2server.h"

#include "log/onepassargs.h"

#include "snmptrap/snmptrapsender.h"

namespace {

QString P(const char* rest) { return cp2server::Prefix + QLatin1String(rest); }

SNMPVariable Var(const QString& oid, const char* type, const QString& value)
{
    return SNMPVariable{oid, QLatin1String(type), value};
}

} // namespace

QString cp2server::deviceTrapOid(int deviceType, int row)
{
    if (deviceType >= 1 && deviceType <= DeviceTypeCount)
        return OnePass(QStringLiteral("%1.3.%2"), deviceTableOid(deviceType), row);
    if (deviceType == 10 || deviceType == 11)
        return P(".1.17.0");
    if (deviceType == 12)
        return P(".1.22.0");
    return QString();
}

void cp2server::sendTermStatus()
{
    const int term = terminalState();
    const int oper = operatorState();
    log(2, QStringLiteral("Send term status [term=%1,oper=%2,pwr=%3,conf=%4,disp=%5]")
               .arg(term)
               .arg(oper)
               .arg(m_termStatus.powerStatus)
               .arg(m_termStatus.configStatus)
               .arg(m_termStatus.displayStatus));
    SNMPTrap trap;
    trap.oid = P(".10.1");
    trap.vars << Var(P(".1.1.0"), "i", QString::number(term)) << Var(P(".1.2.0"), "i", QString::number(oper));
    if (m_termStatus.powerStatus != 0)
        trap.vars << Var(P(".1.12.0"), "i", QString::number(m_termStatus.powerStatus));
    trap.vars << Var(P(".1.13.0"), "i", QString::number(m_termStatus.configStatus));
    if (m_termStatus.displayStatus != 0)
        trap.vars << Var(P(".1.14.0"), "i", QString::number(m_termStatus.displayStatus));
    sendTrap(trap);
}

void cp2server::sendLocalDeviceStatus(int deviceType, const P2Protocol::P2ChannelStatus& rec, int row)
{
    const QString oid = deviceTrapOid(deviceType, row);
    if (oid.isEmpty())
        return;
    int value = 0;
    if (deviceType >= 1 && deviceType <= DeviceTypeCount)
        value = localDeviceStatus(rec);
    else if (deviceType == 12)
        value = m_controlStateC;
    else
        value = m_controlState;
    SNMPTrap trap;
    trap.oid = P(".10.2");
    trap.vars << Var(oid, "i", QString::number(value));
    sendTrap(trap);
}

void cp2server::sendStatistic(const QString& text)
{
    // The trap carries the record whole (the collector reads it from there); the variable serves
    // what snmpd's line takes.
    m_lastStatistic = servedText(P(".1.11.0"), text);
    SNMPTrap trap;
    trap.oid = P(".10.4");
    trap.vars << Var(P(".1.11.0"), "s", text);
    sendTrap(trap);
}

void cp2server::sendTermVersions()
{
    const QString hardId = QString::number(qint32(m_hardwareId));
    const QString agent = versionText(m_agentVersion);
    const QString server = versionText(m_serverVersion);
    const QString gui = versionText(m_guiVersion);
    log(2, QStringLiteral("Send term versions [hardID=%1,verAgent=%2,verServer=%3,verGui=%4]").arg(hardId, agent, server, gui));
    SNMPTrap trap;
    trap.oid = P(".10.5");
    trap.vars << Var(P(".1.18.0"), "i", hardId) << Var(P(".1.21.0"), "s", agent) << Var(P(".1.20.0"), "s", server)
              << Var(P(".1.19.0"), "s", gui);
    sendTrap(trap);
}

namespace {

// The trap daemon's print of a variable for a trap handler, at most: its OID, and a text as
// hexadecimal where a byte is past ASCII (three characters a byte, a line break every 16) between
// quotes, else with a backslash before quotes and backslashes.
int PrintedVariableBytes(const SNMPVariable& var)
{
    const int bytes = var.value.toUtf8().size();
    return var.oid.size() + 1 + qMax(3 * bytes + bytes / 16, 2 * bytes) + 3;
}

// The daemon's lines before the variables: the host, the addresses, the uptime, the trap OID and
// the sequence number, with room to spare.
const int PrintedHeadBytes = 1024;

} // namespace

int cp2server::PrintedTrapBytes(const SNMPTrap& trap)
{
    int bytes = PrintedHeadBytes + trap.oid.size();
    for (const SNMPVariable& var : trap.vars)
        bytes += PrintedVariableBytes(var);
    return bytes;
}

void cp2server::sendTrap(const SNMPTrap& trap)
{
    // The agent's own alarms change also while it is stopped (its listener closed): the library
    // is down then.
    if (m_trapReceivers.isEmpty() || !m_snmpInitialised)
        return;
    // The host's trap daemon hands each trap on to the collector as text, one datagram: a trap of
    // many long Cyrillic texts fits its own datagram but not its print, and was lost there. It goes
    // as several traps of the same OID instead, each within one; the collector takes a trap's
    // variables one by one, in the order of their numbers.
    QList<SNMPTrap> parts{SNMPTrap{trap.oid, {}}};
    const int head = PrintedTrapBytes(parts.last());
    int bytes = head;
    for (const SNMPVariable& var : trap.vars) {
        const int more = PrintedVariableBytes(var);
        if (!parts.last().vars.isEmpty() && bytes + more > PrintedTrapLimit) {
            parts << SNMPTrap{trap.oid, {}};
            bytes = head;
        }
        parts.last().vars << var;
        bytes += more;
    }
    if (parts.size() > 1)
        log(1, QStringLiteral("TRAP SPLIT [oid=%1]: %2 variables sent in %3 traps, the print of one would pass a datagram "
                              "(%4 traps split so far)")
                   .arg(trap.oid)
                   .arg(trap.vars.size())
                   .arg(parts.size())
                   .arg(++m_trapsSplit));
    for (const SNMPTrap& part : qAsConst(parts)) {
        // One number for every receiver: the same trap.
        SNMPTrap numbered = part;
        numbered.vars << Var(QLatin1String(SnmpTrapSender::SequenceOid), "s", SnmpTrapSender::NextSequence());
        for (const QString& receiver : qAsConst(m_trapReceivers))
            sendTrapTo(numbered, receiver);
    }
}

void cp2server::sendTrapTo(const SNMPTrap& trap, const QString& receiver)
{
    const quint64 tooLong = SnmpTrapSender::RefusedTooLong();
    const bool sent = SnmpTrapSender::Send(trap, receiver, m_trapCommunity, [this](const QString& line) { log(2, line); });
    // A trap no datagram carries is lost to the receiver: an error line, whatever the level.
    if (!sent && SnmpTrapSender::RefusedTooLong() != tooLong)
        log(0, QStringLiteral("TRAP NOT SENT [oid=%1, receiver=%2]: longer than one message carries (%3 such traps so far)")
                   .arg(trap.oid, receiver)
                   .arg(SnmpTrapSender::RefusedTooLong()));
}
