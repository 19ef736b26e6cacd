#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class CPlaceholderSipEngine;
struct RadioSessionParams;

// Stand-in SIP call slot of CPlaceholderSipEngine. It has no audio path.
class CPlaceholderSipSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    CPlaceholderSipSlot(CPlaceholderSipEngine* engine, bool incoming);

    // Releases the frame and answers 9.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;

    bool IsIncoming() const { return m_incoming; }

    // Test hook: the call's media must come up (posts a SlotRTPMustBeUpMSG).
    EngineNamespace::MediaEngineError RequestMedia(quint16 srcPort, quint16 dstPort,
                                                   const QString& srcAddress,
                                                   const RadioSessionParams& params);

protected:
    bool Handles(int type) const override;

private:
    bool m_incoming;
};
