/*
 * Links one sound-card wrapper to the engine: mixer audio goes down to the wrapper, while captured
 * blocks, device states and levels come back through the communicator callbacks. Capture callbacks
 * run on the capture thread and commands on another, so the measurement settings they share are
 * atomics.
 */
#include "audiomediaslot.h"

#include "audiomediaengine.h"
#include "audiowrapper.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

using namespace EngineNamespace;

CAudioMediaSlot::CAudioMediaSlot(CAudioMediaEngine* engine)
    : CCustomMediaSlot(engine), m_wrapper(std::make_unique<CAudioWrapper>())
{
    // Started before the wrapper can run, so the capture thread finds a valid clock.
    m_clock.start();
}

CAudioMediaSlot::~CAudioMediaSlot()
{
    // The capture thread reports to this slot: it ends before the slot does.
    m_wrapper.reset();
}

MediaEngineError CAudioMediaSlot::PutAudio(QByteArray* frame)
{
    m_wrapper->PutPlayAudio(frame);
    return MediaDone;
}

MediaEngineError CAudioMediaSlot::DoSlotCMD(SlotCMD* cmd)
{
    if (!m_wrapper->IsStarted())
        return MediaNotUp;
    if (cmd->Type() == SlotCMD::MesureAudio) {
        auto* measure = static_cast<SlotCMDMesureAudio*>(cmd);
        if (measure->set) {
            // Stop does not clear this flag, so continuous measurement still holds after the next
            // activation.
            m_continuous = measure->value != 0;
            return MediaDone;
        }
    }
    return MediaUnknown;
}

MediaEngineError CAudioMediaSlot::Start(quint8, quint32, quint32)
{
    return m_wrapper->IsStarted() ? MediaDone : MediaFailed;
}

MediaEngineError CAudioMediaSlot::Stop(quint8)
{
    if (!m_wrapper->IsStarted())
        return MediaDone;
    m_wrapper->Stop();
    return MediaPending;
}

bool CAudioMediaSlot::IsUp() const
{
    return m_wrapper->IsStarted();
}

void CAudioMediaSlot::OnCapturedAudio(QByteArray alaw)
{
    if (Engine())
        Engine()->PutAudioToMixer(this, new QByteArray(alaw));
}

void CAudioMediaSlot::OnAudioState(int state)
{
    // Device state 0 becomes slot state 2, 3 stays 3, and anything else, such as 2, becomes 1.
    SetState(state == 0 ? 2 : state == 3 ? 3 : 1, 0, 0);
}

void CAudioMediaSlot::ArmMeasurementWindow()
{
    const qint64 start = m_clock.elapsed() + 1000;
    // The end is stored before the start, because OnAudioLevel reads the start first: whoever sees
    // the new start also sees its end. Armed at 5000 ms, the window runs from 6000 to 13000.
    m_windowEnd = start + 7000;
    m_windowStart = start;
}

void CAudioMediaSlot::OnAudioLevel(int level, int minimum, int maximum)
{
    if (!Engine())
        return;
    const qint64 start = m_windowStart.load();
    if (!m_continuous.load()) {
        if (start == 0)
            return;
        const qint64 now = m_clock.elapsed();
        if (now > m_windowEnd.load()) {
            // A start of 0 means no window; an armed start is at least 1000.
            m_windowStart = 0;
            return;
        }
        if (now <= start)
            return;
    }
    // The level is cut to its low byte, so 300 would be sent as 44.
    auto* msg = new SlotPowerMesureMSG(SlotId(), 1, quint16(quint8(level)), quint8(maximum));
    msg->minimum = quint8(minimum);
    msg->maximum = quint8(maximum);
    Engine()->PostSlotMessage(msg);
}
