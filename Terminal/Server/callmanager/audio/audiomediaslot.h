#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class CAudioMediaEngine;

// Sound-card slot (stand-in until the sound-card subsystem exists): records the frames it
// would play; answers 5 to commands while its media is not up.
class CAudioMediaSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CAudioMediaSlot(CAudioMediaEngine* engine);

    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    quint8 MeasureValue() const { return m_measureValue; }

private:
    quint8 m_measureValue = 0;
};
