#pragma once

#include <QDeadlineTimer>

#include <pthread.h>
#include <time.h>

// A lock shared by a real-time media thread (the mixer, an RTP receiver) and an ordinary one:
// while the ordinary thread holds it, it runs at the waiting thread's priority, so a busy host
// cannot hold the media thread behind a preempted holder. Meets BasicLockable (std::lock_guard).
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
    pthread_mutex_t* Native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// A condition waited on with a CPriorityInheritanceMutex held, on the monotonic clock.
class CPriorityInheritanceCondition
{
public:
    CPriorityInheritanceCondition()
    {
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&m_condition, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    ~CPriorityInheritanceCondition() { pthread_cond_destroy(&m_condition); }

    CPriorityInheritanceCondition(const CPriorityInheritanceCondition&) = delete;
    CPriorityInheritanceCondition& operator=(const CPriorityInheritanceCondition&) = delete;

    // The mutex is held by the caller; returns on a wake, the deadline or spuriously.
    void Wait(CPriorityInheritanceMutex& mutex, const QDeadlineTimer& deadline)
    {
        if (deadline.isForever()) {
            pthread_cond_wait(&m_condition, mutex.Native());
            return;
        }
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const qint64 ns = until.tv_nsec + qMax<qint64>(0, deadline.remainingTimeNSecs());
        until.tv_sec += time_t(ns / 1000000000LL);
        until.tv_nsec = long(ns % 1000000000LL);
        pthread_cond_timedwait(&m_condition, mutex.Native(), &until);
    }
    void WakeAll() { pthread_cond_broadcast(&m_condition); }

private:
    pthread_cond_t m_condition;
};
