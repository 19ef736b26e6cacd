/*
 * One detached thread waits in epoll for the watched sockets and runs the reader of each one that
 * has data. Add and Remove change the table of entries under m_mutex, while each entry's own lock
 * covers its running reader. Events carry an id instead of a pointer, so a wake-up for a removed
 * stream finds no entry and is dropped.
 */
#include "callmanager/rtp/rtpreceivethread.h"

#include "callmanager/engine/realtimethread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

CRtpReceiveThread& CRtpReceiveThread::Instance()
{
    // Never destroyed: streams may close while the process exits.
    static CRtpReceiveThread* instance = new CRtpReceiveThread;
    return *instance;
}

CRtpReceiveThread::CRtpReceiveThread() : m_epoll(epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0)
        return;
    m_thread = std::thread([this] { Run(); });
    m_thread.detach();
}

quint64 CRtpReceiveThread::Add(int fd, Reader reader)
{
    if (m_epoll < 0 || fd < 0)
        return 0;
    auto entry = std::make_shared<Entry>();
    entry->fd = fd;
    entry->reader = std::move(reader);
    // Held until the entry is in the table: the thread may wake for this descriptor at once, and
    // its lookup then waits here instead of missing the entry.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids start at 1, which leaves 0 to mean "not watched", and they are not tied to the
    // descriptor number, which the system may soon hand out again.
    const quint64 id = ++m_nextId;
    epoll_event event{};
    // Level-triggered: a reader that leaves datagrams in the socket is called again after the next
    // wait.
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        return 0;
    m_entries.emplace(id, std::move(entry));
    return id;
}

void CRtpReceiveThread::Remove(quint64 id)
{
    if (id == 0)
        return;
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return;
        entry = found->second;
        m_entries.erase(found);
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry->fd, nullptr);
    }
    // Wait for a reader that is running now; later wake-ups find the entry dead.
    std::lock_guard<std::mutex> running(entry->running);
    entry->alive = false;
}

void CRtpReceiveThread::Run()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + RealTimeLevel::Receive;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    // A flood of datagrams must not let a real-time thread take a whole core: past its
    // budget in a window the thread sleeps out the window (the sockets keep the rest).
    using Clock = std::chrono::steady_clock;
    constexpr auto Window = std::chrono::milliseconds(10);
    constexpr auto Budget = std::chrono::milliseconds(7);
    Clock::time_point windowStart = Clock::now();
    Clock::duration spent{};

    epoll_event events[64];
    for (;;) {
        const int n = epoll_wait(m_epoll, events, 64, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const Clock::time_point woke = Clock::now();
        if (woke - windowStart >= Window) {
            windowStart = woke;
            spent = Clock::duration{};
        }
        for (int i = 0; i < n; ++i) {
            std::shared_ptr<Entry> entry;
            {
                // Released before the reader runs, so that Add or Remove for another stream does
                // not wait on it; the shared pointer keeps the entry alive if it is erased
                // meanwhile.
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto found = m_entries.find(events[i].data.u64);
                if (found != m_entries.end())
                    entry = found->second;
            }
            if (!entry)
                continue;
            std::lock_guard<std::mutex> running(entry->running);
            if (entry->alive)
                entry->reader(entry->fd);
        }
        spent += Clock::now() - woke;
        // With 7 ms spent by 8 ms into the window, the thread sleeps the remaining 2 ms; the next
        // wake-up then opens a new window.
        if (spent >= Budget)
            std::this_thread::sleep_until(windowStart + Window);
    }
}
