#include "log/qtmessagelog.h"
#include "service/serviceframe.h"
#include "cmainthreadprocessor.h"

int main(int argc, char** argv)
{
    // Qt's messages carry peer text: bounded and folded like log lines.
    LogSubsystem::QtMessageLog::Install();
    ServiceIdentity identity;
    // The name stays the one the sites installed: the unit is named after it
    // (zedi-status-collector.service), and under another name "--start", "--stop" and
    // "--uninstall" would no longer find the unit a site holds.
    identity.name = QStringLiteral("ZEDI Status collector");
    identity.description = QStringLiteral("SNMP collector for control system");
    // Its settings, logs and runtime files live beside the program.
    identity.workingDirIsProgramDir = true;
    identity.appParentInAppMode = true;
    identity.stopOnAboutToQuit = true;
    // SIGTERM too: the service manager and the demo end it with SIGTERM, whose default action
    // would skip the orderly stop of its database work.
    identity.signalMask = 14;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
