#pragma once

#include "voicefileslot.h"

// Voice-file global streamer slot (stand-in): a voice-file slot that also takes the file
// to play.
class CVoiceGlobalStreamerSlot : public CVoiceFileSlot
{
public:
    explicit CVoiceGlobalStreamerSlot(CFileMediaEngine* engine);

    const QString& FileName() const { return m_fileName; }

    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;

protected:
    bool Handles(int type) const override;

private:
    QString m_fileName;
};
