#include "basefilteredsqlquerymodel.h"

#include "zurvdatabase.h"

#include <QFontMetrics>
#include <QSize>
#include <QSqlQuery>
#include <QSqlRecord>

QString BaseFilteredSqlQueryModel::sqlDate(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString BaseFilteredSqlQueryModel::sqlIntList(const QVector<int>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

QString BaseFilteredSqlQueryModel::applyConditions(QString text, const QStringList& conditions)
{
    QString where = conditions.join(QStringLiteral(" and "));
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" where "));
    return text.replace(QStringLiteral("%WHERE%"), where);
}

QString BaseFilteredSqlQueryModel::idJoin(const QString& alias, const QString& column)
{
    return QStringLiteral(" join (select distinct id from int_id_list(?)) %1 on %1.id = %2 ").arg(alias, column);
}

bool BaseFilteredSqlQueryModel::readRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                                         bool forwardOnly, const QVariantList& values)
{
    if (!values.isEmpty() || forwardOnly)
        return takeRows(db->dbExec(sql, values.isEmpty() ? std::nullopt : std::optional<QVariantList>(values), false,
                                   forwardOnly),
                        rows, MaxRows);
    return takeRows(db->dbQuery(sql), rows, MaxRows);
}

bool BaseFilteredSqlQueryModel::takeRows(QSqlQuery* query, QVector<QVector<QVariant>>& rows, int cap)
{
    if (!query)
        return false;
    const int n = query->record().count();
    QVector<QVariant> buffer(n);
    // A caller's own text might not cap its result: never hold more than the cap.
    while (rows.size() < cap && query->next()) {
        for (int i = 0; i < n; ++i)
            buffer[i] = query->value(i);
        rows.append(buffer);
    }
    query->finish();
    delete query;
    return true;
}

void BaseFilteredSqlQueryModel::addRangeConditions(QStringList& conditions, const QString& column,
                                                   const QDateTime& from, const QDateTime& to)
{
    if (from.isValid())
        conditions << QStringLiteral(" (%1 >= '%2') ").arg(column, sqlDate(from));
    if (to.isValid())
        conditions << QStringLiteral(" (%1 <= '%2') ").arg(column, sqlDate(to));
}

void BaseFilteredSqlQueryModel::addInCondition(QStringList& conditions, const QString& column,
                                               const QVector<int>& values)
{
    if (!values.isEmpty())
        conditions << QStringLiteral(" (%1 in (%2)) ").arg(column, sqlIntList(values));
}

QString BaseFilteredSqlQueryModel::terminalQuery(QString text, QStringList conditions, const QString& column,
                                                 const QVector<int>& terminals, QVariantList* values)
{
    const bool joined = !terminals.isEmpty() && text.contains(QLatin1String("%JOINS%"));
    text.replace(QStringLiteral("%JOINS%"), joined ? idJoin(QStringLiteral("fterm"), column) : QString());
    if (joined) {
        if (values)
            *values << sqlIntList(terminals);
    } else {
        addInCondition(conditions, column, terminals);
    }
    return applyConditions(text, conditions);
}

void BaseFilteredSqlQueryModel::reloadRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                                           const QVariantList& values)
{
    beginResetModel();
    rows.resize(0);
    readRows(db, sql, rows, false, values);
    endResetModel();
}

bool BaseFilteredSqlQueryModel::isCellIndex(const QModelIndex& index) const
{
    return index.isValid() && index.row() >= 0 && index.column() >= 0 && index.row() < rowCount()
        && index.column() < columnCount();
}

QVariant BaseFilteredSqlQueryModel::headerTitle(int section, Qt::Orientation orientation, int role,
                                                const QStringList& titles)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    if (section < 0 || section >= titles.size())
        return QVariant();
    return titles.at(section);
}

QString BaseFilteredSqlQueryModel::displayDate(const QVariant& value)
{
    return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QVariant BaseFilteredSqlQueryModel::cellFallback(const QModelIndex& index, int role, const QVariant& value,
                                                 const QFontMetrics& metrics, int padding, int iconExtra) const
{
    switch (role) {
    case Qt::DisplayRole: return value.toString().simplified();
    case Qt::ToolTipRole: return value;
    case Qt::SizeHintRole: {
        int w = metrics.boundingRect(data(index, Qt::DisplayRole).toString()).width() + padding;
        if (index.column() == 0)
            w += iconExtra;
        return QSize(w, metrics.height());
    }
    default: return QVariant();
    }
}
