#pragma once

#include "voicefileslot.h"

// Streamer slot of a voice-file channel: records the channel's audio into a ring ("<ms>:map"
// addresses), saves the ring to a map file and deletes files on request.
class CVoiceGlobalStreamerSlot : public CVoiceFileSlot
{
public:
    explicit CVoiceGlobalStreamerSlot(CFileMediaEngine* engine);
    ~CVoiceGlobalStreamerSlot() override;

    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void SetRecorder(bool) override { m_record = true; }
    void PlayAudio(const QByteArray&) override {}
};
