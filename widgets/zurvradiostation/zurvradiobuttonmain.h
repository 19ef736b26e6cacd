#ifndef ZURVRADIOBUTTONMAIN_H
#define ZURVRADIOBUTTONMAIN_H

#include "zurvradiobuttonbase.h"
#include "zurvsubbuttonroles.h"

// Main sub-button of a radio station: the press-to-talk control (see ZURVMainSubButton). It
// also shows the extra listener and talker devices and the SELCAL-in-progress frame.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonMain
    : public ZURVMainSubButton<ZURVRadioButtonMain, ZURVRadioButtonBase>
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonMain(QWidget *parent = nullptr);

    void updateVexasExtraInfo() override;
    void paintMarks(QPainter &painter);

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOBUTTONMAIN_H
