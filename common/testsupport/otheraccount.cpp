#include "otheraccount.h"
#include "timeoutscale.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Mode { ListenMode, ConnectMode, SendMode };

// What the child tells after its start: one kind byte and a number.
struct Message
{
    char kind; // 'A' a peer accepted, 'D' that many bytes received follow, 'S' the datagrams sent, 'E' the end with the bytes received
    qint64 value;
};

// Everything the child needs, prepared before the fork: after it the child allocates nothing.
struct Plan
{
    int mode = ListenMode;
    sockaddr_in target {};
    sockaddr_in sources[64] {};
    int sourceCount = 0;
    int count = 0;
    const char* bytes = nullptr;
    size_t size = 0;
    bool relay = false; // what the connections receive goes to the parent
    bool dualStack = false;
    // SendMode: the datagrams one after another in `bytes`, their sizes here.
    int sizes[OtherAccountRun::MaxDatagrams] {};
    int intervalMs = 0;
};

void WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0) {
            p += n;
            size -= size_t(n);
        }
    }
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd wait {fd, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, p, size);
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0) {
            p += n;
            size -= size_t(n);
        }
    }
    return true;
}

// The IPv4 address as an IPv6 socket names it (::ffff:a.b.c.d).
sockaddr_in6 Mapped(const sockaddr_in& in)
{
    sockaddr_in6 in6 {};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = in.sin_port;
    in6.sin6_addr.s6_addr[10] = 0xff;
    in6.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(in6.sin6_addr.s6_addr + 12, &in.sin_addr, 4);
    return in6;
}

// Everything the test process had open but the two pipes: another child's pipe end kept here
// would keep that child from seeing its end.
void CloseInherited(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    if (a > 3)
        ::close_range(3, unsigned(a - 1), 0);
    if (b > a + 1)
        ::close_range(unsigned(a + 1), unsigned(b - 1), 0);
    ::close_range(unsigned(b + 1), ~0u, 0);
}

[[noreturn]] void Child(const Plan& plan, int toParent, int fromParent)
{
    CloseInherited(toParent, fromParent);
    ::signal(SIGPIPE, SIG_IGN);
    if (::setgroups(0, nullptr) != 0 || ::setgid(OtherAccountRun::Nobody) != 0 || ::setuid(OtherAccountRun::Nobody) != 0) {
        const qint32 status = -errno;
        WriteAll(toParent, &status, sizeof(status));
        ::_exit(90);
    }
    static pollfd fds[OtherAccountRun::MaxSockets + 2];
    int used = 0;
    fds[used++] = pollfd {fromParent, POLLIN, 0};
    int listener = -1;
    qint32 status = 0;
    if (plan.mode == ListenMode) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // As any server does: an earlier test's TIME_WAIT on the port does not stop it.
        const int reuse = 1;
        if (listener >= 0)
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&plan.target), sizeof(plan.target)) != 0
            || ::listen(listener, 128) != 0) {
            status = -errno;
            WriteAll(toParent, &status, sizeof(status));
            ::_exit(91);
        }
        fds[used++] = pollfd {listener, POLLIN, 0};
        status = 1;
    } else if (plan.mode == SendMode) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&plan.sources[0]), sizeof(plan.sources[0])) != 0) {
            status = -errno;
            WriteAll(toParent, &status, sizeof(status));
            ::_exit(91);
        }
        // Ready: the parent goes on (its event loop turns) while the datagrams leave.
        status = 1;
        WriteAll(toParent, &status, sizeof(status));
        size_t offset = 0;
        qint64 sent = 0;
        for (int i = 0; i < plan.count; ++i) {
            if (i > 0 && plan.intervalMs > 0)
                ::poll(nullptr, 0, plan.intervalMs);
            if (::sendto(fd, plan.bytes + offset, size_t(plan.sizes[i]), 0, reinterpret_cast<const sockaddr*>(&plan.target),
                         sizeof(plan.target))
                == ssize_t(plan.sizes[i]))
                ++sent;
            offset += size_t(plan.sizes[i]);
        }
        const Message done {'S', sent};
        WriteAll(toParent, &done, sizeof(done));
        fds[used++] = pollfd {fd, POLLIN, 0};
    } else {
        for (int i = 0; i < plan.count && used < OtherAccountRun::MaxSockets + 1; ++i) {
            const int fd = ::socket(plan.dualStack ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
            if (fd < 0)
                break;
            // A full backlog would hold a blocking connect for its SYN retries.
            timeval limit {2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            const sockaddr_in& from = plan.sources[i % plan.sourceCount];
            sockaddr_in6 from6 = Mapped(from);
            sockaddr_in6 target6 = Mapped(plan.target);
            const sockaddr* bindTo = plan.dualStack ? reinterpret_cast<const sockaddr*>(&from6)
                                                    : reinterpret_cast<const sockaddr*>(&from);
            const sockaddr* connectTo = plan.dualStack ? reinterpret_cast<const sockaddr*>(&target6)
                                                       : reinterpret_cast<const sockaddr*>(&plan.target);
            const socklen_t length = plan.dualStack ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
            if (::bind(fd, bindTo, length) != 0 || ::connect(fd, connectTo, length) != 0) {
                ::close(fd);
                continue;
            }
            if (plan.size > 0)
                ::send(fd, plan.bytes, plan.size, MSG_NOSIGNAL);
            fds[used++] = pollfd {fd, POLLIN, 0};
            ++status;
        }
    }
    if (plan.mode != SendMode)
        WriteAll(toParent, &status, sizeof(status));
    qint64 received = 0;
    static char buffer[65536];
    for (;;) {
        if (::poll(fds, nfds_t(used), 1000) < 0 && errno != EINTR)
            break;
        // The parent closed its end: done.
        if (fds[0].revents != 0)
            break;
        for (int i = 1; i < used; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == listener) {
                const int peer = ::accept(listener, nullptr, nullptr);
                if (peer >= 0) {
                    const Message accepted {'A', 1};
                    WriteAll(toParent, &accepted, sizeof(accepted));
                }
                if (peer >= 0 && used < OtherAccountRun::MaxSockets + 2)
                    fds[used++] = pollfd {peer, POLLIN, 0};
                else if (peer >= 0)
                    ::close(peer);
                continue;
            }
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0) {
                received += n;
                if (plan.relay) {
                    const Message data {'D', n};
                    WriteAll(toParent, &data, sizeof(data));
                    WriteAll(toParent, buffer, size_t(n));
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(fds[i].fd);
                fds[i] = fds[--used];
                --i;
            }
        }
    }
    const Message end {'E', received};
    WriteAll(toParent, &end, sizeof(end));
    ::_exit(0);
}

sockaddr_in Ipv4(const QHostAddress& address, quint16 port)
{
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address.toIPv4Address());
    in.sin_port = htons(port);
    return in;
}

} // namespace

OtherAccountRun::~OtherAccountRun()
{
    End();
}

bool OtherAccountRun::Listen(const QHostAddress& address, quint16 port, int timeoutMs)
{
    return Launch(ListenMode, address, port, {}, 0, QByteArray(), timeoutMs);
}

bool OtherAccountRun::Connect(const QHostAddress& to, quint16 port, const QList<QHostAddress>& from, int count,
                              const QByteArray& bytes, int timeoutMs)
{
    return Launch(ConnectMode, to, port, from.isEmpty() ? QList<QHostAddress> {QHostAddress::LocalHost} : from, count,
                  bytes, timeoutMs);
}

bool OtherAccountRun::Converse(const QHostAddress& to, quint16 port, const QByteArray& bytes, const QHostAddress& from,
                               int timeoutMs)
{
    if (!Launch(ConnectMode, to, port, {from}, 1, bytes, timeoutMs, true))
        return false;
    if (m_opened != 1)
        m_error = QStringLiteral("the connection did not open");
    return m_opened == 1;
}

QByteArray OtherAccountRun::Received()
{
    ReadMessages(false);
    return m_received;
}

bool OtherAccountRun::SendDatagrams(const QHostAddress& to, quint16 port, const QList<QByteArray>& datagrams,
                                    int intervalMs, const QHostAddress& from, int timeoutMs)
{
    QByteArray bytes;
    QList<int> sizes;
    for (const QByteArray& d : datagrams) {
        if (sizes.size() == MaxDatagrams || d.size() > 1500) {
            m_error = QStringLiteral("too many or too long datagrams");
            return false;
        }
        bytes += d;
        sizes << int(d.size());
    }
    return Launch(SendMode, to, port, {from}, int(sizes.size()), bytes, timeoutMs, false, sizes, intervalMs);
}

bool OtherAccountRun::Launch(int mode, const QHostAddress& address, quint16 port, const QList<QHostAddress>& from,
                             int count, const QByteArray& bytes, int timeoutMs, bool relay, const QList<int>& sizes,
                             int intervalMs)
{
    End();
    m_error.clear();
    m_opened = 0;
    m_received.clear();
    if (::geteuid() != 0) {
        m_error = QStringLiteral("another account's child needs root");
        return false;
    }
    Plan plan;
    plan.mode = mode;
    plan.target = Ipv4(address, port);
    for (const QHostAddress& source : from) {
        if (plan.sourceCount < int(sizeof(plan.sources) / sizeof(plan.sources[0])))
            plan.sources[plan.sourceCount++] = Ipv4(source, 0);
    }
    plan.count = qMin(count, mode == SendMode ? MaxDatagrams : MaxSockets);
    plan.bytes = bytes.constData();
    plan.size = size_t(bytes.size());
    plan.relay = relay;
    plan.dualStack = m_dualStack;
    for (int i = 0; i < sizes.size() && i < MaxDatagrams; ++i)
        plan.sizes[i] = sizes.at(i);
    plan.intervalMs = intervalMs;
    int up[2] = {-1, -1};
    int down[2] = {-1, -1};
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (child == 0) {
        ::close(up[0]);
        ::close(down[1]);
        Child(plan, up[1], down[0]);
    }
    ::close(up[1]);
    ::close(down[0]);
    m_pid = child;
    m_fromChild = up[0];
    m_toChild = down[1];
    qint32 status = 0;
    if (!ReadAll(m_fromChild, &status, sizeof(status), timeoutMs)) {
        m_error = QStringLiteral("the child did not answer");
        End();
        return false;
    }
    if (status < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(-status));
        End();
        return false;
    }
    m_opened = mode == ConnectMode ? status : 0;
    m_sendDone = false;
    m_accepted = 0;
    return true;
}

qint64 OtherAccountRun::ReadMessages(bool untilEnd)
{
    const int waitMs = untilEnd ? TestSupport::ScaledMs(10000) : 0;
    Message message {};
    while (m_fromChild >= 0 && ReadAll(m_fromChild, &message, sizeof(message), waitMs)) {
        switch (message.kind) {
        case 'A':
            m_accepted += int(message.value);
            break;
        case 'D': {
            // Written right behind its message.
            QByteArray chunk(int(message.value), '\0');
            if (!ReadAll(m_fromChild, chunk.data(), size_t(chunk.size()), TestSupport::ScaledMs(10000)))
                return -1;
            m_received += chunk;
            break;
        }
        case 'S':
            m_opened = int(message.value);
            m_sendDone = true;
            break;
        case 'E':
            return message.value;
        default:
            return -1;
        }
    }
    return -1;
}

int OtherAccountRun::Accepted()
{
    ReadMessages(false);
    return m_accepted;
}

bool OtherAccountRun::SendingDone()
{
    ReadMessages(false);
    return m_sendDone;
}

qint64 OtherAccountRun::End()
{
    if (m_pid < 0)
        return -1;
    ::close(m_toChild);
    m_toChild = -1;
    const qint64 received = ReadMessages(true);
    if (received < 0)
        ::kill(m_pid, SIGKILL);
    ::close(m_fromChild);
    m_fromChild = -1;
    int wstatus = 0;
    ::waitpid(m_pid, &wstatus, 0);
    m_pid = -1;
    return received;
}
