#include "log/qtmessagelog.h"
#include "service/serviceframe.h"
#include "cmainthreadprocessor.h"

int main(int argc, char** argv)
{
    // Qt's messages carry peer text: bounded and folded like log lines.
    LogSubsystem::QtMessageLog::Install();
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI Status collector");
    identity.description = QStringLiteral("ZEDI Status collector");
    // Its settings, logs and runtime files live beside the program.
    identity.workingDirIsProgramDir = true;
    identity.appParentInAppMode = true;
    identity.stopOnAboutToQuit = true;
    // SIGTERM too: the service manager and the demo end it with SIGTERM, whose default action
    // would skip the orderly stop of its database work.
    identity.signalMask = 14;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
