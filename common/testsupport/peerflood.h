#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// A peer that floods a port of 127.0.0.1 from a child process, so that the test's event loop
// stays free to watch the program: over UDP the payload goes as one datagram after another,
// over TCP again and again on one connection (dialled again when the program closes it), what
// comes back read and dropped. With a uid the child runs as that user and group (the test must
// be root; 65534 is nobody).
class PeerFlood
{
public:
    enum Kind { Udp, Tcp };

    PeerFlood() = default;
    PeerFlood(const PeerFlood&) = delete;
    PeerFlood& operator=(const PeerFlood&) = delete;
    ~PeerFlood() { stop(); }

    bool start(Kind kind, quint16 port, const QByteArray& payload, int durationMs, int uid = -1)
    {
        stop();
        int fds[2];
        // Not inherited by a program the test starts while the flood runs.
        if (payload.isEmpty() || ::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (pid == 0) {
            ::close(fds[0]);
            run(fds[1], kind, port, payload.constData(), size_t(payload.size()), durationMs, uid);
        }
        ::close(fds[1]);
        m_pid = pid;
        m_pipe = fds[0];
        m_sent = -1;
        m_endedAtMs = -1;
        return true;
    }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0)
            return true;
        collect(done == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return false;
    }

    // The payloads sent, once the child has ended (the event loop turns meanwhile); -1 when it
    // failed or did not end in time.
    qint64 wait(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (running() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (running())
            stop();
        return m_sent;
    }

    // When the child stopped sending (ms since the epoch, the system clock); -1 before.
    qint64 endedAtMs() const { return m_endedAtMs; }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            collect(false);
        }
    }

private:
    void collect(bool ok)
    {
        qint64 report[2] = {-1, -1};
        if (ok && ::read(m_pipe, report, sizeof(report)) != ssize_t(sizeof(report)))
            report[0] = report[1] = -1;
        m_sent = ok ? report[0] : -1;
        m_endedAtMs = ok ? report[1] : -1;
        ::close(m_pipe);
        m_pipe = -1;
        m_pid = -1;
    }

    static qint64 nowMs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

    // The child: plain system calls only, it is forked from a threaded process.
    [[noreturn]] static void run(int out, Kind kind, quint16 port, const char* payload, size_t size, int durationMs,
                                 int uid)
    {
        if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0))
            ::_exit(90);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        char sink[4096];
        qint64 sent = 0;
        size_t offset = 0;
        int fd = -1;
        const qint64 end = nowMs() + durationMs;
        while (nowMs() < end) {
            if (fd < 0) {
                fd = ::socket(AF_INET, kind == Udp ? SOCK_DGRAM : SOCK_STREAM, 0);
                if (fd < 0)
                    ::_exit(91);
                if (kind == Tcp && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
                    ::close(fd);
                    fd = -1;
                    ::poll(nullptr, 0, 10);
                    continue;
                }
                offset = 0;
            }
            if (kind == Udp) {
                if (::sendto(fd, payload, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == ssize_t(size))
                    ++sent;
                while (::recv(fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
                }
                continue;
            }
            pollfd p{fd, short(POLLIN | POLLOUT), 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            bool closed = (p.revents & (POLLERR | POLLHUP)) != 0;
            if (!closed && (p.revents & POLLIN)) {
                const ssize_t n = ::recv(fd, sink, sizeof(sink), MSG_DONTWAIT);
                closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            }
            if (!closed && (p.revents & POLLOUT)) {
                const ssize_t n = ::send(fd, payload + offset, size - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    offset += size_t(n);
                    if (offset == size) {
                        offset = 0;
                        ++sent;
                    }
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    closed = true;
                }
            }
            if (closed) {
                ::close(fd);
                fd = -1;
            }
        }
        timespec wall{};
        ::clock_gettime(CLOCK_REALTIME, &wall);
        const qint64 report[2] = {sent, qint64(wall.tv_sec) * 1000 + wall.tv_nsec / 1000000};
        const ssize_t written = ::write(out, report, sizeof(report));
        ::_exit(written == ssize_t(sizeof(report)) ? 0 : 92);
    }

    pid_t m_pid = -1;
    int m_pipe = -1;
    qint64 m_sent = -1;
    qint64 m_endedAtMs = -1;
};

// What a flood left in a program's log: the bytes of the files below its "Logs" folder, and the
// log lines ("hh:mm:ss.zzz: ...") stamped at or after a time.
inline qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

inline QStringList LinesSince(const QStringList& lines, const QTime& since)
{
    QStringList found;
    for (const QString& line : lines) {
        const QTime at = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
        if (at.isValid() && at >= since)
            found << line;
    }
    return found;
}

} // namespace TestSupport
