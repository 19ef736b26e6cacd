#pragma once

#include "service/signalhandler.h"

#include <QPointer>

class QCoreApplication;

// The app-mode signal bridge: the first handled signal while the event loop may run posts one
// stop event (type 1000) to the main-thread processor; every later signal posts nothing.
class CZediApplication : public SignalHandler
{
    Q_OBJECT
public:
    explicit CZediApplication(int mask, QObject* parent = nullptr);

    // Set while the event loop may run, cleared when it has ended.
    void SetApplication(QCoreApplication* application);
    QCoreApplication* Application() const { return m_application; }
    // Receiver of the stop event.
    void SetProcessor(QObject* processor) { m_processor = processor; }
    bool StopPosted() const { return m_stopPosted; }

    bool OnSignal(int signal) override;

private:
    QPointer<QCoreApplication> m_application;
    QPointer<QObject> m_processor;
    bool m_stopPosted = false;
};
