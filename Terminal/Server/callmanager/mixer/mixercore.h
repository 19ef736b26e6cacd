#pragma once

#include "mixerconnection.h"
#include "tickaudiosource.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

namespace EngineNamespace {
class CCustomMediaSlot;
}

namespace ContextMixerNamespace {

class CContext;

// The mixer's connection tables and its mixing arithmetic. Every operation runs on the mixer
// thread; the tables need no lock. Audio is A-law throughout; one frame is 64 bytes (8 ms).
class CMixerCore
{
public:
    using Slot = EngineNamespace::CCustomMediaSlot;

    static constexpr int FrameSize = 64;
    static constexpr int BufferLimit = 640; // 80 ms per connection
    static constexpr int BufferKeep = 320;  // what an overflowing buffer keeps of its newest audio
    static constexpr quint8 Silence = 0xD5;
    // A continuous source's buffer that never fell below TrimAbove bytes for a whole window
    // (a burst after a late delivery) is cut back to TrimKeep bytes of its newest audio, so
    // that a stall does not leave its delay in the stream for good. The window is longer
    // than the longest packet time; the margin absorbs ordinary jitter.
    static constexpr int TrimWindowTicks = 40; // 320 ms
    static constexpr int TrimAbove = 128;      // 16 ms
    static constexpr int TrimKeep = 32;        // 4 ms
    // A lone source of a destination that takes long frames loses nothing by catching up: its
    // standing delay above CatchUpAbove is sent early, up to a frame more per step.
    static constexpr int CatchUpAbove = 32;    // 4 ms

    CMixerCore() = default;
    ~CMixerCore();

    CMixerCore(const CMixerCore&) = delete;
    CMixerCore& operator=(const CMixerCore&) = delete;

    // One block of audio the slot received; the block is released here.
    void ProcessAudio(Slot* slot, QByteArray* audio);
    // The same; the block stays the caller's.
    void ProcessAudio(Slot* slot, const QByteArray& audio) { AppendAudio(slot, audio.constData(), audio.size()); }
    // Steps the mixer is behind and makes up right after the audio it takes now: a buffer
    // holds that many frames more, so that a short stall of the mixer's thread loses nothing.
    void SetOverdueSteps(int steps) { m_overdueSteps = qMax(0, steps); }
    // One context with its command array; the array is released here, the context goes back
    // through its Done (not for an empty array).
    void ProcessContext(CContext* context, QByteArray* command);
    // One 8 ms step: every destination and every output slot receives exactly one frame.
    void MixTick();
    // Steps that were not run: every slot the steps feed is told the time it got no frame for.
    void MissSteps(int steps);
    void ClearAll();
    // Every connection of the slot as source and, unless sourceOnly, as destination, and
    // (unless sourceOnly) its output registration.
    void RemoveSlot(Slot* slot, bool sourceOnly);

    // Mixes one connection buffer into a frame (positions up to the smaller size). 0 dB is
    // unity; other gains scale by 10^(gain/10). Sums saturate at the 16-bit limits.
    static void MixInto(const QByteArray& buffer, quint8* frame, bool accumulate, float gain);
    static void MixInto(const QByteArray& buffer, quint8* frame, bool accumulate, const CMixerGain& gain);

    // Inspection for the mixer thread and tests.
    int ConnectionCount() const { return m_connections.size(); }
    // Slots that are the source of some connection.
    int SourceCount() const { return m_bySource.size(); }
    // Slots each step feeds a frame: destinations and output slots.
    int FedSlotCount() const
    {
        int outputsOnly = 0;
        for (auto it = m_outputSlots.cbegin(); it != m_outputSlots.cend(); ++it)
            outputsOnly += it.value() ? 0 : 1;
        return m_destinations.size() + outputsOnly;
    }
    // Late audio cut from buffers so far (standing delay and overflow), in bytes (8000 a second).
    qint64 TrimmedBytes() const { return m_trimmedBytes; }
    // Of it: what came in bursts past a buffer's limit, and what was cut while the mixer itself
    // was behind its schedule (else the audio was late before it reached the mixer).
    qint64 OverflowBytes() const { return m_overflowBytes; }
    qint64 CutWhileBehindBytes() const { return m_cutWhileBehindBytes; }
    // And what was cut from connections in their first second (a far end's stream that starts
    // with a burst).
    qint64 CutFreshBytes() const { return m_cutFreshBytes; }
    static constexpr quint32 FreshSteps = 125;
    // Connections that lost late audio since the last call, each once.
    int TakeCutConnections();
    // Since the last call, each once: the slots fed audio (a destination some connection's
    // audio reached; a call carrying audio is one), never one fed only the steps' silence, and
    // the connections that carried audio to them (only those can lose late audio).
    struct Heard
    {
        int destinations = 0;
        int connections = 0;
    };
    Heard TakeHeard();
    // Nothing to mix and nobody to feed: a step would do nothing.
    bool IsIdle() const { return m_connections.isEmpty() && m_outputSlots.isEmpty(); }
    bool HasConnection(Slot* source, Slot* destination) const;
    int BufferSize(Slot* source, Slot* destination) const;
    QByteArray Buffer(Slot* source, Slot* destination) const;
    float Gain(Slot* source, Slot* destination) const;
    bool IsOutputSlot(Slot* slot) const { return m_outputSlots.contains(slot); }
    bool OutputFlag(Slot* slot) const { return m_outputSlots.value(slot, false); }

private:
    using Key = QPair<quint64, quint64>; // source slot id, destination slot id

    CMixerConnection* Find(Slot* source, Slot* destination) const;
    void ApplyContext(CContext* context);
    void AddConnection(Slot* source, Slot* destination, float gain);
    void RemoveConnection(CMixerConnection* connection);
    void AppendAudio(Slot* slot, const char* data, int size);
    void TakeTickSources();
    static void DropFrame(QByteArray& buffer);
    void TrimStandingDelay(CMixerConnection* connection);
    void CountCut(CMixerConnection* connection, qint64 bytes, bool overflow);
    void CountHeard(CMixerConnection* connection);

    QHash<Key, CMixerConnection*> m_connections;
    QHash<Slot*, QVector<CMixerConnection*>> m_bySource;
    QHash<Slot*, QVector<CMixerConnection*>> m_byDestination;
    QVector<Slot*> m_destinations; // distinct destinations, in the order they were first connected
    QHash<Slot*, bool> m_outputSlots; // flag: the slot is the destination of some connection
    QHash<Slot*, CTickAudioSource*> m_tickSources; // sources the steps take audio from
    qint64 m_trimmedBytes = 0;
    qint64 m_overflowBytes = 0;
    qint64 m_cutWhileBehindBytes = 0;
    qint64 m_cutFreshBytes = 0;
    quint32 m_steps = 0;
    int m_overdueSteps = 0;
    quint32 m_cutRound = 1;
    int m_cutConnections = 0;
    QSet<Slot*> m_heardSlots;
    quint32 m_heardRound = 1;
    int m_heardConnections = 0;
};

} // namespace ContextMixerNamespace
