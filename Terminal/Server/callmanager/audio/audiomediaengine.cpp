/*
 * Carries out slot commands for sound-card channels. A command goes to the base engine first; what
 * that does not finish is handled here as slot creation, as a hardware level that concerns no
 * single slot, or as a command for one slot found by its id. Activation starts the slot's wrapper
 * with the slot as its listener, and from then on audio and states flow between wrapper and slot
 * without passing through this command path.
 */
#include "audiomediaengine.h"

#include "audiomediaslot.h"
#include "audiowrapper.h"
#include "osvolumecontroller.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/usb/checkvexahardware.h"

using namespace EngineNamespace;

namespace {

std::unique_ptr<COSVolumeController> BuiltInVolumeController()
{
    // Without this hardware the engine has no controller, and every AudioDeviceCtl command that
    // gets this far ends in MediaFailed.
    if (!CheckVexaHardware())
        return nullptr;
    return std::make_unique<COSVolumeController>(QStringLiteral("HDA Intel PCH"), QStringLiteral("ALC662"),
                                                 QStringLiteral("Capture"), QStringLiteral("Mic Boost++"),
                                                 QStringLiteral("Speaker"), QStringLiteral("Mic Jack"));
}

} // namespace

CAudioMediaEngine::CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CAudioMediaEngine(mixer, queue, log, BuiltInVolumeController())
{
}

CAudioMediaEngine::CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log,
                                     std::unique_ptr<COSVolumeController> volume)
    : CCustomMediaEngine(mixer, queue, log), m_volume(std::move(volume))
{
}

CAudioMediaEngine::~CAudioMediaEngine()
{
    // Slots go first, while the engine is still whole: their capture threads call into it until
    // the wrappers are gone.
    ClearSlots();
    m_volume.reset();
}

MediaEngineError CAudioMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    // Slots created here are CAudioMediaSlot objects, which the static_casts further down rely on.
    if (cmd->Type() == SlotCMD::Create)
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CAudioMediaSlot(this));

    if (cmd->Type() == SlotCMD::AudioDeviceCtl) {
        // The control panel's four bytes, lowest first: kind, minimum, maximum, value.
        const quint32 v = static_cast<NoSlotCMDAudioDeviceCtl*>(cmd)->value;
        // For example 0x32640003 is kind 3 (capture), minimum 0, maximum 100, value 50.
        const quint8 kind = quint8(v);
        const quint8 min = quint8(v >> 8);
        const quint8 max = quint8(v >> 16);
        const quint8 value = quint8(v >> 24);
        if (!m_volume)
            return MediaFailed;
        if (kind == 1)
            return m_volume->SetPlaybackLevel(value, min, max) ? MediaDone : MediaFailed;
        if (kind == 3) {
            if (!m_volume->SetCaptureLevel(value, min, max))
                return MediaFailed;
            // A new capture level opens the measurement window on the slots that are recording, so
            // that level messages show its effect. Slots with only an output have nothing to
            // measure.
            for (CCustomMediaSlot* s : Slots()) {
                auto* slot = static_cast<CAudioMediaSlot*>(s);
                if (slot->Wrapper()->IsStarted() && !slot->Wrapper()->Input().isEmpty())
                    slot->ArmMeasurementWindow();
            }
            return MediaDone;
        }
        return MediaUnknown;
    }

    auto* slot = static_cast<CAudioMediaSlot*>(FindSlot(cmd->SlotId()));
    if (!slot)
        return MediaNoSlot;

    switch (cmd->Type()) {
    case SlotCMD::EchoCanceller:
        if (slot->Wrapper()->SetEchoCanceller(static_cast<SlotEcCMD*>(cmd)->mode))
            return MediaDone;
        // A second user of the one canceller would break its single-producer rings.
        if (auto canceller = EchoCanceller::shared(); canceller && canceller->TakeRefusalReport())
            Log(0, QStringLiteral("ERROR: ECHO CANCELLER ALREADY IN USE, REFUSED [device=%1]").arg(slot->Name()));
        return MediaFailed;
    case SlotCMD::Activate: {
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        if (activate->activate) {
            // The wrapper must be started before slot->Start, which starts nothing itself and only
            // turns IsStarted into a result. The caller address names the input device, the called
            // address the output device.
            slot->Wrapper()->Start(activate->callerAddress, activate->calledAddress, slot);
            slot->SetName(QStringLiteral("In:%1,Out:%2").arg(activate->callerAddress, activate->calledAddress));
            return slot->Start(0, 0, 0);
        }
        // MediaPending if the wrapper was running, MediaDone if it was already stopped; the down
        // report below goes out in both cases.
        const MediaEngineError result = slot->Stop(16);
        // The down message is sent whatever the stored state; the stored state follows it so
        // that the next activation's up report is not taken for "no change".
        if (slot->State() == 1 && slot->HoldStatus() == 0)
            PostSlotMessage(new SlotStatusMSG(slot->SlotId(), 16, 1, 0));
        else
            slot->SetState(1, 16, 0);
        return result;
    }
    default:
        return slot->DoSlotCMD(cmd);
    }
}
