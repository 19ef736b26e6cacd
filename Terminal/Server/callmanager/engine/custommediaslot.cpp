#include "custommediaslot.h"

#include "custommediaengine.h"
#include "slotmsg.h"

#include <atomic>

namespace EngineNamespace {

namespace {

// A counter, not the slot's address: a new slot must never take the id of a deleted one
// whose late messages may still wait in the manager's queue.
quint64 NextSlotId()
{
    static std::atomic<quint64> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CCustomMediaSlot::CCustomMediaSlot(CCustomMediaEngine* engine) : m_engine(engine), m_slotId(NextSlotId()) {}

CCustomMediaSlot::~CCustomMediaSlot() = default;

void CCustomMediaSlot::SetState(int state, quint8 cause, quint8 holdStatus)
{
    m_cause = cause;
    if (state == m_state && holdStatus == m_holdStatus)
        return;
    m_holdStatus = holdStatus;
    m_state = state;

    // Down, Downing and Destroyed carry the release cause, normal clearing when none was given.
    quint8 reported = 0;
    if (state == 1 || state == 7 || state == 10)
        reported = m_cause != 0 ? m_cause : 16;
    m_engine->PostSlotMessage(new SlotStatusMSG(m_slotId, reported, quint32(state), holdStatus));
}

MediaEngineError CCustomMediaSlot::HandAudioToMixer(QByteArray* audio)
{
    return m_engine->PutAudioToMixer(this, audio);
}

} // namespace EngineNamespace
