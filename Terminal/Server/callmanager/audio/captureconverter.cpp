/*
 * Each call joins held-back bytes to the new input, takes the first channel of every whole frame
 * and, when a resampler exists, runs the samples through it. The filter state and the leftover
 * bytes carry over between calls, so one instance serves one continuous stream whose chunks arrive
 * in order.
 */
#include "captureconverter.h"

#include <speex/speex_resampler.h>

#include <QVector>

CCaptureConverter::CCaptureConverter(int rate, int channels)
    : m_rate(rate > 0 ? rate : 8000), m_channels(channels > 0 ? channels : 1)
{
    if (m_rate != 8000) {
        int err = 0;
        m_resampler = speex_resampler_init(1, spx_uint32_t(m_rate), 8000, SPEEX_RESAMPLER_QUALITY_VOIP, &err);
        if (m_resampler)
            speex_resampler_skip_zeros(m_resampler);
    }
}

CCaptureConverter::~CCaptureConverter()
{
    if (m_resampler)
        speex_resampler_destroy(m_resampler);
}

QByteArray CCaptureConverter::Convert(const QByteArray& input)
{
    QByteArray data = m_leftover + input;
    const int frameBytes = 2 * m_channels;
    const int frames = data.size() / frameBytes;
    // A stereo frame takes 4 bytes, so 10 bytes give 2 frames and the last 2 bytes wait.
    m_leftover = data.right(data.size() - frames * frameBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    QVector<qint16> first(frames);
    for (int f = 0; f < frames; ++f) {
        const unsigned char* at = bytes + f * frameBytes;
        first[f] = qint16(at[0] | (at[1] << 8));
    }
    if (!m_resampler)
        return QByteArray(reinterpret_cast<const char*>(first.constData()), frames * 2);
    // The ratio rounds down, hence the spare room: 441 frames at 44100 Hz get 80 + 16 slots. The
    // resampler then sets outLength to the number it wrote.
    QVector<qint16> out(frames * 8000 / m_rate + 16);
    spx_uint32_t inLength = spx_uint32_t(frames);
    spx_uint32_t outLength = spx_uint32_t(out.size());
    speex_resampler_process_int(m_resampler, 0, first.constData(), &inLength, out.data(), &outLength);
    return QByteArray(reinterpret_cast<const char*>(out.constData()), int(outLength) * 2);
}
