#include "service/signalhandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

SignalHandler* g_handler = nullptr;

namespace {

// Write end of the pipe, the only thing signal context touches.
volatile sig_atomic_t s_pipeWrite = -1;
// Set while the handler takes both SIGINT and SIGTERM: a library that took them calls on to it.
std::atomic<bool> s_takesBothTerminations{false};

void WriteToPipe(int posixSignal)
{
    const int fd = s_pipeWrite;
    if (fd < 0)
        return;
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(posixSignal);
    // A full pipe drops the signal: plenty of them are already waiting to be handled.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

} // namespace

void POSIX_handleFunc(int posixSignal)
{
    WriteToPipe(posixSignal);
}

void SignalHandler::TerminationTakenByLibrary()
{
    // Which of the two came is not told: a handler that takes only one of them may get the one it
    // had a second time, which a stop already under way ignores.
    if (!s_takesBothTerminations.load())
        WriteToPipe(SIGTERM);
}

SignalHandler::SignalHandler(int mask, QObject* parent)
    : QObject(parent)
    , m_mask(mask)
{
    if (g_handler)
        qWarning("SignalHandler: a second handler replaces the first one");
    g_handler = this;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("SignalHandler: cannot create the signal pipe: %s", std::strerror(errno));
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    s_pipeWrite = m_writeFd;

    for (int logical = SigNone; logical <= SigReserved; logical <<= 1) {
        const int posix = (m_mask & logical) ? PosixSignalFor(logical) : 0;
        if (posix == 0 || m_installed.contains(posix))
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = POSIX_handleFunc;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(posix, &action, nullptr) == 0)
            m_installed.append(posix);
    }
    s_takesBothTerminations = m_installed.contains(SIGINT) && m_installed.contains(SIGTERM);

    if (QCoreApplication::instance())
        EnableDelivery();
}

SignalHandler::~SignalHandler()
{
    for (int posix : qAsConst(m_installed))
        ::signal(posix, SIG_DFL);
    if (s_pipeWrite == m_writeFd) {
        s_pipeWrite = -1;
        s_takesBothTerminations = false;
    }
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    if (g_handler == this)
        g_handler = nullptr;
}

int SignalHandler::PosixSignalFor(int logical)
{
    switch (logical) {
    case SigInt:
        return SIGINT;
    case SigTerm:
    case SigClose:
        return SIGTERM;
    case SigReload:
        return SIGHUP;
    default:
        return 0;
    }
}

int SignalHandler::LogicalFromPosix(int posixSignal)
{
    switch (posixSignal) {
    case SIGHUP:
        return SigReload;
    case SIGINT:
        return SigInt;
    case SIGTERM:
        return SigTerm;
    default:
        return 0;
    }
}

bool SignalHandler::OnSignal(int)
{
    return false;
}

void SignalHandler::EnableDelivery()
{
    if (m_notifier || m_readFd < 0)
        return;
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalHandler::ReadPipe);
}

void SignalHandler::ReadPipe()
{
    unsigned char buffer[64];
    ssize_t count;
    while ((count = ::read(m_readFd, buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (g_handler)
                g_handler->OnSignal(LogicalFromPosix(buffer[i]));
        }
    }
}
