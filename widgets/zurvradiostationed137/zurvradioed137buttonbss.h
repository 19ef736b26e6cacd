#ifndef ZURVRADIOED137BUTTONBSS_H
#define ZURVRADIOED137BUTTONBSS_H

#include "zurvholdtoactivate.h"
#include "zurvradioed137buttonbase.h"

class QProgressBar;

// Best-signal sub-button of the ED-137 radio station. Shows the PTT device centred with the
// extra listener and talker above and below it. Without priority support every click toggles
// best signal; with it a short press toggles priority and a release after 15 auto-repeat
// steps toggles best signal. There is no hold-to-activate of its own.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonBss : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 15;

    explicit ZURVRadioEd137ButtonBss(QWidget *parent = nullptr);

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
    bool m_bssPrioOn = false;
    bool m_bssSupportPrio = false;
    ZURVHoldToActivate m_hold;
};

#endif // ZURVRADIOED137BUTTONBSS_H
