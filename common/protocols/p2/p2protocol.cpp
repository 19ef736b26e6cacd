#include "protocols/p2/p2protocol.h"

#include "protocols/p1/p1codec.h"

using namespace P1Protocol;

namespace P2Protocol {

namespace {

void AppendText(const QString& text, QByteArray& packet) { AppendString(text.toLatin1(), packet); }

// A list whose count exceeds what remains takes what remains, but only whole elements.
bool ReadIdListWhole(QByteArray& data, QVector<quint32>& ids)
{
    QByteArray bytes;
    if (!ReadString(data, bytes, false, 4) || bytes.size() % 4 != 0)
        return false;
    ids.clear();
    for (int pos = 0; pos < bytes.size(); pos += 4)
        ids.append(readUInt32LE(bytes, pos));
    return true;
}

bool ReadText(QByteArray& data, QString& text)
{
    QByteArray bytes;
    if (!ReadString(data, bytes))
        return false;
    text = utf8TextFromZeroPadded(bytes);
    return true;
}

bool ReadCode(QByteArray& data, quint8 expected)
{
    quint8 code = 0;
    return ReadUInt8(data, code) && code == expected;
}

void AppendVersion(const P2VersionGroup& v, QByteArray& packet)
{
    AppendUInt8(v.major, packet);
    AppendUInt8(v.minor, packet);
    AppendUInt8(v.patch, packet);
    AppendUInt16(v.build, packet);
    AppendUInt8(v.is64bit, packet);
    AppendUInt8(v.debug, packet);
    AppendUInt8(v.status, packet);
}

bool ReadVersion(QByteArray& data, P2VersionGroup& v)
{
    return ReadUInt8(data, v.major) && ReadUInt8(data, v.minor) && ReadUInt8(data, v.patch)
        && ReadUInt16(data, v.build) && ReadUInt8(data, v.is64bit) && ReadUInt8(data, v.debug)
        && ReadUInt8(data, v.status);
}

} // namespace

// ---- code 0 ----

void P2TerminalStatus::Write(QByteArray& packet) const
{
    AppendUInt8(P2_TERMINAL_STATUS, packet);
    const quint32 sum = quint32(guiState) + 32u * quint32(powerStatus) + 128u * (guiPresent ? 1u : 0u);
    AppendUInt8(quint8(sum & 0xFF), packet);
    AppendUInt8(guiAutomatic, packet);
    AppendUInt8(quint8(quint32(configStatus) & 0xFF), packet);
    AppendUInt8(displayStatus, packet);
}

bool P2TerminalStatus::Read(const QByteArray& packet, P2TerminalStatus& rec)
{
    QByteArray data = packet;
    quint8 state = 0;
    if (!ReadCode(data, P2_TERMINAL_STATUS) || !ReadUInt8(data, state))
        return false;
    rec.guiState = state & 0x1F;
    rec.powerStatus = (state >> 5) & 3;
    rec.guiPresent = (state >> 7) != 0;
    quint8 automatic = 0, config = 0, display = 0;
    if (ReadUInt8(data, automatic) && ReadUInt8(data, config))
        ReadUInt8(data, display);
    rec.guiAutomatic = automatic;
    rec.configStatus = config;
    rec.displayStatus = display;
    return true;
}

// ---- code 1 ----

void P2ChannelStatus::Write(QByteArray& packet) const
{
    AppendUInt8(P2_CHANNEL_STATUS, packet);
    AppendUInt32(cid, packet);
    AppendUInt32(sid, packet);
    AppendUInt8(ctype, packet);
    AppendUInt8(dir, packet);
    AppendUInt8(s_status, packet);
    AppendUInt8(m_status, packet);
    AppendIdList(l_list, packet);
    AppendIdList(t_list, packet);
    AppendUInt8(flags, packet);
    AppendText(flags_data, packet);
    AppendString(caller_id, packet);
    AppendString(called_id, packet);
}

bool P2ChannelStatus::Read(const QByteArray& packet, P2ChannelStatus& rec)
{
    QByteArray data = packet;
    return ReadCode(data, P2_CHANNEL_STATUS) && ReadUInt32(data, rec.cid) && ReadUInt32(data, rec.sid)
        && ReadUInt8(data, rec.ctype) && ReadUInt8(data, rec.dir) && ReadUInt8(data, rec.s_status)
        && ReadUInt8(data, rec.m_status) && ReadIdListWhole(data, rec.l_list) && ReadIdListWhole(data, rec.t_list)
        && ReadUInt8(data, rec.flags) && ReadText(data, rec.flags_data) && ReadString(data, rec.caller_id)
        && ReadString(data, rec.called_id);
}

// ---- code 2 ----

void P2TrapReceiverList::Write(QByteArray& packet) const
{
    AppendUInt8(P2_TRAP_RECEIVERS, packet);
    AppendText(text, packet);
}

bool P2TrapReceiverList::Read(const QByteArray& packet, P2TrapReceiverList& rec)
{
    QByteArray data = packet;
    return ReadCode(data, P2_TRAP_RECEIVERS) && ReadText(data, rec.text);
}

// ---- code 3 ----

P2FixStatistic::P2FixStatistic(const P1StatisticFix& stat)
    : flags(stat.flags), chan_id(stat.chan_id), start(stat.start), dur(stat.dur), button(stat.button),
      called(stat.called)
{
}

void P2FixStatistic::Write(QByteArray& packet) const
{
    AppendUInt8(P2_STATISTIC, packet);
    AppendUInt32(chan_id, packet);
    AppendUInt8(flags, packet);
    AppendUInt64(start, packet);
    AppendUInt32(dur, packet);
    AppendString(button, packet);
    AppendString(called, packet);
}

bool P2FixStatistic::Read(const QByteArray& packet, P2FixStatistic& rec)
{
    QByteArray data = packet;
    return ReadCode(data, P2_STATISTIC) && ReadUInt32(data, rec.chan_id) && ReadUInt8(data, rec.flags)
        && ReadUInt64(data, rec.start) && ReadUInt32(data, rec.dur) && ReadString(data, rec.button)
        && ReadString(data, rec.called);
}

// ---- code 4 ----

P2VersionGroup P2VersionGroup::FromP1(const P1CMDGuiVersion& version)
{
    P2VersionGroup v;
    v.major = version.major;
    v.minor = version.minor;
    v.patch = version.patch;
    v.build = version.build;
    v.is64bit = version.is64bit;
    v.debug = version.debug;
    v.status = version.status;
    return v;
}

void P2HwSwInfo::Write(QByteArray& packet) const
{
    AppendUInt8(P2_VERSIONS, packet);
    AppendUInt32(hardID, packet);
    AppendVersion(s_ver, packet);
    if (g_ver_present)
        AppendVersion(g_ver, packet);
}

bool P2HwSwInfo::Read(const QByteArray& packet, P2HwSwInfo& rec)
{
    QByteArray data = packet;
    if (!ReadCode(data, P2_VERSIONS) || !ReadUInt32(data, rec.hardID) || !ReadVersion(data, rec.s_ver))
        return false;
    rec.g_ver_present = !data.isEmpty();
    return !rec.g_ver_present || ReadVersion(data, rec.g_ver);
}

// ---- code 5 ----

QByteArray P2DynVar::Body() const
{
    QByteArray body;
    AppendUInt8(code, body);
    AppendString(oid, body);
    AppendUInt8(oid_type, body);
    AppendString(oid_var, body);
    AppendString(trap_oid, body);
    return body;
}

void P2DynVar::Write(QByteArray& packet) const { packet.append(MakeDynVarMessage(Body())); }

bool P2DynVar::Read(const QByteArray& packet, P2DynVar& rec)
{
    QByteArray data = packet;
    rec.oid.clear();
    rec.oid_type = 0;
    rec.oid_var.clear();
    rec.trap_oid.clear();
    if (!ReadCode(data, P2_DYN_VAR) || !ReadUInt8(data, rec.code))
        return false;
    if (!ReadString(data, rec.oid) || !ReadUInt8(data, rec.oid_type))
        return rec.code == 0;
    if (!ReadString(data, rec.oid_var))
        return false;
    ReadString(data, rec.trap_oid);
    return true;
}

QByteArray MakeDynVarMessage(const QByteArray& body)
{
    QByteArray packet;
    AppendUInt8(P2_DYN_VAR, packet);
    packet.append(body);
    return packet;
}

} // namespace P2Protocol
