/*
 * Runs one SQL statement in its own no-wait transaction on a connection Qt opened, by calling the
 * Firebird client library directly. Run takes the connection's handle, starts the transaction,
 * executes and commits; a failure at either of the last two steps rolls back. lockMet and
 * errorText read the status vector that the failed call filled, to tell a lock from another error
 * and to give its text.
 */
#include "nowaitstatement.h"

#include "answerwatch.h"

#include <QLibrary>
#include <QSqlDatabase>

#include <cstdint>

namespace {

// The client library's entry points, resolved at run time as the other ones are, so that the
// collector does not build against the Firebird headers. Handles are unsigned on 64-bit hosts.
typedef intptr_t (*StartTransaction)(intptr_t* status, unsigned* transaction, short count, ...);
typedef intptr_t (*ExecuteImmediate)(intptr_t* status, unsigned* db, unsigned* transaction, unsigned short length,
                                     const char* statement, unsigned short dialect, const void* parameters);
typedef intptr_t (*EndTransaction)(intptr_t* status, unsigned* transaction);
typedef int (*Interpret)(char* buffer, unsigned size, const intptr_t** vector);

// Transaction parameters: version 3, write, read committed with record versions, no wait.
const char NoWaitTpb[] = {3, 9, 15, 17, 7};
const unsigned short SqlDialect = 3;
// Status vector tags and the codes of a lock met.
const intptr_t ArgEnd = 0, ArgGds = 1, ArgCString = 3;
const intptr_t LockConflict = 335544345, Deadlock = 335544336, UpdateConflict = 335544451;

struct Api
{
    StartTransaction start = nullptr;
    ExecuteImmediate execute = nullptr;
    EndTransaction commit = nullptr;
    EndTransaction rollback = nullptr;
    Interpret interpret = nullptr;
    bool usable() const { return start && execute && commit && rollback && interpret; }
};

QFunctionPointer resolve(const char* name)
{
    return AnswerWatch::clientSymbol(name);
}

const Api& api()
{
    // Resolved once, at the first use, and kept for the life of the process, an entry point that
    // was not found included.
    static const Api entries = [] {
        Api a;
        a.start = reinterpret_cast<StartTransaction>(resolve("isc_start_transaction"));
        a.execute = reinterpret_cast<ExecuteImmediate>(resolve("isc_dsql_execute_immediate"));
        a.commit = reinterpret_cast<EndTransaction>(resolve("isc_commit_transaction"));
        a.rollback = reinterpret_cast<EndTransaction>(resolve("isc_rollback_transaction"));
        a.interpret = reinterpret_cast<Interpret>(resolve("fb_interpret"));
        return a;
    }();
    return entries;
}

bool lockMet(const intptr_t* status)
{
    for (int i = 0; i < 20 && status[i] != ArgEnd;) {
        if (status[i] == ArgGds && (status[i + 1] == LockConflict || status[i + 1] == Deadlock || status[i + 1] == UpdateConflict))
            return true;
        // A C string takes three slots (tag, length, pointer), the other tags two; a wrong step
        // would read a value as a tag.
        i += status[i] == ArgCString ? 3 : 2;
    }
    return false;
}

QString errorText(const intptr_t* status)
{
    QString text;
    const intptr_t* vector = status;
    char buffer[512];
    // Each call writes one message and moves vector on to the next, until it returns 0.
    while (api().interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(buffer);
    }
    return text;
}

} // namespace

namespace NoWaitStatement {

bool Literal(const QString& text, QString* literal)
{
    // Run passes the statement with length 0, so the library reads it up to the first NUL: one
    // inside a value would cut the statement there.
    if (text.contains(QChar(0)))
        return false;
    *literal = QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return true;
}

Result Run(const QSqlDatabase& db, const QString& text, QString* error)
{
    unsigned handle = AnswerWatch::handleOf(db);
    // The same error text also stands for a client library that lacks one of the five entry
    // points.
    if (!handle || !api().usable()) {
        *error = QStringLiteral("no open connection");
        return Result::Failed;
    }
    const QByteArray statement = text.toUtf8();
    intptr_t status[20] = {};
    unsigned transaction = 0;
    // Variable arguments are not converted to a parameter type, so the length is cast to int by
    // hand.
    if (api().start(status, &transaction, 1, &handle, int(sizeof NoWaitTpb), NoWaitTpb) != 0) {
        *error = errorText(status);
        return Result::Failed;
    }
    if (api().execute(status, &handle, &transaction, 0, statement.constData(), SqlDialect, nullptr) != 0) {
        const Result result = lockMet(status) ? Result::Locked : Result::Failed;
        *error = errorText(status);
        // A vector of its own for the rollback, whose outcome changes nothing: result and text are
        // already taken.
        intptr_t ignored[20] = {};
        api().rollback(ignored, &transaction);
        return result;
    }
    // A failed commit leaves the transaction open, so it has to be rolled back too.
    if (api().commit(status, &transaction) != 0) {
        const Result result = lockMet(status) ? Result::Locked : Result::Failed;
        *error = errorText(status);
        intptr_t ignored[20] = {};
        api().rollback(ignored, &transaction);
        return result;
    }
    return Result::Done;
}

} // namespace NoWaitStatement
