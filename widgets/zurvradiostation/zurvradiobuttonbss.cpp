/*
 * Asks for best-signal changes instead of making them: user input emits a signal with the wanted
 * value, and the look changes when setBssOn() or setBssPrioOn() is called. In hold mode
 * int_clicked() counts repetitions and int_released() picks the signal from that count.
 */
#include "zurvradiobuttonbss.h"

ZURVRadioButtonBss::ZURVRadioButtonBss(QWidget *parent)
    : ZURVRadioButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioBSS", true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioButtonBss::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioButtonBss::int_released);
}

void ZURVRadioButtonBss::setBssOn(bool on)
{
    m_bssOn = on;
    setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
    // Switching off also drops priority and reports it, since setBssPrioOn() by itself emits
    // nothing.
    if (!on && m_bssPrioOn) {
        setBssPrioOn(false);
        emit bssSwitchedPriority(false);
    }
    refreshStyle();
    update();
}

void ZURVRadioButtonBss::setBssPrioOn(bool on)
{
    m_bssPrioOn = on;
    setProperty("radioBssPrio", on);
    refreshStyle();
    update();
}

void ZURVRadioButtonBss::setBssSupportPrio(bool on)
{
    if (on == m_bssSupportPrio)
        return;
    m_bssSupportPrio = on;
    // Auto-repeat supplies the clicks that m_hold counts, so it has to follow holdMode().
    setAutoRepeat(holdMode());
}

void ZURVRadioButtonBss::setBssHoldToActivate(bool on)
{
    if (on == m_bssHoldToActivate)
        return;
    m_bssHoldToActivate = on;
    setAutoRepeat(holdMode());
}

void ZURVRadioButtonBss::int_clicked()
{
    if (addressStatus == 1)
        return;
    if (!holdMode()) {
        emit bssSwitched(!m_bssOn);
        return;
    }
    // Auto-repeat clicks arrive with the button still down; the click after the real release does
    // not and adds no step.
    if (isDown())
        m_hold.step();
}

void ZURVRadioButtonBss::int_released()
{
    if (!holdMode() || addressStatus == 1 || isDown())
        return;
    // The count is capped at HoldSteps, so only a full hold toggles the mode; a shorter one
    // toggles priority if that is supported.
    if (m_hold.steps() > HoldSteps - 1)
        emit bssSwitched(!m_bssOn);
    else if (m_bssSupportPrio)
        emit bssSwitchedPriority(!m_bssPrioOn);
    m_hold.reset();
}

void ZURVRadioButtonBss::updateVexasInfo()
{
    updatePttDeviceInfo();
}

void ZURVRadioButtonBss::updateVexasExtraInfo()
{
    updateExtraDevicesInfo();
}

void ZURVRadioButtonBss::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}
