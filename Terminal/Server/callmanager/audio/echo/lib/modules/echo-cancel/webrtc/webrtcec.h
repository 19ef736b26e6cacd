#pragma once

#include <pulse/sample.h>

#include <cstdint>

namespace webrtc {
class AudioProcessing;
}

// Adapter over webrtc-audio-processing: configures the processing module and runs it on 10 ms
// blocks of interleaved float samples.

// Options; a value whose presence bit is clear takes its default.
struct pa_webrtc_ec_options
{
    enum FirstBits : uint8_t {
        HighPassFilter = 1 << 0,     // bool, default on
        NoiseSuppression = 1 << 1,   // bool, default on
        TransientSuppression = 1 << 2, // bool, default on
        AnalogGainControl = 1 << 3,  // bool, default on
        DigitalGainControl = 1 << 4, // bool, default off
        PreAmplifier = 1 << 5,       // bool, default off
        PreAmplifierGain = 1 << 6,   // unsigned, default 0
        PostAmplifier = 1 << 7       // bool, default off
    };
    enum SecondBits : uint8_t {
        PostAmplifierGain = 1 << 0, // unsigned dB, default 0
        MobileMode = 1 << 1,        // bool, default off
        VoiceDetection = 1 << 2,    // bool, default off
        AgcStartVolume = 1 << 3     // unsigned, default 85
    };

    uint8_t present1 = 0;
    uint8_t present2 = 0;
    bool highPassFilter = true;
    bool noiseSuppression = true;
    bool transientSuppression = true;
    bool analogGainControl = true;
    bool digitalGainControl = false;
    bool preAmplifier = false;
    uint32_t preAmplifierGain = 0;
    bool postAmplifier = false;
    uint32_t postAmplifierGain = 0;
    bool mobileMode = false;
    bool voiceDetection = false;
    uint32_t agcStartVolume = 85;
};

struct pa_echo_canceller
{
    static constexpr int MaxChannels = 32;

    webrtc::AudioProcessing* apm = nullptr;
    pa_sample_spec recSpec{};
    pa_sample_spec playSpec{};
    pa_sample_spec outSpec{};
    uint32_t blockFrames = 0;
    bool agcActive = false;
    uint32_t agcStartVolume = 85;
    bool firstBlock = false;
    // Gains this library version has no stage for, applied around the module.
    float preGain = 1.0f;
    float postGain = 1.0f;
    float* recBuffer[MaxChannels] = {};
    float* playBuffer[MaxChannels] = {};
    // A processing error is reported once; the audio then passes through unchanged.
    bool errorReported = false;
};

// Sets the module up; the formats become float32, the capture rate is snapped to 8000, 16000,
// 32000 or 48000 Hz. blockFrames receives the frames per 10 ms block. False on failure (the
// reason on standard output), with nothing left allocated.
bool pa_webrtc_ec_setup(pa_echo_canceller* ec, pa_sample_spec* recSpec, pa_sample_spec* playSpec,
                        pa_sample_spec* outSpec, uint32_t* blockFrames, const pa_webrtc_ec_options& options);
// One far-end block.
void pa_webrtc_ec_play(pa_echo_canceller* ec, const float* play);
// One capture block; the cleaned block goes to out.
void pa_webrtc_ec_record(pa_echo_canceller* ec, const float* rec, float* out);
// Play, then record.
void pa_webrtc_ec_process(pa_echo_canceller* ec, const float* rec, const float* play, float* out);
void pa_webrtc_ec_release(pa_echo_canceller* ec);
