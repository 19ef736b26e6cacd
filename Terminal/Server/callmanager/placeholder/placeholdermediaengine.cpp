/*
 * Looks a slot up by its id to start it, stop it or hand it a command, answering MediaNoSlot when
 * there is none.
 */
#include "placeholdermediaengine.h"

#include "placeholdermediaslot.h"
#include "callmanager/engine/slotcmd.h"

namespace EngineNamespace {

MediaEngineError CPlaceholderMediaEngine::ActivateSlot(SlotCMDActivate* cmd, quint8 stopCause, quint8 startMode)
{
    auto* slot = static_cast<CPlaceholderMediaSlot*>(FindSlot(cmd->SlotId()));
    if (!slot)
        return MediaNoSlot;
    if (!cmd->activate)
        return slot->Stop(stopCause);
    // Stored first, so LastActivation is already current when Start reports a state.
    slot->ApplyActivation(*cmd);
    return slot->Start(startMode, 0, 0);
}

MediaEngineError CPlaceholderMediaEngine::PassToSlot(SlotCMD* cmd)
{
    CCustomMediaSlot* slot = FindSlot(cmd->SlotId());
    return slot ? slot->DoSlotCMD(cmd) : MediaNoSlot;
}

} // namespace EngineNamespace
