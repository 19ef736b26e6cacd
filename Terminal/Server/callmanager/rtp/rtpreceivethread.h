#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// One thread of the process that waits on the RTP sockets of the streams feeding the mixer
// and calls each stream's reader as soon as its socket is readable, so that incoming audio
// reaches the mixer while the main thread is busy. It takes a real-time policy where the
// process may use one and keeps the ordinary policy otherwise. Started on first use; lives
// until the process ends.
class CRtpReceiveThread
{
public:
    // Called on the receive thread with the readable descriptor; reads a bounded number of
    // datagrams without blocking.
    using Reader = std::function<void(int fd)>;

    static CRtpReceiveThread& Instance();

    // Watches the descriptor; 0 when it cannot be watched (the caller then reads it itself).
    quint64 Add(int fd, Reader reader);
    // Stops watching. Once this returns the reader runs no more and is not running, so the
    // descriptor may be closed. Any thread but the receive thread.
    void Remove(quint64 id);

private:
    struct Entry
    {
        std::mutex running; // held while the reader runs
        bool alive = true;
        int fd = -1;
        Reader reader;
    };

    CRtpReceiveThread();
    void Run();

    int m_epoll = -1;
    std::mutex m_mutex;
    std::unordered_map<quint64, std::shared_ptr<Entry>> m_entries;
    quint64 m_nextId = 0;
    std::thread m_thread;
};
