/*
 * Receives SNMP traps over UDP in two ways and turns each into the same container. CSNMPTrapper
 * listens on the local host for traps already printed as lines of text, while csnmptrapd binds a
 * given address and decodes raw datagrams with net-snmp. In both, the transport's DataReceived
 * signal leads to a parser that returns a container or null. The container is emitted with
 * TrapReceived and deleted right afterwards, so a receiver must take what it needs during the
 * signal.
 */
#include "snmptrapreceivers.h"
#include "snmplibrarylock.h"
#include "snmpvaluetext.h"

#include "log/logrepeatlimiter.h"
#include "transport/qudptransport.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/agent_trap.h>
#include <net-snmp/library/snmp_impl.h>

#include <cstring>

namespace {

// The names of the trap identity and of the uptime, two bindings that a version 2 trap carries
// beside its own variables. The decoder looks for them by name, not by position.
const oid SnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const oid SysUpTimeOid[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};

QString TextUpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// "name value more" gives "value more"; a line without a space comes back whole.
QString AfterFirstSpace(const QString& line)
{
    const int space = line.indexOf(QLatin1Char(' '));
    return space < 0 ? line : line.mid(space + 1);
}

// The library allocates the buffer and lets it grow, so it is released with free() whether or not
// printing worked. On failure ok is false and the text is empty.
QString PrintValue(netsnmp_variable_list* var, bool* ok)
{
    u_char* buf = nullptr;
    size_t bufLen = 0, outLen = 0;
    *ok = sprint_realloc_by_type(&buf, &bufLen, &outLen, 1, var, nullptr, nullptr, nullptr) != 0;
    const QString text = *ok ? QString::fromUtf8(reinterpret_cast<const char*>(buf), int(outLen)) : QString();
    free(buf);
    return text;
}

QString PrintName(netsnmp_variable_list* var)
{
    u_char* buf = nullptr;
    size_t bufLen = 0, outLen = 0;
    int overflow = 0;
    // Prints dotted numbers because the csnmptrapd constructor sets the numeric output format; the
    // text depends on that global setting.
    netsnmp_sprint_realloc_objid(&buf, &bufLen, &outLen, 1, &overflow, var->name, var->name_length);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(buf), int(outLen));
    free(buf);
    return text;
}

// Whether a line of a quoted text ends with its closing quote (one no backslash escapes), white
// space after it aside; `from` is where the closing quote may stand (1 past an opening quote).
bool ClosesQuote(const QString& text, int from)
{
    int end = text.size();
    while (end > from && text.at(end - 1).isSpace())
        --end;
    // With from set to 1, a lone opening quote is not taken for its own closing quote.
    if (end <= from || text.at(end - 1) != QLatin1Char('"'))
        return false;
    // A text ending in one backslash and a quote is still open, as the quote is escaped. With two
    // backslashes the first escapes the second, and the quote closes.
    int backslashes = 0;
    for (int i = end - 2; i >= from && text.at(i) == QLatin1Char('\\'); --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

bool SameOid(const netsnmp_variable_list* var, const oid* name, size_t length)
{
    return snmp_oid_compare(var->name, var->name_length, name, length) == 0;
}

} // namespace

// ---- forwarded traps ----

CSNMPTrapper::CSNMPTrapper(QObject* parent) : QObject(parent) {}

CSNMPTrapper::~CSNMPTrapper()
{
    close();
}

// Can be called again, since an earlier transport is closed first. Binding to the loopback address
// keeps the port to senders on this machine. If binding fails the transport object stays until
// close().
bool CSNMPTrapper::open(ushort port)
{
    close();
    m_transport = new QUDPTransport(this);
    m_transport->SetLog(QStringLiteral("the trap forward port"), [this](int level, const QString& line) { emit DoLog(level, line); });
    connect(m_transport, &QUDPTransport::DataReceived, this, &CSNMPTrapper::onTrapDataReceived);
    return m_transport->Bind(QHostAddress(QHostAddress::LocalHost), port);
}

void CSNMPTrapper::close()
{
    if (!m_transport)
        return;
    m_transport->Close();
    delete m_transport;
    // Set back to null so that a second close(), such as the one in the destructor, returns at
    // once.
    m_transport = nullptr;
}

void CSNMPTrapper::log(int level, const QString& text)
{
    emit DoLog(level, QStringLiteral("SNMPTraper: %1").arg(text));
}

// The first line is ignored, the second names the source, the third and fourth carry the uptime
// and the trap OID after a name, and the rest hold "OID value" pairs. Returns a container that the
// caller must delete, or null if one of the three leading items is missing.
QSnmpTrapVariableContainer* CSNMPTrapper::parseForwardedTrap(const QByteArray& data)
{
    const QString text = TextUpToZero(data);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString source, moment, trapOid;
    if (lines.size() > 1) {
        source = lines.at(1).trimmed();
        // "UDP: [host]:port" gives "host": the text after the first opening bracket, up to the
        // next closing one. Without brackets the whole line is the source.
        const int open = source.indexOf(QLatin1Char('['));
        if (open >= 0)
            source = source.mid(open + 1);
        const int close = source.indexOf(QLatin1Char(']'));
        if (close >= 0)
            source = source.left(close);
    }
    if (lines.size() > 2)
        moment = AfterFirstSpace(lines.at(2).trimmed());
    if (lines.size() > 3)
        trapOid = AfterFirstSpace(lines.at(3).trimmed());
    if (source.isEmpty() || moment.isEmpty() || trapOid.isEmpty()) {
        m_peerLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("ERROR!! Receive wrong trap forward [%1]").arg(text));
        return nullptr;
    }
    auto* trap = new QSnmpTrapVariableContainer;
    trap->source = source;
    trap->moment = moment;
    trap->trapOid = trapOid;
    bool unclosedToEnd = false;
    for (int i = 4; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int space = line.indexOf(QLatin1Char(' '));
        // A line without a space has no value and adds no variable, which also covers the blank
        // line at the end.
        if (space < 0)
            continue;
        auto* var = new QSnmpTrapVariable;
        var->oid = line.left(space);
        var->value = line.mid(space + 1).trimmed();
        trap->variables.append(var);
        // A text printed between quotes goes on over further lines where it holds a line end
        // (and a hexadecimal print after every 16 bytes): up to the line that closes the quote,
        // those lines are its own, untrimmed. A quote that no line closes stands alone; once
        // none closes up to the end, none later does either (each line is read once).
        if (unclosedToEnd || !var->value.startsWith(QLatin1Char('"')) || ClosesQuote(var->value, 1))
            continue;
        // Goes back to the untrimmed line, because spaces at its end may belong to the quoted
        // text.
        const QString& first = lines.at(i);
        QString value = first.mid(first.indexOf(QLatin1Char('"')));
        // Assumed until a closing line turns up. If none does, the variable keeps its first line
        // alone and the following lines are read as variables of their own.
        unclosedToEnd = true;
        for (int j = i + 1; j < lines.size(); ++j) {
            value += QLatin1Char('\n') + lines.at(j);
            // Searches from 0, since on a further line a quote standing alone does close the text.
            if (ClosesQuote(lines.at(j), 0)) {
                var->value = value.trimmed();
                // Skips the lines just consumed, so they are not read again as variables.
                i = j;
                unclosedToEnd = false;
                break;
            }
        }
    }
    // Done after the loop, when a text spread over several lines has been put together.
    for (QSnmpTrapVariable* var : qAsConst(trap->variables))
        var->value = SnmpValueText::FromPrinted(var->value.trimmed());
    return trap;
}

void CSNMPTrapper::onTrapDataReceived(QByteArray data, QHostAddress, ushort)
{
    QSnmpTrapVariableContainer* trap = parseForwardedTrap(data);
    if (!trap)
        return;
    emit TrapReceived(trap);
    delete trap;
}

// ---- own receiver ----

csnmptrapd::csnmptrapd(QObject* parent) : QObject(parent)
{
    // These settings are global to the library and shared with the polling requests, hence the
    // lock.
    SnmpLibraryLock lock;
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_QUICK_PRINT, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OID_OUTPUT_FORMAT, NETSNMP_OID_OUTPUT_NUMERIC);
}

csnmptrapd::~csnmptrapd()
{
    close();
}

bool csnmptrapd::open(ushort port, const QHostAddress& address)
{
    close();
    m_transport = new QUDPTransport(this);
    m_transport->SetLog(QStringLiteral("the trap receiver"), [this](int level, const QString& line) { emit DoLog(level, line); });
    connect(m_transport, &QUDPTransport::DataReceived, this, &csnmptrapd::onTrapDataReceived);
    return m_transport->Bind(address, port);
}

void csnmptrapd::close()
{
    if (!m_transport)
        return;
    m_transport->Close();
    delete m_transport;
    m_transport = nullptr;
}

void csnmptrapd::limitedLog(const char* site, const QString& line)
{
    // Anyone can send to the port: a flood of bad datagrams is folded into a count.
    m_logLimiter.Write(site, 0, line);
}

// Returns a container that the caller must delete, or null for a datagram that is refused. From
// snmp_pdu_create() on, each way out has to free the message.
QSnmpTrapVariableContainer* csnmptrapd::wrap_snmp_parse(const QByteArray& payload, const QHostAddress& addr,
                                                        ushort port)
{
    SnmpLibraryLock lock;
    // data() detaches this copy, so the library gets a writable buffer and the caller's bytes stay
    // as they came.
    QByteArray bytes = payload;
    u_char* data = reinterpret_cast<u_char*>(bytes.data());
    size_t length = size_t(bytes.size());

    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
    netsnmp_session local;
    snmp_sess_init(&local);

    // Captures pdu by reference and frees it, so a caller must return at once and not use it
    // again.
    auto parseError = [&]() {
        limitedLog(ZEDI_LOG_SITE, QStringLiteral("Error parse TRAP from %1:%2").arg(addr.toString()).arg(port));
        snmp_free_pdu(pdu);
        return nullptr;
    };

    // Header: SEQUENCE, then the version.
    long version = SNMPERR_BAD_VERSION;
    {
        // Reads just far enough to learn the version. The remaining length is a local copy, so the
        // full parse below starts again from the first byte.
        size_t left = length;
        u_char type = 0;
        u_char* p = asn_parse_sequence(data, &left, &type, ASN_SEQUENCE | ASN_CONSTRUCTOR, "version");
        long v = 0;
        if (p && asn_parse_int(p, &left, &type, &v, sizeof(v)))
            version = v;
    }

    if (version == SNMP_VERSION_1 || version == SNMP_VERSION_2c) {
        u_char community[256];
        // Goes in as the size of the buffer and comes back as the length of the community, which
        // is why the text is built with an explicit length.
        size_t communityLen = sizeof(community);
        long parsedVersion = 0;
        size_t left = length;
        u_char* p = snmp_comstr_parse(data, &left, community, &communityLen, &parsedVersion);
        if (!p)
            return parseError();
        const QString communityText = QString::fromUtf8(reinterpret_cast<const char*>(community), int(communityLen));
        // An empty list of communities switches the check off.
        if (!m_communities.isEmpty() && !m_communities.contains(communityText)) {
            // The community itself never goes into the log.
            limitedLog(ZEDI_LOG_SITE,
                       QStringLiteral("Refused TRAP with unknown community from %1:%2").arg(addr.toString()).arg(port));
            snmp_free_pdu(pdu);
            return nullptr;
        }
        pdu->version = version;
        pdu->securityModel = version == SNMP_VERSION_1 ? SNMP_SEC_MODEL_SNMPv1 : SNMP_SEC_MODEL_SNMPv2c;
        pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
        // Allocated with malloc() because snmp_free_pdu() releases it with free(). The added zero
        // byte is not part of community_len.
        pdu->community = static_cast<u_char*>(malloc(communityLen + 1));
        std::memcpy(pdu->community, community, communityLen);
        pdu->community[communityLen] = 0;
        pdu->community_len = communityLen;
        if (snmp_pdu_parse(pdu, p, &left) != 0)
            return parseError();
    } else if (version == SNMP_VERSION_3) {
        size_t left = length;
        if (snmpv3_parse(pdu, data, &left, nullptr, &local) != 0)
            return parseError();
        static const u_char probe[] = {0x80, 0x00, 0x00, 0x00, 0x06};
        // The length is tested before memcmp(), so the comparison reads five bytes just where five
        // are present.
        if (!netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_DISCOVERY)
            && pdu->command != SNMP_MSG_RESPONSE && pdu->contextEngineIDLen == 5
            && std::memcmp(pdu->contextEngineID, probe, 5) == 0)
            return parseError();
    } else {
        return parseError();
    }

    // A version 1 trap is rewritten in the version 2 form, so the code below handles one layout.
    // If the conversion fails, the old message stays and the next check turns it away.
    if (pdu->command == SNMP_MSG_TRAP) {
        if (netsnmp_pdu* converted = convert_v1pdu_to_v2(pdu)) {
            snmp_free_pdu(pdu);
            pdu = converted;
        }
    }
    // Informs are dropped here too, as their command differs from that of a trap.
    if (pdu->command != SNMP_MSG_TRAP2) {
        limitedLog(ZEDI_LOG_SITE, QStringLiteral("Ignore noneTRAP MSG from %1:%2").arg(addr.toString()).arg(port));
        snmp_free_pdu(pdu);
        return nullptr;
    }

    netsnmp_variable_list* trapVar = nullptr;
    netsnmp_variable_list* upVar = nullptr;
    // Keeps the first binding of each name. A repeated one is passed on later as an ordinary
    // variable.
    for (netsnmp_variable_list* vb = pdu->variables; vb; vb = vb->next_variable) {
        if (!trapVar && SameOid(vb, SnmpTrapOid, OID_LENGTH(SnmpTrapOid)))
            trapVar = vb;
        else if (!upVar && SameOid(vb, SysUpTimeOid, OID_LENGTH(SysUpTimeOid)))
            upVar = vb;
    }
    // The types are checked as well as the presence, so the trap OID and the uptime are printed
    // from the expected kinds of value. Such a trap is dropped without a log line.
    if (!trapVar || trapVar->type != ASN_OBJECT_ID || !upVar || upVar->type != ASN_TIMETICKS) {
        snmp_free_pdu(pdu);
        return nullptr;
    }
    bool okTrap = false, okUp = false;
    const QString trapOid = PrintValue(trapVar, &okTrap);
    const QString moment = PrintValue(upVar, &okUp);
    if (!okTrap || !okUp) {
        snmp_free_pdu(pdu);
        return nullptr;
    }

    auto* trap = new QSnmpTrapVariableContainer;
    trap->source = addr.toString();
    trap->trapOid = trapOid;
    trap->moment = moment;
    for (netsnmp_variable_list* vb = pdu->variables; vb; vb = vb->next_variable) {
        // Compares pointers, not names, so exactly the two bindings used above are left out.
        if (vb == trapVar || vb == upVar)
            continue;
        auto* var = new QSnmpTrapVariable;
        var->oid = PrintName(vb);
        // As a poll reads the same variable.
        var->value = SnmpValueText::FromBinding(vb).text;
        trap->variables.append(var);
    }
    // Possible here because the container holds texts of its own and no pointers into the message.
    snmp_free_pdu(pdu);
    return trap;
}

void csnmptrapd::onTrapDataReceived(QByteArray data, QHostAddress Addr, ushort Port)
{
    QSnmpTrapVariableContainer* trap = wrap_snmp_parse(data, Addr, Port);
    if (!trap)
        return;
    // The lock taken in wrap_snmp_parse() was given back on its return, so that call does not keep
    // the library locked while receivers run.
    emit TrapReceived(trap);
    delete trap;
}
