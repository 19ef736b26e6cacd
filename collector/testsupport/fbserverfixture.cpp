// Starts and stops a private Firebird server for the tests of one CTest run:
//   zedi-fbserver-fixture start <folder>   server on a free port of 127.0.0.1, own security
//                                          database with a fresh SYSDBA password, own locks
//   zedi-fbserver-fixture stop <folder>    stops it by its process id
// Where the server program is missing, start writes <folder>/skip.txt and succeeds, and the
// tests that need the server skip with that text.
#include <QCoreApplication>
#include "testsupport/freeports.h"
#include "testsupport/timeoutscale.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// start checks for both of these before using them, and a missing one leads to a skip, not an
// error.
const char* const ServerProgram = "/usr/sbin/firebird";
const char* const PackagedSecurityDb = "/var/lib/firebird/3.0/system/security3.fdb";

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Owner-only permissions matter here because server.ini, which goes through this function, holds
// the SYSDBA password.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Returning 0 makes the skipped start count as a success. The text in skip.txt is what
// serverInfoIn() later reports when it finds no server.ini.
int skip(const QDir& dir, const QString& reason)
{
    writeFile(dir.filePath(QStringLiteral("skip.txt")), reason.toUtf8());
    err() << "Firebird server fixture skipped: " << reason << "\n";
    return 0;
}

// As root (CI) a server that does not come up is an error; elsewhere the tests skip.
int failure(const QDir& dir, const QString& reason)
{
    if (::geteuid() != 0)
        return skip(dir, reason + QStringLiteral(" (not running as root)"));
    err() << reason << "\n";
    return 1;
}

// Signal 0 delivers nothing and only tests whether the process exists. EPERM also means that it
// exists, but belongs to another user. Ids of 0 and below are refused, because kill() would take
// them as process groups.
bool alive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Without a pid file there is nothing to stop and the result is still 0, so start can call this on
// a fresh folder.
int stop(const QDir& dir)
{
    QFile pidFile(dir.filePath(QStringLiteral("server.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    // Text that is not a number gives 0, and then no signal is sent.
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    pidFile.close();
    if (pid > 0 && alive(pid)) {
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer timer;
        timer.start();
        // The server runs detached and is not a child of this process, so its end can only be
        // polled. It gets 10 s (scaled) to shut down before SIGKILL.
        while (alive(pid) && timer.elapsed() < TestSupport::ScaledMs(10000))
            QThread::msleep(50);
        if (alive(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    pidFile.remove();
    // server.ini stands for a running server, so it goes away together with it.
    QFile::remove(dir.filePath(QStringLiteral("server.ini")));
    return 0;
}

// The steps build on each other: folders, configuration, password, server, and server.ini last. A
// test that finds server.ini can therefore rely on the port having accepted a connection.
int start(QDir dir)
{
    // This must come before the folder is removed: the pid file lies in it, and without that file
    // an earlier server would run on with nobody knowing its id.
    stop(dir);
    dir.removeRecursively();
    // mkpath also brings back the folder itself, which was just removed and which skip() needs for
    // its text.
    if (!QDir().mkpath(dir.filePath(QStringLiteral("lock"))) || !QDir().mkpath(dir.filePath(QStringLiteral("data")))) {
        err() << "cannot create " << dir.path() << "\n";
        return 1;
    }
    if (!QFileInfo(QString::fromLatin1(ServerProgram)).isExecutable())
        return skip(dir, QStringLiteral("the Firebird server program %1 is not installed").arg(QLatin1String(ServerProgram)));
    if (!QFileInfo::exists(QString::fromLatin1(PackagedSecurityDb)))
        return skip(dir, QStringLiteral("the packaged security database %1 is missing").arg(QLatin1String(PackagedSecurityDb)));

    // The password is set in this copy, so the packaged database stays as it is.
    const QString securityDb = dir.filePath(QStringLiteral("security3.fdb"));
    if (!QFile::copy(QString::fromLatin1(PackagedSecurityDb), securityDb)) {
        err() << "cannot copy the security database\n";
        return 1;
    }
    // QFile::copy takes over the permissions of the source, and isql-fb and the server must be
    // able to write to the copy.
    QFile(securityDb).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const quint16 port = FreeTcpPort();
    if (port == 0) {
        err() << "no free port\n";
        return 1;
    }

    // SecurityDatabase points the server at the private copy, so the password set below is the one
    // it checks.
    const QByteArray conf = QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                           "SecurityDatabase = %2\nServerMode = SuperClassic\n")
                                .arg(port).arg(securityDb).toUtf8();
    if (!writeFile(dir.filePath(QStringLiteral("firebird.conf")), conf)) {
        err() << "cannot write firebird.conf\n";
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Firebird looks for firebird.conf in the FIREBIRD folder, so isql-fb and the server both read
    // the file just written. The private lock folder keeps them apart from another Firebird on the
    // machine.
    env.insert(QStringLiteral("FIREBIRD"), dir.absolutePath());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.filePath(QStringLiteral("lock")));

    // 64 random bits in base 16 give at most 16 characters out of 0-9 and a-f, so the password
    // needs no escaping in the SQL text or in server.ini.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The database is given as a plain path without a host, so isql-fb opens the file itself. That
    // is why this works before the server runs and without a password.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), securityDb});
    if (!isql.waitForStarted(TestSupport::ScaledMs(10000))) {
        err() << "isql-fb did not start\n";
        return 1;
    }
    // The statement goes through standard input, which keeps the password out of the program
    // arguments. Closing the channel is the end of input that lets isql-fb finish.
    isql.write(QStringLiteral("CREATE OR ALTER USER SYSDBA PASSWORD '%1';\nCOMMIT;\n").arg(password).toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(TestSupport::ScaledMs(30000));
    const QByteArray isqlOutput = isql.readAll();
    // The merged output is searched too, so an error that isql-fb only prints still counts.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || isqlOutput.contains("failed"))
        return failure(dir, QStringLiteral("setting the SYSDBA password failed: ") + QString::fromLocal8Bit(isqlOutput));

    QProcess server;
    server.setProcessEnvironment(env);
    server.setProgram(QString::fromLatin1(ServerProgram));
    server.setWorkingDirectory(dir.absolutePath());
    server.setStandardOutputFile(dir.filePath(QStringLiteral("server.log")));
    // Both streams share one log file; Append keeps the second opening from emptying it.
    server.setStandardErrorFile(dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    qint64 pid = 0;
    if (!server.startDetached(&pid))
        return failure(dir, QStringLiteral("the server did not start"));
    // The id is written before the wait below, because stop() finds the server only through this
    // file when the wait fails.
    writeFile(dir.filePath(QStringLiteral("server.pid")), QByteArray::number(pid));

    QElapsedTimer timer;
    timer.start();
    bool listening = false;
    // The wait ends with the first accepted connection, at the time limit, or as soon as the
    // server process is gone.
    while (!listening && timer.elapsed() < TestSupport::ScaledMs(20000) && alive(pid)) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        listening = socket.waitForConnected(500);
        if (!listening)
            QThread::msleep(50);
    }
    if (!listening) {
        stop(dir);
        return failure(dir, QStringLiteral("the server does not listen on port %1").arg(port));
    }

    // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in the folder name is
    // not taken for a placeholder.
    const QByteArray ini = QStringLiteral("[server]\nport=%1\nuser=SYSDBA\npassword=%2\ndata=%3\n")
                               .arg(port).arg(password, dir.filePath(QStringLiteral("data"))).toUtf8();
    if (!writeFile(dir.filePath(QStringLiteral("server.ini")), ini)) {
        stop(dir);
        return 1;
    }
    err() << "Firebird server " << pid << " listens on 127.0.0.1:" << port << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Wrong usage gives 2, which sets it apart from a failed start with 1.
    if (args.size() != 3 || (args.at(1) != QLatin1String("start") && args.at(1) != QLatin1String("stop"))) {
        err() << "usage: zedi-fbserver-fixture start|stop <folder>\n";
        return 2;
    }
    const QDir dir(args.at(2));
    return args.at(1) == QLatin1String("start") ? start(dir) : stop(dir);
}
