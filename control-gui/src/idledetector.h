#pragma once

#include <QObject>
#include <QTimer>

// User-inactivity detector: as an application-wide event filter every input event restarts its
// timer; userInactive() is emitted when the timer runs out. An interval of 0 stops it.
class IdleDetector : public QObject
{
    Q_OBJECT
public:
    explicit IdleDetector(QObject* parent = nullptr);
    void setInterval(int ms);
    int interval() const { return m_timer.interval(); }
    bool isActive() const { return m_timer.isActive(); }

signals:
    void userInactive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_timer;
};
