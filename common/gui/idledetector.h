#pragma once

#include <QEvent>
#include <QObject>
#include <QSet>

class QTimer;

// Reports operator inactivity: installed as the application's event filter, every mouse,
// key and wheel event restarts a repeating timer; each expiry emits userInactive().
class IdleDetector : public QObject
{
    Q_OBJECT
public:
    explicit IdleDetector(QObject* parent = nullptr);

    // Inactivity time in milliseconds; 0 or less switches detection off.
    QTimer* timer = nullptr;
    int interval = 0;

    // Stops the timer when off, otherwise starts it afresh with the interval.
    void restart();
    // Sets the interval from minutes (computed in 64 bits and clamped to the timer's range)
    // and restarts.
    void setInactivityMinutes(qint64 minutes);
    static int intervalFromMinutes(qint64 minutes);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void userInactive();

private slots:
    void timer_timeout();

private:
    QSet<int> m_activityTypes;
};
