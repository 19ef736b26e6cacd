#pragma once

#include <QColor>
#include <QString>

// Style sheet of a coloured panel button: a vertical gradient from the top to the bottom colour
// and bold text in the text colour.
QString buttonGradientStyleSheet(const QColor& top, const QColor& bottom, const QColor& text);
