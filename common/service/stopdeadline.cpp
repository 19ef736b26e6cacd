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
    Disarm();
}

void StopDeadline::Arm(int exitCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exitCode = exitCode;
    if (m_armed || m_done || m_timeoutMs <= 0)
        return;
    m_armed = true;
    m_thread = std::thread([this] { Watch(); });
}

void StopDeadline::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StopDeadline::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_changed.wait_for(lock, std::chrono::milliseconds(m_timeoutMs), [this] { return m_done; }))
        return;
    // The stuck call holds whatever it holds; only the end of the process releases it. Nothing
    // that could wait on it (exit handlers, destructors) may run now.
    const std::string line = "SYSTEM STOP did not finish within " + std::to_string(m_timeoutMs)
        + " ms: the program ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(m_exitCode);
}
