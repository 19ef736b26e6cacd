/*
 * Measures how readable rendered text is by counting the colours of an area, taking the commonest
 * as background and the commonest clearly different one as text, and comparing their luminances.
 */
#include "textcontrast.h"

#include <QHash>

#include <cmath>

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Of equally frequent colours the first in the hash's order wins, which is not a fixed one.
QRgb mostFrequent(const QHash<QRgb, int>& counts)
{
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return best;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter: black and white
    // give 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

double textContrast(const QImage& image, const QRect& area, QColor* text, QColor* background)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    // Empty when the area lies outside the picture; neither output is written then.
    if (counts.isEmpty())
        return 0;
    const QColor back = QColor::fromRgb(mostFrequent(counts));
    // Shades of the background (gradients, frames) are not text.
    QHash<QRgb, int> others;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrastRatio(QColor::fromRgb(it.key()), back) >= 1.6)
            others.insert(it.key(), it.value());
    // Set before the next exit: an area without text still reports its background, while text
    // stays untouched.
    if (background)
        *background = back;
    if (others.isEmpty())
        return 0;
    const QColor fore = QColor::fromRgb(mostFrequent(others));
    if (text)
        *text = fore;
    return contrastRatio(fore, back);
}
