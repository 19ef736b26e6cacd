/*
 * Paints on top of the base class's drawing, with all texts taken from the model's user roles. A
 * row without a valid Qt::UserRole value keeps the standard look, a key of "-" gives one gray
 * caption, and any other key gives a small upper line and a larger lower line. Font sizes follow
 * the option's font, and sizeHint adds the height for the two lines.
 */
#include "radio/shortdocitemdelegate.h"

#include <QPainter>

namespace {

// The size must be in the unit that pixel names. Differences of small fonts can reach zero or
// less, which QFont rejects, so the size is held at 1 or more.
QFont plainFont(const QFont& base, int size, bool pixel)
{
    QFont font = base;
    if (pixel)
        font.setPixelSize(qMax(1, size));
    else
        font.setPointSize(qMax(1, size));
    font.setStyle(QFont::StyleNormal);
    font.setWeight(50);
    font.setStrikeOut(false);
    font.setUnderline(false);
    return font;
}

int textWidth(const QFont& font, const QString& text)
{
    const QRect r = QFontMetrics(font).boundingRect(text);
    // QRect::right() is left + width - 1, so this is one less than the rectangle's width: 0 to 49
    // gives 49, not 50.
    return r.right() - r.left();
}

} // namespace

void ShortdocItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant key = index.data(Qt::UserRole);
    if (!key.isValid())
        return;
    const QRect r = option.rect;
    const bool pixel = option.font.pixelSize() > 0;
    // QFont reports -1 for the unit it was not set in, so the unit is chosen first and passed
    // along with the size.
    const int size = pixel ? option.font.pixelSize() : option.font.pointSize();
    if (key.toString() == QLatin1String("-")) {
        painter->save();
        painter->setPen(Qt::darkGray);
        painter->setFont(plainFont(option.font, size - 4, pixel));
        painter->drawText(QRect(QPoint(r.left() + 4, r.top()), r.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::UserRole + 5).toString());
        painter->restore();
        return;
    }
    painter->save();
    painter->setPen(Qt::darkGray);
    // Integer division: a base size of 9 gives 6, and 16 gives 10.
    QFont small = plainFont(option.font, size / 2 + 2, pixel);
    painter->setFont(small);
    painter->drawText(QRect(QPoint(r.left() + 22, r.top() + 1), r.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::UserRole + 3).toString());
    // A fixed sample, not the row's own time, sets the column, so the bold text starts at the same
    // x in rows of the same font. A sample width of 45 puts it at left + 78.
    const int w = textWidth(small, QStringLiteral("88:88:88"));
    small.setWeight(75);
    painter->setFont(small);
    painter->drawText(QRect(QPoint(r.left() + w + 33, r.top() + 1), r.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::UserRole + 4).toString());
    painter->restore();

    // The restore above brought back the painter's own font, which the title is both drawn and
    // measured with. The green text starts 9 pixels past the measured width: 31 against the
    // title's offset of 22.
    painter->save();
    painter->setPen(Qt::black);
    const QString title = index.data(Qt::UserRole + 5).toString();
    painter->drawText(QRect(QPoint(r.left() + 22, r.top()), QPoint(r.right(), r.bottom() - 1)),
                      Qt::AlignLeft | Qt::AlignBottom, title);
    const int w2 = textWidth(painter->font(), title);
    painter->setPen(Qt::darkGreen);
    painter->drawText(QRect(QPoint(r.left() + w2 + 31, r.top()), QPoint(r.right(), r.bottom() - 1)),
                      Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::UserRole + 6).toString());
    painter->restore();
}

QSize ShortdocItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 40);
}
