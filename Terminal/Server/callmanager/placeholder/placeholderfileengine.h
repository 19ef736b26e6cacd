#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

#include <QStringList>

class CPlaceholderFileEngine;

// Voice-file slot (stand-in for tests): plays (pause/continue,
// seek) while active, records the mixer's frames while active in mode 2.
class CPlaceholderVoiceFileSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CPlaceholderVoiceFileSlot(CPlaceholderFileEngine* engine);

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

// Voice-file global streamer slot (stand-in for tests): a voice-file slot that also takes the file
// to play.
class CPlaceholderVoiceGlobalStreamerSlot : public CPlaceholderVoiceFileSlot
{
public:
    explicit CPlaceholderVoiceGlobalStreamerSlot(CPlaceholderFileEngine* engine);

    const QString& FileName() const { return m_fileName; }

    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;

protected:
    bool Handles(int type) const override;

private:
    QString m_fileName;
};

// Voice-file engine (stand-in for tests): creates voice-file
// slots (engine kind 4) and global streamer slots (engine kind 6).
class CPlaceholderFileEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CPlaceholderFileEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CPlaceholderFileEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    // Test hook: the file names whose deletion was asked for (no file processor exists yet,
    // so nothing is deleted).
    const QStringList& DeleteRequests() const { return m_deleteRequests; }

private:
    QStringList m_deleteRequests;
};
