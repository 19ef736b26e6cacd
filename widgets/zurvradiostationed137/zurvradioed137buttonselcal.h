#ifndef ZURVRADIOED137BUTTONSELCAL_H
#define ZURVRADIOED137BUTTONSELCAL_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Selective-calling sub-button of the ED-137 radio station; the behaviour is ZURVSelcalSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonSelcal
    : public ZURVSelcalSubButton<ZURVRadioEd137ButtonSelcal, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
    using ZURVSelcalSubButton::ZURVSelcalSubButton;

signals:
    void selcalClicked();

private slots:
    void int_clicked() { this->handleClicked(); }

private:
    friend ZURVSelcalSubButton;
};

#endif // ZURVRADIOED137BUTTONSELCAL_H
