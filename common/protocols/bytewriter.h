#pragma once

#include <array>
#include <cstddef>

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include "protocols/byteorder.h"

// Appends fields one after another to a byte array it does not own.
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray& data, ByteOrder order = ByteOrder::LittleEndian);

    void writeUInt8(quint8 value);
    void writeUInt16(quint16 value);
    void writeUInt32(quint32 value);
    void writeUInt64(quint64 value);
    // IEEE 754 single precision, its bits written as a u32.
    void writeFloat(float value);

    void writeBytes(const QByteArray& value);
    template <std::size_t N>
    void writeBytes(const std::array<quint8, N>& value);
    void writeZeros(int n);
    // A fixed field of size bytes: the value cut, or padded with zero bytes.
    void writeZeroPadded(const QByteArray& value, int size);
    // The count is the size modulo 256 (one byte) or 65536, and exactly that many bytes
    // follow, so an oversized value is cut and the packet stays consistent.
    void writeCounted(const QByteArray& value, CountSize countSize = CountSize::TwoBytes);
    // A u16 count (the size modulo 65536), then that many u32 values.
    void writeIdList(const QVector<quint32>& ids);

private:
    template <typename T>
    void writeInteger(T value);

    QByteArray& m_data;
    ByteOrder m_order;
};

template <std::size_t N>
void ByteWriter::writeBytes(const std::array<quint8, N>& value)
{
    m_data.append(reinterpret_cast<const char*>(value.data()), int(N));
}
