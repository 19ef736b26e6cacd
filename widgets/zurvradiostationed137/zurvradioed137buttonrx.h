#ifndef ZURVRADIOED137BUTTONRX_H
#define ZURVRADIOED137BUTTONRX_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Receive sub-button of the ED-137 radio station; the behaviour is ZURVRxSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonRx
    : public ZURVRxSubButton<ZURVRadioEd137ButtonRx, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
    using ZURVRxSubButton::ZURVRxSubButton;
};

#endif // ZURVRADIOED137BUTTONRX_H
