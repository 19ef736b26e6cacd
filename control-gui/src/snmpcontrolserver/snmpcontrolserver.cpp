/*
 * Publishes the program version and the current user name in two ways: as text replies to UDP
 * requests and as SNMP traps. A datagram runs through onSNMPDDataReceived and reply, which picks
 * the OID and fetches its value, and the answer goes back to the sender's address and port. Traps
 * carry the same two values and need no running responder. Both ways share the net-snmp library
 * state, which is brought up on demand and shut down by stop, by a restart and by the destructor.
 */
#include "snmpcontrolserver.h"

#include "appstate.h"
#include "controlsettings.h"
#include "protocols/p1/p1buildversion.h"
#include "snmptrap/snmptrapsender.h"
#include "transport/qudptransport.h"

#include <QSettings>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

const char* const SnmpAppName = "snmpapp";
const QString VersionOid = QStringLiteral(".1.3.6.1.4.1.120312.5.1.1.0");
const QString UserOid = QStringLiteral(".1.3.6.1.4.1.120312.5.1.2.0");
const QString StatusTrapOid = QStringLiteral(".1.3.6.1.4.1.120312.5.10.1");
const QString StringType = QStringLiteral("string");

} // namespace

// The 64-bit and debug flags in the text come from how this code was compiled; the ones read from
// the build version are not used.
QString buildVersionText()
{
    quint8 major = 0, minor = 0, patch = 0, debug = 0, is64bit = 0, status = 0;
    quint16 build = 0;
    if (!ReadBuildVersion(major, minor, patch, build, debug, is64bit, status))
        return QStringLiteral("?");
#ifdef NDEBUG
    const bool debugBuild = false;
#else
    const bool debugBuild = true;
#endif
    return FormatVersionText(major, minor, patch, build, status, QT_POINTER_SIZE == 8, debugBuild);
}

// The order of the OIDs is fixed: valueOf takes index 0 as the version and any other as the user
// name, and getnext steps through the list in this order.
SNMPControlServer::SNMPControlServer(QObject* parent)
    : QObject(parent)
    , m_servedOids {VersionOid, UserOid}
{
}

SNMPControlServer::~SNMPControlServer()
{
    stop();
    // stop() returns early without a transport, yet a trap may have brought the library up, so it
    // is shut down here as well.
    shutdownLibrary();
}

// Reads the file on each call, so a changed setting applies from the next trap on. An empty value
// counts as unset.
QString SNMPControlServer::trapCommunity()
{
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    const QString community = settings.value(QStringLiteral("SNMPControlServer/TrapCommunity")).toString();
    return community.isEmpty() ? QStringLiteral("tuxedo") : community;
}

void SNMPControlServer::ensureLibrary()
{
    if (m_libraryUp)
        return;
    // Every OID here is numeric: no MIB files to search.
    if (!qEnvironmentVariableIsSet("MIBS"))
        qputenv("MIBS", ":");
    // The library reads MIBS during initialisation, so the variable must be set by now; a value
    // from the environment is kept.
    init_snmp(SnmpAppName);
    m_libraryUp = true;
}

void SNMPControlServer::shutdownLibrary()
{
    if (!m_libraryUp)
        return;
    snmp_shutdown(SnmpAppName);
    m_libraryUp = false;
}

// The extra shutdownLibrary covers a library brought up by a trap while no responder ran, so each
// start begins with a fresh initialisation. Logging and the receive slot are attached before Bind,
// so its messages and the first datagram find them ready. The result is true even when the bind
// fails, and the transport object stays.
bool SNMPControlServer::start(quint16 port)
{
    stop();
    if (port == 0)
        port = DefaultPort;
    emit logmsg(0, QStringLiteral("starting on port %1....").arg(port));
    shutdownLibrary();
    ensureLibrary();
    m_transport = new QUDPTransport(this);
    m_transport->SetLog(QStringLiteral("the SNMP responder"), [this](int level, const QString& line) { emit logmsg(level, line); });
    connect(m_transport, &QUDPTransport::DataReceived, this, &SNMPControlServer::onSNMPDDataReceived);
    const bool bound = m_transport->Bind(QHostAddress(QHostAddress::LocalHost), port);
    emit logmsg(0, QStringLiteral("starting on port %1....%2").arg(port).arg(bound ? QStringLiteral("OK")
                                                                                   : QStringLiteral("FAIL")));
    return true;
}

void SNMPControlServer::stop()
{
    if (!m_transport)
        return;
    emit logmsg(0, QStringLiteral("stopping...."));
    delete m_transport;
    m_transport = nullptr;
    shutdownLibrary();
    emit logmsg(0, QStringLiteral("stopping....OK"));
}

QString SNMPControlServer::valueOf(int servedIndex) const
{
    return servedIndex == 0 ? buildVersionText() : currentUserName;
}

// Answers "oid|type|value". A get needs an exact match and otherwise yields "NONE||". Anything
// else is a getnext: it takes the first served OID that starts with the requested text, and
// without a match returns the request with empty type and value, which ends a walk.
QString SNMPControlServer::reply(const QString& request, QString* operation) const
{
    const QStringList parts = request.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const QString requested = parts.value(0);
    const bool get = parts.size() >= 2 && parts.at(1) == QLatin1String("get");
    if (operation)
        *operation = get ? QStringLiteral("get") : QStringLiteral("getnext");

    QString oid = QStringLiteral("NONE");
    QString type;
    QString value;
    if (get) {
        const int index = m_servedOids.indexOf(requested);
        if (index >= 0) {
            oid = requested;
            type = StringType;
            value = valueOf(index);
        }
    } else {
        oid = requested;
        // The last served OID has no successor: a walk that reaches it ends there.
        for (int i = 0; i + 1 < m_servedOids.size(); ++i) {
            const QString& served = m_servedOids.at(i);
            if (!served.startsWith(requested, Qt::CaseInsensitive))
                continue;
            const bool exact = served.compare(requested, Qt::CaseInsensitive) == 0;
            // A full instance OID asks for its successor, a mere prefix for the entry itself:
            // "….5.1" gives the version, the version OID gives the user name. The loop bound keeps
            // i + 1 inside the list.
            const int taken = exact && served.endsWith(QLatin1String(".0")) ? i + 1 : i;
            oid = m_servedOids.at(taken);
            type = StringType;
            value = valueOf(taken);
            break;
        }
    }
    // All three texts go in with one arg() call, so a "%1" inside a user name is not replaced.
    return QStringLiteral("%1|%2|%3").arg(oid, type, value);
}

void SNMPControlServer::onSNMPDDataReceived(QByteArray data, QHostAddress addr, ushort port)
{
    // A sender may include the terminating zero of a C string; left in, "get" would not compare
    // equal and the request would be read as getnext.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QString request = QString::fromUtf8(data);
    QString operation;
    const QString answer = reply(request, &operation);
    m_requestLog.Write(ZEDI_LOG_SITE, 2,
                       QStringLiteral("%1 %2 -> %3").arg(operation, request.section(QLatin1Char('|'), 0, 0), answer));
    // UTF-8: user names are Cyrillic (identical to Latin-1 for ASCII).
    if (m_transport)
        m_transport->Send(answer.toUtf8(), addr, port);
}

// Empty parts are skipped, so "a,,b" gives two receivers, and an empty text clears the list.
// Spaces around a name are kept.
void SNMPControlServer::setTrapReceivers(QString receivers)
{
    receivers.remove(QLatin1Char('"'));
    m_trapReceivers = receivers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    sendStatusTrap(false);
}

void SNMPControlServer::sendStatusTrap(bool stopping)
{
    emit logmsg(2, QStringLiteral("send trap %1").arg(QStringLiteral("STATUS")));
    // Leaves before the library is touched, so it is not initialised just for an empty list.
    if (m_trapReceivers.isEmpty())
        return;
    SNMPTrap trap;
    trap.oid = StatusTrapOid;
    trap.vars = {{VersionOid, QStringLiteral("s"), stopping ? QString() : buildVersionText()},
                 {UserOid, QStringLiteral("s"), stopping ? QString() : currentUserName}};
    ensureLibrary();
    const QString community = trapCommunity();
    // No log function: the lines would carry the values, and failures are silent by design.
    for (const QString& receiver : qAsConst(m_trapReceivers))
        SnmpTrapSender::Send(trap, receiver, community);
}
