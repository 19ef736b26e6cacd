#ifndef ZURVRADIOED137BUTTONTX_H
#define ZURVRADIOED137BUTTONTX_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Transmit sub-button of the ED-137 radio station; the behaviour is ZURVTxSubButton's.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonTx
    : public ZURVTxSubButton<ZURVRadioEd137ButtonTx, ZURVRadioEd137ButtonBase>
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

#endif // ZURVRADIOED137BUTTONTX_H
