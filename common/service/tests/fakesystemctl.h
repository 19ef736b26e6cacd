#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for systemctl in a temporary folder: records every call, keeps the active state of
// the units in a marker file and fails a verb on request. Beside it, the folder that takes the
// unit files, so that nothing reaches the real system's services.
class FakeSystemctl
{
public:
    FakeSystemctl()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("units"));
        QDir(m_dir.path()).mkdir(QStringLiteral("sysctl.d"));
        QFile script(Program());
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "d=$(dirname \"$0\")\n"
                         "echo \"$*\" >> \"$d/calls\"\n"
                         "[ -e \"$d/fail-$1\" ] && exit 1\n"
                         "case \"$1\" in\n"
                         "  is-active) [ -e \"$d/active\" ] && exit 0; exit 3 ;;\n"
                         "  start) touch \"$d/active\" ;;\n"
                         "  stop) rm -f \"$d/active\" ;;\n"
                         "esac\n"
                         "exit 0\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    bool IsValid() const { return m_dir.isValid() && QFile::exists(Program()); }
    QString Program() const { return m_dir.filePath(QStringLiteral("systemctl")); }
    QString UnitDirectory() const { return m_dir.filePath(QStringLiteral("units")); }
    QString SysctlDirectory() const { return m_dir.filePath(QStringLiteral("sysctl.d")); }

    // Every call so far, one line of arguments each; cleared by reading.
    QStringList TakeCalls()
    {
        QFile file(m_dir.filePath(QStringLiteral("calls")));
        QStringList calls;
        if (file.open(QIODevice::ReadOnly))
            calls = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        file.remove();
        return calls;
    }

    bool IsActive() const { return QFile::exists(m_dir.filePath(QStringLiteral("active"))); }
    void SetActive(bool active) { SetMarker(QStringLiteral("active"), active); }
    void SetFailing(const QString& verb, bool failing) { SetMarker(QStringLiteral("fail-") + verb, failing); }

    // Points this process (the unit layer reads the variables at each call) at the fake.
    void Apply() const
    {
        qputenv("ZEDI_SYSTEMCTL", Program().toLocal8Bit());
        qputenv("ZEDI_SYSTEMD_UNIT_DIR", UnitDirectory().toLocal8Bit());
        qputenv("ZEDI_SYSCTL_DIR", SysctlDirectory().toLocal8Bit());
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEDI_SYSTEMCTL"), Program());
        env.insert(QStringLiteral("ZEDI_SYSTEMD_UNIT_DIR"), UnitDirectory());
        env.insert(QStringLiteral("ZEDI_SYSCTL_DIR"), SysctlDirectory());
        return env;
    }

private:
    void SetMarker(const QString& name, bool present)
    {
        QFile marker(m_dir.filePath(name));
        if (present) {
            if (marker.open(QIODevice::WriteOnly))
                marker.close();
        } else {
            marker.remove();
        }
    }

    QTemporaryDir m_dir;
};
