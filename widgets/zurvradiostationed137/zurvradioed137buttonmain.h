#ifndef ZURVRADIOED137BUTTONMAIN_H
#define ZURVRADIOED137BUTTONMAIN_H

#include "zurvradioed137buttonbase.h"

class ZURVPttStuckSupervisor;

// Main sub-button of the ED-137 radio station: the press-to-talk control. Shows the PTT device,
// supervises a PTT held too long, ends every press that took it down with one released() (also
// when the pointer slid off before the release) and marks itself "ED-137" in designer mode.
// Unlike the standard main sub-button it keeps no extra listener or talker devices.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonMain : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioEd137ButtonMain(QWidget *parent = nullptr);

    void setLogicState(ZURV::ButtonLogicState state);
    bool pttIsStuck() const;
    bool pttStuckFlashPhase() const;

    void updateVexasInfo() override;

signals:
    void pttStuck();
    void pttStuckRelease();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZURVPttStuckSupervisor *m_pttSupervisor;
};

#endif // ZURVRADIOED137BUTTONMAIN_H
