#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

// USB operator device engine (stand-in until the device subsystem exists): creates device
// slots, starts and stops them and passes device control to them.
class CUSBMediaEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CUSBMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CUSBMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
};
