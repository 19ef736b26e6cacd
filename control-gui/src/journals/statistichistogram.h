#pragma once

#include <QDateTime>
#include <QGraphicsRectItem>
#include <QHash>
#include <QObject>

class QGraphicsScene;
class StatisticsSqlQueryModel;

// The histogram of the statistics tab: frame, axes, 100 interval bars and the range labels,
// drawn once from the statistics model.
class StatisticHistogram : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    static constexpr int Bins = 100;

    StatisticHistogram(int width, int height, StatisticsSqlQueryModel* model);

    // Severity key of a status for the bar tooltips: 4 -> 0, 3 -> 1, 2 -> 2, 1 -> 3, else 4.
    static int severityKey(uint status);
    QString barToolTip(int bin) const;

public slots:
    void DrawAxes();
    void DrawHistogram();

public:
    int histogramWidth;
    int histogramHeight;
    int margin = 50;
    int barWidth = 7;
    QGraphicsLineItem* xAxis = nullptr;
    QGraphicsLineItem* yAxis = nullptr;
    int binCounts[Bins] = {};
    QDateTime binStart[Bins];
    QDateTime binEnd[Bins];
    QHash<int, int> binSeverityCounts[Bins];

private:
    StatisticsSqlQueryModel* statisticsModel;
};

// Builds an 800 x 400 histogram over the model; the scene owns it.
StatisticHistogram* addStatisticHistogram(QGraphicsScene* scene, StatisticsSqlQueryModel* model);
