#pragma once

#include "basefilteredsqlquerymodel.h"
#include "journalrowdelegates.h"

#include <QFontMetrics>

// The alarm runs of a date range (get_alarms_statistic), at most 500.
class AlarmsSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    AlarmsSqlQueryModel(ZURVDatabase* db, const QString& query, const QFontMetrics& metrics, bool refreshNow,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return dateFrom; }
    QDateTime rangeTo() const override { return dateTo; }

    void refresh();
    QString buildQuery() const;

    QDateTime dateFrom;
    QDateTime dateTo;

signals:
    void queryChanged();

private:
    ZURVDatabase* db;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    QVector<QVector<QVariant>> rows;
};

// The paths of one alarm run (tb_alarm_paths_statistic) by subscriber name, at most 2000.
class AlarmPathSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    AlarmPathSqlQueryModel(ZURVDatabase* db, const QString& query, const QFontMetrics& metrics, bool refreshNow,
                           QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return {}; }
    QDateTime rangeTo() const override { return {}; }

    void refresh();
    // The run id is a bound value, never part of the text.
    QString buildQuery() const;

    QString alarmRunId;

signals:
    void queryChanged();

private:
    ZURVDatabase* db;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    QVector<QVector<QVariant>> rows;
};

// Rows 18 pixels high, each column as wide as its texts in the view's font and style. Column 0
// holds the alarm's or subscriber's name, no icon: 22 pixels there cut every name to "Тревога: ...".
class AlarmsItemDelegate : public JournalRowDelegate
{
    Q_OBJECT
public:
    explicit AlarmsItemDelegate(QObject* parent = nullptr) : JournalRowDelegate(false, parent) {}
};
