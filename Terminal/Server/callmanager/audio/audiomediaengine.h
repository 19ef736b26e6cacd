#pragma once

#include "callmanager/engine/custommediaengine.h"

#include <memory>

class COSVolumeController;

// Engine of the sound-card channels (channel type 5): one CAudioMediaSlot per channel, the
// hardware levels of the position's built-in sound card and per-slot echo cancellation.
class CAudioMediaEngine : public EngineNamespace::CCustomMediaEngine
{
public:
    // With the built-in hardware (CheckVexaHardware) the engine controls its mixer.
    CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    // With the given volume controller, or none (tests).
    CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log,
                      std::unique_ptr<COSVolumeController> volume);
    ~CAudioMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    COSVolumeController* VolumeController() const { return m_volume.get(); }

private:
    std::unique_ptr<COSVolumeController> m_volume;
};
