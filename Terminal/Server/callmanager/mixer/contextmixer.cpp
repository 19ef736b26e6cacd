#include "contextmixer.h"

#include "callmanager/engine/realtimethread.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

namespace ContextMixerNamespace {

CContextMixer::CContextMixer() : QThread(nullptr) {}

CContextMixer::~CContextMixer()
{
    if (isRunning())
        Stop();
}

void CContextMixer::Suspend()
{
    if (!m_run.tryAcquire())
        return;
    m_queue.Wake();
    // Wait for the loop to confirm, unless no loop runs that could.
    while (!m_suspendAck.tryAcquire(1, 10)) {
        if (!isRunning())
            return;
    }
}

void CContextMixer::Stop()
{
    m_stop.release();
    m_queue.Wake();
    wait();
}

void CContextMixer::run()
{
    // The loop sleeps between steps, so the real-time policy cannot starve the host.
    TakeTimeCriticalPolicy(this, RealTimeLevel::Mixer);
    m_queue.SetServiced(true);
    // An absolute schedule on the monotonic clock: step n is due at start + n * 8 ms, so the
    // outgoing streams keep the 8 kHz rate however late a single step runs.
    QElapsedTimer clock;
    clock.start();
    const qint64 tickNs = qint64(TickMs) * 1000000;
    qint64 due = tickNs;
    qint64 lastDropLog = 0;
    qint64 lastTrimLog = 0;
    qint64 windowStart = 0;
    bool suspended = false;

    for (;;) {
        if (m_stop.available() > 0)
            break;
        if (!suspended && m_run.available() == 0) {
            // Acknowledge only here, between rounds: nothing is being mixed or processed.
            suspended = true;
            m_queue.SetServiced(false);
            m_suspendAck.release();
        }

        if (suspended) {
            QThread::msleep(ulong(TickMs));
            continue;
        }
        {
            const qint64 now = clock.nsecsElapsed();
            if (now - windowStart >= qint64(m_windowMs.load(std::memory_order_relaxed)) * 1000000) {
                CloseLoadWindow(now - windowStart);
                windowStart = now;
            }
        }

        // Work off what is queued, a bounded amount per round, then wait for the next item
        // or the step's deadline, whichever comes first. With nothing to mix the mixer waits
        // for work alone: an idle server does not wake every step.
        const bool idle = m_core.IsIdle();
        QDeadlineTimer deadline(Qt::PreciseTimer);
        int items = MaxItemsPerRound;
        if (idle) {
            // A raised alarm and a stop of admission are cleared by the windows that follow, idle ones too.
            deadline.setRemainingTime(Overloaded() || LossWindows() > 0 ? m_windowMs.load(std::memory_order_relaxed)
                                                                        : IdleWaitMs,
                                      Qt::PreciseTimer);
            m_core.SetOverdueSteps(0);
        } else {
            const qint64 start = clock.nsecsElapsed();
            deadline.setPreciseRemainingTime(0, qMax<qint64>(0, due - start), Qt::PreciseTimer);
            // After a stall the audio queued meanwhile comes in before the steps that make
            // up for it: the buffers must hold it until then, and all of it is taken first
            // (with many streams far more than a round), else the steps run the buffers dry
            // while the audio waits in the queue. What comes later waits for the next round.
            m_core.SetOverdueSteps(start < due ? 0 : int(qMin<qint64>((start - due) / tickNs + 1, MaxCatchUpTicks + 1)));
            if (start >= due)
                items = qMax(items, m_queue.QueuedAudio());
        }
        qint64 workStart = -1;
        for (int n = 0; n < items; ++n) {
            Queue::AudioItem audio;
            Queue::ContextItem context;
            if (!m_queue.Take(n == 0 ? deadline : QDeadlineTimer(0, Qt::PreciseTimer), audio, context))
                break;
            if (workStart < 0)
                workStart = clock.nsecsElapsed(); // the wait for the first item is no work
            if (audio.audio) {
                m_core.ProcessAudio(audio.slot, *audio.audio);
                m_mixedAudio.append(audio.audio);
            }
            if (context.done) {
                m_core.RemoveSlot(context.released, false);
                context.done->release();
            } else if (context.context || context.command) {
                m_core.ProcessContext(context.context, context.command);
            }
        }
        if (!m_mixedAudio.isEmpty())
            m_queue.ReturnAudio(m_mixedAudio);
        if (workStart >= 0)
            m_windowBusyNs += clock.nsecsElapsed() - workStart;
        // Room for one block per step of the longest stall that is still made up, from every
        // connected source: a stall refuses no audio the steps after it would still mix.
        m_queue.SetAudioLimit(m_core.SourceCount() * (MaxCatchUpTicks + 1));
        if (idle) {
            // The schedule starts again one step after the first connection or output.
            if (!m_core.IsIdle())
                due = clock.nsecsElapsed() + tickNs;
            continue;
        }

        const qint64 now = clock.nsecsElapsed();
        if (now < due || m_run.available() == 0)
            continue;
        // A late step is made up by the next rounds, one step each; after a long stall the
        // schedule moves on instead, so that no burst of old steps follows.
        const qint64 behind = (now - due) / tickNs;
        if (behind > MaxCatchUpTicks) {
            const qint64 skipped = behind - MaxCatchUpTicks;
            due += skipped * tickNs;
            m_skippedTicks.fetch_add(skipped, std::memory_order_relaxed);
            m_windowSkipped += skipped;
            m_missedBytes += skipped * CMixerCore::FrameSize;
            // The streams' clocks move on by the steps given up: their receivers see the gap.
            m_core.MissSteps(int(qMin<qint64>(skipped, 125 * 3600)));
        }
        m_core.MixTick();
        due += tickNs;
        m_windowBusyNs += clock.nsecsElapsed() - now;
        ++m_windowSteps;
        m_ticks.fetchAndAddRelaxed(1);
        m_trimmedBytes.store(m_core.TrimmedBytes(), std::memory_order_relaxed);

        // Losses are counted and told at most once a second.
        m_refusedAudio += m_queue.TakeRefusedAudio();
        const qint64 skippedTicks = SkippedTicks();
        const qint64 trimmed = m_core.TrimmedBytes();
        if ((m_refusedAudio > m_loggedRefused || skippedTicks > m_loggedSkipped) && now - lastDropLog >= 1000000000LL) {
            lastDropLog = now;
            qWarning().noquote() << QStringLiteral("Mixer overloaded: %1 audio blocks refused, %2 steps skipped so far")
                                        .arg(m_refusedAudio)
                                        .arg(skippedTicks);
            m_loggedRefused = m_refusedAudio;
            m_loggedSkipped = skippedTicks;
        }
        if (trimmed > m_loggedTrimmed && now - lastTrimLog >= 1000000000LL) {
            lastTrimLog = now;
            // Where the audio was late: a burst past a buffer's limit or a standing delay, and
            // whether the mixer itself was behind or the audio reached it late.
            qWarning().noquote() << QStringLiteral("Mixer: %1 ms of late audio cut so far to keep the delay down (%2 ms "
                                                   "in bursts past a connection's 80 ms, %3 ms of standing delay; %4 ms "
                                                   "while the mixer was behind its steps, %5 ms reaching it late; "
                                                   "%6 ms from connections in their first second)")
                                        .arg(trimmed / 8)
                                        .arg(m_core.OverflowBytes() / 8)
                                        .arg((trimmed - m_core.OverflowBytes()) / 8)
                                        .arg(m_core.CutWhileBehindBytes() / 8)
                                        .arg((trimmed - m_core.CutWhileBehindBytes()) / 8)
                                        .arg(m_core.CutFreshBytes() / 8);
            m_loggedTrimmed = trimmed;
        }
    }

    if (!suspended)
        m_queue.SetServiced(false);
    m_core.ClearAll();
}

int CContextMixer::AdmissionRoom(double loadPerSession, int sessions)
{
    if (loadPerSession <= 0)
        return -1;
    const double room = (AdmitPercent - loadPerSession * qMax(0, sessions)) / loadPerSession;
    return room <= 0 ? 0 : int(qMin(room + 1e-6, 1e6));
}

bool CContextMixer::TakeAdmission(int sessions) const
{
    return AdmitsSessions() && AdmissionRoom(SessionCostPercent(), sessions) != 0;
}

double CContextMixer::RecentCost() const
{
    const int known = qMin(m_costCount, CostWindows);
    if (known <= 1)
        return known == 1 ? m_recentCosts[0] : 0;
    double costs[CostWindows];
    std::copy(m_recentCosts, m_recentCosts + known, costs);
    std::sort(costs, costs + known);
    return costs[known - 2];
}

void CContextMixer::CloseLoadWindow(qint64 elapsedNs)
{
    const int load = int(qMin<qint64>(999, m_windowBusyNs * 100 / qMax<qint64>(1, elapsedNs)));
    // The cost per session is judged by the busy time itself: a whole percent reads 0 for the
    // light work of many idle slots, and a cost judged by it never fell after a costly spell.
    const double exactLoad = double(m_windowBusyNs) * 100.0 / double(qMax<qint64>(1, elapsedNs));
    // Audio the admitted calls lost in the window besides the steps given up.
    const qint64 trimmed = m_core.TrimmedBytes();
    m_refusedAudio += m_queue.TakeRefusedAudio();
    const int cutConnections = m_core.TakeCutConnections();
    // The slots and connections that carried audio over the whole window, not those left at
    // its end, nor silent ones (an idle radio, a recorder of a quiet channel): calls that end
    // while they lose audio, or many silent connections, move no loss across the bounds.
    const CMixerCore::Heard heard = m_core.TakeHeard();
    const int carrying = qMax(heard.connections, cutConnections);
    const bool lost = (cutConnections >= LossConnectionsLeast
                       && cutConnections * 100 >= LossConnectionsPercent * carrying)
                      || m_refusedAudio > m_windowRefusedFrom;
    // With few slots fed, audio a held-up host delivered late once is no sign that one more
    // session would cost the others theirs, and refusing the next call brings none of it back:
    // such a window alone stops nothing, three of them raise the alarm as any loss does.
    const bool stopping = lost && heard.destinations >= LossSlots;
    m_windowRefusedFrom = m_refusedAudio;
    const bool overloaded = m_windowSkipped > 0 || load >= OverloadPercent;
    const bool clear = m_windowSkipped == 0 && load < ClearPercent && !lost;
    m_overloadedWindows = overloaded ? m_overloadedWindows + 1 : 0;
    m_clearWindows = clear ? m_clearWindows + 1 : 0;
    // Losses need not come in a row to count: a host whose other load holds up the receiving
    // threads now and then cuts a little from every call each time.
    int lossWindows = m_lossWindows.load(std::memory_order_relaxed) + (lost ? 1 : 0);
    m_stoppingLossWindows += stopping ? 1 : 0;
    if (m_clearWindows >= ClearWindows)
        lossWindows = m_stoppingLossWindows = 0;
    m_lossWindows.store(lossWindows, std::memory_order_relaxed);
    const double seconds = double(elapsedNs) / 1e9;
    const QString figures = QStringLiteral("%1 % of the step time used, %2 of %3 steps a second made, %4 ms of audio "
                                           "not sent, %5 ms of late audio cut and %6 audio blocks refused so far")
                                .arg(load)
                                .arg(double(m_windowSteps) / seconds, 0, 'f', 1)
                                .arg(1000 / TickMs)
                                .arg(m_missedBytes / 8)
                                .arg(trimmed / 8)
                                .arg(m_refusedAudio);
    QString line;
    // The alarm refuses new sessions when the mixer's own work is past its bound or the losses
    // are those of enough slots; a position of few calls whose audio keeps reaching the mixer
    // late is told, and its next call (an alarm's, say) still goes: refusing it mends nothing.
    const bool refusing = m_overloadedWindows >= OverloadWindows || m_stoppingLossWindows >= OverloadWindows;
    const auto raised = [&figures](bool refuses) {
        return QStringLiteral("ALARM: out of resources: mixer overloaded (%1); %2")
            .arg(figures, refuses ? QStringLiteral("new sessions are refused")
                                  : QStringLiteral("new sessions are still admitted: the calls' audio reaches the mixer late"));
    };
    if (!Overloaded() && (m_overloadedWindows >= OverloadWindows || lossWindows >= OverloadWindows)) {
        m_overloaded.store(true, std::memory_order_relaxed);
        m_alarms.fetch_add(1, std::memory_order_relaxed);
        m_alarmRefuses = refusing;
        line = raised(refusing);
    } else if (Overloaded() && m_clearWindows >= ClearWindows) {
        m_overloaded.store(false, std::memory_order_relaxed);
        m_alarmRefuses = false;
        line = QStringLiteral("ALARM CLEARED: mixer no longer overloaded (%1); new sessions are admitted").arg(figures);
    } else if (Overloaded() && refusing && !m_alarmRefuses) {
        // Raised as told only, now past a bound: the alarm's text says so.
        m_alarmRefuses = true;
        line = raised(true);
    }
    m_reportBusyNs += m_windowBusyNs;
    m_reportNs += elapsedNs;
    m_reportPeak = qMax(m_reportPeak, load);
    if (++m_reportWindows >= ReportWindows) {
        if (m_reportBusyNs > 0)
            qInfo().noquote() << QStringLiteral("Mixer load: %1 % of the step time used over the last %2 s, %3 % at most")
                                     .arg(m_reportBusyNs * 100 / qMax<qint64>(1, m_reportNs))
                                     .arg(double(m_reportNs) / 1e9, 0, 'f', 1)
                                     .arg(m_reportPeak);
        m_reportBusyNs = 0;
        m_reportNs = 0;
        m_reportPeak = 0;
        m_reportWindows = 0;
    }
    m_loadPercent.store(load, std::memory_order_relaxed);
    m_smoothedLoad += (load - m_smoothedLoad) * AdmitWeightPercent / 100.0;
    m_admissionLoad.store(int(m_smoothedLoad + 0.5), std::memory_order_relaxed);
    m_admits.store(!(Overloaded() && m_alarmRefuses) && m_smoothedLoad < AdmitPercent && m_stoppingLossWindows == 0,
                   std::memory_order_relaxed);
    const int fed = m_core.FedSlotCount();
    double sessionCost = m_sessionCost.load(std::memory_order_relaxed);
    if (fed >= CostSlots) {
        m_recentCosts[m_costCount++ % CostWindows] = qMin(999.0, exactLoad) / fed;
        const double cost = RecentCost();
        // Until CostWindows windows are judged the cost is what they tell, both ways: the first
        // window after the history was forgotten (the first frames of streams that come back)
        // was kept, and refused calls for the dozen windows it took to let go.
        sessionCost = m_costCount < CostWindows || cost > sessionCost
                          ? cost
                          : sessionCost + (cost - sessionCost) * CostDecayPercent / 100.0;
    } else {
        sessionCost = 0;
        m_costCount = 0;
    }
    m_sessionCost.store(sessionCost, std::memory_order_relaxed);
    m_windowsClosed.fetch_add(1, std::memory_order_release);
    m_windowBusyNs = 0;
    m_windowSkipped = 0;
    m_windowSteps = 0;
    if (line.isEmpty())
        return;
    if (m_notifier)
        m_notifier(Overloaded(), line);
    else
        qWarning().noquote() << line;
}

} // namespace ContextMixerNamespace
