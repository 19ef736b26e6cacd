/*
 * Reports a press of the transmit sub-button through buttonClicked, either at release or after a
 * hold. With hold-to-activate on, auto-repeat drives int_clicked, which counts steps, and
 * int_released checks the count when the button really comes up.
 */
#include "zurvradioed137buttontx.h"

#include <QPainter>

ZURVRadioEd137ButtonTx::ZURVRadioEd137ButtonTx(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioTX", true);
    setAutoRepeatDelay(200);
    setAutoRepeatInterval(10);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioEd137ButtonTx::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioEd137ButtonTx::int_released);
}

void ZURVRadioEd137ButtonTx::setHoldToActivate(bool on)
{
    if (on == m_holdToActivate)
        return;
    m_holdToActivate = on;
    setAutoRepeat(on);
}

void ZURVRadioEd137ButtonTx::int_clicked()
{
    // LogicM needs no count, because int_released reports that state after a press of any length.
    // The click that follows the real release finds the button up and is left out.
    if (m_holdToActivate && addressStatus != 1 && isDown() && logicState() != ZURV::LogicM)
        m_hold.step();
}

void ZURVRadioEd137ButtonTx::int_released()
{
    if (!m_holdToActivate) {
        emit buttonClicked();
        return;
    }
    // With auto-repeat on, a release while still down is a repetition, also for the
    // preferred transmitter: it is reported once, at the real release.
    if (isDown())
        return;
    // Three cases skip the hold: the preferred transmitter, an unavailable address, and a
    // sub-button already in LogicM.
    if (bssPreferredTx() || addressStatus == 1 || logicState() == ZURV::LogicM || m_hold.steps() >= HoldSteps)
        emit buttonClicked();
    m_hold.reset();
}

void ZURVRadioEd137ButtonTx::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioEd137ButtonTx::paintEvent(QPaintEvent *event)
{
    ZURVRadioEd137ButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;
    if (radioToTelSingle)
        ZURV::drawRadioTelIcon(painter, size(), shift, inMux);
    if (generator)
        ZURV::drawGeneratorIcon(painter, size(), shift, inMux);
}
