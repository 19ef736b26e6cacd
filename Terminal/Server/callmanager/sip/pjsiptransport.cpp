#include "pjsiptransport.h"

#include "log/onepassargs.h"

#include "pjsipwrapper.h"
#include "sipdialogauth.h"
#include "process/heapreturn.h"

#include <QElapsedTimer>

#include <sofia-sip/nta_tag.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_wait.h>

namespace PJIOQUEUE {

namespace {

const char* const UdpSender = "cpjsiptransport_udp";

void StackCallback(nua_event_t event, int status, char const* phrase, nua_t*, nua_magic_t* magic,
                   nua_handle_t* nh, nua_hmagic_t* hmagic, sip_t const* sip, tagi_t tags[])
{
    auto* transport = static_cast<cpjsiptransport*>(magic);
    if (!transport)
        return;
    if (event == nua_r_shutdown) {
        if (auto* udp = qobject_cast<cpjsiptransport_udp*>(transport))
            udp->OnShutdownResult(status);
        return;
    }
    transport->Wrapper()->OnStackEvent(transport, event, status, phrase, nh,
                                       static_cast<CSipHandleOwner*>(hmagic), sip, tags);
}

} // namespace

cpjsiptransport::cpjsiptransport(CPJSIPWrapper* wrapper, int kind, const QHostAddress& address, quint16 port,
                                 const QString& name, QObject* parent)
    : QObject(parent), m_wrapper(wrapper), m_kind(kind), m_address(address), m_port(port), m_name(name)
{
    m_id = OnePass(QStringLiteral("%1:%2:%3"), m_scheme, m_address.toString(), m_port);
}

cpjsiptransport::~cpjsiptransport() = default;

void cpjsiptransport::SetStatus(int status)
{
    const int old = m_status;
    m_status = status;
    if (old != status)
        emit StatusChanged(this, old);
}

cpjsiptransport_udp::cpjsiptransport_udp(CPJSIPWrapper* wrapper, const QHostAddress& address, quint16 port,
                                         const QString& name, QObject* parent)
    : cpjsiptransport(wrapper, KindUdp, address, port, name, parent)
{
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &cpjsiptransport_udp::OnRetry);
    m_report.setInterval(1000);
    m_report.setTimerType(Qt::CoarseTimer);
    connect(&m_report, &QTimer::timeout, this, &cpjsiptransport_udp::ReportGate);
    m_heapReturn = new HeapReturn(this);
}

cpjsiptransport_udp::~cpjsiptransport_udp()
{
    m_retry.stop();
    m_report.stop();
    if (!m_nua) {
        m_gate.reset();
        return;
    }
    if (!m_shutdownStarted)
        BeginStackShutdown();
    QElapsedTimer clock;
    clock.start();
    while (!m_shutdownDone && clock.elapsed() < CPJSIPWrapper::ShutdownGraceMs)
        su_root_step(m_wrapper->Root(), 10);
    if (m_shutdownDone) {
        nua_destroy(m_nua);
    } else {
        m_wrapper->StackLog(1, UdpSender,
                            QStringLiteral("UDP STOP [ip=%1, port=%2] - FAIL [stack shutdown unfinished]")
                                .arg(m_address.toString()).arg(m_port));
    }
    m_nua = nullptr;
    m_gate.reset();
}

bool cpjsiptransport_udp::CreateStack()
{
    // UDP only: without the transport parameter the stack would listen on TCP too.
    const QByteArray url = QStringLiteral("sip:%1:%2;transport=udp").arg(m_address.toString()).arg(m_port).toLatin1();
    m_shutdownStarted = false;
    m_shutdownDone = false;
    m_nua = nua_create(m_wrapper->Root(), StackCallback, this,
                       NUTAG_URL(url.constData()),
                       NUTAG_MEDIA_ENABLE(0),
                       // A credential goes only with a request that was challenged and answered:
                       // requests within a call's dialog go to the far end's Contact when the
                       // registrar does not record-route, and would carry the digest there.
                       NUTAG_AUTH_CACHE(nua_auth_cache_challenged),
                       NUTAG_RETRY_COUNT(SipDialogAuth::StackRetries),
                       SIPTAG_USER_AGENT_STR(CPJSIPWrapper::UserAgent),
                       NUTAG_APPL_METHOD("OPTIONS"),
                       // INFO within calls is allowed and answered by the call paths.
                       NUTAG_ALLOW("INFO"),
                       NUTAG_APPL_METHOD("INFO"),
                       // Watchers and transfers are answered by the wrapper's own lists.
                       NUTAG_APPL_METHOD("SUBSCRIBE"),
                       NUTAG_APPL_METHOD("REFER"),
                       NUTAG_ALLOW_EVENTS("presence"),
                       // Otherwise the stack probes registrars with OPTIONS of its own.
                       NUTAG_OUTBOUND("no-options-keepalive no-validate no-natify"),
                       // Bounds of what a peer makes the stack hold: the size of a message, the
                       // life of a transaction after its answer and the requests left unanswered.
                       NTATAG_MAXSIZE(gateSettings.maxMessageBytes),
                       // What the stack refuses for headers in error, the gate's mask too.
                       NTATAG_BAD_REQ_MASK(SipDatagram::BadHeaderMask),
                       NTATAG_BAD_RESP_MASK(SipDatagram::BadHeaderMask),
                       NTATAG_SIP_T1X64(SipGateSettings::TransactionLifeMs),
                       NTATAG_MAX_PROCEEDING(unsigned(MaxProceeding)),
                       TAG_END());
    if (m_nua)
        AttachGate();
    return m_nua != nullptr;
}

namespace {

// The tags of the handle's dialog as the stack keeps them (its local and remote tag), each
// compared without regard to case as the stack compares them. A tag the dialog lacks reads "0"
// from the stack: it matches nothing here, nor does an absent tag of a request. (What is left: a
// far end whose own tag is "0" cannot be told from one without a tag through the stack's
// interface, and its requests are taken as of no dialog.)
bool DialogTagsAre(nua_handle_t* handle, const QByteArray& local, const QByteArray& remote)
{
    su_home_t home[1] = {SU_HOME_INIT(home)};
    const sip_replaces_t* own = nua_handle_make_replaces(handle, home, 0);
    const auto same = [](const char* kept, const QByteArray& tag) {
        return kept && !tag.isEmpty() && qstrcmp(kept, "0") != 0 && qstricmp(kept, tag.constData()) == 0;
    };
    const bool matches = own && (local.isEmpty() || same(own->rp_from_tag, local)) && same(own->rp_to_tag, remote);
    su_home_deinit(home);
    return matches;
}

} // namespace

nua_handle_t* cpjsiptransport_udp::DialogOf(const SipDatagram& datagram, bool withoutToTag) const
{
    // A stack shutting down may have let its transaction layer go: it is asked nothing then.
    if (!m_nua || m_shutdownStarted || datagram.callId.isEmpty() || datagram.fromTag.isEmpty())
        return nullptr;
    nua_handle_t* handle = nullptr;
    if (!datagram.toTag.isEmpty()) {
        // The stack's own lookup of a dialog by Call-ID and both tags, the tags it found held
        // against those asked: the lookup takes "0" for a tag it may leave out, and a request
        // whose To tag is "0" names no dialog of ours.
        sip_replaces_t named[1];
        sip_replaces_init(named);
        named->rp_call_id = datagram.callId.constData();
        named->rp_from_tag = datagram.fromTag.constData();
        named->rp_to_tag = datagram.toTag.constData();
        handle = nua_handle_by_replaces(m_nua, named);
        if (handle && !DialogTagsAre(handle, datagram.toTag, datagram.fromTag)) {
            nua_handle_unref(handle);
            handle = nullptr;
        }
        return handle;
    }
    if (!withoutToTag)
        return nullptr;
    // No To tag: the stack takes such a request into a dialog it answered (a CANCEL or a
    // retransmitted INVITE of the INVITE that opened it, or anything else naming its Call-ID and
    // the far end's tag) while the dialog's own tag came with its answer.
    handle = ByFarEndTag(datagram.callId, datagram.fromTag);
    if (handle && m_wrapper->OpenedHere(handle)) {
        nua_handle_unref(handle);
        handle = nullptr;
    }
    return handle;
}

nua_handle_t* cpjsiptransport_udp::ByFarEndTag(const QByteArray& callId, const QByteArray& fromTag) const
{
    // As the stack finds the dialog of a request without a To tag: by Call-ID and the far end's
    // tag, "0" standing for the tag left out (the stack's lookup takes it so, and none of our
    // dialogs has the local tag "0"). A Call-ID alone names the newest of the dialogs that share
    // it, whoever made the others: another call or a watcher with that Call-ID would take its
    // place.
    sip_replaces_t named[1];
    sip_replaces_init(named);
    named->rp_call_id = callId.constData();
    named->rp_from_tag = fromTag.constData();
    named->rp_to_tag = "0";
    nua_handle_t* handle = nua_handle_by_replaces(m_nua, named);
    if (handle && !DialogTagsAre(handle, QByteArray(), fromTag)) {
        nua_handle_unref(handle);
        handle = nullptr;
    }
    return handle;
}

bool cpjsiptransport_udp::HoldsDialog(SipDatagram& datagram, quint32 outsider) const
{
    // An outsider's request is of a dialog only with both of its tags: a Call-ID and a From tag
    // travel in clear in a caller's first INVITE.
    nua_handle_t* handle = DialogOf(datagram, outsider == 0);
    if (!handle)
        return false;
    bool held = true;
    if (outsider != 0) {
        // From outside, a dialog is one the position opened towards the far end named by this
        // very address; a far end named by a host name is taken from anywhere (no name is
        // resolved on the gate's path), but never in a dialog a caller of the networks opened.
        const sip_to_t* remote = nua_handle_remote(handle);
        const char* host = remote ? remote->a_url->url_host : nullptr;
        QHostAddress named;
        held = m_wrapper->OpenedHere(handle) && host
               && (!named.setAddress(QString::fromLatin1(host).remove('[').remove(']'))
                   || (named.protocol() == QAbstractSocket::IPv4Protocol && named.toIPv4Address() == outsider));
    }
    if (held) {
        // Its name, not its handle: a handle freed is made again at the same address, and a new
        // dialog would inherit the places of the one before.
        datagram.dialog = (quint64(qHash(datagram.callId)) << 32 | qHash(datagram.fromTag)) | 1;
        const QHostAddress farEnd = m_wrapper->FarEnd(handle);
        datagram.farEnd = farEnd.protocol() == QAbstractSocket::IPv4Protocol ? farEnd.toIPv4Address() : 0;
    }
    nua_handle_unref(handle);
    return held;
}

bool cpjsiptransport_udp::CallProceeding(const QByteArray& callId, const QByteArray& fromTag) const
{
    if (!m_nua || m_shutdownStarted || callId.isEmpty() || fromTag.isEmpty())
        return false;
    nua_handle_t* handle = ByFarEndTag(callId, fromTag);
    if (!handle)
        return false;
    const bool proceeding = m_wrapper->CallProceeding(handle);
    nua_handle_unref(handle);
    return proceeding;
}

void cpjsiptransport_udp::AttachGate()
{
    m_gate = std::make_unique<SipSocketGate>(gateSettings);
    m_gate->SetDialogs([this](SipDatagram& datagram, quint32 outsider) { return HoldsDialog(datagram, outsider); });
    m_gate->SetProceeding(
        [this](const QByteArray& callId, const QByteArray& fromTag) { return CallProceeding(callId, fromTag); });
    if (!m_gate->Attach(m_address, m_port, m_wrapper->ServesThroughGlib())) {
        m_wrapper->StackLog(1, UdpSender, QStringLiteral("UDP GATE [ip=%1, port=%2] - FAIL [stack socket not found]")
                                              .arg(m_address.toString()).arg(m_port));
        m_gate.reset();
    }
    m_report.start();
}

void cpjsiptransport_udp::ReportGate()
{
    int refused = refusedOutsiders;
    refusedOutsiders = 0;
    SipRequestGate::Report report;
    if (SipSocketGate* gate = Gate()) {
        report = gate->Gate().TakeReport();
        refused += report.refused;
        // Calls the stack has answered since (or ended) no longer hold the calls' part.
        gate->Gate().SettleCalls(gate->NowMs());
        // The stack has let go of these transactions: a burst's heap goes back to the system.
        const int expired = gate->Gate().TakeExpired(gate->NowMs());
        for (int i = 0; i < expired; ++i)
            m_heapReturn->NoteReleased();
    }
    if (report.total == 0 && refused == 0 && report.queueLost == 0)
        return;
    m_wrapper->StackLog(
        1, UdpSender,
        OnePass(QStringLiteral("UDP GATE [point=%1, ip=%2, port=%3] - DROPPED %4 in 1 s [size=%5, rate=%6, "
                               "invite=%7, transactions=%8, stun=%9] from %10 sources (most %11 from %12), REFUSED %13 "
                               "from outside the networks, LOST %14 in the full socket queue"),
                m_name, m_address.toString(), m_port, report.total, report.dropped[SipRequestGate::TooLarge],
                report.dropped[SipRequestGate::OverRate], report.dropped[SipRequestGate::OverInviteRate],
                report.dropped[SipRequestGate::OverTransactions], report.dropped[SipRequestGate::NotSip],
                report.sources, report.loudestDropped,
                report.loudest.isNull() ? QStringLiteral("unknown sources") : report.loudest.toString(), refused,
                report.queueLost));
}

void cpjsiptransport_udp::Open()
{
    m_retry.stop();
    const QString ip = m_address.toString();
    if (CreateStack()) {
        SetStatus(TransportListening);
        m_wrapper->StackLog(5, UdpSender, OnePass(QStringLiteral("UDP LISTEN [ip=%1, port=%2] - SUCCESS"), ip, m_port));
        return;
    }
    SetStatus(TransportFailed);
    m_retry.start();
    m_wrapper->StackLog(5, UdpSender,
                        OnePass(QStringLiteral("UDP LISTEN [ip=%1, port=%2] - FAIL [RECONNECT STARTED]"), ip, m_port));
    if (!m_bindAlarm.IsRaised()) {
        const QString text = OnePass(QStringLiteral("SIP point %1 cannot bind %2:%3; trying again every %4 ms"), m_name,
                                     ip, m_port, RetryIntervalMs);
        m_wrapper->StackLog(0, UdpSender, QStringLiteral("ALARM: ") + text);
        m_bindAlarm.Raise(text);
    }
}

void cpjsiptransport_udp::OnRetry()
{
    const QString ip = m_address.toString();
    if (m_status != TransportFailed) {
        m_wrapper->StackLog(
            5, UdpSender,
            OnePass(QStringLiteral("UDP LISTEN [ip=%1, port=%2] - FAIL [RECONNECT STOPED BY STATUS=%3]"), ip, m_port,
                    m_status));
        m_retry.stop();
        m_bindAlarm.Clear();
        return;
    }
    if (!CreateStack()) {
        m_wrapper->StackLog(
            5, UdpSender,
            OnePass(QStringLiteral("UDP LISTEN [ip=%1, port=%2] - FAIL [RECONNECT CONTINUE]"), ip, m_port));
        return;
    }
    m_retry.stop();
    m_wrapper->StackLog(
        5, UdpSender, OnePass(QStringLiteral("UDP LISTEN [ip=%1, port=%2] - SUCCESS [RECONNECT STOPED]"), ip, m_port));
    if (m_bindAlarm.IsRaised()) {
        m_bindAlarm.Clear();
        m_wrapper->StackLog(0, UdpSender, OnePass(QStringLiteral("SIP point %1 bound to %2:%3"), m_name, ip, m_port));
    }
    SetStatus(TransportListening);
}

void cpjsiptransport_udp::BeginStackShutdown()
{
    m_retry.stop();
    m_bindAlarm.Clear();
    if (!m_nua || m_shutdownStarted)
        return;
    m_report.stop();
    m_shutdownStarted = true;
    nua_shutdown(m_nua);
}

void cpjsiptransport_udp::OnShutdownResult(int status)
{
    if (status >= 200)
        m_shutdownDone = true;
}

cpjsiptransportmanager::cpjsiptransportmanager(CPJSIPWrapper* wrapper, QObject* parent)
    : QObject(parent), m_wrapper(wrapper)
{
}

cpjsiptransportmanager::~cpjsiptransportmanager()
{
    RemoveAllTransports();
}

cpjsiptransport* cpjsiptransportmanager::CreateTransport(int kind, const QHostAddress& address, quint16 port,
                                                         const QString& name, const SipGateSettings& gate)
{
    if ((kind & 0x7F) != cpjsiptransport::KindUdp)
        return nullptr;
    auto* tr = new cpjsiptransport_udp(m_wrapper, address, port, name, this);
    tr->gateSettings = gate;
    m_transports.append(tr);
    tr->Open();
    connect(tr, &cpjsiptransport::StatusChanged, this, &cpjsiptransportmanager::TransportStatusChanged);
    return tr->Status() == TransportListening ? tr : nullptr;
}

void cpjsiptransportmanager::TransportStatusChanged(cpjsiptransport* tr, int old)
{
    if (old == TransportFailed && tr->Status() == TransportListening && (tr->Kind() & 0x7F) == cpjsiptransport::KindUdp)
        m_wrapper->OnTransportAttached(tr);
}

cpjsiptransport* cpjsiptransportmanager::FindTransportByName(const QString& name) const
{
    for (cpjsiptransport* tr : m_transports) {
        if (tr->Status() == TransportListening && tr->Name() == name)
            return tr;
    }
    return nullptr;
}

cpjsiptransport* cpjsiptransportmanager::FindPoint(const QString& name) const
{
    for (cpjsiptransport* tr : m_transports) {
        if (tr->Name() == name)
            return tr;
    }
    return nullptr;
}

cpjsiptransport* cpjsiptransportmanager::FindTransportByStack(const nua_s* nua) const
{
    for (cpjsiptransport* tr : m_transports) {
        if (nua && tr->Status() == TransportListening && tr->Stack() == nua)
            return tr;
    }
    return nullptr;
}

bool cpjsiptransportmanager::RemoveTransport(cpjsiptransport* tr)
{
    if (!m_transports.removeOne(tr))
        return false;
    delete tr;
    return true;
}

void cpjsiptransportmanager::RemoveAllTransports()
{
    // All stacks end together; each destructor then waits only for what is left.
    for (cpjsiptransport* tr : qAsConst(m_transports))
        tr->BeginStackShutdown();
    const QList<cpjsiptransport*> transports = m_transports;
    m_transports.clear();
    qDeleteAll(transports);
}

} // namespace PJIOQUEUE
