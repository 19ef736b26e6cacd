#pragma once

#include <QEvent>
#include <QObject>

// Reports a watched object taking the keyboard focus; every event passes on.
class FocusChangeEventDetector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            emit eventDetected(watched);
        return QObject::eventFilter(watched, event);
    }

signals:
    void eventDetected(QObject* obj);
};
