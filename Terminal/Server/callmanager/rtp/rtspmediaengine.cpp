#include "rtspmediaengine.h"

#include "rtspmediaslot.h"
#include "callmanager/engine/slotcmd.h"

#include <QNetworkInterface>

using namespace EngineNamespace;

RTSPMediaEngine::RTSPMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

RTSPMediaEngine::~RTSPMediaEngine()
{
    ClearSlots();
}

MediaEngineError RTSPMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;
    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CRTSPMediaSlot(this));
    case SlotCMD::Activate:
        return ActivateSlot(static_cast<SlotCMDActivate*>(cmd), 16, static_cast<SlotCMDActivate*>(cmd)->mode);
    default:
        return PassToSlot(cmd);
    }
}

void RTSPMediaEngine::UpdateLocalAddresses()
{
    m_localAddresses = QNetworkInterface::allAddresses();
}
