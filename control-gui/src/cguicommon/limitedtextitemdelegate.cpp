#include "limitedtextitemdelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

LimitedTextItemDelegate::LimitedTextItemDelegate(int maxLength, const QString& pattern, QObject* parent)
    : QStyledItemDelegate(parent), m_maxLength(maxLength), m_pattern(pattern)
{
}

QWidget* LimitedTextItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setMaxLength(m_maxLength);
        if (!m_pattern.pattern().isEmpty())
            line->setValidator(new QRegularExpressionValidator(m_pattern, line));
    }
    return editor;
}
