#include "mainthreadprocessor.h"
#include "service/serviceframe.h"

int main(int argc, char** argv)
{
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI Terminal server");
    identity.description = QStringLiteral("ZEDI Terminal server");
    identity.workingDirIsProgramDir = true;
    identity.appParentInAppMode = false;
    identity.stopOnAboutToQuit = false;
    identity.signalMask = 14;
    return ServiceMain(argc, argv, identity,
                       [](QObject* parent) { return new CMainThreadProcessor(parent); });
}
