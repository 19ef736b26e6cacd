#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

// RTSP recorder client engine (stand-in). The engine factory does not create it.
class RTSPMediaEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    RTSPMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~RTSPMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void UpdateLocalAddresses() override;
};
