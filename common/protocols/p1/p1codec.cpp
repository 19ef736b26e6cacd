#include "protocols/p1/p1codec.h"

#include <QtEndian>

#include <climits>

namespace P1Protocol {

namespace {

// Runs one read on the front of data and removes the bytes it took, also when it failed.
template <typename Read>
bool TakeFront(QByteArray& data, Read read)
{
    ByteReader reader(data);
    const bool ok = read(reader);
    data.remove(0, reader.position());
    return ok;
}

template <typename T>
bool TakeValue(QByteArray& data, bool (ByteReader::*read)(T&), T& value)
{
    return TakeFront(data, [&](ByteReader& r) { return (r.*read)(value); });
}

} // namespace

bool ReadUInt8(QByteArray& data, quint8& value) { return TakeValue(data, &ByteReader::readUInt8, value); }
bool ReadUInt16(QByteArray& data, quint16& value) { return TakeValue(data, &ByteReader::readUInt16, value); }
bool ReadUInt32(QByteArray& data, quint32& value) { return TakeValue(data, &ByteReader::readUInt32, value); }
bool ReadUInt64(QByteArray& data, quint64& value) { return TakeValue(data, &ByteReader::readUInt64, value); }
bool ReadFloat(QByteArray& data, float& value) { return TakeValue(data, &ByteReader::readFloat, value); }

bool ReadBytes(QByteArray& data, int n, QByteArray& value)
{
    return TakeFront(data, [&](ByteReader& r) { return r.readBytes(n, value); });
}

bool ReadHeader(QByteArray& data, P1Header& head)
{
    return TakeFront(data, [&](ByteReader& r) { return ReadHeader(r, head); });
}

bool ReadHeader(ByteReader& reader, P1Header& head)
{
    return reader.readUInt16(head.code) && reader.readUInt32(head.cid) && reader.readUInt32(head.mid);
}

bool ReadString(QByteArray& data, QByteArray& value, bool shortForm, int elementSize)
{
    const CountSize countSize = shortForm ? CountSize::OneByte : CountSize::TwoBytes;
    return TakeFront(data, [&](ByteReader& r) { return r.readCounted(value, countSize, elementSize); });
}

bool ReadIdList(QByteArray& data, QVector<quint32>& ids)
{
    return TakeFront(data, [&](ByteReader& r) { return r.readIdList(ids); });
}

void AppendUInt8(quint8 value, QByteArray& data) { ByteWriter(data).writeUInt8(value); }
void AppendUInt16(quint16 value, QByteArray& data) { ByteWriter(data).writeUInt16(value); }
void AppendUInt32(quint32 value, QByteArray& data) { ByteWriter(data).writeUInt32(value); }
void AppendUInt64(quint64 value, QByteArray& data) { ByteWriter(data).writeUInt64(value); }
void AppendFloat(float value, QByteArray& data) { ByteWriter(data).writeFloat(value); }

void WriteHeader(const P1Header& head, QByteArray& data)
{
    ByteWriter writer(data);
    WriteHeader(head, writer);
}

void WriteHeader(const P1Header& head, ByteWriter& writer)
{
    writer.writeUInt16(head.code);
    writer.writeUInt32(head.cid);
    writer.writeUInt32(head.mid);
}

void AppendString(const QByteArray& value, QByteArray& data, bool shortForm)
{
    ByteWriter(data).writeCounted(value, shortForm ? CountSize::OneByte : CountSize::TwoBytes);
}

void AppendIdList(const QVector<quint32>& ids, QByteArray& data) { ByteWriter(data).writeIdList(ids); }

QByteArray BuildPacket(quint16 code, P1CID cid, quint32 mid, const QByteArray& body)
{
    QByteArray packet;
    WriteHeader(P1Header{code, cid, mid}, packet);
    packet.append(body);
    return packet;
}

} // namespace P1Protocol

namespace {

// A caller that forgot its length test reads 0 instead of bytes past the end.
template <typename T>
T GetLE(const QByteArray& data, int pos)
{
    if (pos < 0 || qint64(pos) + qint64(sizeof(T)) > data.size())
        return 0;
    return qFromLittleEndian<T>(data.constData() + pos);
}

template <typename T>
void PutLE(QByteArray& data, T value, int pos)
{
    // A negative or absurd position would write before the array or overflow its size.
    if (pos < 0 || qint64(pos) + qint64(sizeof(T)) > qint64(INT_MAX / 2))
        return;
    const int end = pos + int(sizeof(T));
    if (data.size() < end)
        data.append(QByteArray(end - data.size(), '\0'));
    qToLittleEndian(value, data.data() + pos);
}

} // namespace

quint16 readUInt16LE(const QByteArray& data, int pos) { return GetLE<quint16>(data, pos); }
quint32 readUInt32LE(const QByteArray& data, int pos) { return GetLE<quint32>(data, pos); }
void putUInt16LE(QByteArray& data, quint16 value, int pos) { PutLE(data, value, pos); }
void putUInt32LE(QByteArray& data, quint32 value, int pos) { PutLE(data, value, pos); }

QString textFromZeroPadded(const QByteArray& data)
{
    return QString::fromLatin1(ByteReader::upToFirstZero(data));
}

QString utf8TextFromZeroPadded(const QByteArray& data)
{
    return QString::fromUtf8(ByteReader::upToFirstZero(data));
}
