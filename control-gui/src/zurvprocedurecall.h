#pragma once

#include "zurvdatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

// One stored-procedure call in a transaction of its own, as the changing members make it.
// A failed start or statement leaves no transaction open and sets the error text; the caller
// judges the row, then commits or refuses.
class ZurvProcedureCall
{
public:
    ZurvProcedureCall(ZURVDatabase& db, QString& errorText, const QString& errorPrefix = QString())
        : m_db(db), m_errorText(errorText), m_prefix(errorPrefix)
    {
        m_errorText.clear();
    }

    // Starts the transaction; false with the error text set when it did not start.
    bool begin()
    {
        if (m_db.dbBeginTransaction())
            return true;
        m_errorText = m_prefix + ZURVDatabase::errTransactionStart + m_db.db.lastError().text();
        return false;
    }

    // Runs the call through dbExec and keeps its single row. False after a failed statement
    // (rolled back, driver text set); true otherwise, with hasRow telling whether a row came.
    bool exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery* query = m_db.dbExec(sql, values);
        if (!query) {
            m_errorText = m_db.lastError.text();
            m_db.dbRollback();
            return false;
        }
        m_hasRow = query->next();
        if (m_hasRow)
            m_row = query->record();
        query->finish();
        delete query;
        return true;
    }

    bool hasRow() const { return m_hasRow; }
    QVariant value(const char* column) const { return m_row.value(QLatin1String(column)); }
    QString resultText() const { return value("result").toString(); }

    bool commit() { return m_db.dbCommit(); }
    void rollback() { m_db.dbRollback(); }

    // The procedure's answer was a refusal: roll back and report it behind the internal-error text.
    void refuse(const QString& answer)
    {
        m_db.dbRollback();
        m_errorText = m_prefix + ZURVDatabase::errInternal + answer;
    }

    static QVariant nullInt() { return QVariant(QVariant::Int); }
    static QVariant nullText() { return QVariant(QVariant::String); }

private:
    ZURVDatabase& m_db;
    QString& m_errorText;
    QString m_prefix;
    bool m_hasRow = false;
    QSqlRecord m_row;
};

// Calls that answer an id and a result text: an id below the limit is a refusal (-2).
// With refusalKeepsId the refused id itself is returned (the procedure's own refusal code).
inline int zurvIdCall(ZURVDatabase& db, const QString& sql, const QVariantList& values, const char* idColumn,
                      int refusedBelow, QString& errorText, bool refusalKeepsId = false)
{
    ZurvProcedureCall call(db, errorText);
    if (!call.begin() || !call.exec(sql, values))
        return -1;
    if (!call.hasRow()) {
        call.rollback();
        return -1;
    }
    const int id = call.value(idColumn).toInt();
    // A database of an earlier patch level answers an update of a missing record with the id it
    // was given: never a success.
    const QString result = call.resultText();
    if (id < refusedBelow || result == QLatin1String("UPDATE_FAIL") || result == QLatin1String("FAIL")) {
        call.refuse(result);
        return refusalKeepsId && id < refusedBelow ? id : -2;
    }
    return call.commit() ? id : -1;
}
