#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class RTSPMediaEngine;

// Recorder slot (stand-in): its PutAudio releases the frame and answers 0.
class CRTSPMediaSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CRTSPMediaSlot(RTSPMediaEngine* engine);

    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;

protected:
    bool Handles(int type) const override;
};
