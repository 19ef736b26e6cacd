/*
 * Supplies fixed width hints for the options table and refuses to create cell editors; the
 * remaining overrides pass to the base class or place an editor over its cell.
 */
#include "dboptionstableitemdelegate.h"

// Only the width is replaced; the height stays the style's. The dialog's resizeColumnsToContents
// picks these hints up: 350 for the name, 90 for the value.
QSize DBOptionsTableItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    switch (index.column()) {
    case 2: size.setWidth(350); break;
    case 3: size.setWidth(90); break;
    default: size.setWidth(50); break;
    }
    return size;
}

// With a null editor the view opens nothing, even if editing is requested from code.
QWidget* DBOptionsTableItemDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

void DBOptionsTableItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
}

void DBOptionsTableItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
}

void DBOptionsTableItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                      const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool DBOptionsTableItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
