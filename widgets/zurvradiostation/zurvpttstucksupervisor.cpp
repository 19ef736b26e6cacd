/*
 * Runs a one-shot stuck timer, a repeating flasher that the stuck timer starts, and an independent
 * one-shot release timer. The flasher goes on until restart() stops it, so restart() has to be
 * called with pttActive false when the PTT ends.
 */
#include "zurvpttstucksupervisor.h"

#include <QTimer>

ZURVPttStuckSupervisor::ZURVPttStuckSupervisor(QObject *parent)
    : QObject(parent),
      m_stuckTimer(new QTimer(this)),
      m_flasher(new QTimer(this)),
      m_releaseTimer(new QTimer(this))
{
    m_stuckTimer->setSingleShot(true);
    m_flasher->setInterval(1000);
    m_releaseTimer->setSingleShot(true);
    connect(m_stuckTimer, &QTimer::timeout, this, &ZURVPttStuckSupervisor::pttStuckTimer_Timeout);
    connect(m_flasher, &QTimer::timeout, this, &ZURVPttStuckSupervisor::pttStuckFlasherTimer_Timeout);
    connect(m_releaseTimer, &QTimer::timeout, this, &ZURVPttStuckSupervisor::pttStuckReleaseTimer_Timeout);
}

void ZURVPttStuckSupervisor::restart(bool pttActive, int stuckMs, int releaseMs)
{
    // No markChanged() is emitted for this reset; a caller whose mark was showing has to repaint
    // by itself.
    m_stuck = false;
    m_flashPhase = false;
    m_flasher->stop();
    m_stuckTimer->stop();
    m_releaseTimer->stop();
    if (pttActive) {
        // Both run from the moment the PTT became active.
        if (stuckMs > 0)
            m_stuckTimer->start(stuckMs);
        if (releaseMs > 0)
            m_releaseTimer->start(releaseMs);
    }
}

void ZURVPttStuckSupervisor::pttStuckTimer_Timeout()
{
    // Set before the signals, so that slots reading stuck() already see true.
    m_stuck = true;
    emit markChanged();
    emit pttStuck();
    m_flasher->start();
}

void ZURVPttStuckSupervisor::pttStuckFlasherTimer_Timeout()
{
    // With stuckMs 5000 the phase is false at 5 s, true at 6 s and false again at 7 s.
    m_flashPhase = !m_flashPhase;
    emit markChanged();
    emit pttStuck();
}

void ZURVPttStuckSupervisor::pttStuckReleaseTimer_Timeout()
{
    // The stuck mark and the flasher are left running here; ending them is up to the receiver,
    // through restart().
    emit pttStuckRelease();
}
