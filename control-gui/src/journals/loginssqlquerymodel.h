/*
 * Declares a table model whose rows are a copy of the last query's result, filled by refresh() and
 * read by the const model methods. The range fields feed the query text.
 */
#pragma once

#include "basefilteredsqlquerymodel.h"

#include <QFontMetrics>

// The login journal of control GUI users (tb_users_login), newest first, at most 1000 rows.
class LoginsSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    LoginsSqlQueryModel(ZURVDatabase* db, const QString& query, const QFontMetrics& metrics, bool refreshNow,
         QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return rangeStart; }
    QDateTime rangeTo() const override { return rangeEnd; }

    void refresh();
    QString buildQuery() const;

    static QString iconPath(int event);

signals:
    void queryChanged();

private:
    ZURVDatabase* db;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    // The built-in query returns eight fields; the first six are shown.
    int columnTotal = 6;
    QVector<QVector<QVariant>> rows;

public:
    // A new range takes effect with the next refresh(), which builds the query text anew.
    QDateTime rangeStart;
    QDateTime rangeEnd;
};
