#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QFontMetrics;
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
    // Appends at most cap rows of an executed query and releases it; false for no query.
    static bool takeRows(QSqlQuery* query, QVector<QVector<QVariant>>& rows, int cap);

    // Shared pieces of the call, operator action and login journals.
    static void addRangeConditions(QStringList& conditions, const QString& column, const QDateTime& from,
                                   const QDateTime& to);
    static void addInCondition(QStringList& conditions, const QString& column, const QVector<int>& values);
    // Resets the model around a reload of rows from sql.
    void reloadRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows);
    bool isCellIndex(const QModelIndex& index) const;
    // Horizontal Display/ToolTip titles by section, else nothing.
    static QVariant headerTitle(int section, Qt::Orientation orientation, int role, const QStringList& titles);
    static QString displayDate(const QVariant& value);
    // Display, ToolTip and SizeHint of a cell the column did not answer itself.
    QVariant cellFallback(const QModelIndex& index, int role, const QVariant& value,
                          const QFontMetrics& metrics, int padding, int iconExtra) const;
};
