#ifndef ZURVRADIOED137BUTTONBSS_H
#define ZURVRADIOED137BUTTONBSS_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Best-signal sub-button of the ED-137 radio station; the behaviour is ZURVBssSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonBss
    : public ZURVBssSubButton<ZURVRadioEd137ButtonBss, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
    using ZURVBssSubButton::ZURVBssSubButton;

signals:
    void bssSwitched(bool bssOn);
    void bssSwitchedPriority(bool bssPrioOn);
};

#endif // ZURVRADIOED137BUTTONBSS_H
