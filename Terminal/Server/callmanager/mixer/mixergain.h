#pragma once

#include "alawcodec.h"

#include <QtGlobal>

#include <array>
#include <memory>

namespace ContextMixerNamespace {

// A connection's gain as tables over the 256 A-law codes, built when the gain is set: mixing
// then costs table look-ups per sample, no float work and no power per frame. Connections of
// one gain share one table, so thousands of them read a few hot tables instead of a table each
// out of cache.
class CMixerGain
{
public:
    struct Table
    {
        std::array<int, 256> scaled{};
        std::array<quint8, 256> alone{};
    };

    CMixerGain() { Set(0.0f); }
    explicit CMixerGain(float gain) { Set(gain); }
    // A move copies: a gain moved away from still mixes as its gain, never from no table.
    CMixerGain(const CMixerGain&) = default;
    CMixerGain& operator=(const CMixerGain&) = default;

    // 0 dB is unity; other gains scale by 10^(gain/10), product in single precision, rounded
    // down and limited (also for huge or invalid gains).
    void Set(float gain);

    float Gain() const { return m_gain; }
    bool IsUnity() const { return m_unity; }
    // The scaled linear value of a code, and its code when it is the only contributor.
    int Scaled(quint8 code) const { return m_table->scaled[code]; }
    quint8 Alone(quint8 code) const { return m_table->alone[code]; }

    static int Saturate(int value) { return value > 32767 ? 32767 : (value < -32768 ? -32768 : value); }
    static Table Build(float gain);
    // How many gains have a shared table now (those no connection holds are let go).
    static int SharedTables();
    // Past this many gains in use at once a new gain gets a table of its own.
    static constexpr int SharedLimit = 64;

private:
    float m_gain = 0.0f;
    bool m_unity = true;
    std::shared_ptr<const Table> m_table;
};

} // namespace ContextMixerNamespace
