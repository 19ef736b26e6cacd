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

// 1 found, 0 the socket there is no longer established, 2 no such socket, -1 the
// diagnostics could not be asked.
int AskDiagnostics(const Ends& ends, uid_t* uid, QString* why)
{
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) {
        if (why)
            *why = QStringLiteral("socket diagnostics: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // The kernel answers within the send; the time-out only guards against a missing answer.
    timeval timeout = {1, 0};
    ::setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    // The peer's socket: its own end is our peer end.
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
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
            *why = QStringLiteral("socket diagnostics: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(diag);
        return -1;
    }
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t size = ::recv(diag, buffer, sizeof(buffer), 0);
    const int recvError = errno;
    ::close(diag);
    if (size < 0) {
        if (why)
            *why = QStringLiteral("socket diagnostics: %1").arg(QString::fromLocal8Bit(std::strerror(recvError)));
        return -1;
    }
    int left = int(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            if (error->error == -ENOENT) {
                if (why)
                    *why = QStringLiteral("no local socket at the other end");
                return 2;
            }
            if (why)
                *why = QStringLiteral("socket diagnostics: %1").arg(QString::fromLocal8Bit(std::strerror(-error->error)));
            return -1;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY
            || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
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

// "0100007F:9C41" as /proc/net/tcp writes an address (its 32-bit words as the machine holds
// them) and a port.
bool ReadTableEnd(const QByteArray& text, int family, quint8* bytes, quint16* port)
{
    const int colon = text.indexOf(':');
    const int words = AddressSize(family) / 4;
    if (colon != words * 8)
        return false;
    bool ok = true;
    for (int w = 0; w < words && ok; ++w) {
        const quint32 word = text.mid(w * 8, 8).toUInt(&ok, 16);
        std::memcpy(bytes + w * 4, &word, 4);
    }
    if (!ok)
        return false;
    *port = quint16(text.mid(colon + 1).toUInt(&ok, 16));
    return ok;
}

} // namespace

bool OwnerUidFromTable(int descriptor, uid_t* uid, QString* why, bool* remote)
{
    if (remote)
        *remote = false;
    Ends ends;
    if (!EndsOf(descriptor, &ends, why))
        return false;
    QFile table(ends.family == AF_INET ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/tcp6"));
    if (!table.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(table.fileName(), table.errorString());
        return false;
    }
    table.readLine(); // the heading
    const int size = AddressSize(ends.family);
    while (!table.atEnd()) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 8)
            continue;
        quint8 own[16] = {}, other[16] = {};
        quint16 ownPort = 0, otherPort = 0;
        if (!ReadTableEnd(fields.at(1), ends.family, own, &ownPort)
            || !ReadTableEnd(fields.at(2), ends.family, other, &otherPort))
            continue;
        if (ownPort != ends.peerPort || otherPort != ends.localPort || std::memcmp(own, ends.peer, size_t(size)) != 0
            || std::memcmp(other, ends.local, size_t(size)) != 0)
            continue;
        bool ok = false;
        if (fields.at(3).toUInt(&ok, 16) != TCP_ESTABLISHED || !ok) {
            if (why)
                *why = QStringLiteral("the other end is no longer established");
            return false;
        }
        const uint owner = fields.at(7).toUInt(&ok, 10);
        if (!ok) {
            if (why)
                *why = QStringLiteral("%1: no owner in the line of the connection").arg(table.fileName());
            return false;
        }
        *uid = uid_t(owner);
        return true;
    }
    if (why)
        *why = QStringLiteral("no local socket at the other end");
    if (remote)
        *remote = true;
    return false;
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
    if (remote)
        *remote = false;
    Ends ends;
    if (!EndsOf(descriptor, &ends, why))
        return false;
    const int found = AskDiagnostics(ends, uid, why);
    if (found == 2 && remote)
        *remote = true;
    if (found >= 0)
        return found == 1;
    return OwnerUidFromTable(descriptor, uid, why, remote);
}

} // namespace LocalPeer
