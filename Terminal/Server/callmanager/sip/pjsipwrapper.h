#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QHash>
#include <QList>

#include <cstdarg>

#include "callmanager/engine/sharedradiotable.h"
#include "log/logrepeatlimiter.h"
#include "sipgate.h"

#include <sofia-sip/url.h>

struct nua_s;
struct nua_handle_s;
struct su_root_s;
struct sip_s;
struct sip_addr_s;

struct _GSource;
class QTimer;
class CPJSIPSession;
class CSIPMediaSlot;
struct SdpSession;
struct SipDialogAuth;
class TolvanRegistry;
struct TolvanMediaParams;
class COutgoingRegistrations;
class COutgoingSubscriptions;
class COutgoingOptions;
class CIncomingSubscriptions;
struct RadioSessionParams;

namespace PJIOQUEUE {
class cpjsiptransport;
class cpjsiptransportmanager;
}

// How the SIP wrapper reports to its owner (the SIP engine) and reaches the media port registry.
class CPJWrapperCommunicator
{
public:
    virtual ~CPJWrapperCommunicator() = default;
    virtual bool OnIncomingCall(CPJSIPSession* session) = 0;
    virtual void OnSessionStateChanged(CPJSIPSession* session, quint8 cause) = 0;
    virtual void OnMediaMustBeUp(CPJSIPSession* session, const RadioSessionParams& params) = 0;
    virtual void OnAddressStatus(const QString& contact, const QString& status, const QString& note,
                                 const QString& resource, const QString& statistic,
                                 const QString& radioState) = 0;
    virtual void OnDtmfReceived(CPJSIPSession* session, const QString& signal, const QString& duration) = 0;
    virtual void Log(int level, const QString& text) = 0;
    virtual void OnRefer(CPJSIPSession* session, int kind, const QString& target, const QString& info) = 0;
    virtual void OnTolvanConfirm(CPJSIPSession* session) = 0;
    virtual void OnMessageReceived(CPJSIPSession* session, const QByteArray& data) = 0;
    virtual void AcceptMediaPortRange(const QString& address, int first, quint16 last) = 0;
    virtual void ClearMediaPortRanges() = 0;
    virtual void RemoveMediaAddress(const QString& address) = 0;
    virtual void ReleaseMediaPort(const QString& address, int port) = 0;
    virtual quint16 ReserveMediaPort(QString& address) = 0;
    // A port of the address within one point's range (points may share a media address).
    virtual quint16 ReserveMediaPortInRange(QString& address, quint16 first, quint16 last)
    {
        Q_UNUSED(first)
        Q_UNUSED(last)
        return ReserveMediaPort(address);
    }
    // The stream groups of incoming radio calls.
    virtual EngineNamespace::SharedRadioTableType& StreamRegistry();
    // The wrapper's resource alarm: the text of the points in alarm, empty once none is.
    virtual void OnResourceAlarm(const QString& text) { Q_UNUSED(text) }
};

// Receives the stack's events of the handles it made (registrations, publications, calls).
class CSipHandleOwner
{
public:
    virtual ~CSipHandleOwner() = default;
    virtual void OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh,
                              const sip_s* sip, void* tags) = 0;
    // The requests of the handle's dialog it answers itself; the wrapper answers the others that
    // the stack leaves to the program (CPJSIPWrapper::AnswerUnserved).
    virtual bool Answers(int event) const
    {
        Q_UNUSED(event)
        return false;
    }
    // The position sent the request that made the handle's dialog (its far end did not).
    virtual bool OpenedHere() const { return true; }
    // Where the far end's requests of the handle's dialog come from, null where its remote
    // address names it.
    virtual QHostAddress FarEnd() const { return QHostAddress(); }
};

// The SIP stack (Sofia-SIP's user agent, one per signalling point) behind one object of the
// terminal server. Everything runs on the main thread: the stack's sockets and timers are
// served by the Qt event loop through GLib, or by a short timer under another dispatcher. The
// stack reads and writes its sockets itself: there is no I/O queue of the program's own under
// it (see pjsiptransport.h).
class CPJSIPWrapper : public QObject
{
    Q_OBJECT
public:
    static const char* const UserAgent;
    static const char* const Wg67Version;
    static const char* const AllowedMethods;
    static const char* const AcceptedTypes;
    static const char* const SupportedExtensions;
    static const char* const AllowedEvents;
    // How long the accounts may take to log off before the stacks are shut down regardless.
    static constexpr int LogoffWaitMs = 1500;
    // How long the stacks are pumped at destruction when their shutdown had not finished.
    static constexpr int ShutdownGraceMs = 3000;

    CPJSIPWrapper(CPJWrapperCommunicator* communicator, int logLevel, QObject* parent = nullptr);
    ~CPJSIPWrapper() override;

    // Brings the stack's event loop up; false (and nothing running) on failure.
    bool CreateEndpoint();
    bool EndpointUp() const { return m_root != nullptr; }
    // Services deleted, stacks shut down and destroyed, event loop released.
    void Shutdown();

    bool AddSignallingPoint(const QStringList& parameters, const QString& pointName);
    bool AttachTransport(const QString& mediaPorts, const QString& mediaAddress,
                         const QStringList& registrations, const QStringList& subscribers,
                         const QString& type, const QString& host, quint16 port, const QString& pointName,
                         const SipGateSettings& gate = SipGateSettings(), int ringingLimitMs = 120000);
    // The point's gate and ringing limit from its settings ("AllowedNetworks", "RequestRate",
    // "InviteRate", "RingingLimit"); what does not read keeps its default, with a log line.
    SipGateSettings ReadGateSettings(const QStringList& parameters, const QString& pointName) const;
    int ReadRingingLimitMs(const QStringList& parameters) const;
    // The stack's sockets are served by GLib (else by the wrapper's short timer).
    bool ServesThroughGlib() const { return m_source != nullptr; }

    void StartAccounts();
    void StopRegistrations();
    void StopServices();
    bool IsFinished();
    // Presence states of the outgoing subscriptions reported again (subscriptions come later).
    void ReportPresence();
    void RepublishPresence();
    bool SetOwnStatus(const QString& status, const QString& statistic);
    bool SendTextToSubscribers(const QString& address, const QString& text);
    // ready: the stack runs; the terminal's own presence status and statistic texts.
    void PresenceTexts(bool& ready, QByteArray& status, QByteArray& statistic) const;

    PJIOQUEUE::cpjsiptransport* FindTransportByName(const QString& name) const;
    PJIOQUEUE::cpjsiptransportmanager* TransportManager() const { return m_transports; }
    COutgoingRegistrations* Registrations() const { return m_registrations; }
    COutgoingSubscriptions* Subscriptions() const { return m_subscriptions; }
    COutgoingOptions* KeepAlives() const { return m_options; }
    CIncomingSubscriptions* IncomingSubscriptions() const { return m_incoming; }
    // The keep-alive's verdict on a peer ("address:port") for the subscriptions to it.
    void OnPeerReachability(const QString& hostPort, bool reachable);
    void DeleteSubscriptions();
    void CreateIncomingSubscriptions();
    void EndIncomingSubscriptions();
    CPJWrapperCommunicator* Communicator() const { return m_communicator; }
    su_root_s* Root() const { return m_root; }
    int LogLevel() const { return m_logLevel; }
    bool StackLogPasses(int level) const { return level <= m_logLevel; }
    // One line of the wrapper's own through the stack's log bridge.
    void StackLog(int level, const char* sender, const QString& text) const;

    // What the point's gate asks of a handle of the stack: whether the position sent the
    // request that made its dialog (an outgoing call, a transfer call, a subscription, a
    // registration; not an incoming call or watcher, nor a handle the stack made that the
    // program has not been told of), the address its far end's requests come from (null when
    // not known), and whether it is an incoming call the stack has not answered finally yet (or
    // one the program has not been told of yet).
    bool OpenedHere(nua_handle_s* nh) const;
    QHostAddress FarEnd(nua_handle_s* nh) const;
    bool CallProceeding(nua_handle_s* nh) const;

    // Called by the transport manager when a point whose bind failed is finally bound.
    void OnTransportAttached(PJIOQUEUE::cpjsiptransport* transport);
    // Every event of the stacks of this wrapper's points.
    void OnStackEvent(PJIOQUEUE::cpjsiptransport* transport, int event, int status, const char* phrase,
                      nua_handle_s* nh, CSipHandleOwner* owner, const sip_s* sip, void* tags);
    // Answers an OPTIONS request with 200 and every capability header, in a dialog as outside one.
    void AnswerOptions(nua_s* nua, nua_handle_s* nh);
    // The requests the stack leaves to the program (NUTAG_APPL_METHOD, and INVITE): each one a
    // handle's owner does not answer gets a default answer here, so that none stays proceeding.
    static bool ProgramAnswers(int event);
    void AnswerUnserved(nua_s* nua, nua_handle_s* nh, int event);

    // The media range of a point: "first-last", 8000 to 8999 when malformed, inverted or
    // holding port 0; false when the text was not used as given. A text given but not used is
    // logged when the point is attached.
    static constexpr quint16 DefaultFirstMediaPort = 8000;
    static constexpr quint16 DefaultLastMediaPort = 8999;
    void AcceptMediaRange(const QString& address, const QString& range);
    static bool ParseMediaRange(const QString& range, quint16& first, quint16& last);

    // Settings of a point: the value of the first "key=..." entry (key without regard to case), trimmed.
    static QString ValueOf(const QStringList& parameters, const QString& key, const QString& fallback);
    // "host[:port]" of a receiver address; false for an IPv6 literal.
    static bool SplitReceiverAddress(const QString& text, quint16 defaultPort, QString& host, quint16& port);
    static int TransportTypeCode(const QString& type);
    // "host[:port]" as an IP address and a port (5060 when absent or not a number).
    static QHostAddress PeerAddress(const QString& text, quint16& port);

    // Shared call operations.
    enum InvState { InvNull = 0, InvCalling, InvIncoming, InvEarly, InvConnecting, InvConfirmed, InvDisconnected };
    static int InvStateFromCallState(int callState);
    static int sessionStateFromInvState(int invState, bool incoming);
    static int sipCodeForQ850(int cause);
    static int q850ForSipCode(int code);
    static QString invStateName(int state);
    static QString tsxStateName(int state);
    // "Subject" (empty when none) and "Priority" of a call type byte.
    static void CallTypeHeaders(quint8 callType, QString& subject, QString& priority);
    // Call type byte back from the two header values (null texts: header absent).
    static void ParseCallTypeHeaders(const QString& subject, const QString& priority, quint8& callType,
                                     bool& present);
    static QByteArray DtmfInfoBody(const QString& signal, quint16 duration);
    static QByteArray DataInfoBody(const QByteArray& data);
    // The bytes of a received "Data=<base64>" INFO body; false when it has no data marker.
    static bool ParseDataInfoBody(const QString& body, QByteArray& data, QString& base64);
    bool SendDtmfInfo(CPJSIPSession* session, const QString& signal, quint16 duration);
    bool SendDataInfo(CPJSIPSession* session, const QByteArray& data);
    void OnDataInfo(const QString& body, CPJSIPSession* session);
    void ReportRefer(int a, bool b, const QString& target, const QString& info, CPJSIPSession* session);
    void ReportAddressStatus(const QString& contact, const QString& status, const QString& note,
                             const QString& resource, const QString& statistic, const QString& radioState);
    static bool SessionPointName(const CPJSIPSession* session, QString& out);
    // The presence document of an address of record (one open tuple) and its decoration with the
    // terminal's own status elements.
    static QByteArray CreatePidf(const QString& addressOfRecord);
    // A contact as a presence document may carry it (UTF-8): written twice, escaped, it must
    // leave the messages to other positions their room below what each reader takes, so it is
    // cut at a whole character to this size as written.
    static constexpr int MaxPidfContactBytes = 512;
    static QByteArray PidfContact(const QString& contact);
    bool DecoratePresence(QByteArray& body, const QString& message, bool started) const;
    static QByteArray BuildSipUri(const QString& scheme, const QString& user, const QString& host, quint16 port);
    static void CopyToFixedBuffer(int n, char* buffer, const QByteArray& bytes);
    // User part of a URI, and "sip:host:port" (bare: "host:port") of a URI.
    static QString UriUserPart(const QString& uri);
    static QString NormalisedHostPort(const QString& uri, bool bare = false);
    // "sip:user@host:port" of a SIP URI, the number of a tel URI, empty for other schemes.
    static QString UriText(const url_t* url);
    // The URI text of a From or To header, else its display name.
    static QString HeaderUriText(const sip_addr_s* address);
    // "Subscription-State: ..." of a NOTIFY, led by its content type and followed by its body.
    static bool NotifyContentText(const sip_s* sip, QString& out);
    // A header's field and a URL as the stack prints them, whole however long (empty when they
    // cannot be printed): a fixed buffer cut them, or left them out, silently.
    static QByteArray HeaderFieldBytes(const void* header);
    static QByteArray UrlBytes(const url_t* url);

    // Calls.
    CPJSIPSession* InitiateSession(const QString& caller, const QString& called, quint8 callType, quint8 radioType,
                                   const QString& fid, const TolvanMediaParams* tolvan, CSIPMediaSlot* slot,
                                   const QString& pointName);
    bool SendRinging(CPJSIPSession* session);
    bool AnswerCall(CPJSIPSession* session, bool early);
    bool DeactivateSession(CPJSIPSession* session, quint8 cause);
    bool SetMediaDirection(CPJSIPSession* session, int direction);
    // Transfer of a call: REFER for an established call, 302 for a ringing incoming one.
    bool ForwardSession(CPJSIPSession* session, const QString& target);
    // A call in "Forward" or "AreForwarded" back to "Up", reported.
    void ReturnSessionUp(CPJSIPSession* session);
    bool StartTransferCall(CPJSIPSession* session, const QString& target);
    void ProcessDowning();
    // Called by a session that goes: its handle, port, PTT id and TOLVAN entry are given back.
    void ForgetSession(CPJSIPSession* session);
    static bool ParseCancelReason(const QString& value, QString& protocol, int& cause, QString& text);
    // Signal and duration of a DTMF relay body; false without a signal.
    static bool ParseDtmfBody(const QString& text, QString& signal, QString& duration);
    void ParseDtmfInfo(const QString& text, CPJSIPSession* session);
    // The SDP of a request or answer; false without an application/sdp body that parses.
    static bool ParseSdpBody(const sip_s* sip, SdpSession& out);
    // The caller's user part and the contact a call from this point carries.
    static QString CallerUserPart(const QString& caller);
    TolvanRegistry& Tolvan() { return *m_tolvan; }
    const QList<CPJSIPSession*>& DowningList() const { return m_downing; }
    int CallCount() const { return m_calls.size(); }
    // Milliseconds a call ended on request may wait for its first answer.
    static constexpr int DowningWaitMs = 2000;
    // Redirects a call follows itself after an answered challenge, as the stack's own limit.
    static constexpr int MaxRedirectsFollowed = 3;

private:
    void OnIncomingInvite(PJIOQUEUE::cpjsiptransport* transport, nua_handle_s* nh, const sip_s* sip);
    // A request outside any call from a source the point does not serve is answered 403 here.
    bool RefuseOutsider(PJIOQUEUE::cpjsiptransport* transport, nua_s* nua, nua_handle_s* nh);
    // Incoming calls left unanswered past their point's ringing limit end with 480.
    void EndLongRinging();
    // The resource alarm of a point whose stack holds nearly as many requests waiting for their
    // final answer as it takes (cpjsiptransport::MaxProceeding), raised and cleared with a log line.
    void WatchProceeding();
    // The stack ends a call of its own (no ACK for our answer): the session goes down now.
    void OnStackEndsCall(CPJSIPSession* session, int status);
    // One step of the stack under a dispatcher without GLib, behind the gates.
    void PumpStack();
    void OnCallEvent(CPJSIPSession* session, nua_s* nua, int event, int status, const char* phrase, const sip_s* sip,
                     void* tags);
    void StateStep(CPJSIPSession* session, int invState, int status);
    void EndSentTransfers(CPJSIPSession* session);
    // A 3xx the stack follows: logged, kept as the session's redirect target and reported.
    void OnRedirected(CPJSIPSession* session, const url_t* target);
    void OnCancelReceived(CPJSIPSession* session, const sip_s* sip);
    void OnReoffer(CPJSIPSession* session, nua_s* nua, const sip_s* sip);
    void OnInfoRequest(CPJSIPSession* session, nua_s* nua, const sip_s* sip);
    void OnMediaUpdate(CPJSIPSession* session);
    void OnReferRequest(CPJSIPSession* session, nua_s* nua, const sip_s* sip, void* tags);
    void OnTransferCallEvent(CPJSIPSession* session, nua_s* nua, int event, int status, const sip_s* sip, void* tags);
    // The transfer call is up (InvConfirmed) or gone: the transferor's final NOTIFY, then it
    // replaces the call or leaves it as it was.
    void FinishTransferCall(CPJSIPSession* session, int inv, int status);
    void PromoteSecondaryInvite(CPJSIPSession* session);
    void DropSecondaryInvite(CPJSIPSession* session, bool endInvite);
    void EndReceivedTransfer(CPJSIPSession* session, int code);
    void RetireHandle(nua_handle_s* nh);
    // Ends the call's INVITE by its state: CANCEL, a final answer or BYE.
    bool EndInviteSession(CPJSIPSession* session, int code);
    // The stack forgets the call at once; the session goes to state 1 with its cause.
    void ForceTerminate(CPJSIPSession* session, quint8 cause);
    void Detach(CPJSIPSession* session);
    void RemoveFromDowning(CPJSIPSession* session);
    void ReleaseCallResources(CPJSIPSession* session);
    bool SendSdp(CPJSIPSession* session, int status, const char* phrase, nua_s* nua = nullptr);
    void StartPointAccounts(PJIOQUEUE::cpjsiptransport* transport);
    // Building blocks of outgoing and transfer calls; `what` names the call in log lines.
    struct CallOffer
    {
        quint8 callType;
        quint8 radioType;
        QString fid;
        const TolvanMediaParams* tolvan;
    };
    nua_handle_s* CreateCallHandle(PJIOQUEUE::cpjsiptransport* point, const QString& local, const QString& called,
                                   const char* what, QByteArray& localUri, QByteArray& remoteUri);
    // The media port of the offer, 0 (and the handle destroyed) when there is none.
    quint16 ReserveOffer(PJIOQUEUE::cpjsiptransport* point, nua_handle_s* nh, const CallOffer& call, const char* what,
                         const QByteArray& localUri, const QByteArray& remoteUri, SdpSession& offer,
                         QString& mediaAddress);
    // To the handle's remote URI, or to the target of a redirect the call follows itself.
    void SendInitialInvite(PJIOQUEUE::cpjsiptransport* point, nua_handle_s* nh, const QString& local, quint8 callType,
                           const SdpSession& offer, const QByteArray& target = QByteArray());
    // The registrar URI of the account that serves the identity, empty without one.
    QString AccountRegistrar(const QString& local) const;
    // A 401/407 to a request of a call (or transfer call) of the handle: the account of the
    // call's identity answers it where the request went to its registrar (see
    // COutgoingRegistration::AnswerRequestChallenge); otherwise it is logged and, within the
    // dialog, the request fails. True when answered.
    bool AnswerCallChallenge(CPJSIPSession* session, nua_handle_s* nh, SipDialogAuth& auth, const QString& called,
                             const QString& local, const char* method, const sip_s* sip);
    // A 302 to an INVITE the account answered on: sent again, to the target, without the
    // credential. False when the call does not follow it.
    bool FollowRedirect(CPJSIPSession* session, nua_handle_s* nh, SipDialogAuth& auth, const QString& local,
                        const SdpSession& offer, const sip_s* sip);
    void RedirectStackLog(bool on);
    static void StackLogger(void* stream, const char* fmt, va_list ap);
    // The stack's line that reports a request its transport could not send, logged
    // as the program's own "SEND MSG [...] -> FAIL [Send2Host]" (the stack writes that line at
    // its level 3: at a lower stack level there is none).
    void ReportSendFailure(const char* fmt, va_list ap) const;

    CPJWrapperCommunicator* m_communicator;
    PJIOQUEUE::cpjsiptransportmanager* m_transports = nullptr;
    COutgoingRegistrations* m_registrations = nullptr;
    COutgoingSubscriptions* m_subscriptions = nullptr;
    COutgoingOptions* m_options = nullptr;
    CIncomingSubscriptions* m_incoming = nullptr;
    // Handles of calls replaced by their transfer call: they end with BYE, then go.
    QList<nua_handle_s*> m_retired;
    su_root_s* m_root = nullptr;
    _GSource* m_source = nullptr;
    QTimer* m_pump = nullptr;
    int m_logLevel;
    QByteArray m_status = QByteArrayLiteral("EMPTY");
    QString m_previousStatus;
    bool m_statusSet = false;
    QByteArray m_statistic;
    bool m_accountsStarted = false;
    bool m_stopping = false;
    bool m_stacksStopping = false;
    QElapsedTimer m_stopClock;
    QByteArray m_stackLine;
    // The module of the line being put together (its log's name): the key of its fold.
    const char* m_stackLineModule = nullptr;
    // The stack's lines follow what peers send: folded by module when they repeat.
    LogSubsystem::LogRepeatLimiter m_stackLog{[this](int level, const QString& text) {
        if (m_communicator)
            m_communicator->Log(level, text);
    }};
    QHash<nua_handle_s*, CPJSIPSession*> m_calls;
    QList<CPJSIPSession*> m_liveSessions;
    QList<CPJSIPSession*> m_downing;
    QTimer* m_callTimer = nullptr;
    TolvanRegistry* m_tolvan;

    static CPJSIPWrapper* s_current;
};
