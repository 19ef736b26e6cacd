/*
 * Asks for best-signal selection, or for its priority choice, to be switched. Without priority
 * support a click asks at once. With it, auto-repeat clicks advance m_hold and the final release
 * decides: a full hold asks for the selection, a shorter press for the priority. The new state is
 * recorded by the setters, not by the press.
 */
#include "zurvradioggsbuttonbss.h"

ZURVRadioGgsButtonBss::ZURVRadioGgsButtonBss(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioBSS", true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioGgsButtonBss::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioGgsButtonBss::int_released);
}

void ZURVRadioGgsButtonBss::setBssOn(bool on)
{
    m_bssOn = on;
    setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
    // Priority does not outlive the selection, and listeners are told that it ended.
    if (!on && m_bssPrioOn) {
        setBssPrioOn(false);
        emit bssSwitchedPriority(false);
    }
    refreshStyle();
    update();
}

void ZURVRadioGgsButtonBss::setBssPrioOn(bool on)
{
    m_bssPrioOn = on;
    setProperty("radioBssPrio", on);
    refreshStyle();
    update();
}

void ZURVRadioGgsButtonBss::setBssSupportPrio(bool on)
{
    m_bssSupportPrio = on;
    // Only the priority choice needs a hold.
    setAutoRepeat(on);
}

void ZURVRadioGgsButtonBss::int_clicked()
{
    if (addressStatus == 1)
        return;
    if (!m_bssSupportPrio) {
        emit bssSwitched(!m_bssOn);
        return;
    }
    // Auto-repeat clicks come with the button still down; the click that ends the press does not
    // count.
    if (isDown())
        m_hold.step();
}

void ZURVRadioGgsButtonBss::int_released()
{
    if (!m_bssSupportPrio || isDown())
        return; // a plain click acted already, or an auto-repeat step
    // An unavailable radio is never switched; the bar still ends with the press.
    if (addressStatus != 1) {
        if (m_hold.steps() > HoldSteps - 1)
            emit bssSwitched(!m_bssOn);
        else
            emit bssSwitchedPriority(!m_bssPrioOn);
    }
    m_hold.reset();
}

void ZURVRadioGgsButtonBss::updateVexasInfo()
{
    updatePttDeviceInfo();
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBss::updateVexasExtraInfo()
{
    updateExtraDevicesInfo();
}

void ZURVRadioGgsButtonBss::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}
