#include "transport/localpeer.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <pthread.h>

namespace LocalPeer {

// Both ends of a connection, IPv4-mapped addresses taken as the IPv4 ones they stand for
// (the peer's own socket may be a plain IPv4 one).
struct PeerEnds
{
    int family = AF_UNSPEC;
    quint8 peer[16] = {};
    quint8 local[16] = {};
    quint16 peerPort = 0; // host order
    quint16 localPort = 0;
};

namespace {

using Ends = PeerEnds;

bool ReadEnd(const sockaddr_storage& address, int* family, quint8* bytes, quint16* port)
{
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        *family = AF_INET;
        std::memcpy(bytes, &in->sin_addr, 4);
        *port = ntohs(in->sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        *port = ntohs(in6->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            *family = AF_INET;
            std::memcpy(bytes, in6->sin6_addr.s6_addr + 12, 4);
        } else {
            *family = AF_INET6;
            std::memcpy(bytes, &in6->sin6_addr, 16);
        }
        return true;
    }
    return false;
}

// knownPeer: the peer's address as accept gave it, which spares asking again.
bool EndsOf(int descriptor, Ends* ends, QString* why, const sockaddr_storage* knownPeer = nullptr)
{
    sockaddr_storage peer = {}, local = {};
    socklen_t peerSize = sizeof(peer), localSize = sizeof(local);
    if (knownPeer)
        peer = *knownPeer;
    if ((!knownPeer && ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
        if (why)
            *why = QStringLiteral("not connected: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int peerFamily = AF_UNSPEC, localFamily = AF_UNSPEC;
    if (!ReadEnd(peer, &peerFamily, ends->peer, &ends->peerPort)
        || !ReadEnd(local, &localFamily, ends->local, &ends->localPort) || peerFamily != localFamily) {
        if (why)
            *why = QStringLiteral("not a TCP/IP connection");
        return false;
    }
    ends->family = peerFamily;
    return true;
}

int AddressSize(int family) { return family == AF_INET ? 4 : 16; }

QString ErrnoText(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// One socket diagnostics socket per thread, kept open: a socket opened and closed for every
// connection accepted cost more than the question itself, and a listener out of descriptors
// can still ask. Reopened after any failure and in a forked child.
// Counts forks, so that a child finds out without asking the kernel its pid for every question.
std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1); }
const int g_forkHandler = ::pthread_atfork(nullptr, nullptr, CountFork);

class DiagnosticsSocket
{
public:
    ~DiagnosticsSocket() { Close(); }
    int Get(QString* why)
    {
        if (m_fd >= 0 && m_forks == g_forks.load())
            return m_fd;
        Close();
        m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (m_fd < 0) {
            if (why)
                *why = ErrnoText("socket diagnostics", errno);
            return -1;
        }
        m_forks = g_forks.load();
        // The kernel answers within the send; the time-out only guards against a missing answer.
        timeval timeout = {1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        return m_fd;
    }
    void Close()
    {
        // A forked child's copy is its own to close; the parent's socket stays open.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    quint32 NextSequence() { return ++m_sequence; }

private:
    int m_fd = -1;
    unsigned m_forks = 0;
    quint32 m_sequence = 0;
};

thread_local DiagnosticsSocket t_diagnostics;

// 1 found, 0 the socket there is no longer established, 2 no such socket, -1 the
// diagnostics could not be asked.
int AskDiagnostics(const Ends& ends, uid_t* uid, QString* why)
{
    const int diag = t_diagnostics.Get(why);
    if (diag < 0)
        return -1;

    // The peer's socket: its own end is our peer end.
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    const quint32 sequence = t_diagnostics.NextSequence();
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = quint8(ends.family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(ends.peerPort);
    message.request.id.idiag_dport = htons(ends.localPort);
    std::memcpy(message.request.id.idiag_src, ends.peer, size_t(AddressSize(ends.family)));
    std::memcpy(message.request.id.idiag_dst, ends.local, size_t(AddressSize(ends.family)));
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
        if (why)
            *why = ErrnoText("socket diagnostics", errno);
        t_diagnostics.Close();
        return -1;
    }
    alignas(nlmsghdr) char buffer[8192];
    // An answer left over from an earlier question (one that timed out) is passed over.
    for (;;) {
        const ssize_t size = ::recv(diag, buffer, sizeof(buffer), 0);
        if (size < 0) {
            if (why)
                *why = ErrnoText("socket diagnostics", errno);
            t_diagnostics.Close();
            return -1;
        }
        int left = int(size);
        auto* first = reinterpret_cast<nlmsghdr*>(buffer);
        if (!NLMSG_OK(first, left) || first->nlmsg_seq != sequence)
            continue;
        for (auto* header = first; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                if (error->error == -ENOENT) {
                    if (why)
                        *why = QStringLiteral("no local socket at the other end");
                    return 2;
                }
                if (why)
                    *why = ErrnoText("socket diagnostics", -error->error);
                return -1;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // A lookup may fall back to a listener on that port: only the very connection counts.
            if (found->id.idiag_sport != htons(ends.peerPort) || found->id.idiag_dport != htons(ends.localPort)
                || std::memcmp(found->id.idiag_src, ends.peer, size_t(AddressSize(ends.family))) != 0
                || std::memcmp(found->id.idiag_dst, ends.local, size_t(AddressSize(ends.family))) != 0) {
                continue;
            }
            // A closed socket lingers owned by root (user 0) whoever had it.
            if (found->idiag_state != TCP_ESTABLISHED) {
                if (why)
                    *why = QStringLiteral("the other end is no longer established");
                return 0;
            }
            *uid = uid_t(found->idiag_uid);
            return 1;
        }
        if (why)
            *why = QStringLiteral("no local socket at the other end");
        return 2;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A hexadecimal field of `digits` digits (0: up to the next blank or colon) at `at`.
bool ReadHex(const char*& at, const char* end, int digits, quint32* value)
{
    quint32 v = 0;
    int n = 0;
    while (at < end && (digits == 0 || n < digits)) {
        const int d = HexDigit(*at);
        if (d < 0)
            break;
        v = (v << 4) | quint32(d);
        ++at;
        ++n;
    }
    *value = v;
    return n > 0 && n <= 8 && (digits == 0 || n == digits);
}

// "0100007F:9C41" as /proc/net/tcp writes an address (its 32-bit words as the machine holds
// them) and a port.
bool ReadTableEnd(const char*& at, const char* end, int family, quint8* bytes, quint16* port)
{
    const int words = AddressSize(family) / 4;
    for (int w = 0; w < words; ++w) {
        quint32 word = 0;
        if (!ReadHex(at, end, 8, &word))
            return false;
        std::memcpy(bytes + w * 4, &word, 4);
    }
    if (at >= end || *at != ':')
        return false;
    ++at;
    quint32 value = 0;
    if (!ReadHex(at, end, 4, &value))
        return false;
    *port = quint16(value);
    return true;
}

void SkipBlanks(const char*& at, const char* end)
{
    while (at < end && *at == ' ')
        ++at;
}

void SkipField(const char*& at, const char* end)
{
    while (at < end && *at != ' ' && *at != '\n')
        ++at;
    SkipBlanks(at, end);
}

} // namespace

OwnerLookup::Key OwnerLookup::MakeKey(const quint8* own, quint16 ownPort, const quint8* other, quint16 otherPort,
                                      int size)
{
    Key key = {};
    std::memcpy(key.data(), own, size_t(size));
    key[16] = quint8(ownPort >> 8);
    key[17] = quint8(ownPort & 0xFF);
    std::memcpy(key.data() + 18, other, size_t(size));
    key[34] = quint8(otherPort >> 8);
    key[35] = quint8(otherPort & 0xFF);
    return key;
}

namespace {

// One line of /proc/net/tcp or tcp6: sl local_address rem_address st tx_queue:rx_queue
// tr:tm->when retrnsmt uid ...
bool ParseTableLine(const char* p, const char* lineEnd, int family, quint8* own, quint16* ownPort, quint8* other,
                    quint16* otherPort, unsigned* state, uint* uid)
{
    SkipBlanks(p, lineEnd);
    SkipField(p, lineEnd);
    if (!ReadTableEnd(p, lineEnd, family, own, ownPort))
        return false;
    SkipBlanks(p, lineEnd);
    if (!ReadTableEnd(p, lineEnd, family, other, otherPort))
        return false;
    SkipBlanks(p, lineEnd);
    quint32 st = 0;
    if (!ReadHex(p, lineEnd, 0, &st))
        return false;
    SkipBlanks(p, lineEnd);
    for (int skip = 0; skip < 3; ++skip)
        SkipField(p, lineEnd);
    *state = st;
    const char* digits = p;
    quint64 owner = 0;
    while (p < lineEnd && *p >= '0' && *p <= '9' && owner <= 0xFFFFFFFFu)
        owner = owner * 10 + quint64(*p++ - '0');
    if (p == digits || owner > 0xFFFFFFFFu)
        *state = ~0u; // a line without its owner
    *uid = uint(owner);
    return true;
}

} // namespace

bool OwnerLookup::ScanTable(int family, const Key* wanted, Entry* found, Table* table)
{
    ++m_reads;
    if (table) {
        table->read = true;
        table->entries.clear();
        table->error.clear();
    }
    const char* const name = family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (table)
            table->error = ErrnoText(name, errno);
        m_scanError = ErrnoText(name, errno);
        return false;
    }
    const int size = AddressSize(family);
    // Read as it is parsed: one connection's line ends the search where the kernel has written
    // only part of a table of thousands.
    std::vector<char> text;
    const size_t chunk = 64 * 1024;
    size_t start = 0;
    bool heading = true;
    bool match = false;
    for (;;) {
        const size_t kept = text.size() - start;
        if (kept > 0 && start > 0)
            std::memmove(text.data(), text.data() + start, kept);
        text.resize(kept + chunk);
        start = 0;
        const ssize_t got = ::read(fd, text.data() + kept, chunk);
        text.resize(kept + size_t(got > 0 ? got : 0));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            m_scanError = ErrnoText(name, error);
            if (table)
                table->error = m_scanError;
            return false;
        }
        const char* const end = text.data() + text.size();
        const char* at = text.data();
        while (at < end) {
            const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            if (!lineEnd) {
                if (got > 0)
                    break; // the rest of the line comes with the next read
                lineEnd = end;
            }
            const char* line = at;
            at = lineEnd < end ? lineEnd + 1 : end;
            if (heading) {
                heading = false;
                continue;
            }
            quint8 own[16] = {}, other[16] = {};
            quint16 ownPort = 0, otherPort = 0;
            Entry entry;
            if (!ParseTableLine(line, lineEnd, family, own, &ownPort, other, &otherPort, &entry.state, &entry.uid))
                continue;
            const Key key = MakeKey(own, ownPort, other, otherPort, size);
            if (wanted) {
                if (key == *wanted) {
                    *found = entry;
                    match = true;
                    break;
                }
                continue;
            }
            // A connection that lingers closed beside a new one of the same ends: the live one counts.
            Entry& kept = table->entries[key];
            if (kept.state != TCP_ESTABLISHED)
                kept = entry;
        }
        start = size_t(at - text.data());
        if (match || got == 0)
            break;
    }
    ::close(fd);
    return !wanted || match;
}

bool OwnerLookup::OwnerOf(const PeerEnds& ends, uid_t* uid, QString* why, bool* remote)
{
    if (m_source == Source::Any && !m_diagnosticsFailed) {
        const int found = AskDiagnostics(ends, uid, why);
        if (found == 2 && remote)
            *remote = true;
        if (found >= 0)
            return found == 1;
        // Not asked again in this burst: the table answers the rest.
        m_diagnosticsFailed = true;
    }
    Table& table = m_tables[ends.family == AF_INET ? 0 : 1];
    const QString name = ends.family == AF_INET ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/tcp6");
    // The peer's socket: its own end is our peer end.
    const Key wanted = MakeKey(ends.peer, ends.peerPort, ends.local, ends.localPort, AddressSize(ends.family));
    Entry entry;
    bool found = false;
    if (!table.read && !table.searched) {
        // The first connection is searched for alone: most bursts are of one.
        table.searched = true;
        m_scanError.clear();
        found = ScanTable(ends.family, &wanted, &entry, nullptr);
        if (!found && !m_scanError.isEmpty()) {
            if (why)
                *why = m_scanError;
            return false;
        }
    } else {
        if (!table.read)
            ScanTable(ends.family, nullptr, nullptr, &table);
        if (!table.error.isEmpty()) {
            if (why)
                *why = table.error;
            return false;
        }
        const auto at = table.entries.find(wanted);
        found = at != table.entries.end();
        if (found)
            entry = at->second;
    }
    if (!found) {
        if (why)
            *why = QStringLiteral("no local socket at the other end");
        if (remote)
            *remote = true;
        return false;
    }
    if (entry.state == ~0u) {
        if (why)
            *why = QStringLiteral("%1: no owner in the line of the connection").arg(name);
        return false;
    }
    if (entry.state != TCP_ESTABLISHED) {
        if (why)
            *why = QStringLiteral("the other end is no longer established");
        return false;
    }
    *uid = uid_t(entry.uid);
    return true;
}

bool OwnerLookup::OwnerUid(int descriptor, uid_t* uid, QString* why, bool* remote, const sockaddr_storage* peer)
{
    if (remote)
        *remote = false;
    PeerEnds ends;
    if (!EndsOf(descriptor, &ends, why, peer))
        return false;
    bool elsewhere = false;
    if (OwnerOf(ends, uid, why, &elsewhere))
        return true;
    if (elsewhere && ends.family == AF_INET) {
        // An IPv6 socket reaches IPv4 by mapped addresses (::ffff:a.b.c.d), and the kernel keeps
        // it among the IPv6 ones: a local account's dual-stack client was otherwise no local
        // socket at all, and taken for another host.
        PeerEnds mapped;
        mapped.family = AF_INET6;
        mapped.peerPort = ends.peerPort;
        mapped.localPort = ends.localPort;
        for (quint8* address : {mapped.peer, mapped.local}) {
            address[10] = 0xff;
            address[11] = 0xff;
        }
        std::memcpy(mapped.peer + 12, ends.peer, 4);
        std::memcpy(mapped.local + 12, ends.local, 4);
        elsewhere = false;
        if (OwnerOf(mapped, uid, why, &elsewhere))
            return true;
    }
    if (remote)
        *remote = elsewhere;
    return false;
}

void PrepareLookups() { t_diagnostics.Get(nullptr); }

bool OwnerUidFromTable(int descriptor, uid_t* uid, QString* why, bool* remote)
{
    OwnerLookup lookup(OwnerLookup::Source::TableOnly);
    return lookup.OwnerUid(descriptor, uid, why, remote);
}

QSet<uint> ParseAccounts(const QString& text, QStringList* bad)
{
    QSet<uint> accounts;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        bool number = false;
        const uint id = entry.toUInt(&number, 10);
        if (number) {
            accounts.insert(id);
            continue;
        }
        passwd record {};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwnam_r(entry.toLocal8Bit().constData(), &record, buffer, sizeof(buffer), &found) == 0 && found)
            accounts.insert(uint(found->pw_uid));
        else if (bad)
            bad->append(entry);
    }
    return accounts;
}

bool OwnerUid(int descriptor, uid_t* uid, QString* why, bool* remote)
{
    OwnerLookup lookup;
    return lookup.OwnerUid(descriptor, uid, why, remote);
}

} // namespace LocalPeer
