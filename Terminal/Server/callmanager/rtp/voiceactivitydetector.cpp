#include "callmanager/rtp/voiceactivitydetector.h"

#include "callmanager/rtp/payloadconverter.h"

#include <cmath>

namespace {

constexpr int FrameSize = 128;
constexpr int Bins = 64;

struct Tables
{
    std::array<qint16, FrameSize> window;
    std::array<qint16, FrameSize / 2> cosine;
    std::array<qint16, FrameSize / 2> sine;
    std::array<quint8, FrameSize> reversed;
};

qint16 Q15(double v)
{
    const double scaled = std::floor(v * 32767.5 + 0.5);
    return qint16(qBound(-32768.0, scaled, 32767.0));
}

const Tables& FixedTables()
{
    static const Tables tables = [] {
        Tables t;
        const double pi = 3.14159265358979323846;
        for (int k = 0; k < FrameSize; ++k) {
            const double w = 0.42 - 0.5 * std::cos(2 * pi * k / FrameSize) + 0.08 * std::cos(4 * pi * k / FrameSize);
            t.window[size_t(k)] = qint16(int(w * 16383));
            int r = 0;
            for (int bit = 0; bit < 7; ++bit)
                r |= ((k >> bit) & 1) << (6 - bit);
            t.reversed[size_t(k)] = quint8(r);
        }
        for (int k = 0; k < FrameSize / 2; ++k) {
            t.cosine[size_t(k)] = Q15(std::cos(2 * pi * k / FrameSize));
            t.sine[size_t(k)] = Q15(std::sin(2 * pi * k / FrameSize));
        }
        return t;
    }();
    return tables;
}

int LeadingZeros(quint32 v)
{
    return v == 0 ? 32 : __builtin_clz(v);
}

qint16 Saturate16(qint64 v)
{
    return qint16(qBound<qint64>(-32768, v, 32767));
}

// 128-point complex FFT, Q15 twiddles rounded to the nearest integer, no scaling between
// stages; natural bin order, saturated to 16 bits. Radix-2 stages on 64-bit values rather than
// radix-4 stages on 32-bit ones: the bin powers are the same up to the rounding of the twiddle
// products, and no stage can overflow whatever the frame holds.
void Fft128(const std::array<qint32, FrameSize>& input, std::array<qint16, FrameSize>& outRe,
            std::array<qint16, FrameSize>& outIm)
{
    const Tables& t = FixedTables();
    std::array<qint64, FrameSize> re;
    std::array<qint64, FrameSize> im;
    for (int k = 0; k < FrameSize; ++k) {
        re[t.reversed[size_t(k)]] = input[size_t(k)];
        im[t.reversed[size_t(k)]] = 0;
    }
    for (int len = 2; len <= FrameSize; len <<= 1) {
        const int half = len / 2;
        const int step = FrameSize / len;
        for (int i = 0; i < FrameSize; i += len) {
            for (int j = 0; j < half; ++j) {
                const qint64 c = t.cosine[size_t(j * step)];
                const qint64 s = t.sine[size_t(j * step)];
                const size_t a = size_t(i + j);
                const size_t b = size_t(i + j + half);
                // (re + j im) * (c - j s)
                const qint64 tr = (re[b] * c + im[b] * s + 0x4000) >> 15;
                const qint64 ti = (im[b] * c - re[b] * s + 0x4000) >> 15;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    for (int k = 0; k < FrameSize; ++k) {
        outRe[size_t(k)] = Saturate16(re[size_t(k)]);
        outIm[size_t(k)] = Saturate16(im[size_t(k)]);
    }
}

} // namespace

VoiceActivityDetector::VoiceActivityDetector()
{
    FixedTables();
    SetAttack(10);
    SetHangOver(700);
    SetThreshold(30);
    m_spectral.inactive = m_spectral.H;
    m_energy.inactive = m_energy.hangOver;
}

void VoiceActivityDetector::SetAttack(quint16 ms)
{
    m_spectral.K = ((int(ms) * 8) >> 7) + 1;
    m_energy.attack = int(ms) * 8;
}

void VoiceActivityDetector::SetHangOver(quint16 ms)
{
    m_spectral.H = ((int(ms) * 8) >> 7) + 1;
    m_energy.hangOver = int(ms) * 8;
}

namespace {

// A float outside quint32's range has no defined conversion: high thresholds and floors stop at
// the largest factor.
quint32 ClampedFactor(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return quint32(value);
}

} // namespace

void VoiceActivityDetector::SetThreshold(quint8 dB)
{
    m_spectral.thresholdDb = dB;
    m_spectral.T = ClampedFactor(std::pow(10.0f, float(dB) / 10.0f));
}

void VoiceActivityDetector::SetFloor(qint8 dB)
{
    m_spectral.F = ClampedFactor(double(std::pow(10.0f, float(dB) / 10.0f) * 16383.0f * 16384.0f));
}

bool VoiceActivityDetector::Process(const QByteArray& alaw)
{
    if (!m_enabled)
        return false;
    const bool before = m_active;
    const int n = alaw.size();
    int i = 0;
    // Samples left over from the previous block complete their group first.
    while (m_carried > 0 && m_carried < 4 && i < n)
        m_carry[size_t(m_carried++)] = CALawPayloadReceiver::Decode(quint8(alaw.at(i++)));
    if (m_carried == 4) {
        ProcessGroup(m_carry.data());
        m_carried = 0;
    }
    qint16 group[4];
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 4; ++k)
            group[k] = CALawPayloadReceiver::Decode(quint8(alaw.at(i + k)));
        ProcessGroup(group);
    }
    for (; i < n; ++i)
        m_carry[size_t(m_carried++)] = CALawPayloadReceiver::Decode(quint8(alaw.at(i)));
    return m_active != before;
}

void VoiceActivityDetector::ProcessGroup(const qint16* samples)
{
    SpectralGroup(samples);
    for (int k = 0; k < 4; ++k)
        EnergySample(samples[k]);
    const bool combined = m_spectral.decision && m_energy.decision;
    if (m_reportMode == 2 || combined != m_lastCombined) {
        m_lastCombined = combined;
        m_active = combined;
    }
}

void VoiceActivityDetector::SpectralGroup(const qint16* samples)
{
    Spectral& sp = m_spectral;
    for (int k = 0; k < 4; ++k)
        sp.frame[size_t(sp.fill++)] = samples[k];
    if (sp.fill < FrameSize)
        return;
    EvaluateFrame();
    for (int k = 0; k < FrameSize / 2; ++k)
        sp.frame[size_t(k)] = sp.frame[size_t(k + FrameSize / 2)];
    sp.fill = FrameSize / 2;
}

void VoiceActivityDetector::EvaluateFrame()
{
    Spectral& sp = m_spectral;
    const Tables& t = FixedTables();

    // 1. Block exponent from the frame's energy.
    int shift = 2 * sp.E;
    quint64 sum = 0;
    for (int k = FrameSize - 1; k >= 0; --k) {
        const qint32 x = sp.frame[size_t(k)];
        sum += quint64(quint32(x * x)) >> shift;
        while (sum >= (quint64(1) << 30)) {
            sum >>= 1;
            ++shift;
        }
    }
    const int s = (shift + 1) / 2;

    // 2. Window (Q15 product, saturating) scaled by the exponent.
    std::array<qint32, FrameSize> input;
    for (int k = 0; k < FrameSize; ++k) {
        const qint64 product = qBound<qint64>(-2147483648LL, qint64(sp.frame[size_t(k)]) * t.window[size_t(k)] * 2,
                                              2147483647LL);
        input[size_t(k)] = qint32(product >> (s + 16));
    }

    // 3. Spectrum.
    std::array<qint16, FrameSize> re;
    std::array<qint16, FrameSize> im;
    Fft128(input, re, im);

    // 4. Power sums over bins 0 to 63, visited in pairs from the top.
    int M = 0;
    quint32 S1 = 0;
    quint64 S2 = 0;
    quint32 Pmax = 0;
    quint16 peak = 0;
    bool first = true;
    for (int pair = Bins - 2; pair >= 0; pair -= 2) {
        for (int bin = pair; bin < pair + 2; ++bin) {
            const qint32 r = re[size_t(bin)];
            const qint32 i = im[size_t(bin)];
            const quint32 P = quint32(r * r) + quint32(i * i);
            const int need = 6 - LeadingZeros(P);
            if (need > M) {
                S1 >>= (need - M);
                S2 >>= (need - M);
                M = need;
            }
            const quint64 added = quint64(S1) + (P >> M);
            S1 = added > 0x7FFFFFFFULL ? 0x7FFFFFFFu : quint32(added);
            S2 += quint64(P) * (P >> M);
            if (first || P > Pmax) {
                Pmax = P;
                peak = quint16(bin);
                first = false;
            }
        }
    }
    if (M < 6) {
        S1 >>= (6 - M);
        S2 >>= (6 - M);
    }

    // 5. Ratio of the power-weighted to the plain mean power, as an amplitude.
    int r = 1;
    bool candidate = false;
    if (S1 != 0) {
        const double ratio = std::sqrt(double(S2) / double(S1));
        r = int(qBound(1.0, ratio, 32767.0));
        // 6. Voice candidate.
        const quint64 L = quint64(Pmax) + 8 >= 64000 ? (quint64(Pmax) + 8) >> 4 : 4000;
        const bool loud = S1 > L;
        const bool peaked = (peak >= 1 && peak <= 15) || S1 < (Pmax >> 2);
        const quint64 noiseLimit = quint64(sp.N) + quint64(sp.T) * quint64(31 - LeadingZeros(sp.N + 2));
        const bool aboveNoise = S1 > noiseLimit && S1 > sp.F;
        const bool ratioRises = r - sp.A > ((31 - LeadingZeros(quint32(sp.A) + 2)) >> 2);
        candidate = loud && peaked && aboveNoise && ratioRises;
    }

    // 7. Speech flag with its own small hysteresis.
    if (candidate) {
        if (++sp.candidates >= 2) {
            sp.candidates = 1;
            sp.nonCandidates = 0;
            sp.speech = true;
        }
    } else if (++sp.nonCandidates >= 6) {
        sp.candidates = 0;
        sp.nonCandidates = 5;
        sp.speech = false;
    }

    // 8. Attack and hang-over in frames.
    if (sp.speech) {
        sp.active = qMin(sp.active + 1, sp.K);
        if (sp.active >= sp.K) {
            sp.inactive = 0;
            sp.C = 0;
            sp.decision = true;
        }
    } else {
        sp.C = qMin(sp.C + 1, 10);
        sp.inactive = qMin(sp.inactive + 1, sp.H);
        if (sp.inactive >= sp.H) {
            sp.active = 0;
            sp.decision = false;
        }
    }

    // 9. Noise: only its exponent follows during voice; learned otherwise.
    if (sp.E < s) {
        sp.N >>= 2 * (s - sp.E);
        sp.E = s;
    } else if (!sp.decision && s > 0) {
        sp.E = s - 1;
        if (sp.N != 16)
            sp.N *= 2;
    }
    if (!sp.decision) {
        const int n = sp.C + 1;
        sp.N = qMax<quint32>(16, quint32((quint64(sp.C) * sp.N + S1) / quint64(n)));
        sp.A = qMax(1, (r + sp.C * sp.A) / n);
    }
    sp.N = qMax<quint32>(16, sp.N);

    // 10.
    sp.peakBin = peak;
    sp.lastRatio = qint16(r);
    sp.lastS1 = S1;
}

void VoiceActivityDetector::EnergySample(qint16 sample)
{
    Energy& e = m_energy;
    const qint32 x = sample;
    const quint32 x2 = quint32(x * x);
    e.Ps += qint64(x2 >> 6) - qint64(e.ring[size_t(e.shortRead)] >> 6);
    e.Pl += qint64(x2 >> 11) - qint64(e.ring[size_t(e.longRead)] >> 11);
    e.ring[size_t(e.write)] = x2;
    e.write = (e.write + 1) & 2047;
    e.shortRead = (e.shortRead + 1) & 2047;
    e.longRead = (e.longRead + 1) & 2047;
    if (e.write == 0)
        e.filled = true;

    bool speechSample = false;
    bool pauseCounting = true;
    if (e.filled) {
        const qint64 W = (e.Q * e.Pl) >> 15;
        const qint64 d = std::llabs(e.Pl - e.Ps);
        e.D = (e.D >> 8) * 255 + (d >> 8);
        if (e.Pl > 10000 && d > W) {
            if (d < W + W / 2 && e.Q <= 22937)
                e.Q += 31;
            if (++e.speechCount > 160) {
                e.speechCount = 160;
                e.pauseCount = 0;
                e.speech = true;
            }
            speechSample = e.speech;
            pauseCounting = false;
        } else if (e.D < W / 4) {
            if (e.Q <= 22937)
                e.Q += 31;
        } else if (e.D > W / 2) {
            if (e.Q > 9830)
                e.Q -= 31;
        }
    }
    if (pauseCounting) {
        if (++e.pauseCount > 320) {
            e.speechCount = 0;
            e.pauseCount = 320;
            e.speech = false;
        }
        speechSample = e.speech;
    }

    if (speechSample) {
        e.active = qMin(e.active + 1, e.attack);
        if (e.active >= e.attack) {
            e.inactive = 0;
            e.decision = true;
        }
    } else {
        e.inactive = qMin(e.inactive + 1, e.hangOver);
        if (e.inactive >= e.hangOver) {
            e.active = 0;
            e.decision = false;
        }
    }
}
