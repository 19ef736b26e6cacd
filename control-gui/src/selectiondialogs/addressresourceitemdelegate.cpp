#include "addressresourceitemdelegate.h"

#include <QComboBox>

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
