/*
 * Asks for a power toggle after a full hold: repeated clicks add steps, and the real release emits
 * powerSwitched() with the opposite state. m_powerOn itself changes only in setPowerOn().
 */
#include "zurvradiobuttonpower.h"

ZURVRadioButtonPower::ZURVRadioButtonPower(QWidget *parent)
    : ZURVRadioButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioPower", true);
    setIconSize(QSize(48, 48));
    // Without auto-repeat a hold would give no repeated clicks and the count could not fill up.
    setAutoRepeat(true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioButtonPower::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioButtonPower::int_released);
}

void ZURVRadioButtonPower::setPowerOn(bool on)
{
    m_powerOn = on;
    // Power on looks like a sub-button in session.
    setLogicState(on ? ZURV::LogicS : ZURV::LogicNone);
    refreshStyle();
    update();
}

void ZURVRadioButtonPower::int_clicked()
{
    if (addressStatus == 1 || !isDown())
        return;
    m_hold.step();
}

void ZURVRadioButtonPower::int_released()
{
    if (isDown())
        return; // auto-repeat step
    if (addressStatus != 1 && m_hold.steps() > HoldSteps - 1)
        emit powerSwitched(!m_powerOn);
    // Also reached after a short hold, so a partial count does not carry over to the next press.
    m_hold.reset();
}

void ZURVRadioButtonPower::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioButtonPower::paintEvent(QPaintEvent *event)
{
    ZURVRadioButtonBase::paintEvent(event);
}
