#include "core/terminalstartup.h"
#include "log/qtmessagelog.h"

int main(int argc, char* argv[])
{
    // Qt's messages go into the log, bounded and folded like its lines.
    LogSubsystem::QtMessageLog::Install();
    return runTerminalGui(argc, argv);
}
