#pragma once

#include "service/qsystemdunit.h"

#include <QString>

// Asks systemd about an installed service and starts or stops it.
class QServiceController
{
public:
    enum StartupType { AutoStartup = 0, ManualStartup };

    explicit QServiceController(const QString& name);

    QString serviceName() const { return m_serviceName; }
    // The unit file exists.
    bool isInstalled() const;
    // systemd reports the unit active.
    bool isRunning() const;
    bool start();
    bool stop();

private:
    QString m_serviceName;
    QSystemdUnit m_unit;
};
