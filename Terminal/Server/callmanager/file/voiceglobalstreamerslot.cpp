#include "voiceglobalstreamerslot.h"

#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CVoiceGlobalStreamerSlot::CVoiceGlobalStreamerSlot(CFileMediaEngine* engine) : CVoiceFileSlot(engine) {}

MediaEngineError CVoiceGlobalStreamerSlot::DoSlotCMD(SlotCMD* cmd)
{
    if (cmd->Type() != SlotCMD::File)
        return CVoiceFileSlot::DoSlotCMD(cmd);
    RecordCommand(cmd->Type());
    m_fileName = static_cast<SlotCMDFile*>(cmd)->fileName;
    return MediaDone;
}

bool CVoiceGlobalStreamerSlot::Handles(int type) const
{
    return type == SlotCMD::File || CVoiceFileSlot::Handles(type);
}
