/*
 * Joins the radio button family to a shared role template and declares the signals and slots here,
 * because moc does not support Q_OBJECT in class templates.
 */
#ifndef ZURVRADIOBUTTONBSS_H
#define ZURVRADIOBUTTONBSS_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Best-signal sub-button of a radio station; the behaviour is ZURVBssSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonBss
    : public ZURVBssSubButton<ZURVRadioButtonBss, ZURVRadioButtonBase>
{
    Q_OBJECT
    using ZURVBssSubButton::ZURVBssSubButton;

signals:
    // bssOn is the state asked for.
    void bssSwitched(bool bssOn);
    void bssSwitchedPriority(bool bssPrioOn);

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    // Lets the template base reach this class's private slots.
    friend ZURVBssSubButton;
};

#endif // ZURVRADIOBUTTONBSS_H
