/*
 * Declares a table delegate that swaps the standard editor for a combo box where a cell holds a
 * host id. The view calls createEditor(), then setEditorData(), and setModelData() on commit; all
 * three must agree on which columns are special.
 */
#pragma once

#include "trainertypes.h"

#include <QStyledItemDelegate>
#include <QVector>

// Edits the two terminal columns of the host connection table with combo boxes limited to
// instructor or dispatcher terminals.
class TrainerConnsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TrainerConnsItemDelegate(QObject* parent, const QVector<TrainerTerminal>& terminals);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // A copy taken at construction, so later changes to the caller's list do not appear in the
    // editors.
    QVector<TrainerTerminal> m_terminals;
};
