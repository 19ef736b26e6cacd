#pragma once

#include "sipdatagram.h"
#include "transport/peernetworks.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVector>

#include <ctime>
#include <functional>
#include <limits>
#include <vector>

struct _GSource;

// What a SIP point takes from the network before its stack sees it: the networks it serves,
// the requests each source may send, the concurrent server transactions the stack may hold and
// the largest message. Rates are per second; a burst is what a source may send at once.
struct SipGateSettings
{
    static constexpr int DefaultRequestRate = 100;
    static constexpr int DefaultInviteRate = 10;
    // A source outside the point's networks: enough for its requests to be refused (403); its
    // requests in a dialog the stack holds are rated as anybody's.
    static constexpr int OutsiderRate = 2;
    static constexpr int OutsiderBurst = 4;
    // Well below a datagram's 64 KiB, above a NOTIFY with the largest presence document read
    // (32 KiB) and its headers.
    static constexpr int MaxMessageBytes = 36 * 1024;
    // Server transactions of a point at once opened by requests outside any dialog but new
    // calls; each holds its request and answer (10 KiB for a small request, about 45 KiB for the
    // largest).
    static constexpr int MaxServerTransactions = 1000;
    // Those of new calls (INVITEs outside any dialog without a To tag), a bound of their own:
    // polls never shut a caller out. Of them, those the stack still holds as calls (no final
    // answer yet: ringing, or on their way to the call paths) have a bound of their own too.
    static constexpr int MaxCallTransactions = 500;
    static constexpr int MaxProceedingCalls = 125;
    // Those of requests of a dialog or transaction the stack holds (BYE, re-INVITE, NOTIFY,
    // CANCEL), a bound of their own: out-of-dialog load never shuts them out.
    static constexpr int MaxDialogTransactions = 500;
    // How long the stack keeps a server transaction after its answer (64 * T1).
    static constexpr int TransactionLifeMs = 8000;
    // Sources of the point's networks followed one by one, and half as many from outside them;
    // a newcomer's request takes the place of the source whose last request is the oldest.
    static constexpr int MaxSources = 4096;
    // Answers of all sources together: they hold no transaction that the counts bound, and each
    // is read twice (by the gate and the stack). Above the answers to a call's and a presence
    // change's requests; an answer past it is dropped, and the request it answers is sent again.
    static constexpr int AnswerRate = 200;

    QList<PeerNetworks::Subnet> networks;
    int requestRate = DefaultRequestRate;
    int requestBurst = 2 * DefaultRequestRate;
    int inviteRate = DefaultInviteRate;
    int inviteBurst = 2 * DefaultInviteRate;
    int outsiderRate = OutsiderRate;
    int outsiderBurst = OutsiderBurst;
    int maxMessageBytes = MaxMessageBytes;
    int maxTransactions = MaxServerTransactions;
    int maxCallTransactions = MaxCallTransactions;
    int maxProceedingCalls = MaxProceedingCalls;
    int maxDialogTransactions = MaxDialogTransactions;
    // Covered by the count of live transactions: the stack's life plus its last timers.
    int transactionWindowMs = TransactionLifeMs + 2000;
    int maxSources = MaxSources;
    int answerRate = AnswerRate;
    int answerBurst = 2 * AnswerRate;
};

// The judgement of each datagram (pure logic, the clock given by the caller): token buckets per
// source address for all messages and for INVITEs, a smaller one for requests from outside the
// point's networks, the size bound and the counts of requests the stack may still hold, each
// place held from the request's admission until the stack has let its transaction go (the
// window after its answer), freed one by one. Outside any dialog each source and each /24
// network has its share of the count, whatever it holds, and the last quarter is a reserve for
// sources that hold little of it and ask little, of which each /24 takes its share again. New
// calls and requests of dialogs have counts of their own, shared out equally once half full:
// among the sources that hold calls' places, among the dialogs' far ends (and in each, the far
// end's own requests first). A source's buckets live in a place of the table of sources, which a request or an
// answer takes.
class SipRequestGate
{
public:
    // Refuse: a request from outside the networks naming no dialog the stack holds, answered 403
    // without the stack (never held). Absorb: a keep-alive, taken off the socket quietly (it
    // opens nothing, needs no answer, and the stack would read no message in it). NotSip: STUN,
    // which the point does not serve (the stack would answer a binding request with twice its
    // size to whatever address it names, and keeps some memory of each request it cannot read).
    enum Verdict { Pass = 0, TooLarge, OverRate, OverInviteRate, OverTransactions, Refuse, Absorb, NotSip, VerdictCount };

    explicit SipRequestGate(const SipGateSettings& settings = SipGateSettings());

    const SipGateSettings& Settings() const { return m_settings; }
    // IPv4 addresses in host order: the gate sees every datagram and allocates nothing for one.
    bool Serves(quint32 source) const;

    // glance: what the datagram is told to be without the parser (SipDatagram::Glance). A
    // keep-alive is rated by nothing, so that nobody can spend a source's rate with them (they
    // need no answer: any address can send them). read() gives what any other datagram is; it
    // is called only when the verdict needs it: a known source past its rate, or a datagram past
    // the size bound, is dropped unparsed.
    Verdict Judge(quint32 source, int size, qint64 nowMs, SipDatagram::Kind glance,
                  const std::function<SipDatagram()>& read);
    Verdict Judge(quint32 source, int size, const SipDatagram& datagram, qint64 nowMs)
    {
        const SipDatagram::Kind glance = datagram.kind == SipDatagram::KeepAlive || datagram.kind == SipDatagram::Stun
                                             ? datagram.kind
                                             : SipDatagram::Unknown;
        return Judge(source, size, nowMs, glance, [&datagram] { return datagram; });
    }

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
    int TrackedSources() const { return m_index.size(); }

    // New calls: whether the stack still holds the call of that Call-ID and From tag without a
    // final answer (ringing, or on its way to the call paths). A call's place of the calls' part
    // is freed once it does not (an INVITE the stack refuses by itself at once); its place of
    // the calls' count stays for the window after. Without it a call holds its part until its
    // window ends.
    using Proceeding = std::function<bool(const QByteArray& callId, const QByteArray& fromTag)>;
    void SetProceeding(const Proceeding& proceeding) { m_proceeding = proceeding; }
    // A call admitted, by its Call-ID, From tag and source.
    struct Call
    {
        QByteArray callId;
        QByteArray fromTag;
        quint32 source = 0;
    };
    // The call the last request passed opened, if it opened one (taken once).
    bool TakeAdmittedCall(Call& call);
    // The call asked again once the stack has read its INVITE (one it refused by itself at once
    // holds no place of the calls' part then), and every call held.
    void SettleCall(const Call& call, qint64 nowMs);
    void SettleCalls(qint64 nowMs);
    int ProceedingCalls() const { return m_calls.pending.size(); }
    int CallPlaces(qint64 nowMs);

    // Shares of a bound: a source and a /24 each a quarter, whatever they hold; the last quarter
    // is the reserve, where a source holds fewer than LightSource and a /24 a quarter of it.
    // Light sources that only poll (OPTIONS, SUBSCRIBE, MESSAGE) or send INVITEs of a dialog the
    // stack does not hold, however many and over however many /24s, never reach the count of
    // new calls.
    static constexpr int SourceShareDivisor = 4;
    static constexpr int NetworkShareDivisor = 4;
    static constexpr int ReserveDivisor = 4;
    static constexpr int ReserveNetworkDivisor = 4;
    static constexpr int LightSource = 4;
    // A full part of calls still ringing (the whole calls' part, or a /24's share) is asked of the
    // stack at most every SweepPaceMs, each part at its own pace; one that took a call since the
    // last sweep is asked at once (a caller's calls one after another, each answered before the
    // next). The paced sweeps of all parts together are at most SweepCeiling a second, and as
    // many at once as parts can be full together (the whole and NetworkShareDivisor shares):
    // however many /24s flood, the stack is asked of its held calls no more often than that,
    // besides once for each call taken. Each sweep frees every part's answered calls.
    static constexpr int SweepPaceMs = 10;
    static constexpr int SweepCeiling = 200;
    static constexpr int SweepCeilingBurst = NetworkShareDivisor + 1;
    // A source asks little while it has sent fewer than this many requests over a window
    // (counted with those refused and dropped, forgotten at this many a window): a caller's
    // INVITE and its retransmissions, never a source that keeps sending.
    static constexpr int LightDemand = 8;
    // The calls' count and the dialogs' count are shared out equally once they are half full:
    // a source (the far end of dialogs) that holds none of it is admitted, one that holds some
    // while its places, this one among them, are no more than the bound divided among the
    // sources (far ends) that hold places, it among them; the requests of a far end's dialogs
    // from others take at most half of its share. Places taken before the count was half full
    // leave as their windows end; a quarter of the bound above it takes the shares of those that
    // come meanwhile and of the sources that hold none.
    // What is left: from as many sources as the calls' count and that quarter have places (625,
    // the callers' own among them), each holding one at once (each sending a new call, answered or
    // refused, at least once a window: 63 INVITEs a second from 625 addresses), a caller that holds
    // none gets a place only as one is freed, among them; likewise a request of a far end that
    // holds none, past 625 far ends (addresses) that each hold places of their dialogs.
    static constexpr int FairFromDivisor = 2;
    static constexpr int FairHeadroomDivisor = 4;
    static constexpr int OthersShareDivisor = 2;
    // Marks the key of a dialog whose far end is not known (no address is as large).
    static constexpr quint64 UnknownFarEnd = quint64(1) << 63;

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 last = 0;
        bool Take(double rate, double burst, qint64 nowMs);
    };
    struct Source
    {
        quint32 address = 0;
        bool served = false;
        Bucket all;
        Bucket invites;
        Bucket outside;
        // Requests sent lately, leaking LightDemand a window.
        double demand = 0;
        qint64 demandAt = 0;
        int dropped = 0;
        int reportEpoch = 0;
        // The places of a kind, oldest request first.
        int older = -1;
        int newer = -1;
    };
    // The places of the networks' sources or the outsiders': a list from the oldest request.
    struct Places
    {
        int capacity = 0;
        int size = 0;
        int oldest = -1;
        int newest = -1;
    };
    // One admitted request's place in a count, until the stack lets its transaction go.
    struct Held
    {
        qint64 expires;
        quint32 source;
        // The far end of the dialog it is of (0 outside any), and whether another sent it.
        quint64 farEnd;
        bool other;
        bool reserve;
    };
    // The places of a count, oldest first, by source, /24 and dialogs' far end; those in the reserve apart.
    struct LiveCount
    {
        int bound = 0;
        int live = 0;
        int expired = 0;
        QHash<quint32, int> bySource;
        QHash<quint32, int> byNetwork;
        QHash<quint64, int> byFarEnd;
        QHash<quint64, int> byFarEndOthers;
        int reserveSize = 0;
        int reserveLive = 0;
        QHash<quint32, int> reserveByNetwork;
        QVector<Held> held;
        int head = 0;
        void Add(const Held& place);
        // The places whose windows ended by then go, one by one.
        void Advance(qint64 nowMs);
        // Within an equal share of the bound among n holders of which this one holds `mine`
        // (this place among them), or the count less than half full; never past the headroom.
        bool Fair(int mine, int holders, int divisor = 1) const;
    };
    // New calls: every place in `count` (its window after the final answer), those the stack has
    // not answered yet in `pending` too.
    struct CallCount
    {
        LiveCount count;
        int pendingBound = 0;
        QVector<Call> pending;
        // A part of the calls' part, the whole or a /24's share: when it was last swept for being
        // full, and whether it took a call since the last sweep of any part.
        struct Part
        {
            qint64 sweptAt = std::numeric_limits<qint64>::min() / 2;
            // One past the count of sweeps when it took its latest call: above `sweeps` until
            // a sweep has asked of that call.
            quint64 tookBefore = 0;
        };
        // A /24's calls held, and its share's part while it holds some.
        struct NetworkCalls
        {
            int pending = 0;
            Part part;
        };
        Part whole;
        QHash<quint32, NetworkCalls> pendingByNetwork;
        // Every sweep counted, whoever asked for it: a sweep asks the stack of every call held.
        quint64 sweeps = 0;
        // The paced sweeps of all parts together.
        Bucket paced;
        void Settle(int index, qint64 nowMs, qint64 windowMs);
    };
    bool AdmitFresh(quint32 source, qint64 nowMs, bool light);
    bool AdmitCall(quint32 source, qint64 nowMs, const SipDatagram& datagram);
    bool AdmitOfDialog(quint32 source, qint64 nowMs, const SipDatagram& datagram);
    Source* Find(quint32 address);
    Source& Place(quint32 address, bool served, qint64 nowMs);
    void Unlink(int index);
    void LinkNewest(int index);
    // The source's place moves to the newest.
    void Refresh(Source& s);
    void Evict(Places& places);
    // Adds a request to the source's demand; true when it asked little before it.
    bool Demand(Source& s, qint64 nowMs);
    void NoteDrop(Source* s, Verdict verdict);
    void Advance(qint64 nowMs);

    SipGateSettings m_settings;
    // The IPv4 networks as address and mask.
    QVector<QPair<quint32, quint32>> m_networks;
    QVector<Source> m_sources;
    QVector<int> m_free;
    QHash<quint32, int> m_index;
    Places m_places[2];
    qint64 m_windowMs = 1000;
    int m_reportEpoch = 1;
    bool m_placelessDropped = false;
    LiveCount m_fresh;
    CallCount m_calls;
    LiveCount m_dialog;
    Proceeding m_proceeding;
    // The call admitted last, until the stack has read its INVITE.
    Call m_lastCall;
    bool m_hasLastCall = false;
    Bucket m_answers;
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

    // Whether the stack holds the dialog or transaction a request names (its Call-ID and tags);
    // without it no request is of a dialog. Sets the datagram's dialog and far end. outsider:
    // the source's address (host order) where it is outside the point's networks, 0 for a
    // source of the networks.
    using Dialogs = std::function<bool(SipDatagram&, quint32 outsider)>;
    void SetDialogs(const Dialogs& dialogs) { m_dialogs = dialogs; }
    // Whether the stack still holds a call without its final answer (SipRequestGate::SetProceeding).
    void SetProceeding(const SipRequestGate::Proceeding& proceeding) { m_gate.SetProceeding(proceeding); }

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
        timespec stamp{0, 0};
        // The socket's count of datagrams the kernel dropped, as of this one's arrival.
        quint32 queueDrops = 0;
    };
    struct Socket
    {
        int fd = -1;
        bool judged = false;
        Head passed;
        // The call the passed datagram opened, asked of the stack once it has read it.
        SipRequestGate::Call call;
        bool opensCall = false;
        quint32 queueDrops = 0;
    };

private:
    // false when the socket holds nothing to read; the content is read (the whole datagram, up
    // to the size bound) into the buffer when asked for.
    bool Peek(Socket& socket, Head& head, bool content);
    // The datagram in the buffer classified, its dialog asked of the stack.
    SipDatagram Read(const Head& head);
    // Answers a refused request itself, from the point's socket, to the address and port it came
    // from, before it is taken off.
    void AnswerRefused(Socket& socket, const Head& head, const SipDatagram& datagram);
    static bool SameAsJudged(const Socket& socket, const Head& head);
    // The stack has read the datagram that passed last: the call it opened asked of the stack.
    void PassedRead(Socket& socket);
    bool HeadUnjudged(Socket& socket);
    bool Settle(Socket& socket);

    SipRequestGate m_gate;
    Dialogs m_dialogs;
    std::vector<Socket> m_sockets;
    QByteArray m_buffer;
    _GSource* m_source = nullptr;
};
