#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// P7: autoconfiguration between terminal servers and collectors. Datagrams over UDP begin
// with a fixed 20-byte head followed by the code; transfer ("TR") packets travel one per
// TPKT payload and begin with their code. Every integer is unsigned and big-endian.
//
// Datagram records: Write appends the whole datagram (head included); Read takes the
// payload behind the head (code included, see SplitDatagram), accepts longer payloads and
// ignores the excess. TR records: Write appends and Read takes the TPKT payload.
namespace P7Protocol {

constexpr int P7HeadSize = 20;

// Terminal server to collector.
enum P7TerminalCode : quint8 {
    P7_ANONCE = 0,
    P7_RECEIVE_READY = 1,
    P7_SEND_READY = 2
};

// Collector to terminal server.
enum P7CollectorCode : quint8 {
    P7_ANONCE_ANSWER = 0,
    P7_APPLY_ANSWER = 1
};

enum P7ConfStatus : quint8 {
    P7_CONF_SYNCHRONIZED = 0,
    P7_CONF_DOWNLOAD = 1,
    P7_CONF_UPLOAD = 2,
    P7_CONF_INIT = 255
};

// TR codes: sender to receiver OPERATION and DATA, receiver to sender STATUS.
enum P7TrCode : quint8 {
    P7_TR_OPERATION = 0,
    P7_TR_DATA = 1,
    P7_TR_STATUS = 0
};

enum P7TrOperation : quint8 {
    P7_OP_BEGIN = 1,
    P7_OP_CANCEL = 2,
    P7_OP_END = 3
};

enum P7TrStatus : quint8 {
    P7_TR_IN_PROGRESS = 1,
    P7_TR_CANCELED = 2,
    P7_TR_SAVED = 3,
    P7_TR_FAILED = 4
};

constexpr int P7ChunkSize = 1024;

// The largest configuration archive a collector takes from a terminal unless its
// "P7/MaxConfigSize" says otherwise; a terminal's own archive keeps within it.
constexpr qint64 P7DefaultMaxConfigBytes = 64ll * 1024 * 1024;

// 0A 09 .. 01 01 02 .. 0A.
QByteArray Head();
// True when the datagram carries the head and a non-empty payload; the payload starts with
// the code.
bool SplitDatagram(const QByteArray& datagram, QByteArray& payload);
// "CONF synchronized" ..., "Unknown CONF status [code=%1]" for other values.
QString ConfStatusText(quint8 status);

// Announcement (code 0): 44 bytes, or 32 (ending after seIP) when confVer is 0.
struct P7_ANONCE_PACKET
{
    quint32 reqID = 0;
    quint8 hrdtype = 15;
    quint16 hID = 0;
    quint32 seIP = 0;
    quint32 confVer = 0;
    quint64 confHash = 0;

    void Write(QByteArray& datagram) const;
    // The collector's reading: at least the 8 payload bytes up to hID; seIP and confHash
    // missing read as 0, confVer missing as 0xFFFFFFFF.
    static bool Read(const QByteArray& payload, P7_ANONCE_PACKET& rec);
};

// Ready to receive a download (code 1, 31 bytes).
struct P7_RECEIVE_READY_PACKET
{
    quint32 reqID = 0;
    quint32 seID = 0;
    quint16 rcvPort = 0;

    void Write(QByteArray& datagram) const;
    static bool Read(const QByteArray& payload, P7_RECEIVE_READY_PACKET& rec);
};

// About to upload (code 2, 33 bytes).
struct P7_SEND_READY_PACKET
{
    quint32 reqID = 0;
    quint32 seID = 0;
    quint32 userID = 0xFFFFFFFF;

    void Write(QByteArray& datagram) const;
    static bool Read(const QByteArray& payload, P7_SEND_READY_PACKET& rec);
};

// The collector's verdict on an announcement (code 0, 37 bytes; 17 payload bytes).
struct P7_ANONCE_ANS_PACKET_CL
{
    quint8 code = P7_ANONCE_ANSWER;
    quint32 reqID = 0;
    quint8 confStatus = P7_CONF_INIT;
    quint32 seID = 0;
    quint32 seIP = 0;
    quint8 srvPrio = 0;
    quint16 portTCP = 0;

    static constexpr int PayloadSize = 17;
    void Write(QByteArray& datagram) const;
    static bool Read(const QByteArray& payload, P7_ANONCE_ANS_PACKET_CL& rec);
};

// The configuration that stands after a transfer (code 1, 41 bytes; 21 payload bytes).
struct P7_APPLY_ANS_PACKET
{
    quint32 reqID = 0;
    quint32 seID = 0;
    quint32 confVer = 0;
    quint64 confHash = 0;

    static constexpr int PayloadSize = 21;
    void Write(QByteArray& datagram) const;
    static bool Read(const QByteArray& payload, P7_APPLY_ANS_PACKET& rec);
};

// TR OPERATION (10 bytes).
struct P7_TR_OPERATION_PACKET
{
    quint8 operation = P7_OP_BEGIN;
    quint32 reqID = 0;
    quint32 seID = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P7_TR_OPERATION_PACKET& rec);
};

// TR DATA (21 bytes and the chunk). The writer sets no and noAll; the codec only carries them.
struct P7_TR_DATA_PACKET
{
    quint32 reqID = 0;
    quint32 seID = 0;
    quint32 no = 0;
    quint32 noAll = 0;
    quint32 szAll = 0;
    QByteArray data;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P7_TR_DATA_PACKET& rec);
};

// TR STATUS (14 bytes).
struct P7_TR_STATUS_PACKET
{
    quint32 reqID = 0;
    quint32 seID = 0;
    quint8 status = P7_TR_IN_PROGRESS;
    quint32 progress = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P7_TR_STATUS_PACKET& rec);
};

// Chunks of a file of the given size: size / 1024 rounded up.
quint32 ChunkCount(quint64 size);

} // namespace P7Protocol

Q_DECLARE_METATYPE(P7Protocol::P7_ANONCE_ANS_PACKET_CL)
