/*
 * Takes the terminal server's state over a framed TCP link (P2), keeps the latest of it and passes
 * it on as SNMP traps, while a loopback UDP socket takes the requests of the SNMP bridge. One
 * client is served at a time: a connection is admitted by its owner, becomes m_client, and its
 * packets go through dispatch to one handler per record. A timer asks that client for its status,
 * and silence past the deadline marks it as hung. start() and stop() connect and disconnect the
 * transport signals, so handlers run just between the two.
 */
#include "cp2server.h"

#include <QTcpSocket>
#include <QTimer>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "alarm/alarmwatcher.h"
#include "protocols/p1/p1buildversion.h"
#include "protocols/p1/p1codec.h"
#include "snmptrap/snmptrapsender.h"
#include "transport/listenerguard.h"
#include "transport/localpeer.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"

#include <unistd.h>

using namespace P2Protocol;

const QString cp2server::Prefix = QStringLiteral(".1.3.6.1.4.1.120312.3");

namespace {
const char* const SnmpAppType = "snmpapp";
}

// Marks the result valid without a check, so the caller must know that the group was really sent,
// as processVersions does with g_ver_present.
AgentVersion AgentVersion::FromP2(const P2VersionGroup& group)
{
    AgentVersion v;
    v.valid = true;
    v.major = group.major;
    v.minor = group.minor;
    v.patch = group.patch;
    v.build = group.build;
    v.is64bit = group.is64bit;
    v.debug = group.debug;
    v.status = group.status;
    return v;
}

cp2server::cp2server(QObject* parent)
    : QObject(parent), m_clientUser(::geteuid()), m_peerLog([this](int level, const QString& line) { log(level, line); })
{
    m_tcp = new QTPKTServerTransport(this);
    m_tcp->Guard()->setLog(QStringLiteral("P2"), [this](int level, const QString& line) { log(level, line); });
    m_udp = new QUDPTransport(this);
    m_probeTimer = new QTimer(this);
    connect(m_probeTimer, &QTimer::timeout, this, &cp2server::probeClient);
    m_udp->SetLog(QStringLiteral("SNMP bridge"), [this](int level, const QString& line) { log(level, line); });
    // Where the agent can still answer (its P2 listener missing, out of descriptors), what it
    // raises itself is read in its own alarm variable.
    m_alarms = new AlarmWatcher(this);
    connect(m_alarms, &AlarmWatcher::Changed, this, &cp2server::setOwnAlarms);

    // The agent's own version comes from its build. If that cannot be read, valid stays false and
    // the numbers are left alone; is64bit and debug are constants set here.
    P1Protocol::P1CMDGuiVersion own;
    m_agentVersion.valid = ReadBuildVersion(own);
    if (m_agentVersion.valid) {
        m_agentVersion.major = own.major;
        m_agentVersion.minor = own.minor;
        m_agentVersion.patch = own.patch;
        m_agentVersion.build = own.build;
        m_agentVersion.status = own.status;
        m_agentVersion.is64bit = 1;
        m_agentVersion.debug = 0;
    }
}

cp2server::~cp2server()
{
    if (m_tcp->isListening())
        stop();
    // Still needed after the stop() above: when Listen has failed, the server is not listening but
    // the SNMP library is already initialised.
    if (m_snmpInitialised)
        snmp_shutdown(SnmpAppType);
    // Deleted here and not left to the QObject parent, which would do it after this class's
    // members are gone, while the transports' log callbacks still point at this object.
    delete m_tcp;
    delete m_udp;
}

bool cp2server::start(quint16 port)
{
    // A running server is stopped first, so that its signals are not connected twice and each
    // packet is not handled twice.
    if (m_tcp->isListening())
        stop();

    if (!m_snmpInitialised) {
        // The agent only sends: no state file of its own under the library's folder.
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        // Traps carry numeric OIDs only: no MIB files to read (and complain about).
        if (!qEnvironmentVariableIsSet("MIBS"))
            qputenv("MIBS", ":");
        // The library options and MIBS have to be set before this call, which reads configuration
        // and MIB files. The flag is cleared by stop(), so a restart initialises the library
        // again.
        init_snmp(SnmpAppType);
        m_snmpInitialised = true;
    }
    // A bad source address is logged and does not keep the agent from starting; an empty one is
    // accepted without a log line.
    if (!SnmpTrapSender::SetSourceAddress(m_trapSourceAddress))
        log(0, QStringLiteral("Trap source address [%1] is no IP address: ignored").arg(m_trapSourceAddress));
    else if (!m_trapSourceAddress.trimmed().isEmpty())
        log(0, QStringLiteral("Traps leave from [%1]").arg(m_trapSourceAddress.trimmed()));

    clearTerminalStatus();

    connect(m_tcp, &QTPKTServerTransport::ClientConnected, this, &cp2server::onTCPClientConnected);
    connect(m_tcp, &QTPKTServerTransport::ClientDisconnected, this, &cp2server::onTCPClientDisconnected);
    connect(m_tcp, &QTPKTServerTransport::DataReceived, this, &cp2server::onTCPClientDataReceived);
    connect(m_udp, &QUDPTransport::DataReceived, this, &cp2server::onSNMPDDataReceived);

    // stop() does not close this socket, so after a restart it may still be bound and is then
    // kept. A failed bind is logged and the P2 side starts all the same.
    if (m_udp->state() != QAbstractSocket::BoundState
        && !m_udp->Bind(QHostAddress(QHostAddress::LocalHost), m_bridgePort))
        log(0, QStringLiteral("SNMP bridge [127.0.0.1:%1] - FAILED [%2]").arg(m_bridgePort).arg(m_udp->errorString()));

    // The result speaks for the P2 listener alone; a caller who needs the bridge has to look at
    // bridgePort().
    return m_tcp->Listen(m_serverAddress, port, false);
}

void cp2server::stop()
{
    // Disconnected before CloseAll, so that closing the client does not run
    // onTCPClientDisconnected and send out a status during shutdown.
    disconnect(m_tcp, &QTPKTServerTransport::ClientConnected, this, &cp2server::onTCPClientConnected);
    disconnect(m_tcp, &QTPKTServerTransport::ClientDisconnected, this, &cp2server::onTCPClientDisconnected);
    disconnect(m_tcp, &QTPKTServerTransport::DataReceived, this, &cp2server::onTCPClientDataReceived);
    disconnect(m_udp, &QUDPTransport::DataReceived, this, &cp2server::onSNMPDDataReceived);
    stopProbing();
    m_tcp->CloseAll();
    m_client = nullptr;
    if (m_snmpInitialised) {
        snmp_shutdown(SnmpAppType);
        m_snmpInitialised = false;
    }
}

bool cp2server::isListening() const { return m_tcp->isListening(); }

QString cp2server::listenErrorText() const { return m_tcp->errorString(); }

quint16 cp2server::bridgePort() const
{
    // The port really bound, or 0 while the bridge has none.
    return m_udp->state() == QAbstractSocket::BoundState ? m_udp->localPort() : 0;
}

int cp2server::clientCount() const { return m_client ? 1 : 0; }

quint16 cp2server::serverPort() const { return m_tcp->serverPort(); }

// Resets the three GUI fields and leaves power, configuration and display status as last reported.
// With guiState at 0, terminalState() gives 0.
void cp2server::clearTerminalStatus()
{
    m_termStatus.guiPresent = false;
    m_termStatus.guiState = 0;
    m_termStatus.guiAutomatic = 0;
}

bool cp2server::admit(QTcpSocket* client)
{
    // The terminal server runs as the agent's user: a connection of any other local user (or
    // one whose owner the kernel no longer names) must not reset or forge the published state.
    uid_t owner = 0;
    QString why;
    const bool known = LocalPeer::OwnerUid(int(client->socketDescriptor()), &owner, &why);
    // Both conditions count: owner starts as 0, which is root's id, so it means nothing unless the
    // lookup succeeded.
    if (known && owner == m_clientUser)
        return true;
    if (!known)
        why = QStringLiteral("owner unknown: %1").arg(why);
    else
        why = QStringLiteral("owned by user %1, not %2").arg(owner).arg(m_clientUser);
    peerLog(ZEDI_LOG_SITE, 1, QStringLiteral("P2 connection from [%1:%2] refused - %3")
                                  .arg(client->peerAddress().toString())
                                  .arg(client->peerPort())
                                  .arg(why));
    return false;
}

void cp2server::onTCPClientConnected(QTcpSocket* client)
{
    if (!admit(client)) {
        // Reported back through onTCPClientDisconnected, which ignores all but the client served.
        client->abort();
        return;
    }
    // One terminal server at a time; a restarted one replaces a connection that still lingers.
    QTcpSocket* previous = m_client;
    // Set before the old connection is aborted. Its disconnect then no longer matches m_client and
    // is ignored; the other way round it would wipe the state and publish the terminal as gone.
    m_client = client;
    if (previous) {
        log(1, QStringLiteral("P2 client [%1:%2] replaces [%3:%4]")
                   .arg(client->peerAddress().toString())
                   .arg(client->peerPort())
                   .arg(previous->peerAddress().toString())
                   .arg(previous->peerPort()));
        previous->abort();
    }
    clearTerminalStatus();
    // The new client starts from nothing: what the previous one reported must not be shown as its
    // state. Unlike a disconnect, this sends no status.
    clearChannels();
    startProbing();
}

void cp2server::onTCPClientDisconnected(QTcpSocket* client)
{
    if (client != m_client)
        return;
    // Cleared first, so that the status sent below is already that of an agent without a client.
    m_client = nullptr;
    stopProbing();
    clearTerminalStatus();
    m_controlState = 0;
    m_controlStateC = 0;
    sendTermStatus();
    clearChannels();
}

void cp2server::onTCPClientDataReceived(QTcpSocket* client, QByteArray data)
{
    // Data still arriving from a replaced or refused connection must not change the state.
    if (client != m_client)
        return;
    dispatch(client, data);
}

// The first byte is the record's code. A record that cannot be read is logged and dropped whole,
// before any handler sees it. An empty packet has no code and is logged with 255.
void cp2server::dispatch(QTcpSocket* client, const QByteArray& packet)
{
    const auto wrong = [&]() {
        peerLog(ZEDI_LOG_SITE, 0, QStringLiteral("RECEIVE WRONG PACKET [len=%1, code=%2] -> from [%3]")
                   .arg(packet.size())
                   .arg(packet.isEmpty() ? 255 : int(quint8(packet.at(0))))
                   .arg(client ? client->peerAddress().toString() : QString()));
    };
    if (packet.isEmpty()) {
        wrong();
        return;
    }
    switch (quint8(packet.at(0))) {
    case P2_TERMINAL_STATUS: {
        P2TerminalStatus rec;
        if (!P2TerminalStatus::Read(packet, rec))
            return wrong();
        takeTerminalStatus(rec);
        break;
    }
    case P2_CHANNEL_STATUS: {
        P2ChannelStatus rec;
        if (!P2ChannelStatus::Read(packet, rec))
            return wrong();
        processChannelStatus(rec);
        break;
    }
    case P2_TRAP_RECEIVERS: {
        P2TrapReceiverList rec;
        if (!P2TrapReceiverList::Read(packet, rec))
            return wrong();
        processTrapReceivers(rec.text);
        break;
    }
    case P2_STATISTIC: {
        P2FixStatistic rec;
        if (!P2FixStatistic::Read(packet, rec))
            return wrong();
        processStatistic(rec);
        break;
    }
    case P2_VERSIONS: {
        P2HwSwInfo rec;
        if (!P2HwSwInfo::Read(packet, rec))
            return wrong();
        processVersions(rec);
        break;
    }
    case P2_DYN_VAR: {
        P2DynVar rec;
        if (!P2DynVar::Read(packet, rec))
            return wrong();
        processDynVar(rec);
        break;
    }
    default:
        break; // later codes: not ours
    }
}

void cp2server::startProbing()
{
    m_probeOutstanding = false;
    m_answerMayFollow = false;
    m_clientHung = false;
    // The deadline runs from the connection at first, so a client that never answers is found too.
    m_lastAnswer.start();
    // A deadline of 0 or less turns probing off. The flags are already reset, so
    // takeTerminalStatus then publishes each status it gets, changed or not.
    if (m_probeTimeoutMs <= 0)
        return;
    // Often enough that a hang shows within the deadline and a little more.
    m_probeTimer->start(qBound(20, m_probeTimeoutMs / 8, 250));
}

void cp2server::stopProbing()
{
    // The flags go with the timer, so that a hang of this client is not carried over to the next.
    m_probeTimer->stop();
    m_probeOutstanding = false;
    m_answerMayFollow = false;
    m_clientHung = false;
}

void cp2server::probeClient()
{
    if (!m_client)
        return;
    // Measured from the last terminal status, not from the request; other records do not count as
    // answers. m_clientHung makes this report once per hang. The request stays outstanding, so no
    // further one is sent until a status arrives.
    if (m_probeOutstanding && !m_clientHung && m_lastAnswer.elapsed() >= m_probeTimeoutMs) {
        m_clientHung = true;
        log(0, QStringLiteral("P2 client [%1:%2] has left a status request unanswered for %3 ms - published as not working")
                   .arg(m_client->peerAddress().toString())
                   .arg(m_client->peerPort())
                   .arg(m_lastAnswer.elapsed()));
        sendTermStatus();
    }
    // A late answer has half the deadline before the next request goes: else it would be taken
    // for that request's answer, and that answer for the server's own report.
    if (m_answerMayFollow && m_lastAnswer.elapsed() >= m_probeTimeoutMs / 2)
        m_answerMayFollow = false;
    // At most one request is open at a time. With a deadline of 1000 ms the timer ticks every 125
    // ms, so the next request normally leaves within 125 ms of an unchanged answer, but is held
    // back for 500 ms or a little more after a changed one.
    if (!m_probeOutstanding && !m_answerMayFollow) {
        m_probeOutstanding = true;
        m_tcp->Send(m_client, QByteArray(1, char(P2_REQ_TERMINAL_STATUS)));
    }
}

void cp2server::takeTerminalStatus(const P2TerminalStatus& rec)
{
    // Both flags are copied before they are cleared, since this status settles them and the
    // decisions below need their old values.
    const bool probeAnswer = m_probeOutstanding;
    const bool lateAnswer = m_answerMayFollow;
    m_probeOutstanding = false;
    m_answerMayFollow = false;
    m_lastAnswer.start();
    // After a hang the status is published even if it equals the stored one, because the terminal
    // was shown as not working in between.
    if (m_clientHung) {
        m_clientHung = false;
        log(0, QStringLiteral("P2 client [%1:%2] answers again - published as reported")
                   .arg(m_client->peerAddress().toString())
                   .arg(m_client->peerPort()));
        processTerminalStatus(rec);
        return;
    }
    // The answers to the agent's own requests come several times a second: only a change is
    // announced.
    const bool same = rec.guiPresent == m_termStatus.guiPresent && rec.guiState == m_termStatus.guiState
        && rec.guiAutomatic == m_termStatus.guiAutomatic && rec.powerStatus == m_termStatus.powerStatus
        && rec.configStatus == m_termStatus.configStatus && rec.displayStatus == m_termStatus.displayStatus;
    if ((probeAnswer || lateAnswer) && same)
        return;
    // P2 does not tell an answer from the server's own report.
    m_answerMayFollow = probeAnswer;
    // A changed status that arrives while a request is open may be the server's own report
    // crossing it, with the real answer still to come. That second one, if the same, is then
    // swallowed by the check above. An unrequested status is published even when unchanged.
    processTerminalStatus(rec);
}

void cp2server::processTerminalStatus(const P2TerminalStatus& rec)
{
    // Stored whole before sending; takeTerminalStatus compares the next answer with it.
    m_termStatus = rec;
    sendTermStatus();
}

void cp2server::processTrapReceivers(const QString& text)
{
    // Replaces the whole list: "a,,b" gives two receivers, and an empty text leaves none.
    m_trapReceivers = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& receiver : qAsConst(m_trapReceivers))
        log(1, QStringLiteral("Register trap receiver [addr=%1]").arg(receiver));
}

void cp2server::processStatistic(const P2FixStatistic& rec)
{
    // The two texts go in with a single arg call, which fills both places in one pass. With
    // separate calls a button named "%6" would be replaced by the called address.
    const QString text = QStringLiteral("op=0,chan_id=%1,flags=%2,start=%3,dur=%4,button=%5,called=%6")
                             .arg(rec.chan_id)
                             .arg(rec.flags)
                             .arg(rec.start)
                             .arg(rec.dur)
                             .arg(utf8TextFromZeroPadded(rec.button),
                                  utf8TextFromZeroPadded(rec.called));
    log(3, QStringLiteral("Send statistic trap by LogAction[%1]").arg(text));
    // Hex digits of the UTF-8 bytes, so names in any script travel as plain ASCII: "op=0" becomes
    // "6f703d30".
    sendStatistic(QString::fromLatin1(text.toUtf8().toHex()));
}

void cp2server::processVersions(const P2HwSwInfo& rec)
{
    m_hardwareId = rec.hardID;
    m_serverVersion = AgentVersion::FromP2(rec.s_ver);
    if (rec.g_ver_present)
        m_guiVersion = AgentVersion::FromP2(rec.g_ver);
    else
        m_guiVersion.valid = false;
    // Without a GUI version the old numbers remain in m_guiVersion, but valid is false and
    // versionText gives "unknown".
    log(3, QStringLiteral("Receive terminal version info [%1]")
               .arg(QStringLiteral("hwID=%1,gui_ver=%2,server_ver=%3")
                        .arg(qint32(m_hardwareId))
                        .arg(versionText(m_guiVersion), versionText(m_serverVersion))));
    sendTermVersions();
}

// 0 when no client is being served or guiState is 0, 1 when the GUI is absent, 2 when it is
// present, 3 when it is also automatic. The order matters: guiState 0 gives 0 even with guiPresent
// set. A guiAutomatic other than 1 counts as 2.
int cp2server::terminalState() const
{
    if (!serving() || m_termStatus.guiState == 0)
        return 0;
    if (!m_termStatus.guiPresent)
        return 1;
    return m_termStatus.guiAutomatic == 1 ? 3 : 2;
}

QString cp2server::versionText(const AgentVersion& version)
{
    if (!version.valid)
        return QStringLiteral("unknown");
    return FormatVersionText(version.major, version.minor, version.patch, version.build, version.status,
                             version.is64bit, version.debug);
}
