#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "protocols/p1/p1clientcommands.h"

// P2: the terminal server's state towards the SNMP agent. Every message is one TPKT payload
// whose first byte is the code; integers are little-endian. A blob is a u16 count and the
// bytes, a text a blob of UTF-8 (readers take it up to the first zero byte), an id list
// a u16 count and u32 values. Readers take the whole payload, code included. A counted field
// whose count runs past the payload's end fails the read: a cut text or list is never taken
// for the whole (older agents kept the bytes that remained).
namespace P2Protocol {

enum P2Code : quint8 {
    P2_TERMINAL_STATUS = 0,
    P2_CHANNEL_STATUS = 1,
    P2_TRAP_RECEIVERS = 2,
    P2_STATISTIC = 3,
    P2_VERSIONS = 4,
    P2_DYN_VAR = 5
};

// Requests from the agent: the first byte asks for code 0, every code 1 record, or code 2.
enum P2Request : quint8 {
    P2_REQ_TERMINAL_STATUS = 0,
    P2_REQ_CHANNEL_STATUS = 1,
    P2_REQ_TRAP_RECEIVERS = 2
};

// Terminal status (code 0; five bytes with the code).
struct P2TerminalStatus
{
    bool guiPresent = false;
    qint32 guiState = 0;      // 0 initializing, 1 worked, 2 blocked
    quint8 guiAutomatic = 0;
    qint32 powerStatus = 0;   // two bits travel
    qint32 configStatus = 0;  // one byte travels
    quint8 displayStatus = 0;

    // Byte 1 is a sum, not a masked merge: guiState + 32 x powerStatus + 128 x guiPresent.
    void Write(QByteArray& packet) const;
    // At least code and byte 1; missing bytes 2 to 4 read as 0.
    static bool Read(const QByteArray& packet, P2TerminalStatus& rec);
};

// Channel session status (code 1), keyed by sid.
struct P2ChannelStatus
{
    quint32 cid = 0;
    quint32 sid = 0;
    quint8 ctype = 0;
    quint8 dir = 0;
    quint8 s_status = 0;
    quint8 m_status = 0;
    QVector<quint32> l_list;
    QVector<quint32> t_list;
    quint8 flags = 0;
    QString flags_data;
    QByteArray caller_id;
    QByteArray called_id;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P2ChannelStatus& rec);
};

// Trap receivers (code 2): "%1:%2" entries joined by ",".
struct P2TrapReceiverList
{
    QString text;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P2TrapReceiverList& rec);
};

// Statistic record (code 3), copied from the P1 statistic; on the wire chan_id comes first.
struct P2FixStatistic
{
    quint8 flags = 0;
    quint32 chan_id = 0;
    quint64 start = 0;
    quint32 dur = 0;
    QByteArray button;
    QByteArray called;

    P2FixStatistic() = default;
    explicit P2FixStatistic(const P1Protocol::P1StatisticFix& stat);
    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P2FixStatistic& rec);
};

// One program's version: 8 bytes on the wire.
struct P2VersionGroup
{
    quint8 major = 0;
    quint8 minor = 0;
    quint8 patch = 0;
    quint16 build = 0;
    quint8 is64bit = 0;
    quint8 debug = 0;
    quint8 status = 0; // bits 0-1 release/beta/alpha/test, bits 3-7 a status number

    static P2VersionGroup FromP1(const P1Protocol::P1CMDGuiVersion& version);
};

// Versions (code 4): 13 bytes without a GUI version, 21 with one.
struct P2HwSwInfo
{
    quint32 hardID = 0;
    P2VersionGroup s_ver;
    bool g_ver_present = false;
    P2VersionGroup g_ver;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P2HwSwInfo& rec);
};

// Dynamic variable (code 5): the body of a P1 dynamic-variable forward.
struct P2DynVar
{
    quint8 code = 0;          // 0 remove, 1 set
    QByteArray oid;
    quint8 oid_type = 0;      // an SNMP type letter
    QByteArray oid_var;
    QByteArray trap_oid;

    // The body alone (what a P1 client forwards), and the whole P2 message.
    QByteArray Body() const;
    void Write(QByteArray& packet) const;
    // A message may end after code or oid only for code 0; with code 1 oid, type and value
    // are required and the trap oid may be missing.
    static bool Read(const QByteArray& packet, P2DynVar& rec);
};

// The dynamic-variable message is the forwarded body behind the code, unchanged.
QByteArray MakeDynVarMessage(const QByteArray& body);

// The terminal server's alarms, as one dynamic variable of the agent (a text under the agent's
// tree) in a trap of its own: the texts of the alarms raised, joined by "; " (a P1 listener it is
// missing, set again while that lasts; the mixer cutting admitted audio; whatever else the
// server's components raise), and an empty text once none is raised. The server sends it again on every connection to the agent, so that the alarm
// of a server that ended does not stand.
constexpr const char* AlarmOid = ".1.3.6.1.4.1.120312.3.1.23.0";
constexpr const char* AlarmTrapOid = ".1.3.6.1.4.1.120312.3.10.6";
// The longest alarm text, in bytes of UTF-8: the longest text the agent serves.
constexpr int AlarmTextBytes = 2048;
P2DynVar Alarm(const QString& text);

} // namespace P2Protocol

Q_DECLARE_METATYPE(P2Protocol::P2TerminalStatus)
Q_DECLARE_METATYPE(P2Protocol::P2FixStatistic)
Q_DECLARE_METATYPE(P2Protocol::P2HwSwInfo)
