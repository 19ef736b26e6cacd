#ifndef ZURVRADIOGGSBUTTONRX_H
#define ZURVRADIOGGSBUTTONRX_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Receive sub-button of the training-intercom station; the behaviour is ZURVRxSubButton's.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonRx
    : public ZURVRxSubButton<ZURVRadioGgsButtonRx, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
    using ZURVRxSubButton::ZURVRxSubButton;
};

#endif // ZURVRADIOGGSBUTTONRX_H
