#include "callmanager/placeholder/placeholderaudioengine.h"

#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CPlaceholderAudioSlot::CPlaceholderAudioSlot(CPlaceholderAudioEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CPlaceholderAudioSlot::DoSlotCMD(SlotCMD* cmd)
{
    RecordCommand(cmd->Type());
    if (!IsUp())
        return MediaNotUp;
    if (cmd->Type() == SlotCMD::MesureAudio) {
        auto* measure = static_cast<SlotCMDMesureAudio*>(cmd);
        if (measure->set) {
            m_measureValue = measure->value;
            return MediaDone;
        }
    }
    return MediaUnknown;
}

CPlaceholderAudioEngine::CPlaceholderAudioEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CPlaceholderAudioEngine::~CPlaceholderAudioEngine()
{
    ClearSlots();
}

MediaEngineError CPlaceholderAudioEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CPlaceholderAudioSlot(this));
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
