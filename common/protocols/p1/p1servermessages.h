#pragma once

#include <array>

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

// Records of the packets that the terminal server sends to its clients.
namespace P1Protocol {

// Result, code 3 (GUI or unregistered connection) or 0x8003 (control connection): a result
// code, then the text up to the end of the packet (no count, no terminating zero).
struct P1Result
{
    P1Header head{P1_RESULT};
    quint32 result = 0;
    QByteArray text;

    static bool Read(const QByteArray& packet, P1Result& rec);
    void Write(QByteArray& packet) const;
};

// Panel form chunk, code 1 from the server; the final reply carries no data.
struct P1UISetupChunk
{
    P1Header head{P1_UI_SETUP};
    quint32 chunkNumber = 0;
    quint32 chunkCount = 0;
    quint32 totalSize = 0;
    QByteArray data;

    static bool Read(const QByteArray& packet, P1UISetupChunk& rec);
    void Write(QByteArray& packet) const;
};

// Configure operation notice, code 2 from the server.
struct P1ConfigureOperation
{
    P1Header head{P1_CONFIGURE_OPERATION};
    quint8 setupType = 0;
    quint8 status = 0;

    static bool Read(const QByteArray& packet, P1ConfigureOperation& rec);
    void Write(QByteArray& packet) const;
};

// Address status, code 4: the state of a remote address and four presence texts.
struct P1StatusAddress
{
    P1Header head{P1_ADDRESS_STATUS};
    QByteArray address;
    quint8 status = 0;
    std::array<QByteArray, 4> texts;

    static bool Read(const QByteArray& packet, P1StatusAddress& rec);
    void Write(QByteArray& packet) const;
};

// Network status, code 6 (GUI) or 0x8006 (control): one interface's hardware address, name
// and flags (bit 0 up, 1 running, 2 broadcast, 3 loopback, 4 point-to-point, 5 multicast).
struct P1MSGNetworkStatus
{
    P1Header head{P1_NETWORK_STATUS};
    QByteArray hwAddress;
    QByteArray name;
    quint8 flags = 0;

    static bool Read(const QByteArray& packet, P1MSGNetworkStatus& rec);
    void Write(QByteArray& packet) const;
};

// Session status, code 11 from the server. Form 2 carries the mixer tail, any other form
// the listen and talk lists.
struct P1StatusChannel
{
    P1Header head{P1_SESSION_STATUS};
    quint8 form = 2;
    P1SessionID session = 0;
    P1CID channel = 0;
    quint8 mediaStatus = 0;
    QByteArray me;          // the media slot's address while the media status is Error
    quint8 sigStatus = 0;
    quint8 cause = 0;
    QByteArray caller;
    QByteArray called;
    QVector<quint32> listen;
    QVector<quint32> talk;
    QVector<P1MuxEntry> mixer;
    bool hasMode = false;   // read: the tail came with the record; written as mode 0 when false
    quint8 mode = 0;
    std::array<quint8, 10> list1;
    std::array<quint8, 10> list2;
    quint32 value1 = 0;
    quint32 value2 = 0;

    P1StatusChannel()
    {
        list1.fill(255);
        list2.fill(255);
    }
    static bool Read(const QByteArray& packet, P1StatusChannel& rec);
    void Write(QByteArray& packet) const;
};

// Session information, code 13 from the server. The values of every information kind are
// kept side by side; the kind says which of them travel.
struct P1InfoChannel
{
    P1Header head{P1_SESSION_INFO};
    quint8 form = 2;
    P1SessionID session = 0;
    quint16 kind = 0;

    quint8 dtmf = 0;               // 0
    quint8 dtmfMode = 0;
    quint16 dtmfDur = 0;
    quint8 radioFlags = 0;         // 1
    // 1 (the power mark) rather than 0, in a session's record as in a GUI's: both sides take a
    // radio as powered until told, so a first report without the power mark is a change and
    // reaches the GUIs (from 0 it would be lost, and the radio shown powered).
    quint8 radioFlags2 = 1;
    P1ParamCode li = 0;
    P1RadioChanID ch = 0xFFFFFFFF; // 2
    P1Frequency frq = -1.0f;
    quint8 sql = 0;
    quint8 rte = 0;
    float q = 0;                   // 3
    quint8 playerFlags = 0;        // 4
    quint8 hold = 0;               // 5
    float plr = 0;                 // 6
    float tlr = 0;
    quint8 rcIntf = 0;             // 7
    quint8 rcChan = 0;
    QByteArray callid;             // 8
    quint32 fileSize = 0;          // 9
    quint8 fileOperation = 0;
    QByteArray fileName;
    quint8 standbyC = 255;         // 10
    quint8 standbyGrp = 0;
    QByteArray buttonEntries;      // 11: two bytes per entry
    QByteArray encoderEntries;     // 12: three bytes per entry
    quint8 buttonId = 0;           // 13
    quint8 buttonFlags = 0;
    bool colourPresent = false;
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;
    std::array<quint8, 4> encoderStatus{{0, 0, 0, 0}}; // 14
    quint8 powerInd = 0;           // 15
    quint8 displayInd = 0;         // 16
    quint8 placeInd = 255;         // 17
    quint8 encoderClick = 0;       // 18
    quint8 muteClick = 0;          // 19
    quint8 vad = 0;                // 20
    quint8 referState = 0;         // 21
    QByteArray referAddr;
    QByteArray referDesc;
    QByteArray voice;              // 22
    QByteArray tolvanRef;          // 23
    quint16 tolvanId = 0;
    bool tolvanProtocolPresent = false;
    quint8 tolvanProtocol = 255;
    quint16 tolvanPort = 0;
    QByteArray msg;                // 24

    P1InfoChannel() = default;
    P1InfoChannel(const P1InfoChannel&) = default;
    // Takes the head, form, session and kind, then only the values of the source's kind: a
    // record stored for a channel keeps the latest values of every kind it was given (a hold
    // mark survives a later VAD report). A kind above the last takes nothing more.
    P1InfoChannel& operator=(const P1InfoChannel& o);

    bool HasValue() const { return kind <= INFO_LAST; }
    static bool Read(const QByteArray& packet, P1InfoChannel& rec);
    static void Write(const P1InfoChannel& rec, QByteArray& packet) { rec.Write(packet); }
    void Write(QByteArray& packet) const;
};

// Device control status, code 14 from the server.
struct P1MSGDevCtlStatus
{
    P1Header head{P1_DEV_CTL_STATUS};
    quint8 status = 0;
    QByteArray device;

    static bool Read(const QByteArray& packet, P1MSGDevCtlStatus& rec);
    void Write(QByteArray& packet) const;
};

// Device control info, code 15 from the server: event 1 four value bytes, event 2 one,
// event 0 four and an optional fifth; other events none.
struct P1MSGDevCtlInfo
{
    P1Header head{P1_DEV_CTL_INFO};
    QByteArray device;
    quint8 event = 0;
    quint16 count = 0; // as it came; the writer puts the size of values
    QByteArray values;

    static bool Read(const QByteArray& packet, P1MSGDevCtlInfo& rec);
    void Write(QByteArray& packet) const;
};

// GUI status indicator, code 20 from the server: an order for the GUI (P1GuiIndicatorKind).
struct P1MSGGuiStatusIndicator
{
    P1Header head{P1_GUI_STATUS_INDICATOR};
    quint8 kind = 0;
    QByteArray text;
    QByteArray text2; // written only when not empty

    static bool Read(const QByteArray& packet, P1MSGGuiStatusIndicator& rec);
    static void Write(const P1MSGGuiStatusIndicator& rec, QByteArray& packet) { rec.Write(packet); }
    void Write(QByteArray& packet) const;
};

// GUI status, code 0x8004 to control connections: status byte, operator text and the role
// text (written only when not empty).
struct P1MSGGuiStatus
{
    P1Header head{P1_GUI_STATUS};
    quint8 status = 0;
    QByteArray oper;
    QByteArray roles;

    static bool Read(const QByteArray& packet, P1MSGGuiStatus& rec);
    void Write(QByteArray& packet) const;
};

} // namespace P1Protocol

Q_DECLARE_METATYPE(P1Protocol::P1StatusChannel)
Q_DECLARE_METATYPE(P1Protocol::P1InfoChannel)
Q_DECLARE_METATYPE(P1Protocol::P1StatusAddress)
Q_DECLARE_METATYPE(P1Protocol::P1MSGNetworkStatus)
Q_DECLARE_METATYPE(P1Protocol::P1MSGGuiStatusIndicator)
Q_DECLARE_METATYPE(P1Protocol::P1MSGDevCtlStatus)
Q_DECLARE_METATYPE(P1Protocol::P1MSGDevCtlInfo)
