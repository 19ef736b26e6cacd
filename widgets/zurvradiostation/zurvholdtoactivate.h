#ifndef ZURVHOLDTOACTIVATE_H
#define ZURVHOLDTOACTIVATE_H

#include "zurvradiostation_global.h"

class QAbstractButton;
class QProgressBar;

// Step counter and thin progress bar of a sub-button that acts only after being held:
// every auto-repeat step while the button is down fills the bar by one, up to the step count.
class ZURVRADIOSTATION_EXPORT ZURVHoldToActivate
{
public:
    ZURVHoldToActivate(QAbstractButton *button, int stepCount);

    int steps() const { return m_steps; }
    int stepCount() const { return m_stepCount; }
    QProgressBar *progressBar() const { return m_bar; }

    // One more step (capped at the step count); shows the bar.
    void step();
    // Back to idle: counter 0, bar hidden.
    void reset();

private:
    QAbstractButton *m_button;
    QProgressBar *m_bar;
    int m_stepCount;
    int m_steps = 0;
};

#endif // ZURVHOLDTOACTIVATE_H
