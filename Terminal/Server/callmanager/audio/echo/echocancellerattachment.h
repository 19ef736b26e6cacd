#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include <atomic>
#include <memory>

class EchoCanceller;

// Hands an echo canceller (or none) from the control thread to a running audio thread. The
// control side publishes; the thread adopts the hand-over at the top of its next pass, so it
// never sees the canceller change in the middle of a block.
class EchoCancellerAttachment
{
public:
    EchoCancellerAttachment() = default;
    ~EchoCancellerAttachment();

    EchoCancellerAttachment(const EchoCancellerAttachment&) = delete;
    EchoCancellerAttachment& operator=(const EchoCancellerAttachment&) = delete;

    // Control side. resetCapture: the adopting thread empties the capture and output rings;
    // resetFarEnd: the far-end ring.
    void publish(std::shared_ptr<EchoCanceller> canceller, bool resetCapture, bool resetFarEnd);
    // Thread side: takes a pending hand-over; true when one was taken.
    bool adopt();

    EchoCanceller* current() const { return m_current.get(); }
    bool captureFlag() const { return m_currentCapture; }
    bool playbackFlag() const { return m_currentFarEnd; }
    // Drops both references (the thread has ended).
    void release();

private:
    CPriorityInheritanceMutex m_mutex;
    std::atomic<unsigned char> m_changed{0};
    std::shared_ptr<EchoCanceller> m_pending;
    bool m_pendingCapture = false;
    bool m_pendingFarEnd = false;
    std::shared_ptr<EchoCanceller> m_current;
    bool m_currentCapture = false;
    bool m_currentFarEnd = false;
};
