/*
 * Draws a bar chart as one movable graphics item whose axes, bars and labels are child items,
 * owned by it and moving with it. The constructor draws everything. DrawHistogram() first adds up
 * the model's events per interval and severity in the bin arrays and only then makes the bars,
 * since heights need the fullest interval and tooltips the final counts. Each drawing call adds
 * child items and removes none.
 */
#include "statistichistogram.h"

#include "histogramrectitem.h"
#include "statisticssqlquerymodel.h"
#include "textformat.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {
const QString DateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
} // namespace

StatisticHistogram::StatisticHistogram(int width, int height, StatisticsSqlQueryModel* model)
    : QObject(nullptr), QGraphicsRectItem(0, 0, width, height), histogramWidth(width), histogramHeight(height),
      statisticsModel(model)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    DrawAxes();
    DrawHistogram();
}

// The key indexes the images and texts of barToolTip() and sets the order of its lines, so it has
// to stay within 0 to 4. Status 0 and anything above 4 share key 4.
int StatisticHistogram::severityKey(uint status)
{
    switch (status) {
    case 4: return 0;
    case 3: return 1;
    case 2: return 2;
    case 1: return 3;
    default: return 4;
    }
}

void StatisticHistogram::DrawAxes()
{
    const int W = histogramWidth;
    const int H = histogramHeight;
    const int M = margin;
    xAxis = new QGraphicsLineItem(M, H - M, W - M, H - M, this);
    yAxis = new QGraphicsLineItem(M, H - M, M, M, this);
    auto* t = new QGraphicsSimpleTextItem(QStringLiteral("T"), this);
    t->setPos(W - M / 2 - M / 4, H - M - M / 4);
    auto* n = new QGraphicsSimpleTextItem(QStringLiteral("N"), this);
    n->setPos(M - M / 4, M / 2);
}

// Needs the bin arrays filled and a bin from 0 to Bins - 1, which isn't checked. Times that were
// never set are invalid and print as empty text.
QString StatisticHistogram::barToolTip(int bin) const
{
    static const char* const images[] = {"emergency", "error", "alarm", "warning", "success"};
    const QString texts[] = {tr("Неизвестное состояние: "), tr("Авария: "), tr("Предаварийное состояние: "),
                             tr("Предупреждение: "), tr("Информация: ")};
    QString tip = htmlTable({tr("Событий: "), QString::number(binCounts[bin])}, 1, true, 0);
    tip += QStringLiteral("<table %3><tbody>")
               .replace(QStringLiteral("%3"),
                        QStringLiteral("border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'"));
    tip += htmlTableRow({tr("с"), binStart[bin].toString(DateFormat)}, 0, true, 0);
    tip += htmlTableRow({tr("по"), binEnd[bin].toString(DateFormat)}, 0, true, 0);
    tip += QStringLiteral("</tbody></table>");
    for (int key = 0; key < 5; ++key) {
        const int count = binSeverityCounts[bin].value(key);
        if (count > 0)
            tip += htmlTable({QStringLiteral("<img src=':/images/log/%1.png'>").arg(QLatin1String(images[key])),
                              texts[key] + QString::number(count)},
                             1, true, 0);
    }
    return tip;
}

void StatisticHistogram::DrawHistogram()
{
    // A null model counts as empty: the item then shows only frame and axes, without range labels.
    const int rows = statisticsModel ? statisticsModel->rowCount() : 0;
    if (rows == 0)
        return;
    const int W = histogramWidth;
    const int H = histogramHeight;
    const int M = margin;
    for (int k = 0; k < Bins; ++k) {
        binCounts[k] = 0;
        binSeverityCounts[k].clear();
    }
    for (int r = 0; r < rows; ++r) {
        const uint i = statisticsModel->data(statisticsModel->index(r, 8)).toUInt();
        // The database numbers its intervals 0 to 99; anything else has no bar to go to.
        if (i >= uint(Bins))
            continue;
        ++binCounts[i];
        // Each row overwrites its interval's bounds, so the last one read stays. data() hands
        // these two columns out as text, which toDateTime() parses back.
        binStart[i] = statisticsModel->data(statisticsModel->index(r, 9)).toDateTime();
        binEnd[i] = statisticsModel->data(statisticsModel->index(r, 10)).toDateTime();
        // The default role yields statusText() for this column; EditRole yields the number that
        // severityKey() needs.
        const uint status = statisticsModel->data(statisticsModel->index(r, 1), Qt::EditRole).toUInt();
        ++binSeverityCounts[i][severityKey(status)];
    }
    const int max = *std::max_element(binCounts, binCounts + Bins);
    const qint64 room = H - 2 * M;
    // Rounding up keeps a small count visible: with room 300, 1 event against a maximum of 1000
    // gives (300 + 999) / 1000 = 1 pixel. max is 0 when no row had a usable interval, hence the
    // check before dividing.
    for (int k = 0; k < Bins; ++k) {
        // The count over the scale max / room, rounded up, in whole numbers: in floating point
        // the fullest bar came out a pixel above its room for some counts (79 gave 301).
        const int h = max > 0 ? int((qint64(binCounts[k]) * room + max - 1) / max) : 0;
        // At width 800 the bars fill the x axis exactly: 100 * 7 = 700, from 50 to 750. Changing
        // Bins, barWidth or margin alone breaks that fit.
        auto* bar = new HistogramRectItem(QRectF(M + k * barWidth, H - M - h, barWidth, h), binCounts[k], binStart[k],
                                          binEnd[k], this);
        bar->setToolTip(barToolTip(k));
        bar->setBrush(QBrush(QColor(0, 0, 255, 127)));
    }
    const int c = int(std::ceil(M / 2.5));
    auto* from = new QGraphicsSimpleTextItem(statisticsModel->tmin.toString(QStringLiteral("dd.MM.yy hh:mm:ss")), this);
    from->setPos(M / 4, H - c);
    auto* to = new QGraphicsSimpleTextItem(statisticsModel->tmax.toString(QStringLiteral("dd.MM.yy hh:mm:ss")), this);
    to->setPos(W - 2 * M, H - c);
}

StatisticHistogram* addStatisticHistogram(QGraphicsScene* scene, StatisticsSqlQueryModel* model)
{
    auto* histogram = new StatisticHistogram(800, 400, model);
    scene->addItem(histogram);
    return histogram;
}
