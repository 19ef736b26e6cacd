/*
 * Implements a text that switches between being dragged and being edited. A double click starts
 * editing, and loss of focus or selection ends it; a drag ends by attaching the text to the area
 * beneath it. Changes leave through itemSchemeParamChange, with the steps of a drag held back
 * until the release. Layout and alignment both alter the document or react to its changes, so the
 * updating flag keeps them from calling each other endlessly.
 */
#include "diagramtextitem.h"

#include "diagramscene.h"
#include "geoitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

DiagramTextItem::DiagramTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setCacheMode(DeviceCoordinateCache);
    // ItemSendsGeometryChanges is what makes position changes reach itemChange, where snapping and
    // reporting take place.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    updateGeometry();
    // Tied to this document: giving the item another one with setDocument would lose both
    // connections.
    connect(document(), &QTextDocument::contentsChange, this,
            QOverload<int, int, int>::of(&DiagramTextItem::updateGeometry));
    connect(document(), &QTextDocument::contentsChanged, this, [this] { textChanged = true; });
}

void DiagramTextItem::setAlignment(Qt::Alignment alignment)
{
    // Left is tested first and wins if both bits are set. With neither, the text counts as
    // centred: AlignHCenter (4) is stored as 132.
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
    // The caret position survives the formatting, but a selection the user had does not.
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
    // Changing the width can touch the document again; the flag stops that from re-entering.
    updating = true;
    const QRectF before = boundingRect();
    setTextWidth(-1);
    updating = false;
    applyAlignment(m_alignment);
    if (m_alignment & Qt::AlignRight) {
        const QRectF after = boundingRect();
        // Keeps the right edge in place while the text grows to the left: if the rectangle goes
        // from 80 to 100 wide with its left at 0, the item moves by -20. Other alignments leave
        // the position alone.
        moveBy((before.left() + before.width()) - (after.left() + after.width()), before.top() - after.top());
    }
}

void DiagramTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Set before the base class moves the item, because itemChange reads it during that move to
    // hold back the signal.
    dragging = flags().testFlag(ItemIsMovable);
    QGraphicsTextItem::mouseMoveEvent(event);
}

void DiagramTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragging && textInteractionFlags() == Qt::NoTextInteraction) {
        // Cleared first, so that a change of parent or position during the drop is reported
        // normally.
        dragging = false;
        DiagramScene::moveKeepingPlace(this, DiagramScene::dropArea(this));
        // Needed even if the drop changed neither parent nor position, since the moves of the drag
        // went unreported.
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void DiagramTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // A text that is not movable cannot be edited either, so locking the scene locks its texts
    // too.
    if (textInteractionFlags() == Qt::NoTextInteraction && flags().testFlag(ItemIsMovable)) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        QTextCursor cursor = textCursor();
        cursor.select(QTextCursor::Document);
        setTextCursor(cursor);
        setFocus(Qt::MouseFocusReason);
        // The base class is skipped so that it does not replace the selection of the whole text.
        return;
    }
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void DiagramTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    DiagramScene::popUpItemMenu(this, m_menu, event->screenPos());
}

void DiagramTextItem::focusOutEvent(QFocusEvent* event)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    QGraphicsTextItem::focusOutEvent(event);
    // The new content is reported here once, not at each keystroke.
    if (textChanged)
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    textChanged = false;
    // Last, because the receiver may take an empty text out of the scene and schedule its
    // deletion.
    emit lostFocus(this);
}

QVariant DiagramTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemPositionChange:
        // Qt uses the returned value as the new position. Divisor 2 lets texts sit at half grid
        // steps.
        return DiagramScene::snapDraggedPosition(this, value, 2);
    case ItemSelectedHasChanged:
        if (!value.toBool())
            endEditing();
        break;
    case ItemParentHasChanged: {
        auto* area = value.value<QGraphicsItem*>();
        // Set before the signal below, so receivers already read the new area's id; 0 means the
        // text is in no area.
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
        // Changes not listed above are not reported.
        return value;
    }
    emit itemSchemeParamChange(this, change, value);
    return value;
}
