#pragma once

// Waiting in benchmarks without a spinning thread: QCoreApplication::processEvents with a
// time limit drops WaitForMoreEvents and runs in a busy loop, which takes a core from what is
// measured.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace TestSupport {

// Runs the event loop until done() holds or timeoutMs has passed; true when it holds. The thread
// sleeps while nothing happens: every event wakes it for a look, and a 10 ms tick catches what
// other threads change without an event.
inline bool WaitInEventLoop(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace TestSupport
