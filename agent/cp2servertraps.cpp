#include "cp2server.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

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
        return QStringLiteral("%1.3.%2").arg(deviceTableOid(deviceType)).arg(row);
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
    m_lastStatistic = text;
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

void cp2server::sendTrap(const SNMPTrap& trap)
{
    for (const QString& receiver : qAsConst(m_trapReceivers))
        sendTrapTo(trap, receiver);
}

void cp2server::sendTrapTo(const SNMPTrap& trap, const QString& receiver)
{
    log(2, QStringLiteral("Start trap to %1").arg(receiver));

    const QByteArray community = m_trapCommunity.toUtf8();
    const QByteArray peer = receiver.toLatin1();
    static char localHost[] = "localhost";

    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_2c;
    session.community = reinterpret_cast<u_char*>(const_cast<char*>(community.constData()));
    session.community_len = size_t(community.size());
    session.rcvMsgMaxSize = 484;
    session.sndMsgMaxSize = 484;
    session.peername = const_cast<char*>(peer.constData());
    if (!netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR)
        && (receiver == QLatin1String("localhost") || receiver == QLatin1String("127.0.0.1")))
        session.localname = localHost;

    netsnmp_transport* transport = netsnmp_transport_open_client("snmptrap", peer.constData());
    if (!transport)
        return;
    netsnmp_session* ss = snmp_add(&session, transport, nullptr, nullptr);
    if (!ss)
        return;
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
    if (!pdu) {
        snmp_close(ss);
        return;
    }

    static const oid sysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    static const oid snmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
    const QByteArray uptime = QByteArray::number(qlonglong(get_uptime()));
    snmp_add_var(pdu, sysUpTime, OID_LENGTH(sysUpTime), 't', uptime.constData());
    log(2, QStringLiteral("Trap OID %1").arg(trap.oid));
    snmp_add_var(pdu, snmpTrapOid, OID_LENGTH(snmpTrapOid), 'o', trap.oid.toLatin1().constData());

    for (const SNMPVariable& var : trap.vars) {
        log(2, QStringLiteral("var OID %1 = %2").arg(var.oid, var.value));
        const QVector<QStringRef> parts = var.oid.splitRef(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (parts.size() > MaxOidLength) {
            log(2, QStringLiteral("var OID %1 - longer than %2 sub-identifiers, left out").arg(var.oid).arg(MaxOidLength));
            continue;
        }
        static_assert(MaxOidLength <= MAX_OID_LEN, "OID buffer");
        oid name[MAX_OID_LEN];
        size_t length = 0;
        for (const QStringRef& part : parts)
            name[length++] = oid(part.toUInt());
        char type = 0;
        if (!var.type.isEmpty() && var.type.at(0).unicode() <= 0xFF)
            type = char(var.type.at(0).unicode());
        // UTF-8: the collector and the operators read Cyrillic names.
        const QByteArray value = var.value.toUtf8();
        snmp_add_var(pdu, name, length, type, value.constData());
    }

    if (snmp_send(ss, pdu)) {
        log(2, QStringLiteral("Trap finished %1").arg(QStringLiteral("OK")));
    } else {
        snmp_free_pdu(pdu);
        log(2, QStringLiteral("Trap finished %1").arg(QStringLiteral("FAIL")));
    }
    snmp_close(ss);
}
