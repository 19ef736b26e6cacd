/*
 * Appends protocol fields one after another, the counterpart of ByteReader. Multi-byte numbers,
 * counts and ids included, share one template that applies the chosen byte order. No write reports
 * failure: a value too long for its field is cut.
 */
#include "protocols/bytewriter.h"

#include <cstring>

#include <QtEndian>

ByteWriter::ByteWriter(QByteArray& data, ByteOrder order)
    : m_data(data), m_order(order)
{
}

template <typename T>
void ByteWriter::writeInteger(T value)
{
    char bytes[sizeof(T)];
    if (m_order == ByteOrder::LittleEndian)
        qToLittleEndian(value, bytes);
    else
        qToBigEndian(value, bytes);
    m_data.append(bytes, int(sizeof(T)));
}

void ByteWriter::writeUInt8(quint8 value) { m_data.append(char(value)); }
void ByteWriter::writeUInt16(quint16 value) { writeInteger(value); }
void ByteWriter::writeUInt32(quint32 value) { writeInteger(value); }
void ByteWriter::writeUInt64(quint64 value) { writeInteger(value); }

void ByteWriter::writeFloat(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    writeUInt32(bits);
}

void ByteWriter::writeBytes(const QByteArray& value) { m_data.append(value); }

void ByteWriter::writeZeros(int n) { m_data.append(QByteArray(n, '\0')); }

void ByteWriter::writeZeroPadded(const QByteArray& value, int size)
{
    // A value of size bytes or more fills the field and gets no zero behind it, which
    // readZeroPadded accepts.
    const QByteArray field = value.left(size);
    m_data.append(field);
    writeZeros(size - field.size());
}

void ByteWriter::writeCounted(const QByteArray& value, CountSize countSize)
{
    const bool oneByte = countSize == CountSize::OneByte;
    // The count wraps, and the bytes written follow it so that both agree: 300 bytes under a
    // one-byte count go out as 44 and the first 44 bytes.
    const int count = value.size() & (oneByte ? 0xFF : 0xFFFF);
    if (oneByte)
        writeUInt8(quint8(count));
    else
        writeUInt16(quint16(count));
    m_data.append(value.constData(), count);
}

void ByteWriter::writeIdList(const QVector<quint32>& ids)
{
    const int count = ids.size() & 0xFFFF;
    writeUInt16(quint16(count));
    for (int i = 0; i < count; ++i)
        writeUInt32(ids.at(i));
}
