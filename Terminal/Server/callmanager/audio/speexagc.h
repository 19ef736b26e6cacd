#pragma once

#include <QByteArray>

struct SpeexPreprocessState_;

// Automatic gain control and denoising of a sound-card input (speexdsp's preprocessor). Works
// in place on 16-bit little-endian mono PCM at 8000 Hz in blocks of 320 samples; the output
// lags the input by exactly one block, so calls of any length join into one stream.
class CSpeexAgc
{
public:
    static constexpr int BlockSamples = 320;

    CSpeexAgc();
    virtual ~CSpeexAgc();

    CSpeexAgc(const CSpeexAgc&) = delete;
    CSpeexAgc& operator=(const CSpeexAgc&) = delete;

    void Process(QByteArray& pcm);
    int Position() const { return m_position; }

private:
    static constexpr int Channels = 1;
    static constexpr int SampleRate = 8000;

    int m_position = 0;
    SpeexPreprocessState_* m_state[Channels] = {};
    qint16* m_input[Channels] = {};
    qint16* m_output[Channels] = {};
};
