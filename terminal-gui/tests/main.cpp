/*
 * Runs the suites one after another, a failing one not stopping the rest, and reduces the summed
 * failures to exit code 0 or 1.
 */
#include "testsuites.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    failures += runTablesTests(argc, argv);
    failures += runWidgetTests(argc, argv);
    failures += runStartupTests(argc, argv);
    failures += runHelpersTests(argc, argv);
    failures += runMainFormTests(argc, argv);
    failures += runPanelConfigTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
