#include "pjsipwrapper.h"

#include "log/onepassargs.h"

#include "incomingsubscriptions.h"
#include "outgoingoptions.h"
#include "outgoingregistrations.h"
#include "outgoingsubscriptions.h"
#include "pjsipsession.h"
#include "pjsiptransport.h"
#include "eventloop/epolleventdispatcher.h"
#include "tolvanregistry.h"
#include "callmanager/engine/custommediaengine.h"
#include "settings/serversettings.h"

#include <QAbstractEventDispatcher>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <sofia-sip/msg_addr.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_glib.h>
#include <sofia-sip/su_log.h>
#include <sofia-sip/su_wait.h>

#include <cstdio>
#include <cstring>

extern "C" {
// The stack's module logs; exported by the library but not declared in its headers.
extern su_log_t nua_log[];
extern su_log_t nta_log[];
extern su_log_t tport_log[];
extern su_log_t iptsec_log[];
extern su_log_t nea_log[];
extern su_log_t soa_log[];
extern su_log_t sresolv_log[];
extern su_log_t stun_log[];
extern su_log_t nth_client_log[];
extern su_log_t nth_server_log[];
}

using namespace PJIOQUEUE;

// Every request and answer the program makes carries the User-Agent and WG67-Version headers.
// None gets a "Retry-After": the answer that would carry one (1 s), a 500 to a NOTIFY, is never
// made here, since the stack answers the NOTIFYs of the subscriptions it holds by itself.
const char* const CPJSIPWrapper::UserAgent = "KOVRA ZEDI ver. 3.1";
const char* const CPJSIPWrapper::Wg67Version = "radio.01,phone.01";
const char* const CPJSIPWrapper::AllowedMethods = "INVITE, ACK, BYE, CANCEL, OPTIONS, INFO, PRACK, UPDATE, SUBSCRIBE, NOTIFY, REFER";
const char* const CPJSIPWrapper::AcceptedTypes = "application/sdp, application/pidf+xml, message/sipfrag;version=2.0, application/dtmf-relay, application/text-base64";
const char* const CPJSIPWrapper::SupportedExtensions = "100rel, replaces, timer";
const char* const CPJSIPWrapper::AllowedEvents = "presence, refer";

CPJSIPWrapper* CPJSIPWrapper::s_current = nullptr;

namespace {

// The sender of the transport's own lines (a failed send).
const char* const TransportSender = "CPJSIPTransport";

const char* const WrapperSender = "CPJSIPWrapper";

QByteArray Wg67Header()
{
    return QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
}

// Cuts UTF-8 text to at most limit bytes without splitting a character.
QByteArray CutUtf8(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    int end = limit;
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

} // namespace

EngineNamespace::SharedRadioTableType& CPJWrapperCommunicator::StreamRegistry()
{
    return EngineNamespace::CCustomMediaEngine::SharedRadioTable();
}

CPJSIPWrapper::CPJSIPWrapper(CPJWrapperCommunicator* communicator, int logLevel, QObject* parent)
    : QObject(parent), m_communicator(communicator), m_logLevel(logLevel), m_tolvan(new TolvanRegistry)
{
    m_stackLog.SetRate(LogSubsystem::LogRepeatLimiter::DefaultLinesPerInterval, LogSubsystem::LogRepeatLimiter::FloodIntervalMs);
    s_current = nullptr;
}

CPJSIPWrapper::~CPJSIPWrapper()
{
    if (m_root)
        Shutdown();
    // Sessions that outlive the wrapper (their slots go later) must not call back.
    for (CPJSIPSession* session : qAsConst(m_liveSessions))
        session->wrapper = nullptr;
    delete m_tolvan;
}

void CPJSIPWrapper::StackLog(int level, const char* sender, const QString& text) const
{
    if (!StackLogPasses(level) || !m_communicator)
        return;
    m_communicator->Log(level, QString::fromLatin1(sender) + QLatin1Char(' ') + text);
}

void CPJSIPWrapper::ReportSendFailure(const char* fmt, va_list ap) const
{
    // The stack's transport reports a request it could not send (the socket refused the
    // datagram, or the host answered it with an ICMP error) to the request, and the request's
    // owner logs it with the transport's address. The stack tells no size: 0.
    static const char* const TransportError = "nta: %s (%u): %s%s (%u) with %s/[%s]:%u";
    if (std::strncmp(fmt, TransportError, std::strlen(TransportError)) != 0)
        return;
    va_list args;
    va_copy(args, ap);
    va_arg(args, const char*); // method
    va_arg(args, unsigned);    // CSeq
    const char* retry = va_arg(args, const char*);
    va_arg(args, const char*); // the error's text
    va_arg(args, unsigned);    // the error's number
    va_arg(args, const char*); // protocol
    const char* host = va_arg(args, const char*);
    const unsigned port = va_arg(args, unsigned);
    va_end(args);
    // A first broken pipe is sent again by the stack: no failure yet.
    if (retry && *retry)
        return;
    StackLog(1, TransportSender,
             OnePass(QStringLiteral("SEND MSG [addr=%1:%2 -> sz=%3] -> FAIL [Send2Host]"), QString::fromLatin1(host),
                     port, 0));
}

void CPJSIPWrapper::StackLogger(void* stream, const char* fmt, va_list ap)
{
    CPJSIPWrapper* wrapper = s_current;
    if (!wrapper)
        return;
    if (stream && std::strcmp(static_cast<const char*>(stream), "nta") == 0)
        wrapper->ReportSendFailure(fmt, ap);
    char buffer[1024];
    va_list again;
    va_copy(again, ap);
    const int n = vsnprintf(buffer, sizeof buffer, fmt, ap);
    if (n <= 0) {
        va_end(again);
        return;
    }
    // The log's name (a literal, see RedirectStackLog) keys the fold of its lines.
    wrapper->m_stackLineModule = stream ? static_cast<const char*>(stream) : "sofia";
    if (n < int(sizeof buffer)) {
        wrapper->m_stackLine.append(buffer, n);
    } else {
        // A longer piece whole: the log cuts the line once and counts what it leaves out.
        QByteArray piece(n, Qt::Uninitialized);
        vsnprintf(piece.data(), size_t(n) + 1, fmt, again);
        wrapper->m_stackLine.append(piece);
    }
    va_end(again);
    // The stack writes a line in pieces; hand over whole lines only.
    int newline;
    while ((newline = wrapper->m_stackLine.indexOf('\n')) >= 0) {
        const QByteArray line = wrapper->m_stackLine.left(newline);
        wrapper->m_stackLine.remove(0, newline + 1);
        // Digest lines carry the password's hash (as good as the password in its realm).
        if (line.contains("MD5(") || line.startsWith("auth_"))
            continue;
        if (!line.isEmpty())
            wrapper->m_stackLog.Write(wrapper->m_stackLineModule, wrapper->m_logLevel, QString::fromLatin1(line));
    }
}

void CPJSIPWrapper::RedirectStackLog(bool on)
{
    // Every log of the library: one left alone writes to standard error, past every limiter.
    struct Module
    {
        su_log_t* log;
        const char* name;
    };
    const Module modules[] = {{su_log_default, "su"}, {su_log_global, "su_global"}, {nua_log, "nua"},
                              {nta_log, "nta"}, {tport_log, "tport"}, {nea_log, "nea"}, {soa_log, "soa"},
                              {sresolv_log, "sresolv"}, {stun_log, "stun"}, {nth_client_log, "nth_client"},
                              {nth_server_log, "nth_server"}};
    for (const Module& m : modules) {
        su_log_redirect(m.log, on ? StackLogger : nullptr, const_cast<char*>(m.name));
        if (on)
            su_log_set_level(m.log, unsigned(m_logLevel));
    }
    // The credential code logs digest hashes at detail levels: errors only.
    su_log_redirect(iptsec_log, on ? StackLogger : nullptr, const_cast<char*>("iptsec"));
    if (on)
        su_log_set_level(iptsec_log, 1);
}

bool CPJSIPWrapper::CreateEndpoint()
{
    if (m_root)
        return true;
    static const bool initialised = su_init() == 0;
    if (!initialised)
        return false;
    m_logLevel = qBound(0, m_logLevel, 6);
    s_current = this;
    RedirectStackLog(true);

    // Debian's Qt runs GLib's main loop, and the program's epoll dispatcher serves GLib's
    // default context: the stack joins it and needs no polling.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const bool glib = dispatcher
        && (dispatcher->inherits("QEventDispatcherGlib") || EpollEventDispatcher::ServesGlib(dispatcher));
    m_root = glib ? su_glib_root_create(nullptr) : su_root_create(nullptr);
    if (!m_root) {
        RedirectStackLog(false);
        s_current = nullptr;
        return false;
    }
    su_root_threading(m_root, 0);
    if (glib) {
        m_source = su_glib_root_gsource(m_root);
        g_source_ref(m_source);
        g_source_attach(m_source, nullptr);
    } else {
        m_pump = new QTimer(this);
        m_pump->setInterval(10);
        connect(m_pump, &QTimer::timeout, this, &CPJSIPWrapper::PumpStack);
        m_pump->start();
    }
    m_transports = new cpjsiptransportmanager(this, this);
    if (m_communicator)
        m_communicator->ClearMediaPortRanges();
    // The stack serves its own events; this timer keeps the supervision of ending calls.
    m_callTimer = new QTimer(this);
    m_callTimer->setInterval(500);
    m_callTimer->setTimerType(Qt::CoarseTimer);
    connect(m_callTimer, &QTimer::timeout, this, [this] {
        ProcessDowning();
        EndLongRinging();
        WatchProceeding();
        // Ended watchers leave the list here, not only when a status change walks it.
        if (m_incoming && m_incoming->CleanupPending())
            m_incoming->Purge();
    });
    m_callTimer->start();
    return true;
}

void CPJSIPWrapper::Shutdown()
{
    StopRegistrations();
    DeleteSubscriptions();
    EndIncomingSubscriptions();
    m_accountsStarted = false;
    delete m_callTimer;
    m_callTimer = nullptr;
    // The calls lose their handles with the stacks: they end where they stand.
    const QList<CPJSIPSession*> calls = m_calls.values();
    for (CPJSIPSession* session : calls)
        ForceTerminate(session, session->cause);
    m_calls.clear();
    m_downing.clear();
    for (nua_handle_s* nh : qAsConst(m_retired))
        nua_handle_destroy(nh);
    m_retired.clear();
    // Stacks end before the loop that serves them goes.
    delete m_transports;
    m_transports = nullptr;
    if (m_pump) {
        delete m_pump;
        m_pump = nullptr;
    }
    if (m_root) {
        if (m_source)
            g_source_destroy(m_source);
        su_root_destroy(m_root);
        if (m_source)
            g_source_unref(m_source);
        m_source = nullptr;
        m_root = nullptr;
    }
    m_stopping = false;
    m_stacksStopping = false;
    if (s_current == this) {
        RedirectStackLog(false);
        s_current = nullptr;
    }
}

QString CPJSIPWrapper::ValueOf(const QStringList& parameters, const QString& key, const QString& fallback)
{
    const QString head = key + QLatin1Char('=');
    for (const QString& entry : parameters) {
        if (entry.startsWith(head, Qt::CaseInsensitive))
            return entry.mid(head.size()).trimmed();
    }
    return fallback;
}

bool CPJSIPWrapper::SplitReceiverAddress(const QString& text, quint16 defaultPort, QString& host, quint16& port)
{
    port = defaultPort;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        if (text.indexOf(QLatin1Char(']')) > 0)
            return false;
        host = text.left(colon);
        bool ok = false;
        const int value = text.mid(colon + 1).toInt(&ok, 10);
        if (ok)
            port = quint16(value);
        return true;
    }
    host = text;
    return true;
}

QHostAddress CPJSIPWrapper::PeerAddress(const QString& text, quint16& port)
{
    port = 5060;
    QString host = text;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        bool ok = false;
        const quint16 value = text.mid(colon + 1).toUShort(&ok, 10);
        if (ok)
            port = value;
    }
    return QHostAddress(host);
}

int CPJSIPWrapper::TransportTypeCode(const QString& type)
{
    const QString upper = type.toUpper();
    if (upper == QLatin1String("UDP"))
        return 1;
    if (upper == QLatin1String("TCP"))
        return 2;
    if (upper == QLatin1String("SCTP"))
        return 4;
    return 0;
}

bool CPJSIPWrapper::AddSignallingPoint(const QStringList& parameters, const QString& pointName)
{
    if (!m_root && !CreateEndpoint())
        return false;
    const QString mediaPorts = ValueOf(parameters, QStringLiteral("MediaPorts"), QString());
    const QString scheme = ValueOf(parameters, QStringLiteral("URIScheme"), QStringLiteral("sip"));
    const QString mediaAddress = ValueOf(parameters, QStringLiteral("MediaAddress"), QStringLiteral("0.0.0.0"));
    const QString receiver = ValueOf(parameters, QStringLiteral("ReceiverAddress"), QStringLiteral("0.0.0.0:5060"));

    const quint16 defaultPort = scheme == QLatin1String("sips") ? 5061 : 5060;
    QString host;
    quint16 port = defaultPort;
    if (!SplitReceiverAddress(receiver, defaultPort, host, port)) {
        StackLog(0, WrapperSender, QStringLiteral("FAIL init endpt transport [%2]: %1")
                                       .arg(QStringLiteral("unsupported IPv6 address"), receiver));
        return false;
    }
    const QString type = ValueOf(parameters, QStringLiteral("Type"), QStringLiteral("udp"));

    // Entries are taken from the parameters given, in the order of their numbers below the count,
    // not looked up number by number up to the count: a mistyped count of billions held the start
    // for hours.
    auto readEntries = [&parameters](const QString& countKey, const QString& entryKey) {
        const int count = ValueOf(parameters, countKey, QStringLiteral("0")).toInt();
        QMap<int, QString> numbered;
        for (const QString& text : parameters) {
            const int equals = text.indexOf(QLatin1Char('='));
            if (equals <= entryKey.size() || !text.startsWith(entryKey, Qt::CaseInsensitive))
                continue;
            const QString digits = text.mid(entryKey.size(), equals - entryKey.size());
            bool ok = false;
            const int number = digits.toInt(&ok, 10);
            // The first text of a key wins, as the key's lookup takes it.
            if (ok && number >= 0 && number < count && digits == QString::number(number) && !numbered.contains(number))
                numbered.insert(number, text.mid(equals + 1).trimmed());
        }
        QStringList entries;
        for (const QString& value : qAsConst(numbered)) {
            if (!value.isEmpty())
                entries << value;
        }
        return entries;
    };
    const QStringList registrations = readEntries(QStringLiteral("UACRegisterCount"), QStringLiteral("UACRegister"));
    const QStringList subscribers = readEntries(QStringLiteral("UACSubscriberCount"), QStringLiteral("UACSubscriber"));
    return AttachTransport(mediaPorts, mediaAddress, registrations, subscribers, type, host, port, pointName,
                           ReadGateSettings(parameters, pointName), ReadRingingLimitMs(parameters));
}

SipGateSettings CPJSIPWrapper::ReadGateSettings(const QStringList& parameters, const QString& pointName) const
{
    SipGateSettings gate;
    const QString text = ValueOf(parameters, QStringLiteral("AllowedNetworks"), CServerSettings::DefaultPeerNetworks());
    QStringList bad;
    gate.networks = PeerNetworks::Parse(text, &bad);
    if (!bad.isEmpty() || gate.networks.isEmpty()) {
        StackLog(0, WrapperSender, QStringLiteral("FAIL allowed networks of %1 [%2]: %3").arg(pointName, text, bad.join(QLatin1Char(' '))));
        // A point that serves nobody would lose every caller: a list that does not read keeps the default.
        if (gate.networks.isEmpty())
            gate.networks = PeerNetworks::Parse(CServerSettings::DefaultPeerNetworks());
    }
    auto rate = [&parameters](const char* key, int fallback) {
        bool ok = false;
        const int value = ValueOf(parameters, QLatin1String(key), QString()).toInt(&ok, 10);
        return ok && value >= 1 && value <= 100000 ? value : fallback;
    };
    gate.requestRate = rate("RequestRate", SipGateSettings::DefaultRequestRate);
    gate.requestBurst = 2 * gate.requestRate;
    gate.inviteRate = rate("InviteRate", SipGateSettings::DefaultInviteRate);
    gate.inviteBurst = 2 * gate.inviteRate;
    return gate;
}

int CPJSIPWrapper::ReadRingingLimitMs(const QStringList& parameters) const
{
    bool ok = false;
    const int seconds = ValueOf(parameters, QStringLiteral("RingingLimit"), QString()).toInt(&ok, 10);
    return ok && seconds >= 1 && seconds <= 3600 ? seconds * 1000 : cpjsiptransport::DefaultRingingLimitMs;
}

bool CPJSIPWrapper::AttachTransport(const QString& mediaPorts, const QString& mediaAddress,
                                    const QStringList& registrations, const QStringList& subscribers,
                                    const QString& type, const QString& host, quint16 port, const QString& pointName,
                                    const SipGateSettings& gate, int ringingLimitMs)
{
    if (!m_root || !m_transports) {
        StackLog(0, WrapperSender,
                 OnePass(QStringLiteral("FAIL attach transport [%4 %2:%3]: %1 -> no allocated resouces found"), type,
                         host, port, pointName));
        return false;
    }
    // A point named by several channels is attached once.
    if (cpjsiptransport* known = m_transports->FindPoint(pointName))
        return known->Status() == TransportListening;

    const QHostAddress address(host);
    cpjsiptransport* tr = nullptr;
    if (!address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol)
        tr = m_transports->CreateTransport(TransportTypeCode(type), address, port, pointName, gate);
    // A point whose bind failed is kept with its record, so that it has its accounts and
    // media range once the retry binds it.
    cpjsiptransport* point = tr ? tr : m_transports->FindPoint(pointName);
    if (point) {
        point->registrations = registrations;
        point->subscribers = subscribers;
        point->mediaAddress = mediaAddress;
        point->mediaPorts = mediaPorts;
        point->gateSettings = gate;
        point->ringingLimitMs = ringingLimitMs;
        AcceptMediaRange(mediaAddress, mediaPorts);
    }
    if (!tr) {
        StackLog(0, WrapperSender, OnePass(QStringLiteral("FAIL init endpt transport [%2:%3]: %1"), type, host, port));
        return false;
    }
    StackLog(1, WrapperSender, QStringLiteral("endpt transport <%4> [%2:%3]: %1 [media=%5:%6]")
                                   .arg(QStringLiteral("attached"), host).arg(port)
                                   .arg(type.toUpper(), mediaAddress, mediaPorts));
    return true;
}

void CPJSIPWrapper::OnTransportAttached(cpjsiptransport* transport)
{
    if (m_stopping)
        return;
    StackLog(1, WrapperSender, QStringLiteral("endpt transport <%4> [%2:%3]: %1 [media=%5:%6]")
                                   .arg(QStringLiteral("attached"), transport->Address().toString())
                                   .arg(transport->Port())
                                   .arg(QStringLiteral("UDP"), transport->mediaAddress, transport->mediaPorts));
    if (m_accountsStarted)
        StartPointAccounts(transport);
}

void CPJSIPWrapper::StartPointAccounts(cpjsiptransport* transport)
{
    if (m_registrations)
        m_registrations->StartPoint(transport->Name());
    // Subscriptions and keep-alives of the point find its stack at their next start or tick.
}

void CPJSIPWrapper::StartAccounts()
{
    StopRegistrations();
    if (m_transports) {
        m_registrations = new COutgoingRegistrations;
        for (cpjsiptransport* tr : m_transports->Transports()) {
            for (const QString& entry : qAsConst(tr->registrations)) {
                if (!entry.isEmpty())
                    m_registrations->Add(entry, tr->Name());
            }
        }
        m_registrations->StartAll(this);
    }
    DeleteSubscriptions();
    m_subscriptions = new COutgoingSubscriptions;
    m_options = new COutgoingOptions;
    if (m_transports) {
        for (cpjsiptransport* tr : m_transports->Transports()) {
            for (const QString& entry : qAsConst(tr->subscribers)) {
                if (entry.isEmpty())
                    continue;
                m_subscriptions->Add(entry, tr->Name());
                m_options->AddPeer(entry, tr->Name());
            }
        }
    }
    m_subscriptions->StartAll(this);
    m_options->StartAll(this);
    CreateIncomingSubscriptions();
    m_accountsStarted = true;
}

void CPJSIPWrapper::DeleteSubscriptions()
{
    if (m_subscriptions) {
        m_subscriptions->StopAll();
        // REFER clients of live calls lose their list.
        for (CPJSIPSession* session : qAsConst(m_liveSessions))
            session->sentTransfer = nullptr;
        delete m_subscriptions;
        m_subscriptions = nullptr;
    }
    if (m_options) {
        m_options->StopAll();
        delete m_options;
        m_options = nullptr;
    }
}

void CPJSIPWrapper::CreateIncomingSubscriptions()
{
    EndIncomingSubscriptions();
    m_incoming = new CIncomingSubscriptions(this);
}

void CPJSIPWrapper::EndIncomingSubscriptions()
{
    if (!m_incoming)
        return;
    m_incoming->EndAll();
    for (CPJSIPSession* session : qAsConst(m_liveSessions))
        session->receivedTransfer = nullptr;
    delete m_incoming;
    m_incoming = nullptr;
}

void CPJSIPWrapper::OnPeerReachability(const QString& hostPort, bool reachable)
{
    if (m_subscriptions)
        m_subscriptions->OnPeerReachability(hostPort, reachable);
}

void CPJSIPWrapper::StopRegistrations()
{
    if (!m_registrations)
        return;
    m_registrations->StopAll();
    delete m_registrations;
    m_registrations = nullptr;
}

void CPJSIPWrapper::StopServices()
{
    m_stopping = true;
    m_stopClock.start();
    if (m_transports) {
        for (cpjsiptransport* tr : m_transports->Transports())
            tr->StopRetry();
    }
    if (m_registrations)
        m_registrations->StopAll();
    if (m_subscriptions)
        m_subscriptions->StopAll();
    if (m_options)
        m_options->StopAll();
    if (m_incoming)
        m_incoming->EndAll();
}

bool CPJSIPWrapper::IsFinished()
{
    if (!m_root || !m_transports)
        return true;
    const bool accountsDone = (!m_registrations || m_registrations->IsFinished())
                              && (!m_subscriptions || m_subscriptions->IsFinished())
                              && (!m_options || m_options->IsStopped())
                              && (!m_incoming || m_incoming->IsFinished());
    if (!accountsDone && (!m_stopping || m_stopClock.elapsed() < LogoffWaitMs))
        return false;
    if (!m_stacksStopping) {
        // The accounts' handles go before their stacks end; a late answer has nobody to reach.
        StopRegistrations();
        DeleteSubscriptions();
        EndIncomingSubscriptions();
        m_stacksStopping = true;
        for (cpjsiptransport* tr : m_transports->Transports())
            tr->BeginStackShutdown();
    }
    for (cpjsiptransport* tr : m_transports->Transports()) {
        if (!tr->StackShutdownDone())
            return false;
    }
    return true;
}

void CPJSIPWrapper::ReportPresence()
{
    if (m_subscriptions)
        m_subscriptions->ReportAll();
}

void CPJSIPWrapper::RepublishPresence()
{
    if (m_registrations)
        m_registrations->RepublishAll();
}

bool CPJSIPWrapper::SetOwnStatus(const QString& status, const QString& statistic)
{
    const QByteArray newStatus = CutUtf8(status, 20);
    const QByteArray newStatistic = CutUtf8(statistic, 512);
    if (m_statusSet && newStatus == m_status && newStatistic == m_statistic)
        return false;
    m_previousStatus = QString::fromUtf8(m_status);
    m_status = newStatus;
    m_statistic = newStatistic;
    m_statusSet = true;
    if (m_registrations)
        m_registrations->RepublishAll();
    return m_incoming ? m_incoming->NotifyAll() : true;
}

bool CPJSIPWrapper::SendTextToSubscribers(const QString& address, const QString& text)
{
    return m_incoming && m_incoming->SendTextTo(address, text);
}

void CPJSIPWrapper::PresenceTexts(bool& ready, QByteArray& status, QByteArray& statistic) const
{
    ready = m_root != nullptr;
    status = m_status;
    statistic = m_statistic;
}

cpjsiptransport* CPJSIPWrapper::FindTransportByName(const QString& name) const
{
    return m_transports ? m_transports->FindTransportByName(name) : nullptr;
}

void CPJSIPWrapper::OnStackEvent(cpjsiptransport* transport, int event, int status, const char* phrase, nua_handle_s* nh,
                                 CSipHandleOwner* owner, const sip_s* sip, void* tags)
{
    nua_t* nua = transport ? transport->Stack() : nullptr;
    // A request of a dialog the stack holds, left to the program: answered by the handle's owner
    // or call, else here (an OPTIONS or INFO left unanswered stays proceeding until its handle
    // goes, and past the stack's bound every new INVITE is answered 503).
    const bool answer = nh && ProgramAnswers(event);
    if (owner) {
        owner->OnStackEvent(event, status, phrase, nh, sip, tags);
        if (answer && !owner->Answers(event))
            AnswerUnserved(nua, nh, event);
        return;
    }
    if (CPJSIPSession* session = nh ? m_calls.value(nh, nullptr) : nullptr) {
        if (nh == session->secondaryInvite) {
            // The transfer call serves none of them until it replaces the call.
            OnTransferCallEvent(session, nua, event, status, sip, tags);
            if (answer)
                AnswerUnserved(nua, nh, event);
        } else {
            OnCallEvent(session, nua, event, status, phrase, sip, tags);
        }
        return;
    }
    if (nh && m_retired.contains(nh)) {
        if (answer)
            AnswerUnserved(nua, nh, event);
        int callState = -1;
        tl_gets(static_cast<tagi_t*>(tags), NUTAG_CALLSTATE_REF(callState), TAG_END());
        if ((event == nua_r_bye && status >= 200) || (event == nua_i_state && callState == nua_callstate_terminated)) {
            m_retired.removeAll(nh);
            nua_handle_destroy(nh);
        }
        return;
    }
    switch (event) {
    case nua_i_subscribe:
    case nua_i_refer:
    case nua_i_options:
    case nua_i_invite:
    case nua_i_info:
        if (RefuseOutsider(transport, nua, nh))
            return;
        break;
    default:
        break;
    }
    switch (event) {
    case nua_i_subscribe:
        if (m_incoming) {
            m_incoming->OnSubscribeRequest(nua, nh, sip);
        } else {
            const QByteArray wg67 = Wg67Header();
            nua_respond(nh, 501, "Subscription does not implement", NUTAG_WITH_THIS(nua),
                        SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
            nua_handle_destroy(nh);
        }
        break;
    case nua_i_refer: {
        // A REFER outside any call of ours.
        const QByteArray wg67 = Wg67Header();
        nua_respond(nh, SIP_481_NO_TRANSACTION, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        nua_handle_destroy(nh);
        break;
    }
    case nua_i_options:
        AnswerOptions(nua, nh);
        nua_handle_destroy(nh);
        break;
    case nua_i_invite:
        OnIncomingInvite(transport, nh, sip);
        break;
    case nua_i_info: {
        // Taken over from the stack for the calls; outside a call there is no dialog.
        const QByteArray wg67 = Wg67Header();
        nua_respond(nh, SIP_481_NO_TRANSACTION, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        nua_handle_destroy(nh);
        break;
    }
    default:
        break;
    }
}

namespace {

// The host of a URI when it is an IP address (the part after "@", else after the scheme).
QHostAddress LiteralHost(const url_t* url)
{
    QHostAddress address;
    if (url && url->url_host)
        address.setAddress(QString::fromLatin1(url->url_host).remove(QLatin1Char('[')).remove(QLatin1Char(']')));
    return address;
}

} // namespace

bool CPJSIPWrapper::OpenedHere(nua_handle_s* nh) const
{
    if (!nh)
        return false;
    if (auto* owner = static_cast<CSipHandleOwner*>(nua_handle_magic(nh)))
        return owner->OpenedHere();
    const CPJSIPSession* session = m_calls.value(nh, nullptr);
    return session && (!session->incoming || nh == session->secondaryInvite);
}

QHostAddress CPJSIPWrapper::FarEnd(nua_handle_s* nh) const
{
    const CPJSIPSession* session = nh ? m_calls.value(nh, nullptr) : nullptr;
    if (session && session->incoming && nh == session->invite)
        return session->farEnd;
    if (const auto* owner = nh ? static_cast<CSipHandleOwner*>(nua_handle_magic(nh)) : nullptr) {
        if (!owner->FarEnd().isNull())
            return owner->FarEnd();
    }
    // Placed here: the far end named by its address, where it is.
    return nh ? LiteralHost(nua_handle_remote(nh) ? nua_handle_remote(nh)->a_url : nullptr) : QHostAddress();
}

bool CPJSIPWrapper::CallProceeding(nua_handle_s* nh) const
{
    if (!nh || nua_handle_magic(nh) || m_retired.contains(nh))
        return false;
    const CPJSIPSession* session = m_calls.value(nh, nullptr);
    if (!session)
        // The stack made it for an INVITE it has not handed over yet.
        return true;
    return session->incoming && nh == session->invite
           && (session->invState == InvIncoming || session->invState == InvEarly);
}

bool CPJSIPWrapper::RefuseOutsider(cpjsiptransport* transport, nua_s* nua, nua_handle_s* nh)
{
    msg_t* request = nua ? nua_current_request(nua) : nullptr;
    su_addrinfo_t* source = request ? msg_addrinfo(request) : nullptr;
    if (!transport || !nh || !source || !source->ai_addr)
        return false;
    const QHostAddress address(source->ai_addr);
    if (transport->Serves(address))
        return false;
    // Before any session or subscription exists; counted in the point's report once a second.
    ++transport->refusedOutsiders;
    const QByteArray wg67 = Wg67Header();
    nua_respond(nh, SIP_403_FORBIDDEN, NUTAG_WITH_THIS(nua), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    nua_handle_destroy(nh);
    return true;
}

void CPJSIPWrapper::PumpStack()
{
    // A datagram the stack would read next has always passed its gate first.
    bool settled = true;
    if (m_transports) {
        for (cpjsiptransport* tr : m_transports->Transports()) {
            if (auto* udp = qobject_cast<cpjsiptransport_udp*>(tr)) {
                if (SipSocketGate* gate = udp->Gate())
                    settled = gate->Settle() && settled;
            }
        }
    }
    if (settled)
        su_root_step(m_root, 0);
}

void CPJSIPWrapper::AnswerOptions(nua_s* nua, nua_handle_s* nh)
{
    if (!nh)
        return;
    const QByteArray wg67 = Wg67Header();
    nua_respond(nh, SIP_200_OK, NUTAG_WITH_THIS(nua), SIPTAG_ALLOW_STR(AllowedMethods),
                SIPTAG_ACCEPT_STR(AcceptedTypes), SIPTAG_SUPPORTED_STR(SupportedExtensions),
                SIPTAG_ALLOW_EVENTS_STR(AllowedEvents), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
}

bool CPJSIPWrapper::ProgramAnswers(int event)
{
    // The methods given to the stack as the program's own (NUTAG_APPL_METHOD), and INVITE,
    // which the stack always leaves to the program.
    return event == nua_i_options || event == nua_i_info || event == nua_i_subscribe || event == nua_i_refer
           || event == nua_i_invite;
}

void CPJSIPWrapper::AnswerUnserved(nua_s* nua, nua_handle_s* nh, int event)
{
    const QByteArray wg67 = Wg67Header();
    switch (event) {
    case nua_i_options:
        AnswerOptions(nua, nh);
        return;
    case nua_i_subscribe:
        // No package of this dialog is served (a presence watcher subscribes outside any dialog).
        nua_respond(nh, SIP_489_BAD_EVENT, NUTAG_WITH_THIS(nua), SIPTAG_ALLOW_EVENTS_STR("presence"),
                    SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        return;
    default:
        // INVITE, INFO or REFER in a dialog that is no call of ours.
        nua_respond(nh, SIP_405_METHOD_NOT_ALLOWED, NUTAG_WITH_THIS(nua), SIPTAG_ALLOW_STR(AllowedMethods),
                    SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        return;
    }
}

bool CPJSIPWrapper::ParseMediaRange(const QString& range, quint16& first, quint16& last)
{
    first = DefaultFirstMediaPort;
    last = DefaultLastMediaPort;
    const int dash = range.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    bool okFirst = false;
    bool okLast = false;
    const quint16 a = range.left(dash).toUShort(&okFirst, 10);
    const quint16 b = range.mid(dash + 1, 5).toUShort(&okLast, 10);
    // An inverted range ("8000-899") holds no port at all: every call of the point would fail
    // for want of a media port, so it is read as malformed.
    if (!okFirst || !okLast || a == 0 || b < a)
        return false;
    first = a;
    last = b;
    return true;
}

void CPJSIPWrapper::AcceptMediaRange(const QString& address, const QString& range)
{
    quint16 first = DefaultFirstMediaPort;
    quint16 last = DefaultLastMediaPort;
    if (!ParseMediaRange(range, first, last) && !range.isEmpty())
        StackLog(0, WrapperSender,
                 OnePass(QStringLiteral("FAIL media ports [address=%1, given=%2]: using %3-%4"), address, range, first,
                         last));
    if (m_communicator)
        m_communicator->AcceptMediaPortRange(address, first, last);
    StackLog(5, WrapperSender,
             OnePass(QStringLiteral("Media resource [address=%1, start port=%2, stop port=%3] - reserved"), address,
                     first, last));
}
