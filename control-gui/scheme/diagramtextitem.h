/*
 * Declares a text item whose content, place and parent area are reported through one change
 * signal, with three flags tracking a drag, a changed document and a layout in progress.
 */
#pragma once

#include <QGraphicsTextItem>
#include <QVariant>

class QMenu;

// Free text of the scheme: edited in place, aligned as a whole, dropped onto geo areas.
class DiagramTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    // The scene picks its casts by this value, so it must differ from that of the other item
    // classes.
    enum { Type = UserType + 3 };

    explicit DiagramTextItem(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }

    // Stores 129, 130 or 132; the paragraphs take the value given.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    void setMenu(QMenu* menu) { m_menu = menu; }
    QMenu* menu() const { return m_menu; }
    // Drops the selection and makes the text read-only, but reports nothing itself.
    void endEditing();

    int itemId = 0;
    // itemId of the area the text lies in, or 0 at the top level or under another kind of parent.
    int geoParentId = 0;

signals:
    void lostFocus(DiagramTextItem* item);
    void itemSchemeParamChange(QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, QVariant value);

public slots:
    void updateGeometry();
    void updateGeometry(int from, int charsRemoved, int charsAdded);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    void applyAlignment(Qt::Alignment alignment);

    Qt::Alignment m_alignment = Qt::AlignCenter;
    QMenu* m_menu = nullptr;
    bool dragging = false;
    // Set by formatting as well as typing, as both change the document; cleared on loss of focus.
    bool textChanged = false;

private:
    // True while the item itself changes layout or format; updateGeometry then does nothing.
    bool updating = false;
};
