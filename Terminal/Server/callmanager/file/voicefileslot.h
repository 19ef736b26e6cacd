#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class CFileMediaEngine;

// Voice-file slot (stand-in until the voice-file subsystem exists): plays (pause/continue,
// seek) while active, records the mixer's frames while active in mode 2.
class CVoiceFileSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CVoiceFileSlot(CFileMediaEngine* engine);

    // Active in mode 2: 0 (recorded). Active in another mode: 3. Inactive: 9.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    // Continue and seek: 0 while active, 9 otherwise; 8 for other commands.
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    bool Paused() const { return m_paused; }

protected:
    bool Handles(int type) const override;

private:
    bool m_paused = false;
};
