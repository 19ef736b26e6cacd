#pragma once

#include <QString>

#include <charconv>

// The shortest text that reads back as the same float, in general notation (-6.1, 0.25, 118.5).
// Going through double would print the float's binary value in full (-6.099999904632568).
inline QString ShortestFloatText(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}
