#include "journalrowdelegates.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {

// The height of a text laid out as the style paints a wrapped item's text.
int wrappedHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

} // namespace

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
    const QString text = index.data(Qt::DisplayRole).toString();
    // The advance is rounded, the painted line is not: one pixel more, or a text that fits to the
    // pixel is cut.
    int width = option.fontMetrics.horizontalAdvance(text) + 2 * margin + 1;
    int decoration = 0;
    if (!index.data(Qt::DecorationRole).isNull())
        decoration = option.decorationSize.width() + 2 * margin;
    int height = 18;
    // Only where rows take their texts' height, and only a text too wide for its column takes the
    // layout pass.
    const auto* table = qobject_cast<const QTableView*>(widget);
    if (table && table->wordWrap() &&
        table->verticalHeader()->sectionResizeMode(index.row()) == QHeaderView::ResizeToContents) {
        const int textWidth = table->columnWidth(index.column()) - decoration - 2 * margin;
        if (textWidth > 0 && width > textWidth + 2 * margin)
            height = qMax(height, wrappedHeight(text, option.font, textWidth));
    }
    return {width + decoration, height};
}

WrappingJournalTable::WrappingJournalTable(int wrapColumn, QWidget* parent)
    : QTableView(parent), m_wrapColumn(wrapColumn)
{
    setWordWrap(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

int WrappingJournalTable::sizeHintForColumn(int column) const
{
    const int natural = QTableView::sizeHintForColumn(column);
    if (column != m_wrapColumn || !model())
        return natural;
    // What the other columns need, as the header sizes them to their contents.
    int others = 0;
    for (int c = 0; c < model()->columnCount(rootIndex()); ++c) {
        if (c != column && !isColumnHidden(c))
            others += qMax(QTableView::sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
    }
    // The header keeps at least its title's width; a word longer than the rest is broken, as the
    // style wraps, rather than pushing the other columns out of view.
    return qMin(natural, viewport()->width() - others);
}
