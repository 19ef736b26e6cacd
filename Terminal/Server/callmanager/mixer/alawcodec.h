#pragma once

#include <QtGlobal>

#include <array>

namespace ContextMixerNamespace {

namespace ALawTables {
// Linear value of every code, and the code (before the sign mask) of every magnitude / 16.
extern const std::array<qint16, 256> Decode;
extern const std::array<quint8, 2048> Encode;
} // namespace ALawTables

// G.711 A-law. Silence is 0xD5. Encoding the decoded value of any code gives back the code.
inline int ALawToLinear(quint8 code)
{
    return ALawTables::Decode[code];
}

// value from -32768 to 32767; -32768 takes the largest negative code.
inline quint8 LinearToALaw(int value)
{
    const int mask = value >= 0 ? 0xD5 : 0x55;
    const int magnitude = value >= 0 ? value : -value;
    if (magnitude > 32767)
        return quint8(0x7F ^ mask);
    return quint8(ALawTables::Encode[size_t(magnitude >> 4)] ^ mask);
}

} // namespace ContextMixerNamespace
