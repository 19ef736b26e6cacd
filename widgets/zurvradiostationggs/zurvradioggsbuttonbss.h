/*
 * Supplies the signals and slots of the best-signal role in a concrete class, because moc does not
 * process class templates.
 */
#ifndef ZURVRADIOGGSBUTTONBSS_H
#define ZURVRADIOGGSBUTTONBSS_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Best-signal sub-button of the training-intercom station; the behaviour is ZURVBssSubButton's.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonBss
    : public ZURVBssSubButton<ZURVRadioGgsButtonBss, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
    using ZURVBssSubButton::ZURVBssSubButton;

signals:
    // The argument is the wanted state, the opposite of the current one.
    void bssSwitched(bool bssOn);
    void bssSwitchedPriority(bool bssPrioOn);

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    friend ZURVBssSubButton;
};

#endif // ZURVRADIOGGSBUTTONBSS_H
