/*
 * Decodes a packet from front to back, with one position shared by all reads. Multi-byte numbers
 * go through a single template in the byte order chosen at construction; counted fields and lists
 * build on those integer reads, so a caller can chain reads and stop at the first false.
 */
#include "protocols/bytereader.h"

#include <cstring>

#include <QtEndian>

ByteReader::ByteReader(const QByteArray& data, ByteOrder order)
    : m_data(data), m_order(order)
{
}

template <typename T>
bool ByteReader::readInteger(T& value)
{
    if (remaining() < int(sizeof(T)))
        return false;
    const char* at = m_data.constData() + m_pos;
    value = m_order == ByteOrder::LittleEndian ? qFromLittleEndian<T>(at) : qFromBigEndian<T>(at);
    m_pos += int(sizeof(T));
    return true;
}

bool ByteReader::readUInt8(quint8& value) { return readInteger(value); }
bool ByteReader::readUInt16(quint16& value) { return readInteger(value); }
bool ByteReader::readUInt32(quint32& value) { return readInteger(value); }
bool ByteReader::readUInt64(quint64& value) { return readInteger(value); }

bool ByteReader::readFloat(float& value)
{
    quint32 bits = 0;
    if (!readUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

// A byte that differs is still consumed; only a missing one leaves the position alone.
bool ByteReader::expectUInt8(quint8 expected)
{
    quint8 value = 0;
    return readUInt8(value) && value == expected;
}

bool ByteReader::readBytes(int n, QByteArray& value)
{
    // A negative length has to be refused here, since QByteArray::mid takes it as everything up to
    // the end.
    if (n < 0 || remaining() < n)
        return false;
    value = m_data.mid(m_pos, n);
    m_pos += n;
    return true;
}

bool ByteReader::readZeroPadded(int size, QByteArray& value)
{
    QByteArray field;
    if (!readBytes(size, field))
        return false;
    // The position is already past the whole field, so padding behind the zero is not taken for
    // the next field.
    value = upToFirstZero(field);
    return true;
}

bool ByteReader::readCounted(QByteArray& value, CountSize countSize, int elementSize)
{
    const int start = m_pos;
    qint64 count = 0;
    if (countSize == CountSize::OneByte) {
        quint8 c = 0;
        if (!readUInt8(c))
            return false;
        count = c;
    } else {
        quint16 c = 0;
        if (!readUInt16(c))
            return false;
        count = c;
    }
    // Computed in 64 bits so that a large elementSize cannot overflow. A count of 3 with
    // elementSize 2 needs 6 bytes; with 5 left, the position returns to the front of the count.
    const qint64 size = count * qMax(elementSize, 0);
    if (size > remaining()) {
        m_pos = start;
        return false;
    }
    value = m_data.mid(m_pos, int(size));
    m_pos += int(size);
    return true;
}

bool ByteReader::readOptionalCounted(QByteArray& value, CountSize countSize, int elementSize)
{
    if (atEnd()) {
        value.clear();
        return true;
    }
    return readCounted(value, countSize, elementSize);
}

bool ByteReader::readIdList(QVector<quint32>& ids)
{
    QByteArray bytes;
    if (!readCounted(bytes, CountSize::TwoBytes, 4))
        return false;
    ids.clear();
    ByteReader values(bytes, m_order);
    quint32 id = 0;
    // The block is a multiple of four bytes long, so this ends exactly after the last id.
    while (values.readUInt32(id))
        ids.append(id);
    return true;
}

void ByteReader::skip(int n)
{
    m_pos += qBound(0, n, remaining());
}

QByteArray ByteReader::readRest()
{
    const QByteArray rest = m_data.mid(m_pos);
    m_pos = m_data.size();
    return rest;
}

QByteArray ByteReader::upToFirstZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}
