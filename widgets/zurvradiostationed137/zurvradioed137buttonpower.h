#ifndef ZURVRADIOED137BUTTONPOWER_H
#define ZURVRADIOED137BUTTONPOWER_H

#include "zurvholdtoactivate.h"
#include "zurvradioed137buttonbase.h"

class QProgressBar;

// Power sub-button of the ED-137 radio station: always hold-to-activate; a release after
// 20 auto-repeat steps asks for the opposite power state. Power on looks like a session.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonPower : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 20;

    explicit ZURVRadioEd137ButtonPower(QWidget *parent = nullptr);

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

#endif // ZURVRADIOED137BUTTONPOWER_H
