#include "callmanager/usb/usbmediaengine.h"

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/usb/usbmediaslot.h"

using namespace EngineNamespace;

CUSBMediaEngine::CUSBMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CCustomMediaEngine(mixer, queue, log)
{
}

CUSBMediaEngine::~CUSBMediaEngine()
{
    ClearSlots();
}

MediaEngineError CUSBMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    auto* slot = dynamic_cast<CUSBMediaSlot*>(FindSlot(cmd->SlotId()));
    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CUSBMediaSlot(this));
    case SlotCMD::Activate: {
        if (!slot)
            return MediaNoSlot;
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        if (activate->activate) {
            // The channel manager puts the device name (the point's "Location") in the called address.
            const QString name = activate->calledAddress.isEmpty() ? activate->callerAddress : activate->calledAddress;
            slot->Device()->setDeviceName(name);
            slot->SetName(name);
            return slot->Start(0, 0, 0);
        }
        const MediaEngineError result = slot->Stop(16);
        if (result == MediaPending)
            PostSlotMessage(new SlotRespMSG(slot->SlotId(), cmd->Clone()));
        return result;
    }
    case SlotCMD::CtlDevice:
        return slot ? slot->SendSettings(*static_cast<SlotCMDCtlDevice*>(cmd)) : MediaNotUp;
    case SlotCMD::EchoCanceller:
        return slot ? slot->SetEchoCancellation(static_cast<SlotEcCMD*>(cmd)->mode) : MediaUnknown;
    default:
        return MediaUnknown;
    }
}
