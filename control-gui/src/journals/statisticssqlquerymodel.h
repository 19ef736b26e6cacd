#pragma once

#include "basefilteredsqlquerymodel.h"

#include <QFontMetrics>

#include <limits>

class EventLanguageDictionary;

// Monitoring events of a time range split into 100 intervals by stat_get_monitoring_timesplit;
// the table of the statistics tab and the data of its histogram.
class StatisticsSqlQueryModel : public BaseFilteredSqlQueryModel
{
    Q_OBJECT
public:
    StatisticsSqlQueryModel(ZURVDatabase* database, EventLanguageDictionary* dictionary, const QString& query,
                            const QFontMetrics& metrics, bool refreshNow, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QDateTime rangeFrom() const override { return periodFrom; }
    QDateTime rangeTo() const override { return periodTo; }

    void refresh();
    QString queryText() const;
    // The values the default text binds (the four lists as comma-separated ids); none for a text
    // given to the constructor, whose list placeholders queryText fills.
    QVariantList queryValues() const;

    // Staging lists of the owner's filter tree walk; the model never reads them.
    QVector<int> pickedElementTypes;
    QVector<int> pickedElements;
    QVector<int> pickedModules;

signals:
    void queryChanged();

protected:
    void reload() override { refresh(); }
    QString loadQuery(QVariantList* values) const override;
    // The statistics' own row limit caps it, as the synchronous read has none of its own.
    int loadCap() const override { return std::numeric_limits<int>::max(); }
    void takeLoaded(const JournalRows& result) override;

private:
    // tmin and tmax from the last row's columns of those names, else the period.
    void takeRange(const QStringList& columns);

    ZURVDatabase* database;
    EventLanguageDictionary* dictionary;
    QString queryTemplate;
    QFontMetrics fontMetrics;
    int columns = 13;
    bool bindLists = false;
    QVector<QVector<QVariant>> rows;

public:
    QDateTime periodFrom;
    QDateTime periodTo;
    QDateTime tmin;
    QDateTime tmax;
    int defaultRowLimit = 1000;
    int rowLimit = 1000;
    QVector<int> statusList;
    QVector<int> elementTypeList;
    QVector<int> elementList;
    QVector<int> moduleList;
};
