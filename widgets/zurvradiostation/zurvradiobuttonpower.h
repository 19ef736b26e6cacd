/*
 * Ties the shared power role to the radio button family; the signal and slots stand in this
 * concrete class so that moc can process them.
 */
#ifndef ZURVRADIOBUTTONPOWER_H
#define ZURVRADIOBUTTONPOWER_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Power sub-button of a radio station; the behaviour is ZURVPowerSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonPower
    : public ZURVPowerSubButton<ZURVRadioButtonPower, ZURVRadioButtonBase>
{
    Q_OBJECT
    using ZURVPowerSubButton::ZURVPowerSubButton;

signals:
    // powerOn is the wanted state.
    void powerSwitched(bool powerOn);

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    // Opens the private slots to the template base.
    friend ZURVPowerSubButton;
};

#endif // ZURVRADIOBUTTONPOWER_H
