#include "service/qservicebase.h"

#include "service/signalhandler.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// systemd stops a service with SIGTERM: end the event loop so that the service stops in order.
class ServiceStopSignal : public SignalHandler
{
public:
    ServiceStopSignal() : SignalHandler(SigTerm) {}

    bool OnSignal(int signal) override
    {
        if (signal != SigTerm)
            return false;
        QCoreApplication::exit(0);
        return true;
    }
};

} // namespace

QServiceBase::QServiceBase(int argc, char** argv, const QString& name)
    : m_name(name)
{
    for (int i = 0; i < argc; ++i)
        m_arguments.append(QByteArray(argv[i]));
    for (QByteArray& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    m_argc = argc;
}

QServiceBase::~QServiceBase() = default;

int QServiceBase::exec()
{
    if (m_arguments.size() <= 1)
        return run();
    const QByteArray& option = m_arguments.at(1);
    if (option == "-i")
        return install();
    if (option == "-u")
        return uninstall();
    qWarning().noquote() << "Unknown service option" << QString::fromLocal8Bit(option);
    return -1;
}

int QServiceBase::install()
{
    const QSystemdUnit unit(m_name);
    const QString program = QSystemdUnit::ProgramPath(m_arguments.isEmpty() ? QString()
                                                      : QString::fromLocal8Bit(m_arguments.first()));
    QString error;
    // The service manager's socket holds the ports across the service's restarts: no other
    // account can take one while the service is down. Without listeners, no socket unit.
    unit.RemoveSocket(nullptr);
    if (!m_listenStreams.isEmpty() && !unit.WriteSocket(m_description, m_listenStreams, &error)) {
        qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(unit.SocketFilePath(), error);
        return 1;
    }
    if (!unit.Write(m_description, program, &error, !m_listenStreams.isEmpty())) {
        qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(unit.FilePath(), error);
        unit.RemoveSocket(nullptr);
        return 1;
    }
    // The services' ports kept out of the ephemeral range, at every boot and before each start.
    if (!QSystemdUnit::WriteReservedPorts(&error))
        qWarning().noquote() << QStringLiteral("Cannot write %1: %2 (the ports stay in the ephemeral range)")
                                    .arg(QSystemdUnit::ReservedPortsFile(), error);
    bool ok = QSystemdUnit::Systemctl({QStringLiteral("daemon-reload")}) == 0;
    if (ok && m_startupType == QServiceController::AutoStartup) {
        QStringList units{unit.Name()};
        if (unit.SocketExists())
            units.prepend(unit.SocketName());
        ok = QSystemdUnit::Systemctl(QStringList{QStringLiteral("enable")} + units) == 0;
    }
    if (!ok) {
        // Leave no half-installed service behind.
        qWarning().noquote() << "Cannot install service" << m_name;
        unit.Remove(nullptr);
        unit.RemoveSocket(nullptr);
        QSystemdUnit::Systemctl({QStringLiteral("daemon-reload")});
        return 1;
    }
    qInfo().noquote() << "Service" << m_name << "installed as" << unit.Name();
    return 0;
}

int QServiceBase::uninstall()
{
    const QSystemdUnit unit(m_name);
    if (!unit.Exists()) {
        qWarning().noquote() << "Service" << m_name << "is not installed";
        return 1;
    }
    QStringList units{unit.Name()};
    if (unit.SocketExists())
        units.prepend(unit.SocketName());
    if (QSystemdUnit::Systemctl(QStringList{QStringLiteral("disable")} + units) != 0) {
        qWarning().noquote() << "Cannot disable service" << m_name;
        return 1;
    }
    QString error;
    if (!unit.Remove(&error)) {
        qWarning().noquote() << QStringLiteral("Cannot remove %1: %2").arg(unit.FilePath(), error);
        return 1;
    }
    if (unit.SocketExists() && !unit.RemoveSocket(&error))
        qWarning().noquote() << QStringLiteral("Cannot remove %1: %2").arg(unit.SocketFilePath(), error);
    QSystemdUnit::RemoveReservedPortsIfUnused();
    if (QSystemdUnit::Systemctl({QStringLiteral("daemon-reload")}) != 0)
        qWarning("systemd did not reload its units; it forgets the removed service on its next reload");
    qInfo().noquote() << "Service" << m_name << "uninstalled";
    return 0;
}

int QServiceBase::run()
{
    createApplication(m_argc, m_argv.data());
    if (!QCoreApplication::instance()) {
        qWarning().noquote() << "Service" << m_name << "has no application object";
        return -1;
    }
    ServiceStopSignal stopSignal;
    start();
    const int code = executeApplication();
    stop();
    return code;
}
