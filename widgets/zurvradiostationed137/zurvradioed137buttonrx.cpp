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
    const int h = height();
    const int c = h / 2;
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;

    if (radioToTel || radioToTelSingle)
        drawIcon(painter, QRect(QPoint(3, c - 8), QPoint(18, c + 7)).translated(shift, shift),
                 QStringLiteral(":/icons/radiotel%1.png").arg(inMux ? QStringLiteral("-white") : QString()));

    if (priority() > 0) {
        // A quarter disc in the bottom-left corner.
        painter.save();
        if (inMux && !flashPhase()) {
            painter.setPen(QColor(255, 255, 255));
            painter.setBrush(QColor(240, 240, 240));
        } else {
            painter.setPen(QColor(92, 89, 89));
            painter.setBrush(QColor(143, 141, 142));
        }
        painter.drawPie(QRect(QPoint(-5, h - 12), QPoint(10, h + 3)).translated(shift, shift), 0, 90 * 16);
        painter.restore();
    }

    if (mainChannelWarning) {
        // A red quarter disc in the upper left corner, in every state, also when disabled.
        painter.save();
        painter.setPen(QColor(255, 0, 0, 255));
        painter.setBrush(QColor(255, 0, 0, 150));
        painter.drawPie(QRect(QPoint(-5, -5), QPoint(10, 10)).translated(shift, shift), 0, -90 * 16);
        painter.restore();
    }
}
