/*
 * Runs the suites in order within one named QApplication and turns the summed failures into exit
 * code 0 or 1.
 */
#include "radiotoolssuites.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_radiotools"));
    int failures = 0;
    failures += runBssTests(argc, argv);
    failures += runSelcalStoreTests(argc, argv);
    failures += runSelcallerTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
