#include "controlguistartup.h"
#include "log/qtmessagelog.h"
#include "process/processend.h"
#include "terminaleditorresources.h"
#include "terminaleditorwindow.h"

int main(int argc, char** argv)
{
    // Qt's messages go into the log, bounded and folded like its lines.
    LogSubsystem::QtMessageLog::Install();
    // The terminal editor's resources and, with them, the control GUI library's.
    initTerminalEditorResources();
    registerTerminalEditorWindow();
    // Everything is closed and saved once the start-up returns; the exit handlers of the sound
    // library that the prober and the broadcaster use could still abort the process. No leak
    // check then: the web engine's threads are still there, and the leak checker's stop of every
    // thread crashed on them (the process ended with code 1).
    EndProcessWithoutExitHandlers(runControlGui(argc, argv), LeakCheckAtEnd::Skip);
}
