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
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The combo box rules both address columns share: the entry whose data is the cell's id
    // (role), else the cell text; one activation commits and closes; the chosen entry's data or
    // the typed text goes into the role, the text into the cell.
    static void setComboEditorData(const QStyledItemDelegate* delegate, QWidget* editor, const QModelIndex& index,
                                   int role);
    static void setComboModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index, int role);

private:
    const QHash<int, QString>* m_resourceNames;
    const QHash<int, QString>* m_agentResources;
};
