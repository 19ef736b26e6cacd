/*
 * Shows the SELCAL state and reports clicks while it is pressable.
 */
#include "zurvradioggsbuttonselcal.h"

ZURVRadioGgsButtonSelcal::ZURVRadioGgsButtonSelcal(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent)
{
    setProperty("radioSELCAL", true);
    // Starts passive: clicks are dropped until pressable is set to true.
    pressable = false;
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioGgsButtonSelcal::int_clicked);
}

void ZURVRadioGgsButtonSelcal::setSelcalOn(bool on)
{
    m_selcalOn = on;
    setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
}

void ZURVRadioGgsButtonSelcal::int_clicked()
{
    if (pressable)
        emit selcalClicked();
}
