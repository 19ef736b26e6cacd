#pragma once

#include <QString>

class QSqlDatabase;

// One statement in a transaction of its own that does not wait for locks others hold: the
// client library's transaction parameters are not reachable through Qt's driver, whose
// transactions wait for a lock for as long as it is held.
namespace NoWaitStatement {

enum class Result
{
    Done,
    Locked, // a row it writes is locked by another transaction: nothing was changed
    Failed,
};

// db: an open connection of Qt's QIBASE driver; text: the statement with its values inline.
Result Run(const QSqlDatabase& db, const QString& text, QString* error);
// A string literal of the statement text: quotes doubled, NUL refused (false).
bool Literal(const QString& text, QString* literal);

} // namespace NoWaitStatement
