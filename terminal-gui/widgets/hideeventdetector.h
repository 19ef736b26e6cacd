#pragma once

#include <QEvent>
#include <QObject>

// Event filter that reports hide events of the objects it watches; the events go on unchanged.
class HideEventDetector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            emit hideEventDetected(watched);
        return QObject::eventFilter(watched, event);
    }

signals:
    void hideEventDetected(QObject* watched);
};
