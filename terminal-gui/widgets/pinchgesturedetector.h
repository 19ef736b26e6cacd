#pragma once

#include <QGestureEvent>
#include <QObject>

// Event filter that reports the state of pinch gestures on the objects it watches; the events
// go on unchanged.
class PinchGestureDetector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Gesture) {
            if (QGesture* pinch = static_cast<QGestureEvent*>(event)->gesture(Qt::PinchGesture))
                emit gestureDetected(pinch->state());
        }
        return QObject::eventFilter(watched, event);
    }

signals:
    void gestureDetected(Qt::GestureState state);
};
