/*
 * Draws a link between two elements and keeps its geometry in step with them. adjustToItems lays
 * the line from origin to origin when an element moves; the next paint cuts it back to the two
 * outlines and turns it round, so that p1 lies at the end item, where the head goes. The line and
 * head polygon set by paint also feed boundingRect and shape, so hit testing follows what was last
 * drawn. Hovering changes the pen width, which drawing and hit testing share.
 */
#include "arrow.h"

#include "diagramitem.h"
#include "diagramscene.h"

#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QPainter>
#include <QPen>
#include <QtMath>

namespace {

// The part of the line inside the rectangle (Liang-Barsky); false when none is.
bool clipLine(QLineF& line, const QRectF& rect)
{
    // t0 and t1 bound the visible part as fractions of the line. For a line from (0,0) to (100,0)
    // and a rectangle with x from 20 to 60 around it, the left side gives t0 = 0.2 and the right
    // side t1 = 0.6, so the part from x 20 to 60 is left.
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                         rect.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side: it is either wholly beyond it or not limited by it,
        // and a division by zero is avoided.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
    }
    if (t0 > t1)
        return false;
    const QPointF a = line.pointAt(t0), b = line.pointAt(t1);
    line = QLineF(a, b);
    return true;
}

} // namespace

Arrow::Arrow(DiagramItem* startItem, DiagramItem* endItem, QMenu* menu, QGraphicsItem* parent)
    : QGraphicsLineItem(parent), m_startItem(startItem), m_endItem(endItem), contextMenu(menu)
{
    // No pixmap cache: a long link's device pixmap overruns the pixmap cache and is redrawn at
    // every paint, several times slower than drawing the clipped line itself.
    setCacheMode(NoCache);
    setAcceptHoverEvents(true);
    setFlags(ItemIsSelectable);
    setPen(QPen(Qt::gray, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QRectF Arrow::boundingRect() const
{
    // The margin has to hold the head, whose corners lie 10 from the tip, and the dashed selection
    // lines at 4. It is 11 with the normal pen of 2 and 14 with the hover pen of 8.
    const qreal extra = (int(pen().widthF()) + 20) * 0.5;
    return QRectF(line().p1(), QSizeF(line().p2().x() - line().p1().x(), line().p2().y() - line().p1().y()))
        .normalized()
        .adjusted(-extra, -extra, extra, extra);
}

QPainterPath Arrow::shape() const
{
    QPainterPath path = QGraphicsLineItem::shape();
    path.addPolygon(m_headPolygon);
    return path;
}

void Arrow::adjustToItems()
{
    if (!m_startItem || !m_endItem)
        return;
    setLine(QLineF(mapFromItem(m_startItem, 0, 0), mapFromItem(m_endItem, 0, 0)));
}

void Arrow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Touching elements leave no room for a link: nothing is drawn, and the line and head stay as
    // they were.
    if (!m_startItem || !m_endItem || m_startItem->collidesWithItem(m_endItem))
        return;
    const QColor color = isSelected() ? QColor(Qt::blue) : m_lineColor;
    QPen drawPen = pen();
    drawPen.setColor(color);
    painter->setPen(drawPen);
    painter->setBrush(color);

    const QLineF centerLine(m_startItem->scenePos(), m_endItem->scenePos());
    // Where the centre line leaves each item's outline; the walk keeps the last point written.
    auto outlinePoint = [&centerLine](DiagramItem* item) {
        const QPolygonF outline = item->polygon().translated(item->scenePos());
        QPointF point(0, 0);
        for (int i = 0; i + 1 < outline.size(); ++i) {
            const QLineF edge(outline.at(i), outline.at(i + 1));
            QPointF hit;
            // An edge whose extension meets the line's extension also gives a point, so the walk
            // goes on until both really cross. For a line from (0,0) to an end item at (200,0),
            // the right edge first gives x 225, then the left edge gives the true 175 and stops
            // the walk.
            const QLineF::IntersectionType kind = edge.intersects(centerLine, &hit);
            if (kind != QLineF::NoIntersection)
                point = hit;
            if (kind == QLineF::BoundedIntersection)
                break;
        }
        return point;
    };
    const QPointF endPoint = outlinePoint(m_endItem);
    const QPointF startPoint = outlinePoint(m_startItem);
    setLine(QLineF(mapFromScene(endPoint), mapFromScene(startPoint)));

    const QLineF l = line();
    // acos alone can't tell up from down, so a line that doesn't run upwards gets 6.28 minus the
    // angle. A line of no length gets 0 and no division by zero.
    double angle = l.length() > 0 ? std::acos(l.dx() / l.length()) : 0.0;
    if (l.dy() >= 0)
        angle = 6.28 - angle;
    const double third = 3.14 / 3;
    const QPointF p1 = l.p1();
    m_headPolygon.clear();
    // The tip is at p1 and the other corners lie 10 away, back along the line: for a line running
    // right from p1 they are near (8.7, 5) and (8.7, -5).
    m_headPolygon << p1 << p1 + QPointF(std::sin(angle + third) * 10, std::cos(angle + third) * 10)
                  << p1 + QPointF(std::sin(angle + 3.14 - third) * 10, std::cos(angle + 3.14 - third) * 10);

    // A long link is stroked only where the device shows it: the raster engine would stroke it whole.
    QRectF visible;
    // Maps the device's area back into item coordinates, in which the segments are given. The 12
    // extra units keep cut ends and their round caps out of sight. Without a device the rectangle
    // stays invalid and segments are drawn whole.
    if (painter->device())
        visible = painter->worldTransform().inverted().mapRect(
            QRectF(0, 0, painter->device()->width(), painter->device()->height())).adjusted(-12, -12, 12, 12);
    auto drawClipped = [painter, &visible](QLineF segment) {
        if (!visible.isValid() || clipLine(segment, visible))
            painter->drawLine(segment);
    };
    drawClipped(l);
    painter->drawPolygon(m_headPolygon, Qt::OddEvenFill);
    if (isSelected()) {
        painter->setPen(QPen(color, 1, Qt::DashLine));
        drawClipped(l.translated(0, 4.0));
        drawClipped(l.translated(0, -4.0));
    }
}

void Arrow::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    QPen p = pen();
    p.setWidthF(8);
    setPen(p);
}

void Arrow::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    QPen p = pen();
    p.setWidthF(2);
    setPen(p);
}

void Arrow::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    DiagramScene::popUpItemMenu(this, contextMenu, event->screenPos());
}
