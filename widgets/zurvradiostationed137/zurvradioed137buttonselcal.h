#ifndef ZURVRADIOED137BUTTONSELCAL_H
#define ZURVRADIOED137BUTTONSELCAL_H

#include "zurvradioed137buttonbase.h"

// Selective-calling sub-button of the ED-137 radio station. It is pressable only while the
// station lets it be (receive and transmit both in state 6); otherwise a press only emits
// pressed(). Its text is the vertical word the station sets, painted as a plain push button.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonSelcal : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioEd137ButtonSelcal(QWidget *parent = nullptr);

    bool selcalOn() const { return m_selcalOn; }
    // Shows SELCAL on as state 6 and off as idle; reports nothing.
    void setSelcalOn(bool on);

signals:
    void selcalClicked();

private slots:
    void int_clicked();

private:
    bool m_selcalOn = false;
};

#endif // ZURVRADIOED137BUTTONSELCAL_H
