#include "mainthreadprocessor.h"
#include "service/serviceframe.h"

int main(int argc, char** argv)
{
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI SNMP agent");
    identity.description = QStringLiteral("SNMP agent for terminal server");
    identity.workingDirIsProgramDir = false;
    identity.appParentInAppMode = true;
    identity.stopOnAboutToQuit = true;
    identity.signalMask = 14;
    identity.listenStreams = &CMainThreadProcessor::ListenStreams;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
