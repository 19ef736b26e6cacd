#pragma once

#include "context.h"
#include "contextmixerqueue.h"
#include "mixercore.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>

#include <QString>

#include <atomic>
#include <functional>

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
    // Overload is judged per window of mixing time: a window is overloaded when steps were
    // given up in it or the mixer's work (audio, contexts and steps) took OverloadPercent of
    // it. OverloadWindows of them in a row raise the alarm. A window that lost audio of the
    // admitted calls otherwise (late audio cut, audio refused at the queue) counts too, however
    // light the mixer's own work: the audio was late before it reached the mixer (a receiving
    // thread held up by other load on the host), and more calls would lose more. Such windows
    // stop admission at once and raise the alarm at OverloadWindows of them before ClearWindows
    // without loss. ClearWindows in a row under ClearPercent that lost nothing clear both.
    // Late audio counts when it was cut from LossConnectionsPercent of the connections that
    // carried audio in the window and from LossConnectionsLeast of them: a host that holds up the receiving threads delays
    // every stream at once, while one far end whose network delivers in bursts must not shut
    // out every new call (on a position of a few calls one stream is a tenth).
    static constexpr int LossConnectionsPercent = 10;
    static constexpr int LossConnectionsLeast = 2;
    // A window of loss stops admission at once only when the mixer fed audio to at least this
    // many slots in it (a call carrying audio is one; a slot fed only silence none): a position
    // with a few calls and an alarm loses a few milliseconds to a moment of other load on the
    // host, and a second of loss there refused the alarm's calls. Its losses still raise the
    // alarm at OverloadWindows of them: audio its calls keep losing is told, not kept quiet,
    // and new sessions are still admitted while that alarm is up, unless its own load, or
    // losses of LossSlots, refuse them.
    static constexpr int LossSlots = 20;
    static constexpr int LoadWindowMs = 1000;
    static constexpr int OverloadPercent = 90;
    static constexpr int ClearPercent = 70;
    // New sessions are admitted while the alarm is off, the smoothed work (each window weighs
    // AdmitWeightPercent) stays under AdmitPercent, and the work every session admitted so far
    // will cost once it carries audio stays under AdmitPercent with the new one too. A session's
    // cost is the work of a window per slot the mixer feeds (a call carrying audio is one), as
    // the second dearest of the last CostWindows windows tells it: taken at once when that is
    // more and let go slowly (CostDecayPercent a window) when less, however little the mixer
    // works (its busy time counts, not a whole percent). One dear window alone (a spell of other
    // work on the host, a burst of set-ups, the first frames of new streams) is no cost the
    // sessions keep: taken at once, it refused calls for the dozen windows it took to let go,
    // far under what the mixer carried whole; a dearer cost that lasts counts a window later.
    // Until CostWindows windows are judged (at the start, or once fewer than CostSlots slots were
    // fed) the cost follows what they tell both ways:
    // sessions still being set up or not yet mixed cost nothing yet, and the load rises after
    // they are admitted. On two cores SIP calls mixed in pairs kept their audio
    // whole at a mean load of 44 % (peaks 62 %) and lost it at 71 % (peaks 96 %); the load of
    // the set-up comes on top of the calls' while calls are admitted.
    static constexpr int AdmitPercent = 50;
    static constexpr int AdmitWeightPercent = 30;
    static constexpr int CostDecayPercent = 10;
    static constexpr int CostWindows = 3;
    // Below CostSlots fed slots the work per session is not judged.
    static constexpr int CostSlots = 20;
    // How many sessions more fit under AdmitPercent beside the sessions there are, at the work
    // per session (percent of the step time); unlimited (-1) while the cost is unknown.
    static int AdmissionRoom(double loadPerSession, int sessions);
    static constexpr int OverloadWindows = 3;
    static constexpr int ClearWindows = 5;
    // While the mixer mixes, its load is told every ReportWindows windows (the figure the
    // admission bound was chosen from).
    static constexpr int ReportWindows = 10;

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
    // Blocks mixed and not yet freed by a thread that queues audio.
    int ReturnedAudio() const { return m_queue.ReturnedAudio(); }
    // Mixing steps run so far (any thread).
    int TickCount() const { return m_ticks.loadRelaxed(); }
    // Steps given up after stalls longer than the catch-up allows (any thread).
    qint64 SkippedTicks() const { return m_skippedTicks.load(std::memory_order_relaxed); }
    // Late audio cut from the mixer's buffers to keep the streams' delay down, in bytes (any thread).
    qint64 TrimmedBytes() const { return m_trimmedBytes.load(std::memory_order_relaxed); }

    // Any time (tests shorten it).
    void SetLoadWindowMs(int ms) { m_windowMs.store(qMax(10, ms), std::memory_order_relaxed); }
    // Called on the mixer thread when the overload alarm is raised (true) or cleared, with
    // the line that tells it; without one the mixer logs the line itself. Before start.
    void SetOverloadNotifier(std::function<void(bool, const QString&)> notifier) { m_notifier = std::move(notifier); }
    // Any thread.
    bool Overloaded() const { return m_overloaded.load(std::memory_order_relaxed); }
    bool AdmitsSessions() const { return m_admits.load(std::memory_order_relaxed); }
    // Admits one new session beside the given number there are, if the mixer can serve them all
    // once each carries audio (any thread).
    bool TakeAdmission(int sessions) const;
    // The work one session costs, in percent of the step time; 0 while unknown (any thread).
    double SessionCostPercent() const { return m_sessionCost.load(std::memory_order_relaxed); }
    // Share of the last window the mixer worked, in percent.
    int LoadPercent() const { return m_loadPercent.load(std::memory_order_relaxed); }
    // The smoothed share new sessions are admitted by, in percent.
    int AdmissionLoadPercent() const { return m_admissionLoad.load(std::memory_order_relaxed); }
    // Times the alarm was raised so far.
    int OverloadAlarms() const { return m_alarms.load(std::memory_order_relaxed); }
    // Windows that lost audio since the last ClearWindows that lost none.
    int LossWindows() const { return m_lossWindows.load(std::memory_order_relaxed); }
    // Load windows closed so far, each judged as above (any thread).
    int WindowsClosed() const { return m_windowsClosed.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    // Mixer thread: closes a window of mixing time that lasted elapsedNs.
    void CloseLoadWindow(qint64 elapsedNs);
    // Mixer thread: the second dearest cost per session of the last windows judged (the only
    // one after the first); 0 before any.
    double RecentCost() const;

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
    // Blocks mixed in this round, handed back to the queue at its end.
    QVector<QByteArray*> m_mixedAudio;
    qint64 m_loggedSkipped = 0;
    qint64 m_refusedAudio = 0;
    qint64 m_loggedRefused = 0;
    qint64 m_loggedTrimmed = 0;
    std::atomic<int> m_windowMs{LoadWindowMs};
    std::function<void(bool, const QString&)> m_notifier;
    std::atomic<bool> m_overloaded{false};
    std::atomic<bool> m_admits{true};
    std::atomic<int> m_loadPercent{0};
    std::atomic<int> m_admissionLoad{0};
    // The work per session admission judges by; 0 while unknown.
    std::atomic<double> m_sessionCost{0};
    // Mixer thread only: the costs of the last windows judged, the latest at m_costCount - 1.
    double m_recentCosts[CostWindows] = {};
    int m_costCount = 0;
    std::atomic<int> m_alarms{0};
    std::atomic<int> m_windowsClosed{0};
    // Mixer thread only: the open window and the judgement so far.
    qint64 m_windowBusyNs = 0;
    qint64 m_windowSkipped = 0;
    int m_windowSteps = 0;
    double m_smoothedLoad = 0;
    int m_overloadedWindows = 0;
    int m_clearWindows = 0;
    std::atomic<int> m_lossWindows{0};
    // Of them, those that stopped admission at once (LossSlots fed audio).
    int m_stoppingLossWindows = 0;
    // The raised alarm refuses new sessions (load, or losses of LossSlots), or only tells.
    bool m_alarmRefuses = false;
    qint64 m_windowRefusedFrom = 0;
    qint64 m_missedBytes = 0;
    qint64 m_reportBusyNs = 0;
    qint64 m_reportNs = 0;
    int m_reportPeak = 0;
    int m_reportWindows = 0;
};

} // namespace ContextMixerNamespace
