#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QSocketNotifier;

// Work that the mixer and the RTP receive thread hand to the main thread. Qt's posted-event
// queue takes a lock the main thread holds while it works its queue; a real-time thread
// waiting on it waits for a preempted main thread. Here the list has a priority-inheriting
// lock and the main thread is woken through an eventfd. Created on first use and moved to
// the main thread; lives until the process ends.
class CRtpMainThreadQueue : public QObject
{
    Q_OBJECT
public:
    static CRtpMainThreadQueue& Instance();

    // Any thread: runs work on the main thread unless the receiver is gone by then.
    void Post(QObject* receiver, std::function<void()> work);

private:
    struct Item
    {
        QPointer<QObject> receiver;
        std::function<void()> work;
    };

    CRtpMainThreadQueue();
    void RunQueued();

    int m_eventFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    CPriorityInheritanceMutex m_mutex;
    std::vector<Item> m_items;
};
