#include "journalrowdelegates.h"

#include <QApplication>
#include <QStyle>

QSize JournalRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_iconColumn && index.column() == 0)
        return {22, 18};
    // Measured with the font and style the view paints with: the models' own size hints come from
    // a font taken when they were made, and a later font or style sheet left the texts cut. The
    // sum is the style's item layout (a margin on each side of the text and of the icon), without
    // its text layout pass, which made a refresh of a thousand rows several times slower.
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The advance is rounded, the painted line is not: one pixel more, or a text that fits to the
    // pixel is cut.
    int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * margin + 1;
    if (!index.data(Qt::DecorationRole).isNull())
        width += option.decorationSize.width() + 2 * margin;
    return {width, 18};
}
