#pragma once

#include "zurvdatabase.h"

#include <QSqlQuery>
#include <QStringList>

// Runs maintenance procedures one after another in one transaction and commits once. An empty
// errorText is success; a failed statement rolls back and skips the rest.
inline void zurvRunCleanupProcedures(ZURVDatabase& zdb, const QStringList& statements, QString& errorText)
{
    errorText.clear();
    if (!zdb.dbBeginTransaction()) {
        errorText = ZURVDatabase::errTransactionStart + zdb.db.lastError().text();
        return;
    }
    for (const QString& sql : statements) {
        QSqlQuery* query = zdb.dbExec(sql);
        if (!query) {
            errorText = zdb.lastError.text();
            zdb.dbRollback();
            return;
        }
        query->finish();
        delete query;
    }
    if (!zdb.dbCommit())
        errorText = ZURVDatabase::errInternal + zdb.db.lastError().text();
}
