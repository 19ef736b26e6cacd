/*
 * Models a SIP stack through a running flag, a map of signalling points and lists of sent
 * messages, without any network signalling. Points are registered first, then StartRegistrations
 * sets the flag that address commands need. Shutdown is polled, and the flag falls only when a
 * poll reports completion. Calls come from Create commands as outgoing slots or from
 * SimulateIncomingCall as incoming ones.
 */
#include "placeholdersipengine.h"

#include "placeholdersipslot.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

#include <QNetworkInterface>

using namespace EngineNamespace;

CPlaceholderSipEngine::CPlaceholderSipEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CPlaceholderMediaEngine(mixer, queue, log)
{
}

CPlaceholderSipEngine::~CPlaceholderSipEngine()
{
    ClearSlots();
}

void CPlaceholderSipEngine::ResetSignallingPoints()
{
    // Only the points go; the running flag and the recorded messages stay.
    m_points.clear();
}

bool CPlaceholderSipEngine::RegisterSignallingPoint(const QString& name, const QStringList& parameters, int)
{
    // Registering a name again replaces its parameters.
    m_points.insert(name, parameters);
    return true;
}

void CPlaceholderSipEngine::StartRegistrations()
{
    m_stackRunning = true;
}

void CPlaceholderSipEngine::BeginShutdown()
{
    m_shutdownBegun = true;
    // Polling starts afresh, so polls made before this call do not count towards completion.
    m_shutdownPolls = 0;
}

bool CPlaceholderSipEngine::IsShutdownComplete()
{
    ++m_shutdownPolls;
    // With 2 polls needed, the first two calls answer false and the third true; a negative number
    // never completes. Until then address commands are still accepted.
    const bool complete = m_pollsNeeded >= 0 && m_shutdownPolls > m_pollsNeeded;
    if (complete)
        m_stackRunning = false;
    return complete;
}

void CPlaceholderSipEngine::UpdateLocalAddresses()
{
    ++m_localAddressUpdates;
    m_localAddresses = QNetworkInterface::allAddresses();
}

MediaEngineError CPlaceholderSipEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create:
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CPlaceholderSipSlot(this, false));
    case SlotCMD::Activate: {
        // Ending with the release cause also rejects an incoming call that is not accepted.
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        // The one mode field serves as release cause when deactivating and as start mode when
        // activating.
        return ActivateSlot(activate, activate->mode, activate->mode);
    }
    case SlotCMD::Address: {
        if (!m_stackRunning)
            return MediaFailed;
        auto* address = static_cast<NoSlotCMDAddress*>(cmd);
        // Kind MSG is stored as a text message under its address; any other kind is stored as
        // presence under the kind itself.
        if (address->kind == QLatin1String("MSG"))
            m_textMessages.append(qMakePair(address->address, address->text));
        else
            m_presence.append(qMakePair(address->kind, address->text));
        return MediaDone;
    }
    default:
        return PassToSlot(cmd);
    }
}

CPlaceholderSipSlot* CPlaceholderSipEngine::SimulateIncomingCall(const QString& pointName, const QString& callerAddress,
                                                     const QString& calledAddress, quint8 modePresent,
                                                     quint8 mode)
{
    auto* slot = new CPlaceholderSipSlot(this, true);
    // The slot is in the table before the message is posted, so a receiver can already find it by
    // its id.
    AddSlot(slot);
    PostSlotMessage(new SlotIncomingMSG(slot->SlotId(), callerAddress, calledAddress, modePresent, mode,
                                        slot, pointName));
    return slot;
}
