#pragma once

#include "transport/peernetworks.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVector>

#include <ctime>
#include <vector>

struct _GSource;

// What a SIP point takes from the network before its stack sees it: the networks it serves,
// the requests each source may send, the concurrent server transactions the stack may hold and
// the largest message. Rates are per second; a burst is what a source may send at once.
struct SipGateSettings
{
    static constexpr int DefaultRequestRate = 100;
    static constexpr int DefaultInviteRate = 10;
    // A source outside the point's networks: enough for its requests to be refused (403).
    static constexpr int OutsiderRate = 2;
    static constexpr int OutsiderBurst = 4;
    // Well below a datagram's 64 KiB, above a NOTIFY with the largest presence document read
    // (32 KiB) and its headers.
    static constexpr int MaxMessageBytes = 36 * 1024;
    // Server transactions of a point at once; each holds its request and answer (10 KiB for a
    // small request, about 45 KiB for the largest).
    static constexpr int MaxServerTransactions = 1000;
    // How long the stack keeps a server transaction after its answer (64 * T1).
    static constexpr int TransactionLifeMs = 8000;
    // Sources followed one by one; past them new sources share one bucket.
    static constexpr int MaxSources = 4096;

    QList<PeerNetworks::Subnet> networks;
    int requestRate = DefaultRequestRate;
    int requestBurst = 2 * DefaultRequestRate;
    int inviteRate = DefaultInviteRate;
    int inviteBurst = 2 * DefaultInviteRate;
    int outsiderRate = OutsiderRate;
    int outsiderBurst = OutsiderBurst;
    int maxMessageBytes = MaxMessageBytes;
    int maxTransactions = MaxServerTransactions;
    // Covered by the count of live transactions: the stack's life plus its last timers.
    int transactionWindowMs = TransactionLifeMs + 2000;
    int maxSources = MaxSources;
};

// The judgement of each datagram (pure logic, the clock given by the caller): token buckets per
// source address for all messages and for INVITEs, a smaller one for requests from outside the
// point's networks, the size bound and the count of requests the stack may still hold.
class SipRequestGate
{
public:
    enum Verdict { Pass = 0, TooLarge, OverRate, OverInviteRate, OverTransactions, VerdictCount };

    explicit SipRequestGate(const SipGateSettings& settings = SipGateSettings());

    const SipGateSettings& Settings() const { return m_settings; }
    // IPv4 addresses in host order: the gate sees every datagram and allocates nothing for one.
    bool Serves(quint32 source) const;

    // An ACK is a request but opens no server transaction: it is rated, not counted as live.
    Verdict Judge(quint32 source, int size, bool request, bool invite, qint64 nowMs, bool ack = false);

    // Drops since the last report, by verdict, and the source that lost most.
    struct Report
    {
        int dropped[VerdictCount] = {};
        int total = 0;
        int sources = 0;
        QHostAddress loudest;
        int loudestDropped = 0;
        // Lost by the kernel before the gate saw them: the socket's queue was full.
        qint64 queueLost = 0;
    };
    Report TakeReport();
    void NoteQueueLost(qint64 datagrams) { m_report.queueLost += datagrams; }
    // Requests admitted that have left the window since the last call (their transactions are gone).
    int TakeExpired(qint64 nowMs);
    // Requests admitted within the window (the stack's live server transactions, at most).
    int LiveTransactions(qint64 nowMs);
    int TrackedSources() const { return m_sources.size(); }

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 last = 0;
        bool Take(double rate, double burst, qint64 nowMs);
    };
    struct Source
    {
        Bucket all;
        Bucket invites;
        Bucket outside;
        qint64 last = 0;
        int dropped = 0;
    };
    Source& SourceOf(quint32 address, qint64 nowMs);
    void Advance(qint64 nowMs);
    void Forget(qint64 nowMs);

    SipGateSettings m_settings;
    // The IPv4 networks as address and mask.
    QVector<QPair<quint32, quint32>> m_networks;
    QHash<quint32, Source> m_sources;
    Source m_overflow;
    qint64 m_lastForget = 0;
    // Admitted requests per second of the window, oldest first.
    QVector<int> m_window;
    qint64 m_windowSecond = 0;
    int m_live = 0;
    int m_expired = 0;
    Report m_report;
};

// The gate in front of a stack's sockets (one per local address for a point on 0.0.0.0): every
// datagram is looked at (peeked) before the stack reads it, and those the gate refuses are taken
// off the socket. Under GLib the gate is a source of higher priority than the stack's, so the
// stack runs only once the first datagram in each socket has passed; elsewhere Settle() runs
// before each step of the stack.
class SipSocketGate
{
public:
    explicit SipSocketGate(const SipGateSettings& settings);
    ~SipSocketGate();
    SipSocketGate(const SipSocketGate&) = delete;
    SipSocketGate& operator=(const SipSocketGate&) = delete;

    // The stack's UDP sockets bound to the port and the address (any address for 0.0.0.0),
    // found among the process's descriptors; false (no gate) when there is none.
    bool Attach(const QHostAddress& address, quint16 port, bool glib);
    void Detach();
    bool Attached() const { return !m_sockets.empty(); }
    int Sockets() const { return int(m_sockets.size()); }

    // Datagrams a socket may lose in one turn before the event loop serves others again.
    static constexpr int DropsPerTurn = 256;
    // Judges the datagrams at the head of each socket until one passes, none is left or
    // DropsPerTurn are gone; true when every socket's first datagram has passed (or there is none).
    bool Settle();
    // True while the first datagram in some socket has not been judged.
    bool HeadUnjudged();

    SipRequestGate& Gate() { return m_gate; }
    static qint64 NowMs();

    // The UDP sockets of this process bound to the port and to that IPv4 address (to any address
    // when it is 0.0.0.0).
    static QVector<int> FindBoundUdpSockets(const QHostAddress& address, quint16 port);

    struct Head
    {
        quint32 source = 0;
        int size = -1;
        bool request = false;
        bool invite = false;
        bool ack = false;
        timespec stamp{0, 0};
        // The socket's count of datagrams the kernel dropped, as of this one's arrival.
        quint32 queueDrops = 0;
    };
    struct Socket
    {
        int fd = -1;
        bool judged = false;
        Head passed;
        quint32 queueDrops = 0;
    };

private:
    // false when the socket holds nothing to read.
    bool Peek(Socket& socket, Head& head);
    static bool SameAsJudged(const Socket& socket, const Head& head);
    bool HeadUnjudged(Socket& socket);
    bool Settle(Socket& socket);

    SipRequestGate m_gate;
    std::vector<Socket> m_sockets;
    _GSource* m_source = nullptr;
};
