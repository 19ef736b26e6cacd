#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Echo canceller of the operator audio. The terminal server keeps one instance in a process-wide
// shared pointer; the USB device and sound card engines take it from there. Construction reports
// no failure: a set-up that fails only leaves the instance not initialised.
//
// For now it only prepares its 10 ms frame buffers; the audio processing itself comes with the
// audio subsystem.
class EchoCanceller
{
public:
    explicit EchoCanceller(int sampleRate);
    ~EchoCanceller();

    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    bool isInitialised() const { return m_initialised; }
    int sampleRate() const { return m_sampleRate; }
    // Samples in one 10 ms processing frame; 0 when not initialised.
    int frameSamples() const { return m_initialised ? int(m_nearFrame.size()) : 0; }

    // The process-wide instance; the previous one lives on while someone still holds it.
    static std::shared_ptr<EchoCanceller> shared();
    static void setShared(std::shared_ptr<EchoCanceller> instance);

private:
    int m_sampleRate;
    bool m_initialised = false;
    std::vector<int16_t> m_nearFrame;
    std::vector<int16_t> m_farFrame;
    std::vector<int16_t> m_outFrame;
};
