#include "idledetector.h"

#include <QEvent>

IdleDetector::IdleDetector(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleDetector::userInactive);
}

void IdleDetector::setInterval(int ms)
{
    m_timer.stop();
    if (ms > 0) {
        m_timer.setInterval(ms);
        m_timer.start();
    }
}

bool IdleDetector::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        if (m_timer.interval() > 0 && m_timer.isActive())
            m_timer.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
