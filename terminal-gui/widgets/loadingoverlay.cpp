/*
 * Paints a notice over its parent: the optional text first, then a picture scaled into a centred
 * square.
 */
#include "widgets/loadingoverlay.h"

#include "widgets/overlaytext.h"

#include <QPainter>

// pixmap must stay declared before size, which starts from its width; a picture that fails to load
// gives 0.
LoadingOverlay::LoadingOverlay(const QString& text, const QColor& color, const QString& picture, QWidget* parent)
    : QWidget(parent)
    , text(text)
    , color(color)
    , pixmap(picture)
    , size(pixmap.width())
{
    setPalette(QPalette(QColor(Qt::transparent)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowOpacity(0.7);
    setWindowFlag(Qt::WindowTransparentForInput);
}

void LoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(0.8);
    if (!text.isEmpty())
        drawOverlayText(painter, rect(), text, color);
    const QPoint centre = rect().center();
    painter.drawPixmap(QRect(centre.x() - size / 2, centre.y() - size / 2, size, size), pixmap);
}
