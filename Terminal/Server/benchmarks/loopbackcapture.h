#pragma once

// UDP datagrams on the loopback interface as the wire carries them, for benchmarks that judge
// what a peer process receives: a packet socket (root only) with a filter for a range of ports,
// the kernel's arrival time of each datagram, and the count of datagrams the socket dropped.

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

class LoopbackCapture
{
public:
    // Called on the capture thread: arrival time (CLOCK_REALTIME, ns), ports, the UDP payload
    // (at most its first 128 bytes) and the payload's full length.
    using Handler = std::function<void(qint64 ns, quint16 source, quint16 destination, const uchar* payload,
                                       int captured, int length)>;

    ~LoopbackCapture() { Stop(); }

    // Datagrams whose source or destination port lies in [first, last].
    bool Start(quint16 first, quint16 last, Handler handler);
    // Returns once the capture thread has ended; the handler is not called after.
    void Stop();
    // Datagrams the socket dropped for want of room (the figures then miss some), after Stop.
    unsigned Drops() const { return m_drops; }
    // While capturing: the drops since the start or the last call, which starts a new count.
    unsigned TakeDrops();
    QString Error() const { return m_error; }

    static qint64 RealtimeNs();

private:
    void Run();

    int m_fd = -1;
    void* m_ring = reinterpret_cast<void*>(-1); // MAP_FAILED
    size_t m_ringSize = 0;
    qint64 m_startNs = 0;
    Handler m_handler;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    unsigned m_drops = 0;
    QString m_error;
};
