#include "service/qservicecontroller.h"

QServiceController::QServiceController(const QString& name)
    : m_serviceName(name)
    , m_unit(name)
{
}

bool QServiceController::isInstalled() const
{
    return m_unit.Exists();
}

bool QServiceController::isRunning() const
{
    return isInstalled()
        && QSystemdUnit::Systemctl({QStringLiteral("is-active"), QStringLiteral("--quiet"), m_unit.Name()}) == 0;
}

bool QServiceController::start()
{
    return isInstalled() && QSystemdUnit::Systemctl({QStringLiteral("start"), m_unit.Name()}) == 0;
}

bool QServiceController::stop()
{
    // The socket first: a connection to it would start the service again.
    QStringList units{m_unit.Name()};
    if (m_unit.SocketExists())
        units.prepend(m_unit.SocketName());
    return isInstalled() && QSystemdUnit::Systemctl(QStringList{QStringLiteral("stop")} + units) == 0;
}
