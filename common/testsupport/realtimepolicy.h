#pragma once

// A test thread that stands in for one of the terminal server's real-time threads (the mixer,
// a sound card) takes the same scheduling: at the ordinary policy a busy host delays it by
// hundreds of milliseconds, which the real thread never sees.

#include <pthread.h>
#include <sched.h>

namespace TestSupport {

// The mixer's priority above the real-time minimum; the server's receive thread sits one above.
constexpr int MixerPriority = 9;

// The calling thread takes SCHED_FIFO at the given level above the minimum; false where the
// process may not (not root, no RLIMIT_RTPRIO), and the thread then keeps its policy.
inline bool TakeRealTimePolicy(int aboveMinimum = MixerPriority)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + aboveMinimum;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace TestSupport
