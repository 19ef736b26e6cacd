#pragma once

#include <QByteArray>

struct SpeexResamplerState_;

// Brings captured 16-bit little-endian PCM of any rate and channel count to 8000 Hz mono:
// the first channel, low-pass filtered and resampled (speexdsp) when the rate is higher, not
// thinned to every n-th sample: without the filter, the microphone's sound above 4 kHz would fold
// back into the band the partners hear. Incomplete frames wait for the next call.
class CCaptureConverter
{
public:
    CCaptureConverter(int rate, int channels);
    ~CCaptureConverter();

    CCaptureConverter(const CCaptureConverter&) = delete;
    CCaptureConverter& operator=(const CCaptureConverter&) = delete;

    // The 8000 Hz mono samples (little-endian bytes) the input yields.
    QByteArray Convert(const QByteArray& input);

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    int LeftoverBytes() const { return m_leftover.size(); }

private:
    int m_rate;
    int m_channels;
    QByteArray m_leftover;
    SpeexResamplerState_* m_resampler = nullptr;
};
