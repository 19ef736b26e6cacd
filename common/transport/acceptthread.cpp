#include "transport/acceptthread.h"

#include "transport/localpeer.h"
#include "transport/peernetworks.h"

#include <cerrno>
#include <cstdint>
#include <future>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Errors of one waiting peer (it went away, its network failed): the next one may be fine.
bool IsPeerError(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EOPNOTSUPP:
    case EPERM:
        return true;
    default:
        return false;
    }
}

} // namespace

AcceptThread::AcceptThread(int listening, std::function<void()> wake)
    : m_listening(listening), m_wake(std::move(wake)), m_control(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Without its control descriptor the thread could not be stopped: it is not started, and
    // the first Take hands over the failure.
    if (m_control < 0) {
        m_error = errno;
        m_paused = true;
        return;
    }
    // Started before the constructor returns, with its lookup socket open: the listener's
    // descriptors are all there once it listens.
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    m_thread = std::thread([this, &started] {
        ::pthread_setname_np(::pthread_self(), "accept");
        LocalPeer::PrepareLookups();
        started.set_value();
        Run();
    });
    ready.wait();
}

AcceptThread::~AcceptThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    Signal();
    if (m_thread.joinable())
        m_thread.join();
    for (const Accepted& accepted : m_queue)
        ::close(accepted.descriptor);
    if (m_control >= 0)
        ::close(m_control);
}

void AcceptThread::Take(std::vector<Accepted>* out, int max, int* error)
{
    *error = 0;
    bool room = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool full = int(m_queue.size()) >= Capacity;
        for (int i = 0; i < max && !m_queue.empty(); ++i) {
            out->push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        if (m_queue.empty()) {
            *error = m_error;
            m_error = 0;
            m_wakeDue = false;
        }
        room = full && int(m_queue.size()) < Capacity && !m_paused;
    }
    if (room)
        Signal();
}

bool AcceptThread::Waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_queue.empty() || m_error != 0;
}

void AcceptThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_paused || !m_thread.joinable())
            return;
        m_paused = false;
    }
    Signal();
}

void AcceptThread::Signal()
{
    if (m_control < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter still wakes the thread.
    (void)!::write(m_control, &one, sizeof(one));
}

void AcceptThread::Run()
{
    for (;;) {
        bool accepting = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            accepting = !m_paused && int(m_queue.size()) < Capacity;
        }
        pollfd fds[2] = {{m_control, POLLIN, 0}, {m_listening, short(accepting ? POLLIN : 0), 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Out of memory for the wait itself: handed over as an accept failure.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = errno;
            m_paused = true;
            accepting = false;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_control, &count, sizeof(count));
        }
        if (accepting && (fds[1].revents & POLLNVAL)) {
            // Closed under the thread: nothing more to accept until someone resumes it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = EBADF;
            m_paused = true;
            accepting = false;
        }
        if (accepting && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
            AcceptBurst();
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if ((!m_queue.empty() || m_error != 0) && !m_wakeDue)
                wake = m_wakeDue = true;
        }
        if (wake)
            m_wake();
    }
}

void AcceptThread::AcceptBurst()
{
    int room = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        room = std::min<int>(BurstSize, Capacity - int(m_queue.size()));
    }
    // The burst is taken first, then looked up: every peer's socket is then in the kernel's
    // tables when the first owner is asked for, and one reading of them serves all.
    std::vector<Accepted> burst;
    burst.reserve(size_t(room));
    int failure = 0;
    while (int(burst.size()) < room) {
        Accepted next;
        socklen_t length = sizeof(next.peer);
        next.descriptor
            = ::accept4(m_listening, reinterpret_cast<sockaddr*>(&next.peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (next.descriptor < 0) {
            const int error = errno;
            if (IsPeerError(error))
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                failure = error;
            break;
        }
        burst.push_back(std::move(next));
    }
    LocalPeer::OwnerLookup owners;
    for (Accepted& accepted : burst) {
        const sockaddr_storage& peer = accepted.peer;
        accepted.address = QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
        accepted.port = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port)
                                                   : ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        // The kernel names the owner of a local peer's socket: the host's own programs are told
        // from another account's by that alone.
        uid_t owner = 0;
        if (PeerNetworks::Source(accepted.address).isLoopback()
            && owners.OwnerUid(accepted.descriptor, &owner, nullptr, nullptr, &peer))
            accepted.account = qint64(owner);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Accepted& accepted : burst)
        m_queue.push_back(std::move(accepted));
    if (failure != 0) {
        m_error = failure;
        m_paused = true;
    }
}
