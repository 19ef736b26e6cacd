/*
 * Gives the selective-calling role its signal and slot in a concrete class, as moc needs one.
 */
#ifndef ZURVRADIOGGSBUTTONSELCAL_H
#define ZURVRADIOGGSBUTTONSELCAL_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Selective-calling sub-button of the training-intercom station; the behaviour is ZURVSelcalSubButton's.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonSelcal
    : public ZURVSelcalSubButton<ZURVRadioGgsButtonSelcal, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
    using ZURVSelcalSubButton::ZURVSelcalSubButton;

signals:
    // Sent only while the sub-button is pressable.
    void selcalClicked();

private slots:
    void int_clicked() { this->handleClicked(); }

private:
    // Opens the private slot above to the role template.
    friend ZURVSelcalSubButton;
};

#endif // ZURVRADIOGGSBUTTONSELCAL_H
