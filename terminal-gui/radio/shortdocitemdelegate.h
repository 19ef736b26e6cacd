#pragma once

#include <QStyledItemDelegate>

// Paints a conversation row of the short documentation list: the small start time and bold
// duration on top, the title and the green event text below.
class ShortdocItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
