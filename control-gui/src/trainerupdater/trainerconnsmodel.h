#pragma once

#include "trainertypes.h"

#include <QSqlTableModel>
#include <QVector>

// The instructor/dispatcher host connection rows, with terminal names in place of host ids.
class TrainerConnsModel : public QSqlTableModel
{
    Q_OBJECT
public:
    TrainerConnsModel(QObject* parent, const QSqlDatabase& db, const QVector<TrainerTerminal>& terminals);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TrainerTerminal* terminal(int hostId) const;

    QVector<TrainerTerminal> m_terminals;
};
