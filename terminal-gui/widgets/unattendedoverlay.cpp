/*
 * Paints the text at half opacity across the whole widget; text and color are read at each paint,
 * so a change shows with the next repaint.
 */
#include "widgets/unattendedoverlay.h"

#include "widgets/overlaytext.h"

#include <QPainter>

UnattendedOverlay::UnattendedOverlay(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , text(text)
    , color(color)
{
    setPalette(QPalette(QColor(Qt::transparent)));
    // This attribute works for a child widget, the window flag below for a top-level window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowOpacity(0.7);
    setWindowFlag(Qt::WindowTransparentForInput);
}

void UnattendedOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(0.5);
    drawOverlayText(painter, rect(), text, color);
}
