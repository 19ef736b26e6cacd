#pragma once

// Byte order of the integers of a protocol: P1 and P2 are little-endian, P7 big-endian.
enum class ByteOrder {
    LittleEndian,
    BigEndian
};

// Width of the count in front of a counted field.
enum class CountSize {
    OneByte = 1,
    TwoBytes = 2
};
