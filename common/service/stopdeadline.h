#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Bounds a service's orderly stop. Once armed, the program ends with the armed exit code when
// the stop has not finished in time: a stop stuck in a call that never returns (a database
// detach spinning inside the engine, a thread that never ends, a library's exit handler that
// waits for one) must not keep the service, and whoever waits for it (systemd, the peers, other
// users of the engine's shared lock files), waiting for ever. Disarmed by Disarm or the
// destructor, unless it covers the exit.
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
    // An armed count goes on through the exit handlers once the stop's own part is done: the
    // object's end no longer disarms it, the end of the process does.
    void CoverExit();

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool armed = false;
        bool done = false;
        int exitCode = 0;
    };
    static void Watch(const std::shared_ptr<State>& state, int timeoutMs);

    const int m_timeoutMs;
    // Shared with the watch, which outlives the object once it covers the exit.
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
    bool m_coversExit = false;
};
