#ifndef ZURVRADIOGGSBUTTONBSS_H
#define ZURVRADIOGGSBUTTONBSS_H

#include "zurvholdtoactivate.h"
#include "zurvradioggsbuttonbase.h"

class QProgressBar;

// Best-signal (BSS) sub-button of the training-intercom station. Shows the PTT device in its
// centred icon box with the extra listener and talker above and below it. Without priority
// support a click toggles best signal; with it a short press toggles the priority and a hold of
// 15 auto-repeat steps toggles best signal.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonBss : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 15;

    explicit ZURVRadioGgsButtonBss(QWidget *parent = nullptr);

    bool bssOn() const { return m_bssOn; }
    // Best signal on looks multiplexed (logic state 6); switching it off also drops the priority.
    void setBssOn(bool on);
    bool bssPrioOn() const { return m_bssPrioOn; }
    void setBssPrioOn(bool on);
    bool bssSupportPrio() const { return m_bssSupportPrio; }
    void setBssSupportPrio(bool on);
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

    void updateVexasInfo() override;
    void updateVexasExtraInfo() override;

signals:
    void bssSwitched(bool bssOn);
    void bssSwitchedPriority(bool bssPrioOn);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void int_clicked();
    void int_released();

private:
    bool m_bssOn = false;
    bool m_bssPrioOn = false;
    bool m_bssSupportPrio = false;
    ZURVHoldToActivate m_hold;
};

#endif // ZURVRADIOGGSBUTTONBSS_H
