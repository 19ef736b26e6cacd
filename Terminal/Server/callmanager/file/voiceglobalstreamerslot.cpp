#include "voiceglobalstreamerslot.h"

#include "filemediaengine.h"
#include "callmanager/engine/slotcmd.h"

using namespace EngineNamespace;

CVoiceGlobalStreamerSlot::CVoiceGlobalStreamerSlot(CFileMediaEngine* engine) : CVoiceFileSlot(engine)
{
    m_record = true;
}

CVoiceGlobalStreamerSlot::~CVoiceGlobalStreamerSlot()
{
    FileEngine()->DetachPlayer(this);
}

MediaEngineError CVoiceGlobalStreamerSlot::DoSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError result = CVoiceFileSlot::DoSlotCMD(cmd);
    if (result != MediaEngineError(8) || cmd->Type() != SlotCMD::File)
        return result;
    const QString& fileName = static_cast<SlotCMDFile*>(cmd)->fileName;
    CFileProcessor* processor = FileEngine()->Processor();
    const bool queued = fileName.isEmpty() ? processor->QueueSaveMap(SlotId(), Name())
                                           : processor->QueueDeleteFile(SlotId(), fileName);
    return queued ? MediaDone : MediaEngineError(9);
}
