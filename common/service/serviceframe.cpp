/*
 * Turns a service program's one command-line word into an action: print text, start, stop, install
 * or uninstall the service, or run its processor. ServiceMain parses the word and dispatches. For
 * "--service" the presence of the unit file decides between CServiceRunner and the foreground
 * path, which "--run" takes directly. RunApplication is that foreground path from application to
 * event loop to stop, and the order of its steps matters. Installing and uninstalling also go
 * through CServiceRunner, with an argument vector made for the purpose.
 */
#include "service/serviceframe.h"

#include "service/mainthreadprocessorbase.h"
#include "service/openfilelimit.h"
#include "service/qservicecontroller.h"
#include "service/qsystemdunit.h"
#include "service/servicerunner.h"
#include "service/stopdeadline.h"
#include "service/zediapplication.h"
#include "version/buildversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>

#ifndef ZEDI_ORG_DOMAIN
// A build may define its own domain, but as a quoted literal: QStringLiteral below needs one at
// compile time.
#define ZEDI_ORG_DOMAIN "norg.local"
#endif

namespace {

void SetUtf8LocaleCodec()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// What the command line asks for goes to the console as it is: Qt's messages are bounded and
// escaped as log lines, which would fold the usage text into one line.
void Say(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Service runs get a fresh argument vector that lives as long as the runner.
struct ArgumentVector
{
    explicit ArgumentVector(const QByteArrayList& arguments) : m_arguments(arguments)
    {
        // data() on a non-const element gives this copy its own writable bytes. m_argv points into
        // them, so m_arguments must not change afterwards.
        for (QByteArray& argument : m_arguments)
            m_argv.push_back(argument.data());
        // argv ends with a null entry that Count() leaves out: {program, "-i"} gives three entries
        // and a count of 2.
        m_argv.push_back(nullptr);
    }
    int Count() const { return int(m_argv.size()) - 1; }
    char** Vector() { return m_argv.data(); }

private:
    QByteArrayList m_arguments;
    std::vector<char*> m_argv;
};

int RunAppMode(int& argc, char** argv, const ServiceIdentity& identity, const ProcessorFactory& factory)
{
    // Lives on this stack frame, so it outlasts the application and the processor, which
    // RunApplication deletes before it returns.
    CZediApplication handler(identity.signalMask);
    return RunApplication(handler, argc, argv, identity, factory);
    // The handler restores the default signal actions here, before the program returns.
}

int RunInstalledService(const QByteArray& program, const ServiceIdentity& identity, const ProcessorFactory& factory)
{
    // Only the program name is passed on; the "--service" of the unit's command line is dropped
    // here.
    ArgumentVector arguments({program});
    CServiceRunner runner(arguments.Count(), arguments.Vector(), identity, factory);
    return runner.exec();
}

void StartService(const QString& name)
{
    QServiceController controller(name);
    if (!controller.isInstalled())
        Say(QStringLiteral("Service is not installed"));
    else if (controller.isRunning())
        Say(QStringLiteral("Service is already running"));
    else if (controller.start())
        Say(QStringLiteral("Service successfully started"));
    else
        Say(QStringLiteral("Cannot start service"));
}

void StopService(const QString& name)
{
    QServiceController controller(name);
    if (!controller.isInstalled())
        Say(QStringLiteral("Service is not installed"));
    else if (!controller.isRunning())
        Say(QStringLiteral("Service is not running"));
    else if (controller.stop())
        Say(QStringLiteral("Service successfully stopped"));
    else
        Say(QStringLiteral("Cannot stop service"));
}

int InstallService(const QByteArray& program, const ServiceIdentity& identity, const ProcessorFactory& factory)
{
    ArgumentVector arguments({program, QByteArrayLiteral("-i")});
    CServiceRunner runner(arguments.Count(), arguments.Vector(), identity, factory);
    // The startup type and the streams must be set before exec(), which acts on the "-i".
    runner.setStartupType(QServiceController::AutoStartup);
    if (identity.listenStreams)
        runner.setListenStreams(identity.listenStreams(QSystemdUnit::ProgramPath(QString::fromLocal8Bit(program))));
    const int result = runner.exec();
    // The exit code tells of the installation alone; the start's outcome does not change it.
    if (result == 0 && QServiceController(identity.name).start())
        Say(QStringLiteral("Service successfully started"));
    return result;
}

int UninstallService(const QByteArray& program, const ServiceIdentity& identity, const ProcessorFactory& factory)
{
    QServiceController controller(identity.name);
    // A running service is stopped first, but the uninstall goes ahead whatever the stop returns.
    if (controller.isRunning() && controller.stop())
        Say(QStringLiteral("Service successfully stopped"));
    ArgumentVector arguments({program, QByteArrayLiteral("-u")});
    CServiceRunner runner(arguments.Count(), arguments.Vector(), identity, factory);
    return runner.exec();
}

} // namespace

QString SettingsFileBeside(const QString& programPath)
{
    // The name is cut at its first dot: "/opt/a/server.v2.bin" gives "/opt/a/server.conf". A
    // relative path is resolved against the current directory, which RunApplication may change.
    const QFileInfo program(programPath);
    return program.absolutePath() + QLatin1Char('/') + program.fileName().section(QLatin1Char('.'), 0, 0)
        + QStringLiteral(".conf");
}

QString ServiceOrganizationName()
{
    return QStringLiteral("NORG");
}

QString ServiceOrganizationDomain()
{
    return QStringLiteral(ZEDI_ORG_DOMAIN);
}

int ParseCommand(int argc, char** argv)
{
    if (argc != 2)
        return CommandService;
    // The index is the returned command number, so the order must match ServiceCommand: "--run"
    // stands at 3, which is CommandRun. A new option needs its place in both, below
    // CommandUnknown.
    static const char* const options[] = {"--version", "--help",  "--service", "--run",
                                          "--start",   "--stop",  "--install", "--uninstall"};
    const QString argument = QString::fromLocal8Bit(argv[1]).trimmed();
    for (int number = 0; number < int(sizeof(options) / sizeof(options[0])); ++number) {
        if (argument == QLatin1String(options[number]))
            return number;
    }
    return CommandUnknown;
}

void PrintVersion(const QString& serviceName)
{
    Say(serviceName + QLatin1Char(' ') + GetBuildInfo());
}

void PrintUsage(const QString& programPath, const QString& serviceName)
{
    PrintVersion(serviceName);
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole name.
    const QString program = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
    Say(QStringList{QStringLiteral("Usage: %1 [%2|%3|%4|%5|%6|%7|%8]")
                        .arg(program, QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--run"),
                             QStringLiteral("--start"), QStringLiteral("--stop"), QStringLiteral("--install"),
                             QStringLiteral("--uninstall")),
                    QStringLiteral("\n%1\t\t show this message").arg(QStringLiteral("--help")),
                    QStringLiteral("\n%1\t show version information").arg(QStringLiteral("--version")),
                    QStringLiteral("\n%1\t\t run application (default)").arg(QStringLiteral("--run")),
                    QStringLiteral("\n%1\t\t start service").arg(QStringLiteral("--start")),
                    QStringLiteral("\n%1\t\t stop service").arg(QStringLiteral("--stop")),
                    QStringLiteral("\n%1\t install service").arg(QStringLiteral("--install")),
                    QStringLiteral("\n%1\t uninstall service").arg(QStringLiteral("--uninstall"))}
            .join(QLatin1Char(' ')));
}

int RunApplication(CZediApplication& handler, int& argc, char** argv, const ServiceIdentity& identity,
                   const ProcessorFactory& factory)
{
    // QCoreApplication keeps the reference to argc, so argc and argv must outlive it.
    auto* application = new QCoreApplication(argc, argv);
    handler.SetApplication(application);
    // applicationDirPath() needs the application object. The change comes before the factory runs,
    // so relative paths opened by the processor start from the program's folder.
    if (identity.workingDirIsProgramDir)
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    SetUtf8LocaleCodec();
    QCoreApplication::setApplicationVersion(GetSystemVersion());
    QCoreApplication::setApplicationName(QStringLiteral("%1 (app mode)").arg(identity.name));
    QCoreApplication::setOrganizationName(ServiceOrganizationName());
    QCoreApplication::setOrganizationDomain(ServiceOrganizationDomain());

    CMainThreadProcessorBase* processor = factory(identity.appParentInAppMode ? application : nullptr);
    handler.SetProcessor(processor);
    // Counted from the end of the event loop, before any part of the stop runs.
    StopDeadline deadline(identity.stopTimeoutMs);
    // Connected before the processor's own slot, since slots run in the order of connection: the
    // clock is already running when Stop() begins. The event loop's code is not known yet, hence
    // 0; it is passed after exec() returns.
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [&deadline] { deadline.Arm(0); });
    // With this option Stop() is called twice, here with 0 and again after the loop with the exit
    // code, so such a processor must bear a second call.
    if (identity.stopOnAboutToQuit)
        QObject::connect(application, &QCoreApplication::aboutToQuit, processor, [processor] { processor->Stop(0); });

    // The event loop is not running yet: a direct QCoreApplication::quit() inside Start() would
    // have no effect, while a queued one is handled once exec() begins.
    processor->Start();
    const int code = QCoreApplication::exec();

    deadline.Arm(code);
    // The handler outlives the application, so it must let go of the pointer before the delete
    // below.
    handler.SetApplication(nullptr);
    processor->Stop(code);
    // The processor goes first: it may be a child of the application, which would otherwise delete
    // it and leave this pointer dangling.
    delete processor;
    delete application;
    // The libraries' exit handlers are part of the stop (the database client's waits for its
    // calls under way).
    deadline.CoverExit();
    return code;
}

int ServiceMain(int argc, char** argv, const ServiceIdentity& identity, const ProcessorFactory& factory)
{
    // Comes before the first fromLocal8Bit(), which decodes through this codec: a program path
    // with non-ASCII letters would otherwise depend on the environment's locale.
    SetUtf8LocaleCodec();
    // argv[0] may be absent when the caller passes an empty argument list; the path is then empty.
    const QByteArray program = argc > 0 && argv[0] ? QByteArray(argv[0]) : QByteArray();
    const QString programPath = QString::fromLocal8Bit(program);

    const int command = ParseCommand(argc, argv);
    // As the service unit's LimitNOFILE does, for a start by hand too.
    if (command == CommandService || command == CommandRun)
        OpenFileLimit::RaiseToHardLimit();
    switch (command) {
    case CommandVersion:
        PrintVersion(identity.name);
        return 0;
    case CommandHelp:
        PrintUsage(programPath, identity.name);
        return 0;
    case CommandService:
        // Once the unit file exists, a start by hand without arguments takes this branch too;
        // "--run" still gives the foreground mode.
        if (QServiceController(identity.name).isInstalled())
            return RunInstalledService(program, identity, factory);
        return RunAppMode(argc, argv, identity, factory);
    case CommandRun:
        return RunAppMode(argc, argv, identity, factory);
    case CommandStart:
        StartService(identity.name);
        return 0;
    case CommandStop:
        StopService(identity.name);
        return 0;
    case CommandInstall:
        return InstallService(program, identity, factory);
    case CommandUninstall:
        return UninstallService(program, identity, factory);
    default:
        // ParseCommand returns CommandUnknown only when argc is 2, so argv[1] exists here.
        Say(QStringLiteral("Unknown command %1").arg(QString::fromLocal8Bit(argv[1])));
        PrintUsage(programPath, identity.name);
        return 0;
    }
}
