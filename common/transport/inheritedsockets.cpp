/*
 * Hands listening sockets inherited through systemd's environment variables to the listener that
 * asks for their endpoint. The first request with a nonzero port reads the variables and records
 * the open descriptors; later ones search only what is left. One mutex covers the reading and the
 * search, so two threads cannot get the same descriptor.
 */
#include "transport/inheritedsockets.h"

#include <QMutex>
#include <QSet>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace InheritedSockets {

namespace {

const int FirstDescriptor = 3; // SD_LISTEN_FDS_START

struct Passed
{
    QMutex mutex;
    bool read = false;
    QSet<int> descriptors;
};

Passed& State()
{
    static Passed passed;
    return passed;
}

// Read once: the variables name this process only (a child started later must not take them).
void ReadEnvironment(Passed& passed)
{
    if (passed.read)
        return;
    // Set before the checks, so a missing, foreign or malformed environment is not looked at again
    // either.
    passed.read = true;
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("LISTEN_PID").toLongLong(&ok);
    if (!ok || pid != qint64(::getpid()))
        return;
    // The result of this conversion is tested only after the variables are gone, so a malformed
    // count is not left for child processes.
    const int count = qEnvironmentVariable("LISTEN_FDS").toInt(&ok);
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");
    if (!ok || count <= 0)
        return;
    // A count of 2 covers descriptors 3 and 4; a number that is not open fails F_GETFD and is
    // skipped.
    for (int fd = FirstDescriptor; fd < FirstDescriptor + count; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0)
            continue;
        // No program the service starts (poweroff, nmcli) may hold its ports.
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        passed.descriptors.insert(fd);
    }
}

bool IsListener(int fd, const QHostAddress& address, quint16 port)
{
    int value = 0;
    socklen_t size = sizeof(value);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) != 0 || value != SOCK_STREAM)
        return false;
    size = sizeof(value);
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &size) != 0 || value == 0)
        return false;
    sockaddr_storage bound = {};
    socklen_t boundSize = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0)
        return false;
    quint16 boundPort = 0;
    if (bound.ss_family == AF_INET)
        boundPort = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    else if (bound.ss_family == AF_INET6)
        boundPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    else
        return false;
    const QHostAddress boundAddress(reinterpret_cast<const sockaddr*>(&bound));
    return boundPort == port && boundAddress.isEqual(address, QHostAddress::TolerantConversion);
}

} // namespace

int TakeListener(const QHostAddress& address, quint16 port)
{
    // Port 0 asks for any free port, so no particular passed socket can be meant.
    if (port == 0)
        return -1;
    Passed& passed = State();
    QMutexLocker lock(&passed.mutex);
    ReadEnvironment(passed);
    for (int fd : qAsConst(passed.descriptors)) {
        if (IsListener(fd, address, port)) {
            // Returning right after the removal matters: it changes the set the loop is walking.
            passed.descriptors.remove(fd);
            return fd;
        }
    }
    return -1;
}

} // namespace InheritedSockets
