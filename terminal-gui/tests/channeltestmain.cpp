/*
 * Runs the suites in turn under one QApplication and exits with 0 only if their failures sum to
 * zero.
 */
#include "channeltestsuites.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    failures += runGeneralSettingsTests(argc, argv);
    failures += runTerminalChannelTests(argc, argv);
    failures += runManagerSessionTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
