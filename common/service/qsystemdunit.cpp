#include "service/qsystemdunit.h"

#include "log/onepassargs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include "files/savefilecommit.h"

namespace {

// systemd reads "%" as a specifier and a line break as the end of the setting.
QString EscapeUnitValue(QString text)
{
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// One quoted word of a command line, so that blanks and quotes in the path stay part of it.
QString QuoteExecWord(const QString& word)
{
    QString quoted = EscapeUnitValue(word);
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WriteUnitFile(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !CommitSaveFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // systemd runs what the unit names as root: only root may change it, whatever the umask.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace

QSystemdUnit::QSystemdUnit(const QString& serviceName)
    : m_name(UnitNameFor(serviceName))
{
}

QString QSystemdUnit::UnitNameFor(const QString& serviceName)
{
    static const QRegularExpression notAllowed(QStringLiteral("[^a-z0-9]+"));
    QString base = serviceName.toLower().replace(notAllowed, QStringLiteral("-"));
    while (base.startsWith(QLatin1Char('-')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('-')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("zedi-service");
    return base + QStringLiteral(".service");
}

QString QSystemdUnit::UnitDirectory()
{
    const QString dir = qEnvironmentVariable("ZEDI_SYSTEMD_UNIT_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/systemd/system") : dir;
}

QString QSystemdUnit::SystemctlProgram()
{
    const QString program = qEnvironmentVariable("ZEDI_SYSTEMCTL");
    return program.isEmpty() ? QStringLiteral("systemctl") : program;
}

QString QSystemdUnit::ProgramPath(const QString& argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QFileInfo(argv0).absoluteFilePath() : self;
}

QString QSystemdUnit::FilePath() const
{
    return UnitDirectory() + QLatin1Char('/') + m_name;
}

bool QSystemdUnit::Exists() const
{
    return QFileInfo(FilePath()).isFile();
}

QString QSystemdUnit::UnitText(const QString& description, const QString& programPath, const QString& socketName)
{
    // The socket's listeners are held across restarts; the service is given them at its start.
    const QString socket = socketName.isEmpty()
        ? QString()
        : QStringLiteral("Requires=%1\nAfter=%1\n").arg(EscapeUnitValue(socketName));
    const QString sockets = socketName.isEmpty() ? QString()
                                                 : QStringLiteral("Sockets=%1\n").arg(EscapeUnitValue(socketName));
    return OnePass(QStringLiteral("[Unit]\n"
                                  "Description=%1\n"
                                  "After=network.target\n"
                                  "%6"
                                  // A position's service never stays down: no limit on starts.
                                  "StartLimitIntervalSec=0\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=simple\n"
                                  "EnvironmentFile=-%4\n"
                                  // Its ports out of the ephemeral range before it binds them ("-": a
                                  // host without sysctl still starts the service).
                                  "ExecStartPre=-/usr/sbin/sysctl -q -p %3\n"
                                  "ExecStart=%2 --service\n"
                                  "%7"
                                  "KillSignal=SIGTERM\n"
                                  // A restart ordered over P1, an address change or a crash: back at once.
                                  "Restart=always\n"
                                  "RestartSec=%5\n"
                                  // Room for every peer a server must serve: running out of descriptors
                                  // stops accepting.
                                  "LimitNOFILE=65536\n"
                                  "\n"
                                  "[Install]\n"
                                  "WantedBy=multi-user.target\n"),
                   EscapeUnitValue(description), QuoteExecWord(programPath), QuoteExecWord(ReservedPortsFile()),
                   EscapeUnitValue(EnvironmentFile()), RestartSeconds, socket, sockets);
}

QString QSystemdUnit::SocketName() const
{
    return m_name.left(m_name.size() - int(qstrlen(".service"))) + QStringLiteral(".socket");
}

QString QSystemdUnit::SocketFilePath() const
{
    return UnitDirectory() + QLatin1Char('/') + SocketName();
}

bool QSystemdUnit::SocketExists() const
{
    return QFileInfo(SocketFilePath()).isFile();
}

QString QSystemdUnit::SocketText(const QString& description, const QStringList& streams, const QString& serviceName)
{
    QString listen;
    for (const QString& stream : streams)
        listen += QStringLiteral("ListenStream=%1\n").arg(EscapeUnitValue(stream));
    return QStringLiteral("[Unit]\n"
                          "Description=%1 listening sockets\n"
                          "\n"
                          "[Socket]\n"
                          "%2"
                          // An address that comes later (a link-local one) is bound all the same.
                          "FreeBind=true\n"
                          "Backlog=4096\n"
                          "Service=%3\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=sockets.target\n")
        .arg(EscapeUnitValue(description), listen, EscapeUnitValue(serviceName));
}

bool QSystemdUnit::WriteSocket(const QString& description, const QStringList& streams, QString* error) const
{
    return WriteUnitFile(SocketFilePath(), SocketText(description, streams, m_name), error);
}

bool QSystemdUnit::RemoveSocket(QString* error) const
{
    QFile file(SocketFilePath());
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString QSystemdUnit::ReservedPorts()
{
    // P1 37000, P2 37001, the control GUI's local test server 37004, P7 37010 and the
    // terminal's transfer ports from 37500, P3 39001, the snmpd bridge 39039, the control
    // GUI's SNMP responder 39041, P7 announcements 50000 and 50001, the automation link 53700.
    return QStringLiteral("37000-37010,37500-37599,39001,39039,39041,50000-50001,53700");
}

QString QSystemdUnit::SysctlDirectory()
{
    const QString dir = qEnvironmentVariable("ZEDI_SYSCTL_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/sysctl.d") : dir;
}

QString QSystemdUnit::ReservedPortsFile()
{
    return SysctlDirectory() + QStringLiteral("/60-zedi-reserved-ports.conf");
}

QString QSystemdUnit::ReservedPortsText()
{
    return QStringLiteral("# Written by the ZEDI services' --install. The ports their servers listen on, kept out of\n"
                          "# the range the kernel picks a dial's own port from: a dial to a stopped server could\n"
                          "# otherwise connect to itself and hold the port. A site that reserves ports of its\n"
                          "# own adds them to this line.\n"
                          "net.ipv4.ip_local_reserved_ports = %1\n")
        .arg(ReservedPorts());
}

bool QSystemdUnit::WriteReservedPorts(QString* error)
{
    QSaveFile file(ReservedPortsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(ReservedPortsText().toUtf8()) < 0
        || !CommitSaveFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QFile::setPermissions(ReservedPortsFile(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

void QSystemdUnit::RemoveReservedPortsIfUnused()
{
    // The system's units are named after "ZEDI ..." services.
    if (!QDir(UnitDirectory()).entryList({QStringLiteral("zedi-*.service")}, QDir::Files).isEmpty())
        return;
    QFile::remove(ReservedPortsFile());
}

bool QSystemdUnit::Write(const QString& description, const QString& programPath, QString* error, bool withSocket) const
{
    return WriteUnitFile(FilePath(), UnitText(description, programPath, withSocket ? SocketName() : QString()), error);
}

bool QSystemdUnit::Remove(QString* error) const
{
    QFile file(FilePath());
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

int QSystemdUnit::Systemctl(const QStringList& arguments)
{
    QProcess process;
    // systemctl's own complaints reach the operator unchanged.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(SystemctlProgram(), arguments);
    if (!process.waitForStarted()) {
        qWarning().noquote() << QStringLiteral("Cannot run %1: %2").arg(SystemctlProgram(), process.errorString());
        return -1;
    }
    // Start and stop wait for the unit's job; systemd bounds those with its own timeouts.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
