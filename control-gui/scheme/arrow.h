/*
 * Declares the link item. It holds plain pointers to both elements and doesn't enter itself in
 * their lists: whoever makes a link calls addArrow on both, and DiagramItem::removeArrows undoes
 * this and deletes the link.
 */
#pragma once

#include <QColor>
#include <QGraphicsLineItem>
#include <QObject>
#include <QPolygonF>

class DiagramItem;
class QMenu;

// The link line between two element items, with its head at the end item.
class Arrow : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    // UserType is 65536, so this is 65540, the type number by which the scheme store benchmark
    // counts links.
    enum { Type = UserType + 4 };

    Arrow(DiagramItem* startItem, DiagramItem* endItem, QMenu* menu = nullptr, QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    DiagramItem* startItem() const { return m_startItem; }
    DiagramItem* endItem() const { return m_endItem; }
    int linkID() const { return m_linkID; }
    void setLinkID(int id) { m_linkID = id; }
    QColor lineColor() const { return m_lineColor; }
    // The next paint takes it.
    void setLineColor(const QColor& color) { m_lineColor = color; }
    void setContextMenu(QMenu* menu) { contextMenu = menu; }
    // In the link's own coordinates, and empty until the first paint that draws the link.
    QPolygonF headPolygon() const { return m_headPolygon; }

    // Puts the line between the origins of the two items.
    void adjustToItems();
    // Called by the elements when their own or their scene position changes.
    void updatePosition() { adjustToItems(); }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    // Stays -1 until setLinkID is called.
    int m_linkID = -1;
    DiagramItem* m_startItem;
    DiagramItem* m_endItem;
    QColor m_lineColor = Qt::gray;
    QPolygonF m_headPolygon;
    QMenu* contextMenu;
};
