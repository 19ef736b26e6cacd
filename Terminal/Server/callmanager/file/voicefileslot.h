#pragma once

#include "callmanager/engine/custommediaslot.h"

class CFileMediaEngine;

// Slot of a voice-file channel: plays a voice file into the mixer, or records the mixer's
// audio for the channel into a voice file.
class CVoiceFileSlot : public EngineNamespace::CCustomMediaSlot
{
public:
    explicit CVoiceFileSlot(CFileMediaEngine* engine);
    ~CVoiceFileSlot() override;

    // Mixer thread: 0 taken, 3 not taken, 9 not recording; the block is always taken over.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // mode: the play count.
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1 = 0, quint32 arg2 = 0) override;
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override { return State() > 1; }

    virtual void SetRecorder(bool on) { m_record = on; }
    // File thread: a copy of the block goes to the mixer.
    virtual void PlayAudio(const QByteArray& block);

    bool IsRecorder() const { return m_record; }
    quint8 PlayCount() const { return m_playCount; }

protected:
    CFileMediaEngine* FileEngine() const { return m_fileEngine; }
    bool m_record = false;

private:
    CFileMediaEngine* m_fileEngine;
    quint8 m_playCount = 0;
};
