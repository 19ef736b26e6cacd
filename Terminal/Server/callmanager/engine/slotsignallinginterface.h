#pragma once

// The engines' one way to the channel manager: hand over a slot message from any thread.
template <class TMessage>
class SlotSignallingInterface
{
public:
    // True: the message now belongs to the receiver side. False: it stays with the caller.
    virtual bool Post(TMessage* message) = 0;
    virtual ~SlotSignallingInterface() = default;
};
