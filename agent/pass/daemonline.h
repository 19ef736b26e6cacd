#pragma once

// What one answer line of the pass-through program carries to snmpd, shared by the program and
// the agent that fills its answers. Plain C++: the program links no Qt.
//
// net-snmp 5.9.3's pass_persist reads each line of its program into a buffer of 4096 bytes
// (fgets: at most 4095 of them) and drops the last byte read as the line end. A line of up to
// 4094 bytes arrives whole with its line end; of a longer one the daemon keeps 4094 bytes and
// takes the rest, still in the pipe, for its next answer, which then fails ("No Such Instance")
// and costs the program its pipe. A trailing carriage return is dropped as well.

#include <cstddef>
#include <string>

namespace DaemonLine {

// The longest line the daemon takes whole, its line end not counted.
constexpr std::size_t LineBytes = 4094;

// A value with a line end in it goes as the daemon's "octet" type: two hexadecimal digits for
// each byte, a blank between them, so that the line end reaches the reader as itself.
constexpr std::size_t OctetValueBytes = (LineBytes + 1) / 3;

// The agent's longest text value, in bytes of UTF-8 (OctetValueBytes for one with a line end):
// within the daemon's line, and twenty such answers (the collector's default request) with their
// names fit the one datagram of snmpd's answer (65,507 bytes; snmpd drops a longer answer).
constexpr std::size_t TextBytes = 2048;

inline bool HasLineEnd(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            return true;
    }
    return false;
}

// How many bytes of a text go where `room` bytes do: up to its first zero byte (the system's
// texts end there, and the daemon would lose the byte before it), at most room, never ending
// inside a UTF-8 character.
inline std::size_t Fit(const char* data, std::size_t size, std::size_t room)
{
    std::size_t end = 0;
    while (end < size && data[end] != '\0')
        ++end;
    if (end <= room)
        return end;
    end = room;
    while (end > 0 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// The part of an agent's text value it serves and sends: within TextBytes, or within
// OctetValueBytes where that part holds a line end. Where the first line end comes later, the
// text before it goes as a text instead: the longer part (a text ending in a line end kept
// all of itself but the line end, which the readers drop, not two thirds).
inline std::size_t FitText(const char* data, std::size_t size)
{
    const std::size_t text = Fit(data, size, TextBytes);
    if (!HasLineEnd(data, text))
        return text;
    const std::size_t octets = Fit(data, text, OctetValueBytes);
    std::size_t firstLineEnd = 0;
    while (data[firstLineEnd] != '\n' && data[firstLineEnd] != '\r')
        ++firstLineEnd;
    return firstLineEnd > octets ? firstLineEnd : octets;
}

// The value line the program writes for a text: the text itself, or its bytes in hexadecimal
// when it holds a line end (octet is then true). The text must fit (Fit) already.
inline std::string ValueLine(const std::string& text, bool* octet)
{
    *octet = HasLineEnd(text.data(), text.size());
    if (!*octet)
        return text;
    static const char digits[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            line += ' ';
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        line += digits[byte >> 4];
        line += digits[byte & 0x0F];
    }
    return line;
}

} // namespace DaemonLine
