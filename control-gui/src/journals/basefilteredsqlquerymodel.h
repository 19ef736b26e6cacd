#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class JournalLoader;
struct JournalRows;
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

    // The loader that reads this model's rows on its own thread from now on (requestRefresh);
    // without one, requestRefresh reads in the caller's thread as refresh does.
    void setLoader(JournalLoader* loader);
    // True from a requestRefresh until the rows of the newest one are taken.
    bool isLoading() const;
    // The model's refresh through the loader when there is one: the rows replace the old ones
    // when they come (takeLoaded, then loadingChanged), and a newer request supersedes this one.
    // Without a loader it is the model's own refresh (reload).
    void requestRefresh();

    // Appends at most cap rows of an executed query and releases it; false for no query.
    static bool takeRows(QSqlQuery* query, QVector<QVector<QVariant>>& rows, int cap);

signals:
    // A load started (true), or the newest load's rows were taken or it failed (false).
    void loadingChanged(bool loading);

protected:
    // What requestRefresh uses: the model's own refresh, the text of its query with the values
    // it binds, its row cap, and the taking of the rows (the model's reset and queryChanged).
    virtual void reload() {}
    virtual QString loadQuery(QVariantList* values) const;
    virtual int loadCap() const { return MaxRows; }
    virtual void takeLoaded(const JournalRows& result);
    // Resets the model around taking a load's rows.
    void replaceRows(QVector<QVector<QVariant>>& rows, const JournalRows& result);
    // Milliseconds since the last requestRefresh.
    qint64 loadElapsed() const { return m_loadClock.elapsed(); }

    // Only model-formatted dates and integers reach the SQL text.
    static QString sqlDate(const QDateTime& moment);
    static QString sqlIntList(const QVector<int>& values);
    // Replaces every "%WHERE%" by " where " and the conditions joined by " and " (or by nothing).
    static QString applyConditions(QString text, const QStringList& conditions);
    // A bound moment without its milliseconds, as the conditions' text form has it; an invalid
    // one is a null, an open bound.
    static QVariant wholeSecond(const QDateTime& moment);
    // Runs the text with its bound values and appends each record's values as one row; false
    // when the query failed.
    static bool readRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                         bool forwardOnly, const QVariantList& values = {});
    // Shared pieces of the call, operator action and login journals.
    static void addRangeConditions(QStringList& conditions, const QString& column, const QDateTime& from,
                                   const QDateTime& to);
    static void addInCondition(QStringList& conditions, const QString& column, const QVector<int>& values);
    // The query of the call (journal 1) and operator action (journal 2) journals, whose rows are
    // "<alias>": a template with "%JOINS%" takes the chosen terminals as a join on the newest
    // rows the database picks for them (four bound values in values), one without as a condition.
    static QString terminalQuery(QString text, QStringList conditions, const QString& alias, int journal,
                                 const QDateTime& from, const QDateTime& to, const QVector<int>& flags,
                                 const QVector<int>& terminals, QVariantList* values);
    // Resets the model around a reload of rows from sql.
    void reloadRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                    const QVariantList& values = {});
    bool isCellIndex(const QModelIndex& index) const;
    // Horizontal Display/ToolTip titles by section, else nothing.
    static QVariant headerTitle(int section, Qt::Orientation orientation, int role, const QStringList& titles);
    static QString displayDate(const QVariant& value);
    // Display, ToolTip and SizeHint of a cell the column did not answer itself.
    QVariant cellFallback(const QModelIndex& index, int role, const QVariant& value,
                          const QFontMetrics& metrics, int padding, int iconExtra) const;

private:
    JournalLoader* m_loader = nullptr;
    QElapsedTimer m_loadClock;
};
