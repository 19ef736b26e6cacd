#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

// The contrast of text against its background inside an area of a rendered picture: the
// background is the area's most frequent colour, the text the most frequent colour among the
// pixels that clearly differ from it (antialiased edges are many colours, a glyph's body one).
// 0 when the area holds no such pixels.
double textContrast(const QImage& image, const QRect& area, QColor* text = nullptr, QColor* background = nullptr);
