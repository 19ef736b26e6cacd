/*
 * Carries out the channel manager's slot commands on one SIP session by calling the SIP wrapper.
 * With no session yet, StartCall places an outgoing call and keeps the session it gets back; with
 * an incoming session it rings or answers. Stop and the in-call commands need both session and
 * wrapper and fail otherwise. Start and stop report MediaPending when the wrapper accepts them,
 * the in-call commands MediaDone. The destructor deletes whatever session the slot still holds.
 */
#include "sipmediaslot.h"

#include "pjsipsession.h"
#include "pjsipwrapper.h"
#include "sipmediaengine.h"
#include "sipsdp.h"
#include "callmanager/engine/radiosessionparams.h"
#include "callmanager/engine/tolvanactivateparams.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

using namespace EngineNamespace;

namespace {
// The in-call message could not be sent.
const MediaEngineError MediaNotSent = static_cast<MediaEngineError>(10);
}

CSIPMediaSlot::CSIPMediaSlot(CSIPMediaEngine* engine) : CCustomMediaSlot(engine) {}

CSIPMediaSlot::~CSIPMediaSlot()
{
    delete m_session;
}

MediaEngineError CSIPMediaSlot::PutAudio(QByteArray* frame)
{
    // The frame belongs to this call even though it is refused: the caller must not touch it
    // afterwards.
    delete frame;
    return MediaFailed;
}

void CSIPMediaSlot::SetSession(CPJSIPSession* session)
{
    // Setting the same session again must stop here, or the delete below would free the session
    // that is then stored. A null session deletes the present one and leaves the slot empty.
    if (m_session == session)
        return;
    delete m_session;
    m_session = session;
    if (m_session) {
        // The session may arrive after the mixer ids were set, so it takes the current ones here;
        // SetMixerIds passes on later changes.
        m_session->SetSlot(this);
        m_session->mixerId1 = MixerId1();
        m_session->mixerId2 = MixerId2();
    }
}

CPJSIPSession* CSIPMediaSlot::TakeSession()
{
    // Hands ownership to the caller: both links are cut, so the slot's destructor no longer
    // deletes the session.
    CPJSIPSession* session = m_session;
    m_session = nullptr;
    if (session)
        session->slot = nullptr;
    return session;
}

void CSIPMediaSlot::SetPartyAddresses(const QString& caller, const QString& called, const QString& point)
{
    m_caller = caller;
    m_called = called;
    m_point = point;
    SetName(QStringLiteral("SIP<%1>:[%2,%3]").arg(point, caller, called));
}

void CSIPMediaSlot::SetMixerIds(int id1, int id2)
{
    CCustomMediaSlot::SetMixerIds(id1, id2);
    if (m_session) {
        m_session->mixerId1 = id1;
        m_session->mixerId2 = id2;
    }
}

void CSIPMediaSlot::SetCallState(int state, quint8 cause)
{
    SetState(state, cause, 0);
}

bool CSIPMediaSlot::IsUp() const
{
    return m_session && m_session->state == CPJSIPSession::Up;
}

void CSIPMediaSlot::RepostState()
{
    // States 1, 7 and 10 never go out with cause 0: 16 stands in for it, while a stored 17 stays
    // 17. Any other state is posted with cause 0, whatever is stored.
    quint8 cause = 0;
    if (State() == 1 || State() == 7 || State() == 10)
        cause = Cause() != 0 ? Cause() : 16;
    Engine()->PostSlotMessage(new SlotStatusMSG(SlotId(), cause, quint32(State()), HoldStatus()));
}

MediaEngineError CSIPMediaSlot::Start(quint8 mode, quint32, quint32)
{
    return StartCall(mode, nullptr, nullptr);
}

MediaEngineError CSIPMediaSlot::StartCall(quint8 mode, const RadioSessionParams* params,
                                          const TolvanActivateParams* tolvan)
{
    if (!m_session) {
        if (!m_wrapper)
            return MediaFailed;
        // The activation's mode byte is the call type; a radio call's radio mode and fid come
        // with its session parameters.
        const quint8 radioType = params ? params->priority : 255;
        const QString fid = params ? params->text : QString();
        TolvanMediaParams media;
        if (tolvan) {
            // The activation's words: first the P1 port, second the ACP port, the third the user id
            // (0 asks the peer for a new one).
            media.offerUserId = tolvan->value3;
            media.offerP1Port = tolvan->value1;
            media.offerAcpPort = tolvan->value2;
        }
        CPJSIPSession* session = m_wrapper->InitiateSession(m_caller, m_called, mode, radioType, fid,
                                                            tolvan ? &media : nullptr, this, m_point);
        if (!session)
            return MediaFailed;
        // No SetSession needed: there is no earlier session to delete, and the wrapper was given
        // this slot.
        m_session = session;
        m_session->mixerId1 = MixerId1();
        m_session->mixerId2 = MixerId2();
        return MediaPending;
    }
    if (!m_wrapper)
        return MediaFailed;
    // An outgoing call cannot be started twice; the state is posted again so that the receiver
    // still learns where the call stands.
    if (!m_session->incoming) {
        RepostState();
        return MediaFailed;
    }
    // An incoming call past its two waiting states needs no second answer, so this counts as done.
    if (m_session->state != CPJSIPSession::Incoming && m_session->state != CPJSIPSession::IncomingFree) {
        RepostState();
        return MediaDone;
    }
    bool done;
    switch (mode) {
    case 1:
        done = m_wrapper->SendRinging(m_session);
        break;
    case 2:
        done = m_wrapper->AnswerCall(m_session, true);
        break;
    case 3:
        // Ringing must succeed first: if it fails, the answer is not attempted and the start
        // fails.
        done = m_wrapper->SendRinging(m_session) && m_wrapper->AnswerCall(m_session, true);
        break;
    default:
        done = m_wrapper->AnswerCall(m_session, false);
        break;
    }
    return done ? MediaPending : MediaFailed;
}

MediaEngineError CSIPMediaSlot::Stop(quint8 cause)
{
    if (!m_session || !m_wrapper)
        return MediaFailed;
    return m_wrapper->DeactivateSession(m_session, cause) ? MediaPending : MediaFailed;
}

MediaEngineError CSIPMediaSlot::DoSlotCMD(SlotCMD* cmd)
{
    if (!m_session || !m_wrapper)
        return MediaFailed;
    switch (cmd->Type()) {
    case SlotCMD::Continue:
        return m_wrapper->SetMediaDirection(m_session, static_cast<SlotCMDContinue*>(cmd)->value) ? MediaDone
                                                                                                      : MediaFailed;
    case SlotCMD::DTMF: {
        auto* dtmf = static_cast<SlotCMDDTMF*>(cmd);
        return m_wrapper->SendDtmfInfo(m_session, dtmf->digit, dtmf->duration) ? MediaDone : MediaFailed;
    }
    case SlotCMD::SendMSG:
        return m_wrapper->SendDataInfo(m_session, static_cast<SlotCMDSendMSG*>(cmd)->data) ? MediaDone : MediaNotSent;
    case SlotCMD::Refer:
        return m_wrapper->ForwardSession(m_session, static_cast<SlotCMDRefer*>(cmd)->target) ? MediaDone : MediaFailed;
    default:
        return MediaFailed;
    }
}
