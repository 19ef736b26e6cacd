/*
 * Converts the records to and from packets whose first byte is the code. A Write puts out the
 * fields in wire order and the matching Read takes them in the same order after checking the code,
 * so the two have to change together. Most readers fill the caller's record directly as they go,
 * so its contents count only when Read returned true.
 */
#include "protocols/p2/p2protocol.h"

#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1recordfields.h"

using namespace P1Protocol;

namespace P2Protocol {

namespace {

// Written as the readers take it, UTF-8 (once Latin-1, which turned every letter past it into "?").
void WriteText(ByteWriter& w, const QString& text) { w.writeCounted(text.toUtf8()); }

// The text is assigned only once the whole counted field has been read.
bool ReadText(ByteReader& r, QString& text)
{
    QByteArray bytes;
    if (!r.readCounted(bytes))
        return false;
    text = utf8TextFromZeroPadded(bytes);
    return true;
}

} // namespace

// ---- code 0 ----

void P2TerminalStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    w.writeUInt8(P2_TERMINAL_STATUS);
    // State 1, power 2 and a GUI present give 1 + 64 + 128 = 193, which Read splits back into 1, 2
    // and true. Because the parts are added, guiState has to stay within 0 to 31 and powerStatus
    // within 0 to 3 to come back unchanged.
    const quint32 sum = quint32(guiState) + 32u * quint32(powerStatus) + 128u * (guiPresent ? 1u : 0u);
    w.writeUInt8(quint8(sum & 0xFF));
    w.writeUInt8(guiAutomatic);
    w.writeUInt8(quint8(quint32(configStatus) & 0xFF));
    w.writeUInt8(displayStatus);
}

bool P2TerminalStatus::Read(const QByteArray& packet, P2TerminalStatus& rec)
{
    ByteReader r(packet);
    quint8 state = 0;
    if (!r.expectUInt8(P2_TERMINAL_STATUS) || !r.readUInt8(state))
        return false;
    rec.guiState = state & 0x1F;
    rec.powerStatus = (state >> 5) & 3;
    rec.guiPresent = (state >> 7) != 0;
    // Starting from zero and assigning below in each case keeps a reused record from showing old
    // values when the packet is short.
    quint8 automatic = 0, config = 0, display = 0;
    if (r.readUInt8(automatic) && r.readUInt8(config))
        r.readUInt8(display);
    rec.guiAutomatic = automatic;
    rec.configStatus = config;
    rec.displayStatus = display;
    return true;
}

// ---- code 1 ----

void P2ChannelStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    w.writeUInt8(P2_CHANNEL_STATUS);
    w.writeUInt32(cid);
    w.writeUInt32(sid);
    w.writeUInt8(ctype);
    w.writeUInt8(dir);
    w.writeUInt8(s_status);
    w.writeUInt8(m_status);
    w.writeIdList(l_list);
    w.writeIdList(t_list);
    w.writeUInt8(flags);
    // Only flags_data is converted as text; the two ids after it travel as raw counted bytes.
    WriteText(w, flags_data);
    w.writeCounted(caller_id);
    w.writeCounted(called_id);
}

bool P2ChannelStatus::Read(const QByteArray& packet, P2ChannelStatus& rec)
{
    // A list or text that runs past the end fails the read.
    ByteReader r(packet);
    // The chain stops at the first field that fails. Its order is the wire order, so moving a call
    // would read the bytes of one field into another.
    return r.expectUInt8(P2_CHANNEL_STATUS) && r.readUInt32(rec.cid) && r.readUInt32(rec.sid)
        && r.readUInt8(rec.ctype) && r.readUInt8(rec.dir) && r.readUInt8(rec.s_status) && r.readUInt8(rec.m_status)
        && r.readIdList(rec.l_list) && r.readIdList(rec.t_list) && r.readUInt8(rec.flags)
        && ReadText(r, rec.flags_data) && r.readCounted(rec.caller_id) && r.readCounted(rec.called_id);
}

// ---- code 2 ----

void P2TrapReceiverList::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    w.writeUInt8(P2_TRAP_RECEIVERS);
    WriteText(w, text);
}

bool P2TrapReceiverList::Read(const QByteArray& packet, P2TrapReceiverList& rec)
{
    ByteReader r(packet);
    return r.expectUInt8(P2_TRAP_RECEIVERS) && ReadText(r, rec.text);
}

// ---- code 3 ----

P2FixStatistic::P2FixStatistic(const P1StatisticFix& stat)
    : flags(stat.flags), chan_id(stat.chan_id), start(stat.start), dur(stat.dur), button(stat.button),
      called(stat.called)
{
}

void P2FixStatistic::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    w.writeUInt8(P2_STATISTIC);
    WriteStatisticFields(w, *this);
}

bool P2FixStatistic::Read(const QByteArray& packet, P2FixStatistic& rec)
{
    ByteReader r(packet);
    return r.expectUInt8(P2_STATISTIC) && ReadStatisticFields(r, rec);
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
    ByteWriter w(packet);
    w.writeUInt8(P2_VERSIONS);
    w.writeUInt32(hardID);
    WriteVersionFields(w, s_ver);
    // No flag on the wire announces the GUI version; the length alone does: 1 + 4 + 8 = 13 bytes
    // without it, 21 with it. A field added behind it would be taken for part of a version.
    if (g_ver_present)
        WriteVersionFields(w, g_ver);
}

bool P2HwSwInfo::Read(const QByteArray& packet, P2HwSwInfo& rec)
{
    ByteReader r(packet);
    if (!r.expectUInt8(P2_VERSIONS) || !r.readUInt32(rec.hardID) || !ReadVersionFields(r, rec.s_ver))
        return false;
    // One byte left over is enough to count as a GUI version, so a version cut short fails the
    // read and is not reported as absent.
    rec.g_ver_present = !r.atEnd();
    return !rec.g_ver_present || ReadVersionFields(r, rec.g_ver);
}

// ---- code 5 ----

QByteArray P2DynVar::Body() const
{
    QByteArray body;
    ByteWriter w(body);
    // This is the variable's own code (remove or set), not the P2 code, which MakeDynVarMessage
    // puts in front.
    w.writeUInt8(code);
    w.writeCounted(oid);
    w.writeUInt8(oid_type);
    w.writeCounted(oid_var);
    w.writeCounted(trap_oid);
    return body;
}

void P2DynVar::Write(QByteArray& packet) const { packet.append(MakeDynVarMessage(Body())); }

// An empty text is still sent as a set with code 1, so it replaces the previous alarm text and
// does not remove the variable. AlarmTextBytes is not applied here.
P2DynVar Alarm(const QString& text)
{
    P2DynVar rec;
    rec.code = 1;
    rec.oid = AlarmOid;
    rec.oid_type = 's';
    rec.oid_var = text.toUtf8();
    rec.trap_oid = AlarmTrapOid;
    return rec;
}

bool P2DynVar::Read(const QByteArray& packet, P2DynVar& rec)
{
    ByteReader r(packet);
    // Cleared first because a short message for code 0 returns true before the later fields are
    // read.
    rec.oid.clear();
    rec.oid_type = 0;
    rec.oid_var.clear();
    rec.trap_oid.clear();
    if (!r.expectUInt8(P2_DYN_VAR) || !r.readUInt8(rec.code))
        return false;
    // Code 0 (clear all) may end after its code; a field begun must be whole.
    if (!r.readOptionalCounted(rec.oid))
        return false;
    // A message of just P2_DYN_VAR and code 0 ends here and is accepted with an empty oid; the
    // same message with code 1 fails. Once a type byte is present, the value is required for both
    // codes.
    if (!r.readUInt8(rec.oid_type))
        return rec.code == 0;
    return r.readCounted(rec.oid_var) && r.readOptionalCounted(rec.trap_oid);
}

QByteArray MakeDynVarMessage(const QByteArray& body)
{
    QByteArray packet;
    ByteWriter w(packet);
    w.writeUInt8(P2_DYN_VAR);
    // The body is passed on without being parsed, so errors in it show only in P2DynVar::Read.
    w.writeBytes(body);
    return packet;
}

} // namespace P2Protocol
