#ifndef ZURVRADIOGGSBUTTONMAIN_H
#define ZURVRADIOGGSBUTTONMAIN_H

#include "zurvradioggsbuttonbase.h"

class ZURVPttStuckSupervisor;

// Main (PTT) sub-button of the training-intercom station. Shows the PTT device, supervises a
// PTT held too long while the channel is multiplexed, and ends every press that took it down
// with one released(), also when the pointer slid off before the release.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonMain : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonMain(QWidget *parent = nullptr);

    // Any change of state ends the PTT-stuck supervision; state 6 starts it again.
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

#endif // ZURVRADIOGGSBUTTONMAIN_H
