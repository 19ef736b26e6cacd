/*
 * Creates voice-file and streamer slots on Create, starts and stops them on Activate, notes file
 * deletions and passes other commands to the slot they name. The base engine sees each command
 * first, and the switch takes what it did not finish. A slot keeps mixer frames only while up in
 * mode 2, and the streamer slot adds the file command to the plain slot's handling.
 */
#include "placeholderfileengine.h"

#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CPlaceholderFileEngine::CPlaceholderFileEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CPlaceholderFileEngine::~CPlaceholderFileEngine()
{
    ClearSlots();
}

MediaEngineError CPlaceholderFileEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create: {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        // Kind 4 gives a plain slot and kind 6 a streamer; another kind, such as 5, creates
        // nothing and answers MediaUnknown.
        if (create->engineKind == 4)
            return AdoptCreatedSlot(create, new CPlaceholderVoiceFileSlot(this));
        if (create->engineKind == 6)
            return AdoptCreatedSlot(create, new CPlaceholderVoiceGlobalStreamerSlot(this));
        return MediaUnknown;
    }
    case SlotCMD::Activate: {
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        return ActivateSlot(activate, 16, activate->mode);
    }
    case SlotCMD::DelFile:
        m_deleteRequests.append(static_cast<NoSlotCMDDelFile*>(cmd)->fileName);
        return MediaDone;
    default:
        return PassToSlot(cmd);
    }
}

CPlaceholderVoiceFileSlot::CPlaceholderVoiceFileSlot(CPlaceholderFileEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CPlaceholderVoiceFileSlot::PutAudio(QByteArray* frame)
{
    // Both tests are needed because Stop leaves StartMode unchanged: a slot stopped after mode 2
    // answers MediaFailed, one up in mode 1 MediaRefused. The base deletes the frame it takes, so
    // the other path must delete it here.
    if (IsUp() && StartMode() == 2)
        return CPlaceholderMediaSlot::PutAudio(frame);
    delete frame;
    return IsUp() ? MediaRefused : MediaFailed;
}

MediaEngineError CPlaceholderVoiceFileSlot::DoSlotCMD(SlotCMD* cmd)
{
    // Recorded before the checks, so refused commands also appear in CommandTypes.
    RecordCommand(cmd->Type());
    if (!Handles(cmd->Type()))
        return MediaUnknown;
    if (cmd->Type() == SlotCMD::Continue || cmd->Type() == SlotCMD::Seek) {
        if (!IsUp())
            return MediaFailed;
        if (cmd->Type() == SlotCMD::Continue)
            m_paused = static_cast<SlotCMDContinue*>(cmd)->value == 0;
    }
    return MediaDone;
}

bool CPlaceholderVoiceFileSlot::Handles(int type) const
{
    return type == SlotCMD::Continue || type == SlotCMD::Seek;
}

CPlaceholderVoiceGlobalStreamerSlot::CPlaceholderVoiceGlobalStreamerSlot(CPlaceholderFileEngine* engine) : CPlaceholderVoiceFileSlot(engine) {}

MediaEngineError CPlaceholderVoiceGlobalStreamerSlot::DoSlotCMD(SlotCMD* cmd)
{
    // File is accepted even while the slot is down, unlike Continue and Seek. Other types are
    // recorded by the base call, so each command is counted once.
    if (cmd->Type() != SlotCMD::File)
        return CPlaceholderVoiceFileSlot::DoSlotCMD(cmd);
    RecordCommand(cmd->Type());
    m_fileName = static_cast<SlotCMDFile*>(cmd)->fileName;
    return MediaDone;
}

bool CPlaceholderVoiceGlobalStreamerSlot::Handles(int type) const
{
    return type == SlotCMD::File || CPlaceholderVoiceFileSlot::Handles(type);
}
