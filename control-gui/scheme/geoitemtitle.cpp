#include "geoitemtitle.h"

GeoItemTitle::GeoItemTitle(QGraphicsItem* parent)
    : DiagramTextItem(parent)
{
}

void GeoItemTitle::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
}

void GeoItemTitle::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
}
