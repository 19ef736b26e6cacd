#pragma once

#include <QString>
#include <QStringList>

// The systemd unit of a service: its name and file, and the systemctl calls made for it.
// ZEDI_SYSTEMD_UNIT_DIR and ZEDI_SYSTEMCTL point the unit folder and the systemctl program
// elsewhere (tests run against a temporary folder and a stand-in program).
class QSystemdUnit
{
public:
    explicit QSystemdUnit(const QString& serviceName);

    // "ZEDI Terminal server" -> "zedi-terminal-server.service".
    static QString UnitNameFor(const QString& serviceName);
    static QString UnitDirectory();
    static QString SystemctlProgram();
    // Absolute path of the running program; argv0 only when the system cannot tell.
    static QString ProgramPath(const QString& argv0);

    QString Name() const { return m_name; }
    QString FilePath() const;
    bool Exists() const;

    // The unit text: runs "<program> --service" and is wanted by the multi-user target.
    static QString UnitText(const QString& description, const QString& programPath);
    bool Write(const QString& description, const QString& programPath, QString* error) const;
    bool Remove(QString* error) const;

    // Runs systemctl with the arguments; its exit code, or -1 when it did not run to its end.
    static int Systemctl(const QStringList& arguments);

private:
    QString m_name;
};
