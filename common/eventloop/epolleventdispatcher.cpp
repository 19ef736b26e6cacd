#include "eventloop/epolleventdispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>
#include <QtCore/private/qtimerinfo_unix_p.h>

#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Qt Core's count of posted events not yet delivered, as its own dispatchers use it.
uint qGlobalPostedEventsCount();

struct EpollEventDispatcher::Private
{
    // The notifiers of one descriptor, by QSocketNotifier::Type (read, write, exception).
    struct Watch
    {
        QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
        // What the epoll set holds now; brought in line with the notifiers before each wait.
        std::uint32_t epollEvents = 0;
        bool inEpoll = false;
        bool dirty = false;
        // Emptied and filled again before the wait: the descriptor may have been closed and
        // reused meanwhile (epoll then forgot it), so epoll is asked again.
        bool refilled = false;
    };

    int epollFd = -1;
    int wakeFd = -1;
    std::atomic<bool> wakePending{false};
    std::atomic<bool> interrupted{false};
    std::unordered_map<int, Watch> watches;
    // Descriptors whose notifiers changed since the last wait. Sockets switch their read
    // notifier off and on around every datagram; only the state at the wait reaches epoll.
    std::vector<int> dirty;
    // Descriptors epoll refuses (regular files); poll() reports them always ready, and so do we.
    std::unordered_set<int> unpollable;
    // Notifiers due for activation; a nested loop takes over the rest of the queue.
    std::deque<QSocketNotifier*> pending;
    std::unordered_set<QSocketNotifier*> pendingSet;
    std::vector<epoll_event> ready = std::vector<epoll_event>(512);
    std::vector<pollfd> pollFds;
    std::vector<GPollFD> glibFds;
    QTimerInfoList timers;
    GMainContext* glib = nullptr;
    bool serveGlib = false;

    void Apply(int fd);
    void Touch(int fd, Watch& watch)
    {
        if (!watch.dirty) {
            watch.dirty = true;
            dirty.push_back(fd);
        }
    }
    void ApplyChanges()
    {
        // Apply may erase watches but never adds to the list.
        for (int fd : dirty)
            Apply(fd);
        dirty.clear();
    }
    void MarkPending(QSocketNotifier* notifier)
    {
        if (notifier && pendingSet.insert(notifier).second)
            pending.push_back(notifier);
    }
    void DrainWake()
    {
        std::uint64_t count = 0;
        while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
        wakePending.store(false);
    }
    int ActivateNotifiers()
    {
        int activated = 0;
        QEvent event(QEvent::SockAct);
        while (!pending.empty()) {
            QSocketNotifier* notifier = pending.front();
            pending.pop_front();
            pendingSet.erase(notifier);
            QCoreApplication::sendEvent(notifier, &event);
            ++activated;
        }
        return activated;
    }
};

void EpollEventDispatcher::Private::Apply(int fd)
{
    auto it = watches.find(fd);
    if (it == watches.end())
        return;
    Watch& watch = it->second;
    watch.dirty = false;
    std::uint32_t events = 0;
    if (watch.notifiers[QSocketNotifier::Read])
        events |= EPOLLIN;
    if (watch.notifiers[QSocketNotifier::Write])
        events |= EPOLLOUT;
    if (watch.notifiers[QSocketNotifier::Exception])
        events |= EPOLLPRI;
    if (events == 0) {
        // The descriptor may be closed already; epoll then forgot it by itself.
        if (watch.inEpoll)
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        unpollable.erase(fd);
        watches.erase(it);
        return;
    }
    const bool refilled = watch.refilled;
    watch.refilled = false;
    if (refilled)
        unpollable.erase(fd);
    if (unpollable.count(fd) || (watch.inEpoll && watch.epollEvents == events && !refilled))
        return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    int op = watch.inEpoll ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    int rc = ::epoll_ctl(epollFd, op, fd, &ev);
    // A descriptor closed and reused without unregistering its notifier first.
    if (rc != 0 && errno == ENOENT && op == EPOLL_CTL_MOD)
        rc = ::epoll_ctl(epollFd, op = EPOLL_CTL_ADD, fd, &ev);
    else if (rc != 0 && errno == EEXIST && op == EPOLL_CTL_ADD)
        rc = ::epoll_ctl(epollFd, op = EPOLL_CTL_MOD, fd, &ev);
    if (rc == 0) {
        watch.inEpoll = true;
        watch.epollEvents = events;
    } else if (errno == EPERM) {
        watch.inEpoll = false;
        unpollable.insert(fd);
    } else {
        qWarning("EpollEventDispatcher: cannot watch descriptor %d: %s", fd, std::strerror(errno));
    }
}

EpollEventDispatcher::EpollEventDispatcher(bool serveGlib, QObject* parent)
    : QAbstractEventDispatcher(parent)
    , d(new Private)
{
    d->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    d->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->epollFd < 0 || d->wakeFd < 0)
        qFatal("EpollEventDispatcher: no epoll or eventfd descriptor: %s", std::strerror(errno));
    d->serveGlib = serveGlib;
    if (serveGlib)
        d->glib = g_main_context_ref(g_main_context_default());
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    // Timers still registered when the loop goes, as Qt's own dispatchers free them.
    qDeleteAll(d->timers);
    if (d->glib)
        g_main_context_unref(d->glib);
    ::close(d->wakeFd);
    ::close(d->epollFd);
}

bool EpollEventDispatcher::InstallForMainThread()
{
    if (qgetenv("ZEDI_EVENT_DISPATCHER") == "qt")
        return false;
    if (QAbstractEventDispatcher* present = QAbstractEventDispatcher::instance())
        return present->inherits("EpollEventDispatcher");
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher(true));
    return true;
}

bool EpollEventDispatcher::ServesGlib(const QAbstractEventDispatcher* dispatcher)
{
    // By name: a test run may bring the class in a preloaded library of its own.
    return dispatcher && dispatcher->inherits("EpollEventDispatcher")
        && static_cast<const EpollEventDispatcher*>(dispatcher)->d->serveGlib;
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    d->interrupted.store(false);
    emit awake();
    if (d->wakePending.load())
        d->DrainWake();
    QCoreApplication::sendPostedEvents();

    const bool includeTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool includeNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    // Qt's own verdict on the posted events: none left that this pass could deliver.
    const bool canWait = QObjectPrivate::get(this)->threadData.loadRelaxed()->canWaitLocked() && !d->interrupted.load()
        && (flags & QEventLoop::WaitForMoreEvents);
    if (canWait)
        emit aboutToBlock();
    if (d->interrupted.load())
        return false;

    d->ApplyChanges();
    // Wait: forever, until the next timer, or not at all.
    timespec wait = {0, 0};
    bool waitForever = canWait;
    if (canWait && includeTimers && d->timers.timerWait(wait))
        waitForever = false;
    if (includeNotifiers && !d->unpollable.empty())
        waitForever = false, wait = {0, 0};

    // The GLib context's sources are prepared and their descriptors polled in the same wait.
    int glibPriority = 0;
    int glibCount = 0;
    const bool glibOwned = d->glib && g_main_context_acquire(d->glib);
    if (glibOwned) {
        g_main_context_prepare(d->glib, &glibPriority);
        int glibTimeout = -1;
        if (d->glibFds.size() < 8)
            d->glibFds.resize(8);
        while ((glibCount = g_main_context_query(d->glib, glibPriority, &glibTimeout, d->glibFds.data(),
                                                 int(d->glibFds.size())))
               > int(d->glibFds.size()))
            d->glibFds.resize(size_t(glibCount));
        if (glibTimeout >= 0) {
            const timespec glibWait = {glibTimeout / 1000, long(glibTimeout % 1000) * 1000000L};
            if (waitForever || glibWait.tv_sec < wait.tv_sec
                || (glibWait.tv_sec == wait.tv_sec && glibWait.tv_nsec < wait.tv_nsec))
                wait = glibWait;
            waitForever = false;
        }
    }

    d->pollFds.clear();
    d->pollFds.push_back({d->wakeFd, POLLIN, 0});
    if (includeNotifiers)
        d->pollFds.push_back({d->epollFd, POLLIN, 0});
    for (int i = 0; i < glibCount; ++i)
        d->pollFds.push_back({d->glibFds[size_t(i)].fd, short(d->glibFds[size_t(i)].events), 0});

    int events = 0;
    const int rc = ::ppoll(d->pollFds.data(), d->pollFds.size(), waitForever ? nullptr : &wait, nullptr);
    if (rc < 0 && errno != EINTR)
        qWarning("EpollEventDispatcher: ppoll: %s", std::strerror(errno));
    if (rc > 0 && (d->pollFds[0].revents & POLLIN)) {
        d->DrainWake();
        ++events;
    }

    // Collect the ready notifiers before any user code runs (it may nest a loop).
    if (includeNotifiers && rc > 0 && (d->pollFds[1].revents & POLLIN)) {
        int ready;
        while ((ready = ::epoll_wait(d->epollFd, d->ready.data(), int(d->ready.size()), 0)) < 0 && errno == EINTR) {
        }
        for (int i = 0; i < ready; ++i) {
            const epoll_event& ev = d->ready[size_t(i)];
            auto it = d->watches.find(ev.data.fd);
            if (it == d->watches.end())
                continue;
            QSocketNotifier* const* n = it->second.notifiers;
            if (ev.events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                d->MarkPending(n[QSocketNotifier::Read]);
            if (ev.events & (EPOLLOUT | EPOLLERR))
                d->MarkPending(n[QSocketNotifier::Write]);
            if (ev.events & EPOLLPRI)
                d->MarkPending(n[QSocketNotifier::Exception]);
        }
    }
    if (includeNotifiers) {
        for (int fd : d->unpollable) {
            const Private::Watch& watch = d->watches[fd];
            d->MarkPending(watch.notifiers[QSocketNotifier::Read]);
            d->MarkPending(watch.notifiers[QSocketNotifier::Write]);
        }
    }

    if (glibOwned) {
        const size_t first = d->pollFds.size() - size_t(glibCount);
        for (int i = 0; i < glibCount; ++i)
            d->glibFds[size_t(i)].revents = rc > 0 ? d->pollFds[first + size_t(i)].revents : 0;
        if (g_main_context_check(d->glib, glibPriority, d->glibFds.data(), glibCount)) {
            g_main_context_dispatch(d->glib);
            ++events;
        }
        g_main_context_release(d->glib);
    }

    if (includeNotifiers)
        events += d->ActivateNotifiers();
    if (includeTimers)
        events += d->timers.activateTimers();
    return events > 0;
}

bool EpollEventDispatcher::hasPendingEvents()
{
    return qGlobalPostedEventsCount() > 0;
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier)
{
    const int fd = int(notifier->socket());
    const int type = int(notifier->type());
    if (fd < 0 || type < 0 || type > 2)
        return;
    Private::Watch& watch = d->watches[fd];
    if (watch.dirty && !watch.notifiers[0] && !watch.notifiers[1] && !watch.notifiers[2])
        watch.refilled = true;
    if (watch.notifiers[type] && watch.notifiers[type] != notifier)
        qWarning("EpollEventDispatcher: several socket notifiers of one type for descriptor %d", fd);
    watch.notifiers[type] = notifier;
    d->Touch(fd, watch);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier)
{
    const int fd = int(notifier->socket());
    const int type = int(notifier->type());
    if (d->pendingSet.erase(notifier)) {
        for (auto it = d->pending.begin(); it != d->pending.end(); ++it) {
            if (*it == notifier) {
                d->pending.erase(it);
                break;
            }
        }
    }
    auto it = d->watches.find(fd);
    if (it == d->watches.end() || type < 0 || type > 2 || it->second.notifiers[type] != notifier)
        return;
    it->second.notifiers[type] = nullptr;
    d->Touch(fd, it->second);
}

void EpollEventDispatcher::registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject* object)
{
    d->timers.registerTimer(timerId, interval, timerType, object);
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    return d->timers.unregisterTimer(timerId);
}

bool EpollEventDispatcher::unregisterTimers(QObject* object)
{
    return d->timers.unregisterTimers(object);
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject* object) const
{
    return d->timers.registeredTimers(object);
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    return d->timers.timerRemainingTime(timerId);
}

void EpollEventDispatcher::wakeUp()
{
    // One write per sleep is enough; the loop clears the flag before it reads the posted events.
    if (!d->wakePending.exchange(true)) {
        const std::uint64_t one = 1;
        while (::write(d->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

void EpollEventDispatcher::interrupt()
{
    d->interrupted.store(true);
    wakeUp();
}

void EpollEventDispatcher::flush() {}
