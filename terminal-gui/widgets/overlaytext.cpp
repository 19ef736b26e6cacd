/*
 * Draws a notice centred in a rectangle twice, so the white pass shows behind the coloured one.
 */
#include "widgets/overlaytext.h"

#include <QPainter>

// The painter keeps the changed font and pen after the call.
void drawOverlayText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color)
{
    QFont font = painter.font();
    font.setPixelSize(92);
    font.setWeight(75);
    painter.setFont(font);
    QPen pen = painter.pen();
    pen.setColor(Qt::white);
    pen.setWidth(4);
    painter.setPen(pen);
    painter.drawText(QRect(QPoint(0, 0), rect.bottomRight()), Qt::AlignCenter, text);
    pen.setColor(color);
    painter.setPen(pen);
    painter.drawText(QRect(QPoint(3, 3), rect.bottomRight()), Qt::AlignCenter, text);
}
