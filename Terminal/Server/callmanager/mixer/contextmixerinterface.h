#pragma once

class QByteArray;

// The mixer's entry for mixing contexts, kept by the channel manager.
template <class TContext>
class ContextMixerInterface
{
public:
    // True: the command array belongs to the mixer and the context comes back through its
    // Done. False (queue full): nothing is taken; the caller still owns both.
    virtual bool PutContext(TContext* context, QByteArray* command) = 0;
    virtual ~ContextMixerInterface() = default;
};
