#include "service/stopdeadline.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

StopDeadline::StopDeadline(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

StopDeadline::~StopDeadline()
{
    if (!m_coversExit)
        Disarm();
}

void StopDeadline::Arm(int exitCode)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->exitCode = exitCode;
    if (m_state->armed || m_state->done || m_timeoutMs <= 0)
        return;
    m_state->armed = true;
    m_thread = std::thread([state = m_state, timeoutMs = m_timeoutMs] { Watch(state, timeoutMs); });
}

void StopDeadline::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->done = true;
    }
    m_state->changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StopDeadline::CoverExit()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->armed || m_state->done || !m_thread.joinable())
        return;
    // The watch holds the state it needs; nothing of it is destroyed at exit.
    m_thread.detach();
    m_coversExit = true;
}

void StopDeadline::Watch(const std::shared_ptr<State>& state, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&state] { return state->done; }))
        return;
    // The stuck call holds whatever it holds; only the end of the process releases it. Nothing
    // that could wait on it (exit handlers, destructors) may run now.
    const std::string line = "SYSTEM STOP did not finish within " + std::to_string(timeoutMs)
        + " ms: the program ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(state->exitCode);
}
