#include "controlguistartup.h"
#include "terminaleditorresources.h"
#include "terminaleditorwindow.h"

int main(int argc, char** argv)
{
    // The terminal editor's resources and, with them, the control GUI library's.
    initTerminalEditorResources();
    registerTerminalEditorWindow();
    return runControlGui(argc, argv);
}
