/*
 * Declares the QServiceBase subclass that owns the application and the processor of an installed
 * service.
 */
#pragma once

#include "service/qservicebase.h"
#include "service/serviceframe.h"

#include <QPointer>

class QCoreApplication;
class CMainThreadProcessorBase;

// Runs a service's main-thread processor as an installed system service.
class CServiceRunner : public QServiceBase
{
public:
    CServiceRunner(int argc, char** argv, const ServiceIdentity& identity, const ProcessorFactory& factory);
    ~CServiceRunner() override;

    QCoreApplication* Application() const { return m_application; }

protected:
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void processCommand(int code) override;
    void createApplication(int& argc, char** argv) override;
    int executeApplication() override;

private:
    // Held by value, since start() and stop() read them after the constructor has returned.
    ServiceIdentity m_identity;
    ProcessorFactory m_factory;
    QCoreApplication* m_application = nullptr;
    // Becomes null by itself if the application, its parent, deletes the processor first.
    QPointer<CMainThreadProcessorBase> m_processor;
};
