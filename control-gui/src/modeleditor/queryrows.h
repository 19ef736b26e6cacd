#pragma once

#include <QList>
#include <QVariant>

class QSqlQuery;

// Every row of a query as a list of its values; frees the query. A failed query (null) is no rows.
QList<QVariantList> takeQueryRows(QSqlQuery* query);

// Finishes and frees a statement whose rows nobody reads (a procedure without outputs may report
// rows forever); true when it ran.
bool releaseQuery(QSqlQuery* query);
