#pragma once

#include <QAbstractEventDispatcher>

#include <memory>

// An event dispatcher whose work per wake-up follows the number of ready sockets, not the
// number of watched ones: socket notifiers live in a level-triggered epoll set, wake-ups come
// through an eventfd, timers keep Qt's own semantics (precise, coarse, very coarse). Qt's
// default dispatchers rebuild and poll an array of every notifier on each wake-up, which
// makes thousands of idle connections cost the thread most of a core.
//
// With serveGlib the thread's default GLib main context is iterated in the same wait, so
// libraries that attach GLib sources (the SIP stack) keep running without a polling timer.
class EpollEventDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT
public:
    explicit EpollEventDispatcher(bool serveGlib = false, QObject* parent = nullptr);
    ~EpollEventDispatcher() override;

    // Installs the dispatcher for the main thread; call before the application object exists.
    // ZEDI_EVENT_DISPATCHER=qt keeps Qt's default dispatcher. True when installed.
    static bool InstallForMainThread();
    // True when the dispatcher also runs the GLib default main context.
    static bool ServesGlib(const QAbstractEventDispatcher* dispatcher);

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;

    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;
    void flush() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
