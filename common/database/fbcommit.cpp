#include "fbcommit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

bool fbCommitOrRollBack(QSqlDatabase& db, QSqlError* error)
{
    QSqlError failure;
    {
        QSqlQuery retain(db);
        if (!retain.exec(QStringLiteral("commit retain")))
            failure = retain.lastError();
    }
    if (failure.type() == QSqlError::NoError) {
        if (db.commit())
            return true;
        failure = db.lastError();
    } else {
        db.rollback();
    }
    if (error)
        *error = failure;
    return false;
}
