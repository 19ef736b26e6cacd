#pragma once

#include "alawcodec.h"

#include <QtGlobal>

#include <array>
#include <cmath>

namespace ContextMixerNamespace {

// A connection's gain as tables over the 256 A-law codes, built when the gain is set: mixing
// then costs table look-ups per sample, no float work and no power per frame.
class CMixerGain
{
public:
    CMixerGain() { Set(0.0f); }
    explicit CMixerGain(float gain) { Set(gain); }

    // 0 dB is unity; other gains scale by 10^(gain/10), product in single precision, rounded
    // down and limited (also for huge or invalid gains).
    void Set(float gain)
    {
        m_gain = gain;
        m_unity = gain == 0.0f;
        const float factor = m_unity ? 1.0f : std::pow(10.0f, gain / 10.0f);
        for (int code = 0; code < 256; ++code) {
            const int sample = ALawToLinear(quint8(code));
            int scaled = sample;
            if (!m_unity) {
                const float product = std::floor(float(sample) * factor);
                // Any value beyond one full scale saturates every sum alike.
                if (product != product)
                    scaled = 0;
                else if (product >= 65536.0f)
                    scaled = 65536;
                else if (product <= -65536.0f)
                    scaled = -65536;
                else
                    scaled = int(product);
            }
            m_scaled[size_t(code)] = scaled;
            m_alone[size_t(code)] = LinearToALaw(Saturate(scaled));
        }
    }

    float Gain() const { return m_gain; }
    bool IsUnity() const { return m_unity; }
    // The scaled linear value of a code, and its code when it is the only contributor.
    int Scaled(quint8 code) const { return m_scaled[code]; }
    quint8 Alone(quint8 code) const { return m_alone[code]; }

    static int Saturate(int value) { return value > 32767 ? 32767 : (value < -32768 ? -32768 : value); }

private:
    float m_gain = 0.0f;
    bool m_unity = true;
    std::array<int, 256> m_scaled{};
    std::array<quint8, 256> m_alone{};
};

} // namespace ContextMixerNamespace
