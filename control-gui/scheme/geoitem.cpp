#include "geoitem.h"

#include "diagramscene.h"
#include "geoitemcorner.h"
#include "geoitemtitle.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QTimer>

GeoItem::GeoItem(QGraphicsItem* parent, int width_, int height_, QMenu* menu)
    : QGraphicsRectItem(parent), width(width_), height(height_), contextMenu(menu)
{
    setCacheMode(DeviceCoordinateCache);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setRect(0, 0, width, height);
    titleTimer = new QTimer(this);
    titleTimer->setSingleShot(true);
    titleTimer->setInterval(500);
    connect(titleTimer, &QTimer::timeout, this, [this] { emit itemSchemeParamChange(this, ItemPositionHasChanged, pos()); });
    title = new GeoItemTitle(this);
    title->setPlainText(tr("Название"));
    title->setPos(rectX, rectY - 20);
    connect(title, &DiagramTextItem::itemSchemeParamChange, this,
            [this](QGraphicsItem*, QGraphicsItem::GraphicsItemChange change, QVariant) {
                if (change == ItemPositionHasChanged)
                    titleTimer->start();
            });
    removeCorners();
}

void GeoItem::setItemId(int id)
{
    itemId = id;
    if (id != 0)
        return;
    int largest = 0;
    if (scene()) {
        for (QGraphicsItem* item : scene()->items())
            if (item->type() == Type)
                largest = qMax(largest, static_cast<GeoItem*>(item)->itemId);
    }
    itemId = largest + 1;
}

void GeoItem::placeCorners()
{
    const QPointF places[4] = {{-4, -4}, {double(width) - 4, -4}, {double(width) - 4, double(height) - 4},
                               {-4, double(height) - 4}};
    for (int i = 0; i < 4; ++i)
        if (corners[i])
            corners[i]->setPos(places[i]);
}

void GeoItem::showCorners()
{
    for (int i = 0; i < 4; ++i)
        if (!corners[i])
            corners[i] = new GeoItemCorner(this, i + 1);
    placeCorners();
    for (GeoItemCorner* corner : corners)
        corner->setFlag(ItemIsMovable, flags().testFlag(ItemIsMovable));
}

void GeoItem::removeCorners()
{
    for (QGraphicsItem* child : childItems())
        if (child->type() == GeoItemCorner::Type)
            delete child;
    for (GeoItemCorner*& corner : corners)
        corner = nullptr;
}

bool GeoItem::isCornerSelected() const
{
    for (GeoItemCorner* corner : corners)
        if (corner && corner->isSelected())
            return true;
    return false;
}

void GeoItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (scene()) {
        for (QGraphicsItem* item : scene()->items())
            if (item->type() == Type)
                static_cast<GeoItem*>(item)->removeCorners();
    }
    if (flags().testFlag(ItemIsMovable))
        showCorners();
    QGraphicsRectItem::mousePressEvent(event);
}

void GeoItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    movedByMouse = flags().testFlag(ItemIsMovable);
    QGraphicsRectItem::mouseMoveEvent(event);
}

void GeoItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (movedByMouse) {
        movedByMouse = false;
        DiagramScene::moveKeepingPlace(this, DiagramScene::dropArea(this));
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    }
    QGraphicsRectItem::mouseReleaseEvent(event);
}

void GeoItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    DiagramScene::popUpItemMenu(this, contextMenu, event->screenPos());
}

QVariant GeoItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemPositionChange:
        return DiagramScene::snapDraggedPosition(this, value, 1);
    case ItemParentHasChanged: {
        auto* parent = value.value<QGraphicsItem*>();
        parentId = parent && parent->type() == Type ? static_cast<GeoItem*>(parent)->itemId : 0;
        break;
    }
    case ItemFlagsChange: {
        const bool movable = (GraphicsItemFlags(value.toUInt()) & ItemIsMovable) != 0;
        if (movable != flags().testFlag(ItemIsMovable)) {
            if (!movable)
                removeCorners();
            else if (isSelected() && scene() && scene()->selectedItems().size() == 1)
                // The flag is not yet set: the handles take it once it is.
                QTimer::singleShot(0, this, [this] { if (isSelected()) showCorners(); });
        }
        break;
    }
    default:
        break;
    }
    if ((change == ItemPositionHasChanged && !movedByMouse) || change == ItemParentHasChanged
        || change == ItemSelectedHasChanged || change == ItemSceneHasChanged)
        emit itemSchemeParamChange(this, change, value);
    return QGraphicsRectItem::itemChange(change, value);
}
