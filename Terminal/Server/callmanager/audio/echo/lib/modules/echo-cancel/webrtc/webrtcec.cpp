/*
 * Builds a webrtc audio processing module from option flags and runs blocks of float samples
 * through it. Setup settles the formats, creates the module, enables its stages and only then
 * fills in the adapter's module, formats and buffers. For each block the far end goes in first and
 * the capture second, each split into per-channel buffers that the module works on in place. These
 * buffers and the module belong to the adapter until release, and there is no lock, so calls on
 * one adapter must not overlap.
 */
#include "webrtcec.h"

#include <webrtc/common.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <QDebug>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const uint32_t MaxAmplifierGain = 90;
const uint32_t MaxAgcStartVolume = 255;

// Rounds down to a rate the module accepts, except that anything below 16000 becomes 8000: 44100
// gives 32000, 22050 gives 16000.
uint32_t SnapRate(uint32_t rate)
{
    if (rate >= 48000)
        return 48000;
    if (rate >= 32000)
        return 32000;
    if (rate < 16000)
        return 8000;
    return 16000;
}

webrtc::StreamConfig Config(const pa_sample_spec& spec)
{
    // The last argument says that the stream carries no keyboard channel.
    return webrtc::StreamConfig(int(spec.rate), spec.channels, false);
}

// The module wants one array per channel. In stereo, frame 3 comes from in[6] and in[7].
void Deinterleave(const float* in, float* const* out, int channels, uint32_t frames, float gain)
{
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[c][i] = in[i * uint32_t(channels) + uint32_t(c)] * gain;
}

void Interleave(float* const* in, float* out, int channels, uint32_t frames, float gain)
{
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * uint32_t(channels) + uint32_t(c)] = in[c][i] * gain;
}

// Goes through all slots, whatever the channel count, since unused ones are null. Clearing the
// pointers makes a second call harmless.
void FreeBuffers(pa_echo_canceller* ec)
{
    for (int c = 0; c < pa_echo_canceller::MaxChannels; ++c) {
        delete[] ec->recBuffer[c];
        delete[] ec->playBuffer[c];
        ec->recBuffer[c] = nullptr;
        ec->playBuffer[c] = nullptr;
    }
}

void ReportOnce(pa_echo_canceller* ec, const char* what, int code)
{
    // A lasting error would otherwise write a log line for every 10 ms block from the audio
    // thread. The mark holds until the next setup.
    if (ec->errorReported)
        return;
    ec->errorReported = true;
    qWarning().noquote() << QStringLiteral("ERROR: echo canceller %1 failed [code=%2]; audio passes unprocessed")
                                .arg(QLatin1String(what))
                                .arg(code);
}

} // namespace

bool pa_webrtc_ec_setup(pa_echo_canceller* ec, pa_sample_spec* recSpec, pa_sample_spec* playSpec,
                        pa_sample_spec* outSpec, uint32_t* blockFrames, const pa_webrtc_ec_options& o)
{
    using Opt = pa_webrtc_ec_options;
    // The presence bit decides whether the caller's value counts. A field changed without its bit
    // has no effect.
    const bool hpf = (o.present1 & Opt::HighPassFilter) ? o.highPassFilter : true;
    const bool ns = (o.present1 & Opt::NoiseSuppression) ? o.noiseSuppression : true;
    const bool ts = (o.present1 & Opt::TransientSuppression) ? o.transientSuppression : true;
    const bool analog = (o.present1 & Opt::AnalogGainControl) ? o.analogGainControl : true;
    const bool digital = (o.present1 & Opt::DigitalGainControl) ? o.digitalGainControl : false;
    const bool preamp = (o.present1 & Opt::PreAmplifier) ? o.preAmplifier : false;
    const uint32_t preampGain = (o.present1 & Opt::PreAmplifierGain) ? o.preAmplifierGain : 0;
    const bool postamp = (o.present1 & Opt::PostAmplifier) ? o.postAmplifier : false;
    const uint32_t postampGain = (o.present2 & Opt::PostAmplifierGain) ? o.postAmplifierGain : 0;
    const bool mobile = (o.present2 & Opt::MobileMode) ? o.mobileMode : false;
    const bool vad = (o.present2 & Opt::VoiceDetection) ? o.voiceDetection : false;
    const uint32_t startVolume = (o.present2 & Opt::AgcStartVolume) ? o.agcStartVolume : 85;

    // Analog is on by default, so asking for digital alone ends here; the caller must also mark
    // analog as present and false.
    if (analog && digital) {
        std::printf("You must pick only one between analog and digital gain control");
        std::fflush(stdout);
        return false;
    }
    if (preampGain > MaxAmplifierGain) {
        std::printf("Preamp gain must not exceed %u", MaxAmplifierGain);
        std::fflush(stdout);
        return false;
    }
    if (postampGain > MaxAmplifierGain) {
        std::printf("Postamp gain must not exceed %u", MaxAmplifierGain);
        std::fflush(stdout);
        return false;
    }
    if ((o.present2 & Opt::AgcStartVolume) && startVolume > MaxAgcStartVolume) {
        std::printf("AGC start volume must not exceed %u", MaxAgcStartVolume);
        std::fflush(stdout);
        return false;
    }
    // The channel counts index the fixed buffer arrays below, so they are checked before anything
    // is allocated.
    if (recSpec->channels < 1 || recSpec->channels > pa_echo_canceller::MaxChannels || playSpec->channels < 1
        || playSpec->channels > pa_echo_canceller::MaxChannels) {
        std::printf("Error initialising audio processing module");
        std::fflush(stdout);
        return false;
    }

    recSpec->format = PA_SAMPLE_FLOAT32LE;
    playSpec->format = PA_SAMPLE_FLOAT32LE;
    // The caller's specs are rewritten from here on, even if a later step fails. Output copies the
    // capture format, and playback takes the capture rate but keeps its own channel count: 44100
    // Hz capture with 48000 Hz playback runs both at 32000.
    recSpec->rate = SnapRate(recSpec->rate);
    *outSpec = *recSpec;
    playSpec->rate = recSpec->rate;

    // 0.3 has no pre-amplifier, second gain controller or builder: the module is made from a
    // configuration, and the transient suppressor rides on the experimental noise suppression.
    webrtc::Config config;
    // The configuration takes ownership of the objects passed to Set.
    config.Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(ts));
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(analog, int(startVolume)));
    // Until it is stored in the adapter, the module belongs to this function, so each failure
    // below has to delete it.
    webrtc::AudioProcessing* apm = webrtc::AudioProcessing::Create(config);
    if (!apm) {
        std::printf("Error initialising audio processing module");
        std::fflush(stdout);
        return false;
    }

    webrtc::ProcessingConfig streams;
    streams.input_stream() = Config(*recSpec);
    streams.output_stream() = Config(*outSpec);
    streams.reverse_input_stream() = Config(*playSpec);
    streams.reverse_output_stream() = Config(*playSpec);
    if (apm->Initialize(streams) != webrtc::AudioProcessing::kNoError) {
        std::printf("Error initialising audio processing module");
        std::fflush(stdout);
        delete apm;
        return false;
    }

    // The chain stops at the first stage that refuses, and a single check below cleans up for them
    // all. Either the mobile or the full echo canceller is enabled, not both.
    bool ok = apm->high_pass_filter()->Enable(hpf) == 0;
    if (mobile)
        ok = ok && apm->echo_control_mobile()->Enable(true) == 0;
    else
        ok = ok && apm->echo_cancellation()->Enable(true) == 0;
    ok = ok && apm->noise_suppression()->Enable(ns) == 0;
    ok = ok && apm->voice_detection()->Enable(vad) == 0;
    ec->agcActive = false;
    if (digital) {
        ok = ok
            && apm->gain_control()->set_mode(mobile ? webrtc::GainControl::kFixedDigital
                                                    : webrtc::GainControl::kAdaptiveDigital)
                == 0;
        ok = ok && apm->gain_control()->Enable(true) == 0;
    } else if (analog) {
        ok = ok && apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveAnalog) == 0;
        ok = ok && apm->gain_control()->set_analog_level_limits(0, 255) == 0;
        ok = ok && apm->gain_control()->Enable(true) == 0;
        // Tells the capture path to hand the module a volume level before each block. Fixed and
        // adaptive digital control leave it false.
        ec->agcActive = true;
    }
    if (!ok) {
        std::printf("Error initialising audio processing module");
        std::fflush(stdout);
        delete apm;
        return false;
    }

    ec->apm = apm;
    ec->recSpec = *recSpec;
    ec->playSpec = *playSpec;
    ec->outSpec = *outSpec;
    ec->agcStartVolume = startVolume;
    ec->preGain = preamp ? float(preampGain) : 1.0f;
    // Converts decibels to an amplitude factor: 20 dB gives 10, 6 dB about 2.
    ec->postGain = postamp ? std::pow(10.0f, float(postampGain) / 20.0f) : 1.0f;
    // 10000 microseconds of audio: 8000 Hz gives 80 frames, 48000 Hz gives 480. The product stays
    // within 32 bits at the highest snapped rate.
    ec->blockFrames = outSpec->rate * 10000 / 1000000;
    for (int c = 0; c < recSpec->channels; ++c)
        ec->recBuffer[c] = new float[ec->blockFrames]();
    for (int c = 0; c < playSpec->channels; ++c)
        ec->playBuffer[c] = new float[ec->blockFrames]();
    ec->firstBlock = true;
    ec->errorReported = false;
    *blockFrames = ec->blockFrames;
    return true;
}

// The module needs this block only as a reference for the echo. What it writes back to playBuffer
// is not returned to the caller.
void pa_webrtc_ec_play(pa_echo_canceller* ec, const float* play)
{
    const webrtc::StreamConfig config = Config(ec->playSpec);
    Deinterleave(play, ec->playBuffer, ec->playSpec.channels, ec->blockFrames, 1.0f);
    const int result = ec->apm->ProcessReverseStream(ec->playBuffer, config, config, ec->playBuffer);
    if (result != webrtc::AudioProcessing::kNoError)
        ReportOnce(ec, "far-end processing", result);
}

void pa_webrtc_ec_record(pa_echo_canceller* ec, const float* rec, float* out)
{
    Deinterleave(rec, ec->recBuffer, ec->recSpec.channels, ec->blockFrames, ec->preGain);
    // The module wants a delay before every capture block while echo control is on, and reports an
    // error without one.
    ec->apm->set_stream_delay_ms(0);
    if (ec->agcActive)
        ec->apm->gain_control()->set_stream_analog_level(int(ec->agcStartVolume));
    const int result
        = ec->apm->ProcessStream(ec->recBuffer, Config(ec->recSpec), Config(ec->outSpec), ec->recBuffer);
    if (result != webrtc::AudioProcessing::kNoError) {
        // An error in the module must not take the server down from an audio thread.
        ReportOnce(ec, "capture processing", result);
        // Copies the caller's input, not recBuffer, which already carries the pre-gain and may be
        // partly processed. One size fits both sides because output and capture have the same
        // channel count; memmove also allows rec and out to be the same buffer.
        std::memmove(out, rec, sizeof(float) * ec->blockFrames * ec->outSpec.channels);
        return;
    }
    if (ec->agcActive) {
        if (ec->firstBlock)
            ec->firstBlock = false;
        else
            (void)ec->apm->gain_control()->stream_analog_level();
    }
    // The gain may lift samples beyond 1.0 and nothing limits them here; EchoCanceller clamps them
    // on conversion to 16 bits.
    Interleave(ec->recBuffer, out, ec->outSpec.channels, ec->blockFrames, ec->postGain);
}

void pa_webrtc_ec_process(pa_echo_canceller* ec, const float* rec, const float* play, float* out)
{
    // The far end has to come first, so that the module knows the sound before it looks for its
    // echo in the capture.
    pa_webrtc_ec_play(ec, play);
    pa_webrtc_ec_record(ec, rec, out);
}

void pa_webrtc_ec_release(pa_echo_canceller* ec)
{
    // Deleting a null module is allowed, so a release without a successful setup, or a second one,
    // does nothing.
    delete ec->apm;
    ec->apm = nullptr;
    FreeBuffers(ec);
}
