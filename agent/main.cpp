/*
 * Hands a filled-in service identity and a factory for the main-thread object to ServiceMain,
 * whose result becomes the exit code of the process.
 */
#include "log/qtmessagelog.h"
#include "mainthreadprocessor.h"
#include "service/serviceframe.h"

int main(int argc, char** argv)
{
    // Qt's messages carry peer text: bounded and folded like log lines.
    LogSubsystem::QtMessageLog::Install();
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI SNMP agent");
    identity.description = QStringLiteral("SNMP agent for terminal server");
    identity.workingDirIsProgramDir = false;
    identity.appParentInAppMode = true;
    identity.stopOnAboutToQuit = true;
    identity.signalMask = 14;
    // A static function, so it can be called with no processor object existing.
    identity.listenStreams = &CMainThreadProcessor::ListenStreams;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
