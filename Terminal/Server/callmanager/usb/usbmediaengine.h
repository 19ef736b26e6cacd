#pragma once

#include "callmanager/engine/custommediaengine.h"

// Engine of the position's VEXA USB operator devices: one CUSBMediaSlot per device channel.
class CUSBMediaEngine : public EngineNamespace::CCustomMediaEngine
{
public:
    CUSBMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CUSBMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
};
