#include "transport/tpktframe.h"

namespace TPKTFrame {

bool Encode(const QByteArray& payload, QByteArray& frame)
{
    frame.clear();
    if (payload.size() > MaxPayloadSize)
        return false;
    const int length = payload.size() + HeadSize;
    frame.reserve(length);
    frame.append(char(0x03));
    frame.append(char(0x00));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(payload);
    return true;
}

namespace {

int LengthAt(const QByteArray& buffer, int offset)
{
    if (buffer.size() - offset < HeadSize)
        return -1;
    return (int(quint8(buffer.at(offset + 2))) << 8) | int(quint8(buffer.at(offset + 3)));
}

} // namespace

int Length(const QByteArray& buffer)
{
    return LengthAt(buffer, 0);
}

CutResult CutAt(const QByteArray& buffer, int& offset, QByteArray& payload)
{
    const int length = LengthAt(buffer, offset);
    if (length < 0)
        return CutResult::Incomplete;
    if (length < HeadSize)
        return CutResult::BadLength;
    if (buffer.size() - offset < length)
        return CutResult::Incomplete;
    payload = buffer.mid(offset + HeadSize, length - HeadSize);
    offset += length;
    return CutResult::Packet;
}

CutResult Cut(QByteArray& buffer, QByteArray& payload)
{
    int offset = 0;
    const CutResult result = CutAt(buffer, offset, payload);
    buffer.remove(0, offset);
    return result;
}

QList<QByteArray> TakeWritten(QByteArray& sent, qint64& writtenCount, qint64 written)
{
    QList<QByteArray> done;
    writtenCount += written;
    // The written frames leave the buffer in one move: a peer that reads slowly leaves up to a
    // megabyte here, and moving it once per frame made one report cost seconds.
    int offset = 0;
    for (;;) {
        const int length = LengthAt(sent, offset);
        // Our own frames never have a length below the head; stop rather than spin if one did.
        if (length < HeadSize || writtenCount < length)
            break;
        done.append(sent.mid(offset + HeadSize, length - HeadSize));
        offset += length;
        writtenCount -= length;
    }
    sent.remove(0, offset);
    return done;
}

} // namespace TPKTFrame
