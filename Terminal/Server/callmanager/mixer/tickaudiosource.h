#pragma once

namespace ContextMixerNamespace {

// A source whose audio the mixer takes at its own steps, one frame per step, instead of
// receiving it through its queue: the step's clock paces the source (voice files), so a late
// producer thread delays and drops nothing as long as its buffer holds audio.
class CTickAudioSource
{
public:
    // Mixer thread: copies up to max bytes of the oldest buffered audio; the count copied.
    virtual int TakeTickAudio(char* out, int max) = 0;

protected:
    ~CTickAudioSource() = default;
};

} // namespace ContextMixerNamespace
