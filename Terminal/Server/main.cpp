#include "eventloop/epolleventdispatcher.h"
#include "log/logrepeatlimiter.h"
#include "log/qtmessagelog.h"
#include "mainthreadprocessor.h"
#include "process/processend.h"
#include "service/serviceframe.h"

#include <sys/resource.h>

int main(int argc, char** argv)
{
    // Qt's messages carry peer text: bounded and folded like log lines. Those of each incoming
    // call (its receipt, its ports, its slot) come as often as peers call, at many places
    // at once: ten every ten seconds for each place keeps their sum small.
    LogSubsystem::QtMessageLog::Install();
    LogSubsystem::QtMessageLog::SetRate(LogSubsystem::LogRepeatLimiter::DefaultLinesPerInterval,
                                        LogSubsystem::LogRepeatLimiter::FloodIntervalMs);
    // Thousands of idle GUI connections and RTP sockets must not cost every wake-up.
    EpollEventDispatcher::InstallForMainThread();
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI Terminal server");
    identity.description = QStringLiteral("ZEDI Terminal server");
    identity.workingDirIsProgramDir = true;
    identity.appParentInAppMode = false;
    identity.stopOnAboutToQuit = false;
    identity.signalMask = 14;
    identity.listenStreams = &CMainThreadProcessor::ListenStreams;
    // The main thread sends the RTP packets the mixer makes and does the rest of every
    // received packet: a raised priority, where the process may take one, keeps the audio
    // on time on a busy host. Threads started later inherit it.
    setpriority(PRIO_PROCESS, 0, -10);
    // The sound card's capture runs on Qt's PulseAudio engine, whose exit handler could abort
    // the process once everything has stopped.
    EndProcessWithoutExitHandlers(ServiceMain(argc, argv, identity,
                                              [](QObject* parent) { return new CMainThreadProcessor(parent); }));
}
