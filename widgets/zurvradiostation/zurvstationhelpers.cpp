/*
 * Formats a station's frequency for display and switches sub-buttons between a fixed and a free
 * width.
 */
#include "zurvstationhelpers.h"

#include <QWidget>

#include <cmath>

namespace ZURV {

QString radioFrequencyText(float frequency, bool trimmed)
{
    if (std::fabs(frequency) <= 0.00001f)
        return QString();
    // 118.0 goes from "118.000" through "118." to "118.0".
    QString text = QString::number(double(frequency), 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.append(QLatin1Char('0'));
    }
    return trimmed ? text : QLatin1Char('\n') + text;
}

void setFixedSubButtonWidth(QWidget *widget, int width)
{
    // The sheet text doubles as the record of the width last applied.
    const QString sheet = QStringLiteral("min-width:%1px;max-width:%1px;").arg(width);
    if (widget->styleSheet() == sheet)
        return;
    widget->setFixedWidth(width);
    widget->setStyleSheet(sheet);
}

void clearFixedSubButtonWidth(QWidget *widget)
{
    // A widget that never had a fixed width meets both conditions and stays untouched.
    if (widget->styleSheet().isEmpty() && widget->maximumWidth() == QWIDGETSIZE_MAX)
        return;
    widget->setFixedWidth(QWIDGETSIZE_MAX);
    widget->setStyleSheet(QString());
}

} // namespace ZURV
