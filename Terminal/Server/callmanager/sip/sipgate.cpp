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

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// What the stack skips before a start line.
bool LineSpace(char c)
{
    return c == '\r' || c == '\n' || Blank(c);
}

bool TokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-.!%*_+`'~", c);
}

bool SameText(const char* a, int length, const char* b)
{
    return int(std::strlen(b)) == length && qstrnicmp(a, b, uint(length)) == 0;
}

// One header of a message: its name and value (folded lines included) and the raw line.
struct HeaderLine
{
    const char* line = nullptr;
    int lineLength = 0;
    const char* name = nullptr;
    int nameLength = 0;
    const char* value = nullptr;
    int valueLength = 0;
};

// The headers after the start line, up to the empty line (or the end); a line without a colon
// ends the walk.
template <typename Visit>
void ForEachHeader(const char* data, int size, Visit visit)
{
    int at = 0;
    while (at < size && LineSpace(data[at]))
        ++at;
    auto lineEnd = [&](int from) {
        while (from < size && data[from] != '\n')
            ++from;
        return from < size ? from + 1 : size;
    };
    at = lineEnd(at);
    while (at < size && data[at] != '\r' && data[at] != '\n') {
        HeaderLine h;
        h.line = data + at;
        int end = lineEnd(at);
        while (end < size && Blank(data[end]))
            end = lineEnd(end);
        int colon = at;
        while (colon < end && data[colon] != ':')
            ++colon;
        if (colon == end)
            return;
        int nameEnd = colon;
        while (nameEnd > at && Blank(data[nameEnd - 1]))
            --nameEnd;
        h.name = data + at;
        h.nameLength = nameEnd - at;
        int value = colon + 1;
        int valueEnd = end;
        while (value < valueEnd && LineSpace(data[value]))
            ++value;
        while (valueEnd > value && LineSpace(data[valueEnd - 1]))
            --valueEnd;
        h.value = data + value;
        h.valueLength = valueEnd - value;
        h.lineLength = end - at;
        if (!visit(h))
            return;
        at = end;
    }
}

bool IsHeader(const HeaderLine& h, const char* name, const char* compact)
{
    return SameText(h.name, h.nameLength, name) || (compact && SameText(h.name, h.nameLength, compact));
}

// The value of a header parameter (";name=value", after the last '>' of a name-addr), or null.
QByteArray ParameterOf(const char* value, int length, const char* name, bool* present = nullptr)
{
    const QByteArray text = QByteArray(value, length);
    int at = std::max(0, text.lastIndexOf('>'));
    if (present)
        *present = false;
    while ((at = text.indexOf(';', at)) >= 0) {
        ++at;
        while (at < text.size() && LineSpace(text.at(at)))
            ++at;
        int end = at;
        while (end < text.size() && TokenChar(text.at(end)))
            ++end;
        if (!SameText(text.constData() + at, end - at, name))
            continue;
        if (present)
            *present = true;
        while (end < text.size() && LineSpace(text.at(end)))
            ++end;
        if (end >= text.size() || text.at(end) != '=')
            return QByteArray();
        ++end;
        while (end < text.size() && LineSpace(text.at(end)))
            ++end;
        int valueEnd = end;
        while (valueEnd < text.size() && text.at(valueEnd) != ';' && text.at(valueEnd) != ',' && !LineSpace(text.at(valueEnd)))
            ++valueEnd;
        return text.mid(end, valueEnd - end);
    }
    return QByteArray();
}

} // namespace

const char* const SipDatagram::GateTagPrefix = "zedigate-";

SipDatagram SipDatagram::Classify(const char* data, int size)
{
    SipDatagram d;
    int at = 0;
    while (at < size && LineSpace(data[at]))
        ++at;
    if (at == size) {
        d.kind = KeepAlive;
        return d;
    }
    int end = at;
    while (end < size && data[end] > ' ' && data[end] < 0x7f)
        ++end;
    if (end == at || end == size || !Blank(data[end]))
        return d;
    if (SameText(data + at, end - at, "SIP/2.0") && std::memcmp(data + at, "SIP/2.0", 7) == 0) {
        d.kind = Response;
        return d;
    }
    for (int i = at; i < end; ++i) {
        if (!TokenChar(data[i]))
            return d;
    }
    // Methods are case-sensitive: "invite" is a method the stack does not know.
    const QByteArray method(data + at, end - at);
    d.kind = method == "INVITE" ? Invite : method == "ACK" ? Ack : method == "CANCEL" ? Cancel : Request;
    bool seen = false;
    ForEachHeader(data, size, [&](const HeaderLine& h) {
        if (!IsHeader(h, "To", "t"))
            return true;
        // A second To makes the request unreadable to the stack: no dialog either.
        if (seen) {
            d.toTag = d.gateTag = false;
            return false;
        }
        seen = true;
        const QByteArray tag = ParameterOf(h.value, h.valueLength, "tag");
        d.toTag = !tag.isEmpty();
        d.gateTag = tag.startsWith(GateTagPrefix);
        return true;
    });
    return d;
}

QByteArray SipDatagram::StatelessAnswer(const char* data, int size, int status, const char* phrase,
                                        const QByteArray& extraHeaders, quint16 sourcePort, quint16* port)
{
    QByteArray vias;
    QByteArray topVia;
    HeaderLine from, to, callId, cseq;
    ForEachHeader(data, size, [&](const HeaderLine& h) {
        if (IsHeader(h, "Via", "v")) {
            if (vias.isEmpty())
                topVia = QByteArray(h.value, h.valueLength);
            vias.append(h.line, h.lineLength);
        } else if (IsHeader(h, "From", "f") && !from.line) {
            from = h;
        } else if (IsHeader(h, "To", "t") && !to.line) {
            to = h;
        } else if (IsHeader(h, "Call-ID", "i") && !callId.line) {
            callId = h;
        } else if (IsHeader(h, "CSeq", nullptr) && !cseq.line) {
            cseq = h;
        }
        return true;
    });
    if (topVia.isEmpty() || !from.line || !to.line || !callId.line || !cseq.line)
        return QByteArray();
    // "SIP/2.0/UDP host[:port][;params]", the first of the header's values.
    const int comma = topVia.indexOf(',');
    const QByteArray first = (comma >= 0 ? topVia.left(comma) : topVia).trimmed();
    const int blank = first.indexOf(' ') >= 0 ? first.indexOf(' ') : first.indexOf('\t');
    if (blank < 0 || first.left(blank).toUpper() != "SIP/2.0/UDP")
        return QByteArray();
    const QByteArray rest = first.mid(blank).trimmed();
    const int semicolon = rest.indexOf(';');
    const QByteArray sentBy = (semicolon >= 0 ? rest.left(semicolon) : rest).trimmed();
    bool rport = false;
    (void)ParameterOf(rest.constData(), rest.size(), "rport", &rport);
    const int bracket = sentBy.lastIndexOf(']');
    const int colon = sentBy.lastIndexOf(':');
    quint16 viaPort = 5060;
    if (colon > bracket) {
        bool ok = false;
        viaPort = sentBy.mid(colon + 1).toUShort(&ok);
        if (!ok || viaPort == 0)
            return QByteArray();
    }
    *port = rport ? sourcePort : viaPort;

    QByteArray answer = "SIP/2.0 " + QByteArray::number(status) + ' ' + phrase + "\r\n";
    answer += vias;
    answer.append(from.line, from.lineLength);
    if (ParameterOf(to.value, to.valueLength, "tag").isEmpty()) {
        // The same tag for each retransmission: the ACK of each answer names it.
        const QByteArray key = QByteArray(callId.value, callId.valueLength) + QByteArray(from.value, from.valueLength);
        answer += "To: " + QByteArray(to.value, to.valueLength) + ";tag=" + GateTagPrefix
                  + QByteArray::number(qHash(key), 16) + "\r\n";
    } else {
        answer.append(to.line, to.lineLength);
    }
    answer.append(callId.line, callId.lineLength);
    answer.append(cseq.line, cseq.lineLength);
    answer += extraHeaders;
    answer += "Content-Length: 0\r\n\r\n";
    return answer;
}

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

bool SipRequestGate::LiveCount::Admit(quint32 source, qint64 second)
{
    if (live >= bound)
        return false;
    const quint32 network = source >> 8;
    const int mine = bySource.value(source);
    // A source holding few may take the reserve; one holding more only its shares of the rest.
    if (mine >= LightSource
        && (mine >= std::max(1, bound / SourceShareDivisor)
            || byNetwork.value(network) >= std::max(1, bound / NetworkShareDivisor)
            || live >= bound - bound / ReserveDivisor))
        return false;
    ++live;
    ++bySource[source];
    ++byNetwork[network];
    admitted.append({second, source});
    return true;
}

void SipRequestGate::LiveCount::Advance(qint64 second, int windowSeconds)
{
    auto release = [](QHash<quint32, int>& counts, quint32 key) {
        auto it = counts.find(key);
        if (it != counts.end() && --it.value() <= 0)
            counts.erase(it);
    };
    while (head < admitted.size() && second - admitted.at(head).first >= windowSeconds) {
        const quint32 source = admitted.at(head).second;
        release(bySource, source);
        release(byNetwork, source >> 8);
        --live;
        ++expired;
        ++head;
    }
    if (head > 0 && (head == admitted.size() || head >= 1024)) {
        admitted.remove(0, head);
        head = 0;
    }
}

SipRequestGate::SipRequestGate(const SipGateSettings& settings) : m_settings(settings)
{
    m_windowSeconds = std::max(1, (m_settings.transactionWindowMs + 999) / 1000);
    m_fresh.bound = m_settings.maxTransactions;
    m_dialog.bound = m_settings.maxDialogTransactions;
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

SipRequestGate::Source& SipRequestGate::SourceOf(quint32 address, bool served, qint64 nowMs)
{
    auto it = m_sources.find(address);
    if (it != m_sources.end())
        return it.value();
    // Outsiders, however many, leave half the places to the point's networks.
    auto full = [&] {
        return m_sources.size() >= m_settings.maxSources
               || (!served && m_outsiderPlaces >= std::max(1, m_settings.maxSources / 2));
    };
    if (full())
        Forget(nowMs);
    Source fresh;
    fresh.all = {double(m_settings.requestBurst), nowMs};
    fresh.invites = {double(m_settings.inviteBurst), nowMs};
    fresh.outside = {double(m_settings.outsiderBurst), nowMs};
    fresh.served = served;
    if (full()) {
        // Every place is held by an active source: newcomers share a bucket, those of the
        // networks one of their own.
        Source& shared = m_overflow[served ? 0 : 1];
        if (shared.last == 0)
            shared = fresh;
        return shared;
    }
    if (!served)
        ++m_outsiderPlaces;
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
        if (nowMs - it->last > idle && it->dropped == 0) {
            if (!it->served)
                --m_outsiderPlaces;
            it = m_sources.erase(it);
        } else {
            ++it;
        }
    }
}

void SipRequestGate::Advance(qint64 nowMs)
{
    m_fresh.Advance(nowMs / 1000, m_windowSeconds);
    m_dialog.Advance(nowMs / 1000, m_windowSeconds);
}

SipRequestGate::Verdict SipRequestGate::Judge(quint32 source, int size, const SipDatagram& datagram, qint64 nowMs)
{
    const bool served = Serves(source);
    Source& s = SourceOf(source, served, nowMs);
    s.last = nowMs;
    const bool request = datagram.IsRequest();
    // What the gate cannot read is rated as the strictest kind: an INVITE outside any dialog.
    const bool invite = datagram.kind == SipDatagram::Invite || datagram.kind == SipDatagram::Unknown;
    Verdict verdict = Pass;
    if (size > m_settings.maxMessageBytes)
        verdict = TooLarge;
    else if (!s.all.Take(m_settings.requestRate, m_settings.requestBurst, nowMs))
        verdict = OverRate;
    else if (request && !served && !s.outside.Take(m_settings.outsiderRate, m_settings.outsiderBurst, nowMs))
        verdict = OverRate;
    else if (request && !served && (!datagram.toTag || datagram.gateTag))
        // Nothing of an outsider outside a dialog reaches the stack (a CANCEL without a To tag
        // cancels none of its INVITEs, none got there), nor the ACK of the gate's own answer
        // (taken off unanswered).
        verdict = Refuse;
    else if (invite && !s.invites.Take(m_settings.inviteRate, m_settings.inviteBurst, nowMs))
        verdict = OverInviteRate;
    if (verdict == Pass && request && datagram.kind != SipDatagram::Ack) {
        Advance(nowMs);
        LiveCount& count = datagram.OfDialog() ? m_dialog : m_fresh;
        if (!count.Admit(source, nowMs / 1000))
            verdict = OverTransactions;
    }
    if (verdict == Refuse) {
        ++m_report.refused;
    } else if (verdict != Pass) {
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
    visit(0, false, m_overflow[0]);
    visit(0, false, m_overflow[1]);
    if (loudestKnown)
        report.loudest = QHostAddress(loudest);
    return report;
}

int SipRequestGate::TakeExpired(qint64 nowMs)
{
    Advance(nowMs);
    const int expired = m_fresh.expired + m_dialog.expired;
    m_fresh.expired = 0;
    m_dialog.expired = 0;
    return expired;
}

int SipRequestGate::LiveTransactions(qint64 nowMs)
{
    Advance(nowMs);
    return m_fresh.live + m_dialog.live;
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
        // The whole datagram up to the size bound: the stack skips any number of line ends and
        // blanks before a start line, and so does the gate.
        if (content)
            head.datagram = SipDatagram::Classify(m_buffer.constData(), int(std::min<ssize_t>(n, m_buffer.size())));
        return true;
    }
    return false;
}

void SipSocketGate::AnswerRefused(Socket& socket, const Head& head)
{
    if (head.datagram.kind == SipDatagram::Ack || head.size > m_buffer.size())
        return;
    quint16 port = 0;
    const QByteArray answer = SipDatagram::StatelessAnswer(m_buffer.constData(), head.size, 403, "Forbidden",
                                                           m_gate.Settings().answerHeaders, head.port, &port);
    if (answer.isEmpty())
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(head.source);
    to.sin_port = htons(port);
    (void)sendto(socket.fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
}

bool SipSocketGate::SameAsJudged(const Socket& socket, const Head& head)
{
    return socket.judged && head.size == socket.passed.size && head.source == socket.passed.source
           && head.stamp.tv_sec == socket.passed.stamp.tv_sec && head.stamp.tv_nsec == socket.passed.stamp.tv_nsec;
}

bool SipSocketGate::HeadUnjudged(Socket& socket)
{
    Head head;
    if (!Peek(socket, head, false)) {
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
        if (!Peek(socket, head, false)) {
            socket.judged = false;
            return true;
        }
        if (SameAsJudged(socket, head))
            return true;
        if (!Peek(socket, head, true))
            return true;
        const SipRequestGate::Verdict verdict = m_gate.Judge(head.source, head.size, head.datagram, NowMs());
        if (verdict == SipRequestGate::Pass) {
            socket.passed = head;
            socket.judged = true;
            return true;
        }
        if (verdict == SipRequestGate::Refuse)
            AnswerRefused(socket, head);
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
