/*
 * Passes bytes between clients and a server on one thread that polls all sockets. Other threads
 * only set atomic values, which the loop reads on each turn, while the socket pairs belong to the
 * loop. Start() opens the listener before it launches the thread, and the destructor ends the
 * thread before it closes anything. Pairs are never removed, so an index is also the order of
 * arrival, and holding existing connections needs just one number to compare with.
 */
#include "holdingrelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace FbTest {

namespace {

// The database protocol is many small requests and answers: without this every one of them
// would wait for the peer's delayed acknowledgement.
void noDelay(int fd)
{
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that would end the test program; the rest is then dropped.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HoldingRelay::~HoldingRelay()
{
    // The loop sees the flag within about one poll time-out of 20 ms. The join must come before
    // the closing, since the thread uses these sockets until it ends.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const auto& pair : m_pairs) {
        if (pair.first >= 0)
            ::close(pair.first);
        if (pair.second >= 0)
            ::close(pair.second);
    }
    if (m_listener >= 0)
        ::close(m_listener);
}

quint16 HoldingRelay::Start(quint16 target, quint16 listenPort)
{
    m_target = target;
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listenPort);
    socklen_t length = sizeof a;
    // getsockname() fills in the port the system chose when listenPort is 0.
    if (m_listener < 0 || ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    m_thread = std::thread([this] { Run(); });
    return ntohs(a.sin_port);
}

// Switching off also lifts a hold on existing connections and cancels its planned release.
void HoldingRelay::Hold(bool on)
{
    m_hold = on;
    if (!on) {
        m_holdBelow = 0;
        m_releaseAtMs = 0;
    }
}

// With three connections made, m_holdBelow becomes 3: pairs 0 to 2 are held and pair 3 passes. A
// release planned earlier is cancelled first.
void HoldingRelay::HoldExisting()
{
    m_releaseAtMs = 0;
    m_holdBelow = m_pairCount.load();
}

void HoldingRelay::HoldExistingFor(int ms)
{
    m_releaseAtMs = steadyMs() + ms;
    m_holdBelow = m_pairCount.load();
}

void HoldingRelay::Run()
{
    char buffer[65536];
    while (!m_stop) {
        const qint64 releaseAt = m_releaseAtMs.load();
        if (releaseAt != 0 && steadyMs() >= releaseAt) {
            m_holdBelow = 0;
            m_releaseAtMs = 0;
        }
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (size_t p = 0; p < m_pairs.size(); ++p) {
            const auto& pair = m_pairs[p];
            // A held client is not looked at at all: its hang-up would be reported at every turn.
            fds.push_back({held(p) ? -1 : pair.first, POLLIN, 0});
            fds.push_back({pair.second, POLLIN, 0});
        }
        // The time-out lets the loop notice a stop, a changed hold or a due release without any
        // traffic.
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            Accept();
        // Entry 0 is the listener and pair p has entries 2p+1 and 2p+2. Entry 5 gives (5-1)/2 = 2
        // with remainder 0, the client of pair 2. A pair just accepted has no entry yet and waits
        // for the next turn.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            auto& pair = m_pairs[(i - 1) / 2];
            const bool fromClient = (i - 1) % 2 == 0;
            // Held since this poll began: the client's bytes stay where they are.
            if (fromClient && held((i - 1) / 2))
                continue;
            int& from = fromClient ? pair.first : pair.second;
            const int to = fromClient ? pair.second : pair.first;
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            if (n > 0) {
                if (to >= 0)
                    writeAll(to, buffer, size_t(n));
                continue;
            }
            // The end of one side ends the other's sending.
            if (to >= 0)
                ::shutdown(to, SHUT_WR);
            ::close(from);
            // poll() ignores negative descriptors, so the closed side stays quiet while the pair
            // keeps its index.
            from = -1;
        }
    }
}

void HoldingRelay::Accept()
{
    const int client = ::accept(m_listener, nullptr, nullptr);
    if (client < 0)
        return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(m_target);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    noDelay(client);
    noDelay(server);
    m_pairs.emplace_back(client, server);
    // Other threads read this count and never the vector itself.
    m_pairCount = m_pairs.size();
}

} // namespace FbTest
