#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include "callmanager/engine/custommediaslot.h"
#include "callmanager/mixer/tickaudiosource.h"


class CFileMediaEngine;

// Slot of a voice-file channel: plays a voice file into the mixer, or records the mixer's
// audio for the channel into a voice file. A player's audio waits in the slot until the
// mixer's steps take it, one frame each: the file thread keeps that buffer filled ahead.
class CVoiceFileSlot : public EngineNamespace::CCustomMediaSlot, public ContextMixerNamespace::CTickAudioSource
{
public:
    // The most the play buffer ever holds (1 s); the file thread keeps far less ahead.
    static constexpr int PlayBufferLimit = 8000;

    explicit CVoiceFileSlot(CFileMediaEngine* engine);
    ~CVoiceFileSlot() override;

    // Mixer thread: 0 taken, 3 not taken, 9 not recording; the block is always taken over.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    // Mixer thread: a recording keeps the time of steps the mixer gave up, as silence.
    void MissedMixedAudio(int bytes) override;
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // mode: the play count.
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1 = 0, quint32 arg2 = 0) override;
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override { return State() > 1; }

    virtual void SetRecorder(bool on) { m_record = on; }
    // The signalling point of the session this slot serves.
    void SetPoint(const QString& point) { m_point = point; }
    // File thread: the block joins the audio the mixer takes.
    virtual void PlayAudio(const QByteArray& block);
    // Any thread: bytes buffered for the mixer; dropping them (a restart or a seek).
    int PlayBacklog() const;
    void ResetPlay();
    // Mixer thread.
    int TakeTickAudio(char* out, int max) override;

    bool IsRecorder() const { return m_record; }
    quint8 PlayCount() const { return m_playCount; }

protected:
    CFileMediaEngine* FileEngine() const { return m_fileEngine; }
    bool m_record = false;

private:
    CFileMediaEngine* m_fileEngine;
    quint8 m_playCount = 0;
    QString m_point;
    mutable CPriorityInheritanceMutex m_playMutex;
    QByteArray m_play;
};
