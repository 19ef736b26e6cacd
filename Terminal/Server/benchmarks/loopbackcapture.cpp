#include "loopbackcapture.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int Snap = 14 + 60 + 8 + 128;
// The kernel copies each datagram into a ring of blocks shared with the reader and wakes it
// once a block is full or BlockMs old: no copy of the datagram, no queue and no wake-up per
// packet in the sender's context (on the loopback the sender's core runs the receive path).
constexpr unsigned BlockSize = 1 << 20;
constexpr unsigned Blocks = 128; // 1000 calls both ways: about 6 s of datagrams
constexpr unsigned BlockMs = 4;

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
    // Bound to IPv4 the socket taps only the receive path: the sent copy of every datagram on
    // lo (cloned for a socket of all protocols) is never made.
    m_fd = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_IP));
    if (m_fd < 0) {
        m_error = QStringLiteral("no packet socket (root is needed): %1").arg(strerror(errno));
        return false;
    }
    // UDP, not a fragment, with either port in the range.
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
    const int version = TPACKET_V3;
    tpacket_req3 ring{};
    ring.tp_block_size = BlockSize;
    ring.tp_block_nr = Blocks;
    ring.tp_frame_size = 2048;
    ring.tp_frame_nr = BlockSize / 2048 * Blocks;
    ring.tp_retire_blk_tov = BlockMs;
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = int(if_nametoindex("lo"));
    const auto fail = [this](const char* what) {
        m_error = QStringLiteral("cannot set up the packet socket (%1): %2").arg(QLatin1String(what), strerror(errno));
        if (m_ring != MAP_FAILED)
            munmap(m_ring, m_ringSize);
        m_ring = MAP_FAILED;
        close(m_fd);
        m_fd = -1;
        return false;
    };
    if (setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        return fail("filter");
    if (setsockopt(m_fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return fail("version");
    if (setsockopt(m_fd, SOL_PACKET, PACKET_RX_RING, &ring, sizeof ring) != 0)
        return fail("ring");
    m_ringSize = size_t(BlockSize) * Blocks;
    m_ring = mmap(nullptr, m_ringSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_LOCKED, m_fd, 0);
    if (m_ring == MAP_FAILED)
        m_ring = mmap(nullptr, m_ringSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (m_ring == MAP_FAILED)
        return fail("mmap");
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return fail("bind");
    // What passed before the filter was attached fell into the first blocks: the reader skips
    // datagrams older than the start.
    m_startNs = RealtimeNs();
    TakeDrops();
    m_drops = 0;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

unsigned LoopbackCapture::TakeDrops()
{
    // Reading the statistics resets them.
    tpacket_stats_v3 stats{};
    socklen_t len = sizeof stats;
    if (m_fd >= 0 && getsockopt(m_fd, SOL_PACKET, PACKET_STATISTICS, &stats, &len) == 0)
        m_drops += stats.tp_drops;
    const unsigned drops = m_drops;
    m_drops = 0;
    return drops;
}

void LoopbackCapture::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    m_drops = TakeDrops();
    munmap(m_ring, m_ringSize);
    m_ring = MAP_FAILED;
    close(m_fd);
    m_fd = -1;
}

void LoopbackCapture::Run()
{
    // Above the host's other work on the probe's cores: a reader held back fills the ring and
    // the datagrams dropped then read as lost.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    unsigned block = 0;
    // After the stop, the blocks retired by then are read too (a block retires BlockMs after
    // its first datagram at the latest).
    qint64 drainUntil = 0;
    for (;;) {
        auto* desc = reinterpret_cast<tpacket_block_desc*>(static_cast<char*>(m_ring) + size_t(block) * BlockSize);
        if (!(__atomic_load_n(&desc->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) {
            if (m_stop.load(std::memory_order_relaxed)) {
                if (drainUntil == 0)
                    drainUntil = RealtimeNs() + 3 * qint64(BlockMs) * 1000000;
                else if (RealtimeNs() >= drainUntil)
                    break;
            }
            pollfd p{m_fd, POLLIN | POLLERR, 0};
            poll(&p, 1, 20);
            continue;
        }
        const uchar* base = reinterpret_cast<const uchar*>(desc);
        quint32 offset = desc->hdr.bh1.offset_to_first_pkt;
        for (quint32 i = 0; i < desc->hdr.bh1.num_pkts; ++i) {
            const auto* h = reinterpret_cast<const tpacket3_hdr*>(base + offset);
            const uchar* p = reinterpret_cast<const uchar*>(h) + h->tp_mac;
            const int got = int(h->tp_snaplen);
            const qint64 ns = qint64(h->tp_sec) * 1000000000LL + h->tp_nsec;
            offset += h->tp_next_offset;
            if (got < 14 + 20 + 8 || ns < m_startNs)
                continue;
            const int ip = 14;
            const int udp = ip + 4 * (p[ip] & 0x0f);
            if (got < udp + 8)
                continue;
            const quint16 source = quint16((p[udp] << 8) | p[udp + 1]);
            const quint16 destination = quint16((p[udp + 2] << 8) | p[udp + 3]);
            const int length = ((p[udp + 4] << 8) | p[udp + 5]) - 8;
            m_handler(ns, source, destination, p + udp + 8, got - udp - 8, length);
        }
        __atomic_store_n(&desc->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        block = (block + 1) % Blocks;
    }
}
