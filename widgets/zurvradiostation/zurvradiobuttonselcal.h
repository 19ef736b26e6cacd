#ifndef ZURVRADIOBUTTONSELCAL_H
#define ZURVRADIOBUTTONSELCAL_H

#include "zurvradiobuttonbase.h"

// Selective-calling sub-button of a radio station. It is pressable only while the station
// lets it be (receive and transmit both in state 6); otherwise a press only emits pressed().
// Draws its what's-this text (the vertical word "SELCAL") filling its height.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonSelcal : public ZURVRadioButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonSelcal(QWidget *parent = nullptr);

    bool selcalOn() const { return m_selcalOn; }
    void setSelcalOn(bool on);

signals:
    void selcalClicked();
    void selcalSwitched(bool selcalOn);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void int_clicked();

private:
    bool m_selcalOn = false;
};

#endif // ZURVRADIOBUTTONSELCAL_H
