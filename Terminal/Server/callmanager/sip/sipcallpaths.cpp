// The call paths of the SIP wrapper: outgoing and incoming calls, the call state machine,
// ending calls, media updates, hold and resume, and INFO within calls.
#include "pjsipwrapper.h"

#include "log/onepassargs.h"

#include "incomingsubscriptions.h"
#include "outgoingregistrations.h"
#include "outgoingsubscriptions.h"
#include "pjsipsession.h"
#include "pjsiptransport.h"
#include "sipmediaslot.h"
#include "sippartytext.h"
#include "sipsdp.h"
#include "tolvanregistry.h"

#include <QDebug>
#include <QTimer>

#include <sofia-sip/msg_addr.h>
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
const char* const SdpType = "application/sdp";

// Gives the header line as bytes for SIPTAG_HEADER_STR. The tag holds only the pointer, so callers
// keep the result in a local that outlives the nua call it is passed to.
QByteArray Wg67Line()
{
    return QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
}

QString Ref(const CPJSIPSession* session)
{
    return QString::fromLatin1(session->slotReference);
}

// "text;name=value..." of a From or To header behind what comes before it: its address and every
// parameter but the tag, as many as the caller or called text takes.
QString AddressWithParams(const sip_addr_s* address, const char* what, const QString& before = QString())
{
    // The text in front goes in first, so that AppendParam is handed the whole text built so far
    // and not the address alone.
    QString text = before + CPJSIPWrapper::HeaderUriText(address);
    if (!address)
        return text;
    // The parameters are a null-terminated array of strings, and the array pointer itself is null
    // when the header has none; the loop covers both.
    for (const msg_param_t* p = address->a_params; p && *p; ++p) {
        const QString param = QString::fromUtf8(*p);
        // A tag belongs to one dialog and not to the party. Kept, it would make the text of the
        // same caller differ from call to call.
        if (param.startsWith(QLatin1String("tag="), Qt::CaseInsensitive))
            continue;
        qInfo().noquote() << QStringLiteral("DEBUG[parse called] - detected add param in <To> header <%1>").arg(param);
        SipPartyText::AppendParam(text, param, what);
    }
    return text;
}


// An identity kept as it is for holding "@" but naming no scheme ("alice@host", an account's
// identity as a channel may give it) made a From or Request-URI no peer reads: it is taken as
// the sip: URI it stands for.
QByteArray WithSipScheme(const QByteArray& uri)
{
    const int at = uri.indexOf('@');
    const int colon = uri.indexOf(':');
    // "alice@host" (at 5, no colon) and "alice@host:5070" (at 5, colon 10) get "sip:" in front. In
    // "sip:alice@host" the colon at 3 comes before the "@", so a scheme is there already and the
    // text stays as it is. A text that begins with "@" is left alone too.
    if (at > 0 && (colon < 0 || colon > at))
        return QByteArrayLiteral("sip:") + uri;
    return uri;
}

} // namespace

// False means there is no SDP to work with: no message, an empty body, a body of another type, or
// text that does not parse. A body without a Content-Type is still tried as SDP. The callers
// differ in what they make of false: a new call or a re-INVITE is refused with 488, while an
// answer without SDP is simply passed over.
bool CPJSIPWrapper::ParseSdpBody(const sip_s* sip, SdpSession& out)
{
    if (!sip || !sip->sip_payload || sip->sip_payload->pl_len == 0)
        return false;
    if (sip->sip_content_type && sip->sip_content_type->c_type
        && qstricmp(sip->sip_content_type->c_type, SdpType) != 0)
        return false;
    // The payload is taken by its length, as it is a piece of the received message and need not
    // end in a zero byte.
    return SdpSession::Parse(QByteArray(sip->sip_payload->pl_data, int(sip->sip_payload->pl_len)), out);
}

// "sip:100@host" gives t = 4 and d = 7, so "100"; "100@host" gives "100" with t = 0. Without "@",
// plain "100" comes back whole, but "sip:host" has no user and gives an empty text, on which
// SendInitialInvite builds a Contact without a user.
QString CPJSIPWrapper::CallerUserPart(const QString& caller)
{
    int t = 0;
    if (caller.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        t = 4;
    else if (caller.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        t = 5;
    const int d = caller.indexOf(QLatin1Char('@'));
    if (t < d)
        return caller.mid(t, d - t);
    return t != 0 ? QString() : caller;
}

// Builds both URIs and a stack handle for a new outgoing call; nothing is sent yet. Both URIs are
// filled in also when the result is null, which the log line relies on. The handle belongs to the
// caller until a session takes it, and has to be destroyed if the call is given up before that.
nua_handle_s* CPJSIPWrapper::CreateCallHandle(cpjsiptransport* point, const QString& local, const QString& called,
                                             const char* what, QByteArray& localUri, QByteArray& remoteUri)
{
    int count = 0;
    COutgoingRegistration* account = m_registrations ? m_registrations->FindByUri(local, count) : nullptr;
    localUri = BuildSipUri(QStringLiteral("sip"), local, point->Address().toString(), point->Port());
    QString host;
    // A called number without a host is completed with the account's domain: for the identity
    // "100@pbx" the host is "pbx". An account identity without "@" is used whole as the host. With
    // no account the host passed on stays empty.
    if (account) {
        const int at = local.indexOf(QLatin1Char('@'));
        host = at >= 0 ? local.mid(at + 1) : local;
    }
    remoteUri = BuildSipUri(QStringLiteral("sip"), called, host, 0);

    localUri = WithSipScheme(localUri);
    remoteUri = WithSipScheme(remoteUri);

    // The stack takes any text; what a dialog could not be made from is refused here, as a dialog
    // would be: a target with no host to route to, or an identity that is no SIP or SIPS URI.
    su_home_t home[1] = {SU_HOME_INIT(home)};
    const auto sipUri = [](const url_t* url) { return url && (url->url_type == url_sip || url->url_type == url_sips); };
    const url_t* target = url_make(home, remoteUri.constData());
    const bool routable = sipUri(target) && target->url_host && *target->url_host
                          && sipUri(url_make(home, localUri.constData()));
    // url_make took its memory from this home, so target is dead after this line. Only the boolean
    // made from it is used further on.
    su_home_deinit(home);
    nua_handle_s* nh = routable ? nua_handle(point->Stack(), nullptr, SIPTAG_TO_STR(remoteUri.constData()),
                                             SIPTAG_FROM_STR(localUri.constData()), TAG_END())
                                : nullptr;
    if (!nh)
        StackLog(5, WrapperSender, QStringLiteral("Proccess initiate SIP %1 [callerid=%2, calledid=%3] - Stopped "
                                                  "[CANNOT CREATE DIALOG - code %4]")
                                       .arg(QLatin1String(what), QString::fromLatin1(localUri), QString::fromLatin1(remoteUri),
                                            QString::number(400)));
    return nh;
}

// Reserves a media port and writes the offer around it. On success the port is the caller's, who
// has to store it in a session so that it is released with the call. On 0 nothing is left to clean
// up: the port is given back and nh is already destroyed, so the caller must not touch the handle
// again. m_communicator has to be set.
quint16 CPJSIPWrapper::ReserveOffer(cpjsiptransport* point, nua_handle_s* nh, const CallOffer& call, const char* what,
                                    const QByteArray& localUri, const QByteArray& remoteUri, SdpSession& offer,
                                    QString& mediaAddress)
{
    mediaAddress = point->mediaAddress;
    quint16 first = 0;
    quint16 last = 0;
    ParseMediaRange(point->mediaPorts, first, last);
    const quint16 port = m_communicator->ReserveMediaPortInRange(mediaAddress, first, last);
    // The port is tested first, so no SDP is built around port 0. The failure path below tells its
    // two cases apart by the same value: a port that is not 0 was reserved and must go back.
    if (port != 0
        && SipSdp::BuildLocalSdp(QHostAddress(mediaAddress), port, call.callType, call.radioType, call.fid, false,
                                 call.tolvan, offer))
        return port;
    nua_handle_destroy(nh);
    const QString head = QStringLiteral("Proccess initiate SIP %1 [callerid=%2, calledid=%3] - Stopped ")
                             .arg(QLatin1String(what), QString::fromLatin1(localUri), QString::fromLatin1(remoteUri));
    if (port != 0) {
        m_communicator->ReleaseMediaPort(mediaAddress, port);
        StackLog(1, WrapperSender, head + QStringLiteral("[CANNOT ALLOCATE MEMORY FOR SDP code %1]").arg(22));
    } else {
        StackLog(1, WrapperSender, head + QStringLiteral("[CANNOT ALLOCATE FREE MEDIA PORT]"));
    }
    return 0;
}

// Sends the first INVITE of a call, and sends it again on the same handle when FollowRedirect has
// a new target. An empty target leaves the request going where the handle's To points; otherwise
// NUTAG_URL overrides that address. The call type 255 stands for "none" and leaves out Subject and
// Priority.
void CPJSIPWrapper::SendInitialInvite(cpjsiptransport* point, nua_handle_s* nh, const QString& local, quint8 callType,
                                      const SdpSession& offer, const QByteArray& target)
{
    const QString user = CallerUserPart(local);
    const QString contact = !user.isEmpty()
        ? QStringLiteral("%1:%2@%3:%4")
              .arg(point->Scheme(), user, point->Address().toString(), QString::number(point->Port()))
        : OnePass(QStringLiteral("%1:%2:%3"), point->Scheme(), point->Address().toString(), point->Port());
    QString subject;
    QString priority;
    if (callType != 255)
        CallTypeHeaders(callType, subject, priority);
    const QByteArray sdp = offer.Print();
    const QByteArray contactBytes = contact.toUtf8();
    const QByteArray subjectBytes = subject.toLatin1();
    const QByteArray priorityBytes = priority.toLatin1();
    const QByteArray wg67 = Wg67Line();
    nua_invite(nh, TAG_IF(!target.isEmpty(), NUTAG_URL(target.constData())),
               SIPTAG_CONTACT_STR(contactBytes.constData()), SIPTAG_CONTENT_TYPE_STR(SdpType),
               SIPTAG_PAYLOAD_STR(sdp.constData()),
               TAG_IF(!subject.isEmpty(), SIPTAG_SUBJECT_STR(subjectBytes.constData())),
               TAG_IF(!priority.isEmpty(), SIPTAG_PRIORITY_STR(priorityBytes.constData())),
               SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
}

// Places an outgoing call. The steps run from what costs nothing to what must be undone:
// transport, handle, port, session. A null result therefore leaves neither a handle nor a reserved
// port behind. After the session is made it owns both, and ForgetSession is where they are let go.
CPJSIPSession* CPJSIPWrapper::InitiateSession(const QString& caller, const QString& called, quint8 callType,
                                              quint8 radioType, const QString& fid, const TolvanMediaParams* tolvan,
                                              CSIPMediaSlot* slot, const QString& pointName)
{
    cpjsiptransport* point = FindTransportByName(pointName);
    if (!point || !m_communicator || !point->Stack())
        return nullptr;
    QByteArray localUri;
    QByteArray remoteUri;
    nua_handle_s* nh = CreateCallHandle(point, caller, called, "session", localUri, remoteUri);
    if (!nh)
        return nullptr;
    SdpSession offer;
    QString mediaAddress;
    const quint16 port = ReserveOffer(point, nh, CallOffer{callType, radioType, fid, tolvan}, "session", localUri,
                                      remoteUri, offer, mediaAddress);
    // ReserveOffer has destroyed the handle in this case, so returning is enough.
    if (port == 0)
        return nullptr;

    auto* session = new CPJSIPSession(this, nh, false);
    m_liveSessions.append(session);
    session->SetSlot(slot);
    // The complete URIs are kept and not the texts passed in: AnswerCallChallenge later finds the
    // account by callerText and uses calledText as the destination as long as the call was not
    // redirected.
    session->calledText = QString::fromUtf8(remoteUri);
    session->callerText = QString::fromUtf8(localUri);
    session->mediaPort = port;
    session->mediaAddress = QHostAddress(mediaAddress);
    session->pointName = pointName;
    session->callType = callType;
    session->fid = fid;
    session->radioType = radioType;
    if (tolvan) {
        session->tolvanOfferUserId = tolvan->offerUserId;
        session->tolvanOfferP1Port = tolvan->offerP1Port;
        session->tolvanOfferAcpPort = tolvan->offerAcpPort;
    }
    session->localSdp = offer;
    session->hasLocalSdp = true;
    session->auth.registrar = AccountRegistrar(session->callerText);
    // The handle is entered before the INVITE is sent, so the session can already be found by it
    // when the first answer arrives.
    m_calls.insert(nh, session);
    SendInitialInvite(point, nh, caller, callType, offer);
    return session;
}

// Turns a new INVITE into a session and offers it to the communicator. The request ends in one of
// two ways: a session in m_calls owns nh, or refuse has answered and destroyed it. The checks go
// from the message itself to the SDP, the transport and the port, and each refusal has to undo
// what was set up before it.
void CPJSIPWrapper::OnIncomingInvite(cpjsiptransport* transport, nua_handle_s* nh, const sip_s* sip)
{
    if (!nh)
        return;
    nua_t* nua = transport ? transport->Stack() : nullptr;
    const QByteArray wg67 = Wg67Line();
    // Answers finally and gives up the handle, so it must be the last use of nh on its path. The
    // SIP_... macros passed to it expand to a status and its phrase, which together fill both
    // parameters.
    auto refuse = [&](int status, const char* phrase) {
        nua_respond(nh, status, phrase, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        nua_handle_destroy(nh);
    };
    if (!m_communicator || !sip) {
        refuse(SIP_500_INTERNAL_SERVER_ERROR);
        return;
    }
    // Only an offer with PCMA audio makes a call; peers read 488 as "no common media".
    SdpSession offer;
    QString remoteAddress;
    quint16 remotePort = 0;
    QString service;
    quint8 radioType = 2;
    QString fid;
    if (!ParseSdpBody(sip, offer) || !SipSdp::MatchRemoteMedia(offer, remoteAddress, remotePort, service, radioType, fid)) {
        refuse(SIP_488_NOT_ACCEPTABLE);
        return;
    }

    quint8 callType = 0;
    bool present = false;
    ParseCallTypeHeaders(sip->sip_subject ? QString::fromLatin1(sip->sip_subject->g_value) : QString(),
                         sip->sip_priority ? QString::fromLatin1(sip->sip_priority->g_value) : QString(), callType,
                         present);
    TolvanMediaParams tolvan;
    // The low three bits of callType select the kind of call: 7 brings in the TOLVAN media here, 5
    // the radio parameters further down. They mean something only when present is set.
    if (present && (callType & 7) == 7) {
        SipSdp::ParseTolvanOfferMedia(offer, tolvan);
        qInfo().noquote() << QStringLiteral("DEBUG[tolvan]: Incoming call {user_id=%1,p1_port=%2,acp_port=%3} - receive")
                                 .arg(tolvan.offerUserId).arg(tolvan.offerP1Port).arg(tolvan.offerAcpPort);
    }
    // The service is added above the low bits, in steps of 32. A call type of 5 with "duplex"
    // becomes 5 + 64 = 69, and 69 & 7 is still 5, so the tests on the kind keep working. A known
    // service also makes the call type count as present when the headers gave none.
    if (!service.isEmpty()) {
        if (service == QLatin1String("simplex")) {
            callType += 32;
            present = true;
        } else if (service == QLatin1String("duplex")) {
            callType += 64;
            present = true;
        } else if (service == QLatin1String("limited")) {
            callType += 96;
            present = true;
        }
    }
    if (!transport) {
        refuse(SIP_500_INTERNAL_SERVER_ERROR);
        return;
    }

    QString mediaAddress = transport->mediaAddress;
    quint16 first = 0;
    quint16 last = 0;
    ParseMediaRange(transport->mediaPorts, first, last);
    const quint16 port = m_communicator->ReserveMediaPortInRange(mediaAddress, first, last);
    // The session starts without the handle. Detach does nothing while invite is null, so the
    // session can be deleted on failure and refuse can still answer on nh. The port may be 0 at
    // this point; that is tested together with building the answer.
    auto* session = new CPJSIPSession(this, nullptr, true);
    m_liveSessions.append(session);
    session->mediaPort = port;
    session->mediaAddress = QHostAddress(mediaAddress);

    // The far end's requests of the call come from where its INVITE came from (the gate counts
    // them before those of others naming the call).
    msg_t* request = nua ? nua_current_request(nua) : nullptr;
    const su_addrinfo_t* from = request ? msg_addrinfo(request) : nullptr;
    if (from && from->ai_addr)
        session->farEnd = QHostAddress(from->ai_addr);
    // The received parameter of the Via, where there is one, is the address the request really
    // came from and goes before the host the sender wrote. A host that is a name and not an
    // address leaves source a null address.
    QHostAddress source;
    if (sip->sip_via && sip->sip_via->v_host)
        source = QHostAddress(QString::fromLatin1(sip->sip_via->v_received ? sip->sip_via->v_received
                                                                             : sip->sip_via->v_host));
    bool admitted = false;
    // The session is passed along because ForgetSession later takes it out again with Leave. A
    // rejection does not end the call here: the answer is built all the same, and only the copying
    // of the TOLVAN values into the session is left out.
    if (tolvan.offerP1Port != 0) {
        admitted = m_tolvan->Admit(source, tolvan, session) != nullptr;
        qInfo().noquote() << QStringLiteral("DEBUG[tolvan]: Incoming call {user_id=%1,p1_srv_port=%2,session_ref=%3} - %4")
                                 .arg(tolvan.answerUserId).arg(tolvan.answerPort).arg(tolvan.answerReference,
                                      admitted ? QStringLiteral("accepted") : QStringLiteral("rejected"));
    }
    // Without a call type the SDP is built with 255, the same "none" as for outgoing calls, and
    // without TOLVAN values.
    SdpSession answer;
    if (port == 0
        || !SipSdp::BuildLocalSdp(session->mediaAddress, port, present ? callType : 255, radioType, fid, true,
                                  present ? &tolvan : nullptr, answer)) {
        delete session; // gives the port back
        refuse(SIP_480_TEMPORARILY_UNAVAILABLE);
        return;
    }

    QString caller = SipPartyText::Bounded(AddressWithParams(sip->sip_from, "caller"), "caller");
    bool fromRegistrar = false;
    const QString fromText = HeaderUriText(sip->sip_from);
    const int at = fromText.indexOf(QLatin1Char('@'));
    // Finds out whether the caller's domain is a server this position is registered with. Servers
    // are looked up with their port, so the default is added where the From has none: "100@pbx" is
    // looked up as "pbx:5060", while "100@pbx:5070" is used as it is.
    if (at >= 0 && m_registrations) {
        QString server = fromText.mid(at + 1);
        if (!server.contains(QLatin1Char(':')))
            server += QStringLiteral(":5060");
        fromRegistrar = m_registrations->FindByServer(server) != nullptr;
    }
    // The Request-URI first where it names another than the To: the To's parameters go as far as
    // the called text takes them behind it, each whole.
    QString calledPrefix;
    // With the Request-URI "sip:200@a" and the To text "sip:201@a" the called text begins
    // "sip:200@a|sip:201@a". If the Request-URI starts with the To text it would say nothing new
    // and is left out, as it is for calls from a registrar.
    if (!fromRegistrar && sip->sip_request) {
        const QString requestUri = QString::fromUtf8(UrlBytes(sip->sip_request->rq_url));
        const QString toText = HeaderUriText(sip->sip_to);
        if (!requestUri.isEmpty() && !requestUri.startsWith(toText))
            calledPrefix = requestUri + QLatin1Char('|');
    }
    const QString called = SipPartyText::Bounded(AddressWithParams(sip->sip_to, "called", calledPrefix), "called");
    qInfo().noquote() << QStringLiteral("DEBUG[invite]: Incoming call {called=%1,caller=%2} - receive").arg(called, caller);

    RadioSessionParams radio;
    // Works on the answer in place through a reference, so it has to be finished before the answer
    // is copied into session->localSdp; attributes added later would never be sent.
    if (present && (callType & 7) == 5) {
        SipSdp::ParseEd137RadioParams(offer, radio);
        SdpMedia& media = answer.media.first();
        media.AddAttribute(QStringLiteral("R2S-KeepAliveMultiplier"), QString::number(radio.r2sKeepAliveMultiplier));
        media.AddAttribute(QStringLiteral("R2S-KeepAlivePeriod"), QString::number(radio.r2sKeepAlivePeriod));
        // Calls to the same called text share one group of places. The first free place is taken,
        // and its index plus one is the ptt-id told to the far end: place 0 gives 1. With no place
        // free the call goes on without a ptt-id. The key and the index are stored in the session
        // because ForgetSession needs them to free the place.
        if (radioType & 2) {
            EngineNamespace::SharedRadioTableType& registry = m_communicator->StreamRegistry();
            auto group = registry.find(called);
            if (group == registry.end()) {
                EngineNamespace::SharedRadioGroup created;
                created.fid = fid;
                group = registry.insert(called, created);
            }
            for (int i = 0; i < int(group->places.size()); ++i) {
                if (group->places[size_t(i)].used)
                    continue;
                EngineNamespace::SharedRadioEntry& entry = group->places[size_t(i)];
                // Resets the entry first, so that nothing of the place's last user, such as its
                // sipSlotId, is carried over.
                entry = EngineNamespace::SharedRadioEntry();
                entry.used = true;
                entry.pttId = quint8(i + 1);
                session->pttGroupKey = called;
                session->pttPlace = i;
                media.AddAttribute(QStringLiteral("ptt-id"), QString::number(i + 1));
                radio.ptt_id = quint8(i + 1);
                radio.sharedRadio = 1;
                radio.sharedRadioKey = called;
                break;
            }
        }
        session->fid = fid;
        session->radioType = radioType;
    }

    // From here the session owns the handle, and deleting it would take the handle along. The
    // refusal at the end of this method therefore clears invite again before the delete.
    session->invite = nh;
    session->callerText = caller;
    session->calledText = called;
    session->pointName = transport->Name();
    session->remoteMediaPort = remotePort;
    session->remoteMediaAddress = QHostAddress(remoteAddress);
    session->remoteSdp = offer;
    session->hasRemoteSdp = true;
    session->localSdp = answer;
    session->hasLocalSdp = true;
    // Set by hand so that the call counts as unanswered at once: EndInviteSession answers it with
    // a refusal and not a BYE, and WatchProceeding includes it in its count.
    session->invState = InvIncoming;
    if (present) {
        session->callTypePresent = 1;
        session->callType = callType;
        session->radioParams = radio;
    }
    if (admitted) {
        session->tolvanOfferUserId = tolvan.offerUserId;
        session->tolvanOfferP1Port = tolvan.offerP1Port;
        session->tolvanOfferAcpPort = tolvan.offerAcpPort;
        session->tolvanAnswerPort = tolvan.answerPort;
        session->tolvanAnswerUserId = tolvan.answerUserId;
        session->tolvanAnswerReference = tolvan.answerReference;
        session->tolvanAnswerKind = tolvan.answerKind;
    }
    m_calls.insert(nh, session);
    // The call's dialog is up as the far end made it; nothing of it is answered in an account's name.
    session->auth.established = true;
    session->auth.KeepRetries(nh, QString());

    // The session has to be complete by now, as the communicator works with it from inside this
    // call. False means that no slot took it, and the caller is answered 480.
    if (m_communicator->OnIncomingCall(session)) {
        if (session->pttPlace >= 0 && session->slot) {
            // The group is looked up again by its key and not through the iterator used above,
            // which would not outlive a change of the table during OnIncomingCall. The slot number
            // can be entered only now that the call was accepted.
            auto group = m_communicator->StreamRegistry().find(session->pttGroupKey);
            if (group != m_communicator->StreamRegistry().end())
                group->places[size_t(session->pttPlace)].sipSlotId = session->slot->SlotId();
        }
        // The stack has already sent 100 Trying.
        StackLog(5, WrapperSender, QStringLiteral("Proccess SIP session [callerid=%1, calledid=%2] - Started [TRYING]")
                                       .arg(caller, called));
        return;
    }
    // The order matters: first the handle leaves m_calls, then the session lets go of it, then the
    // session is deleted. Only after that does refuse answer on the handle and destroy it.
    m_calls.remove(nh);
    session->invite = nullptr;
    delete session;
    refuse(SIP_480_TEMPORARILY_UNAVAILABLE);
    StackLog(5, WrapperSender, QStringLiteral("Proccess SIP session [callerid=%1, calledid=%2] - Stopped "
                                              "[SLOT PROCESSOR IS UNAVAILABLE]").arg(caller, called));
}

// Sorts the stack's events for one call. The state event drives StateStep; answers to requests of
// this side deal with challenges first; requests of the far end go to their own methods. Inside
// the dialog a challenge that cannot be answered is treated as a failure of that one request,
// except for BYE, after which the call has nothing left to wait for.
void CPJSIPWrapper::OnCallEvent(CPJSIPSession* session, nua_s* nua, int event, int status, const char* phrase, const sip_s* sip,
                                void* tags)
{
    switch (event) {
    case nua_i_state: {
        int callState = -1;
        tl_gets(static_cast<tagi_t*>(tags), NUTAG_CALLSTATE_REF(callState), TAG_END());
        // A redirect followed by FollowRedirect ends one INVITE and starts another on the same
        // handle. The flag swallows exactly one terminated state; the next one ends the call as
        // usual.
        if (callState == nua_callstate_terminated && session->auth.followingRedirect) {
            // The redirected INVITE's end: the call goes on with the one sent to the target.
            session->auth.followingRedirect = false;
            return;
        }
        // With byeSent unset this side has not asked for the end, so it is the stack that is
        // closing the call by itself.
        if (callState == nua_callstate_terminating && !session->byeSent) {
            OnStackEndsCall(session, status);
            return;
        }
        const int inv = InvStateFromCallState(callState);
        if (inv < 0)
            return;
        // Stored before StateStep, because what StateStep sets off may end the call, and
        // EndInviteSession picks refusal, CANCEL or BYE by this value.
        session->invState = inv;
        StateStep(session, inv, status);
        return;
    }
    case nua_r_invite: {
        // The stack follows a 302 by itself and tells so with "100 Redirected" and the 302.
        if (status == 100 && sip && sip->sip_status && sip->sip_status->st_status == 302 && sip->sip_contact) {
            OnRedirected(session, sip->sip_contact->m_url);
            return;
        }
        // Marks that the far end has reacted, which decides whether a call being ended still has
        // to be watched by ProcessDowning. The stack's own "100 Redirected" has returned above and
        // does not count.
        if (status >= 100)
            session->provisionalSeen = true;
        // A failed challenge ends the call only before it is established. For a re-INVITE, such as
        // one sent by SetMediaDirection, the call stays up as it was.
        if (status == 401 || status == 407) {
            if (!AnswerCallChallenge(session, session->invite, session->auth, session->calledText, session->callerText,
                                     "INVITE", sip)
                && !session->auth.established) {
                // No credential for the challenge, or it was refused again: the call cannot go on.
                ForceTerminate(session, quint8(q850ForSipCode(status)));
            }
            return;
        }
        // An answer other than a challenge closes the round, so the next request may answer a
        // challenge again. While the flag is set, a second challenge in a row is taken as a
        // refusal of the credential.
        if (status >= 200)
            session->auth.answered = false;
        if (status == 302
            && FollowRedirect(session, session->invite, session->auth, session->callerText, session->localSdp, sip))
            return;
        if (status >= 200 && status < 300) {
            session->auth.Note(sip, true);
            session->auth.KeepRetries(session->invite, session->auth.NextHop());
        }
        // Media can start with the SDP of a 180 or 183, before the call is answered. A 200 that
        // repeats the same SDP passes through here too and is recognised in OnMediaUpdate.
        if (status >= 180 && status < 300) {
            SdpSession answer;
            if (ParseSdpBody(sip, answer)) {
                session->remoteSdp = answer;
                session->hasRemoteSdp = true;
                OnMediaUpdate(session);
            }
        }
        return;
    }
    case nua_r_bye:
        // The stack ends the handle once its BYE is done; one it waits to authenticate ends here.
        if ((status == 401 || status == 407)
            && !AnswerCallChallenge(session, session->invite, session->auth, session->calledText, session->callerText,
                                    "BYE", sip))
            ForceTerminate(session, session->cause);
        return;
    case nua_i_invite:
        OnReoffer(session, nua, sip);
        return;
    case nua_i_cancel:
        OnCancelReceived(session, sip);
        return;
    case nua_i_info:
        OnInfoRequest(session, nua, sip);
        return;
    case nua_i_refer:
        OnReferRequest(session, nua, sip, tags);
        return;
    case nua_i_options:
    case nua_i_subscribe:
        // Answered as outside a call (OPTIONS), or as a dialog of no subscription (SUBSCRIBE).
        AnswerUnserved(nua, session->invite, event);
        return;
    case nua_r_refer:
        // A challenge that cannot be answered falls through and reaches the transfer as its final
        // answer, so the transfer learns that the REFER failed.
        if ((status == 401 || status == 407)
            && AnswerCallChallenge(session, session->invite, session->auth, session->calledText, session->callerText,
                                   "REFER", sip))
            return;
        if (status >= 200)
            session->auth.answered = false;
        if (session->sentTransfer)
            session->sentTransfer->OnReferAnswer(status, phrase);
        return;
    case nua_i_notify:
        if (session->sentTransfer)
            session->sentTransfer->OnReferNotify(sip);
        return;
    case nua_r_info:
        if ((status == 401 || status == 407)
            && AnswerCallChallenge(session, session->invite, session->auth, session->calledText, session->callerText,
                                   "INFO", sip))
            return;
        // Provisional answers leave auth.answered as it is. A challenge that was not answered gets
        // past this line and is logged as a failed INFO with its 401 or 407.
        if (status < 200)
            return;
        session->auth.answered = false;
        if (status < 300)
            StackLog(4, WrapperSender, QStringLiteral("Call session slot %1: sent INFO successfully").arg(Ref(session)));
        else
            StackLog(4, WrapperSender,
                     OnePass(QStringLiteral("Call session slot %1: Failed to send INFO: %2/%3"), Ref(session), status,
                             QString::fromLatin1(phrase ? phrase : "")));
        return;
    default:
        return;
    }
}

// Notes and reports the new target of an outgoing call. It is reached both when the stack follows
// the redirect and when FollowRedirect does. The stored target becomes the destination for
// challenges to the new INVITE, and StateStep reports it once more and clears it when the call is
// up.
void CPJSIPWrapper::OnRedirected(CPJSIPSession* session, const url_t* target)
{
    const QByteArray bytes = UrlBytes(target);
    const QString printed = !bytes.isEmpty() ? QString::fromUtf8(bytes) : QStringLiteral("--URI not printable--");
    StackLog(3, WrapperSender, QStringLiteral("Incoming call from slot %1 is redirecting to %2. ").arg(Ref(session), printed));
    QString text = printed;
    // A SIP target is cut down to user, host and port: "sip:200@gw:5070;transport=tcp" becomes
    // "sip:200@gw:5070". Targets of other schemes keep their printed form.
    if (target && target->url_scheme
        && (qstricmp(target->url_scheme, "sip") == 0 || qstricmp(target->url_scheme, "sips") == 0)) {
        const QString user = QString::fromUtf8(target->url_user ? target->url_user : "");
        const QString host = QString::fromUtf8(target->url_host ? target->url_host : "");
        text = target->url_port && *target->url_port
                   ? QStringLiteral("sip:%1@%2:%3").arg(user, host, QString::fromLatin1(target->url_port))
                   : QStringLiteral("sip:%1@%2").arg(user, host);
    }
    session->redirectTarget = text;
    ReportRefer(0, false, text, QString(), session);
}

QString CPJSIPWrapper::AccountRegistrar(const QString& local) const
{
    int count = 0;
    const COutgoingRegistration* account = m_registrations ? m_registrations->FindByUri(local, count) : nullptr;
    return account ? QString::fromLatin1(account->RegistrarUri()) : QString();
}

// True means that the request goes out again with a credential and the caller only has to wait for
// the next answer. False means that it has failed, and each caller decides what that does to the
// call. The handle and auth are passed separately from the session because a transfer call has its
// own.
bool CPJSIPWrapper::AnswerCallChallenge(CPJSIPSession* session, nua_handle_s* nh, SipDialogAuth& auth,
                                        const QString& called, const QString& local, const char* method,
                                        const sip_s* sip)
{
    // The call's own identity names the account; an incoming call carries the far end's. A
    // transfer call is placed by this position also when the call it replaces came in.
    const bool placedHere = !session->incoming || (nh && nh == session->secondaryInvite);
    int count = 0;
    COutgoingRegistration* account = m_registrations && placedHere ? m_registrations->FindByUri(local, count) : nullptr;
    // The first INVITE goes where it was sent (or redirected); later requests within the dialog.
    const QString destination = auth.established ? auth.NextHop()
                                                 : (session->redirectTarget.isEmpty() ? called : session->redirectTarget);
    if (account) {
        QString refusal = QStringLiteral("the answer to the account's earlier one was refused");
        // The account is asked only if it has not answered since the last final answer; otherwise
        // a wrong password would go round between both ends without end. In that case the text set
        // above stays as the reason in the log. holdsCredential is what later makes FollowRedirect
        // responsible for redirects.
        if (!auth.answered && account->AnswerRequestChallenge(nh, sip, destination, refusal)) {
            auth.answered = true;
            auth.holdsCredential = true;
            auth.registrar = QString::fromLatin1(account->RegistrarUri());
            // Where the first INVITE goes next (a redirect) is not known yet.
            auth.KeepRetries(nh, auth.established ? destination : QString());
            return true;
        }
        StackLog(1, WrapperSender, QStringLiteral("Challenge to the %1 of the call to %2 not answered: %3")
                                       .arg(QLatin1String(method), destination, refusal));
    }
    // A request within the dialog waits for a credential: it is given none and fails, the call
    // stays as it was.
    if (auth.established && nh)
        nua_authenticate(nh, TAG_END());
    return false;
}

// Returns true if a new INVITE is on its way to the target. On false nothing was sent, and the
// terminated state of the redirected INVITE ends the call in the normal way, since
// followingRedirect is not set.
bool CPJSIPWrapper::FollowRedirect(CPJSIPSession* session, nua_handle_s* nh, SipDialogAuth& auth, const QString& local,
                                   const SdpSession& offer, const sip_s* sip)
{
    // Once an account answered on the handle the stack follows no redirect: it would carry the
    // answer's digest to the new target. The call follows it here, without the credential.
    if (!auth.holdsCredential || auth.established || !sip || !sip->sip_contact || !nh)
        return false;
    // Bounds the chain, so that two servers redirecting to each other cannot keep the call going
    // in circles.
    if (auth.redirectsFollowed >= MaxRedirectsFollowed) {
        StackLog(1, WrapperSender, OnePass(QStringLiteral("Redirect of the call from slot %1 not followed: %2 redirects "
                                                          "followed already"),
                                           Ref(session), auth.redirectsFollowed));
        return false;
    }
    const url_t* target = sip->sip_contact->m_url;
    cpjsiptransport* point = FindTransportByName(session->pointName);
    // The target's address only: headers in a Contact URI would go into the new INVITE.
    url_t address = target ? *target : url_t();
    // This is a copy of the URL structure, so the received message keeps its headers. The strings
    // in it still belong to that message, which is why the address is printed to bytes at once.
    address.url_headers = nullptr;
    const QByteArray printed = target ? UrlBytes(&address) : QByteArray();
    // printed is empty when target is null, so the tests behind it may use target without checking
    // it again.
    if (!point || printed.isEmpty() || !target->url_scheme
        || (qstricmp(target->url_scheme, "sip") != 0 && qstricmp(target->url_scheme, "sips") != 0))
        return false;
    // This comes first because it sets redirectTarget, which KeepRetries uses below. The answered
    // flag is cleared so that the new target may challenge once more, and followingRedirect has to
    // be set before the old INVITE reports its end.
    OnRedirected(session, target);
    ++auth.redirectsFollowed;
    auth.answered = false;
    auth.followingRedirect = true;
    auth.KeepRetries(nh, session->redirectTarget);
    SendInitialInvite(point, nh, local, session->callType, offer, printed);
    return true;
}

// Moves the session along with the INVITE's state. Down is always let through. While the call is
// Downing other states are ignored, except that an Up needs a BYE. Outside of that a change is
// stored, logged and passed to the communicator, and a repeated state does nothing.
void CPJSIPWrapper::StateStep(CPJSIPSession* session, int invState, int status)
{
    StackLog(5, WrapperSender, QStringLiteral("Proccess SIP session [callerid=%1, calledid=%2, inv=%3, tsx=%4, slot=%5] "
                                              "- STATUS")
                                   .arg(session->callerText, session->calledText, invStateName(invState),
                                        QString::number(status), Ref(session)));
    const int newState = sessionStateFromInvState(invState, session->incoming != 0);
    // The session lives on with the second handle, so the communicator is told nothing. The port
    // is set to 0 after its release, or ForgetSession would release it again. Afterwards invite
    // and secondaryInvite are equal, so the next Down fails this test and really ends the call.
    if (newState == CPJSIPSession::Down && session->secondaryInvite && session->secondaryInvite != session->invite) {
        // The first call went while its transfer call is set up: the transfer call takes its place.
        if (m_communicator && session->mediaPort != 0)
            m_communicator->ReleaseMediaPort(session->mediaAddress.toString(), session->mediaPort);
        session->mediaPort = 0;
        Detach(session);
        session->invite = session->secondaryInvite;
        return;
    }
    if (newState == CPJSIPSession::Down || session->state != CPJSIPSession::Downing) {
        if (newState == session->state)
            return;
        const int previous = session->state;
        session->SetState(newState);
        StackLog(3, WrapperSender, QStringLiteral("SESSION STATUS CHANGED [slot=%1, status=%2] - OK")
                                       .arg(Ref(session), CPJSIPSession::StateText(newState)));
        quint8 cause = session->cause;
        // A call that was already Downing keeps the cause chosen when its end began. Otherwise the
        // cause comes from the SIP status, with 500 standing in where the INVITE did not end as
        // disconnected. The handle and the list entry are gone before the communicator hears of
        // it, so it finds nothing left to end.
        if (newState == CPJSIPSession::Down) {
            if (previous != CPJSIPSession::Downing)
                cause = quint8(q850ForSipCode(invState == InvDisconnected ? status : 500));
            session->cause = cause;
            Detach(session);
            RemoveFromDowning(session);
            EndSentTransfers(session);
        }
        if (m_communicator)
            m_communicator->OnSessionStateChanged(session, cause);
        // Cleared with the report, so a redirect is reported as completed once. From here on the
        // destination of requests comes from the dialog.
        if (newState == CPJSIPSession::Up && !session->redirectTarget.isEmpty()) {
            ReportRefer(2, false, session->redirectTarget, QString(), session);
            session->redirectTarget.clear();
        }
        return;
    }
    if (newState != CPJSIPSession::Up)
        return;
    // An answer that crossed our CANCEL: the stack acknowledged it, and the call is ended with BYE.
    if (!session->byeSent && session->invite) {
        // Set along with the BYE, so that the terminating state that follows is not taken by
        // OnCallEvent for the stack ending the call by itself.
        session->byeSent = true;
        const QByteArray wg67 = Wg67Line();
        nua_bye(session->invite, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    }
    if (!session->inDowningList) {
        session->inDowningList = true;
        m_downing.append(session);
    }
    StackLog(5, WrapperSender,
             OnePass(QStringLiteral("Proccess Downing [slot=%1, count=%2] - WAIT"), Ref(session), m_downing.size()));
}

// Takes a Reason value apart: "Q.850;cause=26;text=busy" gives the protocol "Q.850", the cause 26
// and the text "busy". Quotes around the text are kept. The result is true only if a cause was
// read as a number; on false the output values may have been changed and must not be used.
bool CPJSIPWrapper::ParseCancelReason(const QString& value, QString& protocol, int& cause, QString& text)
{
    const QString whole = value.section(QChar(0), 0, 0);
    const QStringList parts = whole.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return false;
    protocol = parts.first().trimmed();
    bool valid = false;
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const int c = part.indexOf(QLatin1String("cause="));
        if (c >= 0)
            cause = int(part.mid(c + 6).trimmed().toUInt(&valid, 10));
        const int t = part.indexOf(QLatin1String("text="));
        if (t >= 0)
            text = part.mid(t + 5).trimmed();
    }
    return valid;
}

// Only prepares the end: the state becomes Downing with its cause, and the stack's terminated
// state later brings StateStep to Down, which keeps that cause. A call already Downing is left
// alone, so a CANCEL that crosses our own ending does not replace its cause.
void CPJSIPWrapper::OnCancelReceived(CPJSIPSession* session, const sip_s* sip)
{
    if (session->state == CPJSIPSession::Down || session->state == CPJSIPSession::Downing)
        return;
    session->SetState(CPJSIPSession::Downing);
    int cause = 16;
    if (sip && sip->sip_reason) {
        QString protocol;
        QString text;
        int read = 0;
        if (ParseCancelReason(QString::fromUtf8(HeaderFieldBytes(sip->sip_reason)), protocol, read, text)) {
            StackLog(1, WrapperSender,
                     OnePass(QStringLiteral("Detected CANCEL with extended reason (format=%1, code=%2, text=%3)"),
                             protocol, read, text));
            // Only a Q.850 cause is on the scale of session->cause. A reason "SIP;cause=200" is
            // logged, but the cause stays 16.
            if (protocol == QLatin1String("Q.850"))
                cause = read;
        }
    }
    session->cause = quint8(cause);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, session->cause);
}

// Chooses the message that ends the call by its INVITE state: a final answer with the given code
// for an unanswered incoming call, CANCEL for an unanswered outgoing one, BYE for the rest. The
// code is used only for the refusal. False means that there is nothing to send, and
// DeactivateSession then ends the session itself.
bool CPJSIPWrapper::EndInviteSession(CPJSIPSession* session, int code)
{
    nua_handle_s* nh = session->invite;
    if (!nh || session->invState == InvDisconnected)
        return false;
    const QByteArray wg67 = Wg67Line();
    switch (session->invState) {
    case InvIncoming:
    case InvEarly:
        if (session->incoming) {
            // The refusal's cause travels with it (an overloaded position answers 503 with
            // cause 42), so that the caller can tell congestion from a busy line.
            const QByteArray reason = session->cause != 0 ? QByteArray("Q.850;cause=") + QByteArray::number(session->cause)
                                                          : QByteArray();
            nua_respond(nh, code, sip_status_phrase(code), SIPTAG_HEADER_STR(wg67.constData()),
                        TAG_IF(!reason.isEmpty(), SIPTAG_REASON_STR(reason.constData())), TAG_END());
            break;
        }
        Q_FALLTHROUGH();
    case InvNull:
    case InvCalling:
        // The CANCEL is handed to the stack either way. If it has to wait for a first answer,
        // DeactivateSession also puts the call on the downing list, so that the wait has an end.
        if (!session->provisionalSeen)
            StackLog(3, WrapperSender, QStringLiteral("Deactivate session [inv %1]: WAIT PROVISION").arg(quintptr(nh)));
        nua_cancel(nh, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        break;
    default:
        session->byeSent = true;
        nua_bye(nh, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        break;
    }
    return true;
}

// Starts ending a call from this side and returns before the far end has confirmed it. False means
// that there was nothing to end: no handle, or a call already down, going down or destroyed. Such
// a call keeps the cause it has.
bool CPJSIPWrapper::DeactivateSession(CPJSIPSession* session, quint8 cause)
{
    // A call still in state 0 (its INVITE on its way) is ended too: it would ring on otherwise.
    if (!session || !session->invite || session->state == CPJSIPSession::Down
        || session->state == CPJSIPSession::Downing || session->state == CPJSIPSession::Destroyed)
        return false;
    if (session->secondaryInvite) {
        // The transfer call is abandoned before the call ends.
        EndReceivedTransfer(session, 487);
        DropSecondaryInvite(session, true);
        // If the transfer call had already taken the place of the first one, dropping it can leave
        // the session without a handle; the call has then ended and nothing more is sent.
        if (!session->invite)
            return true;
    }
    // Cause and state are set before anything is sent, because StateStep keeps the stored cause
    // only if it finds the call Downing.
    session->cause = cause;
    session->SetState(CPJSIPSession::Downing);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, cause);
    if (!EndInviteSession(session, sipCodeForQ850(cause))) {
        ForceTerminate(session, cause);
        return true;
    }
    // Until the first answer the stack cannot end the INVITE; the timer gives it a while.
    if (!session->incoming && !session->provisionalSeen && !session->inDowningList) {
        session->inDowningList = true;
        m_downing.append(session);
    }
    return true;
}

void CPJSIPWrapper::EndSentTransfers(CPJSIPSession* session)
{
    // The transfers a call asked for end with it.
    if (m_subscriptions)
        m_subscriptions->RemoveForSession(session);
    session->sentTransfer = nullptr;
}

// Brings a call to Down without waiting for the stack. The cleaning up is done in any case, but a
// session already Down is not reported to the communicator a second time.
void CPJSIPWrapper::ForceTerminate(CPJSIPSession* session, quint8 cause)
{
    Detach(session);
    RemoveFromDowning(session);
    EndSentTransfers(session);
    if (session->state == CPJSIPSession::Down)
        return;
    session->cause = cause;
    session->SetState(CPJSIPSession::Down);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, cause);
}

// Parts the session from its handle. Calling it again does no harm, as invite is null by then. The
// media port stays with the session until ForgetSession releases it.
void CPJSIPWrapper::Detach(CPJSIPSession* session)
{
    if (!session->invite)
        return;
    m_calls.remove(session->invite);
    // Destroying the handle ends whatever the stack still holds of the call.
    nua_handle_destroy(session->invite);
    session->invite = nullptr;
}

// inDowningList mirrors membership in m_downing and keeps a session from being entered twice, so
// the list and the flag must change together.
void CPJSIPWrapper::RemoveFromDowning(CPJSIPSession* session)
{
    if (session->inDowningList) {
        m_downing.removeAll(session);
        session->inDowningList = false;
    }
}

// The timer's pass over calls that are being ended. It sends a BYE that became possible late and
// forces the end of calls whose far end never reacted. Entries leave the list when their handle is
// gone or when their end is reported.
void CPJSIPWrapper::ProcessDowning()
{
    // Goes backwards because entries are removed on the way: taking out index 2 of three leaves 1
    // and 0 where they were. The upper bound is tested as well, since ForceTerminate reaches the
    // communicator and more than one entry may be gone afterwards.
    for (int i = m_downing.size() - 1; i >= 0 && i < m_downing.size(); --i) {
        CPJSIPSession* session = m_downing.at(i);
        if (!session->invite) {
            RemoveFromDowning(session);
            continue;
        }
        // The far end has reacted, so the stack can finish the call itself and no timeout applies.
        // Only a call that came up without a BYE gets one; EndInviteSession sets byeSent, so the
        // next pass does not send another.
        if (session->provisionalSeen || session->incoming || session->invState > InvCalling) {
            if (sessionStateFromInvState(session->invState, session->incoming) == CPJSIPSession::Up
                && !session->byeSent) {
                StackLog(3, WrapperSender, QStringLiteral("Timer <Decativate> session slot %1 - TRY").arg(Ref(session)));
                EndInviteSession(session, sipCodeForQ850(session->cause));
            }
            continue;
        }
        // Still without any answer: the call gets DowningWaitMs from its change to Downing before
        // it is ended by force.
        if (session->state == CPJSIPSession::Downing && session->clock.elapsed() - session->stateTime < DowningWaitMs) {
            StackLog(5, WrapperSender,
                     QStringLiteral("Timer <processDowning> session slot %1 - wait provision timeout").arg(Ref(session)));
            continue;
        }
        StackLog(3, WrapperSender, QStringLiteral("Timer <processDowning> session slot %1 - FORCE TERMINATE").arg(Ref(session)));
        ForceTerminate(session, session->cause);
    }
}

// Frees the channel while the stack is still busy with the handle. The handle goes to m_retired
// and is not destroyed as in Detach, which would cut off the stack's BYE. It leaves m_calls at
// once, so its remaining events no longer belong to this session.
void CPJSIPWrapper::OnStackEndsCall(CPJSIPSession* session, int status)
{
    if (session->state == CPJSIPSession::Down || !session->invite)
        return;
    // Our answer was never acknowledged (or a refresh failed): the stack sends its BYE on the
    // handle, which goes once that is done, and the channel is free at once.
    StackLog(3, WrapperSender,
             OnePass(QStringLiteral("SESSION ENDED BY STACK [slot=%1, status=%2]"), Ref(session), status));
    nua_handle_s* nh = session->invite;
    m_calls.remove(nh);
    m_retired.append(nh);
    session->invite = nullptr;
    RemoveFromDowning(session);
    EndSentTransfers(session);
    if (session->state != CPJSIPSession::Downing)
        session->cause = 102; // recovery on timer expiry
    session->SetState(CPJSIPSession::Down);
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, session->cause);
}

void CPJSIPWrapper::EndLongRinging()
{
    if (!m_transports)
        return;
    // Walks a copy, because ending a call reaches the communicator and m_liveSessions may change
    // meanwhile.
    const QList<CPJSIPSession*> sessions = m_liveSessions;
    for (CPJSIPSession* session : sessions) {
        if (!session->incoming || !session->invite
            || (session->state != CPJSIPSession::Incoming && session->state != CPJSIPSession::IncomingFree))
            continue;
        // The limit belongs to the SIP point the call came in on. If that point is not found any
        // more the default applies, so the call does not ring without end.
        const cpjsiptransport* point = m_transports->FindPoint(session->pointName);
        const int limit = point ? point->ringingLimitMs : cpjsiptransport::DefaultRingingLimitMs;
        if (session->clock.elapsed() < limit)
            continue;
        StackLog(3, WrapperSender,
                 OnePass(QStringLiteral("RINGING LIMIT [slot=%1, limit=%2 s] - END CALL"), Ref(session), limit / 1000));
        // 19 "no answer from user": answered 480.
        DeactivateSession(session, 19);
    }
}

// Counts the unanswered incoming calls of each SIP point and raises or clears its alarm. The alarm
// starts at ProceedingAlarmAt and ends only at ProceedingClearAt or below; between the two it
// stays as it is, so a count swinging around one limit does not make it flicker.
void CPJSIPWrapper::WatchProceeding()
{
    if (!m_transports)
        return;
    // Every request but an INVITE is answered as it comes: what waits for its final answer is an
    // incoming call not yet answered (or one the stack has not handed over yet, for a moment).
    QHash<QString, int> waiting;
    for (const CPJSIPSession* session : qAsConst(m_liveSessions)) {
        if (session->incoming && session->invite && (session->invState == InvIncoming || session->invState == InvEarly))
            ++waiting[session->pointName];
    }
    bool changed = false;
    QStringList raised;
    for (cpjsiptransport* point : m_transports->Transports()) {
        const int count = waiting.value(point->Name());
        const QString figures = OnePass(QStringLiteral("SIP point %1 holds %2 requests waiting for their final answer, "
                                                       "of the %3 its stack takes"),
                                        point->Name(), count, int(cpjsiptransport::MaxProceeding));
        if (!point->proceedingAlarm && count >= cpjsiptransport::ProceedingAlarmAt) {
            point->proceedingAlarm = true;
            // The text is fixed when the alarm is raised and keeps the count of that moment, also
            // when it is reported again because of another point.
            point->proceedingAlarmText =
                QStringLiteral("out of resources: %1; past them it answers every new INVITE 503").arg(figures);
            changed = true;
            StackLog(0, WrapperSender, QStringLiteral("ALARM: ") + point->proceedingAlarmText);
        } else if (point->proceedingAlarm && count <= cpjsiptransport::ProceedingClearAt) {
            point->proceedingAlarm = false;
            changed = true;
            StackLog(0, WrapperSender, QStringLiteral("ALARM CLEARED: %1").arg(figures));
        }
        if (point->proceedingAlarm)
            raised << point->proceedingAlarmText;
    }
    // Raised and cleared as the mixer's and the P1 listener's are (the monitoring's alarm variable).
    if (changed && m_communicator)
        m_communicator->OnResourceAlarm(raised.join(QStringLiteral("; ")));
}

// Gives back what a session holds: transfers, handles, its list entries, the TOLVAN place, media
// ports and the shared radio place. No pointer to the session may stay in the wrapper's lists
// after this, as they do not own it.
void CPJSIPWrapper::ForgetSession(CPJSIPSession* session)
{
    if (m_subscriptions)
        m_subscriptions->RemoveForSession(session);
    session->sentTransfer = nullptr;
    EndReceivedTransfer(session, 487);
    if (m_incoming)
        m_incoming->ForgetSession(session);
    // If the transfer call has become the main one, both members name the same handle; it is then
    // left to Detach below, so that it is destroyed only once.
    if (session->secondaryInvite && session->secondaryInvite != session->invite) {
        m_calls.remove(session->secondaryInvite);
        nua_handle_destroy(session->secondaryInvite);
    }
    // Also when the transfer call has taken the place of the call it replaces: its port is
    // still the secondary one until it is answered.
    if (m_communicator && session->secondaryMediaPort != 0 && session->secondaryMediaPort != session->mediaPort)
        m_communicator->ReleaseMediaPort(session->mediaAddress.toString(), session->secondaryMediaPort);
    session->secondaryInvite = nullptr;
    session->secondaryMediaPort = 0;
    m_liveSessions.removeAll(session);
    RemoveFromDowning(session);
    Detach(session);
    m_tolvan->Leave(session);
    if (m_communicator && session->mediaPort != 0)
        m_communicator->ReleaseMediaPort(session->mediaAddress.toString(), session->mediaPort);
    if (m_communicator && session->pttPlace >= 0) {
        auto group = m_communicator->StreamRegistry().find(session->pttGroupKey);
        // An empty entry has used unset, which makes the place free for the next incoming call to
        // the same called text.
        if (group != m_communicator->StreamRegistry().end())
            group->places[size_t(session->pttPlace)] = EngineNamespace::SharedRadioEntry();
    }
}

// Answers an INVITE with the session's current local SDP, so changes to localSdp must be stored
// before the call. nua is given when a request is being answered from within its own event, and is
// null when the call is answered later. False means that nothing was sent, and the request still
// needs an answer.
bool CPJSIPWrapper::SendSdp(CPJSIPSession* session, int status, const char* phrase, nua_s* nua)
{
    if (!session->invite || !session->hasLocalSdp)
        return false;
    const QByteArray sdp = session->localSdp.Print();
    if (sdp.isEmpty())
        return false;
    const QByteArray wg67 = Wg67Line();
    nua_respond(session->invite, status, phrase, TAG_IF(nua, NUTAG_WITH_THIS(nua)), SIPTAG_CONTENT_TYPE_STR(SdpType),
                SIPTAG_PAYLOAD_STR(sdp.constData()), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    return true;
}

bool CPJSIPWrapper::SendRinging(CPJSIPSession* session)
{
    if (!session || !session->invite || !session->incoming)
        return false;
    const QByteArray wg67 = Wg67Line();
    nua_respond(session->invite, SIP_180_RINGING, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    return true;
}

// Answers an incoming call with 183 if early is set, otherwise with 200. Both send the same
// localSdp, so a 200 after a 183 repeats the exchange and OnMediaUpdate starts nothing twice.
bool CPJSIPWrapper::AnswerCall(CPJSIPSession* session, bool early)
{
    if (!session || !session->invite || !session->incoming)
        return false;
    if (session->localSdp.media.size() > 1) {
        for (SdpMedia& m : session->localSdp.media) {
            if (m.type != QLatin1String("application") || m.formats.value(0) != QLatin1String("TOLVAN")
                || m.transport.compare(QLatin1String("P1"), Qt::CaseInsensitive) != 0)
                continue;
            // The reference is added at the first answer only. With mixerId2 = 7 and mixerId1 = 3
            // it reads "7~3"; a later 200 finds the attribute and sends the same reference as the
            // 183 did.
            if (m.Attribute(QStringLiteral("TOLVAN~ref")).isNull()) {
                session->tolvanAnswerReference = QStringLiteral("%1~%2").arg(session->mixerId2).arg(session->mixerId1);
                m.AddAttribute(QStringLiteral("TOLVAN~ref"), session->tolvanAnswerReference);
            }
            break;
        }
    }
    const bool sent = early ? SendSdp(session, SIP_183_SESSION_PROGRESS) : SendSdp(session, SIP_200_OK);
    if (sent)
        OnMediaUpdate(session);
    return sent;
}

// Answers a re-INVITE, for example one that holds or resumes the call. An offer without usable
// audio gets 488 and leaves the stored SDP alone, so the call goes on with the media it had.
void CPJSIPWrapper::OnReoffer(CPJSIPSession* session, nua_s* nua, const sip_s* sip)
{
    // A re-INVITE of the far end names the Contact its dialog's requests go to from now on.
    session->auth.Note(sip, false);
    session->auth.KeepRetries(session->invite, session->auth.NextHop());
    SdpSession offer;
    QString address;
    quint16 port = 0;
    QString service;
    quint8 mode = 0;
    QString fid;
    const QByteArray wg67 = Wg67Line();
    if (!ParseSdpBody(sip, offer) || !SipSdp::MatchRemoteMedia(offer, address, port, service, mode, fid)) {
        nua_respond(session->invite, SIP_488_NOT_ACCEPTABLE, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()),
                    TAG_END());
        return;
    }
    // The answer starts as a copy of the current local SDP, so port and address stay as they were
    // and the comparison below shows whether the offer changed anything.
    SdpSession answer = session->localSdp;
    SipSdp::AnswerReoffer(offer, answer);
    // A changed answer must carry a new origin version, or the far end may keep the old one.
    if (answer.Print() != session->localSdp.Print())
        ++answer.version;
    session->localSdp = answer;
    session->remoteSdp = offer;
    session->hasRemoteSdp = true;
    if (SendSdp(session, SIP_200_OK, nua))
        OnMediaUpdate(session);
    else
        nua_respond(session->invite, SIP_500_INTERNAL_SERVER_ERROR, NUTAG_WITH_THIS(nua),
                    SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
}

// Holds or resumes a call with a re-INVITE of this side. True also covers the case where the
// direction is already the wanted one and nothing is sent. The new direction takes effect when the
// far end's answer reaches OnMediaUpdate.
bool CPJSIPWrapper::SetMediaDirection(CPJSIPSession* session, int direction)
{
    if (!session || !session->invite
        || sessionStateFromInvState(session->invState, session->incoming) != CPJSIPSession::Up)
        return false;
    if (!session->hasLocalSdp || session->localSdp.media.isEmpty())
        return false;
    if (direction == SipSdp::MediaDirection(session->localSdp))
        return true;
    SdpSession sdp = session->localSdp;
    // The far end recognises a changed description by its higher origin version; with the old
    // number it may ignore the new direction.
    ++sdp.version;
    SipSdp::SetDirection(sdp, direction, session->mediaAddress.toString());
    session->localSdp = sdp;
    const QByteArray body = sdp.Print();
    const QByteArray wg67 = Wg67Line();
    nua_invite(session->invite, SIPTAG_CONTENT_TYPE_STR(SdpType), SIPTAG_PAYLOAD_STR(body.constData()),
               SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    // The low two bits set to 1 mark a hold asked for by this side. OnMediaUpdate needs the mark
    // to tell it from a hold of the far end. The bits above them hold the direction and are left
    // for OnMediaUpdate to renew.
    if (direction != SipSdp::SendRecv)
        session->holdFlags = quint8((session->holdFlags & ~3) | 1);
    return true;
}

// Starts or changes the media once both descriptions are known. It is called after each SDP sent
// or received, and returns quietly if something is missing, does not fit the session or was
// handled before.
void CPJSIPWrapper::OnMediaUpdate(CPJSIPSession* session)
{
    // A call being ended starts no media; its CANCEL or BYE is already on its way, and the downing
    // timer sends the BYE again once a late answer has made the call one that can take it.
    if (session->state == CPJSIPSession::Downing || !session->hasLocalSdp || !session->hasRemoteSdp)
        return;
    QString localAddress;
    quint16 localPort = 0;
    QString service;
    quint8 mode = 0;
    QString fid;
    // The same matching is used on our own SDP to read back the address and port it names. They
    // must be a port this session holds and its own or a wildcard address; otherwise the media
    // would be started on something the session has not reserved.
    if (!SipSdp::MatchRemoteMedia(session->localSdp, localAddress, localPort, service, mode, fid))
        return;
    if (localPort != session->mediaPort && localPort != session->secondaryMediaPort)
        return;
    const QHostAddress local(localAddress);
    if (local != session->mediaAddress && local != QHostAddress(QHostAddress::AnyIPv4)
        && local != QHostAddress(QHostAddress::AnyIPv6))
        return;
    QString remoteAddress;
    quint16 remotePort = 0;
    if (!SipSdp::MatchRemoteMedia(session->remoteSdp, remoteAddress, remotePort, service, mode, fid))
        return;
    // The same exchange seen again (a 200 repeating the 183's SDP) starts nothing new.
    const QByteArray exchange = session->localSdp.Print() + session->remoteSdp.Print();
    if (exchange == session->lastMedia)
        return;
    // Remembered only after the checks have passed, so an exchange that was turned away is looked
    // at again the next time.
    session->lastMedia = exchange;

    const int direction = SipSdp::MediaDirection(session->localSdp);
    session->remoteMediaAddress = QHostAddress(remoteAddress);
    session->remoteMediaPort = remotePort;
    StackLog(3, WrapperSender,
             OnePass(QStringLiteral("SET REMOTE SDP POINT [slot=%1, dir=%2, laddr=%3:%4, raddr=%5:%6] - OK"),
                     Ref(session), direction, localAddress, localPort, remoteAddress, remotePort));
    RadioSessionParams params = session->radioParams;
    TolvanMediaParams tolvan;
    // For an outgoing call the radio and TOLVAN values stand in the far end's answer and are read
    // here. An incoming call settled them in OnIncomingInvite, and its stored radioParams are
    // used.
    if (!session->incoming) {
        SipSdp::ParseEd137RadioParams(session->remoteSdp, params);
        SipSdp::ParseTolvanAnswerMedia(session->remoteSdp, tolvan);
        if (tolvan.answerKind != 0) {
            session->tolvanAnswerPort = tolvan.answerPort;
            session->tolvanAnswerUserId = tolvan.answerUserId;
            session->tolvanAnswerReference = tolvan.answerReference;
            session->tolvanAnswerKind = tolvan.answerKind;
        }
    }
    session->mediaDirection = quint8(direction);
    // The transfer call's media has started, so its port becomes the main one. ForgetSession then
    // sees two equal ports and releases the port once.
    if (session->secondaryMediaPort == localPort)
        session->mediaPort = localPort;
    if (m_communicator) {
        m_communicator->OnMediaMustBeUp(session, params);
        if (tolvan.answerKind != 0)
            m_communicator->OnTolvanConfirm(session);
    }
    // A mark of 1 set by SetMediaDirection stays until the direction is SendRecv again. Without
    // it, another direction came from the far end and gives 2, and SendRecv gives 0. The direction
    // is stored above these two bits: a mark of 1 with a direction value of 1 gives 1 | 4 = 5.
    quint8 flags = quint8(session->holdFlags & 3);
    if (flags != 1)
        flags = direction != SipSdp::SendRecv ? 2 : 0;
    else if (direction == SipSdp::SendRecv)
        flags = 0;
    session->holdFlags = quint8(flags | (direction << 2));
    // Reported although the state itself is the same, so that the communicator learns of the new
    // hold flags and direction.
    if (m_communicator)
        m_communicator->OnSessionStateChanged(session, 0);
}

// "Signal=5" and "Duration=100" on two lines give "5" and "100"; without a duration line it is
// 160. Trimming each line removes the carriage return of CRLF endings. The names are compared
// without regard to case, but the "=" must follow directly. False means that no signal was found.
bool CPJSIPWrapper::ParseDtmfBody(const QString& text, QString& signal, QString& duration)
{
    signal.clear();
    duration = QStringLiteral("160");
    for (const QString& raw : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("signal="), Qt::CaseInsensitive))
            signal = line.mid(7).trimmed();
        else if (line.startsWith(QLatin1String("duration="), Qt::CaseInsensitive))
            duration = line.mid(9).trimmed();
    }
    return !signal.isEmpty();
}

void CPJSIPWrapper::ParseDtmfInfo(const QString& text, CPJSIPSession* session)
{
    QString signal;
    QString duration;
    if (!ParseDtmfBody(text, signal, duration))
        return;
    StackLog(5, WrapperSender, QStringLiteral("DTMF INFO [slot=%1, dtmf=%2, duration=%3]").arg(Ref(session), signal, duration));
    if (m_communicator)
        m_communicator->OnDtmfReceived(session, signal, duration);
}

void CPJSIPWrapper::OnInfoRequest(CPJSIPSession* session, nua_s* nua, const sip_s* sip)
{
    // Every INFO within a call is answered 200, also one of another body: left unanswered, the
    // peer's transaction would only run to its timeout. Only the two known bodies are read.
    const QByteArray wg67 = Wg67Line();
    // The answer goes out before the body is read. What a digit sets off may end the call, and
    // session->invite could then no longer be used to answer.
    nua_respond(session->invite, SIP_200_OK, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    if (!sip || !sip->sip_payload || sip->sip_payload->pl_len == 0 || !sip->sip_content_type
        || !sip->sip_content_type->c_type)
        return;
    const QString type = QString::fromLatin1(sip->sip_content_type->c_type).toLower();
    const bool dtmf = type == QLatin1String("application/dtmf-relay");
    const bool data = type == QLatin1String("application/text-base64");
    if (!dtmf && !data)
        return;
    const QByteArray raw(sip->sip_payload->pl_data, int(sip->sip_payload->pl_len));
    // The text ends at the first zero byte if the body has one, since some peers count a
    // terminator in the length.
    const QString body = QString::fromLatin1(raw.left(raw.indexOf('\0') >= 0 ? raw.indexOf('\0') : raw.size()));
    StackLog(3, WrapperSender, QStringLiteral("Call session slot %1: incoming INFO:\n%2").arg(Ref(session), body));
    if (dtmf)
        ParseDtmfInfo(body, session);
    else
        OnDataInfo(body, session);
}
