#ifndef ZURVRADIOBUTTONRX_H
#define ZURVRADIOBUTTONRX_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Receive sub-button of a radio station; the behaviour is ZURVRxSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonRx
    : public ZURVRxSubButton<ZURVRadioButtonRx, ZURVRadioButtonBase>
{
    Q_OBJECT
    using ZURVRxSubButton::ZURVRxSubButton;
};

#endif // ZURVRADIOBUTTONRX_H
