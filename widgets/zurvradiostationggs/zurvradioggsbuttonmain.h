#ifndef ZURVRADIOGGSBUTTONMAIN_H
#define ZURVRADIOGGSBUTTONMAIN_H

#include "zurvradioggsbuttonbase.h"
#include "zurvsubbuttonroles.h"

// Main (PTT) sub-button of the training-intercom station (see ZURVMainSubButton), labelled
// "ZUD" in designer mode. It keeps no extra listener or talker devices.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonMain
    : public ZURVMainSubButton<ZURVRadioGgsButtonMain, ZURVRadioGgsButtonBase>
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonMain(QWidget *parent = nullptr);

    void paintMarks(QPainter &painter);

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOGGSBUTTONMAIN_H
