/*
 * Builds a histogram bar that keeps its event count and interval beside the drawn rectangle. Its
 * mouse and hover handlers pass the event on to QGraphicsRectItem, whose press handling does the
 * selecting.
 */
#include "histogramrectitem.h"

HistogramRectItem::HistogramRectItem(const QRectF& rect, int count, const QDateTime& start, const QDateTime& end,
                                     QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent), eventCount(count), intervalStart(start), intervalEnd(end)
{
    // Without this Qt would not deliver hover events to the two handlers below.
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable);
}

void HistogramRectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mousePressEvent(event);
}

void HistogramRectItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverEnterEvent(event);
}

void HistogramRectItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsRectItem::hoverLeaveEvent(event);
}
