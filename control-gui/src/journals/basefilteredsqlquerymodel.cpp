#include "basefilteredsqlquerymodel.h"

#include "zurvdatabase.h"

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

bool BaseFilteredSqlQueryModel::readRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                                         bool forwardOnly)
{
    QSqlQuery* query = forwardOnly ? db->dbExec(sql, std::nullopt, false, true) : db->dbQuery(sql);
    if (!query)
        return false;
    const int n = query->record().count();
    QVector<QVariant> buffer(n);
    // A caller's own text might not cap its result: never hold more than the cap.
    while (rows.size() < MaxRows && query->next()) {
        for (int i = 0; i < n; ++i)
            buffer[i] = query->value(i);
        rows.append(buffer);
    }
    query->finish();
    delete query;
    return true;
}
