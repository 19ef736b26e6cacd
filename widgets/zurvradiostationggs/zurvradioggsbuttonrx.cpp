/*
 * Paints the receive sub-button in two passes, the base picture first and the receive marks over
 * it.
 */
#include "zurvradioggsbuttonrx.h"

#include "zurvsubbuttonpainting.h"

#include <QPainter>

ZURVRadioGgsButtonRx::ZURVRadioGgsButtonRx(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent)
{
    setProperty("radioRX", true);
}

void ZURVRadioGgsButtonRx::paintEvent(QPaintEvent *event)
{
    // Must come first: it would cover the marks otherwise, and a widget takes one active painter
    // at a time.
    ZURVRadioGgsButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;

    if (radioToTel)
        ZURV::drawRadioTelIcon(painter, size(), shift, inMux);
    // While multiplexed, the mark's flag follows the flash phase.
    if (priority() > 0)
        ZURV::paintPriorityMark(painter, size(), shift, inMux && !flashPhase(), true);

    // On a listen-only station the main sub-button, which carries the label, is hidden.
    if (designerMode() && listenOnly)
        drawDesignerLabel(painter, tr("ZUD"));
}
