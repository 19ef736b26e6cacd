#include "eventloop/epolleventdispatcher.h"
#include "mainthreadprocessor.h"
#include "service/serviceframe.h"

int main(int argc, char** argv)
{
    // Thousands of idle GUI connections and RTP sockets must not cost every wake-up.
    EpollEventDispatcher::InstallForMainThread();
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
