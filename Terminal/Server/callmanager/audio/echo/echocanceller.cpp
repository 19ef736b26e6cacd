/*
 * Removes the far-end signal from microphone audio in fixed blocks, with three sample rings
 * between callers' buffers of any size and the block-based adapter. PutPlayback fills the far-end
 * ring; ProcessCapture fills the capture ring, pairs blocks from both, runs them through the
 * adapter into the output ring and writes the result back over the caller's samples with faint
 * noise added. The two calls share only the far-end ring, so each may run on its own thread. Claim
 * and Release keep a second user from feeding the same rings.
 */
#include "callmanager/audio/echo/echocanceller.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

// Replaced only at the start of the service, before the media threads that read it exist;
// the atomic access keeps a late reader safe all the same.
std::shared_ptr<EchoCanceller> g_sharedEchoCanceller;

// The far end may run this far ahead of the near end before whole blocks are dropped.
const uint32_t MaxFarEndLead = 512;

// Feedback terms are subtracted in step(). The gain for a constant input is 0.0084 / 0.0083, so
// about 1.
const float B0 = 0.0021f, B1 = 0.0042f, B2 = 0.0021f, A1 = -1.8669f, A2 = 0.8752f;

int16_t Clamp(long value)
{
    return int16_t(std::min(32767L, std::max(-32768L, value)));
}

} // namespace

// The unsigned difference may wrap, which still works because Slots divides 2^32: write 5 and read
// 4090 give 11. Equal indexes mean empty, which is why room() keeps one slot unused.
uint32_t SampleRing::fill() const
{
    return (m_write.load() - m_read.load()) % Slots;
}

uint32_t SampleRing::push(const float* samples, uint32_t count)
{
    const uint32_t n = std::min(count, room());
    uint32_t w = m_write.load();
    for (uint32_t i = 0; i < n; ++i)
        m_data[(w + i) % Slots] = samples[i];
    // The index moves only after the samples are in place, so the consumer cannot see a slot
    // before it is filled.
    m_write.store((w + n) % Slots); // sequentially consistent: a full barrier after the store
    return n;
}

uint32_t SampleRing::pop(float* samples, uint32_t count)
{
    const uint32_t n = std::min(count, fill());
    uint32_t r = m_read.load();
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = m_data[(r + i) % Slots];
    // Frees the slots only once they are copied out; earlier, the producer could overwrite them.
    m_read.store((r + n) % Slots);
    return n;
}

uint32_t SampleRing::drop(uint32_t count)
{
    // The limit keeps the read index from passing the write index, which would make an empty ring
    // look nearly full.
    const uint32_t n = std::min(count, fill());
    m_read.store((m_read.load() + n) % Slots);
    return n;
}

float ComfortNoiseFilter::step(float x)
{
    const float y = B0 * x + B1 * m_x1 + B2 * m_x2 - A1 * m_y1 - A2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

EchoCanceller::EchoCanceller(int sampleRate) : m_sampleRate(sampleRate), m_random(std::random_device()())
{
    if (sampleRate <= 0)
        return;
    pa_sample_spec rec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), 1};
    pa_sample_spec play = rec;
    pa_sample_spec out = rec;
    pa_webrtc_ec_options options;
    options.present1 = pa_webrtc_ec_options::AnalogGainControl | pa_webrtc_ec_options::DigitalGainControl;
    // Analog gain control is on by default in the adapter, so it has to be marked present and
    // false to be off.
    options.analogGainControl = false;
    options.digitalGainControl = false;
    options.present2 = pa_webrtc_ec_options::MobileMode;
    options.mobileMode = true;
    uint32_t block = 0;
    if (!pa_webrtc_ec_setup(&m_adapter, &rec, &play, &out, &block, options))
        return;
    m_block = block;
    m_captureBlock = new float[block]();
    m_farStage = new float[block]();
    m_farBlock = new float[block]();
    m_processed = new float[block]();
    // Set last: the destructor releases the adapter only after a successful setup, and the other
    // methods do nothing until then.
    m_ready = true;
}

EchoCanceller::~EchoCanceller()
{
    if (m_ready)
        pa_webrtc_ec_release(&m_adapter);
    delete[] m_captureBlock;
    delete[] m_farStage;
    delete[] m_farBlock;
    delete[] m_processed;
}

// The result is in 16-bit sample units, not in the -1 to 1 range. The generator and filter have no
// lock, so this belongs to the capture thread alone.
float EchoCanceller::NoiseValue()
{
    return m_noiseFilter.step(float(m_noise(m_random)));
}

// Scales the chosen samples to -1..1 and pushes them a block at a time, then the remainder. With
// count 160, step 2 and offset 1 it takes samples 1, 3, ... 159, which is one block of 80.
void EchoCanceller::StageInto(SampleRing& ring, float* staging, const int16_t* samples, int count, int step,
                              int offset)
{
    uint32_t staged = 0;
    for (int i = offset; i < count; i += step) {
        staging[staged++] = float(qFromLittleEndian(samples[i])) / 32768.0f;
        if (staged == m_block) {
            ring.push(staging, staged);
            staged = 0;
        }
    }
    if (staged > 0)
        ring.push(staging, staged);
}

void EchoCanceller::PutPlayback(const QByteArray& pcm, int step, int offset)
{
    if (!m_ready || pcm.isEmpty() || step < 1 || offset < 0)
        return;
    StageInto(m_farEnd, m_farStage, reinterpret_cast<const int16_t*>(pcm.constData()), pcm.size() / 2, step, offset);
}

void EchoCanceller::ProcessCapture(char* pcm, int length, int step, int offset)
{
    if (!m_ready || length <= 0 || step < 1 || offset < 0)
        return;
    auto* samples = reinterpret_cast<int16_t*>(pcm);
    const int count = length / 2;

    // The capture block buffer doubles as the staging buffer.
    StageInto(m_capture, m_captureBlock, samples, count, step, offset);

    const uint32_t captured = m_capture.fill();
    // With 80 captured, 700 far-end samples and blocks of 80, the limit is 592, so two blocks go
    // and 540 stay.
    while (m_farEnd.fill() > captured + MaxFarEndLead)
        m_farEnd.drop(m_block);

    const uint32_t far = m_farEnd.fill();
    const uint32_t common = std::min(captured, far);
    // Without a full common block the capture goes ahead alone, so a silent or stopped playback
    // does not hold up the microphone. With blocks of 80, captured 160 and far 40 give two blocks,
    // padded with zeros below; captured 160 and far 100 give one, and 80 captured samples wait.
    const uint32_t usable = common < m_block ? captured : common;
    for (uint32_t n = usable / m_block; n > 0; --n) {
        m_capture.pop(m_captureBlock, m_block);
        const uint32_t got = m_farEnd.pop(m_farBlock, m_block);
        std::fill(m_farBlock + got, m_farBlock + m_block, 0.0f);
        pa_webrtc_ec_process(&m_adapter, m_captureBlock, m_farBlock, m_processed);
        m_output.push(m_processed, m_block);
    }

    const uint32_t ready = m_output.fill();
    if (long(ready) * step * 2 < length) {
        // Not enough processed audio for the buffer: comfort noise only.
        for (int i = 0; i < count; ++i)
            samples[i] = qToLittleEndian(Clamp(std::lround(NoiseValue())));
        return;
    }
    // Rounds up to the number of samples the step reaches: count 5, offset 0 and step 2 give 3 (0,
    // 2, 4).
    const int chosen = count > offset ? (count - offset + step - 1) / step : 0;
    int written = 0;
    int position = offset;
    while (chosen - written >= int(m_block)) {
        m_output.pop(m_processed, m_block);
        for (uint32_t i = 0; i < m_block; ++i, position += step)
            samples[position] = qToLittleEndian(
                Clamp(std::lround(32768.0f * m_processed[i]) + std::lround(NoiseValue())));
        written += int(m_block);
    }
    const uint32_t tail = m_output.pop(m_processed, uint32_t(chosen - written));
    for (uint32_t i = 0; i < tail; ++i, position += step)
        samples[position]
            = qToLittleEndian(Clamp(std::lround(32767.0f * m_processed[i]) + std::lround(NoiseValue())));
}

void EchoCanceller::ResetCaptureRings()
{
    m_capture.clear();
    m_output.clear();
}

void EchoCanceller::ResetFarEndRing()
{
    m_farEnd.clear();
}

bool EchoCanceller::Claim(const void* user)
{
    const void* expected = nullptr;
    // A failed exchange puts the present holder into expected, so a repeated claim by the same
    // user also succeeds. Claims are not counted: one Release ends them all.
    return m_user.compare_exchange_strong(expected, user) || expected == user;
}

void EchoCanceller::Release(const void* user)
{
    const void* expected = user;
    // Does nothing unless this user holds the claim, so a refused user cannot free another's.
    m_user.compare_exchange_strong(expected, nullptr);
}

std::shared_ptr<EchoCanceller> EchoCanceller::shared()
{
    return std::atomic_load(&g_sharedEchoCanceller);
}

void EchoCanceller::setShared(std::shared_ptr<EchoCanceller> instance)
{
    std::atomic_store(&g_sharedEchoCanceller, std::move(instance));
}
