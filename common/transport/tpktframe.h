#pragma once

#include <QByteArray>
#include <QList>

// TPKT framing (RFC 1006) as every TCP link of the system uses it: a four-byte head
// 0x03 0x00 <length high> <length low>, where the length counts the head as well,
// followed by one packet of the carried protocol. Shared by the server and client transports.
namespace TPKTFrame {

constexpr int HeadSize = 4;
constexpr int MaxFrameSize = 0xFFFF;
constexpr int MaxPayloadSize = MaxFrameSize - HeadSize;

// Frames a payload. False, with frame left empty, when the payload does not fit the length field.
bool Encode(const QByteArray& payload, QByteArray& frame);

// Length field of the head at the front of buffer; -1 while fewer than HeadSize bytes are there.
// Bytes 0 and 1 are not looked at.
int Length(const QByteArray& buffer);

enum class CutResult {
    Incomplete, // the first frame (or its head) has not fully arrived
    Packet,     // one frame taken off the buffer
    BadLength   // the head announces fewer bytes than the head itself: the stream is lost
};

// Takes the first complete frame off the front of buffer and gives its payload.
CutResult Cut(QByteArray& buffer, QByteArray& payload);

// The same for the frame that starts at offset, which moves past it: a reader that cuts many
// frames from one buffer removes their bytes once, not once per frame.
CutResult CutAt(const QByteArray& buffer, int& offset, QByteArray& payload);

// Adds `written` to writtenCount and takes every frame at the front of `sent` that is now
// completely written off it; returns their payloads in order.
QList<QByteArray> TakeWritten(QByteArray& sent, qint64& writtenCount, qint64 written);

} // namespace TPKTFrame
