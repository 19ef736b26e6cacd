#ifndef ZURVRADIOGGSBUTTONPOWER_H
#define ZURVRADIOGGSBUTTONPOWER_H

#include "zurvholdtoactivate.h"
#include "zurvradioggsbuttonbase.h"

class QProgressBar;

// Power sub-button of the training-intercom station: always hold-to-activate (20 auto-repeat
// steps); a release after a full bar asks for the other power state.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonPower : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 20;

    explicit ZURVRadioGgsButtonPower(QWidget *parent = nullptr);

    bool powerOn() const { return m_powerOn; }
    // Power on looks like a sub-button in session (logic state 3), off like an idle one.
    void setPowerOn(bool on);
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

signals:
    void powerSwitched(bool powerOn);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void int_clicked();
    void int_released();

private:
    bool m_powerOn = false;
    ZURVHoldToActivate m_hold;
};

#endif // ZURVRADIOGGSBUTTONPOWER_H
