#ifndef ZURVRADIOBUTTONRX_H
#define ZURVRADIOBUTTONRX_H

#include "zurvradiobuttonbase.h"

// Receive sub-button of a radio station: switches reception; marks radio-to-telephone,
// receive priority and self-listening.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonRx
    : public ZURVRadioButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonRx(QWidget *parent = nullptr);

    bool selfListening = false; // written by the GUI, followed by a repaint

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ZURVRADIOBUTTONRX_H
