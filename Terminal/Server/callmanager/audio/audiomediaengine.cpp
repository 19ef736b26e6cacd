#include "audiomediaengine.h"

#include "audiomediaslot.h"
#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CAudioMediaEngine::CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CAudioMediaEngine::~CAudioMediaEngine()
{
    ClearSlots();
}

MediaEngineError CAudioMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CAudioMediaSlot(this));
    case SlotCMD::Activate: {
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        return ActivateSlot(activate, 16, activate->mode);
    }
    case SlotCMD::AudioDeviceCtl: {
        // Four bytes: the first (lowest) is the sub-kind, the other three its values.
        const quint32 value = static_cast<NoSlotCMDAudioDeviceCtl*>(cmd)->value;
        const quint8 subKind = quint8(value & 0xFF);
        if (subKind != 1 && subKind != 3)
            return MediaUnknown;
        if (!m_soundCardOpen)
            return MediaFailed;
        m_controls.append(value);
        return MediaDone;
    }
    case SlotCMD::EchoCanceller:
        m_echoMode = static_cast<SlotEcCMD*>(cmd)->mode;
        return MediaDone;
    default:
        return PassToSlot(cmd);
    }
}
