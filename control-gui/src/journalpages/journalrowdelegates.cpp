#include "journalrowdelegates.h"

#include <QApplication>
#include <QStyle>

QSize JournalRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_iconColumn && index.column() == 0)
        return {22, 18};
    // Measured with the font and style the view paints with: the models' own size hints come from
    // a font taken when they were made, and a later font or style sheet left the texts cut.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return {style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width(), 18};
}
