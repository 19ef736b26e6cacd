#include "resourceitemdelegate.h"

#include "resourcemodel.h"

#include <QComboBox>
#include <QLineEdit>

QSize ResourceItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    static const int widths[] = {160, 160, 60, 100, 140, 120, 90};
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int column = index.column();
    size.setWidth(column >= 0 && column < 7 ? widths[column] : 100);
    return size;
}

QWidget* ResourceItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    if (!isResourceCellEditable(index))
        return nullptr;
    if (index.column() != ResourceModel::ColType) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // As long as the cell's column: a longer text is refused by the database and the edit lost.
        static const int widths[] = {0, 256, 128, 0, 1024, 256, 64};
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && index.column() >= 0 && index.column() < 7 && widths[index.column()] > 0)
            line->setMaxLength(widths[index.column()]);
        return editor;
    }
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(32);
    const QMap<int, QString> names = resourceTypeNameTable();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        combo->addItem(it.value(), it.key());
    return combo;
}

void ResourceItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (index.column() != ResourceModel::ColType) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    auto* combo = static_cast<QComboBox*>(editor);
    const int found = combo->findData(index.data(Qt::EditRole).toInt());
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void ResourceItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.column() != ResourceModel::ColType) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    auto* combo = static_cast<QComboBox*>(editor);
    model->setData(index, combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0, Qt::EditRole);
}

void ResourceItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool ResourceItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
