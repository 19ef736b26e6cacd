#pragma once

#include <array>
#include <cstddef>

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include "protocols/byteorder.h"

// Reads fields one after another from the front of a byte array. A read that finds too few
// bytes returns false; fixed-size reads then leave their value and the position as they were.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray& data, ByteOrder order = ByteOrder::LittleEndian);

    bool readUInt8(quint8& value);
    bool readUInt16(quint16& value);
    bool readUInt32(quint32& value);
    bool readUInt64(quint64& value);
    // IEEE 754 single precision, its bits read as a u32.
    bool readFloat(float& value);
    // A byte that must have the given value (a code in front of a record).
    bool expectUInt8(quint8 expected);

    // Exactly n bytes.
    bool readBytes(int n, QByteArray& value);
    template <std::size_t N>
    bool readBytes(std::array<quint8, N>& value);
    // A fixed field of size bytes holding text up to its first zero byte.
    bool readZeroPadded(int size, QByteArray& value);
    // A count, then count x elementSize bytes. False when the count is missing or when the
    // bytes it counts run past the end: such a packet is refused whole, never read cut (a cut
    // name would name another file or peer). The position then stays where it was.
    bool readCounted(QByteArray& value, CountSize countSize = CountSize::TwoBytes, int elementSize = 1);
    // A counted field a packet may leave out: nothing left reads as an empty value; a field
    // begun must be whole.
    bool readOptionalCounted(QByteArray& value, CountSize countSize = CountSize::TwoBytes, int elementSize = 1);
    // A counted list of u32 values, every one of them there.
    bool readIdList(QVector<quint32>& ids);

    // Skips n bytes, or what remains when fewer do.
    void skip(int n);
    // Everything that remains.
    QByteArray readRest();

    int position() const { return m_pos; }
    int remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return remaining() <= 0; }

    // The bytes in front of the first zero byte, or all of them.
    static QByteArray upToFirstZero(const QByteArray& bytes);

private:
    template <typename T>
    bool readInteger(T& value);

    QByteArray m_data;
    ByteOrder m_order;
    int m_pos = 0;
};

template <std::size_t N>
bool ByteReader::readBytes(std::array<quint8, N>& value)
{
    if (remaining() < int(N))
        return false;
    for (std::size_t i = 0; i < N; ++i)
        value[i] = quint8(m_data.at(m_pos + int(i)));
    m_pos += int(N);
    return true;
}
