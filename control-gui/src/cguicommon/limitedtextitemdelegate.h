#pragma once

#include <QRegularExpression>
#include <QStyledItemDelegate>

// A cell editor that takes only what the database column behind the cell can hold: at most its
// width and, with a pattern, only texts that match it (such as the digits of an integer column).
// A longer text or a word in a number column would be refused when saved, and the edit lost
// with the dialog closed. An edit that does not match is not written into the cell.
class LimitedTextItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LimitedTextItemDelegate(int maxLength, const QString& pattern = QString(), QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_maxLength;
    QRegularExpression m_pattern;
};
