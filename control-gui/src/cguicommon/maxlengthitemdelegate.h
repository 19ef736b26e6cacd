#pragma once

#include <QStyledItemDelegate>

// A cell editor that takes no more characters than the database column behind the cell holds:
// a longer text would be refused when saved, and the edit lost with the dialog closed.
class MaxLengthItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MaxLengthItemDelegate(int maxLength, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_maxLength;
};
