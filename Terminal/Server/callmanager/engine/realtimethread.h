#pragma once

#include <QThread>

#include <pthread.h>
#include <sched.h>

// Qt's time-critical priority does nothing under Linux's ordinary policy: a thread started with it
// takes a real-time policy here, where the process may use one (as the service does); otherwise
// it keeps the ordinary policy. Threads it creates afterwards (a sound library's helper thread
// made when a device opens) inherit the policy. Only for loops that sleep between their steps.
inline bool TakeTimeCriticalPolicy(const QThread* thread, int aboveMinimum)
{
    if (thread->priority() != QThread::TimeCriticalPriority)
        return false;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + aboveMinimum;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// The levels above the real-time minimum: the receive thread above the mixer's step, so that a
// step never waits for audio that has already come; a playback thread below it, fed by its steps.
namespace RealTimeLevel {
constexpr int Receive = 10;
constexpr int Mixer = 9;
constexpr int Playback = 8;
} // namespace RealTimeLevel
