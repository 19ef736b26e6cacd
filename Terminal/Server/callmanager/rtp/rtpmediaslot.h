#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class CRTPMediaEngine;

// RTP radio slot (stand-in until the RTP subsystem exists): carries the RTP commands and
// records the mixer's frames; it has no RTP session yet.
class CRTPMediaSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CRTPMediaSlot(CRTPMediaEngine* engine, bool streamSlot);

    // An RTP stream slot serves a voice-file channel whose called address names a stream.
    bool IsStreamSlot() const { return m_streamSlot; }

    // Stores a shared radio state; true when it differed from the stored one (an update is due).
    bool UpdateSharedRadioState(quint32 state);
    quint32 SharedRadioState() const { return m_sharedRadioState; }
    int SharedRadioUpdates() const { return m_sharedRadioUpdates; }

protected:
    bool Handles(int type) const override;

private:
    bool m_streamSlot;
    quint32 m_sharedRadioState = 0;
    int m_sharedRadioUpdates = 0;
};
