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

// Run at exit ahead of the other exit handlers. Those destroy what the calls still use once they
// return (the connection registry, the library's own state): run beside a call, a handler freed
// what the call then read. So the calls get their grace first, the handlers after them; when
// they have not returned by then the process ends at once, without the handlers.
void watchExit(int status, void*)
{
    std::unique_lock<std::mutex> lock(mutex());
    if (g_ended || g_underWay == 0)
        return;
    g_ended = true;
    if (returned().wait_for(lock, std::chrono::milliseconds(g_graceMs), [] { return g_underWay == 0; }))
        return;
    const std::string line = std::to_string(g_underWay)
        + " call(s) given up on still run inside a library at exit: the process ends without its shutdown\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    // What is given up on stays allocated by design: no leak report for it.
    EndProcessWithoutExitHandlers(status, LeakCheckAtEnd::Skip);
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
