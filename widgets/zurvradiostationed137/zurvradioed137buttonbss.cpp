/*
 * Turns presses into requests for best-signal selection: the signals carry the wanted state, and
 * the shown state changes when setBssOn or setBssPrioOn is called. With priority support,
 * auto-repeat measures how long the button is held; a short press then asks for priority, a long
 * one for the mode itself.
 */
#include "zurvradioed137buttonbss.h"

ZURVRadioEd137ButtonBss::ZURVRadioEd137ButtonBss(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioBSS", true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioEd137ButtonBss::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioEd137ButtonBss::int_released);
}

void ZURVRadioEd137ButtonBss::setBssOn(bool on)
{
    ZURVRadioEd137ButtonBase::setBssOn(on);
    setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
    if (!on && m_bssPrioOn) {
        setBssPrioOn(false);
        emit bssSwitchedPriority(false);
    }
    refreshStyle();
    update();
}

void ZURVRadioEd137ButtonBss::setBssPrioOn(bool on)
{
    m_bssPrioOn = on;
    setProperty("radioBssPrio", on);
    refreshStyle();
    update();
}

void ZURVRadioEd137ButtonBss::setBssSupportPrio(bool on)
{
    m_bssSupportPrio = on;
    setAutoRepeat(on);
}

void ZURVRadioEd137ButtonBss::int_clicked()
{
    if (addressStatus == 1)
        return;
    if (!m_bssSupportPrio) {
        emit bssSwitched(!bssOn());
        return;
    }
    // Auto-repeat emits clicked while the button is still down; the click of the final release is
    // not counted.
    if (isDown())
        m_hold.step();
}

void ZURVRadioEd137ButtonBss::int_released()
{
    // Auto-repeat also emits released while the button is held, so isDown filters out all but the
    // real release.
    if (!m_bssSupportPrio || addressStatus == 1 || isDown())
        return;
    if (m_hold.steps() > HoldSteps - 1)
        emit bssSwitched(!bssOn());
    else
        emit bssSwitchedPriority(!m_bssPrioOn);
    m_hold.reset();
}

void ZURVRadioEd137ButtonBss::updateVexasInfo()
{
    updatePttDeviceInfo();
}

void ZURVRadioEd137ButtonBss::updateVexasExtraInfo()
{
    updateExtraDevicesInfo();
}

void ZURVRadioEd137ButtonBss::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}
