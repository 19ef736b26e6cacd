#pragma once

class QByteArray;

// The mixer's audio entry, handed to every engine. Callable from any thread.
template <class TSlot>
class SlotMixerInterface
{
public:
    // Audio a slot received. The array belongs to the mixer from the call on, also when the
    // result is false (queue full: the audio is released at once).
    virtual bool PutAudio(TSlot* slot, QByteArray* audio) = 0;
    // Removes and releases the slot's audio that still waits in the queue.
    virtual void DropSlotAudio(TSlot* slot) = 0;
    // Returns once the mixer holds the slot no more: its connections in both directions and
    // its output registration are gone, after every context queued before this call. Never
    // refused. A slot may be deleted only after this returned.
    virtual void ReleaseSlot(TSlot* slot) = 0;
    virtual ~SlotMixerInterface() = default;
};
