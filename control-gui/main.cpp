#include "controlguistartup.h"
#include "terminaleditorwindow.h"

int main(int argc, char** argv)
{
    registerTerminalEditorWindow();
    return runControlGui(argc, argv);
}
