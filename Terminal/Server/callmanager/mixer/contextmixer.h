#pragma once

#include "context.h"
#include "contextmixerqueue.h"
#include "mixercore.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace EngineNamespace {
class CCustomMediaSlot;
}

namespace ContextMixerNamespace {

// The mixer thread: takes audio and contexts from its queue and runs a mixing step every
// 8 ms. The channel manager starts it at time-critical priority, hands SlotInterface to the
// engine factory and keeps ContextInterface.
class CContextMixer : public QThread
{
public:
    using Queue = CContextMixerQueue<EngineNamespace::CCustomMediaSlot, CContext>;

    static constexpr int TickMs = 8;
    // Queue items worked off between two looks at the clock while on time; a late mixer
    // first takes everything queued.
    static constexpr int MaxItemsPerRound = 64;
    // Late steps made up one after the other at most; beyond, the schedule moves on.
    static constexpr int MaxCatchUpTicks = 16;
    // Longest wait of an idle mixer (nothing connected) for work.
    static constexpr int IdleWaitMs = 1000;

    CContextMixer();
    ~CContextMixer() override;

    SlotMixerInterface<EngineNamespace::CCustomMediaSlot>* SlotInterface() { return &m_queue; }
    ContextMixerInterface<CContext>* ContextInterface() { return &m_queue; }

    // Stops reading the queue and mixing, and returns once the mixer thread has acknowledged
    // it: from then on the thread touches no slot and no context. There is no resume.
    void Suspend();
    // Ends the thread and waits for it; connections are deleted on the way out, queued audio,
    // commands and contexts when the mixer is deleted.
    void Stop();

    bool IsSuspended() const { return m_run.available() == 0; }
    int QueuedAudio() const { return m_queue.QueuedAudio(); }
    int QueuedContexts() const { return m_queue.QueuedContexts(); }
    // Mixing steps run so far (any thread).
    int TickCount() const { return m_ticks.loadRelaxed(); }
    // Steps given up after stalls longer than the catch-up allows (any thread).
    qint64 SkippedTicks() const { return m_skippedTicks.load(std::memory_order_relaxed); }
    // Late audio cut from the mixer's buffers to keep the streams' delay down, in bytes (any thread).
    qint64 TrimmedBytes() const { return m_trimmedBytes.load(std::memory_order_relaxed); }

protected:
    void run() override;

private:
    Queue m_queue;
    CMixerCore m_core;
    QSemaphore m_stop{0};
    QSemaphore m_run{1};
    QSemaphore m_suspendAck{0};
    QAtomicInt m_ticks{0};
    std::atomic<qint64> m_skippedTicks{0};
    std::atomic<qint64> m_trimmedBytes{0};
    // Mixer thread only.
    qint64 m_loggedSkipped = 0;
    qint64 m_refusedAudio = 0;
    qint64 m_loggedRefused = 0;
    qint64 m_loggedTrimmed = 0;
};

} // namespace ContextMixerNamespace
