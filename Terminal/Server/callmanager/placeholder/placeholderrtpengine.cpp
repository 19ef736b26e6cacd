/*
 * Creates RTP slots, routes commands to them, watches the network interfaces and relays radio
 * fields to the slots listed in the shared radio table. Most commands go to the one slot they
 * name, but an address command goes to the stream slots together. The timer and the relay work
 * apart from the command path, and a slot counts only relayed values that differ from its stored
 * one.
 */
#include "callmanager/placeholder/placeholderrtpengine.h"

#include "callmanager/engine/slotcmd.h"

#include <QNetworkInterface>

using namespace EngineNamespace;

CPlaceholderRtpSlot::CPlaceholderRtpSlot(CPlaceholderRtpEngine* engine, bool streamSlot)
    : CPlaceholderMediaSlot(engine), m_streamSlot(streamSlot)
{
}

bool CPlaceholderRtpSlot::UpdateSharedRadioState(quint32 state)
{
    // The stored state starts at 0, so relaying 5, 5, 0 to a new slot returns true, false, true
    // and counts two updates; a first 0 would count none.
    if (state == m_sharedRadioState)
        return false;
    m_sharedRadioState = state;
    ++m_sharedRadioUpdates;
    return true;
}

bool CPlaceholderRtpSlot::Handles(int type) const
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

CPlaceholderRtpEngine::CPlaceholderRtpEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CPlaceholderRtpEngine::~CPlaceholderRtpEngine()
{
    ClearSlots();
}

void CPlaceholderRtpEngine::OnTimer()
{
    ++m_timerCalls;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    bool up = false;
    // One running interface that is not loopback is enough, so the scan stops at the first found.
    for (int i = interfaces.size() - 1; i >= 0 && !up; --i) {
        const QNetworkInterface::InterfaceFlags flags = interfaces.at(i).flags();
        up = !(flags & QNetworkInterface::IsLoopBack) && (flags & QNetworkInterface::IsRunning);
    }
    // Logs only a change. The state starts as down, so a first call without a network logs
    // nothing.
    if (up != m_networkUp) {
        m_networkUp = up;
        Log(2, QStringLiteral("INFO: RTP engine network %1").arg(up ? QStringLiteral("UP") : QStringLiteral("DOWN")));
    }
}

MediaEngineError CPlaceholderRtpEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    // The base's error is dropped for other commands, and the switch below gives the answer;
    // Destroy ends here even when it failed.
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create: {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        // Engine kind 7 makes a stream slot; any other kind makes an ordinary RTP slot.
        return AdoptCreatedSlot(create, new CPlaceholderRtpSlot(this, create->engineKind == 7));
    }
    case SlotCMD::Address:
        ++m_addressCommands;
        // The command's slot id is not used here. The slots' answers are ignored, so the result is
        // MediaDone even without a stream slot. The cast relies on this engine's slots being
        // CPlaceholderRtpSlot.
        for (CCustomMediaSlot* slot : Slots()) {
            if (static_cast<CPlaceholderRtpSlot*>(slot)->IsStreamSlot())
                slot->DoSlotCMD(cmd);
        }
        return MediaDone;
    case SlotCMD::Activate:
        return ActivateSlot(static_cast<SlotCMDActivate*>(cmd), 16, static_cast<SlotCMDActivate*>(cmd)->mode);
    default:
        return PassToSlot(cmd);
    }
}

void CPlaceholderRtpEngine::UpdateLocalAddresses()
{
    ++m_localAddressUpdates;
    m_localAddresses = QNetworkInterface::allAddresses();
}

void CPlaceholderRtpEngine::RelayRadioField(const QString& key, quint32 field)
{
    const auto group = SharedRadioTable().constFind(key);
    if (group == SharedRadioTable().constEnd())
        return;
    for (const SharedRadioEntry& entry : group.value().places) {
        // Unused places and those with slot id 0 have no RTP slot to update; an id this engine
        // cannot find is skipped as well.
        if (!entry.used || entry.rtpSlotId == 0)
            continue;
        if (auto* slot = static_cast<CPlaceholderRtpSlot*>(FindSlot(entry.rtpSlotId)))
            slot->UpdateSharedRadioState(field);
    }
}
