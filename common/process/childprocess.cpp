#include "process/childprocess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject* parent) : QProcess(parent), m_runClock(this)
{
    setStandardInputFile(QProcess::nullDevice());
    m_runClock.setSingleShot(true);
    m_runClock.setTimerType(Qt::PreciseTimer);
    connect(this, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        if (state == QProcess::Starting) {
            m_runLimitPassed = false;
        } else if (state == QProcess::Running && m_runLimitMs > 0) {
            m_runClock.start(m_runLimitMs);
        } else if (state == QProcess::NotRunning) {
            m_runClock.stop();
        }
    });
    connect(&m_runClock, &QTimer::timeout, this, [this] {
        if (state() == QProcess::NotRunning)
            return;
        m_runLimitPassed = true;
        emit runLimitReached();
        kill();
    });
}

int ChildProcess::execute(const QString& program, const QStringList& arguments, int limitMs)
{
    ChildProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(limitMs))
        return -2;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void ChildProcess::setInputFromOwner(bool on)
{
    // An empty name gives the child a pipe again.
    setStandardInputFile(on ? QString() : QProcess::nullDevice());
}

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
