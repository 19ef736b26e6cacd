/*
 * Paints in two passes: the base class draws the button, then a second painter lays the telephone
 * icon, priority mark and speaker over it.
 */
#include "zurvradiobuttonrx.h"

#include <QPainter>
#include <QPixmap>

ZURVRadioButtonRx::ZURVRadioButtonRx(QWidget *parent)
    : ZURVRadioButtonBase(parent)
{
    setProperty("radioRX", true);
}

void ZURVRadioButtonRx::paintEvent(QPaintEvent *event)
{
    ZURVRadioButtonBase::paintEvent(event);
    // Opened only after the base call has returned, because a widget takes one active painter at a
    // time.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;

    if (radioToTel || radioToTelSingle)
        ZURV::drawRadioTelIcon(painter, size(), shift, inMux);
    if (priority() > 0)
        ZURV::paintPriorityMark(painter, size(), shift, inMux && !flashPhase(), true);

    // The speaker keeps its distance from the right edge and moves with the pressed look through
    // shift.
    if (selfListening && inMux)
        drawIcon(painter, QRect(QPoint(w - 35, 4), QPoint(w - 22, 17)).translated(shift, shift),
                 QStringLiteral(":/icons/media_speaker-white.png"));
}
