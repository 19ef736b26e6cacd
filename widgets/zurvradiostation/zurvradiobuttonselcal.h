#ifndef ZURVRADIOBUTTONSELCAL_H
#define ZURVRADIOBUTTONSELCAL_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Selective-calling sub-button of a radio station (see ZURVSelcalSubButton). It reports every
// change of its state and draws its what's-this text (the vertical word "SELCAL") filling its
// height.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonSelcal
    : public ZURVSelcalSubButton<ZURVRadioButtonSelcal, ZURVRadioButtonBase>
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonSelcal(QWidget *parent = nullptr);

    void setSelcalOn(bool on);

signals:
    void selcalClicked();
    void selcalSwitched(bool selcalOn);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void int_clicked() { this->handleClicked(); }

private:
    friend ZURVSelcalSubButton;
};

#endif // ZURVRADIOBUTTONSELCAL_H
