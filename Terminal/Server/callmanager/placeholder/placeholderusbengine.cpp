/*
 * Creates USB slots, starts and stops them and stores device control values in them. Device
 * control is handled in the engine itself, while remaining commands go to the slot, which records
 * and declines them. Frames are recorded only while the slot is up.
 */
#include "placeholderusbengine.h"

#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CPlaceholderUsbSlot::CPlaceholderUsbSlot(CPlaceholderUsbEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CPlaceholderUsbSlot::PutAudio(QByteArray* frame)
{
    if (!IsUp()) {
        delete frame;
        return MediaNotUp;
    }
    return CPlaceholderMediaSlot::PutAudio(frame);
}

CPlaceholderUsbEngine::CPlaceholderUsbEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CPlaceholderUsbEngine::~CPlaceholderUsbEngine()
{
    ClearSlots();
}

MediaEngineError CPlaceholderUsbEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CPlaceholderUsbSlot(this));
    case SlotCMD::Activate:
        // Start always gets mode 0; the command's own mode is kept only in LastActivation.
        return ActivateSlot(static_cast<SlotCMDActivate*>(cmd), 16, 0);
    case SlotCMD::CtlDevice: {
        // This path bypasses DoSlotCMD, so the control does not appear in CommandTypes, and it is
        // stored even while the slot is down.
        auto* slot = static_cast<CPlaceholderUsbSlot*>(FindSlot(cmd->SlotId()));
        if (!slot)
            return MediaNoSlot;
        auto* control = static_cast<SlotCMDCtlDevice*>(cmd);
        slot->ControlDevice(UsbDeviceControl{control->subKind, control->value16, control->value8, control->value32});
        return MediaDone;
    }
    default:
        return PassToSlot(cmd);
    }
}
