/*
 * Both functions take ownership of a heap-allocated query and delete it, so the caller must not
 * use the pointer afterwards; null is accepted by both.
 */
#include "queryrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

QList<QVariantList> takeQueryRows(QSqlQuery* query)
{
    QList<QVariantList> rows;
    if (!query)
        return rows;
    while (query->next()) {
        QVariantList row;
        const QSqlRecord rec = query->record();
        for (int i = 0; i < rec.count(); ++i)
            row << rec.value(i);
        rows << row;
    }
    query->finish();
    delete query;
    return rows;
}

bool releaseQuery(QSqlQuery* query)
{
    if (!query)
        return false;
    query->finish();
    delete query;
    return true;
}
