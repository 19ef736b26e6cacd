#include "audiomediaslot.h"

#include "audiomediaengine.h"
#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CAudioMediaSlot::CAudioMediaSlot(CAudioMediaEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CAudioMediaSlot::DoSlotCMD(SlotCMD* cmd)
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
