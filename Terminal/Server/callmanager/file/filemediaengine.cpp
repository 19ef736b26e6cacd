/*
 * Turns slot commands into work for the file thread and brings the results back to the main
 * thread. Audio goes straight from the file thread through PlayToSlot into the slot, looked up by
 * id in m_players under m_playersMutex. State changes and recorder results are posted as Qt
 * events, which the receiver unpacks for OnFileEvent. A slot therefore has to leave m_players
 * before it is destroyed, while an event that arrives late simply finds no slot.
 */
#include "filemediaengine.h"

#include "voicefileslot.h"
#include "voiceglobalstreamerslot.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

#include <QCoreApplication>

using namespace EngineNamespace;

bool CFileSlotEventReceiver::event(QEvent* e)
{
    if (e->type() != CFileMediaEngine::EventType())
        return false;
    auto* fe = static_cast<CFILEMediaSlotMSGEvent*>(e);
    m_engine->OnFileEvent(fe->slotId, fe->code, fe->flag, fe->value, fe->text);
    return true;
}

int CFileMediaEngine::EventType()
{
    // 20004 is a hint: Qt hands out another free number if it is taken, so compare with
    // EventType() and not with the literal.
    static const int type = QEvent::registerEventType(20004);
    return type;
}

CFileMediaEngine::CFileMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CCustomMediaEngine(mixer, queue, log)
{
    EventType();
    // The receiver must exist before the thread starts, since PostFileEvent posts to it from
    // there.
    m_receiver = new CFileSlotEventReceiver(this);
    m_processor = new CFileProcessor(this);
    m_processor->start(QThread::NormalPriority);
}

CFileMediaEngine::~CFileMediaEngine()
{
    {
        // With the table empty, the still running file thread finds no slot to play into while the
        // slots are destroyed. The receiver goes last, once Stop has waited for the thread that
        // posts to it.
        QMutexLocker lock(&m_playersMutex);
        m_players.clear();
    }
    ClearSlots();
    m_processor->Stop();
    delete m_processor;
    delete m_receiver;
}

bool CFileMediaEngine::RemoveSlot(CCustomMediaSlot* slot)
{
    if (auto* fileSlot = dynamic_cast<CVoiceFileSlot*>(slot))
        DetachPlayer(fileSlot);
    return CCustomMediaEngine::RemoveSlot(slot);
}

void CFileMediaEngine::AttachPlayer(CVoiceFileSlot* slot)
{
    QMutexLocker lock(&m_playersMutex);
    m_players.insert(slot->SlotId(), slot);
}

void CFileMediaEngine::DetachPlayer(CVoiceFileSlot* slot)
{
    QMutexLocker lock(&m_playersMutex);
    m_players.remove(slot->SlotId());
}

void CFileMediaEngine::PlayToSlot(quint64 slotId, const QByteArray& block)
{
    // The lock is held through PlayAudio, so DetachPlayer waits for a delivery in progress. The
    // mutex is not recursive: PlayAudio must not come back into these table methods.
    QMutexLocker lock(&m_playersMutex);
    if (CVoiceFileSlot* slot = m_players.value(slotId, nullptr))
        slot->PlayAudio(block);
}

int CFileMediaEngine::PlayBacklog(quint64 slotId)
{
    // For a missing slot the full lead makes the player's want 1920 - 1920 = 0, so it reads
    // nothing.
    QMutexLocker lock(&m_playersMutex);
    CVoiceFileSlot* slot = m_players.value(slotId, nullptr);
    // A slot gone meanwhile needs nothing more.
    return slot ? slot->PlayBacklog() : PlayLeadBytes;
}

void CFileMediaEngine::ResetPlay(quint64 slotId)
{
    QMutexLocker lock(&m_playersMutex);
    if (CVoiceFileSlot* slot = m_players.value(slotId, nullptr))
        slot->ResetPlay();
}

void CFileMediaEngine::PostFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text)
{
    QCoreApplication::postEvent(m_receiver, new CFILEMediaSlotMSGEvent(EventType(), slotId, code, flag, value, text));
}

void CFileMediaEngine::OnFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text)
{
    // Events of a slot destroyed meanwhile are dropped.
    auto* slot = dynamic_cast<CVoiceFileSlot*>(FindSlot(slotId));
    if (!slot)
        return;
    // Codes 2 to 4 are the task's own states; 2 and 3 give the slot the same state, and the flag
    // tells them apart: 1 running, 0 paused, 2 play count done.
    switch (code) {
    case 1:
        slot->SetState(7, 16, slot->HoldStatus());
        slot->Stop(16);
        break;
    case 2:
    case 3:
        slot->SetState(2, 0, slot->HoldStatus());
        PostSlotMessage(new SlotPlayerMSG(slotId, flag));
        break;
    case 4:
        slot->SetState(8, 1, slot->HoldStatus());
        slot->Stop(16);
        break;
    case 5:
        slot->SetState(1, 0, slot->HoldStatus());
        break;
    case 6:
    case 7:
        PostSlotMessage(new SlotRecorderMSG(slotId, flag, quint32(value), text));
        break;
    default:
        break;
    }
}

MediaEngineError CFileMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    // Any base answer other than 8 is final; 8 lets the command go on to the handling below.
    if (base != MediaEngineError(8))
        return base;

    if (cmd->Type() == SlotCMD::Create) {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        CVoiceFileSlot* slot = create->engineKind == 4 ? new CVoiceFileSlot(this) : new CVoiceGlobalStreamerSlot(this);
        AttachPlayer(slot);
        return AdoptCreatedSlot(create, slot);
    }

    auto* slot = dynamic_cast<CVoiceFileSlot*>(FindSlot(cmd->SlotId()));
    if (cmd->Type() == SlotCMD::Activate) {
        if (!slot)
            return MediaEngineError(2);
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        if (activate->activate) {
            slot->SetRecorder(activate->callerAddress == QLatin1String("recorder"));
            slot->SetName(activate->calledAddress);
            slot->SetPoint(activate->connectionName);
            return slot->Start(activate->mode);
        }
        const MediaEngineError r = slot->Stop(16);
        if (r == MediaEngineError(6))
            PostSlotMessage(new SlotRespMSG(slot->SlotId(), cmd->Clone()));
        return r;
    }
    if (slot)
        return slot->DoSlotCMD(cmd);
    // Without a slot the deletion is queued under id 0, and MediaDone means queued, not yet
    // deleted.
    if (cmd->Type() == SlotCMD::DelFile)
        return m_processor->QueueDeleteFile(0, static_cast<NoSlotCMDDelFile*>(cmd)->fileName) ? MediaDone
                                                                                                : MediaEngineError(8);
    return MediaEngineError(8);
}
