#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>

#include "alarm/alarmboard.h"

// The alarm board as seen from one thread: tells the texts of the raised alarms, in the order
// raised, on the thread that made it, whenever an alarm is raised, renewed or cleared. What
// changes within SettleMs is told once: a component that raises and clears at once (a socket
// that fails and is given up for a new one at the same moment) sends nobody a trap.
class AlarmWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int SettleMs = 200;

    explicit AlarmWatcher(QObject* parent = nullptr);
    ~AlarmWatcher() override;

    // The texts last told.
    QStringList Texts() const;

signals:
    // Also once after the start when alarms were raised before it.
    void Changed(QStringList texts);

private:
    void Settle();

    int m_subscription = 0;
    QTimer m_settle;
    std::atomic<bool> m_posted{false};
    QList<AlarmBoard::Entry> m_told;
};
