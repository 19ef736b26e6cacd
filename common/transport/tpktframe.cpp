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

int Length(const QByteArray& buffer)
{
    if (buffer.size() < HeadSize)
        return -1;
    return (int(quint8(buffer.at(2))) << 8) | int(quint8(buffer.at(3)));
}

CutResult Cut(QByteArray& buffer, QByteArray& payload)
{
    const int length = Length(buffer);
    if (length < 0)
        return CutResult::Incomplete;
    if (length < HeadSize)
        return CutResult::BadLength;
    if (buffer.size() < length)
        return CutResult::Incomplete;
    payload = buffer.mid(HeadSize, length - HeadSize);
    buffer.remove(0, length);
    return CutResult::Packet;
}

QList<QByteArray> TakeWritten(QByteArray& sent, qint64& writtenCount, qint64 written)
{
    QList<QByteArray> done;
    writtenCount += written;
    for (;;) {
        const int length = Length(sent);
        // Our own frames never have a length below the head; stop rather than spin if one did.
        if (length < HeadSize || writtenCount < length)
            break;
        done.append(sent.mid(HeadSize, length - HeadSize));
        sent.remove(0, length);
        writtenCount -= length;
    }
    return done;
}

} // namespace TPKTFrame
