#pragma once

#include <QStyledItemDelegate>

// Paints one radio of the parameters dialog's list: title and frequency on top, the name of
// the active channel below, red while the line interface reports a fault.
class RadioListItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
