#include "zurvradioggsbuttonrx.h"

#include <QPainter>

ZURVRadioGgsButtonRx::ZURVRadioGgsButtonRx(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent)
{
    setProperty("radioRX", true);
}

void ZURVRadioGgsButtonRx::paintEvent(QPaintEvent *event)
{
    ZURVRadioGgsButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int h = height();
    const int c = h / 2;
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;

    if (radioToTel)
        drawIcon(painter, QRect(QPoint(3, c - 8), QPoint(18, c + 7)).translated(shift, shift),
                 QStringLiteral(":/icons/radiotel%1.png").arg(inMux ? QStringLiteral("-white") : QString()));

    if (priority() > 0) {
        // A quarter disc of radius 8 rising to the upper right from the bottom-left corner.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (!inMux || flashPhase()) {
            painter.setPen(QColor(92, 89, 89));
            painter.setBrush(QColor(143, 141, 142));
        } else {
            painter.setPen(QColor(255, 255, 255));
            painter.setBrush(QColor(240, 240, 240));
        }
        painter.drawPie(QRect(QPoint(-5, h - 12), QPoint(10, h + 3)).translated(shift, shift), 0, 90 * 16);
        painter.restore();
    }

    // On a listen-only station the main sub-button, which carries the label, is hidden.
    if (designerMode() && listenOnly)
        drawDesignerLabel(painter, tr("ZUD"));
}
