#include "placeholdermediaslot.h"

#include "placeholdermediaengine.h"
#include "callmanager/engine/slotcmd.h"

#include <QMutexLocker>

namespace EngineNamespace {

CPlaceholderMediaSlot::CPlaceholderMediaSlot(CPlaceholderMediaEngine* engine)
    : CCustomMediaSlot(engine), m_owner(engine)
{
}

MediaEngineError CPlaceholderMediaSlot::PutAudio(QByteArray* frame)
{
    // The slot owns the frame from here on; it must not be null, and it is recorded before it is
    // deleted.
    RecordFrame(*frame);
    delete frame;
    return MediaDone;
}

MediaEngineError CPlaceholderMediaSlot::DoSlotCMD(SlotCMD* cmd)
{
    RecordCommand(cmd->Type());
    return Handles(cmd->Type()) ? MediaDone : MediaUnknown;
}

MediaEngineError CPlaceholderMediaSlot::Start(quint8 mode, quint32, quint32)
{
    m_up = true;
    ++m_starts;
    m_startMode = mode;
    // The flag, counter and mode are set before the state is reported, so code reacting to the
    // state sees the new values.
    if (m_owner->AutoStates())
        SetState(2, 0, 0);
    return MediaDone;
}

MediaEngineError CPlaceholderMediaSlot::Stop(quint8 cause)
{
    m_up = false;
    ++m_stops;
    m_stopCause = cause;
    if (m_owner->AutoStates())
        SetState(1, cause, 0);
    return MediaPending;
}

void CPlaceholderMediaSlot::ApplyActivation(const SlotCMDActivate& cmd)
{
    m_activation.connectionName = cmd.connectionName;
    m_activation.callerAddress = cmd.callerAddress;
    m_activation.calledAddress = cmd.calledAddress;
    m_activation.mode = cmd.mode;
    m_activation.hasRadioParams = cmd.radioParams != nullptr;
    // Missing parameters are reset to defaults, so nothing from an earlier activation remains.
    m_activation.radioParams = cmd.radioParams ? *cmd.radioParams : RadioSessionParams();
    m_activation.hasTolvanParams = cmd.tolvanParams != nullptr;
    m_activation.tolvanParams = cmd.tolvanParams ? *cmd.tolvanParams : TolvanActivateParams();
    m_activation.sessionId = cmd.sessionId;
    m_activation.channelId = cmd.channelId;
}

QList<QByteArray> CPlaceholderMediaSlot::Frames() const
{
    QMutexLocker lock(&m_frameMutex);
    return m_frames;
}

bool CPlaceholderMediaSlot::Handles(int) const
{
    return false;
}

void CPlaceholderMediaSlot::RecordFrame(const QByteArray& frame)
{
    {
        QMutexLocker lock(&m_frameMutex);
        // Only storing is capped, not counting: after 600 frames the list holds the first 512 and
        // FrameCount gives 600.
        if (m_frames.size() < FrameRecordLimit)
            m_frames.append(frame);
    }
    ++m_frameCount;
}

} // namespace EngineNamespace
