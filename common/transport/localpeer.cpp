#include "transport/localpeer.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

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

namespace LocalPeer {

namespace {

// Both ends of a connection, IPv4-mapped addresses taken as the IPv4 ones they stand for
// (the peer's own socket may be a plain IPv4 one).
struct Ends
{
    int family = AF_UNSPEC;
    quint8 peer[16] = {};
    quint8 local[16] = {};
    quint16 peerPort = 0; // host order
    quint16 localPort = 0;
};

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

bool EndsOf(int descriptor, Ends* ends, QString* why)
{
    sockaddr_storage peer = {}, local = {};
    socklen_t peerSize = sizeof(peer), localSize = sizeof(local);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0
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
class DiagnosticsSocket
{
public:
    ~DiagnosticsSocket() { Close(); }
    int Get(QString* why)
    {
        if (m_fd >= 0 && m_pid == ::getpid())
            return m_fd;
        Close();
        m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (m_fd < 0) {
            if (why)
                *why = ErrnoText("socket diagnostics", errno);
            return -1;
        }
        m_pid = ::getpid();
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
    pid_t m_pid = 0;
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

// The key of a socket in the table: its own end, then the other.
std::string TableKey(const quint8* own, quint16 ownPort, const quint8* other, quint16 otherPort, int size)
{
    std::string key;
    key.reserve(size_t(2 * size + 4));
    key.append(reinterpret_cast<const char*>(own), size_t(size));
    key.push_back(char(ownPort >> 8));
    key.push_back(char(ownPort & 0xFF));
    key.append(reinterpret_cast<const char*>(other), size_t(size));
    key.push_back(char(otherPort >> 8));
    key.push_back(char(otherPort & 0xFF));
    return key;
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

bool OwnerLookup::ReadTable(int family, Table* table)
{
    table->read = true;
    table->entries.clear();
    table->error.clear();
    ++m_reads;
    QFile file(family == AF_INET ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/tcp6"));
    if (!file.open(QIODevice::ReadOnly)) {
        table->error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    const int size = AddressSize(family);
    const char* at = text.constData();
    const char* const end = at + text.size();
    // The heading first.
    at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    at = at ? at + 1 : end;
    while (at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!lineEnd)
            lineEnd = end;
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        const char* p = at;
        at = lineEnd + 1;
        SkipBlanks(p, lineEnd);
        SkipField(p, lineEnd);
        quint8 own[16] = {}, other[16] = {};
        quint16 ownPort = 0, otherPort = 0;
        if (!ReadTableEnd(p, lineEnd, family, own, &ownPort))
            continue;
        SkipBlanks(p, lineEnd);
        if (!ReadTableEnd(p, lineEnd, family, other, &otherPort))
            continue;
        SkipBlanks(p, lineEnd);
        quint32 state = 0;
        if (!ReadHex(p, lineEnd, 0, &state))
            continue;
        SkipBlanks(p, lineEnd);
        for (int skip = 0; skip < 3; ++skip)
            SkipField(p, lineEnd);
        Entry entry;
        entry.state = state;
        const char* digits = p;
        quint64 owner = 0;
        while (p < lineEnd && *p >= '0' && *p <= '9' && owner <= 0xFFFFFFFFu)
            owner = owner * 10 + quint64(*p++ - '0');
        if (p == digits || owner > 0xFFFFFFFFu)
            entry.state = ~0u; // a line without its owner
        entry.uid = uint(owner);
        // A connection that lingers closed beside a new one of the same ends: the live one counts.
        Entry& kept = table->entries[TableKey(own, ownPort, other, otherPort, size)];
        if (kept.state != TCP_ESTABLISHED)
            kept = entry;
    }
    return true;
}

bool OwnerLookup::OwnerUid(int descriptor, uid_t* uid, QString* why, bool* remote)
{
    if (remote)
        *remote = false;
    Ends ends;
    if (!EndsOf(descriptor, &ends, why))
        return false;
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
    if (!table.read)
        ReadTable(ends.family, &table);
    if (!table.error.isEmpty()) {
        if (why)
            *why = table.error;
        return false;
    }
    // The peer's socket: its own end is our peer end.
    const auto found = table.entries.find(
        TableKey(ends.peer, ends.peerPort, ends.local, ends.localPort, AddressSize(ends.family)));
    if (found == table.entries.end()) {
        if (why)
            *why = QStringLiteral("no local socket at the other end");
        if (remote)
            *remote = true;
        return false;
    }
    if (found->second.state == ~0u) {
        if (why)
            *why = QStringLiteral("%1: no owner in the line of the connection").arg(name);
        return false;
    }
    if (found->second.state != TCP_ESTABLISHED) {
        if (why)
            *why = QStringLiteral("the other end is no longer established");
        return false;
    }
    *uid = uid_t(found->second.uid);
    return true;
}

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
