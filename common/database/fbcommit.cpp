#include "fbcommit.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The driver keeps its last error to itself; callers read the connection's error after a failed
// commit, as they did when the driver's own commit failed.
struct CommitErrorOfDriver : QSqlDriver
{
    static void set(QSqlDriver* driver, const QSqlError& error)
    {
        (driver->*&CommitErrorOfDriver::setLastError)(error);
    }
};

}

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
        if (QSqlDriver* driver = db.driver())
            CommitErrorOfDriver::set(driver, failure);
    }
    if (error)
        *error = failure;
    return false;
}
