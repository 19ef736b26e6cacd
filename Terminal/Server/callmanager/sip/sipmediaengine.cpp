/*
 * Joins the generic media engine to the SIP stack wrapper, in both directions. Commands come in
 * through MakeSlotCMD, which lets the base engine try first and then drives the slot or the
 * wrapper; session events come back through the On... methods, which find the session's slot and
 * post a message or set its state. Both directions share the slot table and m_slotIds, a map from
 * slot pointer to id that AddSlot and RemoveSlot keep in step with the table. The wrapper exists
 * only once RegisterSignallingPoint has been called, so the other methods check for it first.
 */
#include "sipmediaengine.h"

#include "pjsipsession.h"
#include "sipmediaslot.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

using namespace EngineNamespace;

CSIPWrapperHolder::~CSIPWrapperHolder()
{
    // The wrapper is null when no signalling point was ever registered. Otherwise it is shut down
    // while still whole, and only then deleted.
    if (wrapper) {
        wrapper->Shutdown();
        delete wrapper;
        wrapper = nullptr;
    }
}

CSIPMediaEngine::CSIPMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CCustomMediaEngine(mixer, queue, log), m_holder(new CSIPWrapperHolder(this))
{
}

CSIPMediaEngine::~CSIPMediaEngine()
{
    // Slots first: their sessions refer to the wrapper's stack.
    m_slotIds.clear();
    // With m_slotIds already empty, SlotOf finds nothing, so a session event raised while the
    // slots go is dropped instead of reaching a slot half destroyed.
    ClearSlots();
    delete m_holder;
}

MediaEngineError CSIPMediaEngine::AddSlot(CCustomMediaSlot* slot)
{
    const MediaEngineError added = CCustomMediaEngine::AddSlot(slot);
    // Only a slot the base accepted gets an entry; after a failure the caller still owns the slot,
    // as OnIncomingCall shows by deleting it.
    if (added == MediaDone)
        m_slotIds.insert(slot, slot->SlotId());
    return added;
}

// The entry goes only if the table holds this very slot under its id; another slot with the same
// id leaves the map untouched. The pointer must still be valid, since its id is read here.
bool CSIPMediaEngine::RemoveSlot(CCustomMediaSlot* slot)
{
    // Before the base deletes it.
    if (FindSlot(slot->SlotId()) == slot)
        m_slotIds.remove(slot);
    return CCustomMediaEngine::RemoveSlot(slot);
}

// States 1 to 12 carry over unchanged except 9, which becomes 8, as does anything out of range: 5
// gives 5, 9 gives 8, 0 and 13 give 8.
int CSIPMediaEngine::sessionStateToSlotState(int sessionState)
{
    if (sessionState >= 1 && sessionState <= 12)
        return sessionState == 9 ? 8 : sessionState;
    return 8;
}

// Anything but MediaDone from the base means the command is still open and is tried here, save for
// Destroy, whose base result is final.
MediaEngineError CSIPMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone)
        return MediaDone;
    if (cmd->Type() == SlotCMD::Destroy)
        return base;

    if (cmd->Type() == SlotCMD::Create)
        return AdoptCreatedSlot(static_cast<SlotCMDCreate*>(cmd), new CSIPMediaSlot(this));

    // The cast relies on this engine's table holding only CSIPMediaSlot objects. An unknown id
    // gives null, which each branch below has to allow for.
    auto* slot = static_cast<CSIPMediaSlot*>(FindSlot(cmd->SlotId()));
    if (cmd->Type() == SlotCMD::Activate) {
        if (!slot)
            return MediaNoSlot;
        auto* activate = static_cast<SlotCMDActivate*>(cmd);
        if (!activate->activate)
            return slot->Stop(activate->mode);
        slot->SetPartyAddresses(activate->callerAddress, activate->calledAddress, activate->connectionName);
        slot->SetMixerIds(int(activate->sessionId), int(activate->channelId));
        // A slot that is already up keeps the wrapper it has. Without a wrapper the call is still
        // started, and StartCall's result is what the command returns.
        if (!slot->IsUp() && Wrapper())
            slot->SetWrapper(Wrapper());
        return slot->StartCall(activate->mode, activate->radioParams.get(), activate->tolvanParams.get());
    }
    if (slot)
        return slot->DoSlotCMD(cmd);
    // Reached only when no slot has the command's id, so an Address command naming an existing
    // slot goes to that slot instead.
    if (cmd->Type() == SlotCMD::Address)
        return HandleAddresslessMessage(static_cast<NoSlotCMDAddress*>(cmd));
    return MediaNoSlot;
}

// Kind "MSG" sends the text to the given address; any other kind is taken as a status of our own,
// and the address is ignored. MediaFailed means there is no wrapper, MediaUnknown that the wrapper
// did not do it.
MediaEngineError CSIPMediaEngine::HandleAddresslessMessage(NoSlotCMDAddress* cmd)
{
    CPJSIPWrapper* wrapper = Wrapper();
    if (!wrapper)
        return MediaFailed;
    bool done;
    if (cmd->kind == QLatin1String("MSG"))
        done = wrapper->SendTextToSubscribers(cmd->address, cmd->text);
    else
        done = wrapper->SetOwnStatus(cmd->kind, cmd->text);
    return done ? MediaDone : MediaUnknown;
}

void CSIPMediaEngine::ResetSignallingPoints()
{
    // The wrapper is shut down but not deleted, so the next RegisterSignallingPoint adds its point
    // to the same object.
    if (Wrapper())
        Wrapper()->Shutdown();
}

bool CSIPMediaEngine::RegisterSignallingPoint(const QString& name, const QStringList& parameters, int logLevel)
{
    // Created on the first point and reused for later ones, so logLevel counts only in the call
    // that creates it.
    if (!m_holder->wrapper)
        m_holder->wrapper = new CPJSIPWrapper(this, logLevel);
    return m_holder->wrapper->AddSignallingPoint(parameters, name);
}

void CSIPMediaEngine::UpdateLocalAddresses()
{
    if (Wrapper())
        Wrapper()->ReportPresence();
}

void CSIPMediaEngine::StartRegistrations()
{
    if (Wrapper())
        Wrapper()->StartAccounts();
}

void CSIPMediaEngine::BeginShutdown()
{
    if (Wrapper())
        Wrapper()->StopServices();
}

bool CSIPMediaEngine::IsShutdownComplete()
{
    // Without a wrapper there is nothing to wait for, so shutdown counts as complete at once.
    return Wrapper() ? Wrapper()->IsFinished() : true;
}

CCustomMediaSlot* CSIPMediaEngine::SlotOf(const CPJSIPSession* session) const
{
    if (!session || !session->slot)
        return nullptr;
    // Looked up by address, then confirmed in the slot table by id; a scan of every slot made
    // call set-up grow with the number of calls.
    const CCustomMediaSlot* slot = session->slot;
    // The session's pointer serves only as a key here and is not dereferenced, so one left over
    // from a removed slot simply finds no entry.
    const auto known = m_slotIds.constFind(slot);
    if (known == m_slotIds.constEnd())
        return nullptr;
    CCustomMediaSlot* held = FindSlot(known.value());
    return held == slot ? held : nullptr;
}

// Returns true only once the session has a slot and the call is posted. Until AddSlot succeeds the
// slot is deleted directly; after that it must leave through RemoveSlot, which clears its map
// entry and has the base delete it.
bool CSIPMediaEngine::OnIncomingCall(CPJSIPSession* session)
{
    auto* slot = new CSIPMediaSlot(this);
    if (AddSlot(slot) != MediaDone) {
        delete slot;
        return false;
    }
    CPJSIPWrapper* wrapper = Wrapper();
    if (!wrapper) {
        RemoveSlot(slot);
        return false;
    }
    slot->SetWrapper(wrapper);
    slot->SetSession(session);
    QString point;
    if (!CPJSIPWrapper::SessionPointName(session, point)) {
        // The session is taken out of the slot first, so that the slot is not deleted with it
        // still attached.
        slot->TakeSession();
        RemoveSlot(slot);
        return false;
    }
    PostSlotMessage(new SlotIncomingMSG(slot->SlotId(), session->callerText, session->calledText,
                                        session->callTypePresent, session->callType, slot, point));
    // Set after the incoming call is posted, so that anything the state change posts follows the
    // message that introduces the slot.
    slot->SetCallState(sessionStateToSlotState(session->state), 0);
    return true;
}

void CSIPMediaEngine::OnSessionStateChanged(CPJSIPSession* session, quint8 cause)
{
    if (CCustomMediaSlot* slot = SlotOf(session))
        slot->SetState(sessionStateToSlotState(session->state), cause, session->holdFlags);
}

void CSIPMediaEngine::OnMediaMustBeUp(CPJSIPSession* session, const RadioSessionParams& params)
{
    CCustomMediaSlot* slot = SlotOf(session);
    if (!slot)
        return;
    // A copy, because the caller's parameters are const while text and priority are overwritten
    // with the remote media address and the direction.
    RadioSessionParams carried = params;
    carried.text = session->remoteMediaAddress.toString();
    // The media slot is activated with the negotiated direction.
    carried.priority = session->mediaDirection;
    PostSlotMessage(new SlotRTPMustBeUpMSG(slot->SlotId(), session->mediaPort, session->remoteMediaPort,
                                           session->mediaAddress.toString(), carried));
}

void CSIPMediaEngine::OnAddressStatus(const QString& contact, const QString& status, const QString& note,
                                      const QString& resource, const QString& statistic, const QString& radioState)
{
    PostSlotMessage(new NoSlotAddressMSG(contact, status, note, resource, statistic, radioState));
}

void CSIPMediaEngine::OnDtmfReceived(CPJSIPSession* session, const QString& signal, const QString& duration)
{
    CCustomMediaSlot* slot = SlotOf(session);
    if (!slot)
        return;
    bool ok = false;
    // An empty, non-numeric or too large duration falls back to 160: "250" gives 250, "70000" does
    // not fit 16 bits and gives 160. A plain "0" parses and stays 0.
    quint16 ms = duration.toUShort(&ok, 10);
    if (!ok)
        ms = 160;
    PostSlotMessage(new SlotDtmfMSG(slot->SlotId(), signal, ms, 2));
}

void CSIPMediaEngine::Log(int level, const QString& text)
{
    CCustomMediaEngine::Log(level, text);
}

void CSIPMediaEngine::OnRefer(CPJSIPSession* session, int kind, const QString& target, const QString& info)
{
    if (CCustomMediaSlot* slot = SlotOf(session))
        PostSlotMessage(new SlotReferMSG(slot->SlotId(), quint8(kind), target.toUtf8(), info.toUtf8()));
}

void CSIPMediaEngine::OnTolvanConfirm(CPJSIPSession* session)
{
    if (CCustomMediaSlot* slot = SlotOf(session))
        PostSlotMessage(new SlotTolvanConfirmMSG(slot->SlotId(), session->tolvanAnswerPort, session->tolvanAnswerUserId,
                                                 session->tolvanAnswerReference, session->tolvanAnswerKind));
}

void CSIPMediaEngine::OnMessageReceived(CPJSIPSession* session, const QByteArray& data)
{
    if (CCustomMediaSlot* slot = SlotOf(session))
        PostSlotMessage(new SlotMessageMSG(slot->SlotId(), data));
}

void CSIPMediaEngine::AcceptMediaPortRange(const QString& address, int first, quint16 last)
{
    // The cast keeps the low 16 bits, so first must lie within 0 to 65535; 65536 would arrive as
    // 0.
    CCustomMediaEngine::AcceptMediaPortRange(address, quint16(first), last);
}

void CSIPMediaEngine::ClearMediaPortRanges()
{
    CCustomMediaEngine::ClearMediaPortRanges();
}

void CSIPMediaEngine::RemoveMediaAddress(const QString& address)
{
    CCustomMediaEngine::RemoveMediaAddress(address);
}

void CSIPMediaEngine::ReleaseMediaPort(const QString& address, int port)
{
    CCustomMediaEngine::ReleaseMediaPort(address, quint16(port));
}

quint16 CSIPMediaEngine::ReserveMediaPort(QString& address)
{
    return CCustomMediaEngine::ReserveMediaPort(address);
}

quint16 CSIPMediaEngine::ReserveMediaPortInRange(QString& address, quint16 first, quint16 last)
{
    return CCustomMediaEngine::ReserveMediaPortInRange(address, first, last);
}

void CSIPMediaEngine::OnResourceAlarm(const QString& text)
{
    // Without a log connector the alarm is dropped.
    if (LogConnector())
        emit LogConnector()->ResourceAlarm(text);
}
