#pragma once

#include "basefilteredsqlquerymodel.h"

#include <QFontMetrics>

class EventLanguageDictionary;

// The monitoring event journal (tb_sys_monitoring_log), newest first, at most 1000 rows.
class EventLogSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    EventLogSqlQueryModel(ZURVDatabase* db, EventLanguageDictionary* dictionary, const QString& query,
                          const QFontMetrics& metrics, bool refreshNow, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return rangeStart; }
    QDateTime rangeTo() const override { return rangeEnd; }

    void refresh();
    // The query text; the values it binds are appended to values.
    QString buildQuery(QVariantList* values = nullptr) const;

    // Severity number of a status (bit 3 first, then the low byte) and its icon and row colour.
    static int statusSeverity(int status);
    static QString statusIconName(int status);
    static QString statusText(int status);
    static QBrush severityBackground(int severity);

signals:
    void queryChanged();

protected:
    void reload() override { refresh(); }
    QString loadQuery(QVariantList* values) const override { return buildQuery(values); }
    void takeLoaded(const JournalRows& result) override;

private:
    ZURVDatabase* db;
    EventLanguageDictionary* dictionary;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    int columnTotal = 9;
    int rowTotal = 0;
    QVector<QVector<QVariant>> rows;

public:
    QDateTime rangeStart;
    QDateTime rangeEnd;
    QVector<int> statusFilter;
    QVector<int> typeFilter;
    QVector<int> hostFilter;
};
