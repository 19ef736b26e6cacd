#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds a service's orderly stop. Once armed, the program ends with the armed exit code when
// the stop has not finished in time: a stop stuck in a call that never returns (a database
// detach spinning inside the engine, a thread that never ends) must not keep the service, and
// whoever waits for it (systemd, the peers, other users of the engine's shared lock files),
// waiting for ever. Disarmed by Disarm or the destructor.
class StopDeadline
{
public:
    explicit StopDeadline(int timeoutMs);
    ~StopDeadline();
    StopDeadline(const StopDeadline&) = delete;
    StopDeadline& operator=(const StopDeadline&) = delete;

    // Starts the count on the first call; a later call only changes the exit code.
    void Arm(int exitCode);
    void Disarm();

private:
    void Watch();

    const int m_timeoutMs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_done = false;
    int m_exitCode = 0;
    std::thread m_thread;
};
