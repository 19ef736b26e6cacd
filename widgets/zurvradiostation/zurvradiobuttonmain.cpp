/*
 * Hands extra device updates to inherited code and draws a translucent blue frame while
 * selcalInprogress is set.
 */
#include "zurvradiobuttonmain.h"

ZURVRadioButtonMain::ZURVRadioButtonMain(QWidget *parent)
    : ZURVMainSubButton(parent)
{
}

void ZURVRadioButtonMain::updateVexasExtraInfo()
{
    updateExtraDevicesInfo();
}

void ZURVRadioButtonMain::paintMarks(QPainter &painter)
{
    if (selcalInprogress)
        drawFrame(painter, 10, QColor(0, 0, 255, 100));
}
