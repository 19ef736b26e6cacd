#pragma once

#include <QItemDelegate>
#include <QString>

// Cell editors of the element type's address ranges: a frameless line edit that accepts only
// what the pattern can still become.
class Delegate_IP_Net : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;
    // Three dotted octets, the subnet of a range.
    static QString pattern();
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class Delegate_IP_Num : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;
    // One octet, 0 to 255, leading zeros allowed.
    static QString pattern();
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
