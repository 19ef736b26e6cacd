#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;
class ZURVDatabase;

// Abstract base of the journal table models: a time range the owner reads through a base pointer.
class BaseFilteredSqlQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BaseFilteredSqlQueryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    virtual QDateTime rangeFrom() const = 0;
    virtual QDateTime rangeTo() const = 0;

    // Row cap of every journal query.
    static constexpr int MaxRows = 1000;

protected:
    // Only model-formatted dates and integers reach the SQL text.
    static QString sqlDate(const QDateTime& moment);
    static QString sqlIntList(const QVector<int>& values);
    // Replaces every "%WHERE%" by " where " and the conditions joined by " and " (or by nothing).
    static QString applyConditions(QString text, const QStringList& conditions);
    // Runs the text and appends each record's values as one row; false when the query failed.
    static bool readRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                         bool forwardOnly);
};
