#include "voicefileslot.h"

#include "filemediaengine.h"
#include "callmanager/engine/slotcmd.h"

#include <cstring>

using namespace EngineNamespace;

CVoiceFileSlot::CVoiceFileSlot(CFileMediaEngine* engine) : CCustomMediaSlot(engine), m_fileEngine(engine) {}

CVoiceFileSlot::~CVoiceFileSlot()
{
    // From here on the file thread cannot reach this slot; its task is stopped by id.
    m_fileEngine->DetachPlayer(this);
    Stop(16);
}

MediaEngineError CVoiceFileSlot::PutAudio(QByteArray* frame)
{
    if (!m_record) {
        delete frame;
        return MediaEngineError(9);
    }
    if (State() == 2 && m_fileEngine->Processor()->QueueAudio(SlotId(), frame))
        return MediaDone;
    delete frame;
    return MediaEngineError(3);
}

void CVoiceFileSlot::MissedMixedAudio(int bytes)
{
    // A minute at most at once: a recording is no place for hours of silence from one stall.
    if (bytes > 0 && m_record)
        PutAudio(new QByteArray(qMin(bytes, 8000 * 60), char(0xD5)));
}

MediaEngineError CVoiceFileSlot::DoSlotCMD(SlotCMD* cmd)
{
    CFileProcessor* processor = m_fileEngine->Processor();
    switch (cmd->Type()) {
    case SlotCMD::Continue:
        return processor->QueueContinue(SlotId(), Name(), static_cast<SlotCMDContinue*>(cmd)->value == 0)
                   ? MediaDone : MediaEngineError(9);
    case SlotCMD::Seek:
        return processor->QueueSeek(SlotId(), Name(), qint32(static_cast<SlotCMDSeek*>(cmd)->position))
                   ? MediaDone : MediaEngineError(9);
    default:
        return MediaEngineError(8);
    }
}

MediaEngineError CVoiceFileSlot::Start(quint8 mode, quint32, quint32)
{
    m_playCount = mode;
    if (IsUp())
        return MediaEngineError(9);
    if (!m_fileEngine->Processor()->QueueStart(SlotId(), Name(), m_record, m_playCount, m_point))
        return MediaEngineError(5);
    SetState(3, Cause(), HoldStatus());
    return MediaEngineError(6);
}

MediaEngineError CVoiceFileSlot::Stop(quint8)
{
    if (!IsUp())
        return MediaEngineError(9);
    return m_fileEngine->Processor()->QueueStop(SlotId()) ? MediaEngineError(6) : MediaEngineError(5);
}

void CVoiceFileSlot::PlayAudio(const QByteArray& block)
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
    m_play.append(block);
    if (m_play.size() > PlayBufferLimit)
        m_play.remove(0, m_play.size() - PlayBufferLimit);
}

int CVoiceFileSlot::PlayBacklog() const
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
    return m_play.size();
}

void CVoiceFileSlot::ResetPlay()
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
    m_play.clear();
}

int CVoiceFileSlot::TakeTickAudio(char* out, int max)
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
    const int n = qMin(max, m_play.size());
    if (n <= 0)
        return 0;
    memcpy(out, m_play.constData(), size_t(n));
    m_play.remove(0, n);
    return n;
}
