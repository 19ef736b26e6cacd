#include "rtpmediaslot.h"

#include "rtpmediaengine.h"
#include "callmanager/engine/slotcmd.h"

using EngineNamespace::SlotCMD;

CRTPMediaSlot::CRTPMediaSlot(CRTPMediaEngine* engine, bool streamSlot)
    : CPlaceholderMediaSlot(engine), m_streamSlot(streamSlot)
{
}

bool CRTPMediaSlot::UpdateSharedRadioState(quint32 state)
{
    if (state == m_sharedRadioState)
        return false;
    m_sharedRadioState = state;
    ++m_sharedRadioUpdates;
    return true;
}

bool CRTPMediaSlot::Handles(int type) const
{
    switch (type) {
    case SlotCMD::Tangenta:
    case SlotCMD::Frequency:
    case SlotCMD::Continue:
    case SlotCMD::Address:
    case SlotCMD::Radio:
    case SlotCMD::ReserveRadio:
    case SlotCMD::SelCal:
    case SlotCMD::RTPKeepAlive:
    case SlotCMD::RadioGWStandby:
    case SlotCMD::Vad:
    case SlotCMD::PCMAudioControl:
        return true;
    default:
        return false;
    }
}
