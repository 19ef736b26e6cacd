/*
 * Turns mouse input into scheme edits: depending on the mode, a left press places a text or an
 * area or starts a link, and the release completes the link. The mouse handlers add their finished
 * items through addSchemeItem, which hands out the menu, connects the signals and sets the movable
 * flag, while createDiagramItem does that setup itself for an element at the last right-click
 * position. The static helpers need just the item passed in, so item classes can call them from
 * their own event handlers. Colours and font are kept for the next item and also applied to the
 * current selection.
 */
#include "diagramscene.h"

#include "arrow.h"
#include "diagramitem.h"
#include "diagramtextitem.h"
#include "geoitem.h"
#include "geoitemtitle.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QtMath>

DiagramScene::DiagramScene(QMenu* sceneMenu_, QMenu* elementMenu_, QMenu* geoAreaMenu_, QMenu* textMenu_,
                           QMenu* linkMenu_, QObject* parent)
    : QGraphicsScene(parent), sceneMenu(sceneMenu_), elementMenu(elementMenu_), geoAreaMenu(geoAreaMenu_),
      textMenu(textMenu_), linkMenu(linkMenu_), m_font(QGuiApplication::font())
{
    // pointSize() is -1 for a font sized in pixels, so such a font is set to 14 points as well.
    if (m_font.pointSize() < 14)
        m_font.setPointSize(14);
}

bool DiagramScene::isFixedSchemeItem(const QGraphicsItem* item)
{
    // Null counts as fixed, so callers need no check of their own. An arrow's place follows from
    // its two elements.
    if (!item || item->type() == Arrow::Type)
        return true;
    // Looks at the direct parent alone: a child of an element is fixed, a child of an area is not.
    return item->parentItem() && item->parentItem()->type() == DiagramItem::Type;
}

QVariant DiagramScene::snapDraggedPosition(const QGraphicsItem* item, const QVariant& proposed, int divisor)
{
    if (QGuiApplication::mouseButtons() != Qt::LeftButton)
        return proposed;
    auto* diagram = qobject_cast<DiagramScene*>(item->scene());
    // Integer division: gridSize 24 with divisor 2 gives 12, while a divisor above 24 gives 0 and
    // turns snapping off. An item outside a DiagramScene is not snapped either.
    const int step = diagram ? diagram->gridSize / divisor : 0;
    if (step <= 0)
        return proposed;
    // Nearest multiple, halves going up.
    const QPointF p = proposed.toPointF();
    // With step 12, x = 29 gives floor(2.92) = 2 and so 24, x = 30 gives 36, and x = -30 gives
    // -24. The position is in parent coordinates, so an item inside an area snaps relative to that
    // area's origin.
    return QPointF(step * qFloor(p.x() / step + 0.5), step * qFloor(p.y() / step + 0.5));
}

GeoItem* DiagramScene::dropArea(QGraphicsItem* item)
{
    // Descendants are skipped because the result becomes the item's parent, and an area inside the
    // item would close a loop. The present parent is not skipped, so an item moved within its area
    // stays in it.
    for (QGraphicsItem* other : item->collidingItems(Qt::IntersectsItemShape))
        if (other->type() == GeoItem::Type && !item->isAncestorOf(other))
            return static_cast<GeoItem*>(other);
    return nullptr;
}

void DiagramScene::moveKeepingPlace(QGraphicsItem* item, QGraphicsItem* newParent)
{
    // Taken before the parent changes, since setParentItem keeps pos() and would make the item
    // jump. An item at (10, 10) in an unrotated, unscaled area at (100, 50) has its origin at
    // (110, 60), which becomes its pos() at the top level.
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    item->setParentItem(newParent);
    item->setPos(newParent ? newParent->mapFromScene(origin) : origin);
}

void DiagramScene::popUpItemMenu(QGraphicsItem* item, QMenu* menu, const QPoint& screenPos)
{
    // Leaves the clicked item as the sole selection, so menu actions that work on the selection
    // apply to it. exec() returns once the menu is closed; with a null menu the item is just
    // selected.
    if (item->scene())
        item->scene()->clearSelection();
    item->setSelected(true);
    if (menu)
        menu->exec(screenPos + QPoint(8, 8));
}

void DiagramScene::setItemsMovable(bool movable_, QGraphicsItem* item)
{
    // The scene-wide setting is stored even when a single item is given, so a call for one item
    // should pass the current value, as addSchemeItem does.
    movable = movable_;
    const QList<QGraphicsItem*> targets = item ? QList<QGraphicsItem*>{item} : items();
    for (QGraphicsItem* target : targets)
        target->setFlag(QGraphicsItem::ItemIsMovable, movable && !isFixedSchemeItem(target));
}

void DiagramScene::wireElement(DiagramItem* item)
{
    // Drops earlier connections from this item to the scene, so wiring an item twice does not
    // relay its signals twice.
    item->disconnect(this);
    connect(item, &DiagramItem::itemDoubleClicked, this, &DiagramScene::itemDoubleClicked);
    connect(item, &DiagramItem::itemSchemeParamChange, this, &DiagramScene::itemSchemeParamChange);
    connect(item, &DiagramItem::itemTechStatusChanged, this, &DiagramScene::itemTechStatusChanged);
    connect(item, &DiagramItem::itemRemoteAddressChanged, this, &DiagramScene::itemRemoteAddressChanged);
    connect(item, &DiagramItem::itemRemoteNetworkStatus, this, &DiagramScene::itemRemoteNetworkStatus);
    // Queued, like the next connection: the relay runs from the event loop, after the item's
    // emitting code has returned.
    connect(item, &DiagramItem::itemUIConfigDetailsRequired, this, &DiagramScene::itemUIConfigDetailsRequired,
            Qt::QueuedConnection);
    connect(item, &DiagramItem::itemMonitoringCheckRequired, this, &DiagramScene::itemMonitoringCheckRequired,
            Qt::QueuedConnection);
    connect(item, &DiagramItem::updaterConnectionUp, this, &DiagramScene::itemUpdaterConnected);
    connect(item, &DiagramItem::updaterDisconnected, this, &DiagramScene::itemUpdaterDisconnected);
    connect(item, &DiagramItem::updaterReceivedVersionInfo, this, &DiagramScene::itemUpdaterReceivedVersionInfo);
    connect(item, &DiagramItem::updaterError, this, &DiagramScene::itemUpdaterError);
}

void DiagramScene::addSchemeItem(QGraphicsItem* item)
{
    if (!item)
        return;
    // The casts below depend on type() values being unique to their class.
    switch (item->type()) {
    case DiagramItem::Type: {
        auto* element = static_cast<DiagramItem*>(item);
        element->setContextMenu(elementMenu);
        wireElement(element);
        break;
    }
    case DiagramTextItem::Type: {
        auto* text = static_cast<DiagramTextItem*>(item);
        text->setMenu(textMenu);
        text->disconnect(this);
        connect(text, &DiagramTextItem::lostFocus, this, &DiagramScene::editorLostFocus);
        connect(text, &DiagramTextItem::itemSchemeParamChange, this, &DiagramScene::itemSchemeParamChange);
        break;
    }
    case GeoItem::Type: {
        auto* area = static_cast<GeoItem*>(item);
        area->setContextMenu(geoAreaMenu);
        area->disconnect(this);
        connect(area, &GeoItem::itemSchemeParamChange, this, &DiagramScene::itemSchemeParamChange);
        break;
    }
    case Arrow::Type: {
        auto* arrow = static_cast<Arrow*>(item);
        arrow->setContextMenu(linkMenu);
        arrow->setFlag(QGraphicsItem::ItemIsMovable, false);
        break;
    }
    default:
        break;
    }
    // An item may already be in this scene, in which case just its menu, connections and flags are
    // renewed.
    if (item->scene() != this)
        addItem(item);
    // Emitted after the item has joined the scene, so receivers can use item->scene().
    if (item->type() == DiagramItem::Type)
        emit itemCreated(static_cast<DiagramItem*>(item));
    setItemsMovable(movable, item);
}

DiagramItem* DiagramScene::createDiagramItem(int elementType, const QString& title, int hostId, const QString& address)
{
    auto* item = new DiagramItem(elementType, elementMenu);
    item->setTitle(title);
    item->hostId = hostId;
    item->setAddress(address, false);
    addItem(item);
    // (0, 0) stands for "no right-click yet" and selects the centre of the scene rectangle. A
    // right-click at exactly that point has the same effect.
    if (qAbs(lastContextPos.x()) < 1e-12 && qAbs(lastContextPos.y()) < 1e-12)
        item->setPos(sceneRect().center());
    else
        item->setPos(lastContextPos);
    setItemsMovable(movable);
    // Connected last, so signals raised while the title, address and position are set are not
    // relayed. itemCreated is not emitted on this path; the caller gets the item as the return
    // value.
    wireElement(item);
    return item;
}

void DiagramScene::setLinksVisible(bool visible)
{
    linksVisible = visible;
    for (QGraphicsItem* item : items())
        if (item->type() == Arrow::Type)
            item->setVisible(visible);
}

void DiagramScene::setLineColor(const QColor& color)
{
    // Also the colour of the next link drawn, whether or not an arrow is selected.
    m_lineColor = color;
    bool any = false;
    for (QGraphicsItem* item : selectedItems()) {
        if (item->type() == Arrow::Type) {
            static_cast<Arrow*>(item)->setLineColor(color);
            any = true;
        }
    }
    if (any)
        update();
}

void DiagramScene::setTextColor(const QColor& color)
{
    m_textColor = color;
    for (QGraphicsItem* item : selectedItems()) {
        if (item->type() == DiagramTextItem::Type || item->type() == GeoItemTitle::Type) {
            // One cast serves both types, which requires GeoItemTitle to derive from
            // DiagramTextItem.
            auto* text = static_cast<DiagramTextItem*>(item);
            text->setDefaultTextColor(color);
            // A colour change has no change code of its own, so it is announced as a position
            // change with the position unaltered. setFont does the same.
            emit text->itemSchemeParamChange(text, QGraphicsItem::ItemPositionHasChanged, text->pos());
        }
    }
}

void DiagramScene::setFont(const QFont& font)
{
    m_font = font;
    for (QGraphicsItem* item : selectedItems()) {
        if (item->type() == DiagramTextItem::Type || item->type() == GeoItemTitle::Type) {
            auto* text = static_cast<DiagramTextItem*>(item);
            text->setFont(font);
            emit text->itemSchemeParamChange(text, QGraphicsItem::ItemPositionHasChanged, text->pos());
        }
    }
}

void DiagramScene::editorLostFocus(DiagramTextItem* item)
{
    // Text made of spaces is not empty and stays.
    if (!item || !item->toPlainText().isEmpty())
        return;
    removeItem(item);
    // The call comes from the item's own focusOutEvent, which is still running, so the item must
    // outlive this slot.
    item->deleteLater();
}

void DiagramScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->setPen(QPen(QColor(Qt::lightGray)));
    const int left = int(rect.left());
    const int top = int(rect.top());
    // The remainder takes the sign of left: 50 starts at 48, and -50 starts at -48, the first dot
    // inside the rectangle. gridSize must be above 0, being both the divisor here and the loop
    // step.
    const int x0 = left - left % gridSize;
    const int y0 = top - top % gridSize;
    QVector<QPointF> points;
    for (qreal x = x0; x < rect.left() + rect.width(); x += gridSize)
        for (qreal y = y0; y < rect.top() + rect.height(); y += gridSize)
            points.append(QPointF(x, y));
    painter->drawPoints(points.constData(), points.size());
}

void DiagramScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons stop here without reaching the base handler; the right button is dealt
        // with on release.
        event->accept();
        return;
    }
    switch (m_mode) {
    case TextMode: {
        auto* text = new DiagramTextItem();
        // Keeps the setup steps from being reported as edits. Receivers hear of the text once,
        // through itemInserted, when it is complete.
        text->blockSignals(true);
        text->setFont(m_font);
        text->setTextInteractionFlags(Qt::TextEditorInteraction);
        text->setZValue(1000);
        text->setPlainText(QStringLiteral("?????"));
        addSchemeItem(text);
        // Set after the text has joined the scene, because snapping needs scene() to find the
        // grid. The left button is down, so the position is snapped: at step 12, x = 31 becomes
        // 36.
        text->setPos(event->scenePos());
        text->setDefaultTextColor(m_textColor);
        text->blockSignals(false);
        emit itemInserted(text);
        break;
    }
    case LinkMode:
        linkLine = new QGraphicsLineItem(QLineF(event->scenePos(), event->scenePos()));
        linkLine->setPen(QPen(QBrush(m_lineColor), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        addItem(linkLine);
        setItemsMovable(movable);
        break;
    case GeoAreaMode: {
        auto* area = new GeoItem(nullptr, 400, 200, geoAreaMenu);
        area->blockSignals(true);
        // The title is a separate object with its own signals, so blocking the area does not
        // silence it.
        area->titleItem()->blockSignals(true);
        addSchemeItem(area);
        area->setPos(event->scenePos());
        area->titleItem()->blockSignals(false);
        area->blockSignals(false);
        emit itemInserted(area);
        break;
    }
    default:
        break;
    }
    QGraphicsScene::mousePressEvent(event);
}

void DiagramScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The start point stays fixed and the end follows the cursor; the base class is bypassed, so
    // nothing is dragged along.
    if (m_mode == LinkMode && linkLine) {
        linkLine->setLine(QLineF(linkLine->line().p1(), event->scenePos()));
        return;
    }
    if (m_mode == PointerMode)
        QGraphicsScene::mouseMoveEvent(event);
}

void DiagramScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_mode == LinkMode && linkLine) {
        // Both lists are in descending stacking order and are read while the line is still in the
        // scene, as its ends supply the two points.
        QList<QGraphicsItem*> startItems = items(linkLine->line().p1(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        QList<QGraphicsItem*> endItems = items(linkLine->line().p2(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        // The line passes through both points and may lie on top, where it would hide the element
        // below it.
        if (!startItems.isEmpty() && startItems.first() == linkLine)
            startItems.removeFirst();
        if (!endItems.isEmpty() && endItems.first() == linkLine)
            endItems.removeFirst();
        // removeItem hands ownership back to the caller, hence the delete.
        removeItem(linkLine);
        delete linkLine;
        linkLine = nullptr;
        // Just the topmost item at each end counts, and both must be elements. Releasing on the
        // starting element makes no link.
        if (!startItems.isEmpty() && !endItems.isEmpty() && startItems.first() != endItems.first()
            && startItems.first()->type() == DiagramItem::Type && endItems.first()->type() == DiagramItem::Type) {
            auto* startItem = static_cast<DiagramItem*>(startItems.first());
            auto* endItem = static_cast<DiagramItem*>(endItems.first());
            auto* arrow = new Arrow(startItem, endItem);
            arrow->setLineColor(m_lineColor);
            // Both ends are told of the arrow before it is placed and announced.
            startItem->addArrow(arrow);
            endItem->addArrow(arrow);
            arrow->setZValue(2);
            addSchemeItem(arrow);
            arrow->updatePosition();
            emit arrowCreated(arrow);
        }
    }
    linkLine = nullptr;
    if (event->button() == Qt::RightButton) {
        // Kept even when an item is hit, as createDiagramItem uses it later.
        lastContextPos = event->lastScenePos();
        if (items(lastContextPos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform()).isEmpty()) {
            if (sceneMenu)
                sceneMenu->popup(QCursor::pos());
            return;
        }
    } else if (event->button() == Qt::LeftButton) {
        // Sent for each left release, including the end of a drag or of a link, and before the
        // base class handles the release.
        emit onSceneClick();
    }
    QGraphicsScene::mouseReleaseEvent(event);
}
