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

SipRequestGate::SipRequestGate(const SipGateSettings& settings) : m_settings(settings)
{
    m_window.fill(0, std::max(1, (m_settings.transactionWindowMs + 999) / 1000));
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

SipRequestGate::Source& SipRequestGate::SourceOf(quint32 address, qint64 nowMs)
{
    auto it = m_sources.find(address);
    if (it != m_sources.end())
        return it.value();
    if (m_sources.size() >= m_settings.maxSources)
        Forget(nowMs);
    Source fresh;
    fresh.all = {double(m_settings.requestBurst), nowMs};
    fresh.invites = {double(m_settings.inviteBurst), nowMs};
    fresh.outside = {double(m_settings.outsiderBurst), nowMs};
    if (m_sources.size() >= m_settings.maxSources) {
        // Every place is held by an active source: newcomers share one bucket.
        if (m_overflow.last == 0)
            m_overflow = fresh;
        return m_overflow;
    }
    return m_sources.insert(address, fresh).value();
}

void SipRequestGate::Forget(qint64 nowMs)
{
    if (nowMs - m_lastForget < 1000)
        return;
    m_lastForget = nowMs;
    // A source idle for so long that all its buckets are full again is as good as new.
    auto refill = [](int burst, int rate) { return rate > 0 ? qint64(burst) * 1000 / rate : 0; };
    const qint64 idle = std::max({refill(m_settings.requestBurst, m_settings.requestRate),
                                  refill(m_settings.inviteBurst, m_settings.inviteRate),
                                  refill(m_settings.outsiderBurst, m_settings.outsiderRate)})
                        + 1000;
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        if (nowMs - it->last > idle && it->dropped == 0)
            it = m_sources.erase(it);
        else
            ++it;
    }
}

void SipRequestGate::Advance(qint64 nowMs)
{
    const qint64 second = nowMs / 1000;
    if (m_windowSecond == 0) {
        m_windowSecond = second;
        return;
    }
    if (second - m_windowSecond >= m_window.size()) {
        m_expired += m_live;
        m_live = 0;
        m_window.fill(0);
        m_windowSecond = second;
        return;
    }
    while (m_windowSecond < second) {
        const int oldest = m_window.takeFirst();
        m_expired += oldest;
        m_live -= oldest;
        m_window.append(0);
        ++m_windowSecond;
    }
}

SipRequestGate::Verdict SipRequestGate::Judge(quint32 source, int size, bool request, bool invite, qint64 nowMs, bool ack)
{
    Verdict verdict = Pass;
    Source& s = SourceOf(source, nowMs);
    s.last = nowMs;
    if (size > m_settings.maxMessageBytes)
        verdict = TooLarge;
    else if (!s.all.Take(m_settings.requestRate, m_settings.requestBurst, nowMs))
        verdict = OverRate;
    else if (request && !Serves(source) && !s.outside.Take(m_settings.outsiderRate, m_settings.outsiderBurst, nowMs))
        verdict = OverRate;
    else if (invite && !s.invites.Take(m_settings.inviteRate, m_settings.inviteBurst, nowMs))
        verdict = OverInviteRate;
    if (verdict == Pass && request && !ack) {
        Advance(nowMs);
        if (m_live >= m_settings.maxTransactions) {
            verdict = OverTransactions;
        } else {
            ++m_window.last();
            ++m_live;
        }
    }
    if (verdict != Pass) {
        ++m_report.dropped[verdict];
        ++m_report.total;
        ++s.dropped;
    }
    return verdict;
}

SipRequestGate::Report SipRequestGate::TakeReport()
{
    Report report = m_report;
    m_report = Report();
    if (report.total == 0)
        return report;
    quint32 loudest = 0;
    bool loudestKnown = false;
    auto visit = [&](quint32 address, bool known, Source& s) {
        if (s.dropped == 0)
            return;
        ++report.sources;
        if (s.dropped > report.loudestDropped) {
            report.loudestDropped = s.dropped;
            loudest = address;
            loudestKnown = known;
        }
        s.dropped = 0;
    };
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it)
        visit(it.key(), true, it.value());
    visit(0, false, m_overflow);
    if (loudestKnown)
        report.loudest = QHostAddress(loudest);
    return report;
}

int SipRequestGate::TakeExpired(qint64 nowMs)
{
    Advance(nowMs);
    const int expired = m_expired;
    m_expired = 0;
    return expired;
}

int SipRequestGate::LiveTransactions(qint64 nowMs)
{
    Advance(nowMs);
    return m_live;
}

SipSocketGate::SipSocketGate(const SipGateSettings& settings) : m_gate(settings) {}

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

bool SipSocketGate::Peek(Socket& socket, Head& head)
{
    const int fd = socket.fd;
    char first[32];
    char control[256];
    sockaddr_in from{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        iovec vector{first, sizeof first};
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
        // Line ends before a start line (and keep-alives made of them alone) are no request.
        const int seen = int(std::min<ssize_t>(n, ssize_t(sizeof first)));
        int at = 0;
        while (at < seen && (first[at] == '\r' || first[at] == '\n'))
            ++at;
        auto startsWith = [&](const char* word) {
            const int length = int(std::strlen(word));
            return seen - at >= length && std::memcmp(first + at, word, size_t(length)) == 0;
        };
        head.request = at < seen && !startsWith("SIP/2.0");
        head.invite = startsWith("INVITE ");
        head.ack = startsWith("ACK ");
        return true;
    }
    return false;
}

bool SipSocketGate::SameAsJudged(const Socket& socket, const Head& head)
{
    return socket.judged && head.size == socket.passed.size && head.source == socket.passed.source
           && head.stamp.tv_sec == socket.passed.stamp.tv_sec && head.stamp.tv_nsec == socket.passed.stamp.tv_nsec;
}

bool SipSocketGate::HeadUnjudged(Socket& socket)
{
    Head head;
    if (!Peek(socket, head)) {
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
        if (!Peek(socket, head)) {
            socket.judged = false;
            return true;
        }
        if (SameAsJudged(socket, head))
            return true;
        if (m_gate.Judge(head.source, head.size, head.request, head.invite, NowMs(), head.ack) == SipRequestGate::Pass) {
            socket.passed = head;
            socket.judged = true;
            return true;
        }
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
