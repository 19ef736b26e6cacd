/*
 * Exchanges each incoming sample for one processed a block earlier and runs the preprocessor
 * whenever the input buffer fills. The position and both buffers outlive a Process call: after two
 * calls of 200 samples, the block was processed at the 120th sample of the second and the position
 * stands at 80.
 */
#include "speexagc.h"

#include <speex/speex_preprocess.h>

#include <cstring>

CSpeexAgc::CSpeexAgc()
{
    for (int c = 0; c < Channels; ++c) {
        m_state[c] = speex_preprocess_state_init(BlockSamples, SampleRate);
        int on = 1;
        float target = 32000.0f;
        int increase = 20;
        int decrease = -30;
        int maxGain = 30;
        int noise = -40;
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_AGC, &on);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_AGC_LEVEL, &target);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_AGC_INCREMENT, &increase);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_AGC_DECREMENT, &decrease);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_AGC_MAX_GAIN, &maxGain);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &noise);
        speex_preprocess_ctl(m_state[c], SPEEX_PREPROCESS_SET_DENOISE, &on);
        // The parentheses zero the buffers, so the first 320 samples put out are silence.
        m_input[c] = new qint16[BlockSamples]();
        m_output[c] = new qint16[BlockSamples]();
    }
}

CSpeexAgc::~CSpeexAgc()
{
    for (int c = 0; c < Channels; ++c) {
        delete[] m_input[c];
        delete[] m_output[c];
        speex_preprocess_state_destroy(m_state[c]);
    }
}

void CSpeexAgc::Process(QByteArray& pcm)
{
    if (pcm.size() < 2 * Channels - 1)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(pcm.data());
    // Integer division leaves an odd last byte unchanged.
    const int frames = pcm.size() / (2 * Channels);
    for (int f = 0; f < frames; ++f) {
        for (int c = Channels - 1; c >= 0; --c) {
            unsigned char* at = bytes + (f * Channels + c) * 2;
            // The input must be read before the same two bytes are overwritten with output.
            const qint16 in = qint16(at[0] | (at[1] << 8));
            const quint16 out = quint16(m_output[c][m_position]);
            at[1] = quint8(out >> 8);
            at[0] = quint8(out & 0xFF);
            m_input[c][m_position] = in;
        }
        if (++m_position == BlockSamples) {
            for (int c = 0; c < Channels; ++c) {
                speex_preprocess_run(m_state[c], m_input[c]);
                // The preprocessor works in place, and the next block overwrites m_input while
                // this one is still being played out, hence the copy.
                std::memcpy(m_output[c], m_input[c], BlockSamples * sizeof(qint16));
            }
            m_position = 0;
        }
    }
}
