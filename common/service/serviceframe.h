#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class CMainThreadProcessorBase;
class CZediApplication;
class QObject;

// What differs between the three services that share the frame.
struct ServiceIdentity
{
    QString name;                       // "ZEDI Terminal server"
    QString description;                // "ZEDI Terminal server"
    bool workingDirIsProgramDir = true; // terminal server: yes, in both modes
    bool appParentInAppMode = false;    // processor created with the application as parent in app mode
    bool stopOnAboutToQuit = false;     // aboutToQuit() connected to the processor's Stop() in app mode
    int signalMask = 14;                // logical signals handled in app mode (2 SIGINT, 4|8 SIGTERM)
    int stopTimeoutMs = 15000;          // the orderly stop's bound; past it the program ends at once
    // The TCP listeners ("address:port") the service manager holds for the service across its
    // restarts, read from the settings beside the program at --install; none: no socket unit.
    std::function<QStringList(const QString& programPath)> listenStreams;
};

using ProcessorFactory = std::function<CMainThreadProcessorBase*(QObject* parent)>;

// The program entry of a service: parses the command line and acts on it; returns the exit code.
int ServiceMain(int argc, char** argv, const ServiceIdentity& identity, const ProcessorFactory& factory);

// Command numbers of the service command line.
enum ServiceCommand {
    CommandVersion = 0,   // "--version"
    CommandHelp = 1,      // "--help"
    CommandService = 2,   // "--service", also no argument or more than one
    CommandRun = 3,       // "--run"
    CommandStart = 4,     // "--start"
    CommandStop = 5,      // "--stop"
    CommandInstall = 6,   // "--install"
    CommandUninstall = 7, // "--uninstall"
    CommandUnknown = 8
};

// The command of the only argument, blanks around it removed, compared case-sensitively.
int ParseCommand(int argc, char** argv);
// "<service name> <build info>" as one information message.
void PrintVersion(const QString& serviceName);
// The version line, then the options of the program named by the path.
void PrintUsage(const QString& programPath, const QString& serviceName);
// Runs the service in the foreground until the handler or the service asks it to end;
// returns the event loop's exit code.
int RunApplication(CZediApplication& handler, int& argc, char** argv, const ServiceIdentity& identity,
                   const ProcessorFactory& factory);

// "<program dir>/<program base name>.conf": the settings file beside a service's program.
QString SettingsFileBeside(const QString& programPath);

QString ServiceOrganizationName();
QString ServiceOrganizationDomain();
