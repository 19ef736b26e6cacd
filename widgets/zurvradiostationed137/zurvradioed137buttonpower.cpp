/*
 * Turns a long press into one power request: auto-repeat delivers clicked and released repeatedly,
 * int_clicked counts steps while the button is down, and int_released emits the opposite of
 * m_powerOn if the count reached HoldSteps.
 */
#include "zurvradioed137buttonpower.h"

ZURVRadioEd137ButtonPower::ZURVRadioEd137ButtonPower(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioPower", true);
    setIconSize(QSize(48, 48));
    setAutoRepeat(true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioEd137ButtonPower::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioEd137ButtonPower::int_released);
}

void ZURVRadioEd137ButtonPower::setPowerOn(bool on)
{
    m_powerOn = on;
    // Power on looks like a sub-button in session.
    setLogicState(on ? ZURV::LogicS : ZURV::LogicNone);
    refreshStyle();
    update();
}

void ZURVRadioEd137ButtonPower::int_clicked()
{
    // Qt emits the real release before its clicked, so that last click arrives with the button up;
    // counting it would leave a step for the next press.
    if (addressStatus == 1 || !isDown())
        return;
    m_hold.step();
}

void ZURVRadioEd137ButtonPower::int_released()
{
    if (addressStatus == 1 || isDown())
        return; // unavailable, or an auto-repeat step
    if (m_hold.steps() > HoldSteps - 1)
        emit powerSwitched(!m_powerOn);
    m_hold.reset();
}

void ZURVRadioEd137ButtonPower::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioEd137ButtonPower::paintEvent(QPaintEvent *event)
{
    ZURVRadioEd137ButtonBase::paintEvent(event);
}
