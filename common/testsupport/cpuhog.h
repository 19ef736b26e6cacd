#pragma once

// A busy host for tests and benchmarks: one spinning thread per core the process may run on,
// for at most the given time (a test that fails or hangs never leaves the host loaded), stopped
// when destroyed.

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class CpuHog
{
public:
    // The cores of the process's CPU set (a run pinned to 2 cores gets 2, not the host's count).
    static unsigned AllowedCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
            return unsigned(CPU_COUNT(&set));
        const unsigned all = std::thread::hardware_concurrency();
        return all ? all : 1;
    }

    explicit CpuHog(std::chrono::milliseconds limit, unsigned threads = AllowedCores())
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (unsigned i = 0; i < (threads ? threads : 1); ++i) {
            m_threads.emplace_back([this, end] {
                volatile unsigned long long sink = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k)
                        sink = sink + static_cast<unsigned long long>(k);
                    if (std::chrono::steady_clock::now() >= end)
                        break;
                }
            });
        }
    }
    ~CpuHog() { Stop(); }

    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

    void Stop()
    {
        m_stop = true;
        for (std::thread& t : m_threads) {
            if (t.joinable())
                t.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
