#include "journalrowdelegates.h"

QSize JournalRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = m_iconColumn && index.column() == 0 ? 22 : QStyledItemDelegate::sizeHint(option, index).width();
    return {width, 18};
}
