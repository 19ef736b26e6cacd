/*
 * Columns 1 and 2 are edited through a fixed-choice combo box whose items show terminal names and
 * carry host ids as user data. createEditor() fills the list, setEditorData() picks the item by
 * the id in the model, and setModelData() writes the chosen id back, so names are not stored.
 * Other columns get the standard editor.
 */
#include "trainerconnsitemdelegate.h"

#include <QComboBox>

namespace {

bool isTerminalColumn(const QModelIndex& index)
{
    return index.column() == 1 || index.column() == 2;
}

} // namespace

TrainerConnsItemDelegate::TrainerConnsItemDelegate(QObject* parent, const QVector<TrainerTerminal>& terminals)
    : QStyledItemDelegate(parent), m_terminals(terminals)
{
}

QSize TrainerConnsItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height is cut to a whole number: 17 becomes 20 (20.4) and 20 becomes 24.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(int(size.height() * 1.2));
    return size;
}

QWidget* TrainerConnsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    if (!isTerminalColumn(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(32);
    const QString word = index.column() == 1 ? tr("инстр") : tr("дисп");
    for (const TrainerTerminal& t : m_terminals) {
        // These names are dropped before the role word is tested, so a name holding both an
        // excluded word and the role word is not offered.
        if (t.name.contains(tr("автоном"), Qt::CaseInsensitive) || t.name.contains(tr("компл"), Qt::CaseInsensitive))
            continue;
        if (t.name.contains(word, Qt::CaseInsensitive))
            combo->addItem(t.name.simplified(), t.hostId);
    }
    return combo;
}

void TrainerConnsItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !isTerminalColumn(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // A NULL cell reads as 0. When no item carries the id, the combo stays on its current item.
    const int found = combo->findData(index.data(Qt::EditRole).toInt(), Qt::UserRole, Qt::MatchExactly);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void TrainerConnsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !isTerminalColumn(index)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // An empty list has no current index, so 0 is stored.
    model->setData(index, combo->currentIndex() < 0 ? 0 : combo->currentData(Qt::UserRole).toInt(), Qt::EditRole);
}

void TrainerConnsItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool TrainerConnsItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
