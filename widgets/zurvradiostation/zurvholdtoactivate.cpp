/*
 * Mirrors a hold count in a bar laid over the button. The owner calls step() for each repetition
 * and reset() when the hold ends, or the next hold would start from the old count.
 */
#include "zurvholdtoactivate.h"

#include <QAbstractButton>
#include <QProgressBar>

#include <algorithm>

ZURVHoldToActivate::ZURVHoldToActivate(QAbstractButton *button, int stepCount)
    : m_button(button), m_bar(new QProgressBar(button)), m_stepCount(stepCount)
{
    // The bar covers part of the button and would otherwise take the mouse events meant for it.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, stepCount);
    m_bar->setValue(0);
    m_bar->hide();
}

void ZURVHoldToActivate::step()
{
    m_steps = std::min(m_steps + 1, m_stepCount);
    if (m_bar->isHidden()) {
        // The button may have been resized since the bar was last shown.
        const int w = m_button->width();
        // Both corner points are included: a button 60 wide gives x 2 to 56 and y 1 to 8, a bar of
        // 55 by 8 pixels.
        m_bar->setGeometry(QRect(QPoint(2, 1), QPoint(w - 4, 8)));
        m_bar->show();
    }
    m_bar->setValue(m_steps);
}

void ZURVHoldToActivate::reset()
{
    m_steps = 0;
    m_bar->setValue(0);
    m_bar->hide();
}
