// The transfer paths of the SIP wrapper: REFER sent for an established call, 302 for a
// ringing one, and a received REFER that places the transfer call and lets it replace the
// first call.
#include "pjsipwrapper.h"

#include "incomingsubscriptions.h"
#include "outgoingregistrations.h"
#include "outgoingsubscriptions.h"
#include "pjsipsession.h"
#include "pjsiptransport.h"
#include "sipsdp.h"

#include <QDebug>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_alloc.h>
#include <sofia-sip/url.h>

using namespace PJIOQUEUE;

namespace {

const char* const WrapperSender = "CPJSIPWrapper";

QByteArray Wg67Line()
{
    return QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
}

} // namespace

bool CPJSIPWrapper::ForwardSession(CPJSIPSession* session, const QString& target)
{
    if (!session)
        return false;
    if (session->state == CPJSIPSession::Up) {
        if (!m_subscriptions)
            m_subscriptions = new COutgoingSubscriptions;
        if (!m_subscriptions->Wrapper())
            m_subscriptions->SetWrapper(this);
        auto* refer = new COutgoingSubscription(m_subscriptions, QStringLiteral("REFER"), session);
        session->transferTarget = target;
        m_subscriptions->AddWithTransport(refer, session->pointName);
        refer->Start();
        if (!refer->IsActive()) {
            // Nothing was sent: the call stays as it is and the command fails.
            StackLog(3, WrapperSender, QStringLiteral("Forward session slot %1: addr[%2] - FAIL [REFER NOT SENT]")
                                           .arg(QString::fromLatin1(session->slotReference), target));
            m_subscriptions->Remove(refer);
            return false;
        }
        session->sentTransfer = refer;
        if (session->state != CPJSIPSession::Forward)
            session->SetState(CPJSIPSession::Forward);
        if (m_communicator)
            m_communicator->OnSessionStateChanged(session, 0);
        return true;
    }
    const bool ringing = session->state == CPJSIPSession::Incoming || session->state == CPJSIPSession::IncomingFree;
    if (!ringing || target.isEmpty() || !session->invite || !session->incoming
        || (session->invState != InvIncoming && session->invState != InvEarly))
        return false;
    su_home_t home[1] = {SU_HOME_INIT(home)};
    const QByteArray contact = target.toUtf8();
    const bool parsed = sip_contact_make(home, contact.constData()) != nullptr;
    su_home_deinit(home);
    if (!parsed)
        return false;
    StackLog(3, WrapperSender, QStringLiteral("Forward session slot %1: addr[%2] - OK")
                                   .arg(QString::fromLatin1(session->slotReference), target));
    session->forwardedTo = target;
    ReportRefer(3, false, target, QString(), session);
    const QByteArray wg67 = Wg67Line();
    nua_respond(session->invite, SIP_302_MOVED_TEMPORARILY, SIPTAG_CONTACT_STR(contact.constData()),
                SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    return true;
}

void CPJSIPWrapper::ReturnSessionUp(CPJSIPSession* session)
{
    if (!session || (session->state != CPJSIPSession::Forward && session->state != CPJSIPSession::AreForwarded))
        return;
    session->SetState(CPJSIPSession::Up);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, 0);
}

void CPJSIPWrapper::OnReferRequest(CPJSIPSession* session, nua_s* nua, const sip_s* sip, void* tags)
{
    const QByteArray wg67 = Wg67Line();
    if (session->state != CPJSIPSession::Up || session->secondaryInvite || !m_incoming) {
        nua_respond(session->invite, SIP_400_BAD_REQUEST, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()),
                    TAG_END());
        return;
    }
    // The transfer call may go to any host the transferor names, as a call redirected by 302 does:
    // it carries the identity every call carries, and the account's credential answers the
    // challenges of its own registrar only.
    auto* subscription = new CIncomingSubscription(m_incoming, QString(), QHostAddress(), 0);
    subscription->SetSession(session);
    m_incoming->Attach(subscription);
    if (!subscription->OnSubscribe(nua, session->invite, sip, QStringLiteral("REFER"), tags)) {
        m_incoming->Remove(subscription);
        return;
    }
    if (session->state != CPJSIPSession::AreForwarded)
        session->SetState(CPJSIPSession::AreForwarded);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, 0);
    session->receivedTransfer = subscription;
    if (StartTransferCall(session, subscription->ReferTo()))
        return;
    // The transferor hears that the transfer failed; the first call goes on.
    EndReceivedTransfer(session, 503);
    ReturnSessionUp(session);
}

void CPJSIPWrapper::EndReceivedTransfer(CPJSIPSession* session, int code)
{
    CIncomingSubscription* subscription = session->receivedTransfer;
    session->receivedTransfer = nullptr;
    if (!subscription || !m_incoming)
        return;
    if (subscription->IsActive())
        subscription->NotifyRefer(5, code);
    m_incoming->Remove(subscription);
}

bool CPJSIPWrapper::StartTransferCall(CPJSIPSession* session, const QString& target)
{
    if (!m_transports || !m_communicator || session->tolvanOfferUserId != 0 || session->tolvanAnswerUserId != 0)
        return false;
    const QString local = (session->incoming ? session->calledText : session->callerText).section(QLatin1Char('|'), -1);
    cpjsiptransport* point = FindTransportByName(session->pointName);
    if (!point || !point->Stack())
        return false;
    QByteArray localUri;
    QByteArray remoteUri;
    nua_handle_s* nh = CreateCallHandle(point, local, target, "refer dial", localUri, remoteUri);
    if (!nh)
        return false;
    SdpSession offer;
    QString mediaAddress;
    const quint16 port = ReserveOffer(point, nh, CallOffer{session->callType, session->radioType, session->fid, nullptr},
                                      "refer dial", localUri, remoteUri, offer, mediaAddress);
    if (port == 0)
        return false;
    session->secondaryCalled = QString::fromUtf8(remoteUri);
    session->secondaryCaller = QString::fromUtf8(localUri);
    session->secondaryMediaPort = port;
    session->secondaryInvite = nh;
    session->secondaryInvState = InvCalling;
    session->secondaryAuth = SipDialogAuth();
    session->secondaryAuth.registrar = AccountRegistrar(session->secondaryCaller);
    session->secondaryLocalSdp = offer;
    session->hasSecondaryRemoteSdp = false;
    m_calls.insert(nh, session);
    qInfo().noquote() << QStringLiteral("Debug: refer invite inited");
    SendInitialInvite(point, nh, local, session->callType, offer);
    return true;
}

void CPJSIPWrapper::OnTransferCallEvent(CPJSIPSession* session, nua_s*, int event, int status, const sip_s* sip,
                                        void* tags)
{
    if (event == nua_r_invite) {
        // A 302 the stack follows: reported like one of the call itself.
        if (status == 100 && sip && sip->sip_status && sip->sip_status->st_status == 302 && sip->sip_contact) {
            OnRedirected(session, sip->sip_contact->m_url);
            return;
        }
        // The transfer call carries the position's identity: its account answers where the
        // call went to its registrar.
        if (status == 401 || status == 407) {
            if (!AnswerCallChallenge(session, session->secondaryInvite, session->secondaryAuth, session->secondaryCalled,
                                     session->secondaryCaller, "INVITE", sip)
                && !session->secondaryAuth.established) {
                // Unanswered, the stack would hold the INVITE for a credential for good: the
                // transfer call ends here and the transferor hears the challenge.
                session->lastStatus = status;
                FinishTransferCall(session, InvDisconnected, status);
            }
            return;
        }
        if (status >= 200)
            session->secondaryAuth.answered = false;
        if (status == 302
            && FollowRedirect(session, session->secondaryInvite, session->secondaryAuth, session->secondaryCaller,
                              session->secondaryLocalSdp, sip))
            return;
        if (status >= 200 && status < 300) {
            session->secondaryAuth.Note(sip, true);
            session->secondaryAuth.KeepRetries(session->secondaryInvite, session->secondaryAuth.NextHop());
        }
        if (status >= 180 && status < 300) {
            SdpSession answer;
            if (ParseSdpBody(sip, answer)) {
                session->secondaryRemoteSdp = answer;
                session->hasSecondaryRemoteSdp = true;
            }
        }
        if (status >= 200)
            session->lastStatus = status;
        return;
    }
    if (event != nua_i_state)
        return;
    int callState = -1;
    tl_gets(static_cast<tagi_t*>(tags), NUTAG_CALLSTATE_REF(callState), TAG_END());
    if (callState == nua_callstate_terminated && session->secondaryAuth.followingRedirect) {
        session->secondaryAuth.followingRedirect = false;
        return;
    }
    const int inv = InvStateFromCallState(callState);
    if (inv < 0)
        return;
    session->secondaryInvState = inv;
    switch (inv) {
    case InvEarly:
    case InvConnecting:
        // Not yet final: the transferor keeps its subscription until the call is up or gone.
        if (status > 0 && session->receivedTransfer) {
            qInfo().noquote() << QStringLiteral("Debug: refer process [code=%1,ev_status=%2,inv_state%3]")
                                     .arg(status).arg(4).arg(inv);
            session->receivedTransfer->NotifyRefer(4, status);
        }
        return;
    case InvConfirmed:
    case InvDisconnected:
        FinishTransferCall(session, inv, status);
        return;
    default:
        return;
    }
}

void CPJSIPWrapper::FinishTransferCall(CPJSIPSession* session, int inv, int status)
{
    CIncomingSubscription* refer = session->receivedTransfer;
    if (inv == InvDisconnected && status < 300)
        status = session->lastStatus >= 300 ? session->lastStatus : 500;
    if (status > 0 && refer) {
        qInfo().noquote() << QStringLiteral("Debug: refer process [code=%1,ev_status=%2,inv_state%3]")
                                 .arg(status).arg(5).arg(inv);
        refer->NotifyRefer(5, status);
    }
    if (inv == InvConfirmed) {
        PromoteSecondaryInvite(session);
        qInfo().noquote() << QStringLiteral("Debug: refer complete successfully");
    } else {
        DropSecondaryInvite(session, false);
        qInfo().noquote() << QStringLiteral("Debug: refer aborted");
    }
    if (m_incoming && refer) {
        session->receivedTransfer = nullptr;
        m_incoming->Remove(refer);
    }
    // The incoming flag is cleared with the promoted call only: after a failed transfer the call
    // is still the one that came in, and a next transfer takes its local party from its To.
}

void CPJSIPWrapper::RetireHandle(nua_handle_s* nh)
{
    if (!nh)
        return;
    m_calls.remove(nh);
    m_retired.append(nh);
    const QByteArray wg67 = Wg67Line();
    nua_bye(nh, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
}

void CPJSIPWrapper::PromoteSecondaryInvite(CPJSIPSession* session)
{
    nua_handle_s* secondary = session->secondaryInvite;
    if (!secondary)
        return;
    if (session->invite != secondary) {
        if (m_communicator && session->mediaPort != 0 && session->mediaPort != session->secondaryMediaPort)
            m_communicator->ReleaseMediaPort(session->mediaAddress.toString(), session->mediaPort);
        RetireHandle(session->invite);
        session->invite = secondary;
    }
    m_calls.insert(secondary, session);
    session->secondaryInvite = nullptr;
    session->mediaPort = session->secondaryMediaPort;
    session->secondaryMediaPort = 0;
    session->invState = session->secondaryInvState;
    session->localSdp = session->secondaryLocalSdp;
    session->hasLocalSdp = true;
    if (session->hasSecondaryRemoteSdp) {
        session->remoteSdp = session->secondaryRemoteSdp;
        session->hasRemoteSdp = true;
    }
    session->callerText = session->secondaryCaller;
    session->calledText = session->secondaryCalled;
    session->auth = session->secondaryAuth;
    session->lastMedia.clear();
    session->incoming = 0;
    session->SetState(CPJSIPSession::Up);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, 0);
    if (!session->redirectTarget.isEmpty()) {
        ReportRefer(2, false, session->redirectTarget, QString(), session);
        session->redirectTarget.clear();
    }
    OnMediaUpdate(session);
}

void CPJSIPWrapper::DropSecondaryInvite(CPJSIPSession* session, bool endInvite)
{
    nua_handle_s* secondary = session->secondaryInvite;
    if (!secondary)
        return;
    if (m_communicator && session->secondaryMediaPort != 0)
        m_communicator->ReleaseMediaPort(session->mediaAddress.toString(), session->secondaryMediaPort);
    session->secondaryMediaPort = 0;
    session->secondaryInvite = nullptr;
    session->redirectTarget.clear();
    if (session->invite == secondary) {
        // The first call had already gone: nothing is left of the call.
        m_calls.remove(secondary);
        nua_handle_destroy(secondary);
        session->invite = nullptr;
        session->mediaPort = 0;
        session->SetState(CPJSIPSession::Down);
        if (m_communicator)
            m_communicator->OnSessionStateChanged(session, session->cause);
        return;
    }
    if (endInvite && session->secondaryInvState >= InvConfirmed) {
        RetireHandle(secondary);
    } else {
        m_calls.remove(secondary);
        if (endInvite)
            nua_cancel(secondary, TAG_END());
        nua_handle_destroy(secondary);
    }
    session->SetState(CPJSIPSession::Up);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, 0);
}
