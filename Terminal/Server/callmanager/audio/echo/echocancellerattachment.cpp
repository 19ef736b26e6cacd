/*
 * Passes a canceller and two reset flags through a pending slot that publish() fills and adopt()
 * moves into the current one. The audio thread reads the current values without the lock, so only
 * that thread may call adopt().
 */
#include "callmanager/audio/echo/echocancellerattachment.h"

#include "callmanager/audio/echo/echocanceller.h"

EchoCancellerAttachment::~EchoCancellerAttachment() = default;

void EchoCancellerAttachment::publish(std::shared_ptr<EchoCanceller> canceller, bool resetCapture, bool resetFarEnd)
{
    // The mutex keeps the publisher and an adopting thread apart; the mark tells the thread
    // cheaply that there is something to adopt.
    std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
    m_changed.store(0);
    // A second publish before adoption replaces the first, flags included. An empty pointer
    // detaches the canceller.
    m_pending = std::move(canceller);
    m_pendingCapture = resetCapture;
    m_pendingFarEnd = resetFarEnd;
    m_changed.store(1, std::memory_order_release);
}

bool EchoCancellerAttachment::adopt()
{
    if (m_changed.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
    m_current = std::move(m_pending);
    m_pending.reset();
    if (m_current) {
        if (m_pendingCapture)
            m_current->ResetCaptureRings();
        if (m_pendingFarEnd)
            m_current->ResetFarEndRing();
    }
    m_currentCapture = m_pendingCapture;
    m_currentFarEnd = m_pendingFarEnd;
    // Cleared under the lock, so a publish waiting for it sets the mark afterwards and is not
    // lost.
    m_changed.store(0);
    return true;
}

void EchoCancellerAttachment::release()
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
    m_pending.reset();
    m_current.reset();
    m_currentCapture = m_currentFarEnd = false;
    m_changed.store(0);
}
