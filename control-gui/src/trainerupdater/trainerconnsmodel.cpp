/*
 * Presents stored host ids as readable names while Qt::EditRole still returns the ids, so editing
 * and saving work on numbers. data() looks the id up through terminal() for the display and
 * tooltip roles and otherwise defers to the SQL model.
 */
#include "trainerconnsmodel.h"

TrainerConnsModel::TrainerConnsModel(QObject* parent, const QSqlDatabase& db, const QVector<TrainerTerminal>& terminals)
    : QSqlTableModel(parent, db), m_terminals(terminals)
{
}

// Returns a pointer into m_terminals, or null for an unknown id; it is valid while that vector is
// unchanged.
const TrainerTerminal* TrainerConnsModel::terminal(int hostId) const
{
    for (const TrainerTerminal& t : m_terminals)
        if (t.hostId == hostId)
            return &t;
    return nullptr;
}

QVariant TrainerConnsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const int column = index.column();
        if (column == 1 || column == 2) {
            // The id is read from the base class under the edit role. An id with no terminal falls
            // through to the end, and the cell shows the raw number.
            if (const TrainerTerminal* t = terminal(QSqlTableModel::data(index, Qt::EditRole).toInt())) {
                const QString name = t->name.simplified();
                return role == Qt::DisplayRole ? name : name + QStringLiteral("\n%1").arg(t->hostIp);
            }
        } else if (column == 3 && role == Qt::ToolTipRole) {
            return tr("Задается в формате <IPадрес>:<PORT>:<ID>\nПараметр ID пеленгатора не является обязательным.");
        }
    }
    return QSqlTableModel::data(index, role);
}

QVariant TrainerConnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        switch (section) {
        case 0:
            return tr("#");
        case 1:
            return tr("Терминал Инструктора");
        case 2:
            return tr("Терминал Диспетчера");
        case 3:
            return tr("Адрес пеленга для автономного режима");
        default:
            break;
        }
    }
    return QSqlTableModel::headerData(section, orientation, role);
}
