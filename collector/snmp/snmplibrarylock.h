#pragma once

#include <QRecursiveMutex>

// net-snmp's traditional API keeps its sessions, request ids and settings in globals without
// locks of its own (Debian builds it without its reentrant option). The collector uses it from
// two threads: the monitoring thread polls, the thread that serves peers decodes traps and
// sends the collector's status traps. Every use of the library takes this lock; the library
// calls back into the caller from inside a read, under the lock, so it is recursive.
class SnmpLibraryLock
{
public:
    SnmpLibraryLock() { mutex().lock(); }
    ~SnmpLibraryLock() { mutex().unlock(); }
    SnmpLibraryLock(const SnmpLibraryLock&) = delete;
    SnmpLibraryLock& operator=(const SnmpLibraryLock&) = delete;

private:
    static QRecursiveMutex& mutex()
    {
        // Never destroyed: exit handlers may still use the library.
        static auto* m = new QRecursiveMutex;
        return *m;
    }
};
