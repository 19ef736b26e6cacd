#include "process/abandonedwork.h"

#include "process/processend.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace AbandonedWork {

namespace {

std::mutex& mutex()
{
    // Never destroyed: exit handlers and the threads still under way use it after static
    // destruction has begun.
    static auto* m = new std::mutex;
    return *m;
}

std::condition_variable& returned()
{
    static auto* c = new std::condition_variable;
    return *c;
}

int g_underWay = 0;
int g_graceMs = 5000;
int g_registrations = 0;
bool g_ended = false;
bool g_givenUp = false;
// Each registration is one small entry in the C library's list of exit handlers.
const int MaxRegistrations = 64;

// Run at exit ahead of the library's shutdown: that shutdown gets its chance (it may well end
// the calls itself), and the process ends at once if it has not after the grace.
void watchExit(int status, void*)
{
    std::lock_guard<std::mutex> lock(mutex());
    if (g_ended || g_underWay == 0)
        return;
    g_ended = true;
    const int graceMs = g_graceMs;
    std::thread([status, graceMs] {
        std::unique_lock<std::mutex> lock(mutex());
        if (returned().wait_for(lock, std::chrono::milliseconds(graceMs), [] { return g_underWay == 0; }))
            return;
        const std::string line = std::to_string(g_underWay)
            + " call(s) given up on still run inside a library at exit: the process ends without its shutdown\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        // What is given up on stays allocated by design: no leak report for it.
        EndProcessWithoutExitHandlers(status, LeakCheckAtEnd::Skip);
    }).detach();
}

} // namespace

void Begin()
{
    std::lock_guard<std::mutex> lock(mutex());
    ++g_underWay;
}

void Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        --g_underWay;
    }
    returned().notify_all();
}

int UnderWay()
{
    std::lock_guard<std::mutex> lock(mutex());
    return g_underWay;
}

namespace {

void registerLocked()
{
    if (g_registrations >= MaxRegistrations)
        return;
    if (::on_exit(watchExit, nullptr) == 0)
        ++g_registrations;
}

} // namespace

void GuardExit(int graceMs)
{
    std::lock_guard<std::mutex> lock(mutex());
    g_graceMs = graceMs;
    g_givenUp = true;
    registerLocked();
}

void RenewGuard()
{
    std::lock_guard<std::mutex> lock(mutex());
    if (g_givenUp && g_underWay > 0)
        registerLocked();
}

} // namespace AbandonedWork
