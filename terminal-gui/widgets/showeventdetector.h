#pragma once

#include <QEvent>
#include <QObject>

// Event filter that reports show events of the objects it watches; the events go on unchanged.
class ShowEventDetector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            emit showEventDetected(watched);
        return QObject::eventFilter(watched, event);
    }

signals:
    void showEventDetected(QObject* watched);
};
