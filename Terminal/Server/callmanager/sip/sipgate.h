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
    // Server transactions of a point at once opened by requests outside any dialog; each holds
    // its request and answer (10 KiB for a small request, about 45 KiB for the largest).
    static constexpr int MaxServerTransactions = 1000;
    // Those of requests within a dialog or a transaction (BYE, re-INVITE, NOTIFY, CANCEL), a
    // bound of their own: out-of-dialog load never shuts them out.
    static constexpr int MaxDialogTransactions = 500;
    // How long the stack keeps a server transaction after its answer (64 * T1).
    static constexpr int TransactionLifeMs = 8000;
    // Sources followed one by one; past them new sources share one bucket (one for the point's
    // networks, one for the others). Sources outside the networks take at most half the places.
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
    int maxDialogTransactions = MaxDialogTransactions;
    // Covered by the count of live transactions: the stack's life plus its last timers.
    int transactionWindowMs = TransactionLifeMs + 2000;
    int maxSources = MaxSources;
    // Header lines ("Name: value\r\n") the gate's own answers carry.
    QByteArray answerHeaders;
};

// What the start line and the headers of a datagram say, read the way the stack reads them: it
// skips any number of CR, LF, SP and HT before the start line.
struct SipDatagram
{
    // Unknown: no start line the gate reads (rated as the strictest kind, an INVITE).
    enum Kind { KeepAlive = 0, Response, Request, Invite, Ack, Cancel, Unknown };
    Kind kind = Unknown;
    // The To header carries a tag: a request within a dialog.
    bool toTag = false;
    // That tag is the gate's own: the ACK of a refusal the gate answered itself.
    bool gateTag = false;

    bool IsRequest() const { return kind != KeepAlive && kind != Response; }
    // Within a dialog, or of an existing transaction (CANCEL); ACKs open no transaction.
    bool OfDialog() const { return kind == Cancel || (toTag && kind != Unknown); }

    static SipDatagram Classify(const char* data, int size);
    // The To tag of the gate's own answers begins so.
    static const char* const GateTagPrefix;
    // A stateless answer to a request ("SIP/2.0 <status> <phrase>", its Via, From, To with a tag,
    // Call-ID and CSeq, the extra header lines); empty when the request lacks one of them or its
    // top Via is not UDP. The port is where the answer goes (RFC 3261 18.2.2, rport of RFC 3581).
    static QByteArray StatelessAnswer(const char* data, int size, int status, const char* phrase,
                                      const QByteArray& extraHeaders, quint16 sourcePort, quint16* port);
};

// The judgement of each datagram (pure logic, the clock given by the caller): token buckets per
// source address for all messages and for INVITEs, a smaller one for requests from outside the
// point's networks, the size bound and the counts of requests the stack may still hold. Each
// source and each /24 network has its share of those counts, and a source holding few may use
// a reserve that sources holding many may not.
class SipRequestGate
{
public:
    // Refuse: a request from outside the networks, answered 403 without the stack (never held).
    enum Verdict { Pass = 0, TooLarge, OverRate, OverInviteRate, OverTransactions, Refuse, VerdictCount };

    explicit SipRequestGate(const SipGateSettings& settings = SipGateSettings());

    const SipGateSettings& Settings() const { return m_settings; }
    // IPv4 addresses in host order: the gate sees every datagram and allocates nothing for one.
    bool Serves(quint32 source) const;

    Verdict Judge(quint32 source, int size, const SipDatagram& datagram, qint64 nowMs);

    // Drops since the last report, by verdict, and the source that lost most.
    struct Report
    {
        int dropped[VerdictCount] = {};
        // Dropped in all; the refused (answered 403 by the gate) apart.
        int total = 0;
        int refused = 0;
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

    // Shares of a bound: a source, a /24, the reserve only sources holding fewer than
    // LightSource may take.
    static constexpr int SourceShareDivisor = 4;
    static constexpr int NetworkShareDivisor = 4;
    static constexpr int ReserveDivisor = 4;
    static constexpr int LightSource = 4;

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
        bool served = false;
    };
    // The requests a count holds, by source and by /24, oldest first.
    struct LiveCount
    {
        int bound = 0;
        int live = 0;
        int expired = 0;
        QHash<quint32, int> bySource;
        QHash<quint32, int> byNetwork;
        QVector<QPair<qint64, quint32>> admitted;
        int head = 0;
        bool Admit(quint32 source, qint64 second);
        void Advance(qint64 second, int windowSeconds);
    };
    Source& SourceOf(quint32 address, bool served, qint64 nowMs);
    void Forget(qint64 nowMs);
    void Advance(qint64 nowMs);

    SipGateSettings m_settings;
    // The IPv4 networks as address and mask.
    QVector<QPair<quint32, quint32>> m_networks;
    QHash<quint32, Source> m_sources;
    int m_outsiderPlaces = 0;
    // Newcomers past the table: of the networks, and from outside.
    Source m_overflow[2];
    qint64 m_lastForget = 0;
    int m_windowSeconds = 1;
    LiveCount m_fresh;
    LiveCount m_dialog;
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
        quint16 port = 0;
        int size = -1;
        SipDatagram datagram;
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
    // false when the socket holds nothing to read; the content is read (the whole datagram, up
    // to the size bound) and classified when asked for.
    bool Peek(Socket& socket, Head& head, bool content);
    // Answers a refused request itself, from the point's socket, and takes it off.
    void AnswerRefused(Socket& socket, const Head& head);
    static bool SameAsJudged(const Socket& socket, const Head& head);
    bool HeadUnjudged(Socket& socket);
    bool Settle(Socket& socket);

    SipRequestGate m_gate;
    std::vector<Socket> m_sockets;
    QByteArray m_buffer;
    _GSource* m_source = nullptr;
};
