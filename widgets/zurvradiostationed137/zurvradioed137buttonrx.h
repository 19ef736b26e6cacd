#ifndef ZURVRADIOED137BUTTONRX_H
#define ZURVRADIOED137BUTTONRX_H

#include "zurvradioed137buttonbase.h"

// Receive sub-button of the ED-137 radio station: the radio-to-telephone icon, the receive
// priority mark and, while the main radio is not the one transmitting (or is unavailable),
// a red quarter disc in its upper left corner.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonRx
    : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioEd137ButtonRx(QWidget *parent = nullptr);

    bool mainChannelWarning = false; // written by the station, followed by a repaint

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ZURVRADIOED137BUTTONRX_H
