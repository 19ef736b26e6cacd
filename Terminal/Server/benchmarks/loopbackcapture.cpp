#include "loopbackcapture.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int Snap = 14 + 60 + 8 + 128;
constexpr int Batch = 64;

} // namespace

qint64 LoopbackCapture::RealtimeNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool LoopbackCapture::Start(quint16 first, quint16 last, Handler handler)
{
    m_handler = std::move(handler);
    m_fd = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (m_fd < 0) {
        m_error = QStringLiteral("no packet socket (root is needed): %1").arg(strerror(errno));
        return false;
    }
    // Incoming IPv4 UDP, not a fragment, with either port in the range. Each datagram on lo is
    // seen twice, as sent and as received: the sent copy is left out.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, quint32(SKF_AD_OFF + SKF_AD_PKTTYPE)), // 0
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 14, 0),             // 1 -> drop
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),                                  // 2
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETHERTYPE_IP, 0, 12),                // 3
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 23),                                  // 4
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_UDP, 0, 10),                 // 5
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20),                                  // 6
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 8, 0),                      // 7
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 14),                                 // 8
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 16),                                  // 9 destination
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first, 0, 1),                        // 10
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last, 0, 3),                         // 11 -> accept
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 14),                                  // 12 source
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first, 0, 2),                        // 13 -> drop
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last, 1, 0),                         // 14 -> drop
        BPF_STMT(BPF_RET | BPF_K, Snap),                                         // 15 accept
        BPF_STMT(BPF_RET | BPF_K, 0),                                            // 16 drop
    };
    sock_fprog program{sizeof code / sizeof code[0], code};
    const int buffer = 64 << 20;
    const int on = 1;
    timeval tv{0, 50000};
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ALL);
    at.sll_ifindex = int(if_nametoindex("lo"));
    if (setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0
        || (setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0
            && setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0)
        || setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
        || setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0
        || bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        m_error = QStringLiteral("cannot set up the packet socket: %1").arg(strerror(errno));
        close(m_fd);
        m_fd = -1;
        return false;
    }
    // Whatever passed the filter before it was attached is read and thrown away.
    char scrap[Snap];
    while (recv(m_fd, scrap, sizeof scrap, MSG_DONTWAIT) >= 0) {
    }
    // Reading the statistics resets them: the drops counted from here on are the capture's.
    tpacket_stats stats{};
    socklen_t len = sizeof stats;
    getsockopt(m_fd, SOL_PACKET, PACKET_STATISTICS, &stats, &len);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void LoopbackCapture::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    tpacket_stats stats{};
    socklen_t len = sizeof stats;
    if (getsockopt(m_fd, SOL_PACKET, PACKET_STATISTICS, &stats, &len) == 0)
        m_drops += stats.tp_drops;
    close(m_fd);
    m_fd = -1;
}

void LoopbackCapture::Run()
{
    std::vector<char> data(size_t(Batch) * Snap);
    std::vector<char> control(size_t(Batch) * CMSG_SPACE(sizeof(timespec)));
    mmsghdr messages[Batch];
    iovec vectors[Batch];
    while (!m_stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < Batch; ++i) {
            vectors[i] = {data.data() + size_t(i) * Snap, size_t(Snap)};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_control = control.data() + size_t(i) * CMSG_SPACE(sizeof(timespec));
            messages[i].msg_hdr.msg_controllen = CMSG_SPACE(sizeof(timespec));
        }
        const int n = recvmmsg(m_fd, messages, Batch, MSG_WAITFORONE, nullptr);
        for (int i = 0; i < n; ++i) {
            const uchar* p = reinterpret_cast<const uchar*>(vectors[i].iov_base);
            const int got = int(messages[i].msg_len);
            qint64 ns = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&messages[i].msg_hdr); c; c = CMSG_NXTHDR(&messages[i].msg_hdr, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts;
                    memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    ns = qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
                }
            if (got < 14 + 20 + 8)
                continue;
            const int ip = 14;
            const int udp = ip + 4 * (p[ip] & 0x0f);
            if (got < udp + 8)
                continue;
            const quint16 source = quint16((p[udp] << 8) | p[udp + 1]);
            const quint16 destination = quint16((p[udp + 2] << 8) | p[udp + 3]);
            const int length = ((p[udp + 4] << 8) | p[udp + 5]) - 8;
            m_handler(ns ? ns : RealtimeNs(), source, destination, p + udp + 8, got - udp - 8, length);
        }
    }
}
