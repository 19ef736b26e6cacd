#ifndef ZURVRADIOED137BUTTONMAIN_H
#define ZURVRADIOED137BUTTONMAIN_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Main (PTT) sub-button of the ED-137 radio station; the behaviour is ZURVMainSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonMain
    : public ZURVMainSubButton<ZURVRadioEd137ButtonMain, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
    using ZURVMainSubButton::ZURVMainSubButton;

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOED137BUTTONMAIN_H
