#pragma once

#include <QHash>
#include <QStyledItemDelegate>

// Resource column of the terminal editor's address table: a drop-down of the resources an
// address row may be bound to. Both tables belong to the terminal editor.
class Address_ResourceItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    Address_ResourceItemDelegate(const QHash<int, QString>* resourceNames, const QHash<int, QString>* agentResources,
                                 QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QHash<int, QString>* m_resourceNames;
    const QHash<int, QString>* m_agentResources;
};
