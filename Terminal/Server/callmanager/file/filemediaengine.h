#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

#include <QStringList>

// Voice-file engine (stand-in until the voice-file subsystem exists): creates voice-file
// slots (engine kind 4) and global streamer slots (engine kind 6).
class CFileMediaEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CFileMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CFileMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    // Test hook: the file names whose deletion was asked for (no file processor exists yet,
    // so nothing is deleted).
    const QStringList& DeleteRequests() const { return m_deleteRequests; }

private:
    QStringList m_deleteRequests;
};
