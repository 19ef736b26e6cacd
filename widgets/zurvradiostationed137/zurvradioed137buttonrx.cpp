/*
 * Paints the receive sub-button's marks over the base picture, moved by one pixel while pressed:
 * telephone link, priority and main radio warning.
 */
#include "zurvradioed137buttonrx.h"

#include <QPainter>

ZURVRadioEd137ButtonRx::ZURVRadioEd137ButtonRx(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent)
{
    setProperty("radioRX", true);
}

void ZURVRadioEd137ButtonRx::paintEvent(QPaintEvent *event)
{
    ZURVRadioEd137ButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;

    if (radioToTel || radioToTelSingle)
        ZURV::drawRadioTelIcon(painter, size(), shift, inMux);

    // Drawn without antialiasing here.
    if (priority() > 0)
        ZURV::paintPriorityMark(painter, size(), shift, inMux && !flashPhase(), false);

    if (mainChannelWarning) {
        // A red quarter disc in the upper left corner, in every state, also when disabled.
        painter.save();
        painter.setPen(QColor(255, 0, 0, 255));
        painter.setBrush(QColor(255, 0, 0, 150));
        // Angles are sixteenths of a degree and negative is clockwise, so the quarter runs from
        // three to six o'clock about a centre near (3, 3).
        painter.drawPie(QRect(QPoint(-5, -5), QPoint(10, 10)).translated(shift, shift), 0, -90 * 16);
        painter.restore();
    }
}
