#pragma once

#include <QDateTime>
#include <QGraphicsRectItem>
#include <QObject>

// One bar of the statistics histogram: an interval and its number of events.
class HistogramRectItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    HistogramRectItem(const QRectF& rect, int count, const QDateTime& start, const QDateTime& end,
                      QGraphicsItem* parent);

    int eventCount;
    QDateTime intervalStart;
    QDateTime intervalEnd;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
};
