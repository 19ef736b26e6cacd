/*
 * Carries work from other threads to the main thread through a locked list and an eventfd that
 * wakes the event loop. Post appends an item; RunQueued takes the whole list and runs it in
 * posting order.
 */
#include "callmanager/rtp/rtpmainthreadqueue.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

CRtpMainThreadQueue& CRtpMainThreadQueue::Instance()
{
    // Never destroyed: streams may post while the process exits.
    static CRtpMainThreadQueue* instance = new CRtpMainThreadQueue;
    return *instance;
}

CRtpMainThreadQueue::CRtpMainThreadQueue() : m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_eventFd >= 0) {
        m_notifier = new QSocketNotifier(m_eventFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CRtpMainThreadQueue::RunQueued);
    }
    // The notifier is a child of this object and moves with it, so RunQueued runs on the main
    // thread even when another thread made the first call.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

void CRtpMainThreadQueue::Post(QObject* receiver, std::function<void()> work)
{
    if (m_eventFd < 0) {
        QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
        return;
    }
    bool wake = false;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        // Only the first item of a batch writes to the eventfd; later ones are covered by the same
        // wake-up.
        wake = m_items.empty();
        m_items.push_back(Item{QPointer<QObject>(receiver), std::move(work)});
    }
    if (wake) {
        const quint64 one = 1;
        const ssize_t written = write(m_eventFd, &one, sizeof one);
        Q_UNUSED(written)
    }
}

void CRtpMainThreadQueue::RunQueued()
{
    quint64 count = 0;
    // The counter is cleared before the list is taken. The other way round, an item posted in
    // between would lose its wake-up and lie in the list, with later posts seeing it non-empty and
    // not waking either.
    const ssize_t got = read(m_eventFd, &count, sizeof count);
    Q_UNUSED(got)
    std::vector<Item> items;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        // The work runs outside the lock, so it may call Post itself.
        items.swap(m_items);
    }
    for (Item& item : items) {
        if (item.receiver)
            item.work();
    }
}
