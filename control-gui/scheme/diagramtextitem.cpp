#include "diagramtextitem.h"

#include "diagramscene.h"
#include "geoitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

DiagramTextItem::DiagramTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setCacheMode(DeviceCoordinateCache);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    updateGeometry();
    connect(document(), &QTextDocument::contentsChange, this,
            QOverload<int, int, int>::of(&DiagramTextItem::updateGeometry));
    connect(document(), &QTextDocument::contentsChanged, this, [this] { textChanged = true; });
}

void DiagramTextItem::setAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignLeft)
        m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    else if (alignment & Qt::AlignRight)
        m_alignment = Qt::AlignRight | Qt::AlignVCenter;
    else
        m_alignment = Qt::AlignCenter;
    applyAlignment(alignment);
}

void DiagramTextItem::applyAlignment(Qt::Alignment alignment)
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return;
    // Merging the format changes the document: that change is ours, not the user's.
    const bool wasUpdating = updating;
    updating = true;
    const int position = cursor.position();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
    cursor.clearSelection();
    cursor.setPosition(position);
    setTextCursor(cursor);
    updating = wasUpdating;
}

void DiagramTextItem::endEditing()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void DiagramTextItem::updateGeometry(int, int, int)
{
    if (!updating)
        updateGeometry();
}

void DiagramTextItem::updateGeometry()
{
    if (updating)
        return;
    updating = true;
    const QRectF before = boundingRect();
    setTextWidth(-1);
    updating = false;
    applyAlignment(m_alignment);
    if (m_alignment & Qt::AlignRight) {
        const QRectF after = boundingRect();
        moveBy((before.left() + before.width()) - (after.left() + after.width()), before.top() - after.top());
    }
}

void DiagramTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    dragging = flags().testFlag(ItemIsMovable);
    QGraphicsTextItem::mouseMoveEvent(event);
}

void DiagramTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragging && textInteractionFlags() == Qt::NoTextInteraction) {
        dragging = false;
        GeoItem* area = nullptr;
        for (QGraphicsItem* other : collidingItems(Qt::IntersectsItemShape)) {
            if (other->type() == GeoItem::Type) {
                area = static_cast<GeoItem*>(other);
                break;
            }
        }
        const QPointF scenePos = mapToScene(QPointF(0, 0));
        if (area) {
            const QPointF inArea = area->mapFromScene(scenePos);
            setParentItem(area);
            setPos(inArea);
        } else {
            setParentItem(nullptr);
            setPos(scenePos);
        }
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void DiagramTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (textInteractionFlags() == Qt::NoTextInteraction && flags().testFlag(ItemIsMovable)) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        QTextCursor cursor = textCursor();
        cursor.select(QTextCursor::Document);
        setTextCursor(cursor);
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void DiagramTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (scene())
        scene()->clearSelection();
    setSelected(true);
    if (m_menu)
        m_menu->exec(event->screenPos() + QPoint(8, 8));
}

void DiagramTextItem::focusOutEvent(QFocusEvent* event)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    QGraphicsTextItem::focusOutEvent(event);
    if (textChanged)
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    textChanged = false;
    emit lostFocus(this);
}

QVariant DiagramTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemPositionChange:
        if (QGuiApplication::mouseButtons() == Qt::LeftButton) {
            if (auto* diagram = qobject_cast<DiagramScene*>(scene())) {
                const int half = diagram->gridSize / 2;
                if (half > 0) {
                    const QPointF p = value.toPointF();
                    return QPointF(qFloor(p.x() / half + 0.5) * half, qFloor(p.y() / half + 0.5) * half);
                }
            }
        }
        return value;
    case ItemSelectedHasChanged:
        if (!value.toBool())
            endEditing();
        break;
    case ItemParentHasChanged: {
        auto* area = value.value<QGraphicsItem*>();
        geoParentId = area && area->type() == GeoItem::Type ? static_cast<GeoItem*>(area)->itemId : 0;
        break;
    }
    case ItemSceneHasChanged:
        updateGeometry();
        break;
    case ItemPositionHasChanged:
        if (dragging)
            return value;
        break;
    default:
        return value;
    }
    emit itemSchemeParamChange(this, change, value);
    return value;
}
