#pragma once

#include <QString>
#include <QStringList>

// The systemd unit of a service: its name and file, and the systemctl calls made for it; and
// the sysctl file installed with the services that keeps their ports out of the kernel's
// ephemeral range. ZEDI_SYSTEMD_UNIT_DIR, ZEDI_SYSCTL_DIR and ZEDI_SYSTEMCTL point the unit
// folder, the sysctl folder and the systemctl program elsewhere (tests run against temporary
// folders and a stand-in program).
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

    // The unit text: runs "<program> --service", started again whenever it ends (a restart
    // ordered over P1 ends it with 0), and wanted by the multi-user target; with a socket unit,
    // given its listening sockets.
    static QString UnitText(const QString& description, const QString& programPath, const QString& socketName = QString());
    // The socket unit beside the service ("zedi-terminal-server.socket"): systemd listens on the
    // streams ("address:port") and hands the sockets to the service at each start, holding them
    // while it is down, so that no other account binds the port meanwhile.
    QString SocketName() const;
    QString SocketFilePath() const;
    bool SocketExists() const;
    static QString SocketText(const QString& description, const QStringList& streams, const QString& serviceName);
    bool WriteSocket(const QString& description, const QStringList& streams, QString* error) const;
    bool RemoveSocket(QString* error) const;
    // Seconds systemd waits before it starts an ended service again.
    static constexpr int RestartSeconds = 1;
    // The environment a site gives the services (reserved hosts, accounts, networks): a file
    // only root may write.
    static QString EnvironmentFile() { return QStringLiteral("/etc/default/zedi"); }

    // The fixed ports of the system's listeners that lie in Linux's default ephemeral range
    // (32768-60999): a dial from this host must never take one as its own port.
    static QString ReservedPorts();
    static QString SysctlDirectory();
    static QString ReservedPortsFile();
    static QString ReservedPortsText();
    static bool WriteReservedPorts(QString* error);
    // Removed with the last of the system's units in the unit folder.
    static void RemoveReservedPortsIfUnused();
    bool Write(const QString& description, const QString& programPath, QString* error, bool withSocket = false) const;
    bool Remove(QString* error) const;

    // Runs systemctl with the arguments; its exit code, or -1 when it did not run to its end.
    static int Systemctl(const QStringList& arguments);

private:
    QString m_name;
};
