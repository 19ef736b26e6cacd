/*
 * Shows SELCAL as LogicM when on and LogicNone when off, and passes a click on while pressable is
 * set, which the constructor starts as false.
 */
#include "zurvradioed137buttonselcal.h"

ZURVRadioEd137ButtonSelcal::ZURVRadioEd137ButtonSelcal(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent)
{
    setProperty("radioSELCAL", true);
    pressable = false;
    connect(this, &QAbstractButton::clicked, this, &ZURVRadioEd137ButtonSelcal::int_clicked);
}

void ZURVRadioEd137ButtonSelcal::setSelcalOn(bool on)
{
    m_selcalOn = on;
    setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
}

void ZURVRadioEd137ButtonSelcal::int_clicked()
{
    if (pressable)
        emit selcalClicked();
}
