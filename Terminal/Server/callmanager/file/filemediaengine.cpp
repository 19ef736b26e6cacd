#include "filemediaengine.h"

#include "voicefileslot.h"
#include "voiceglobalstreamerslot.h"
#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CFileMediaEngine::CFileMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CFileMediaEngine::~CFileMediaEngine()
{
    ClearSlots();
}

MediaEngineError CFileMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create: {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        if (create->engineKind == 4)
            return AdoptCreatedSlot(create, new CVoiceFileSlot(this));
        if (create->engineKind == 6)
            return AdoptCreatedSlot(create, new CVoiceGlobalStreamerSlot(this));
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
