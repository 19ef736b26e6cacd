#include "core/terminalstartup.h"
#include "mainwindow/confermain.h"

int main(int argc, char* argv[])
{
    PanelGuiProgram program;
    program.productName = QStringLiteral("ZEDI Conference Terminal GUI");
    program.applicationName = QStringLiteral("ZEDI Conference Terminal");
    program.titleWord = QT_TRANSLATE_NOOP("QObject", "КОНФ ВЕЛК");
    program.createWindow = []() -> TerminalMain* { return new ConferMain(nullptr); };
    return runPanelGui(argc, argv, program);
}
