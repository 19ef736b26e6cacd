#include "addressresourceitemdelegate.h"

#include <QComboBox>
#include <QAbstractItemModel>

Address_ResourceItemDelegate::Address_ResourceItemDelegate(const QHash<int, QString>* resourceNames,
                                                           const QHash<int, QString>* agentResources, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_resourceNames(resourceNames)
    , m_agentResources(agentResources)
{
}

QWidget* Address_ResourceItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                    const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A delegate of its own, so the style sheet reaches the items.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(32);
    combo->addItem(QString());

    const QModelIndex first = index.model()->index(index.row(), 0);
    const uint kind = first.data(Qt::UserRole + 1).toUInt();
    const int id = int(first.data(Qt::UserRole + 2).toUInt());
    if (kind == 2 && m_agentResources && m_resourceNames && m_agentResources->contains(id)) {
        const QStringList parts = m_agentResources->value(id).split(QLatin1Char(','));
        for (const QString& part : parts) {
            bool ok = false;
            const int resource = part.toInt(&ok, 10);
            if (!ok || !m_resourceNames->contains(resource))
                continue;
            combo->addItem(m_resourceNames->value(resource), resource);
        }
    }
    if (combo->count() == 1 && m_resourceNames) {
        for (auto it = m_resourceNames->constBegin(); it != m_resourceNames->constEnd(); ++it)
            combo->addItem(it.value(), it.key());
        combo->model()->sort(0, Qt::AscendingOrder);
    }
    return combo;
}

void Address_ResourceItemDelegate::setComboEditorData(const QStyledItemDelegate* delegate, QWidget* editor,
                                                      const QModelIndex& index, int role)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    bool number = false;
    const int id = index.data(role).toInt(&number);
    const int entry = number ? combo->findData(id, Qt::UserRole, Qt::MatchExactly) : -1;
    if (entry >= 0) {
        combo->setCurrentIndex(entry);
    } else {
        combo->setCurrentIndex(-1);
        combo->setCurrentText(index.data(Qt::DisplayRole).toString());
    }
    // The view sets the editor's data again whenever the cell changes while it is open; a
    // unique connection does not hold for a lambda, so the editor carries a mark instead.
    if (combo->property("commitsOnActivate").toBool())
        return;
    combo->setProperty("commitsOnActivate", true);
    auto* self = const_cast<QStyledItemDelegate*>(delegate);
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
}

void Address_ResourceItemDelegate::setComboModelData(QWidget* editor, QAbstractItemModel* model,
                                                     const QModelIndex& index, int role)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const int entry = combo->currentIndex();
    const bool chosen = entry >= 0 && combo->currentText() == combo->itemText(entry);
    const bool blocked = model->blockSignals(true);
    model->setData(index, chosen ? combo->itemData(entry) : QVariant(combo->currentText()), role);
    model->blockSignals(blocked);
    model->setData(index, chosen ? combo->itemText(entry) : combo->currentText(), Qt::EditRole);
}

void Address_ResourceItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    setComboEditorData(this, editor, index, Qt::UserRole + 3);
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QModelIndex first = index.model()->index(index.row(), 0);
    if (first.data(Qt::UserRole + 1).toInt() == 2 && m_agentResources
        && m_agentResources->contains(first.data(Qt::UserRole + 2).toInt()))
        combo->showPopup();
}

void Address_ResourceItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                const QModelIndex& index) const
{
    setComboModelData(editor, model, index, Qt::UserRole + 3);
}

void Address_ResourceItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                        const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
