/*
 * Checks whether configured peers are alive by sending each a SIP OPTIONS request at a fixed
 * interval. AddPeer fills the list, StartAll starts one timer per peer, and each tick first judges
 * the previous probe and then sends the next. An answer from the peer is reported at once through
 * ReportReachability, silence only at the following tick. The list's wrapper must be set before
 * requests are prepared, as they reach the transports through it.
 */
#include "outgoingoptions.h"

#include "pjsiptransport.h"

#include <QTimerEvent>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_tag.h>

namespace {
const char* const WrapperSender = "CPJSIPWrapper";
}

COutgoingOptionsReq::COutgoingOptionsReq(COutgoingOptions* owner, const QHostAddress& address, quint16 port,
                                         const QString& transportName)
    : m_owner(owner), m_address(address), m_port(port), m_transportName(transportName)
{
}

COutgoingOptionsReq::~COutgoingOptionsReq()
{
    StopTimer();
    DropProbe();
}

void COutgoingOptionsReq::DropProbe()
{
    if (m_probe)
        nua_handle_destroy(m_probe);
    m_probe = nullptr;
}

// Only starts the timer: the first probe leaves one interval later. A transport not found yet is
// no obstacle, as Send looks for it again.
void COutgoingOptionsReq::Prepare()
{
    StopTimer();
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    m_transport = wrapper ? wrapper->FindTransportByName(m_transportName) : nullptr;
    m_localUri = m_transport ? m_transport->Id().left(120) : QString();
    m_targetUri = QStringLiteral("sip:%1:%2").arg(m_address.toString()).arg(m_port).left(120);
    m_timer = startTimer(IntervalMs, Qt::CoarseTimer);
}

void COutgoingOptionsReq::StopTimer()
{
    if (m_timer != 0)
        killTimer(m_timer);
    m_timer = 0;
}

void COutgoingOptionsReq::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // Still waiting at the next tick means that a whole interval passed without an answer from the
    // peer.
    if (m_waiting)
        m_owner->ReportReachability(this, true);
    Send();
}

void COutgoingOptionsReq::Send()
{
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    // A point bound late gets its stack after the start: look again at each tick.
    if (wrapper && (!m_transport || !m_transport->Stack()))
        m_transport = wrapper->FindTransportByName(m_transportName);
    if (!wrapper || !m_transport || !m_transport->Stack()) {
        if (wrapper)
            wrapper->StackLog(1, WrapperSender, QStringLiteral("Cannot create OPTION request (code=%1)").arg(503));
        return;
    }
    m_localUri = m_transport->Id().left(120);
    // One probe at a time: the old handle goes before a new one is made, so a late answer to the
    // old probe can no longer be taken for the new one's.
    DropProbe();
    const QByteArray target = m_targetUri.toLatin1();
    const QByteArray from = m_localUri.toLatin1();
    m_probe = nua_handle(m_transport->Stack(), static_cast<CSipHandleOwner*>(this), SIPTAG_TO_STR(target.constData()),
                         SIPTAG_FROM_STR(from.constData()), TAG_END());
    if (!m_probe) {
        wrapper->StackLog(1, WrapperSender, QStringLiteral("Cannot create OPTION request (code=%1)").arg(500));
        return;
    }
    const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
    nua_options(m_probe, NUTAG_URL(target.constData()), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    // Set only once the request is handed to the stack; the early returns above leave the flag as
    // it was.
    m_waiting = true;
}

void COutgoingOptionsReq::OnStackEvent(int event, int, const char*, nua_handle_s* nh, const sip_s* sip, void*)
{
    if (event == nua_r_options)
        OnResponse(nh, sip);
}

void COutgoingOptionsReq::OnResponse(nua_handle_s* nh, const sip_s* sip)
{
    // Only a message the peer sent counts: the stack's own 408 or 503 carry none. Any status
    // from the peer (404 too) shows it alive.
    if (!m_waiting || nh != m_probe || !sip || !sip->sip_status || !sip->sip_call_id)
        return;
    // Cleared so that the next tick reports no time-out and a second response to the same probe is
    // ignored.
    m_waiting = false;
    m_owner->ReportReachability(this, false);
}

COutgoingOptions::~COutgoingOptions()
{
    qDeleteAll(m_requests);
    m_requests.clear();
    m_reachable.clear();
}

void COutgoingOptions::AddPeer(const QString& settings, const QString& transportName)
{
    // An entry without target (fewer than two ":") names no peer.
    if (settings.count(QLatin1Char(':')) < 2)
        return;
    QString text = settings;
    // Cuts twice past a colon and once past the "@": "1:sip:100@host:5062" becomes
    // "sip:100@host:5062", "100@host:5062" and then "host:5062". Without an "@" the last step
    // changes nothing.
    for (const QString& mark : {QStringLiteral(":"), QStringLiteral(":"), QStringLiteral("@")}) {
        const int at = text.indexOf(mark);
        if (at >= 0)
            text = text.mid(at + 1);
    }
    quint16 port = 5060;
    const QHostAddress address = CPJSIPWrapper::PeerAddress(text, port);
    // The first entry for an address and port wins; a later one is ignored even if it names
    // another transport.
    if (address.isNull() || Find(address, port))
        return;
    const QString key = Key(address, port);
    auto* request = new COutgoingOptionsReq(this, address, port, transportName);
    delete m_requests.value(key, nullptr);
    m_requests.insert(key, request);
    // A peer counts as unreachable until its first answer.
    m_reachable.insert(key, false);
}

COutgoingOptionsReq* COutgoingOptions::Find(const QHostAddress& address, quint16 port) const
{
    return m_requests.value(Key(address, port), nullptr);
}

void COutgoingOptions::StartAll(CPJSIPWrapper* wrapper)
{
    if (m_wrapper)
        StopAll();
    // Must come before the loop, since Prepare asks the list for the wrapper.
    m_wrapper = wrapper;
    for (COutgoingOptionsReq* request : qAsConst(m_requests))
        request->Prepare();
}

void COutgoingOptions::StopAll()
{
    for (COutgoingOptionsReq* request : qAsConst(m_requests))
        request->StopTimer();
    // With no wrapper, ReportReachability drops answers that still arrive. The peers stay listed,
    // so StartAll can start them again.
    m_wrapper = nullptr;
}

void COutgoingOptions::ReportReachability(COutgoingOptionsReq* request, bool timedOut)
{
    if (!m_wrapper)
        return;
    const QString key = Key(request->Address(), request->Port());
    m_reachable.insert(key, !timedOut);
    // Called for every report, not only when the state changes.
    m_wrapper->OnPeerReachability(key, !timedOut);
}
