#pragma once

#include <QHostAddress>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

// Takes connections off a listening socket on a thread of its own and asks the kernel who owns
// each loopback peer's socket: with a crowd connecting at once (every GUI of a site after an
// outage) both cost the listener's thread nearly as much as serving the peers. The listener's
// thread takes what was accepted and decides who stays.
// At most Capacity connections wait to be taken; beyond them the thread waits and the rest stay
// in the kernel's backlog. An accept that fails for anything but the one peer's fault (out of
// descriptors, memory) pauses the thread until Resume: the error is handed over after the
// connections accepted before it.
class AcceptThread
{
public:
    enum { BurstSize = 64, Capacity = 256 };

    struct Accepted
    {
        int descriptor = -1;
        sockaddr_storage peer {};
        QHostAddress address;
        quint16 port = 0;
        // The owner of a loopback peer's socket; -1 for another host's peer or an unknown owner.
        qint64 account = -1;
    };

    // wake runs on the thread whenever connections or an error wait and nothing waited before
    // (nothing taken since the last wake).
    AcceptThread(int listening, std::function<void()> wake);
    // Stops and joins the thread; what was not taken is closed.
    ~AcceptThread();
    AcceptThread(const AcceptThread&) = delete;
    AcceptThread& operator=(const AcceptThread&) = delete;

    // Up to max connections in the order accepted; error: the failure that paused the thread,
    // once every connection before it was taken, else 0. While connections are left (Waiting),
    // no further wake comes: the caller takes again.
    void Take(std::vector<Accepted>* out, int max, int* error);
    bool Waiting() const;
    // After a failure: accepting goes on.
    void Resume();

private:
    void Run();
    void AcceptBurst();
    void Signal();

    const int m_listening;
    const std::function<void()> m_wake;
    int m_control = -1; // eventfd: stop, resume, room again
    mutable std::mutex m_mutex;
    std::deque<Accepted> m_queue;
    int m_error = 0;
    bool m_paused = false;
    bool m_stop = false;
    bool m_wakeDue = false; // a wake went out and not everything was taken since
    std::thread m_thread;
};
