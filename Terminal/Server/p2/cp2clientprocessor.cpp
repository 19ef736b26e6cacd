/*
 * Turns the server's status calls into agent messages and replays the stored ones after a
 * connection loss. The SaveP2Status overloads for terminal, session and version data and the alarm
 * setters store the value first and send second, so a message dropped by Send while the link is
 * down is made good by onTCPServerConnected, which sends the stored state in a fixed order. Start
 * creates the transport and the receiver list together and Stop deletes them together, while
 * sessions, versions and alarms outlive both. Dialling is driven by one repeating timer.
 */
#include "p2/cp2clientprocessor.h"

#include "alarm/alarmtext.h"
#include "log/onepassargs.h"
#include "log/shortestfloat.h"

#include <QTimerEvent>

#include "transport/qtpktclienttransport.h"

using namespace P1Protocol;
using namespace P2Protocol;

namespace P2ProtocolNamespace {

namespace {

constexpr quint16 kDefaultAgentPort = 37001;
constexpr quint16 kDefaultTrapPort = 162;

// A port after the first colon: decimal 16 bits, 0 when it does not read.
quint16 PortOf(const QString& text)
{
    bool ok = false;
    const ushort port = text.toUShort(&ok);
    return ok ? port : 0;
}

} // namespace

CP2ClientProcessor::CP2ClientProcessor(QObject* parent, int reconnectPeriodMs)
    : QObject(parent), m_reconnectPeriodMs(reconnectPeriodMs)
{
}

// The receiver list is a plain heap object without a QObject parent, so it is freed here through
// Stop, which also cuts the transport's signals before this object goes away.
CP2ClientProcessor::~CP2ClientProcessor() { Stop(); }

bool CP2ClientProcessor::IsConnected() const
{
    // Asks the socket itself and not m_connected, which is set only after the full state went out.
    // The null check covers the time before Start and after Stop.
    return m_transport && m_transport->state() == QAbstractSocket::ConnectedState;
}

QList<QPair<QHostAddress, quint16>> CP2ClientProcessor::Receivers() const
{
    return m_receivers ? *m_receivers : QList<QPair<QHostAddress, quint16>>();
}

QString CP2ClientProcessor::ReceiverText() const
{
    QStringList entries;
    for (const auto& receiver : Receivers())
        entries.append(OnePass(QStringLiteral("%1:%2"), receiver.first.toString(), receiver.second));
    return entries.join(QLatin1Char(','));
}

// May be called again: a running transport is stopped first, and the state stored so far goes to
// the new agent once it connects.
void CP2ClientProcessor::Start(const QString& receivers, const QString& agent)
{
    // Set on each call, so a second Start without a port does not keep the port of the first.
    m_agentPort = kDefaultAgentPort;
    QString host = agent;
    const int colon = agent.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        m_agentPort = PortOf(agent.mid(colon + 1));
        host = agent.left(colon);
    }
    // QHostAddress reads numeric addresses and resolves no names; a host name leaves a null
    // address.
    m_agentAddress = QHostAddress(host);

    if (m_transport)
        Stop();

    m_transport = new QTPKTClientTransport(this);
    m_transport->SetLocalAddress(QHostAddress(QStringLiteral("0.0.0.0")), 0);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &CP2ClientProcessor::onTCPServerConnected);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &CP2ClientProcessor::onTCPServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this,
            &CP2ClientProcessor::onTCPServerDataReceived);

    // An empty list means no receiver at all; an entry without a numeric address would make the
    // agent send its traps to ":162", so it is refused.
    m_receivers = new QList<QPair<QHostAddress, quint16>>();
    for (const QString& entry : receivers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops the gap in "a,,b" but not the blank in "a, ,b", which becomes empty
        // only after trimming and is skipped without a log line.
        const QString part = entry.trimmed();
        if (part.isEmpty())
            continue;
        const int c = part.indexOf(QLatin1Char(':'));
        // For ":162" the part before the colon is empty, which gives a null address just as a host
        // name does.
        const QHostAddress address(c >= 0 ? part.left(c) : part);
        if (address.isNull()) {
            emit DoLogMSG(1, QStringLiteral("Trap receiver without an address refused [receiver=<%1>]").arg(part));
            continue;
        }
        m_receivers->append(qMakePair(address, c >= 0 ? PortOf(part.mid(c + 1)) : kDefaultTrapPort));
    }

    // Comes after the signals are wired and the receiver list is filled, because the connected
    // handler reads that list for its first message.
    m_transport->Connect(m_agentAddress, m_agentPort, false);
    if (!IsConnected())
        RestartReconnectTimer();
}

void CP2ClientProcessor::Stop()
{
    // Timer id 0 stands for no timer running.
    if (m_reconnectTimer) {
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    if (m_transport) {
        // Must precede the delete: a transport closing its socket could otherwise call back into
        // the disconnect handler while it is being destroyed.
        disconnect(m_transport, nullptr, this, nullptr);
        delete m_transport;
        m_transport = nullptr;
        delete m_receivers;
        m_receivers = nullptr;
    }
    // The stored status, sessions, versions and alarms are left alone, so a later Start sends them
    // again.
    m_connected = false;
}

void CP2ClientProcessor::RestartReconnectTimer()
{
    // Without this a second timer would run beside the first, and its id would be lost, so Stop
    // could not end it.
    if (m_reconnectTimer)
        killTimer(m_reconnectTimer);
    m_reconnectTimer = startTimer(m_reconnectPeriodMs, Qt::CoarseTimer);
}

void CP2ClientProcessor::timerEvent(QTimerEvent* event)
{
    // Timers with another id belong to the base class.
    if (event->timerId() != m_reconnectTimer) {
        QObject::timerEvent(event);
        return;
    }
    // The tick is ignored while connected but the timer is not killed. It goes on repeating, and
    // the first tick after a loss dials again; the disconnect handler starts no timer of its own.
    if (!m_transport || IsConnected())
        return;
    m_transport->Connect(m_agentAddress, m_agentPort, false);
    // Restarting here counts the next full period from the end of this attempt and not from the
    // tick.
    if (!IsConnected()) {
        RestartReconnectTimer();
        emit DoLogMSG(6, QStringLiteral("P2 transport reconnect by timer..."));
    }
}

// ---- transport ----

void CP2ClientProcessor::onTCPServerConnected()
{
    emit DoLogMSG(1, QStringLiteral("P2 transport connected to <%1:%2> from <%3:%4> - GOOD")
                         .arg(m_transport->peerAddress().toString())
                         .arg(m_transport->peerPort())
                         .arg(m_transport->localAddress().toString())
                         .arg(m_transport->localPort()));
    // The order is fixed: receivers, terminal status, sessions, versions, alarm. With two sessions
    // stored the agent gets six messages.
    SendTrapReceivers();
    SendTerminalStatus();
    SendAllChannelStatus();
    SendVersions();
    // Also when none is raised: the agent keeps the alarm of a server that ended.
    SendAlarm();
    // Serves the log alone: it lets the disconnect handler report a loss only if a connection was
    // reported before.
    m_connected = true;
}

void CP2ClientProcessor::onTCPServerDisconnected()
{
    if (m_connected) {
        const QHostAddress peer = m_transport ? m_transport->peerAddress() : QHostAddress();
        const QHostAddress local = m_transport ? m_transport->localAddress() : QHostAddress();
        // The socket may have forgotten both addresses by now, hence the short text. A non-null
        // address in the other branch also proves that m_transport is set, so the port calls there
        // need no check.
        if (peer.isNull() && local.isNull())
            emit DoLogMSG(1, QStringLiteral("P2 transport disconnected"));
        else
            emit DoLogMSG(1, QStringLiteral("P2 transport disconnected from <%1:%2> with <%3:%4>")
                                 .arg(peer.toString())
                                 .arg(m_transport->peerPort())
                                 .arg(local.toString())
                                 .arg(m_transport->localPort()));
    }
    m_connected = false;
}

void CP2ClientProcessor::onTCPServerDataReceived(QByteArray data)
{
    if (data.isEmpty())
        return;
    // The first byte alone selects the answer: "00ff" is answered like "00". The cast keeps codes
    // above 127 from turning negative where char is signed.
    switch (quint8(data.at(0))) {
    case P2_REQ_TERMINAL_STATUS:
        SendTerminalStatus();
        break;
    case P2_REQ_CHANNEL_STATUS:
        SendAllChannelStatus();
        break;
    case P2_REQ_TRAP_RECEIVERS:
        SendTrapReceivers();
        break;
    // Unknown codes get no reply.
    default:
        break;
    }
}

bool CP2ClientProcessor::Send(const QByteArray& message)
{
    // Nothing is queued while the link is down. Callers that stored their data first ignore the
    // result, since the next connection sends it again.
    if (!IsConnected())
        return false;
    return m_transport->Send(message);
}

void CP2ClientProcessor::SendTerminalStatus()
{
    QByteArray message;
    m_terminalStatus.Write(message);
    Send(message);
}

void CP2ClientProcessor::SendChannelStatus(const P2ChannelStatus& rec)
{
    QByteArray message;
    rec.Write(message);
    Send(message);
}

void CP2ClientProcessor::SendAllChannelStatus()
{
    // Goes through the map in ascending session id, one message per session; without sessions the
    // agent gets no message at all.
    for (const P2ChannelStatus& rec : m_sessions)
        SendChannelStatus(rec);
}

void CP2ClientProcessor::SendTrapReceivers()
{
    // A null list means not started. An existing but empty list is still sent, as an empty text.
    if (!m_receivers)
        return;
    P2TrapReceiverList rec;
    rec.text = ReceiverText();
    QByteArray message;
    rec.Write(message);
    Send(message);
}

void CP2ClientProcessor::SendVersions()
{
    // Send would refuse the message as well; checking here also keeps the log from claiming a send
    // that did not happen.
    if (!IsConnected())
        return;
    QByteArray message;
    m_versions.Write(message);
    Send(message);
    const P2VersionGroup& s = m_versions.s_ver;
    // The cast prints the id as signed: 0xFFFFFFFF appears as -1.
    QString text = QStringLiteral("P2 send version info to SNMP agent [hardID=%1,s_ver=%2.%3.%4.%5,")
                       .arg(qint32(m_versions.hardID))
                       .arg(s.major)
                       .arg(s.minor)
                       .arg(s.patch)
                       .arg(s.build);
    if (m_versions.g_ver_present) {
        const P2VersionGroup& g = m_versions.g_ver;
        text += QStringLiteral("g_ver=%1.%2.%3.%4]").arg(g.major).arg(g.minor).arg(g.patch).arg(g.build);
    } else {
        text += QStringLiteral("g_ver=unknown]");
    }
    emit DoLogMSG(5, text);
}

// ---- status from the channel manager ----

void CP2ClientProcessor::SaveP2Status(P2TerminalStatus term_status)
{
    m_terminalStatus = term_status;
    SendTerminalStatus();
}

// Creates the session's record on its first status and updates it afterwards. Type and direction
// are taken from that first call; later calls may pass other values without effect.
void CP2ClientProcessor::SaveP2Status(ChannelTypes ctype, bool isIncoming, P1StatusChannel chan_status)
{
    const quint32 sid = chan_status.session;
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end()) {
        P2ChannelStatus fresh;
        fresh.sid = sid;
        fresh.ctype = quint8(ctype);
        fresh.dir = isIncoming ? 0 : 1;
        it = m_sessions.insert(sid, fresh);
    }
    P2ChannelStatus& rec = it.value();
    rec.cid = chan_status.channel;
    rec.s_status = chan_status.sigStatus;
    rec.m_status = chan_status.mediaStatus;
    rec.caller_id = chan_status.caller;
    rec.called_id = chan_status.called;
    // A status wipes what the last information call left in these two fields, so an old digit or
    // button text is not sent along with it. A session that is down carries its cause instead,
    // such as "16".
    rec.flags = 0;
    rec.flags_data = rec.s_status == CS_DOWN ? QString::number(chan_status.cause) : QString();

    if (chan_status.form != 2) {
        rec.l_list = chan_status.listen;
        rec.t_list = chan_status.talk;
    } else {
        // The record lives on between calls, so both lists must be emptied before they are
        // rebuilt.
        rec.l_list.clear();
        rec.t_list.clear();
        for (const P1MuxEntry& entry : chan_status.mixer)
            rec.l_list.append(entry.session);
        // The talk list is the reverse view: if session 1 listens to {2, 3}, a mixer status for
        // session 2 gives it the talk list {1}. A session that lists this one twice is added
        // twice. Only the record at hand is rebuilt; the others change with their own next status.
        for (auto other = m_sessions.cbegin(); other != m_sessions.cend(); ++other) {
            if (other.key() == sid)
                continue;
            const int occurrences = other.value().l_list.count(sid);
            for (int i = 0; i < occurrences; ++i)
                rec.t_list.append(other.key());
        }
    }

    // Sending comes before the erase because rec refers into the map. A destroyed session thus
    // gets one last record, even if it was unknown until this call.
    SendChannelStatus(rec);
    if (rec.s_status == CS_DESTROYED)
        m_sessions.erase(it);
}

// Keeps one "0" or "1" per button in a comma list, button 1 first. Bit 2 of the flags gives "0",
// its absence "1". Button 0 replaces the whole text.
void CP2ClientProcessor::ApplyButtonStatus(P2ChannelStatus& rec, quint8 buttonId, quint8 buttonFlags)
{
    const QString value = (buttonFlags & 0x04) ? QStringLiteral("0") : QStringLiteral("1");
    if (buttonId == 0) {
        rec.flags_data = value;
        return;
    }
    // Splitting an empty text yields one empty entry, so button 3 on "" gives ",0,1". The text
    // present is extended whatever kind of information wrote it: "2" becomes "2,0,1".
    QStringList entries = rec.flags_data.split(QLatin1Char(','));
    while (entries.size() < buttonId)
        entries.append(QStringLiteral("0"));
    entries[buttonId - 1] = value;
    rec.flags_data = entries.join(QLatin1Char(','));
}

void CP2ClientProcessor::SaveP2Status(P1InfoChannel chan_info)
{
    // Information does not create a session, as it carries neither type nor direction; for an
    // unknown id it is dropped.
    auto it = m_sessions.find(chan_info.session);
    if (it == m_sessions.end())
        return;
    P2ChannelStatus& rec = it.value();
    switch (chan_info.kind) {
    case INFO_DTMF:
        rec.flags = 1;
        rec.flags_data = QString::number(chan_info.dtmf);
        break;
    case INFO_RADIO_FLAGS:
        rec.flags = 2;
        rec.flags_data = QString::number(chan_info.radioFlags);
        break;
    case INFO_RADIO_INFO:
        rec.flags = 3;
        // Writes 118.1f as "118.1", without the digits that widening a float to double would add.
        rec.flags_data = ShortestFloatText(chan_info.frq);
        break;
    case INFO_PLAYER:
        rec.flags = 4;
        rec.flags_data = QString::number(chan_info.playerFlags);
        break;
    case INFO_BUTTON_STATUS:
        rec.flags = 5;
        ApplyButtonStatus(rec, chan_info.buttonId, chan_info.buttonFlags);
        break;
    // Returns before the send, so other kinds neither change the record nor produce a message.
    default:
        return;
    }
    SendChannelStatus(rec);
}

void CP2ClientProcessor::SaveP2Status(P2FixStatistic stat)
{
    // Not stored: a record that comes while the link is down is lost.
    QByteArray message;
    stat.Write(message);
    Send(message);
}

void CP2ClientProcessor::SaveP2Status(P2HwSwInfo gui_ver)
{
    m_versions = gui_ver;
    SendVersions();
}

// Each source holds one text, so a new one replaces the old. The map is ordered by the enum, which
// fixes the order of the joined texts whatever the order of the calls.
void CP2ClientProcessor::SetAlarm(AlarmSource source, const QString& text)
{
    if (text.isEmpty())
        m_alarms.remove(source);
    else
        m_alarms.insert(source, text);
    if (IsConnected())
        SendAlarm();
}

void CP2ClientProcessor::SetAlarms(const QStringList& texts)
{
    // Replaces the whole list; an empty one ends all board alarms and leaves those of SetAlarm
    // standing.
    m_boardAlarms = texts;
    if (IsConnected())
        SendAlarm();
}

QString CP2ClientProcessor::AlarmText() const
{
    // The agent would cut a longer text where it ends, in the middle of an alarm.
    return ::AlarmText::Join(QStringList(m_alarms.values()) + m_boardAlarms, P2Protocol::AlarmTextBytes);
}

void CP2ClientProcessor::SendAlarm()
{
    // Every change sends the complete joined text, so the agent needs no memory of single alarms;
    // an empty text tells it that none is left.
    Send(MakeDynVarMessage(P2Protocol::Alarm(AlarmText()).Body()));
}

bool CP2ClientProcessor::SaveP2Status(QByteArray dyn_var)
{
    if (!IsConnected())
        return false;
    // Unlike the other overloads this one reports the result, because the variable is not kept for
    // the next connection.
    return Send(MakeDynVarMessage(dyn_var));
}

} // namespace P2ProtocolNamespace
