/*
 * Stores options as plain text and translates them only when they are shown. The kind in column 1
 * decides how the value columns 3 and 5 read; the edit role keeps returning the stored text, which
 * the dialog edits and compares.
 */
#include "dboptionstablemodel.h"

#include <QLocale>

// The result has three entries whatever the input: "08:30|12" has two fields and gives the
// defaults.
QStringList DBOptionsTableModel::scheduleParts(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return QStringList{QStringLiteral("00:00"), QStringLiteral("24"), QStringLiteral("0")};
    return parts;
}

// "08:30|12|5" reads as "08:30 +12  " followed by the locale's short names for Monday and
// Wednesday. A mask of 0, or one that is not a number, reads as not set.
QString DBOptionsTableModel::scheduleText(const QString& stored)
{
    const QStringList parts = scheduleParts(stored);
    const uint mask = parts.at(2).toUInt();
    if (mask == 0)
        return tr("<не задано>");
    QString text = QStringLiteral("%1 +%2  ").arg(parts.at(0), parts.at(1));
    QString separator;
    const QLocale locale;
    for (int bit = 0; bit < 7; ++bit) {
        if (!(mask & 0xff & (1u << bit)))
            continue;
        // Bits count from 0, QLocale's days from 1 for Monday.
        text += QStringLiteral("%1%2").arg(separator, locale.standaloneDayName(bit + 1, QLocale::ShortFormat));
        separator = QStringLiteral(",");
    }
    return text;
}

QVariant DBOptionsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    if ((index.column() == 3 || index.column() == 5) && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        // Asks the base class, as this override would translate again.
        const QString kind = QStandardItemModel::data(index.siblingAtColumn(1), Qt::EditRole).toString();
        const QString stored = QStandardItemModel::data(index, Qt::EditRole).toString();
        if (kind == QLatin1String("1"))
            return scheduleText(stored);
        if (kind == QLatin1String("4") && languageNames.contains(stored))
            return languageNames.value(stored);
        if (kind == QLatin1String("5"))
            return stored.toInt() != 0 ? tr("Да") : tr("Нет");
    }
    // An unknown language code also ends up here and shows as stored.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return QStandardItemModel::data(index, Qt::DisplayRole);
    return QStandardItemModel::data(index, role);
}

QVariant DBOptionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    // Only the two columns the dialog leaves visible have captions.
    if (section == 2)
        return tr("Параметр");
    if (section == 3)
        return tr("Значение");
    return QVariant();
}
