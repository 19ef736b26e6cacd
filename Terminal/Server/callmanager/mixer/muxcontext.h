#pragma once

#include "context.h"

#include <QVector>

class CMuxContext;

// Who gets a finished mixing context back. PostMuxFinished runs on the mixer thread: it
// must only hand the context over to its own thread (the channel manager posts a CMuxMSGEvent).
class CMuxContextOwner
{
public:
    virtual void PostMuxFinished(CMuxContext* context, bool ok) = 0;

protected:
    ~CMuxContextOwner() = default;
};

// One entry of a session's mixer list: the session id and the gain in dB.
struct MuxMixerEntry
{
    uint id = 0;
    float gain = 0.0f;
};

// The channel manager's context for its multiplexing operations and slot drops.
class CMuxContext : public ContextMixerNamespace::CContext
{
public:
    CMuxContext(CMuxContextOwner* owner, EngineNamespace::CCustomMediaSlot* slot, quint8 mode,
                quint32 sessionId, quint8 command, quint8 muxKind)
        : CContext(slot, mode), owner(owner), sessionId(sessionId), command(command), muxKind(muxKind) {}

    // Back to the owner; without one nobody would free the context.
    void Done(bool ok) override
    {
        if (owner)
            owner->PostMuxFinished(this, ok);
        else
            delete this;
    }

    CMuxContextOwner* owner;
    quint32 sessionId;
    QVector<uint> talkIds;
    QVector<uint> listenIds;
    QVector<MuxMixerEntry> mixerEntries;
    quint8 command; // copy of the command byte sent with the context
    quint8 muxKind;
};
