#include "voicefileslot.h"

#include "filemediaengine.h"
#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CVoiceFileSlot::CVoiceFileSlot(CFileMediaEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CVoiceFileSlot::PutAudio(QByteArray* frame)
{
    if (IsUp() && StartMode() == 2)
        return CPlaceholderMediaSlot::PutAudio(frame);
    delete frame;
    return IsUp() ? MediaRefused : MediaFailed;
}

MediaEngineError CVoiceFileSlot::DoSlotCMD(SlotCMD* cmd)
{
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

bool CVoiceFileSlot::Handles(int type) const
{
    return type == SlotCMD::Continue || type == SlotCMD::Seek;
}
