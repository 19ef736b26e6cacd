#include "core/terminalstartup.h"

int main(int argc, char* argv[])
{
    return runTerminalGui(argc, argv);
}
