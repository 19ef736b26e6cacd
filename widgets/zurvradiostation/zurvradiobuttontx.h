#ifndef ZURVRADIOBUTTONTX_H
#define ZURVRADIOBUTTONTX_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Transmit sub-button of a radio station; the behaviour is ZURVTxSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonTx
    : public ZURVTxSubButton<ZURVRadioButtonTx, ZURVRadioButtonBase>
{
    Q_OBJECT
    using ZURVTxSubButton::ZURVTxSubButton;

signals:
    void buttonClicked();
};

#endif // ZURVRADIOBUTTONTX_H
