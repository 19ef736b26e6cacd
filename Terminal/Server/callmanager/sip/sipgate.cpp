#include "sipgate.h"

#include <QDir>
#include <QElapsedTimer>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct GateGSource
{
    GSource base;
    SipSocketGate* gate;
    std::vector<GPollFD>* polls;
};

gboolean GatePrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return FALSE;
}

// Ready while a head is unjudged: the stack's source, of lower priority, is then left for the
// turn, and runs once every socket's first datagram has passed. (Judging in the check itself
// would let the stack read by the readiness polled before the gate emptied a socket, that is,
// a datagram that came in between.)
gboolean GateCheck(GSource* source)
{
    auto* s = reinterpret_cast<GateGSource*>(source);
    bool readable = false;
    for (const GPollFD& p : *s->polls)
        readable = readable || (p.revents & G_IO_IN);
    return readable && s->gate->HeadUnjudged();
}

gboolean GateDispatch(GSource* source, GSourceFunc, gpointer)
{
    reinterpret_cast<GateGSource*>(source)->gate->Settle();
    return G_SOURCE_CONTINUE;
}

void GateFinalize(GSource* source)
{
    delete reinterpret_cast<GateGSource*>(source)->polls;
}

GSourceFuncs GateFuncs = {GatePrepare, GateCheck, GateDispatch, GateFinalize, nullptr, nullptr};

} // namespace

bool SipRequestGate::Bucket::Take(double rate, double burst, qint64 nowMs)
{
    if (nowMs > last) {
        tokens = std::min(burst, tokens + double(nowMs - last) * rate / 1000.0);
        last = nowMs;
    }
    if (tokens < 1.0)
        return false;
    tokens -= 1.0;
    return true;
}

void SipRequestGate::LiveCount::Add(const Held& place)
{
    ++live;
    ++bySource[place.source];
    ++byNetwork[place.source >> 8];
    if (place.farEnd != 0) {
        ++byFarEnd[place.farEnd];
        if (place.other)
            ++byFarEndOthers[place.farEnd];
    }
    if (place.reserve) {
        ++reserveLive;
        ++reserveByNetwork[place.source >> 8];
    }
    held.append(place);
}

void SipRequestGate::LiveCount::Advance(qint64 nowMs)
{
    auto release = [](auto& counts, auto key) {
        auto it = counts.find(key);
        if (it != counts.end() && --it.value() <= 0)
            counts.erase(it);
    };
    while (head < held.size() && held.at(head).expires <= nowMs) {
        const Held& gone = held.at(head);
        release(bySource, gone.source);
        release(byNetwork, gone.source >> 8);
        if (gone.farEnd != 0) {
            release(byFarEnd, gone.farEnd);
            if (gone.other)
                release(byFarEndOthers, gone.farEnd);
        }
        if (gone.reserve) {
            release(reserveByNetwork, gone.source >> 8);
            --reserveLive;
        }
        --live;
        ++expired;
        ++head;
    }
    if (head > 0 && (head == held.size() || head >= 1024)) {
        held.remove(0, head);
        head = 0;
    }
}

bool SipRequestGate::LiveCount::Fair(int mine, int holders, int divisor) const
{
    if (live >= bound + bound / FairHeadroomDivisor)
        return false;
    // A holder of nothing holds less than any equal share: it comes before all that hold some,
    // within the headroom.
    if (live < bound / FairFromDivisor || mine == 0)
        return true;
    // (mine + 1) <= bound / (holders * divisor), kept in integers.
    return qint64(mine + 1) * holders * divisor <= bound;
}

void SipRequestGate::CallCount::Settle(int index, qint64 nowMs, qint64 windowMs)
{
    const Call gone = pending.at(index);
    pending[index] = pending.last();
    pending.removeLast();
    auto it = pendingByNetwork.find(gone.source >> 8);
    if (it != pendingByNetwork.end() && --it->pending <= 0)
        pendingByNetwork.erase(it);
    // The transaction stays for the window after its answer: its place in the calls' count
    // goes then, behind those of the calls answered before it.
    count.held.append({nowMs + windowMs, gone.source, 0, false, false});
}

SipRequestGate::SipRequestGate(const SipGateSettings& settings) : m_settings(settings)
{
    m_windowMs = std::max(1, m_settings.transactionWindowMs);
    m_fresh.bound = m_settings.maxTransactions;
    m_fresh.reserveSize = m_fresh.bound / ReserveDivisor;
    m_calls.count.bound = m_settings.maxCallTransactions;
    m_calls.pendingBound = m_settings.maxProceedingCalls;
    m_calls.paced.tokens = SweepCeilingBurst;
    m_dialog.bound = m_settings.maxDialogTransactions;
    m_answers.tokens = m_settings.answerBurst;
    m_places[0].capacity = std::max(1, m_settings.maxSources);
    m_places[1].capacity = std::max(1, m_settings.maxSources / 2);
    for (const PeerNetworks::Subnet& net : m_settings.networks) {
        if (net.first.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const quint32 mask = net.second <= 0 ? 0 : (net.second >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> net.second));
        m_networks.append({net.first.toIPv4Address() & mask, mask});
    }
}

bool SipRequestGate::Serves(quint32 source) const
{
    for (const auto& net : m_networks) {
        if ((source & net.second) == net.first)
            return true;
    }
    return false;
}

SipRequestGate::Source* SipRequestGate::Find(quint32 address)
{
    const auto it = m_index.constFind(address);
    return it == m_index.constEnd() ? nullptr : &m_sources[it.value()];
}

void SipRequestGate::Unlink(int index)
{
    Source& s = m_sources[index];
    Places& places = m_places[s.served ? 0 : 1];
    if (s.older >= 0)
        m_sources[s.older].newer = s.newer;
    else
        places.oldest = s.newer;
    if (s.newer >= 0)
        m_sources[s.newer].older = s.older;
    else
        places.newest = s.older;
    s.older = s.newer = -1;
}

void SipRequestGate::LinkNewest(int index)
{
    Source& s = m_sources[index];
    Places& places = m_places[s.served ? 0 : 1];
    s.older = places.newest;
    s.newer = -1;
    if (places.newest >= 0)
        m_sources[places.newest].newer = index;
    else
        places.oldest = index;
    places.newest = index;
}

void SipRequestGate::Refresh(Source& s)
{
    const int index = int(&s - m_sources.data());
    Unlink(index);
    LinkNewest(index);
}

void SipRequestGate::Evict(Places& places)
{
    const int index = places.oldest;
    if (index < 0)
        return;
    Unlink(index);
    m_index.remove(m_sources[index].address);
    m_free.append(index);
    --places.size;
}

SipRequestGate::Source& SipRequestGate::Place(quint32 address, bool served, qint64 nowMs)
{
    Places& places = m_places[served ? 0 : 1];
    // The source whose last request or answer is the oldest goes: one that has sent only
    // keep-alives since goes first, one that keeps sending last. A source it hands a new bucket could
    // have taken a new address as well; its share of the counts stays, they are kept by address.
    if (places.size >= places.capacity)
        Evict(places);
    int index;
    if (!m_free.isEmpty()) {
        index = m_free.takeLast();
    } else {
        index = m_sources.size();
        m_sources.append(Source());
    }
    Source& s = m_sources[index];
    s = Source();
    s.address = address;
    s.served = served;
    s.all = {double(m_settings.requestBurst), nowMs};
    s.invites = {double(m_settings.inviteBurst), nowMs};
    s.outside = {double(m_settings.outsiderBurst), nowMs};
    s.demandAt = nowMs;
    m_index.insert(address, index);
    ++places.size;
    LinkNewest(index);
    return s;
}

bool SipRequestGate::Demand(Source& s, qint64 nowMs)
{
    const double window = double(std::max(1, m_settings.transactionWindowMs));
    s.demand = std::max(0.0, s.demand - double(nowMs - s.demandAt) * LightDemand / window);
    s.demandAt = nowMs;
    const bool light = s.demand < LightDemand;
    s.demand = std::min(s.demand + 1.0, 2.0 * LightDemand);
    return light;
}

void SipRequestGate::NoteDrop(Source* s, Verdict verdict)
{
    if (verdict == Refuse) {
        ++m_report.refused;
        return;
    }
    ++m_report.dropped[verdict];
    ++m_report.total;
    if (!s) {
        // Unread and from sources not followed: one source in the report, however many.
        if (!m_placelessDropped)
            ++m_report.sources;
        m_placelessDropped = true;
        return;
    }
    if (s->reportEpoch != m_reportEpoch) {
        s->reportEpoch = m_reportEpoch;
        s->dropped = 0;
        ++m_report.sources;
    }
    if (++s->dropped > m_report.loudestDropped) {
        m_report.loudestDropped = s->dropped;
        m_report.loudest = QHostAddress(s->address);
    }
}

void SipRequestGate::Advance(qint64 nowMs)
{
    m_fresh.Advance(nowMs);
    m_calls.count.Advance(nowMs);
    m_dialog.Advance(nowMs);
}

bool SipRequestGate::AdmitFresh(quint32 source, qint64 nowMs, bool light)
{
    LiveCount& c = m_fresh;
    if (c.live >= c.bound)
        return false;
    const quint32 network = source >> 8;
    const int mine = c.bySource.value(source);
    // Every source and every /24 within its share, however little it holds: a crowd of light
    // sources fills no more of the count than its /24s' shares.
    bool reserve = false;
    if (c.live - c.reserveLive >= c.bound - c.reserveSize || mine >= std::max(1, c.bound / SourceShareDivisor)
        || c.byNetwork.value(network) >= std::max(1, c.bound / NetworkShareDivisor)) {
        // The reserve: for a source that holds little and asks little (never one of a crowd that
        // keeps sending), each /24 a share of it.
        if (!light || mine >= LightSource || c.reserveLive >= c.reserveSize
            || c.reserveByNetwork.value(network) >= std::max(1, c.reserveSize / ReserveNetworkDivisor))
            return false;
        reserve = true;
    }
    c.Add({nowMs + m_windowMs, source, 0, false, reserve});
    return true;
}

bool SipRequestGate::AdmitCall(quint32 source, qint64 nowMs, const SipDatagram& datagram)
{
    CallCount& calls = m_calls;
    LiveCount& c = calls.count;
    const quint32 network = source >> 8;
    // What the stack holds as calls: an INVITE it refused by itself holds none once it did.
    const int networkShare = std::max(1, calls.pendingBound / NetworkShareDivisor);
    const auto networkPending = [&] { return calls.pendingByNetwork.value(network).pending; };
    const auto part = [&] { return calls.pending.size() < calls.pendingBound && networkPending() < networkShare; };
    // A full part is asked of the stack at once while it holds a call no sweep has asked of yet:
    // that call may have had its answer (a caller's calls one after another fill its share with
    // answered calls in a few ms). A part full of calls still ringing is asked at most every
    // SweepPaceMs, each part (the whole, each /24's share) at its own pace, so that a flood
    // against one part neither costs the stack much nor sets the pace of another's caller; and
    // all parts' paced sweeps together stay under a ceiling, however many /24s flood. A full share
    // binds first: only its own calls' answers free it, the whole's with them.
    if (!part() && m_proceeding) {
        const auto it = calls.pendingByNetwork.find(network);
        CallCount::Part& full = it != calls.pendingByNetwork.end() && it->pending >= networkShare ? it->part : calls.whole;
        if (full.tookBefore > calls.sweeps
            || (nowMs - full.sweptAt >= SweepPaceMs && calls.paced.Take(SweepCeiling, SweepCeilingBurst, nowMs))) {
            // Before the sweep, which may let the /24's entry go.
            full.sweptAt = nowMs;
            SettleCalls(nowMs);
        }
    }
    const int holders = c.bySource.size() + (c.bySource.contains(source) ? 0 : 1);
    if (!part() || !c.Fair(c.bySource.value(source), holders))
        return false;
    ++c.live;
    ++c.bySource[source];
    ++c.byNetwork[network];
    CallCount::NetworkCalls& held = calls.pendingByNetwork[network];
    ++held.pending;
    held.part.tookBefore = calls.whole.tookBefore = calls.sweeps + 1;
    calls.pending.append({datagram.callId, datagram.fromTag, source});
    m_lastCall = calls.pending.last();
    m_hasLastCall = true;
    return true;
}

bool SipRequestGate::AdmitOfDialog(quint32 source, qint64 nowMs, const SipDatagram& datagram)
{
    LiveCount& c = m_dialog;
    if (c.bySource.value(source) >= std::max(1, c.bound / SourceShareDivisor))
        return false;
    // Each far end its equal share for the requests of all its dialogs, its own requests first: a
    // crowd naming one call leaves every other call its BYE and CANCEL, and that call's far end
    // its own; a host that holds many dialogs (watchers' subscriptions) has one share for them
    // all, so that no few hosts hold more dialogs than the count has places. Where the far end is
    // not known (a dialog opened towards a host name) the dialog is a far end of its own, and all
    // its requests count alike.
    const quint64 farEnd = datagram.farEnd != 0 ? quint64(datagram.farEnd)
                                                : (datagram.dialog != 0 ? datagram.dialog : quint64(qHash(datagram.callId)))
                                                      | UnknownFarEnd;
    const int holders = c.byFarEnd.size() + (c.byFarEnd.contains(farEnd) ? 0 : 1);
    const bool other = datagram.farEnd != 0 && datagram.farEnd != source;
    if (!c.Fair(c.byFarEnd.value(farEnd), holders)
        || (other && !c.Fair(c.byFarEndOthers.value(farEnd), holders, OthersShareDivisor)))
        return false;
    c.Add({nowMs + m_windowMs, source, farEnd, other, false});
    return true;
}

bool SipRequestGate::TakeAdmittedCall(Call& call)
{
    if (!m_hasLastCall)
        return false;
    m_hasLastCall = false;
    call = m_lastCall;
    return true;
}

void SipRequestGate::SettleCall(const Call& call, qint64 nowMs)
{
    if (!m_proceeding || m_proceeding(call.callId, call.fromTag))
        return;
    for (int i = m_calls.pending.size() - 1; i >= 0; --i) {
        const Call& p = m_calls.pending.at(i);
        if (p.source == call.source && p.callId == call.callId && p.fromTag == call.fromTag) {
            m_calls.Settle(i, nowMs, m_windowMs);
            return;
        }
    }
}

void SipRequestGate::SettleCalls(qint64 nowMs)
{
    if (!m_proceeding)
        return;
    ++m_calls.sweeps;
    for (int i = m_calls.pending.size() - 1; i >= 0; --i) {
        if (i >= m_calls.pending.size())
            continue;
        const Call& p = m_calls.pending.at(i);
        if (!m_proceeding(p.callId, p.fromTag))
            m_calls.Settle(i, nowMs, m_windowMs);
    }
}

int SipRequestGate::CallPlaces(qint64 nowMs)
{
    Advance(nowMs);
    return m_calls.count.live;
}

SipRequestGate::Verdict SipRequestGate::Judge(quint32 source, int size, qint64 nowMs, SipDatagram::Kind glance,
                                              const std::function<SipDatagram()>& read)
{
    const bool served = Serves(source);
    Source* s = Find(source);
    Verdict verdict = Pass;
    if (size > m_settings.maxMessageBytes) {
        NoteDrop(s, TooLarge);
        return TooLarge;
    }
    if (glance == SipDatagram::KeepAlive)
        return Absorb;
    if (glance == SipDatagram::Stun) {
        NoteDrop(s, NotSip);
        return NotSip;
    }
    if (s && !s->all.Take(m_settings.requestRate, m_settings.requestBurst, nowMs)) {
        // Dropped unparsed, and still a source that keeps sending: it keeps its place (and its
        // empty bucket) before those that went quiet.
        Demand(*s, nowMs);
        Refresh(*s);
        NoteDrop(s, OverRate);
        return OverRate;
    }
    const SipDatagram datagram = read();
    if (s) {
        Refresh(*s);
    } else {
        // A newcomer's request or answer: a place of its own, its first message taken from its
        // bucket. (Answers once took none: a source that sent only answers was never rated, and
        // its flood kept a caller's INVITE in the socket's queue.)
        s = &Place(source, served, nowMs);
        s->all.Take(m_settings.requestRate, m_settings.requestBurst, nowMs);
    }
    if (!datagram.IsRequest()) {
        if (m_answers.Take(m_settings.answerRate, m_settings.answerBurst, nowMs))
            return Pass;
        NoteDrop(s, OverRate);
        return OverRate;
    }
    // What the gate cannot read is rated as the strictest kind: an INVITE outside any dialog.
    const bool invite = datagram.kind == SipDatagram::Invite || datagram.kind == SipDatagram::Unknown;
    const bool light = datagram.kind == SipDatagram::Ack || Demand(*s, nowMs);
    if (!served && !datagram.OfDialog())
        // Nothing of an outsider outside a dialog the stack holds reaches the stack: a To tag
        // anybody can write opens nothing, nor a CANCEL of an INVITE that never got there, nor
        // the ACK of the gate's own answer (taken off unanswered). The gate's own answers keep to
        // the outsider's rate; its requests in a dialog the stack holds (one the position opened)
        // are rated as anybody's.
        verdict = s->outside.Take(m_settings.outsiderRate, m_settings.outsiderBurst, nowMs) ? Refuse : OverRate;
    else if (invite && !s->invites.Take(m_settings.inviteRate, m_settings.inviteBurst, nowMs))
        verdict = OverInviteRate;
    if (verdict == Pass && datagram.kind != SipDatagram::Ack) {
        Advance(nowMs);
        // A new call is an INVITE without a To tag: one whose To tag names no dialog the stack
        // holds is answered 481 and rings nothing (a far end refreshing a dialog the position
        // lost, or anybody's forgery), so it never takes the calls' count from a caller.
        const bool call = !datagram.OfDialog() && datagram.kind == SipDatagram::Invite && datagram.toTag.isEmpty();
        const bool admitted = datagram.OfDialog() ? AdmitOfDialog(source, nowMs, datagram)
                              : call              ? AdmitCall(source, nowMs, datagram)
                                                  : AdmitFresh(source, nowMs, light);
        if (!admitted)
            verdict = OverTransactions;
    }
    if (verdict != Pass)
        NoteDrop(s, verdict);
    return verdict;
}

SipRequestGate::Report SipRequestGate::TakeReport()
{
    Report report = m_report;
    m_report = Report();
    // The next report counts each source's drops afresh.
    ++m_reportEpoch;
    m_placelessDropped = false;
    return report;
}

int SipRequestGate::TakeExpired(qint64 nowMs)
{
    Advance(nowMs);
    const int expired = m_fresh.expired + m_calls.count.expired + m_dialog.expired;
    m_fresh.expired = 0;
    m_calls.count.expired = 0;
    m_dialog.expired = 0;
    return expired;
}

int SipRequestGate::LiveTransactions(qint64 nowMs)
{
    Advance(nowMs);
    return m_fresh.live + m_calls.count.live + m_dialog.live;
}

SipSocketGate::SipSocketGate(const SipGateSettings& settings)
    : m_gate(settings), m_buffer(std::max(1, settings.maxMessageBytes) + 1, '\0')
{
}

SipSocketGate::~SipSocketGate()
{
    Detach();
}

qint64 SipSocketGate::NowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    // Never 0: a bucket's first reading.
    return clock.elapsed() + 1000;
}

QVector<int> SipSocketGate::FindBoundUdpSockets(const QHostAddress& address, quint16 port)
{
    QVector<int> found;
    const quint32 wanted = address.toIPv4Address();
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System
                                                                                 | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM
            || getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || bound.sin_family != AF_INET)
            continue;
        if (ntohs(bound.sin_port) == port && (wanted == 0 || ntohl(bound.sin_addr.s_addr) == wanted))
            found << fd;
    }
    return found;
}

bool SipSocketGate::Attach(const QHostAddress& address, quint16 port, bool glib)
{
    Detach();
    for (int found : FindBoundUdpSockets(address, port)) {
        // A descriptor of our own on the same socket: the stack closing its own never leaves the
        // gate on a number that is given to something else.
        const int fd = dup(found);
        if (fd < 0)
            continue;
        // Each datagram's arrival time tells one datagram from the next of the same size and source.
        const int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
            close(fd);
            continue;
        }
        // What a full queue lost comes with the next datagram; without it the loss goes uncounted.
        (void)setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
        Socket socket;
        socket.fd = fd;
        m_sockets.push_back(socket);
    }
    if (m_sockets.empty())
        return false;
    if (glib) {
        auto* source = reinterpret_cast<GateGSource*>(g_source_new(&GateFuncs, sizeof(GateGSource)));
        source->gate = this;
        source->polls = new std::vector<GPollFD>(m_sockets.size());
        for (size_t i = 0; i < m_sockets.size(); ++i) {
            GPollFD& p = (*source->polls)[i];
            p.fd = m_sockets[i].fd;
            p.events = G_IO_IN;
            p.revents = 0;
            // A plain poll record, not a source descriptor: only the check decides readiness.
            g_source_add_poll(&source->base, &p);
        }
        g_source_set_priority(&source->base, G_PRIORITY_HIGH);
        g_source_attach(&source->base, nullptr);
        m_source = &source->base;
    }
    return true;
}

void SipSocketGate::Detach()
{
    if (m_source) {
        g_source_destroy(m_source);
        g_source_unref(m_source);
        m_source = nullptr;
    }
    for (const Socket& socket : m_sockets)
        close(socket.fd);
    m_sockets.clear();
}

bool SipSocketGate::Peek(Socket& socket, Head& head, bool content)
{
    const int fd = socket.fd;
    char first[1];
    char control[256];
    sockaddr_in from{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        iovec vector{first, sizeof first};
        if (content)
            vector = {m_buffer.data(), size_t(m_buffer.size())};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(fd, &message, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            // A pending error of the socket (an ICMP answer to what the stack sent) is reported
            // once and cleared; the datagrams behind it are read on the second attempt.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return false;
            continue;
        }
        head.size = int(n);
        head.source = ntohl(from.sin_addr.s_addr);
        head.port = ntohs(from.sin_port);
        head.stamp = {0, 0};
        head.queueDrops = socket.queueDrops;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
                std::memcpy(&head.stamp, CMSG_DATA(c), sizeof head.stamp);
            else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                std::memcpy(&head.queueDrops, CMSG_DATA(c), sizeof head.queueDrops);
        }
        // The count only grows (and wraps): what it grew by since the last datagram looked at.
        const quint32 lost = head.queueDrops - socket.queueDrops;
        if (lost > 0 && lost < 0x80000000u) {
            m_gate.NoteQueueLost(lost);
            socket.queueDrops = head.queueDrops;
        }
        return true;
    }
    return false;
}

SipDatagram SipSocketGate::Read(const Head& head)
{
    SipDatagram datagram = SipDatagram::Classify(m_buffer.constData(), std::min(head.size, int(m_buffer.size())));
    if (datagram.IsRequest() && datagram.kind != SipDatagram::Unknown && m_dialogs)
        datagram.known = m_dialogs(datagram, m_gate.Serves(head.source) ? 0 : head.source);
    if (!datagram.known)
        datagram.dialog = datagram.farEnd = 0;
    return datagram;
}

void SipSocketGate::AnswerRefused(Socket& socket, const Head& head, const SipDatagram& datagram)
{
    if (datagram.kind == SipDatagram::Ack || head.size > m_buffer.size())
        return;
    const QByteArray answer = SipDatagram::StatelessAnswer(m_buffer.constData(), head.size, 403, "Forbidden");
    if (answer.isEmpty())
        return;
    // Where the datagram came from, as rport does (RFC 3581): never a port its Via names.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(head.source);
    to.sin_port = htons(head.port);
    (void)sendto(socket.fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
}

bool SipSocketGate::SameAsJudged(const Socket& socket, const Head& head)
{
    return socket.judged && head.size == socket.passed.size && head.source == socket.passed.source
           && head.stamp.tv_sec == socket.passed.stamp.tv_sec && head.stamp.tv_nsec == socket.passed.stamp.tv_nsec;
}

void SipSocketGate::PassedRead(Socket& socket)
{
    // An INVITE the stack refused by itself at once is no call now.
    if (socket.opensCall)
        m_gate.SettleCall(socket.call, NowMs());
    socket.opensCall = false;
}

bool SipSocketGate::HeadUnjudged(Socket& socket)
{
    Head head;
    if (!Peek(socket, head, false)) {
        if (socket.judged)
            PassedRead(socket);
        socket.judged = false;
        return false;
    }
    return !SameAsJudged(socket, head);
}

bool SipSocketGate::HeadUnjudged()
{
    bool unjudged = false;
    for (Socket& socket : m_sockets)
        unjudged = HeadUnjudged(socket) || unjudged;
    return unjudged;
}

bool SipSocketGate::Settle(Socket& socket)
{
    for (int i = 0; i < DropsPerTurn; ++i) {
        Head head;
        const bool queued = Peek(socket, head, false);
        if (queued && SameAsJudged(socket, head))
            return true;
        if (socket.judged)
            PassedRead(socket);
        if (!queued) {
            socket.judged = false;
            return true;
        }
        // The whole datagram up to the size bound, read as the stack reads it.
        const bool content = head.size <= m_gate.Settings().maxMessageBytes && Peek(socket, head, true);
        const SipDatagram::Kind glance =
            content ? SipDatagram::Glance(m_buffer.constData(), head.size) : SipDatagram::Unknown;
        SipDatagram datagram;
        const SipRequestGate::Verdict verdict = m_gate.Judge(head.source, head.size, NowMs(), glance, [&] {
            if (content)
                datagram = Read(head);
            return datagram;
        });
        if (verdict == SipRequestGate::Pass) {
            socket.passed = head;
            socket.judged = true;
            socket.opensCall = m_gate.TakeAdmittedCall(socket.call);
            return true;
        }
        if (verdict == SipRequestGate::Refuse)
            AnswerRefused(socket, head, datagram);
        char discard;
        // One byte taken reads the whole datagram off the socket.
        (void)recv(socket.fd, &discard, 1, MSG_DONTWAIT);
    }
    return false;
}

bool SipSocketGate::Settle()
{
    bool settled = true;
    for (Socket& socket : m_sockets)
        settled = Settle(socket) && settled;
    return settled;
}
