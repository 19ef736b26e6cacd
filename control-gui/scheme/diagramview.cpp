/*
 * Sets up a view that is panned by dragging and zoomed with Ctrl and the wheel.
 */
#include "diagramview.h"

#include <QWheelEvent>

DiagramView::DiagramView(QGraphicsScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent)
{
    // The items' tooltips are long texts.
    setToolTipDuration(120000);
    // Qt 5.15 folds the high-quality hint into Antialiasing.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
}

void DiagramView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Rounded down to tens: a scale of 1.46 counts as 140, so one more step to about 1.61 is
        // allowed, and there it stops.
        const int percent = int(transform().m11() * 100) / 10 * 10;
        if (event->angleDelta().y() > 0) {
            if (percent < 150) {
                const float factor = 1.1f;
                scale(factor, factor);
                emit scaleChanged();
            }
        } else if (percent > 19) {
            const float factor = 1.0f / 1.1f;
            scale(factor, factor);
            emit scaleChanged();
        }
    }
    // The base class is not called, so the wheel without Ctrl does not scroll.
    event->accept();
}
