#ifndef ZURVRADIOBUTTONPOWER_H
#define ZURVRADIOBUTTONPOWER_H

#include "zurvholdtoactivate.h"
#include "zurvradiobuttonbase.h"

// Power sub-button of a radio station: always hold-to-activate (20 auto-repeat steps);
// a release after a full bar requests the opposite power state.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonPower : public ZURVRadioButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 20;

    explicit ZURVRadioButtonPower(QWidget *parent = nullptr);

    bool powerOn() const { return m_powerOn; }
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

#endif // ZURVRADIOBUTTONPOWER_H
