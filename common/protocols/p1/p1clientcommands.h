#pragma once

#include <array>

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

// Records of the commands that clients send to the terminal server. Each record reads a
// whole packet (head included) and writes head and body field by field. Strings are kept
// as the bytes that travel; callers turn them into text with the reader their use names.
namespace P1Protocol {

// PING, code 0 (GUI) or 0x8000 (control). Every field is optional; a PING never fails
// to decode once its head is there, but Read is false when a text runs past the end.
struct P1Ping
{
    P1Header head{P1_PING};
    quint16 timeout = 5000;
    quint8 flags = 0;
    QByteArray oper;
    QByteArray roles;
    // What the packet held: its flags byte (the whole time-out before it), and its operator
    // text, whole. A field that is not there keeps the default above.
    bool hasFlags = false;
    bool hasOperator = false;

    static bool Read(const QByteArray& packet, P1Ping& rec);
    // The role text is left out when it is empty, as the terminal GUI does.
    void Write(QByteArray& packet) const;
};

// Panel form request or acknowledgement, code 1: a 14-byte packet carries the number of
// bytes received so far, any other size starts the download.
struct P1UISetupRequest
{
    P1Header head{P1_UI_SETUP};
    bool hasReceived = false;
    quint32 received = 0;

    static bool Read(const QByteArray& packet, P1UISetupRequest& rec);
    void Write(QByteArray& packet) const;
};

// Setup apply command, code 2.
struct P1SetupApply
{
    P1Header head{P1_SETUP_APPLY};
    quint8 setupType = 0;

    static bool Read(const QByteArray& packet, P1SetupApply& rec);
    void Write(QByteArray& packet) const;
};

// SYS_MSG, code 3: a message to an address.
struct P1MSGAddress
{
    P1Header head{P1_SYS_MSG};
    QByteArray address;
    QByteArray text;

    static bool Read(const QByteArray& packet, P1MSGAddress& rec);
    void Write(QByteArray& packet) const;
};

// CFG, code 5: operator indicator flags (bit 0 receiving radio, bit 1 transmitting radio,
// bit 2 telephone call). The server sends the same layout back to the GUIs.
struct P1OperIndicatorCMD
{
    P1Header head{P1_CFG};
    quint8 set = 0;       // 1 when the flags byte was present
    quint8 indicator = 0;

    static bool Read(const QByteArray& packet, P1OperIndicatorCMD& rec);
    // Writes the flags byte only when set is 1.
    void Write(QByteArray& packet) const;
};

// SA, code 11: session activation.
struct P1ActivateChannel
{
    P1Header head{P1_SA};
    quint8 form = 1;
    P1SessionID session = 0;
    P1CID channel = 0;
    QByteArray caller;
    QByteArray called;
    quint8 mode = 0;
    quint16 reserved = 0;
    quint8 rst = 0;
    QByteArray frequency; // text up to its first zero byte, at most 7 bytes on the wire
    quint16 tolvan1 = 0;
    quint16 tolvan2 = 0;
    quint16 tolvan3 = 0;
    std::array<quint8, 10> payloads;
    quint32 last = 0;
    bool newSession = false;
    // Sender side of form 1: write the mode byte even when 0, and rst and frequency with mode 5.
    bool ised = false;

    P1ActivateChannel() { payloads.fill(255); }
    static bool Read(const QByteArray& packet, P1ActivateChannel& rec);
    void Write(QByteArray& packet) const;
};

// SD, code 12: end of a session.
struct P1DeactivateChannel
{
    P1Header head{P1_SD};
    quint8 form = 1;
    P1SessionID session = 0;
    quint8 releaseCause = 0;
    // Sender side: leave the cause byte out when it is 0 (the terminal GUI's form).
    bool omitZeroCause = false;

    static bool Read(const QByteArray& packet, P1DeactivateChannel& rec);
    void Write(QByteArray& packet) const;
};

// SP, code 13: session control. The value block's layout depends on the parameter kind;
// the fields of every kind are kept side by side. Kinds above 25 carry no value block.
struct P1ControlChannel
{
    P1Header head{P1_SP};
    quint8 form = 1;
    P1SessionID session = 0;
    P1ParamCode param = 0;

    quint8 dtmfCode = 0;       // 0
    quint8 dtmfMode = 0;
    quint16 dtmfDuration = 0;
    quint8 radioFlags = 0;     // 1, 6, 8, 9, 10, 25 (and 11)
    P1RadioChanID radioChan = 0; // 2
    P1Frequency radioFreq = 0;
    quint8 mediaFlags = 0;     // 3
    QByteArray forwardAddr;    // 4, 11
    float playLevel = 0;       // 5
    float talkLevel = 0;
    quint8 intf = 0;           // 7
    quint8 chan = 0;
    quint8 mode = 0;           // 14, 15
    QByteArray fileName;       // 12
    quint32 filePos = 0;       // 13
    quint8 standby = 0;        // 16
    quint8 red = 0;            // 17
    quint8 green = 0;
    quint8 blue = 0;
    quint8 button = 0;
    quint8 encoder = 0;        // 18, 19
    std::array<quint8, 3> encoderValue{{0, 0, 0}};
    quint8 vadFlags = 0;       // 21
    quint16 vadParam1 = 0;
    quint16 vadParam2 = 0;
    quint8 vadParam3 = 0;
    quint8 vadParam4 = 0;
    quint8 pcmOn = 0;          // 22
    quint16 pcmDuration = 20;  // clamped to 20..2000 on reading
    QByteArray msg;            // 23
    quint8 echoMode = 0;       // 24

    bool HasValue() const { return param <= SP_LAST; }
    static bool Read(const QByteArray& packet, P1ControlChannel& rec);
    void Write(QByteArray& packet) const;
};

// One entry of a mixer list: the destination session and its gain in dB.
struct P1MuxEntry
{
    quint32 session = 0;
    float gain = 0;
    bool operator==(const P1MuxEntry& o) const { return session == o.session && gain == o.gain; }
};

// MUX (form 2, mixer list) and MUX1 (form 1, listen and talk lists), code 14.
struct P1MuxChannel
{
    P1Header head{P1_MUX};
    quint8 form = 2;
    P1SessionID session = 0;
    QVector<P1MuxEntry> entries;
    quint8 operation = 0;      // 0: absent, the list replaces the previous one
    quint8 levelA = 100;
    quint8 levelB = 100;
    QVector<quint32> listen;
    QVector<quint32> talk;

    static bool Read(const QByteArray& packet, P1MuxChannel& rec);
    void Write(QByteArray& packet) const;
};

// RADIO_INFO, code 15: a radio bearing datagram the server relays to an address.
struct P1CMDRadioInfo
{
    P1Header head{P1_RADIO_INFO};
    P1Mode radioFlags = 0;
    P1Frequency frequency = 0;
    P1IPPort port = 0;
    P1AddressID address;

    static bool Read(const QByteArray& packet, P1CMDRadioInfo& rec);
    void Write(QByteArray& packet) const;
};

// STATS, code 17: a call statistic. In memory flags come first; on the wire chan_id.
struct P1StatisticFix
{
    P1Header head{P1_STATS};
    quint8 flags = 0;
    quint32 chan_id = 0;
    quint64 start = 0;
    quint32 dur = 0;
    QByteArray button;
    QByteArray called;

    static bool Read(const QByteArray& packet, P1StatisticFix& rec);
    void Write(QByteArray& packet) const;
};

// DEV_CTL, code 18: event 0 carries encoder values (no, min, max, val), events 1 and 2
// colour and position (r, g, b, pos); other events carry no fields.
struct P1CMDDevCtlChange
{
    P1Header head{P1_DEV_CTL};
    QByteArray device;
    quint8 event = 0;
    quint16 count = 0; // as it came; the writer puts the number of value bytes
    quint8 no = 0;
    quint8 min = 0;
    quint8 max = 0;
    quint8 val = 0;
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;
    quint8 pos = 0;

    static bool Read(const QByteArray& packet, P1CMDDevCtlChange& rec);
    void Write(QByteArray& packet) const;
};

// VER, code 19: the GUI's version numbers (the same eight bytes describe the server in P2).
struct P1CMDGuiVersion
{
    P1Header head{P1_VER};
    quint8 major = 0;
    quint8 minor = 0;
    quint8 patch = 0;
    quint16 build = 0;
    quint8 is64bit = 0;
    quint8 debug = 0;
    quint8 status = 0;

    static bool Read(const QByteArray& packet, P1CMDGuiVersion& rec);
    void Write(QByteArray& packet) const;
};

// Code 20 or 0x8014: a P2 dynamic variable; the body goes to the SNMP agent unchanged.
struct P1CMDP2ForwardDynVar
{
    P1Header head{P1_P2_FORWARD};
    QByteArray body;

    static bool Read(const QByteArray& packet, P1CMDP2ForwardDynVar& rec);
    void Write(QByteArray& packet) const;
};

} // namespace P1Protocol

Q_DECLARE_METATYPE(P1Protocol::P1ActivateChannel)
Q_DECLARE_METATYPE(P1Protocol::P1DeactivateChannel)
Q_DECLARE_METATYPE(P1Protocol::P1ControlChannel)
Q_DECLARE_METATYPE(P1Protocol::P1MuxChannel)
Q_DECLARE_METATYPE(P1Protocol::P1MSGAddress)
Q_DECLARE_METATYPE(P1Protocol::P1OperIndicatorCMD)
Q_DECLARE_METATYPE(P1Protocol::P1StatisticFix)
Q_DECLARE_METATYPE(P1Protocol::P1CMDDevCtlChange)
Q_DECLARE_METATYPE(P1Protocol::P1CMDGuiVersion)
Q_DECLARE_METATYPE(P1Protocol::P1CMDP2ForwardDynVar)
