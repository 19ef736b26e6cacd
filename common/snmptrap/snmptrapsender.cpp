#include "snmptrapsender.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QVector>

#include <atomic>
#include <mutex>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace SnmpTrapSender {

namespace {

// The sub-identifiers of a numeric OID; false (and nothing written) for any other text.
bool ParseNumericOid(const QString& text, oid* name, size_t* length)
{
    if (!IsNumericOid(text))
        return false;
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('.'), Qt::SkipEmptyParts);
    *length = 0;
    for (const QStringRef& part : parts)
        name[(*length)++] = oid(part.toULong());
    return true;
}

std::atomic<quint64> tooLong{0};

} // namespace

quint64 RefusedTooLong()
{
    return tooLong.load();
}

quint32 NextUptime(quint32 uptime)
{
    // Traps of one burst (a GUI's quick states after it resumes) fall into one hundredth of a
    // second, and a trap daemon that hands each trap to a process of its own may deliver them
    // in any order: a receiver can only order them when no two carry the same uptime.
    static std::mutex lock;
    static bool sent = false;
    static quint32 last = 0;
    std::lock_guard<std::mutex> guard(lock);
    // Within a minute behind the last one: the same clock, which must not go back. Further
    // back, the host was restarted (or the count wrapped): its own value holds.
    const quint32 behind = last - uptime;
    if (sent && behind < 6000)
        uptime = last + 1;
    sent = true;
    last = uptime;
    return uptime;
}

QString NextSequence()
{
    static std::mutex lock;
    static const quint64 run = QRandomGenerator::system()->generate64();
    static quint64 number = 0;
    std::lock_guard<std::mutex> guard(lock);
    return QStringLiteral("%1:%2").arg(run, 16, 16, QLatin1Char('0')).arg(++number);
}

bool IsNumericOid(const QString& text)
{
    static_assert(MaxOidLength <= MAX_OID_LEN, "OID buffer");
    int i = text.startsWith(QLatin1Char('.')) ? 1 : 0;
    if (i >= text.size())
        return false;
    int count = 0;
    while (i < text.size()) {
        const int start = i;
        quint64 value = 0;
        while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            value = value * 10 + quint64(text.at(i).unicode() - '0');
            if (value > 0xFFFFFFFFull)
                return false;
            ++i;
        }
        if (i == start || ++count > MaxOidLength)
            return false;
        if (i < text.size()) {
            if (text.at(i) != QLatin1Char('.') || i + 1 == text.size())
                return false;
            ++i;
        }
    }
    return true;
}

bool SetSourceAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, nullptr);
        return true;
    }
    if (QHostAddress(text).isNull())
        return false;
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, text.toLatin1().constData());
    return true;
}

bool Send(const SNMPTrap& trap, const QString& receiver, const QString& community, const LogFunction& log)
{
    auto say = [&log](const QString& text) {
        if (log)
            log(text);
    };
    // net-snmp reads a receiver without a host (":162") as this machine's wildcard address.
    if (receiver.trimmed().isEmpty() || receiver.trimmed().startsWith(QLatin1Char(':'))) {
        say(QStringLiteral("Trap receiver without an address refused [receiver=<%1>]").arg(receiver));
        return false;
    }
    say(QStringLiteral("Start trap to %1").arg(receiver));

    const QByteArray communityBytes = community.toUtf8();
    const QByteArray peer = receiver.toLatin1();
    static char localHost[] = "localhost";

    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_2c;
    session.community = reinterpret_cast<u_char*>(const_cast<char*>(communityBytes.constData()));
    session.community_len = size_t(communityBytes.size());
    // As large as the transport carries (65507 bytes over UDP/IPv4), not 484: a call record with
    // Cyrillic names and long addresses is several kilobytes as hex, and the library refuses a
    // PDU over the session's limit. Every receiver of the system takes such a datagram whole.
    session.rcvMsgMaxSize = MaxMessageBytes;
    session.sndMsgMaxSize = MaxMessageBytes;
    // The session only sends: a trap waits for no answer.
    session.retries = 0;
    session.timeout = 0;
    session.peername = const_cast<char*>(peer.constData());
    if (!netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR)
        && (receiver == QLatin1String("localhost") || receiver == QLatin1String("127.0.0.1")))
        session.localname = localHost;

    oid trapName[MAX_OID_LEN];
    size_t trapLength = 0;
    if (!ParseNumericOid(trap.oid, trapName, &trapLength)) {
        say(QStringLiteral("Trap OID %1 - not a numeric OID, trap not sent").arg(trap.oid));
        return false;
    }

    netsnmp_transport* transport = netsnmp_transport_open_client("snmptrap", peer.constData());
    if (!transport)
        return false;
    if (transport->msgMaxSize > 0 && transport->msgMaxSize < MaxMessageBytes)
        session.sndMsgMaxSize = session.rcvMsgMaxSize = transport->msgMaxSize;
    netsnmp_session* ss = snmp_add(&session, transport, nullptr, nullptr);
    if (!ss)
        return false;
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
    if (!pdu) {
        snmp_close(ss);
        return false;
    }

    static const oid sysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    static const oid snmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
    const QByteArray uptime = QByteArray::number(qulonglong(NextUptime(quint32(get_uptime()))));
    snmp_add_var(pdu, sysUpTime, OID_LENGTH(sysUpTime), 't', uptime.constData());
    say(QStringLiteral("Trap OID %1").arg(trap.oid));
    // Binary, not as text: the library's text form would run its name parser.
    snmp_pdu_add_variable(pdu, snmpTrapOid, OID_LENGTH(snmpTrapOid), ASN_OBJECT_ID,
                          reinterpret_cast<const u_char*>(trapName), trapLength * sizeof(oid));

    for (const SNMPVariable& var : trap.vars) {
        say(QStringLiteral("var OID %1 = %2").arg(var.oid, var.value));
        oid name[MAX_OID_LEN];
        size_t length = 0;
        if (!ParseNumericOid(var.oid, name, &length)) {
            say(QStringLiteral("var OID %1 - not a numeric OID of at most %2 sub-identifiers, left out")
                    .arg(var.oid, QString::number(MaxOidLength)));
            continue;
        }
        // No type text is an integer; a first character past Latin-1 is no letter at all.
        char type = 'i';
        if (!var.type.isEmpty())
            type = var.type.at(0).unicode() <= 0xFF ? char(var.type.at(0).unicode()) : 0;
        if (type == 'o' && !IsNumericOid(var.value)) {
            say(QStringLiteral("var OID %1 - its value is not a numeric OID, left out").arg(var.oid));
            continue;
        }
        // UTF-8: the collector and the operators read Cyrillic names.
        const QByteArray value = var.value.toUtf8();
        snmp_add_var(pdu, name, length, type, value.constData());
    }

    const bool sent = snmp_send(ss, pdu) != 0;
    if (!sent)
        snmp_free_pdu(pdu);
    if (!sent && ss->s_snmp_errno == SNMPERR_TOO_LONG) {
        // Nothing of it went: the caller's log says so, and the count tells how often.
        const quint64 count = ++tooLong;
        say(QStringLiteral("Trap finished FAIL: longer than the %1 bytes a message to %2 carries [trap=%3, too long so far=%4]")
                .arg(session.sndMsgMaxSize)
                .arg(receiver, trap.oid)
                .arg(count));
    } else {
        say(QStringLiteral("Trap finished %1").arg(sent ? QStringLiteral("OK") : QStringLiteral("FAIL")));
    }
    snmp_close(ss);
    return sent;
}

} // namespace SnmpTrapSender
