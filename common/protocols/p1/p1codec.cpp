#include "protocols/p1/p1codec.h"

#include <cstring>

namespace P1Protocol {

namespace {

template <typename T>
bool ReadLE(QByteArray& data, T& value)
{
    if (data.size() < int(sizeof(T)))
        return false;
    T v = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i)
        v = T((v << 8) | quint8(data.at(i)));
    value = v;
    data.remove(0, int(sizeof(T)));
    return true;
}

template <typename T>
void AppendLE(T value, QByteArray& data)
{
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = char(quint8(quint64(value) >> (8 * i)));
    data.append(bytes, int(sizeof(T)));
}

} // namespace

bool ReadUInt8(QByteArray& data, quint8& value) { return ReadLE(data, value); }
bool ReadUInt16(QByteArray& data, quint16& value) { return ReadLE(data, value); }
bool ReadUInt32(QByteArray& data, quint32& value) { return ReadLE(data, value); }
bool ReadUInt64(QByteArray& data, quint64& value) { return ReadLE(data, value); }

bool ReadFloat(QByteArray& data, float& value)
{
    quint32 bits = 0;
    if (!ReadUInt32(data, bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool ReadBytes(QByteArray& data, int n, QByteArray& value)
{
    if (n < 0 || data.size() < n)
        return false;
    value = data.left(n);
    data.remove(0, n);
    return true;
}

bool ReadHeader(QByteArray& data, P1Header& head)
{
    return ReadUInt16(data, head.code) && ReadUInt32(data, head.cid) && ReadUInt32(data, head.mid);
}

bool ReadString(QByteArray& data, QByteArray& value, bool shortForm, int elementSize)
{
    int count = 0;
    if (shortForm) {
        quint8 c = 0;
        if (!ReadUInt8(data, c))
            return false;
        count = c;
    } else {
        quint16 c = 0;
        if (!ReadUInt16(data, c))
            return false;
        count = c;
    }
    const int wanted = count * elementSize;
    const int taken = qMin(wanted, data.size());
    value = data.left(taken);
    data.remove(0, taken);
    return true;
}

bool ReadIdList(QByteArray& data, QVector<quint32>& ids)
{
    QByteArray bytes;
    if (!ReadString(data, bytes, false, 4))
        return false;
    ids.clear();
    for (int pos = 0; pos + 4 <= bytes.size(); pos += 4)
        ids.append(readUInt32LE(bytes, pos));
    return true;
}

void AppendUInt8(quint8 value, QByteArray& data) { data.append(char(value)); }
void AppendUInt16(quint16 value, QByteArray& data) { AppendLE(value, data); }
void AppendUInt32(quint32 value, QByteArray& data) { AppendLE(value, data); }
void AppendUInt64(quint64 value, QByteArray& data) { AppendLE(value, data); }

void AppendFloat(float value, QByteArray& data)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    AppendUInt32(bits, data);
}

void WriteHeader(const P1Header& head, QByteArray& data)
{
    AppendUInt16(head.code, data);
    AppendUInt32(head.cid, data);
    AppendUInt32(head.mid, data);
}

void AppendString(const QByteArray& value, QByteArray& data, bool shortForm)
{
    const int count = shortForm ? (value.size() & 0xFF) : (value.size() & 0xFFFF);
    if (shortForm)
        AppendUInt8(quint8(count), data);
    else
        AppendUInt16(quint16(count), data);
    data.append(value.constData(), count);
}

void AppendIdList(const QVector<quint32>& ids, QByteArray& data)
{
    const int count = ids.size() & 0xFFFF;
    AppendUInt16(quint16(count), data);
    for (int i = 0; i < count; ++i)
        AppendUInt32(ids.at(i), data);
}

QByteArray BuildPacket(quint16 code, P1CID cid, quint32 mid, const QByteArray& body)
{
    QByteArray packet(P1HeaderSize, '\0');
    putUInt16LE(packet, code, 0);
    putUInt32LE(packet, cid, 2);
    putUInt32LE(packet, mid, 6);
    packet.append(body);
    return packet;
}

} // namespace P1Protocol

quint16 readUInt16LE(const QByteArray& data, int pos)
{
    return quint16(quint8(data.at(pos)) | (quint8(data.at(pos + 1)) << 8));
}

quint32 readUInt32LE(const QByteArray& data, int pos)
{
    return quint32(quint8(data.at(pos))) | (quint32(quint8(data.at(pos + 1))) << 8)
        | (quint32(quint8(data.at(pos + 2))) << 16) | (quint32(quint8(data.at(pos + 3))) << 24);
}

void putUInt16LE(QByteArray& data, quint16 value, int pos)
{
    if (data.size() < pos + 2)
        data.append(QByteArray(pos + 2 - data.size(), '\0'));
    data[pos] = char(value & 0xFF);
    data[pos + 1] = char(value >> 8);
}

void putUInt32LE(QByteArray& data, quint32 value, int pos)
{
    if (data.size() < pos + 4)
        data.append(QByteArray(pos + 4 - data.size(), '\0'));
    for (int i = 0; i < 4; ++i)
        data[pos + i] = char((value >> (8 * i)) & 0xFF);
}

QString textFromZeroPadded(const QByteArray& data)
{
    const int zero = data.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? data : data.left(zero));
}

QString utf8TextFromZeroPadded(const QByteArray& data)
{
    const int zero = data.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? data : data.left(zero));
}
