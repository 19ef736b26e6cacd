#include "rtpmediaengine.h"

#include "rtpmediaslot.h"
#include "callmanager/engine/slotcmd.h"

#include <QNetworkInterface>

using namespace EngineNamespace;

CRTPMediaEngine::CRTPMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CRTPMediaEngine::~CRTPMediaEngine()
{
    ClearSlots();
}

void CRTPMediaEngine::OnTimer()
{
    ++m_timerCalls;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    bool up = false;
    for (int i = interfaces.size() - 1; i >= 0 && !up; --i) {
        const QNetworkInterface::InterfaceFlags flags = interfaces.at(i).flags();
        up = !(flags & QNetworkInterface::IsLoopBack) && (flags & QNetworkInterface::IsRunning);
    }
    if (up != m_networkUp) {
        m_networkUp = up;
        Log(2, QStringLiteral("INFO: RTP engine network %1").arg(up ? QStringLiteral("UP") : QStringLiteral("DOWN")));
    }
}

MediaEngineError CRTPMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create: {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        return AdoptCreatedSlot(create, new CRTPMediaSlot(this, create->engineKind == 7));
    }
    case SlotCMD::Address:
        ++m_addressCommands;
        for (CCustomMediaSlot* slot : Slots()) {
            if (static_cast<CRTPMediaSlot*>(slot)->IsStreamSlot())
                slot->DoSlotCMD(cmd);
        }
        return MediaDone;
    case SlotCMD::Activate:
        return ActivateSlot(static_cast<SlotCMDActivate*>(cmd), 16, static_cast<SlotCMDActivate*>(cmd)->mode);
    default:
        return PassToSlot(cmd);
    }
}

void CRTPMediaEngine::UpdateLocalAddresses()
{
    ++m_localAddressUpdates;
    m_localAddresses = QNetworkInterface::allAddresses();
}

void CRTPMediaEngine::UpdateSharedRadio(const QString& key, quint32 radioState)
{
    const auto block = SharedRadioTable().constFind(key);
    if (block == SharedRadioTable().constEnd())
        return;
    for (quint64 slotId : block.value()) {
        if (slotId == 0)
            continue;
        if (auto* slot = static_cast<CRTPMediaSlot*>(FindSlot(slotId)))
            slot->UpdateSharedRadioState(radioState);
    }
}
