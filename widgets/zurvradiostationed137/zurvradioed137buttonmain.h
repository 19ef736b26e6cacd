#ifndef ZURVRADIOED137BUTTONMAIN_H
#define ZURVRADIOED137BUTTONMAIN_H

#include "zurvradioed137buttonbase.h"
#include "zurvsubbuttonroles.h"

// Main sub-button of the ED-137 radio station: the press-to-talk control (see
// ZURVMainSubButton), marked "ED-137" in designer mode. Unlike the standard main sub-button
// it keeps no extra listener or talker devices.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonMain
    : public ZURVMainSubButton<ZURVRadioEd137ButtonMain, ZURVRadioEd137ButtonBase>
{
    Q_OBJECT
public:
    explicit ZURVRadioEd137ButtonMain(QWidget *parent = nullptr);

    void paintMarks(QPainter &painter);

signals:
    void pttStuck();
    void pttStuckRelease();
};

#endif // ZURVRADIOED137BUTTONMAIN_H
