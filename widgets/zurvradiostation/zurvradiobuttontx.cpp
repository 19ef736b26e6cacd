/*
 * Emits buttonClicked() on release, or with hold-to-activate only after a full hold unless an
 * exception applies. Repeated clicks fill m_hold through int_clicked(), and int_released() judges
 * the count and clears it.
 */
#include "zurvradiobuttontx.h"

#include <QPainter>

ZURVRadioButtonTx::ZURVRadioButtonTx(QWidget *parent)
    : ZURVRadioButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioTX", true);
    // Steps start after 200 ms and then come every 10 ms, so 20 steps, for example, would take
    // about 200 + 19 * 10 = 390 ms.
    setAutoRepeatDelay(200);
    setAutoRepeatInterval(10);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioButtonTx::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioButtonTx::int_released);
}

void ZURVRadioButtonTx::setHoldToActivate(bool on)
{
    if (on == m_holdToActivate)
        return;
    m_holdToActivate = on;
    setAutoRepeat(on);
}

void ZURVRadioButtonTx::int_clicked()
{
    // In LogicM no steps are counted, as int_released() accepts a short click there.
    if (m_holdToActivate && addressStatus != 1 && isDown() && logicState() != ZURV::LogicM)
        m_hold.step();
}

void ZURVRadioButtonTx::int_released()
{
    if (!m_holdToActivate) {
        emit buttonClicked();
        return;
    }
    // With auto-repeat on, a release while still down is a repetition.
    if (isDown())
        return;
    // bssPreferredTx(), addressStatus 1 and LogicM each let a short click through; otherwise the
    // count must have reached the cap.
    if (bssPreferredTx() || addressStatus == 1 || logicState() == ZURV::LogicM
        || m_hold.steps() >= HoldSteps)
        emit buttonClicked();
    m_hold.reset();
}

void ZURVRadioButtonTx::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioButtonTx::paintEvent(QPaintEvent *event)
{
    ZURVRadioButtonBase::paintEvent(event);
    // The base class has to finish its own painting before this painter opens on the same widget.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;
    if (radioToTelSingle)
        ZURV::drawRadioTelIcon(painter, size(), shift, inMux);
    if (generator)
        ZURV::drawGeneratorIcon(painter, size(), shift, inMux);
}
