#ifndef ZURVRADIOBUTTONMAIN_H
#define ZURVRADIOBUTTONMAIN_H

#include "zurvradiobuttonbase.h"

class ZURVPttStuckSupervisor;

// Main sub-button of a radio station: the press-to-talk control. Shows the PTT device and the
// extra listener and talker devices, supervises a PTT held too long and ends every press that
// took it down with one released(), also when the pointer slid off before the release.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonMain : public ZURVRadioButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonMain(QWidget *parent = nullptr);

    void setLogicState(ZURV::ButtonLogicState state);
    bool pttIsStuck() const;
    bool pttStuckFlashPhase() const;

    void updateVexasInfo() override;
    void updateVexasExtraInfo() override;

signals:
    void pttStuck();
    void pttStuckRelease();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZURVPttStuckSupervisor *m_pttSupervisor;
};

#endif // ZURVRADIOBUTTONMAIN_H
