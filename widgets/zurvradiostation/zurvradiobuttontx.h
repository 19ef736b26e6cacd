#ifndef ZURVRADIOBUTTONTX_H
#define ZURVRADIOBUTTONTX_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Transmit sub-button of a radio station; the behaviour is ZURVTxSubButton's.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonTx
    : public ZURVTxSubButton<ZURVRadioButtonTx, ZURVRadioButtonBase>
{
    Q_OBJECT
    using ZURVTxSubButton::ZURVTxSubButton;

signals:
    void buttonClicked();

private slots:
    void int_clicked() { this->handleClicked(); }
    void int_released() { this->handleReleased(); }

private:
    friend ZURVTxSubButton;
};

#endif // ZURVRADIOBUTTONTX_H
