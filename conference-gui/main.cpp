#include "core/terminalstartup.h"
#include "log/qtmessagelog.h"
#include "mainwindow/confermain.h"

int main(int argc, char* argv[])
{
    // Qt's messages go into the log, bounded and folded like its lines.
    LogSubsystem::QtMessageLog::Install();
    PanelGuiProgram program;
    program.productName = QStringLiteral("ZEDI Conference Terminal GUI");
    program.applicationName = QStringLiteral("ZEDI Conference Terminal");
    program.titleWord = QT_TRANSLATE_NOOP("QObject", "КОНФ ВЕЛК");
    program.createWindow = []() -> TerminalMain* { return new ConferMain(nullptr); };
    return runPanelGui(argc, argv, program);
}
