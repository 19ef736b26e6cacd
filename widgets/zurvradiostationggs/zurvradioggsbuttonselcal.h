#ifndef ZURVRADIOGGSBUTTONSELCAL_H
#define ZURVRADIOGGSBUTTONSELCAL_H

#include "zurvradioggsbuttonbase.h"

// Selective-calling (SELCAL) sub-button of the training-intercom station. It starts not
// pressable: the station lets it be clicked only while both receive and transmit are
// multiplexed; before that a press only reports pressed().
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonSelcal : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonSelcal(QWidget *parent = nullptr);

    bool selcalOn() const { return m_selcalOn; }
    // SELCAL on looks multiplexed (logic state 6); emits nothing.
    void setSelcalOn(bool on);

signals:
    void selcalClicked();

private slots:
    void int_clicked();

private:
    bool m_selcalOn = false;
};

#endif // ZURVRADIOGGSBUTTONSELCAL_H
