#include "alawcodec.h"

#include <array>

namespace ContextMixerNamespace {

namespace {

int Expand(quint8 code)
{
    const int x = code ^ 0x55;
    const int segment = (x >> 4) & 0x07;
    const int mantissa = x & 0x0F;
    const int magnitude = segment == 0 ? mantissa * 16 + 8 : (mantissa * 16 + 264) << (segment - 1);
    return (code & 0x80) ? magnitude : -magnitude;
}

// Code of a magnitude from 0 to 32767, before the sign mask.
int Compress(int magnitude)
{
    int segment = 0;
    while (segment < 7 && magnitude > (1 << (8 + segment)) - 1)
        ++segment;
    const int shift = segment == 0 ? 4 : segment + 3;
    return (segment << 4) | ((magnitude >> shift) & 0x0F);
}

} // namespace

const std::array<qint16, 256> ALawTables::Decode = [] {
    std::array<qint16, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[code] = qint16(Expand(quint8(code)));
    return table;
}();

// Every shift is at least 4 and every segment ends just below a multiple of 16, so the
// magnitude's upper 11 bits decide the code.
const std::array<quint8, 2048> ALawTables::Encode = [] {
    std::array<quint8, 2048> table{};
    for (int i = 0; i < 2048; ++i)
        table[i] = quint8(Compress(i << 4));
    return table;
}();

} // namespace ContextMixerNamespace
