// Build-time tool: draws the call button library's images and the resource
// collection that lists them. Usage: zurvbutton-iconpainter <output folder> <qrc file name>
#include "buttoniconpainter.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Text in the glyphs needs the font database, which needs a platform; no display here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: " << args.value(0) << " <output folder> <qrc file name>\n";
        return 2;
    }
    ButtonIconPainter painter;
    if (!painter.writeAll(args.at(1), args.at(2))) {
        err << painter.error() << "\n";
        return 1;
    }
    return 0;
}
