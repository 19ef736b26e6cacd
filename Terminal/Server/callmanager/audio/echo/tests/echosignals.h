#pragma once

#include "callmanager/audio/echo/echocanceller.h"

#include <QByteArray>
#include <QVector>
#include <cmath>

// Test and benchmark signals at 8000 Hz, and a run of the echo canceller the way a device
// thread drives it: one 64-sample block in, then the block played out.
namespace EchoSignals {

constexpr int Rate = 8000;
constexpr int Block = 64;

// A tone with a few harmonics, switched on and off like syllables, its pitch moving.
inline QVector<float> SpeechLike(int samples, float amplitude, float pitch)
{
    QVector<float> out(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / Rate;
        const double syllable = std::fmod(t, 0.45);
        const double envelope = syllable < 0.3 ? std::sin(M_PI * syllable / 0.3) : 0.0;
        const double f = pitch * (1.0 + 0.15 * std::sin(2 * M_PI * 0.7 * t));
        const double phase = 2 * M_PI * f * t;
        const double v = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
        out[i] = float(amplitude * envelope * v / 1.75);
    }
    return out;
}

inline QVector<float> Tone(int samples, float amplitude, float frequency)
{
    QVector<float> out(samples);
    for (int i = 0; i < samples; ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * frequency * i / Rate));
    return out;
}

inline double Rms(const QVector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / std::max(1, to - from));
}

inline double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

inline QByteArray ToPcm(const QVector<float>& x, int from, int count)
{
    QByteArray pcm(count * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < count; ++i)
        s[i] = qint16(std::lround(std::max(-32768.0f, std::min(32767.0f, x[from + i]))));
    return pcm;
}

// Captured = near + echo of the far end (delay in samples, gain); returns the cleaned capture.
inline QVector<float> Run(EchoCanceller& ec, const QVector<float>& far, const QVector<float>& near, int delay,
                          float gain, bool feedFarEnd = true)
{
    const int n = near.size();
    QVector<float> out(n);
    for (int k = 0; k + Block <= n; k += Block) {
        QVector<float> captured(Block);
        for (int i = 0; i < Block; ++i) {
            const int j = k + i - delay;
            captured[i] = near[k + i] + (j >= 0 && !far.isEmpty() ? gain * far[j] : 0.0f);
        }
        QByteArray pcm = ToPcm(captured, 0, Block);
        ec.ProcessCapture(pcm.data(), pcm.size());
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        for (int i = 0; i < Block; ++i)
            out[k + i] = s[i];
        if (feedFarEnd && !far.isEmpty())
            ec.PutPlayback(ToPcm(far, k, Block));
    }
    return out;
}

} // namespace EchoSignals
