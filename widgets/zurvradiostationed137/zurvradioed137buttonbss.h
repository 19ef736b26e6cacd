/*
 * Gives the shared sub-button template a concrete Qt class: the template emits through the signals
 * declared here, and the private slots hand clicks and releases straight back to its handlers,
 * which friendship lets reach them.
 */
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

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    friend ZURVBssSubButton;
};

#endif // ZURVRADIOED137BUTTONBSS_H
