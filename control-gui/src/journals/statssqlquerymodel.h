#pragma once

#include "basefilteredsqlquerymodel.h"

#include <QFontMetrics>

// The call statistics journal (tb_terminal_talk_statistic), newest first, at most 1000 rows.
class StatsSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    StatsSqlQueryModel(ZURVDatabase* db, const QString& query, const QFontMetrics& metrics, bool refreshNow,
         QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return rangeStart; }
    QDateTime rangeTo() const override { return rangeEnd; }

    void refresh();
    // The query text; the values it binds are appended to values.
    QString buildQuery(QVariantList* values = nullptr) const;

    // End code of a duration (0 when it holds a time) and the icon path of a row.
    static int endCode(const QVariant& duration);
    static QString iconPath(int flags, int endCode);
    static QString toolTipText(int flags, int endCode);

signals:
    void queryChanged();

protected:
    void reload() override { refresh(); }
    QString loadQuery(QVariantList* values) const override { return buildQuery(values); }
    void takeLoaded(const JournalRows& result) override;

private:
    ZURVDatabase* db;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    int columnTotal = 6;
    QVector<QVector<QVariant>> rows;

public:
    QDateTime rangeStart;
    QDateTime rangeEnd;
    QVector<int> flagsFilter;
    QVector<int> terminalFilter;
};
