#include "process/childprocess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

void ChildProcess::setParentDeathSignal(int signal)
{
    m_parentDeathSignal = signal;
    m_parent = ::getpid();
}

void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    if (m_parentDeathSignal != 0) {
        ::prctl(PR_SET_PDEATHSIG, m_parentDeathSignal);
        // The parent ended between the fork and the call above: nobody would send the signal.
        if (::getppid() != m_parent)
            ::_exit(127);
    }
    // Marking the descriptors close-on-exec (rather than closing them) keeps QProcess's own
    // start pipe working.
    rlimit limit{};
    int highest = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536)
        highest = int(limit.rlim_cur);
    for (int fd = 3; fd < highest; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}
