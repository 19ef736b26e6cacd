#include "geoitemcorner.h"

#include "geoitem.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>

GeoItemCorner::GeoItemCorner(GeoItem* area, int kind)
    : QGraphicsRectItem(area), cornerKind(kind)
{
    setCacheMode(DeviceCoordinateCache);
    setFlags(ItemIsMovable | ItemIsSelectable);
    setRect(0, 0, 8, 8);
    setBrush(QBrush(QColor(255, 255, 0, 255)));
    connect(this, &GeoItemCorner::itemSizeHasChanged, area,
            [area] { emit area->itemSchemeParamChange(area, ItemPositionHasChanged, area->pos()); });
}

GeoItem* GeoItemCorner::area() const
{
    QGraphicsItem* parent = parentItem();
    if (!flags().testFlag(ItemIsMovable) || !parent || parent->type() != GeoItem::Type)
        return nullptr;
    return static_cast<GeoItem*>(parent);
}

void GeoItemCorner::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (GeoItem* a = area()) {
        switch (cornerKind) {
        case 1: a->anchorX = a->width; a->anchorY = a->height; break;
        case 2: a->anchorX = 0; a->anchorY = a->height; break;
        case 3: a->anchorX = 0; a->anchorY = 0; break;
        default: a->anchorX = a->width; a->anchorY = 0; break;
        }
        const QPointF grab = pos() + QPointF(4, 4) - a->mapFromScene(event->scenePos());
        grabOffsetX = grab.x();
        grabOffsetY = grab.y();
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void GeoItemCorner::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (GeoItem* a = area()) {
        const QPointF p = a->mapFromScene(event->scenePos());
        const int f = int(p.x() + grabOffsetX);
        const int g = int(p.y() + grabOffsetY);
        a->rectX = qMin(f, a->anchorX);
        a->rectY = qMin(g, a->anchorY);
        a->width = qAbs(f - a->anchorX);
        a->height = qAbs(g - a->anchorY);
        a->setRect(a->rectX, a->rectY, a->width, a->height);
        GeoItemCorner* const* c = a->corners;
        auto setY = [g](GeoItemCorner* corner) { if (corner) corner->setY(g - 4); };
        auto setX = [f](GeoItemCorner* corner) { if (corner) corner->setX(f - 4); };
        switch (cornerKind) {
        case 1: setY(c[1]); setX(c[3]); break;
        case 2: setY(c[0]); setX(c[2]); break;
        case 3: setX(c[1]); setY(c[3]); break;
        default: setX(c[0]); setY(c[2]); break;
        }
    }
    QGraphicsRectItem::mouseMoveEvent(event);
}

void GeoItemCorner::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (GeoItem* a = area()) {
        a->moveBy(a->rectX, a->rectY);
        a->rectX = 0;
        a->rectY = 0;
        a->setRect(0, 0, a->width, a->height);
        a->placeCorners();
        emit itemSizeHasChanged(a);
    }
    QGraphicsRectItem::mouseReleaseEvent(event);
}
