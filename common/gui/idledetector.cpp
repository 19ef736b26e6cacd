/*
 * Any watched input event pushes a timer's expiry a full interval ahead, so the inactivity signal
 * comes only after a quiet stretch, and again after each further interval. The minutes setting
 * feeds the interval, and zero keeps the timer stopped.
 */
#include "gui/idledetector.h"

#include <QTimer>

#include <climits>

IdleDetector::IdleDetector(QObject* parent)
    : QObject(parent)
    , timer(new QTimer(this))
    , m_activityTypes{QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                      QEvent::MouseMove, QEvent::KeyPress, QEvent::KeyRelease, QEvent::Wheel,
                      QEvent::GraphicsSceneMouseMove, QEvent::GraphicsSceneMousePress,
                      QEvent::GraphicsSceneMouseRelease, QEvent::GraphicsSceneMouseDoubleClick,
                      QEvent::GraphicsSceneWheel}
{
    connect(timer, &QTimer::timeout, this, &IdleDetector::timer_timeout);
    restart();
}

void IdleDetector::restart()
{
    if (interval <= 0)
        timer->stop();
    else
        timer->start(interval);
}

int IdleDetector::intervalFromMinutes(qint64 minutes)
{
    // minutes x 60000 overflows an int from about 35792 minutes on; a large setting means
    // "a very long time", never "off".
    if (minutes <= 0)
        return 0;
    // The limit is 35791: that many minutes gives 2147460000 ms, which still fits, while 35792
    // yields INT_MAX.
    if (minutes > qint64(INT_MAX) / 60000)
        return INT_MAX;
    return int(minutes * 60000);
}

void IdleDetector::setInactivityMinutes(qint64 minutes)
{
    interval = intervalFromMinutes(minutes);
    restart();
}

bool IdleDetector::eventFilter(QObject* watched, QEvent* event)
{
    // Without the interval check, input would start a timer that is switched off.
    if (interval > 0 && m_activityTypes.contains(event->type()))
        timer->start(interval);
    // The base filter returns false, so the watched object still receives its input.
    return QObject::eventFilter(watched, event);
}

void IdleDetector::timer_timeout()
{
    emit userInactive();
}
