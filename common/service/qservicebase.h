#pragma once

#include "service/qservicecontroller.h"

#include <QByteArrayList>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <vector>

// A program that installs, uninstalls and runs itself as a systemd service.
// exec() with "-i" installs, with "-u" uninstalls, with no argument runs the service:
// createApplication, start, executeApplication, and stop once SIGTERM (systemd's stop)
// has ended the event loop.
class QServiceBase
{
    Q_DISABLE_COPY(QServiceBase)
public:
    enum ServiceFlag {
        Default = 0x0,
        // systemd stops every running service at shutdown; the flag is kept for the callers.
        NeedsStopOnShutdown = 0x1
    };
    Q_DECLARE_FLAGS(ServiceFlags, ServiceFlag)

    QServiceBase(int argc, char** argv, const QString& name);
    virtual ~QServiceBase();

    QString serviceName() const { return m_name; }
    QString serviceDescription() const { return m_description; }
    void setServiceDescription(const QString& description) { m_description = description; }
    ServiceFlags serviceFlags() const { return m_flags; }
    void setServiceFlags(ServiceFlags flags) { m_flags = flags; }
    QServiceController::StartupType startupType() const { return m_startupType; }
    void setStartupType(QServiceController::StartupType type) { m_startupType = type; }
    // Installed with a socket unit that holds these TCP listeners ("address:port").
    void setListenStreams(const QStringList& streams) { m_listenStreams = streams; }

    // The result of the installation, the uninstallation or the run.
    int exec();

protected:
    virtual void createApplication(int& argc, char** argv) = 0;
    virtual int executeApplication() = 0;
    virtual void start() = 0;
    virtual void stop() {}
    // systemd has no pause, resume or custom commands; kept for services that want them later.
    virtual void pause() {}
    virtual void resume() {}
    virtual void processCommand(int code) { Q_UNUSED(code) }

private:
    int install();
    int uninstall();
    int run();

    QString m_name;
    QString m_description;
    ServiceFlags m_flags = Default;
    QServiceController::StartupType m_startupType = QServiceController::ManualStartup;
    QStringList m_listenStreams;
    QByteArrayList m_arguments;
    std::vector<char*> m_argv;
    int m_argc = 0; // outlives the application object, which keeps a reference to it
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QServiceBase::ServiceFlags)
