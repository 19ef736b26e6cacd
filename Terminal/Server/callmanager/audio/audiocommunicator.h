#pragma once

#include <QByteArray>

// How a sound-card wrapper and its capture thread report to their slot. OnCapturedAudio and
// OnAudioLevel come from the capture thread, OnAudioState from the main thread.
class CAudioCommunicator
{
public:
    virtual ~CAudioCommunicator() = default;
    // One block of captured audio, A-law at 8000 Hz.
    virtual void OnCapturedAudio(QByteArray alaw) = 0;
    // The combined state of the wrapper's devices: 0 all configured devices active, 2 not.
    virtual void OnAudioState(int state) = 0;
    virtual void OnAudioLevel(int level, int minimum, int maximum) = 0;
};
