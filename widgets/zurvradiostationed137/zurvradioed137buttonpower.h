/*
 * Gives the shared power template a concrete Qt class with its own signal and slots; the slots
 * forward to the template's handlers, and friendship opens the private members to that one base
 * instantiation.
 */
#ifndef ZURVRADIOED137BUTTONPOWER_H
#define ZURVRADIOED137BUTTONPOWER_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Power sub-button of the ED-137 radio station; the behaviour is ZURVPowerSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonPower
    : public ZURVPowerSubButton<ZURVRadioEd137ButtonPower, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
    using ZURVPowerSubButton::ZURVPowerSubButton;

signals:
    void powerSwitched(bool powerOn);

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    friend ZURVPowerSubButton;
};

#endif // ZURVRADIOED137BUTTONPOWER_H
