/*
 * Refits a text item whenever its document changes. The three-argument updateGeometry shields
 * against its own edits, has the plain one measure and align, then emits geometryUpdated. A double
 * click opens an editable item for typing, and losing focus closes it.
 */
#include "gui/diagramalignabletextitem.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

DiagramAlignableTextItem::DiagramAlignableTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    init();
}

DiagramAlignableTextItem::DiagramAlignableTextItem(const QString& text, QGraphicsItem* parent)
    : QGraphicsTextItem(text, parent)
{
    init();
}

void DiagramAlignableTextItem::init()
{
    setCacheMode(DeviceCoordinateCache);
    updateGeometry();
    // setHtml replaces the document's contents but keeps the document, so one connection serves.
    connect(document(), &QTextDocument::contentsChange, this,
            QOverload<int, int, int>::of(&DiagramAlignableTextItem::updateGeometry));
}

void DiagramAlignableTextItem::setAlignment(Qt::Alignment newAlignment)
{
    // Stored before the merge, because a format change can start a refit that reads it.
    alignment = newAlignment;
    QTextBlockFormat format;
    format.setAlignment(newAlignment);
    // A cursor of our own on the document: the item's cursor may be null and taking it
    // back would move the user's selection.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
}

void DiagramAlignableTextItem::updateGeometry(int, int, int)
{
    // Fitting and aligning change the document again: those changes are ours.
    if (updating)
        return;
    updating = true;
    updateGeometry();
    updating = false;
    emit geometryUpdated();
}

void DiagramAlignableTextItem::updateGeometry()
{
    const QRectF before = boundingRect();
    const QPointF topRight = mapToParent(before.topRight());
    // Width -1 lets the text take its natural width; that width is then fixed, since alignment has
    // no effect without one.
    setTextWidth(-1);
    setTextWidth(boundingRect().width());
    setAlignment(alignment);
    if (alignment & Qt::AlignRight) {
        const QRectF after = boundingRect();
        const QPointF newTopRight = mapToParent(after.topRight());
        // If the right edge was at 100 and growth puts it at 120, the item moves by -20.
        moveBy(topRight.x() - newTopRight.x(), topRight.y() - newTopRight.y());
    }
}

void DiagramAlignableTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // While editing is already on, the double click goes straight to the base handler.
    if (editable && textInteractionFlags() == Qt::NoTextInteraction) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        setFocus(Qt::MouseFocusReason);
    }
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void DiagramAlignableTextItem::focusOutEvent(QFocusEvent* event)
{
    if (editable) {
        QTextCursor cursor = textCursor();
        if (!cursor.isNull()) {
            cursor.clearSelection();
            setTextCursor(cursor);
        }
        setTextInteractionFlags(Qt::NoTextInteraction);
        // Receivers must not delete the item here: the base handler still runs on it.
        emit lostFocus(this);
    }
    QGraphicsTextItem::focusOutEvent(event);
}

QVariant DiagramAlignableTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is a notification after the fact, so the returned value is ignored.
    if (change == ItemSelectedHasChanged)
        emit selectedChange(this);
    return value;
}
