#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// The contract between the service frame and a service's top object on the main thread:
// Start, Stop(code) once each, and the posted stop event (type 1000) that ends the event loop.
class CMainThreadProcessorBase : public QObject
{
    Q_OBJECT
public:
    static constexpr int StopEventType = 1000;

    explicit CMainThreadProcessorBase(QObject* parent = nullptr) : QObject(parent) {}

    virtual void Start() = 0;
    virtual void Stop(int res) = 0;

public slots:
    // Posts the stop event, so that whoever asks finishes its own work first.
    void intStop() { QCoreApplication::postEvent(this, new QEvent(QEvent::Type(StopEventType))); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(StopEventType)) {
            QCoreApplication::exit(0);
            return true;
        }
        return QObject::event(e);
    }
};
