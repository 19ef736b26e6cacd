#ifndef ZURVRADIOBUTTONBSS_H
#define ZURVRADIOBUTTONBSS_H

#include "zurvholdtoactivate.h"
#include "zurvradiobuttonbase.h"

// Best-signal sub-button of a radio station. Shows the PTT device centred with the extra
// listener and talker above and below it. With priority support or hold to activate, a
// release after 15 auto-repeat steps toggles best signal and (with priority support) a
// shorter press toggles priority; otherwise every click toggles best signal.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonBss : public ZURVRadioButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 15;

    explicit ZURVRadioButtonBss(QWidget *parent = nullptr);

    bool bssOn() const { return m_bssOn; }
    void setBssOn(bool on);
    bool bssPrioOn() const { return m_bssPrioOn; }
    void setBssPrioOn(bool on);
    bool bssSupportPrio() const { return m_bssSupportPrio; }
    void setBssSupportPrio(bool on);
    bool bssHoldToActivate() const { return m_bssHoldToActivate; }
    void setBssHoldToActivate(bool on);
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
    bool holdMode() const { return m_bssSupportPrio || m_bssHoldToActivate; }

    bool m_bssOn = false;
    bool m_bssPrioOn = false;
    bool m_bssSupportPrio = false;
    bool m_bssHoldToActivate = false;
    ZURVHoldToActivate m_hold;
};

#endif // ZURVRADIOBUTTONBSS_H
