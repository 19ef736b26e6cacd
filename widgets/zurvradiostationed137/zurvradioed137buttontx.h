#ifndef ZURVRADIOED137BUTTONTX_H
#define ZURVRADIOED137BUTTONTX_H

#include "zurvholdtoactivate.h"
#include "zurvradioed137buttonbase.h"

class QProgressBar;

// Transmit sub-button of the ED-137 radio station. With hold to activate it reports its click
// only after being held until its bar is full (50 steps after a 200 ms delay, 10 ms per step);
// in state 6 one click ends an active transmission, and as the preferred transmitter every
// press is reported, once, at its real release.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonTx : public ZURVRadioEd137ButtonBase
{
    Q_OBJECT
public:
    static constexpr int HoldSteps = 50;

    explicit ZURVRadioEd137ButtonTx(QWidget *parent = nullptr);

    bool generator = false; // written by the GUI, followed by a repaint

    bool holdToActivate() const { return m_holdToActivate; }
    void setHoldToActivate(bool on);
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

signals:
    void buttonClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void int_clicked();
    void int_released();

private:
    bool m_holdToActivate = false;
    ZURVHoldToActivate m_hold;
};

#endif // ZURVRADIOED137BUTTONTX_H
