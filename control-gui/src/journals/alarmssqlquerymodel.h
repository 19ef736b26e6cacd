#pragma once

#include "basefilteredsqlquerymodel.h"

#include <QFontMetrics>
#include <QStyledItemDelegate>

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

// Rows 18 pixels high; column 0 only 22 wide in the hint (the header keeps it readable).
class AlarmsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
