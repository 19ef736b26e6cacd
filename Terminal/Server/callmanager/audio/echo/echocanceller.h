#pragma once

#include "callmanager/audio/echo/lib/modules/echo-cancel/webrtc/webrtcec.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>

class QByteArray;

// Lock-free ring of float samples for one producer thread and one consumer thread.
class SampleRing
{
public:
    static constexpr uint32_t Slots = 4096;

    uint32_t fill() const;
    uint32_t room() const { return Slots - 1 - fill(); }
    // Writes as many as fit; returns how many.
    uint32_t push(const float* samples, uint32_t count);
    // Reads at most count; returns how many.
    uint32_t pop(float* samples, uint32_t count);
    uint32_t drop(uint32_t count);
    // Empties the ring from the consumer side.
    void clear() { m_read.store(m_write.load()); }

private:
    float m_data[Slots] = {};
    std::atomic<uint32_t> m_write{0};
    std::atomic<uint32_t> m_read{0};
};

// Second-order low-pass (about 120 Hz at 8000 Hz) that shapes the comfort noise.
class ComfortNoiseFilter
{
public:
    float step(float x);

private:
    float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Echo canceller of the operator audio: far-end samples (what the operator hears) come from a
// playback thread, near-end samples (the microphone) from a capture thread and are cleaned in
// place. Audio is mono 16-bit little-endian PCM; work runs in 10 ms blocks through
// webrtc-audio-processing (mobile echo control, high-pass filter, noise and transient
// suppression, no gain control).
//
// The terminal server keeps one instance for 8000 Hz in a process-wide shared pointer. Its
// rings allow one far-end producer and one capture consumer: an engine claims the instance
// for one user before handing it to that user's threads, and a second user is refused.
class EchoCanceller
{
public:
    explicit EchoCanceller(int sampleRate);
    ~EchoCanceller();

    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    // False when the processing module could not be set up: then audio passes untouched.
    bool isReady() const { return m_ready; }
    bool isInitialised() const { return m_ready; }
    int sampleRate() const { return m_sampleRate; }
    // Samples in one 10 ms block; 0 when not ready.
    int frameSamples() const { return m_ready ? int(m_block) : 0; }

    // Far-end samples: every step-th 16-bit sample from sample index offset on.
    void PutPlayback(const QByteArray& pcm, int step = 1, int offset = 0);
    // Near-end samples in the same layout (length in bytes); cleaned in place.
    void ProcessCapture(char* pcm, int length, int step = 1, int offset = 0);

    // Attachment side: a capture thread empties the capture and output rings, a playback
    // thread the far-end ring.
    void ResetCaptureRings();
    void ResetFarEndRing();

    // One user at a time (a slot's device or sound card). True when the instance is free or
    // already this user's.
    bool Claim(const void* user);
    void Release(const void* user);
    const void* Claimant() const { return m_user.load(); }
    // True the first time only: a refused claim is logged once.
    bool TakeRefusalReport() { return !m_refusalReported.exchange(true); }

    // Sample ring fills, for tests.
    uint32_t CaptureFill() const { return m_capture.fill(); }
    uint32_t FarEndFill() const { return m_farEnd.fill(); }
    uint32_t OutputFill() const { return m_output.fill(); }

    // The process-wide instance; the previous one lives on while someone still holds it.
    static std::shared_ptr<EchoCanceller> shared();
    static void setShared(std::shared_ptr<EchoCanceller> instance);

private:
    float NoiseValue();
    void StageInto(SampleRing& ring, float* staging, const int16_t* samples, int count, int step, int offset);

    int m_sampleRate;
    bool m_ready = false;
    uint32_t m_block = 0;
    std::mt19937 m_random;
    std::uniform_int_distribution<int> m_noise{-5, 5};
    ComfortNoiseFilter m_noiseFilter;
    SampleRing m_capture;
    SampleRing m_farEnd;
    SampleRing m_output;
    pa_echo_canceller m_adapter;
    float* m_captureBlock = nullptr;
    float* m_farStage = nullptr;
    float* m_farBlock = nullptr;
    float* m_processed = nullptr;
    std::atomic<const void*> m_user{nullptr};
    std::atomic<bool> m_refusalReported{false};
};
