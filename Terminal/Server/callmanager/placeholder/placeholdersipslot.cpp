/*
 * Refuses mixer frames, accepts a few call commands and can post a request for the call's media to
 * the engine.
 */
#include "placeholdersipslot.h"

#include "placeholdersipengine.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

using namespace EngineNamespace;

CPlaceholderSipSlot::CPlaceholderSipSlot(CPlaceholderSipEngine* engine, bool incoming)
    : CPlaceholderMediaSlot(engine), m_incoming(incoming)
{
}

MediaEngineError CPlaceholderSipSlot::PutAudio(QByteArray* frame)
{
    // The frame is deleted though refused, because the caller hands over ownership in either case.
    delete frame;
    return MediaFailed;
}

MediaEngineError CPlaceholderSipSlot::RequestMedia(quint16 srcPort, quint16 dstPort, const QString& srcAddress,
                                             const RadioSessionParams& params)
{
    return Engine()->PostSlotMessage(new SlotRTPMustBeUpMSG(SlotId(), srcPort, dstPort, srcAddress, params));
}

bool CPlaceholderSipSlot::Handles(int type) const
{
    // These types are accepted whether or not the call is up.
    return type == SlotCMD::Continue || type == SlotCMD::DTMF || type == SlotCMD::Refer
        || type == SlotCMD::SendMSG;
}
