#include "log/qtmessagelog.h"
#include "service/serviceframe.h"
#include "cmainthreadprocessor.h"

int main(int argc, char** argv)
{
    // Qt's messages carry peer text: bounded and folded like log lines.
    LogSubsystem::QtMessageLog::Install();
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI SNMP collector");
    identity.description = QStringLiteral("SNMP collector for control system");
    // Its settings, logs and runtime files are found beside the program by their full paths: the
    // working folder stays the one it was started in.
    identity.workingDirIsProgramDir = false;
    identity.appParentInAppMode = true;
    identity.stopOnAboutToQuit = true;
    // In the foreground SIGINT and SIGTERM, as the other services: SIGINT only would leave SIGTERM
    // to the Firebird client library once the database is open, which ends nothing, so that the
    // signal's own action could not end the collector either. Installed, it stops on the service
    // manager's stop.
    identity.signalMask = 14;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
