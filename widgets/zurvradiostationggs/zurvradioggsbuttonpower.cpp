/*
 * Asks for the radio's power to be switched after a full hold. Auto-repeat clicks step m_hold
 * while the button is down; the release that finds it up emits the opposite of m_powerOn if
 * HoldSteps was reached, then clears the count. The shown state changes in setPowerOn alone.
 */
#include "zurvradioggsbuttonpower.h"

ZURVRadioGgsButtonPower::ZURVRadioGgsButtonPower(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent), m_hold(this, HoldSteps)
{
    setProperty("radioPower", true);
    setIconSize(QSize(48, 48));
    // Without auto-repeat a press gives one click, after the button is up, and the hold never
    // advances.
    setAutoRepeat(true);
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioGgsButtonPower::int_clicked);
    connect(this, &QAbstractButton::released, this, &ZURVRadioGgsButtonPower::int_released);
}

void ZURVRadioGgsButtonPower::setPowerOn(bool on)
{
    m_powerOn = on;
    setLogicState(on ? ZURV::LogicS : ZURV::LogicNone);
    refreshStyle();
    update();
}

void ZURVRadioGgsButtonPower::int_clicked()
{
    if (addressStatus == 1 || !isDown())
        return;
    m_hold.step();
}

void ZURVRadioGgsButtonPower::int_released()
{
    if (isDown())
        return; // an auto-repeat step
    // An unavailable radio is never switched; the bar still ends with the press.
    if (addressStatus != 1 && m_hold.steps() > HoldSteps - 1)
        emit powerSwitched(!m_powerOn);
    m_hold.reset();
}

void ZURVRadioGgsButtonPower::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioGgsButtonPower::paintEvent(QPaintEvent *event)
{
    ZURVRadioGgsButtonBase::paintEvent(event);
}
