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
    void powerSwitched(bool powerOn);
};

#endif // ZURVRADIOBUTTONPOWER_H
