/*
 * Takes ownership of each audio frame only to discard it, and names Continue as the one command
 * type it handles.
 */
#include "rtspmediaslot.h"

#include "rtspmediaengine.h"
#include "callmanager/engine/slotcmd.h"

CRTSPMediaSlot::CRTSPMediaSlot(RTSPMediaEngine* engine) : CPlaceholderMediaSlot(engine) {}

EngineNamespace::MediaEngineError CRTSPMediaSlot::PutAudio(QByteArray* frame)
{
    delete frame;
    return EngineNamespace::MediaDone;
}

bool CRTSPMediaSlot::Handles(int type) const
{
    return type == EngineNamespace::SlotCMD::Continue;
}
