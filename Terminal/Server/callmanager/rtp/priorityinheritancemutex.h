#pragma once

#include <pthread.h>

// A lock shared by a real-time media thread and the main thread: while the main thread holds
// it, it runs at the waiting thread's priority, so a busy host cannot hold the media thread
// behind a preempted main thread. Meets BasicLockable (std::lock_guard).
class CPriorityInheritanceMutex
{
public:
    CPriorityInheritanceMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~CPriorityInheritanceMutex() { pthread_mutex_destroy(&m_mutex); }

    CPriorityInheritanceMutex(const CPriorityInheritanceMutex&) = delete;
    CPriorityInheritanceMutex& operator=(const CPriorityInheritanceMutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
