/*
 * Names the application before the suites run, then exits with 1 if their summed failures are not
 * zero.
 */
#include "managertestsuites.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_terminalchannelmanager"));
    int failures = 0;
    failures += runTerminalChannelManagerTests(argc, argv);
    failures += runManagerRadioTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
