#ifndef ZURVRADIOBUTTONMAIN_H
#define ZURVRADIOBUTTONMAIN_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Main (PTT) sub-button of a radio station; the behaviour is ZURVMainSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonMain
    : public ZURVMainSubButton<ZURVRadioButtonMain, ZURVRadioButtonBase, true>
{
    Q_OBJECT
    using ZURVMainSubButton::ZURVMainSubButton;

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOBUTTONMAIN_H
