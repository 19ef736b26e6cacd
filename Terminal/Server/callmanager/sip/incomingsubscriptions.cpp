/*
 * Serves presence watchers and call transfers through the sofia-sip stack. OnSubscribeRequest
 * creates an entry, files it by Call-ID and lets it answer the request; later stack events reach
 * the entry through OnStackEvent, while the list pushes status and text with NotifyAll and
 * SendTextTo. Ending a watcher takes two steps: the terminating NOTIFY clears m_active and sets
 * m_closing, then its answer leads to TearDown. Entries do not delete themselves: they call
 * MarkCleanup, and Purge deletes them later. The loops that send set m_busy, which holds deletion
 * back until EndWalk.
 */
#include "incomingsubscriptions.h"

#include "log/onepassargs.h"
#include "outgoingsubscriptions.h"

#include "pjsipsession.h"
#include "pjsiptransport.h"

#include <QTimerEvent>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>

namespace {

const char* const WrapperSender = "CPJSIPWrapper";

// Callers keep the result in a local variable: SIPTAG_HEADER_STR takes a bare pointer, so the
// bytes must live until the nua call returns.
QByteArray Wg67Line()
{
    return QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
}

// Source of a request: the address its Via was received from.
void RequestSource(const sip_s* sip, QHostAddress& address, quint16& port)
{
    // Without a Via the port stays 0 and the address is left as the caller passed it.
    port = 0;
    if (!sip || !sip->sip_via)
        return;
    address = QHostAddress(QString::fromLatin1(sip->sip_via->v_received ? sip->sip_via->v_received
                                                                       : sip->sip_via->v_host));
    // An rport that is present but empty carries no number, so the Via's own port is used: rport
    // "" with port "5070" gives 5070.
    const char* p = sip->sip_via->v_rport && *sip->sip_via->v_rport ? sip->sip_via->v_rport : sip->sip_via->v_port;
    port = p ? quint16(QByteArray(p).toUShort()) : 5060;
    // toUShort gives 0 for text that is no number or does not fit 16 bits, so "70000" ends up as
    // 5060 too.
    if (port == 0)
        port = 5060;
}

} // namespace

CIncomingSubscription::CIncomingSubscription(CIncomingSubscriptions* owner, const QString& cid,
                                             const QHostAddress& address, quint16 port)
    : m_owner(owner), m_cid(cid), m_address(address), m_port(port)
{
    // RateLimit measures its intervals on this clock, which is monotonic and so not disturbed by
    // changes of the system time.
    m_clock.start();
    m_expiryTimer.setSingleShot(true);
    // Running out is handled like an unsubscription: the watcher gets a last, terminated NOTIFY.
    connect(&m_expiryTimer, &QTimer::timeout, this, [this] { EndPresence(); });
}

CIncomingSubscription::~CIncomingSubscription()
{
    // A call whose transfer this was must not reach it any more.
    if (m_session && m_session->receivedTransfer == this)
        m_session->receivedTransfer = nullptr;
    m_expiryTimer.stop();
    // A REFER's handle was only lent by the call and is left alone; a presence handle was taken
    // over in OnSubscribe.
    if (m_handle && m_ownsHandle)
        nua_handle_destroy(m_handle);
}

QString CIncomingSubscription::Where() const
{
    return QStringLiteral("%1:%2 [CID=%3]").arg(m_address.toString()).arg(m_port).arg(m_cid);
}

void CIncomingSubscription::Log(int level, const QString& text) const
{
    if (m_owner && m_owner->Wrapper())
        m_owner->Wrapper()->StackLog(level, WrapperSender, text);
}

// The stack reports no transaction states of a subscription: its own state changes are logged.
void CIncomingSubscription::LogState(const char* name)
{
    // Repeated NOTIFYs in the same state would otherwise log "ACTIVE" each time.
    if (m_stateName == name)
        return;
    m_stateName = name;
    const QString state = QString::fromLatin1(name);
    Log(4, QStringLiteral("Presence subscription [incoming] from %1 to %2 is %3")
               .arg(m_address.toString(), QString::fromUtf8(m_contact), state));
    Log(3, QStringLiteral("SIP SUB session NEW STATUS [sub_from=%1:%2]: %3").arg(m_address.toString()).arg(m_port).arg(state));
}

void CIncomingSubscription::SetContact(const QString& text)
{
    m_contact = CPJSIPWrapper::PidfContact(text);
    // The watcher reads another contact than it addressed: said once, for this subscription.
    const QByteArray whole = text.toUtf8();
    if (m_contact != whole)
        Log(1, OnePass(QStringLiteral("Presence contact of %1 bytes written as %2 bytes \"%3\": cut to %4 bytes as "
                                      "written, characters XML cannot carry sent as \"?\""),
                       whole.size(), m_contact.size(), QString::fromUtf8(m_contact).left(80),
                       CPJSIPWrapper::MaxPidfContactBytes));
}

bool CIncomingSubscription::OnSubscribe(nua_s* nua, nua_handle_s* nh, const sip_s* sip, const QString& event,
                                        void* tags)
{
    // Set first, because IsPresence and IsRefer decide by this text.
    m_event = event;
    m_handle = nh;
    m_nua = nua;
    if (IsPresence()) {
        // From here on this object must destroy the handle; in the REFER branch the flag stays
        // false.
        m_ownsHandle = true;
        return AcceptPresence(nua, sip);
    }
    if (IsRefer())
        return AcceptRefer(nua, sip, tags);
    // Another event name is refused without any response being sent from here.
    return false;
}

// Answers a watcher's first SUBSCRIBE and sends the first NOTIFY. The order matters: SendPresence
// needs the contact for its document, m_expiry to choose the substate and m_active to send at all.
bool CIncomingSubscription::AcceptPresence(nua_s* nua, const sip_s* sip)
{
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    PJIOQUEUE::cpjsiptransport* transport = wrapper && wrapper->TransportManager()
                                                ? wrapper->TransportManager()->FindTransportByStack(nua)
                                                : nullptr;
    // The contact names the port of the transport the request came in on; 5060 stands in when none
    // is found.
    const quint16 localPort = transport ? transport->Port() : 5060;
    if (sip && sip->sip_to && sip->sip_to->a_url->url_scheme
        && qstrnicmp(sip->sip_to->a_url->url_scheme, "sip", 3) == 0) {
        // The presence document speaks for the address the watcher asked for. A To of sip:100@host
        // received on port 5062 gives the contact "sip:100@host:5062", whatever port the To itself
        // named.
        const url_t* to = sip->sip_to->a_url;
        const QString host = QString::fromLatin1(to->url_host ? to->url_host : "");
        if (to->url_user && *to->url_user)
            SetContact(QStringLiteral("sip:%1@%2:%3").arg(QString::fromUtf8(to->url_user), host, QString::number(localPort)));
        else
            SetContact(OnePass(QStringLiteral("sip:%1:%2"), host, localPort));
    }
    // Binding makes the stack hand this object back with later events of the handle. The cast
    // matters: the stack keeps an untyped pointer, and with two base classes the CSipHandleOwner
    // part may lie at another address than the object itself.
    nua_handle_bind(m_handle, static_cast<CSipHandleOwner*>(this));
    // A SUBSCRIBE without Expires runs for the package's default, not for no time at all.
    m_expiry = sip && sip->sip_expires ? qint64(sip->sip_expires->ex_delta) : DefaultPresenceExpiry;
    const QByteArray expires = QByteArray::number(m_expiry);
    const QByteArray wg67 = Wg67Line();
    // NUTAG_WITH_THIS ties the answer to the request the stack is delivering right now, so this
    // has to run inside that event's callback.
    nua_respond(m_handle, SIP_200_OK, NUTAG_WITH_THIS(nua), SIPTAG_EXPIRES_STR(expires.constData()),
                SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    m_active = true;
    LogState("ACCEPTED");
    ArmExpiry();
    // With Expires: 0 this is a single query: m_expiry is 0, the timer was not started, and the
    // one NOTIFY sent already says terminated.
    return SendPresence(QString());
}

void CIncomingSubscription::ArmExpiry()
{
    m_expiryTimer.stop();
    // The cap keeps the milliseconds within an int: 86400 s gives 86400000, whereas 3000000 s
    // would give 3000000000 and overflow. Zero starts no timer, since SendPresence ends such a
    // subscription itself.
    if (m_expiry > 0)
        m_expiryTimer.start(int(qMin<qint64>(m_expiry, 24 * 3600) * 1000));
}

// Compares with the status of the last status NOTIFY. Only the status text counts; a change of
// readiness or statistic alone is not a change here.
bool CIncomingSubscription::PresenceChanged() const
{
    bool ready = false;
    QByteArray status;
    QByteArray statistic;
    if (m_owner->Wrapper())
        m_owner->Wrapper()->PresenceTexts(ready, status, statistic);
    return status != m_lastStatus;
}

// Tells whether an unchanged status may go out now. A refusal starts one timer, which calls
// SendPresence again, so the request is delayed and not lost. Example: sent at now = 501, asked
// again at 901, 400 ms later: refused and the timer started. It fires about 1000 ms on, the gap is
// then over 1000, and the NOTIFY goes out.
bool CIncomingSubscription::RateLimit()
{
    const qint64 now = m_clock.elapsed() + 1; // 0 means never
    if (m_lastLimited != 0 && now - m_lastLimited < RateLimitMs) {
        // Further refusals while the timer runs share it, so a burst of requests ends in one
        // NOTIFY.
        if (m_rateTimer == 0)
            m_rateTimer = startTimer(RateLimitMs);
        return false;
    }
    m_lastLimited = now;
    // The Qt timer repeats until killed, so the pass that sends must stop it.
    if (m_rateTimer != 0)
        killTimer(m_rateTimer);
    m_rateTimer = 0;
    return true;
}

void CIncomingSubscription::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_rateTimer)
        SendPresence(QString());
}

// Sends one NOTIFY with the presence document. A non-empty text is a message for the watcher and
// goes out at once; an empty one means the own status, which is rate limited while unchanged. The
// substate follows from m_expiry: above 0 active, otherwise terminated, which also starts the
// closing of the subscription.
bool CIncomingSubscription::SendPresence(const QString& text)
{
    if (!IsPresence())
        return false;
    int state;
    if (!text.isEmpty()) {
        state = m_expiry > 0 ? nua_substate_active : nua_substate_terminated;
    } else if (m_expiry <= 0) {
        state = nua_substate_terminated;
    } else {
        // A changed status skips the limiter altogether; only repeats of the status last sent are
        // held back.
        if (!PresenceChanged()) {
            m_pending = true;
            // True here means taken on, not sent: the timer will bring it back, and m_pending
            // shows it until then.
            if (!RateLimit())
                return true;
        }
        m_pending = false;
        state = nua_substate_active;
    }
    // After the terminating NOTIFY m_active is false, so nothing can follow it.
    if (!m_handle || !m_active)
        return false;
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    QByteArray body = CPJSIPWrapper::CreatePidf(QString::fromUtf8(m_contact));
    if (!wrapper || !wrapper->DecoratePresence(body, text, false)) {
        // Nothing goes out; the caller hears of it.
        Log(1, QStringLiteral("%1 notify msg FAIL[BAD tdata]").arg(Where()));
        return false;
    }
    // Every position reads a presence document up to this size and drops a larger one: refused
    // here, where the sender hears of it, rather than lost at each watcher.
    if (body.size() > COutgoingSubscription::MaxPidfBytes) {
        Log(1, QStringLiteral("%1 notify msg FAIL[body of %2 bytes, more than %3]")
                   .arg(Where())
                   .arg(body.size())
                   .arg(COutgoingSubscription::MaxPidfBytes));
        return false;
    }
    const QByteArray wg67 = Wg67Line();
    nua_notify(m_handle, NUTAG_SUBSTATE(state), SIPTAG_EVENT_STR("presence"),
               SIPTAG_CONTENT_TYPE_STR("application/pidf+xml"), SIPTAG_PAYLOAD_STR(body.constData()),
               SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    // Remembers what the watcher now knows, for PresenceChanged. A text message leaves
    // m_lastStatus alone, as it does not count as telling the status.
    if (text.isEmpty()) {
        bool ready = false;
        QByteArray statistic;
        wrapper->PresenceTexts(ready, m_lastStatus, statistic);
    }
    Log(4, QStringLiteral("%1 notify msg sended successfully").arg(Where()));
    LogState(state == nua_substate_terminated ? "TERMINATED" : "ACTIVE");
    if (state == nua_substate_terminated) {
        // The handle stays until the stack reports the NOTIFY's answer.
        m_active = false;
        // Keeps Purge from deleting the object while the NOTIFY is under way; OnStackEvent waits
        // for nua_r_notify to finish the job.
        m_closing = true;
        m_expiryTimer.stop();
        m_owner->MarkCleanup();
    }
    return true;
}

// Handles a SUBSCRIBE on an existing subscription: it renews the term or, with Expires: 0, ends
// it.
void CIncomingSubscription::OnRefresh(nua_s* nua, const sip_s* sip)
{
    // With Expires: 0, ArmExpiry below only stops the timer and SendPresence sends the terminated
    // NOTIFY. Expires: 600 starts a new term of 600 s, replacing whatever was left of the old one.
    m_expiry = sip && sip->sip_expires ? qint64(sip->sip_expires->ex_delta) : DefaultPresenceExpiry;
    const QByteArray expires = QByteArray::number(m_expiry);
    const QByteArray wg67 = Wg67Line();
    nua_respond(m_handle, SIP_200_OK, NUTAG_WITH_THIS(nua), SIPTAG_EXPIRES_STR(expires.constData()),
                SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    Log(3, OnePass(QStringLiteral("%1 continue on %2 sec successfully [no accept]"), Where(), m_expiry));
    ArmExpiry();
    // A refresh always tells the watcher the current status.
    m_lastStatus.clear();
    // With m_lastStatus emptied, a non-empty status counts as changed and so passes the limiter
    // even right after another NOTIFY.
    SendPresence(QString());
}

void CIncomingSubscription::OnStackEvent(int event, int status, const char*, nua_handle_s* nh, const sip_s* sip,
                                         void* tags)
{
    // Detach sets m_handle to null, so a late event of the old handle ends here.
    if (nh != m_handle)
        return;
    switch (event) {
    case nua_i_subscribe:
        if (m_active) {
            OnRefresh(m_nua, sip);
        } else {
            // Ended already: the watcher's refresh still gets its answer.
            const QByteArray wg67 = Wg67Line();
            nua_respond(m_handle, 481, "Subscription does not exist", NUTAG_WITH_THIS(m_nua),
                        SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        }
        return;
    // Decides the fate of the subscription by the answer to a NOTIFY. A 200 to an ordinary one
    // changes nothing; a 200 to the terminating one finishes the closing.
    case nua_r_notify: {
        int substate = -1;
        tl_gets(static_cast<tagi_t*>(tags), NUTAG_SUBSTATE_REF(substate), TAG_END());
        // Provisional answers decide nothing; the final one is still to come.
        if (status < 200)
            return;
        // A watcher that refuses a NOTIFY, or for which the stack reports a failure such as 408,
        // is dropped without another NOTIFY.
        if (status >= 300 && m_active) {
            Log(1, OnePass(QStringLiteral("%1 notify msg send fail %2"), Where(), status));
            TearDown();
            return;
        }
        // While closing, any final status will do, failures included, since nothing more is to be
        // sent.
        if (m_closing || substate == nua_substate_terminated)
            TearDown();
        return;
    }
    default:
        return;
    }
}

// Matches OnStackEvent, where a SUBSCRIBE is the one event that gets a response in both of its
// branches.
bool CIncomingSubscription::Answers(int event) const
{
    return event == nua_i_subscribe;
}

// Ends the subscription without sending anything. It runs inside this object's own event handler,
// so it must not delete the object; it only marks the list for Purge.
void CIncomingSubscription::TearDown()
{
    LogState("TERMINATED");
    m_active = false;
    m_closing = false;
    m_expiryTimer.stop();
    Detach();
    m_owner->MarkCleanup();
}

void CIncomingSubscription::Detach()
{
    if (m_handle && m_ownsHandle) {
        // Unbound before it is destroyed, so that an event still on its way no longer finds this
        // object.
        nua_handle_bind(m_handle, nullptr);
        nua_handle_destroy(m_handle);
    }
    // Null keeps the destructor from destroying the handle a second time.
    m_handle = nullptr;
}

// Answers a REFER with 202 and follows at once with a first "100 Trying" report. Without a
// Refer-To there is nothing to transfer to: it answers 400, returns false and m_active stays
// false.
bool CIncomingSubscription::AcceptRefer(nua_s* nua, const sip_s* sip, void* tags)
{
    const QByteArray wg67 = Wg67Line();
    if (!sip || !sip->sip_refer_to) {
        Log(2, QStringLiteral("Received REFER without Refer-To header!"));
        nua_respond(m_handle, SIP_400_BAD_REQUEST, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        return false;
    }
    m_referTo = QString::fromUtf8(CPJSIPWrapper::UrlBytes(sip->sip_refer_to->r_url));
    if (!sip->sip_referred_by)
        Log(2, QStringLiteral("WARNING: Received REFER without Referred-By header!"));
    for (const sip_unknown_t* u = sip->sip_unknown; u; u = u->un_next) {
        // Only logged: a Refer-Sub other than "true" does not stop the reports from being sent.
        if (u->un_name && qstricmp(u->un_name, "Refer-Sub") == 0 && u->un_value
            && qstricmp(u->un_value, "true") != 0)
            Log(2, QStringLiteral("Received REFER without Subscription - ToDo(not supported)!!!"));
    }
    // The stack passes the event its NOTIFYs should carry as a tag; the peer uses it to match
    // reports to its REFER. Plain "refer" serves when the tag is absent.
    const sip_event_t* event = nullptr;
    if (tags)
        tl_gets(static_cast<tagi_t*>(tags), NUTAG_REFER_EVENT_REF(event), TAG_END());
    m_referEvent = event ? CPJSIPWrapper::HeaderFieldBytes(event) : QByteArray();
    if (m_referEvent.isEmpty())
        m_referEvent = "refer";
    nua_respond(m_handle, SIP_202_ACCEPTED, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR("Refer-Sub: true"),
                SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    m_active = true;
    LogState("ACCEPTED");
    NotifyRefer(4, 100);
    return true;
}

// Reports the transfer's progress as a status line. State 4 with code 100 sends "SIP/2.0 100
// Trying" as active; state 5 with code 200 sends "SIP/2.0 200 OK" as terminated. Any state but 5
// counts as active, and a null reason takes the standard phrase of the code.
bool CIncomingSubscription::NotifyRefer(int state, int code, const char* reason)
{
    if (!m_handle || !IsRefer())
        return false;
    const bool terminated = state == 5;
    const QByteArray body = QStringLiteral("SIP/2.0 %1 %2\r\n")
                                .arg(code).arg(QString::fromUtf8(reason ? reason : sip_status_phrase(code)))
                                .toUtf8();
    const QString substate = terminated ? QStringLiteral("terminated;reason=noresource") : QStringLiteral("active");
    const QString text = QStringLiteral("Content-Type: message/sipfrag;version=2.0\r\nSubscription-State: %1\r\n%2")
                             .arg(substate, QString::fromUtf8(body));
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    // Without a session the wrapper is not told, but the NOTIFY still goes to the peer.
    if (wrapper && m_session)
        wrapper->ReportRefer(terminated ? 2 : 0, false, m_referTo, text, m_session);
    const QByteArray wg67 = Wg67Line();
    const QByteArray substateText = substate.toLatin1();
    nua_notify(m_handle, NUTAG_SUBSTATE(terminated ? nua_substate_terminated : nua_substate_active),
               SIPTAG_EVENT_STR(m_referEvent.constData()),
               TAG_IF(terminated, SIPTAG_SUBSCRIPTION_STATE_STR(substateText.constData())),
               SIPTAG_CONTENT_TYPE_STR("message/sipfrag;version=2.0"), SIPTAG_PAYLOAD_STR(body.constData()),
               SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    LogState(terminated ? "TERMINATED" : "ACTIVE");
    if (terminated) {
        m_active = false;
        // Dropped, not destroyed, since the call still uses it. The null also makes every later
        // NotifyRefer return false, so nothing follows the terminated report.
        m_handle = nullptr;
        m_owner->MarkCleanup();
    }
    return true;
}

void CIncomingSubscription::End()
{
    if (IsPresence())
        EndPresence();
    else if (IsRefer())
        EndRefer();
}

bool CIncomingSubscription::EndPresence()
{
    if (!m_active)
        return false;
    // Zero makes SendPresence pick the terminated substate. If the document cannot be built,
    // nothing goes out and m_active stays true, which Remove checks.
    m_expiry = 0;
    return SendPresence(QString());
}

bool CIncomingSubscription::EndRefer()
{
    // The handle is already null when a final report went out before, so ending twice sends no
    // second one.
    if (m_handle)
        NotifyRefer(5, 200);
    m_handle = nullptr;
    m_active = false;
    return true;
}

CIncomingSubscriptions::~CIncomingSubscriptions()
{
    // Sends no NOTIFYs; the destructors only release the handles. Watchers are told by EndAll,
    // which has to run earlier.
    qDeleteAll(m_subscriptions);
}

void CIncomingSubscriptions::OnSubscribeRequest(nua_s* nua, nua_handle_s* nh, const sip_s* sip)
{
    const QByteArray wg67 = Wg67Line();
    // Only presence is served outside a call. The handle came with the request and no entry will
    // own it, so it is destroyed right after the 489.
    if (!sip || !sip->sip_event || !sip->sip_event->o_type || qstricmp(sip->sip_event->o_type, "presence") != 0) {
        nua_respond(nh, SIP_489_BAD_EVENT, NUTAG_WITH_THIS(nua), SIPTAG_ALLOW_EVENTS_STR("presence"),
                    SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        nua_handle_destroy(nh);
        return;
    }
    QHostAddress address;
    quint16 port = 0;
    RequestSource(sip, address, port);
    const QString cid = sip->sip_call_id ? QString::fromLatin1(sip->sip_call_id->i_id) : QString();
    // A new SUBSCRIBE of the same dialog's Call-ID and source replaces the old one.
    for (CIncomingSubscription* old : m_subscriptions.values(cid)) {
        // values() returned a copy, so Remove may change the hash during the loop. The same
        // Call-ID from another address or port is left in place.
        if (old->Address() == address && old->Port() == port)
            Remove(old);
    }
    auto* subscription = new CIncomingSubscription(this, cid, address, port);
    // Filed before it answers, so that a subscription which ends within OnSubscribe is already
    // where Purge will find it.
    Attach(subscription);
    subscription->OnSubscribe(nua, nh, sip, QStringLiteral("PRESENCE"));
}

void CIncomingSubscriptions::Attach(CIncomingSubscription* subscription)
{
    if (m_wrapper)
        m_wrapper->StackLog(3, WrapperSender, QStringLiteral("New SUBSCRIPTION attached from %1:%2 [CID=%3]")
                                                  .arg(subscription->Address().toString())
                                                  .arg(subscription->Port())
                                                  .arg(subscription->Cid()));
    m_subscriptions.insert(subscription->Cid(), subscription);
}

void CIncomingSubscriptions::Remove(CIncomingSubscription* subscription)
{
    auto it = m_subscriptions.find(subscription->Cid());
    // Several entries can share a Call-ID; the walk goes on among them until it meets this very
    // object.
    while (it != m_subscriptions.end() && it.key() == subscription->Cid() && it.value() != subscription)
        ++it;
    if (it == m_subscriptions.end() || it.value() != subscription)
        return;
    const QString where = QStringLiteral("%1:%2 [CID=%3]").arg(subscription->Address().toString())
                              .arg(subscription->Port()).arg(subscription->Cid());
    if (subscription->IsActive()) {
        if (m_wrapper)
            m_wrapper->StackLog(3, WrapperSender, QStringLiteral("SUBSCRIPTION from %1 stopping").arg(where));
        subscription->End();
        // Still active means the last NOTIFY could not be sent; the entry then stays in the list.
        if (subscription->IsActive())
            return;
    }
    // A sending loop still holds pointers from its copy of the list, so deletion is left to
    // EndWalk.
    if (m_busy) {
        m_cleanup = true;
        return;
    }
    if (m_wrapper)
        m_wrapper->StackLog(3, WrapperSender, QStringLiteral("SUBSCRIPTION from %1 stopped").arg(where));
    m_subscriptions.erase(it);
    delete subscription;
}

// Deletes entries that are neither active nor closing. It must not be reached from within an
// entry's own event handler, as the object would vanish under the running method.
void CIncomingSubscriptions::Purge()
{
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        // One whose last NOTIFY awaits its answer keeps its handle until the answer (or the
        // stack's time-out) ends it; that marks the list for cleanup again.
        if (!it.value()->IsActive() && !it.value()->IsClosing()) {
            delete it.value();
            it = m_subscriptions.erase(it);
        } else {
            ++it;
        }
    }
    m_cleanup = false;
}

// Entries use the session pointer in their destructor and in NotifyRefer, so it must be cleared
// before the session is deleted.
void CIncomingSubscriptions::ForgetSession(CPJSIPSession* session)
{
    for (CIncomingSubscription* s : qAsConst(m_subscriptions)) {
        if (s->Session() == session)
            s->SetSession(nullptr);
    }
}

void CIncomingSubscriptions::EndWalk()
{
    m_busy = false;
    if (m_cleanup)
        Purge();
}

bool CIncomingSubscriptions::NotifyAll()
{
    m_busy = true;
    bool answer = false;
    // REFER entries are in the list too; SendPresence returns false for them without sending.
    for (CIncomingSubscription* s : m_subscriptions.values()) {
        if (s->SendPresence(QString()))
            answer = true;
    }
    EndWalk();
    return answer;
}

bool CIncomingSubscriptions::SendTextTo(const QString& address, const QString& text)
{
    m_busy = true;
    bool answer = false;
    if (address.isEmpty()) {
        // SendText stands first on purpose: with the operands swapped, the first success would
        // short-circuit and the remaining watchers would get nothing.
        for (CIncomingSubscription* s : m_subscriptions.values())
            answer = s->SendText(text) || answer;
        EndWalk();
        return answer;
    }
    QString rest = address;
    // Strips the scheme, then the user: "sip:100@host:5062" becomes "100@host:5062" and then
    // "host:5062". A mark that is absent is skipped.
    for (const QString& mark : {QStringLiteral("sip:"), QStringLiteral("@")}) {
        const int at = rest.indexOf(mark);
        if (at >= 0)
            rest = rest.mid(at + mark.size());
    }
    quint16 port = 5060;
    const QHostAddress wanted = CPJSIPWrapper::PeerAddress(rest, port);
    if (!wanted.isNull()) {
        for (CIncomingSubscription* s : m_subscriptions.values()) {
            if (s->Address() == wanted && s->Port() == port) {
                answer = s->SendText(text);
                // Only the first entry with that address and port gets the text, even if the peer
                // holds several subscriptions.
                break;
            }
        }
    }
    EndWalk();
    return answer;
}

void CIncomingSubscriptions::EndAll()
{
    m_busy = true;
    for (CIncomingSubscription* s : m_subscriptions.values())
        s->End();
    EndWalk();
}

// Entries waiting only for the answer to their last NOTIFY count as finished, since m_active is
// already false.
bool CIncomingSubscriptions::IsFinished() const
{
    for (CIncomingSubscription* s : m_subscriptions) {
        if (s->IsActive()) {
            if (m_wrapper)
                m_wrapper->StackLog(5, WrapperSender, QStringLiteral("STOPPING [uac=%1:%2] - wait destoy uas subscription")
                                                          .arg(s->Address().toString()).arg(s->Port()));
            return false;
        }
    }
    return true;
}

// Can be lower than Count, which includes closing entries and those waiting for Purge.
int CIncomingSubscriptions::ActiveCount() const
{
    int n = 0;
    for (CIncomingSubscription* s : m_subscriptions)
        n += s->IsActive() ? 1 : 0;
    return n;
}
