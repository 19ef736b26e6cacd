#include "controlguistartup.h"
#include "process/processend.h"
#include "terminaleditorresources.h"
#include "terminaleditorwindow.h"

int main(int argc, char** argv)
{
    // The terminal editor's resources and, with them, the control GUI library's.
    initTerminalEditorResources();
    registerTerminalEditorWindow();
    // Everything is closed and saved once the start-up returns; the exit handlers of the sound
    // library that the prober and the broadcaster use could still abort the process.
    EndProcessWithoutExitHandlers(runControlGui(argc, argv));
}
