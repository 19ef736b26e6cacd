#ifndef ZURVRADIOGGSBUTTONMAIN_H
#define ZURVRADIOGGSBUTTONMAIN_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Main (PTT) sub-button of the training-intercom station; the behaviour is ZURVMainSubButton's.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonMain
    : public ZURVMainSubButton<ZURVRadioGgsButtonMain, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
    using ZURVMainSubButton::ZURVMainSubButton;

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOGGSBUTTONMAIN_H
