#include "buttonstyle.h"

QString buttonGradientStyleSheet(const QColor& top, const QColor& bottom, const QColor& text)
{
    QString sheet = QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %BUTTON1%, "
                                   "stop: 1 %BUTTON2%); color: %TEXT%; font-weight: bold;");
    sheet.replace(QStringLiteral("%BUTTON1%"), top.name());
    sheet.replace(QStringLiteral("%BUTTON2%"), bottom.name());
    sheet.replace(QStringLiteral("%TEXT%"), text.name());
    return sheet;
}
