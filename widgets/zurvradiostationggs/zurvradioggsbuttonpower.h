/*
 * Gives the power role its signal and slots in a concrete class, as moc needs one.
 */
#ifndef ZURVRADIOGGSBUTTONPOWER_H
#define ZURVRADIOGGSBUTTONPOWER_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Power sub-button of the training-intercom station; the behaviour is ZURVPowerSubButton's.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonPower
    : public ZURVPowerSubButton<ZURVRadioGgsButtonPower, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
    using ZURVPowerSubButton::ZURVPowerSubButton;

signals:
    // Carries the wanted state, not the current one.
    void powerSwitched(bool powerOn);

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    // Opens the private slots above to the role template.
    friend ZURVPowerSubButton;
};

#endif // ZURVRADIOGGSBUTTONPOWER_H
