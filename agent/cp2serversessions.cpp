/*
 * Keeps the channel sessions, the local devices found among them and the dynamic variables, and
 * sends traps when they change. processChannelStatus stores a report, updates the device lists,
 * sends the device's trap and drops the session when it has ended. m_sessionIndex and m_devices
 * both hold positions in m_channels, so a session must leave through removeChannel, which corrects
 * all three. The operator state is not stored but worked out from the sessions, and compared
 * before and after each report. On the other side, processDynVar merges alarm texts and
 * applyDynVar keeps the variables, the traps and the link between them.
 */
#include "cp2server.h"

#include "log/onepassargs.h"

#include <QDebug>

#include "alarm/alarmtext.h"
#include "pass/daemonline.h"
#include "protocols/bytereader.h"
#include "protocols/p1/p1codec.h"
#include "transport/qtpktservertransport.h"

using namespace P2Protocol;

namespace {

QString StateName(quint8 state)
{
    static const char* const names[] = {"None",  "Down",  "Up",    "Outgoing",  "OutgoingFree", "Incoming",    "IncomingFree",
                                        "Downing", "Error", "Unknown", "Destroyed", "Forward",     "AreForwarded"};
    const QString number = QStringLiteral("(%1)").arg(state);
    // 12 is the last index of the table: state 2 gives "Up(2)", while 13 gives just "(13)".
    return state <= 12 ? QLatin1String(names[state]) + number : number;
}

QString ChannelTypeName(quint8 type)
{
    switch (type) {
    case 0: return QStringLiteral("<USB DEVICE v2>");
    case 1: return QStringLiteral("<RTP RADIO v1>");
    case 2: return QStringLiteral("<H.323 v3>");
    case 3: return QStringLiteral("<SIP 2.0>");
    case 4: return QStringLiteral("<AUDIO FILE g711a>");
    case 5: return QStringLiteral("<AUDIO DEVICE>");
    case 6: return QStringLiteral("<RTP RADIO SIP>");
    case 7: return QStringLiteral("<RTP RADIO ED-137>");
    case 123: return QStringLiteral("<AUX DEVICE>");
    default: return QStringLiteral("Unknown channel type %1").arg(type);
    }
}

// Unlike idListText this has no length limit; it serves the log line, not the view.
QString Joined(const QVector<quint32>& ids)
{
    QStringList parts;
    for (quint32 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

QString Text(const QByteArray& bytes) { return utf8TextFromZeroPadded(bytes); }

// The number after the pattern; 1 when none reads.
int PositionAfter(const QString& name, int at, int patternSize)
{
    bool ok = false;
    // The whole rest of the name must be a number: "Speaker_#3" gives 3, "Speaker_#3b" gives 1.
    // Zero and negative numbers do read and are returned, which is why usableDeviceOf checks the
    // range.
    const int position = name.mid(at + patternSize).toInt(&ok, 10);
    return ok ? position : 1;
}

} // namespace

// Returns the device type and its position counted from 1, or (0, 0) for a session that is no
// local device. The position is unchecked; code that indexes a list with it goes through
// usableDeviceOf.
QPair<int, int> cp2server::localDeviceOf(const P2ChannelStatus& rec)
{
    if (rec.ctype == 5) {
        const QString called = Text(rec.called_id);
        const QString name = called.isEmpty() ? Text(rec.caller_id) : called;
        // For example, a name ending in "_#2" gives (7, 2), and one without "_#" gives (7, 1).
        const int at = name.indexOf(QLatin1String("_#"));
        return qMakePair(7, at < 0 ? 1 : PositionAfter(name, at, 2));
    }
    if (rec.ctype != 0)
        return qMakePair(0, 0);

    const QString name = Text(rec.called_id);
    struct Pattern
    {
        const char* text;
        int type;
    };
    // The first pattern found anywhere in the name decides, and case counts: "Table_microphone_#1"
    // does not contain "Microphone_#", so it needs its own entry. The pedal's pattern has no
    // number sign; with nothing behind it the position is 1.
    static const Pattern patterns[] = {
        {"Speaker_#", 1},         {"Table_microphone_#", 2}, {"Microphone_#", 2}, {"Headset_#", 3},
        {"Handset_#", 4},         {"PTT_pedal_interface", 5}, {"Line_interface_#", 6},
        {"Encoder_#", 8},         {"Tangenta_#", 9},
    };
    for (const Pattern& p : patterns) {
        const QLatin1String pattern(p.text);
        const int at = name.indexOf(pattern);
        if (at >= 0)
            return qMakePair(p.type, PositionAfter(name, at, pattern.size()));
    }
    // Control devices are matched by their whole name. Their types lie above DeviceTypeCount, so
    // they have no entry in m_devices and only set the control states.
    if (name == QLatin1String("Aux_Control_B"))
        return qMakePair(10, 1);
    if (name == QLatin1String("MHub_Control_3"))
        return qMakePair(11, 1);
    if (name == QLatin1String("Aux_Control_C"))
        return qMakePair(12, 1);
    return qMakePair(0, 0);
}

QPair<int, int> cp2server::usableDeviceOf(const P2ChannelStatus& rec, bool logIgnored)
{
    const QPair<int, int> device = localDeviceOf(rec);
    // Only types with a list are checked; the control devices have the fixed position 1.
    if (device.first >= 1 && device.first <= DeviceTypeCount
        && (device.second < 1 || device.second > MaxDevicePosition)) {
        // A position is an index into a list: a wild one must neither grow it nor point before it.
        if (logIgnored)
            log(1, QStringLiteral("Ignore Local Device [type=%1, pos=%2] - position out of range 1..%3")
                       .arg(device.first)
                       .arg(device.second)
                       .arg(MaxDevicePosition));
        return qMakePair(0, 0);
    }
    return device;
}

// Maps the session state to the table's status: Up (2) gives 1, Destroyed (10) gives 0, and any
// other state, such as Down or Error, gives 2.
int cp2server::localDeviceStatus(const P2ChannelStatus& rec)
{
    if (rec.s_status == 2)
        return 1;
    if (rec.s_status == 10)
        return 0;
    return 2;
}

QString cp2server::channelText(const P2ChannelStatus& rec)
{
    const QString head
        = OnePass(QStringLiteral("cid=%1,sid=%2,ctype=%3,dir=%4,s_status=%5,m_status=%6,l_list=<%7>,t_list=<%8>"),
                  rec.cid, rec.sid, ChannelTypeName(rec.ctype), rec.dir, StateName(rec.s_status),
                  StateName(rec.m_status), Joined(rec.l_list), Joined(rec.t_list));
    // The caller and called names each fill a template of their own, so a "%1" inside a name is
    // not taken for a place to fill.
    return OnePass(QStringLiteral("%1,flags=%2,flags_data=<%3>"), head, rec.flags, rec.flags_data)
        + QStringLiteral(",caller_d=<%1>").arg(Text(rec.caller_id))
        + QStringLiteral(",called_id=<%1>").arg(Text(rec.called_id));
}

void cp2server::processChannelStatus(const P2ChannelStatus& received)
{
    // The texts as the view serves them: the one cut, if any, is logged once per record.
    P2ChannelStatus rec = received;
    const QString session = QString::number(rec.sid);
    rec.caller_id = servedText(QStringLiteral("caller of session ") + session, rec.caller_id);
    rec.called_id = servedText(QStringLiteral("called of session ") + session, rec.called_id);
    rec.flags_data = servedText(QStringLiteral("flags data of session ") + session, rec.flags_data);
    // The lists stay whole (the operator state reads them); the view serves the ids that fit.
    const QPair<const char*, const QVector<quint32>*> lists[] = {{"listen list", &rec.l_list}, {"talk list", &rec.t_list}};
    for (const auto& list : lists) {
        int bytes = 0;
        // The text is built here only to compare its length with that of the whole list; the
        // record itself is not shortened.
        const int served = idListText(*list.second, &bytes).size();
        if (served < bytes)
            noteTextCut(QLatin1String(list.first) + QStringLiteral(" of session ") + session, bytes, served);
    }

    int position = m_sessionIndex.value(rec.sid, -1);
    // work is what gets stored and sent in the trap, while rec keeps the state as reported for the
    // log lines.
    P2ChannelStatus work = rec;
    const QPair<int, int> device = usableDeviceOf(rec, true);
    const int type = device.first;
    const int devicePos = device.second;

    // A pedal report with flags 5 and data "0" is stored as Down whatever state it carries. With a
    // reported state of 2, the device status thus becomes 2 instead of 1.
    if (type == 5 && rec.flags == 5) {
        if (rec.flags_data == QLatin1String("0"))
            work.s_status = 1;
        qInfo().noquote() << QStringLiteral("PTT debug status: st=%1,fl_data=%2").arg(work.s_status).arg(rec.flags_data);
    }

    // Must be read before the store changes, as the end of the method compares it with the new
    // state.
    const int oldOperatorState = operatorState();

    QString action;
    if (position < 0) {
        m_channels.append(work);
        position = m_channels.size() - 1;
        m_sessionIndex.insert(rec.sid, position);
        action = QStringLiteral("add");
    } else {
        // On a known session only a report with flags 2 replaces the flags data. Other reports
        // keep the earlier text, which operatorState reads to find an active transmission or
        // reception flag pair.
        const QString oldFlagsData = m_channels.at(position).flags_data;
        m_channels[position] = work;
        if (rec.flags != 2)
            m_channels[position].flags_data = oldFlagsData;
        action = QStringLiteral("modify");
    }

    if (type >= 10 && type <= 12) {
        log(1, QStringLiteral("Change Control Device [status=%1]").arg(rec.s_status));
        updateControlDevices(type, rec);
    }

    if (type >= 1 && type <= DeviceTypeCount) {
        QVector<int>& list = m_devices[type - 1];
        // A session already in the list keeps its entry, even when its name now gives another
        // position.
        if (list.contains(position)) {
            log(1, QStringLiteral("Change Local Device Status [type=%1, pos=%2, status=%3]")
                       .arg(type)
                       .arg(devicePos)
                       .arg(rec.s_status));
        } else if (work.s_status != 10) {
            // An ending session takes no position: that one may be another live session's.
            while (list.size() < devicePos)
                list.append(-1);
            // Position 3 in an empty list leaves -1, -1 and then this index. A position already in
            // use passes to the newer session, and the older one is then no longer in the list.
            list[devicePos - 1] = position;
            log(1, QStringLiteral("Add Local Device [type=%1, pos=%2, status=%3]").arg(type).arg(devicePos).arg(rec.s_status));
        }
    }

    // Sent while an ending session is still stored, and for control devices as well, whose row is
    // 0.
    if (type != 0)
        sendLocalDeviceStatus(type, work, devicePos - 1);

    if (m_channels.at(position).s_status == 10) {
        if (type != 0)
            log(1, QStringLiteral("Remove Local Device [type=%1, pos=%2, status=%3]").arg(type).arg(devicePos).arg(rec.s_status));
        // The session's entry is where it was added, whatever position or type it names now;
        // removeChannel clears that one and no other session's.
        removeChannel(rec.sid);
        // Only free entries at the end go, since removing one in the middle would shift the
        // positions behind it. One entry stays, so -1, -1 shrinks to a single -1 and the table
        // still answers row 0 with "NONE".
        for (QVector<int>& list : m_devices) {
            while (list.size() > 1 && list.last() == -1)
                list.removeLast();
        }
        action = QStringLiteral("del");
    }

    log(5, QStringLiteral("Channel session <%1> => [%2]").arg(action, channelText(rec)));

    // Compared after any removal, so the end of a session can change the state too.
    if (operatorState() != oldOperatorState)
        sendTermStatus();
}

void cp2server::updateControlDevices(int deviceType, const P2ChannelStatus& rec)
{
    const quint8 s = rec.s_status;
    if (deviceType == 11 && s == 2 && rec.flags == 5) {
        m_control1 = 0;
        m_control2 = 0;
        // A part that is absent or not a number leaves its value at 0: "0,1" and "x,1" both lead
        // to state 5. Pairs other than 0,0 and 1,0 and 0,1 give 6.
        const QStringList parts = rec.flags_data.split(QLatin1Char(','));
        bool ok = false;
        uint v = parts.value(0).toUInt(&ok, 10);
        if (ok)
            m_control1 = quint8(v);
        if (parts.size() > 1) {
            v = parts.at(1).toUInt(&ok, 10);
            if (ok)
                m_control2 = quint8(v);
        }
        if (m_control1 == 0 && m_control2 == 0)
            m_controlState = 3;
        else if (m_control1 == 1 && m_control2 == 0)
            m_controlState = 4;
        else if (m_control1 == 0 && m_control2 == 1)
            m_controlState = 5;
        else
            m_controlState = 6;
    } else if (deviceType == 11 && s == 2) {
        m_controlState = 1;
    } else if (deviceType == 10 || deviceType == 11) {
        // Types 10 and 11 share this state, so the latest report of either one stands. Type 11
        // arrives here only when it is not Up, and so gets 2.
        m_controlState = s == 2 ? 1 : 2;
    } else if (deviceType == 12) {
        m_controlStateC = s == 2 ? 1 : 2;
    }
}

void cp2server::removeChannel(quint32 sid)
{
    const int c = m_sessionIndex.value(sid, -1);
    if (c < 0 || c >= m_channels.size())
        return;
    // The removed session's entries must be freed before the renumbering below, which gives its
    // index to the session behind it.
    for (QVector<int>& list : m_devices) {
        const int at = list.indexOf(c);
        if (at >= 0)
            list[at] = -1;
    }
    // The sessions behind move down by one: removing index 1 of 4 turns 2 into 1 and 3 into 2. The
    // order must be ascending, or an entry just lowered would be found and lowered again.
    for (int p = c + 1; p < m_channels.size(); ++p) {
        m_sessionIndex.insert(m_channels.at(p).sid, p - 1);
        for (QVector<int>& list : m_devices) {
            const int at = list.indexOf(p);
            if (at >= 0)
                list[at] = p - 1;
        }
    }
    m_sessionIndex.remove(sid);
    // Removed last, because the loop above reads the session ids at their old indexes.
    m_channels.removeAt(c);
}

void cp2server::clearChannels()
{
    // Taking the last session each time leaves removeChannel nothing to renumber. The device lists
    // keep their length with free entries, so their rows then answer "NONE".
    while (!m_channels.isEmpty()) {
        // A copy, because the trap and the removal need the record's data; both it and the stored
        // one are marked Destroyed, so the device's status is 0.
        P2ChannelStatus rec = m_channels.last();
        rec.m_status = 10;
        rec.s_status = 10;
        m_channels.last().m_status = 10;
        m_channels.last().s_status = 10;
        // Not logged here: a position out of range was already reported when the session's status
        // came in.
        const QPair<int, int> device = usableDeviceOf(rec, false);
        if (device.first != 0)
            sendLocalDeviceStatus(device.first, rec, device.second - 1);
        const int before = m_channels.size();
        removeChannel(rec.sid);
        if (m_channels.size() == before)
            m_channels.removeLast(); // not indexed: never loop on it
    }
    m_sessionIndex.clear();
    m_controlState = 0;
    m_controlStateC = 0;
}

int cp2server::operatorState() const
{
    // Without a served, answering client the stored status no longer counts, and the state is 0.
    if (m_termStatus.guiState == 0 || !serving() || !m_termStatus.guiPresent)
        return 0;
    if (m_termStatus.guiState == 2)
        return 4;

    int state = 1;
    for (const P2ChannelStatus& rec : m_channels) {
        if (rec.ctype == 1 || rec.ctype == 3) {
            bool ok = false;
            const uint flags = rec.flags_data.toUInt(&ok, 10);
            // Both bits must be set: 9 and 11 pass, 8 does not. The text is read as a decimal
            // number, and one that does not parse is ignored.
            if (ok && (flags & 9) == 9)
                state = 2;
        }
        if (rec.ctype == 3 || rec.ctype == 2) {
            const QString caller = Text(rec.caller_id);
            const QString called = Text(rec.called_id);
            const bool callerAlarm = caller.contains(QLatin1String("ALARM"));
            const bool calledAlarm = called.contains(QLatin1String("ALARM"));
            // An alarm caller decides at once, over any state gathered so far and without looking
            // at later sessions.
            if (callerAlarm && !calledAlarm)
                return rec.dir == 0 ? 6 : 5;
            // An alarm session with direction 0 that names ALARM as the called side does not count
            // as being listened to.
            if (calledAlarm && rec.dir == 0)
                continue;
            for (const P2ChannelStatus& other : m_channels) {
                // State 3 needs a device session whose listen list holds this session's id. It
                // never replaces 2, while a 2 found in a later session replaces 3.
                if ((other.ctype == 0 || other.ctype == 5) && other.l_list.contains(rec.sid)) {
                    if (state != 2)
                        state = 3;
                    break;
                }
            }
        }
    }
    return state;
}

// ---- dynamic variables ----

bool cp2server::dynamicValue(const QString& oid, QString& type, QString& value) const
{
    const auto it = m_dynVars.constFind(oid);
    if (it == m_dynVars.constEnd())
        return false;
    static const QString integerLetters = QStringLiteral("IUitu");
    const QString& t = it->type;
    // The type is the letter stored by applyDynVar; letters outside the list, such as 'o', are
    // served as a string.
    type = !t.isEmpty() && integerLetters.contains(t.at(0)) ? QStringLiteral("integer") : QStringLiteral("string");
    value = it->value;
    return true;
}

void cp2server::removeFromTrap(const QString& trapOid, const QString& oid)
{
    auto trap = m_dynTraps.find(trapOid);
    if (trap == m_dynTraps.end())
        return;
    for (int i = 0; i < trap->vars.size(); ++i) {
        if (trap->vars.at(i).oid == oid) {
            trap->vars.removeAt(i);
            break;
        }
    }
    // A trap without variables is not kept. Erasing it ends any pointer to it, and the link in
    // m_varTrap is left to the caller.
    if (trap->vars.isEmpty())
        m_dynTraps.erase(trap);
}

void cp2server::processDynVar(const P2DynVar& request)
{
    const QString oid = utf8TextFromZeroPadded(request.oid);
    QString value = utf8TextFromZeroPadded(request.oid_var);
    const QString trapOid = utf8TextFromZeroPadded(request.trap_oid);
    log(2, QStringLiteral("processDynVar [code=%1,oid=%2,oid_type=%3,oid_var=%4,trap_oid=%5]")
               .arg(QString::number(request.code), oid, QString::number(request.oid_type), value, trapOid));

    // The alarm variable holds the agent's own alarms beside the server's.
    const bool alarm = oid == QLatin1String(AlarmOid);
    if (request.code == 1 && alarm) {
        // The server's text is kept apart from the merged one, so that a later change of the
        // agent's own alarms can be joined to it again.
        m_serverAlarm = value;
        value = alarmText();
    }
    applyDynVar(request, value);
    // Clearing everything or the alarm variable ends only the server's alarm. This must follow
    // applyDynVar, which would otherwise take away the variable that publishAlarm has just set.
    if (request.code == 0 && (oid.isEmpty() || alarm)) {
        m_serverAlarm.clear();
        if (!m_ownAlarms.isEmpty())
            publishAlarm();
    }
}

void cp2server::setOwnAlarms(const QStringList& texts)
{
    // An emptied list must be published once more to take the old alarms out of the variable;
    // going from empty to empty sends nothing.
    const bool had = !m_ownAlarms.isEmpty();
    m_ownAlarms = texts;
    if (had || !texts.isEmpty())
        publishAlarm();
}

QString cp2server::alarmText() const
{
    static_assert(DaemonLine::TextBytes == size_t(AlarmTextBytes), "the alarm text is one the agent serves whole");
    return AlarmText::Join(QStringList(m_serverAlarm) + m_ownAlarms, AlarmTextBytes);
}

void cp2server::publishAlarm()
{
    const QString text = alarmText();
    // Goes past processDynVar, which would store the merged text as the server's own alarm and
    // repeat the agent's alarms at the next change.
    applyDynVar(Alarm(text), text);
}

// Code 0 removes, code 1 sets, and other codes are ignored. The value comes separately because the
// alarm variable carries the merged text, not the one in the request.
void cp2server::applyDynVar(const P2DynVar& request, const QString& value)
{
    const QString oid = utf8TextFromZeroPadded(request.oid);
    const QString trapOid = utf8TextFromZeroPadded(request.trap_oid);
    if (request.code == 0) {
        if (oid.isEmpty()) {
            m_dynVars.clear();
            m_varTrap.clear();
            m_dynTraps.clear();
            log(2, QStringLiteral("processDynVar [] - Clear ALL"));
            return;
        }
        if (!m_dynVars.contains(oid))
            return;
        const QString current = m_varTrap.value(oid);
        if (trapOid.isEmpty()) {
            // Gone altogether: its trap must not keep sending a copy of it.
            m_dynVars.remove(oid);
            if (!current.isEmpty())
                removeFromTrap(current, oid);
            m_varTrap.remove(oid);
            log(2, QStringLiteral("processDynVar [oid=%1] - OID removed").arg(oid));
            return;
        }
        // With a trap OID in the request the variable only leaves the trap it is in, whichever OID
        // was named, and can still be polled.
        if (!current.isEmpty() && m_dynTraps.contains(current)) {
            removeFromTrap(current, oid);
            log(2, QStringLiteral("processDynVar [oid=%1,trap_oid=%2] - OID removed from Trap").arg(oid, trapOid));
            if (!m_dynTraps.contains(current))
                log(2, QStringLiteral("processDynVar [oid=%1] - OID removed").arg(oid));
        }
        return;
    }

    if (request.code != 1)
        return;
    // Texts from P2 (forwarded from P1) reach net-snmp only as numeric OIDs.
    if (!SnmpTrapSender::IsNumericOid(oid) || (!trapOid.isEmpty() && !SnmpTrapSender::IsNumericOid(trapOid))) {
        log(0, QStringLiteral("processDynVar [oid=%1,trap_oid=%2] - refused: not a numeric OID of at most %3 "
                              "sub-identifiers").arg(oid, trapOid, QString::number(SnmpTrapSender::MaxOidLength)));
        return;
    }
    // All refusals come before the first change, so a refused request leaves the earlier value and
    // trap in place.
    if (request.oid_type == 'o' && !SnmpTrapSender::IsNumericOid(value)) {
        log(0, QStringLiteral("processDynVar [oid=%1] - refused: its value is not a numeric OID").arg(oid));
        return;
    }

    SNMPVariable& var = m_dynVars[oid];
    var.oid = oid;
    var.type = QString(QChar(ushort(request.oid_type)));
    // Its trap and a poll through snmpd carry the same text.
    var.value = servedText(oid, value);

    const QString current = m_varTrap.value(oid);
    QString next = trapOid;
    SNMPTrap* target = nullptr;
    if (!current.isEmpty()) {
        // Naming another trap moves the variable there. Naming the same one, or none, leaves it
        // where it is.
        if (!next.isEmpty() && next != current) {
            if (m_dynTraps.contains(current)) {
                removeFromTrap(current, oid);
                m_varTrap.remove(oid);
            }
        } else {
            next.clear();
            auto it = m_dynTraps.find(current);
            if (it != m_dynTraps.end())
                target = &it.value();
        }
    }
    if (!next.isEmpty()) {
        auto it = m_dynTraps.find(next);
        if (it == m_dynTraps.end()) {
            SNMPTrap trap;
            trap.oid = next;
            // The new trap starts with the variable, so the search below finds it and does not add
            // it twice.
            trap.vars << var;
            it = m_dynTraps.insert(next, trap);
        }
        target = &it.value();
    }
    // A variable that belongs to no trap is stored for polls, and nothing is sent.
    if (!target)
        return;
    bool found = false;
    // Traps hold copies of their variables, so the new type and value must be written here as well
    // as in m_dynVars.
    for (SNMPVariable& member : target->vars) {
        if (member.oid == oid) {
            member.type = var.type;
            member.value = var.value;
            found = true;
            break;
        }
    }
    if (!found)
        target->vars << var;
    m_varTrap.insert(oid, target->oid);
    // The whole trap goes out with all its variables at each accepted set, even when the value has
    // not changed.
    sendTrap(*target);
}
