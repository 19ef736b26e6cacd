// The real terminal server under many SIP calls: the program pinned to 2 cores, sipp as the
// outside peer on 4 others (it answers and sends PCMA paced at 20 ms; one sipp process per 250
// calls), one P1 GUI that mixes
// the calls in pairs (each call hears the other's audio, so every call carries mixed audio both
// ways), for a minute per level. On the wire (a packet socket on lo, on cores of its own): per
// call, RTP packets lost by sequence number and late by arrival time against their RTP
// timestamps (the probe listens from before the first call on, so that its own cost in the
// program's kernel path is there when the program admits the calls), both ways, and audio short on the wire (gaps in the timestamps, fewer seconds of
// audio than seconds passed); from the program: the mixer's skipped steps and the late audio it
// cut (its overload reports), its overload alarm, the sessions it refused, its CPU and memory.
// The calls come in batches, each mixed before the next, so that the program's admission sees
// the load of the calls already up.
//
// Beside load: the same at 500 calls while spinning threads at normal priority keep every core
// but the probe's busy, as a build of something else on the host does, from before the first call
// to the end of the window (the far end keeps its priority above them).
//
// Once the program raises its overload alarm in the window, a few more calls are offered (on a
// channel of their own toward nobody): an alarm that tells a loss must also refuse the calls
// after it.
//
// ZEDI_BENCH_SERVER_LOG=<path> keeps the program's output of each level as <path>.<calls>
// (<path>.<calls>.busy beside load).
// Cores: ZEDI_BENCH_SERVER_CORES, ZEDI_BENCH_PEER_CORES and ZEDI_BENCH_PROBE_CORES (e.g. "13,14");
// by default of the last eight cores the benchmark may use two for the program, four for the
// peer and two for the probe. A level's far end is apart ("far_end_apart") when the three share
// no core and sipp has a core per two of its processes (one per 500 calls): "cores_needed" says
// how many cores the level needs in all. The far end's own lateness (packets it sent more than
// 40 ms late) is measured apart: a level where it was late measured the far end and is not
// clean. Needs root (packet socket) and sipp; it says so and skips otherwise.
#include <benchmark/benchmark.h>

#include "benchcores.h"
#include "benchgui.h"
#include "loopbackcapture.h"
#include "testsupport/cpuhog.h"
#include "testsupport/mediaports.h"
#include "testsupport/terminalserverrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sched.h>
#include <vector>

using namespace BenchGui;

namespace {

// A receiver with a jitter buffer of this depth, started on the earliest packet of the stream's
// first second: a packet that arrives later than that (against its RTP timestamp) is late.
// Packets that come early (a sender working off a standing delay) are buffered, not late.
constexpr double LateMs = 40;

// Calls one sipp process carries at most: one sipp with 1500 calls sent hundreds of packets
// more than 40 ms late in a minute.
constexpr int PeerCallsPerProcess = 250;
constexpr int PeerProcessesMax = 16;
// sipp processes that keep their pace on one core (1000 calls on two cores were on time, 1500 on
// one were not).
constexpr int PeerProcessesPerCore = 2;

// Calls offered after an overload alarm raised in the window, to see them refused.
constexpr int AfterAlarmCalls = 10;

// The alarm the program raises when its mixer is overloaded (its "Mixer overloaded" reports).
const QString OverloadAlarm = QStringLiteral("ALARM: out of resources: mixer overloaded");

// What a growing output file adds, read as it comes.
class OutputTail
{
public:
    explicit OutputTail(const QString& path) : m_file(path) {}
    void SkipToEnd() { m_at = QFileInfo(m_file.fileName()).size(); }
    // True when the text appeared since the last look (a line cut by a read is read whole).
    bool Saw(const QString& text)
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return false;
        m_file.seek(m_at);
        const QByteArray more = m_file.readAll();
        m_at += more.size();
        m_text += QString::fromUtf8(more);
        const bool seen = m_text.contains(text);
        m_text = m_text.mid(qMax(0, m_text.lastIndexOf(QLatin1Char('\n')) + 1));
        return seen;
    }

private:
    QFile m_file;
    qint64 m_at = 0;
    QString m_text;
};

bool Overlap(const QList<int>& a, const QList<int>& b)
{
    for (int c : a)
        if (b.contains(c))
            return true;
    return false;
}

// What the program's output tells of its losses so far: steps skipped and audio refused by the
// mixer, the late audio it cut, its overload alarms raised and cleared, the sessions it refused.
struct ProgramReport
{
    qint64 skipped = 0;
    qint64 refused = 0;
    qint64 cutMs = 0;
    int alarms = 0;
    int cleared = 0;
    qint64 refusedSessions = 0;
    QList<QPair<int, int>> loads; // the mixer's load reports: mean and most, in percent
};

ProgramReport ReadProgramReport(const QString& output)
{
    ProgramReport r;
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression report(QStringLiteral("Mixer overloaded: (\\d+) audio blocks refused, (\\d+) steps skipped"));
    for (auto it = report.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        r.skipped = m.captured(2).toLongLong();
        r.refused = m.captured(1).toLongLong();
    }
    static const QRegularExpression cut(QStringLiteral("Mixer: (\\d+) ms of late audio cut so far"));
    for (auto it = cut.globalMatch(text); it.hasNext();)
        r.cutMs = it.next().captured(1).toLongLong();
    static const QRegularExpression refusedSessions(QStringLiteral("mixer (?:overloaded|at its bound): \\d+ % of its step time used; (\\d+) new sessions refused so far"));
    for (auto it = refusedSessions.globalMatch(text); it.hasNext();)
        r.refusedSessions = it.next().captured(1).toLongLong();
    static const QRegularExpression load(QStringLiteral("Mixer load: (\\d+) % of the step time used over the last [0-9.]+ s, (\\d+) % at most"));
    for (auto it = load.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        r.loads << qMakePair(m.captured(1).toInt(), m.captured(2).toInt());
    }
    r.alarms = text.count(QStringLiteral("ALARM: out of resources: mixer overloaded"));
    r.cleared = text.count(QStringLiteral("ALARM CLEARED: mixer no longer overloaded"));
    return r;
}

// Datagrams the kernel dropped at full receive buffers of the UDP sockets bound to local ports
// in [first, last] (the "drops" column of /proc/net/udp): lost after the wire, before the reader.
qint64 SocketDrops(quint16 first, quint16 last)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    qint64 drops = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 13 || !fields.at(1).contains(':'))
            continue;
        bool ok = false;
        const uint port = fields.at(1).split(':').value(1).toUInt(&ok, 16);
        if (ok && port >= first && port <= last)
            drops += fields.at(12).toLongLong();
    }
    return drops;
}

struct Packet
{
    quint32 sequence; // extended
    quint32 timestamp;
    qint64 ns;
    int samples; // A-law payload bytes
};

// One direction of one call, as captured.
struct Stream
{
    std::vector<Packet> packets;
    quint16 last = 0;
    quint32 cycles = 0;

    void Add(qint64 ns, const uchar* rtp, int captured, int length)
    {
        // RTCP (packet types 192-223) shares the ports' range.
        if (captured < 12 || (rtp[0] >> 6) != 2 || (rtp[1] >= 192 && rtp[1] <= 223))
            return;
        const quint16 seq = quint16((rtp[2] << 8) | rtp[3]);
        if (!packets.empty() && seq < last && last - seq > 0x8000)
            cycles += 0x10000;
        last = seq;
        int header = 12 + 4 * (rtp[0] & 0x0F);
        if ((rtp[0] & 0x10) && captured >= header + 4)
            header += 4 + 4 * ((rtp[header + 2] << 8) | rtp[header + 3]);
        packets.push_back({cycles + seq, quint32((rtp[4] << 24) | (rtp[5] << 16) | (rtp[6] << 8) | rtp[7]), ns,
                           std::max(0, length - header)});
    }
};

struct Verdict
{
    qint64 packets = 0;
    qint64 lost = 0;
    qint64 late = 0;
    int silent = 0;
    double audioRate = 0; // seconds of audio received (payload) per second, mean of the streams
    double shortSeconds = 0; // audio missing on the wire, all streams together
    double gapSeconds = 0;   // time the timestamps passed over without audio, all streams
    std::vector<double> spreads;
};

// Lost: sequence numbers missing between a stream's first and last packet; late: more than
// LateMs behind the earliest packet of the stream's first second, against the RTP timestamps;
// short: per stream the seconds that passed beyond the seconds of audio received, less the
// LateMs a receiver's buffer absorbs. Timestamp gaps alone are no loss: the program leaves
// out the silence of a source that ran short and sends the audio that follows a little early.
Verdict Judge(const std::vector<Stream>& streams, int expectedStreams)
{
    Verdict v;
    int heard = 0;
    for (const Stream& s : streams) {
        if (s.packets.empty())
            continue;
        ++heard;
        quint32 low = s.packets.front().sequence, high = low;
        double earliest = 1e18;
        std::vector<double> offsets;
        offsets.reserve(s.packets.size());
        for (const Packet& p : s.packets) {
            low = std::min(low, p.sequence);
            high = std::max(high, p.sequence);
            const double due = double(qint32(p.timestamp - s.packets.front().timestamp)) / 8.0;
            offsets.push_back(double(p.ns - s.packets.front().ns) / 1e6 - due);
            if (offsets.size() <= 50)
                earliest = std::min(earliest, offsets.back());
        }
        const double span = double(s.packets.back().ns - s.packets.front().ns) / 1e9 + s.packets.back().samples / 8000.0;
        qint64 samples = 0;
        qint64 gaps = 0;
        for (size_t i = 0; i < s.packets.size(); ++i) {
            samples += s.packets[i].samples;
            if (i > 0 && s.packets[i].sequence == s.packets[i - 1].sequence + 1)
                gaps += std::max<qint64>(0, qint32(s.packets[i].timestamp - s.packets[i - 1].timestamp) - s.packets[i - 1].samples);
        }
        if (span > 0)
            v.audioRate += double(samples) / 8000.0 / span;
        v.shortSeconds += std::max(0.0, span - double(samples) / 8000.0 - LateMs / 1000.0);
        v.gapSeconds += double(gaps) / 8000.0;
        v.packets += qint64(s.packets.size());
        v.lost += std::max<qint64>(0, qint64(high - low + 1) - qint64(s.packets.size()));
        for (double o : offsets) {
            v.spreads.push_back(std::max(0.0, o - earliest));
            if (o - earliest > LateMs)
                ++v.late;
        }
    }
    v.silent = expectedStreams - heard;
    v.audioRate = heard ? v.audioRate / heard : 0;
    std::sort(v.spreads.begin(), v.spreads.end());
    return v;
}

double At(const std::vector<double>& sorted, double q)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

// args: calls, seconds of audio; busy: other load on every core but the probe's.
void ManyCalls(benchmark::State& state, bool busy)
{
    const int calls = int(state.range(0));
    const int seconds = int(state.range(1));
    // Chosen once, before the benchmark pins itself.
    static const QList<int> serverCores = Cores("ZEDI_BENCH_SERVER_CORES", 0, 2);
    static const QList<int> peerCores = Cores("ZEDI_BENCH_PEER_CORES", 2, 4);
    static const QList<int> probeCores = Cores("ZEDI_BENCH_PROBE_CORES", 6, 2);
    static const QList<int> allCores = Cores("ZEDI_BENCH_ALL_CORES", 0, int(CpuHog::AllowedCores()));
    const QString sipp = QStandardPaths::findExecutable(QStringLiteral("sipp"));
    for (auto _ : state) {
        if (sipp.isEmpty()) {
            state.SkipWithError("sipp is not installed (scripts/install-deps.sh installs sip-tester)");
            break;
        }
        if (serverCores.isEmpty() || peerCores.isEmpty() || probeCores.isEmpty()) {
            state.SkipWithError("fewer than eight cores to pin the program, the peer and the probe to");
            break;
        }
        // The spinning threads take their cores from the thread that starts them.
        std::unique_ptr<CpuHog> hog;
        if (busy) {
            QList<int> hogCores;
            for (int c : allCores)
                if (!probeCores.contains(c))
                    hogCores << c;
            const cpu_set_t hogSet = CoreSet(hogCores);
            sched_setaffinity(0, sizeof hogSet, &hogSet);
            hog = std::make_unique<CpuHog>(std::chrono::seconds(seconds + 600), unsigned(hogCores.size()));
        }
        const cpu_set_t probeSet = CoreSet(probeCores);
        sched_setaffinity(0, sizeof probeSet, &probeSet);

        // The program's media ports, then its SIP port, the port of the point for the calls after an
        // alarm, the port nobody answers there, and that point's media (outside the probe's range);
        // the peer's ports the same way.
        MediaPortBlock serverPorts(2 * calls + 2 * AfterAlarmCalls + 100);
        MediaPortBlock peerPorts(8 * PeerProcessesMax + 100);
        if (!serverPorts.IsValid() || !peerPorts.IsValid()) {
            state.SkipWithError("no free block of media ports");
            break;
        }
        const quint16 serverSip = quint16(serverPorts.First() + 2 * calls + 10);
        const quint16 peerSip = quint16(peerPorts.First() + 4 * PeerProcessesMax + 10);
        const quint16 mediaFirst = serverPorts.First();
        const quint16 mediaLast = quint16(mediaFirst + 2 * calls - 1);
        const quint16 afterAlarmSip = quint16(serverSip + 2);
        const quint16 nobody = quint16(serverSip + 4);

        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        const QString output = server.Path(QStringLiteral("output.txt"));
        server.SetOutputFile(output);
        // Level 0 lines (alarms, refusals) in the output too.
        server.SetLogLevel(8);
        const QByteArray settings = QStringLiteral("[SIP.A]\nType=udp\nCapacity=%1\nReceiverAddress=127.0.0.1:%2\n"
                                                   "MediaAddress=127.0.0.1\nMediaPorts=%3\nUACRegisterCount=0\n"
                                                   "[CHANNEL.1]\nConnection=SIP.A\n"
                                                   "[SIP.B]\nType=udp\nCapacity=%4\nReceiverAddress=127.0.0.1:%5\n"
                                                   "MediaAddress=127.0.0.1\nMediaPorts=%6\nUACRegisterCount=0\n"
                                                   "[CHANNEL.2]\nConnection=SIP.B\n")
                                        .arg(calls)
                                        .arg(serverSip)
                                        .arg(serverPorts.Range(0, 2 * calls))
                                        .arg(AfterAlarmCalls)
                                        .arg(afterAlarmSip)
                                        .arg(serverPorts.Range(2 * calls + 20, 2 * AfterAlarmCalls))
                                        .toUtf8();
        if (!server.Start(settings)) {
            state.SkipWithError(qPrintable(server.Error()));
            break;
        }
        const qint64 pid = server.ProcessId();
        Pin(pid, serverCores);
        if (!WaitInEventLoop([&] { return UdpPortHeld(serverSip); }, 20000)) {
            state.SkipWithError("the SIP point never listened");
            break;
        }

        // The probe listens from before the first call, so that the program the admission
        // judges is the one the window measures; it keeps what arrives in the window only.
        std::vector<Stream> toPeer(size_t(2 * calls));
        std::vector<Stream> fromPeer(size_t(2 * calls));
        for (auto& s : toPeer)
            s.packets.reserve(size_t(seconds) * 50 + 100);
        for (auto& s : fromPeer)
            s.packets.reserve(size_t(seconds) * 50 + 100);
        std::atomic<qint64> windowFrom{std::numeric_limits<qint64>::max()};
        std::atomic<qint64> windowTo{std::numeric_limits<qint64>::max()};
        LoopbackCapture capture;
        const bool capturing = capture.Start(mediaFirst, mediaLast,
                                             [&](qint64 ns, quint16 source, quint16 destination, const uchar* rtp, int captured, int length) {
                                                 if (ns < windowFrom.load(std::memory_order_relaxed) || ns >= windowTo.load(std::memory_order_relaxed))
                                                     return;
                                                 if (source >= mediaFirst && source <= mediaLast)
                                                     toPeer[source - mediaFirst].Add(ns, rtp, captured, length);
                                                 else if (destination >= mediaFirst && destination <= mediaLast)
                                                     fromPeer[destination - mediaFirst].Add(ns, rtp, captured, length);
                                             });
        if (!capturing) {
            state.SkipWithError(qPrintable(capture.Error()));
            break;
        }

        // A second of A-law tone for the peer to loop.
        QTemporaryDir peerDir;
        QFile tone(peerDir.filePath(QStringLiteral("tone.alaw")));
        QByteArray samples;
        for (int i = 0; i < 8000; ++i)
            samples.append(char(0x55 ^ (i % 16 < 8 ? 0x20 : 0xA0)));
        if (!tone.open(QIODevice::WriteOnly) || tone.write(samples) != samples.size()) {
            state.SkipWithError("cannot write the peer's audio");
            break;
        }
        tone.close();
        // The far end is no part of what is measured: several sipp processes share the calls
        // (one sipp paces every stream it plays from a few threads and fell behind with more than
        // a few hundred), on cores apart from the program's and above the host's other work.
        const int peerCount = (calls + PeerCallsPerProcess - 1) / PeerCallsPerProcess;
        std::vector<std::unique_ptr<QProcess>> peers;
        QList<quint16> peerSips;
        bool peersUp = true;
        for (int p = 0; p < peerCount && peersUp; ++p) {
            // SIP, control and two media ports (sipp plays every stream from its first) each.
            const quint16 sip = quint16(peerSip + 4 * p);
            peerSips << sip;
            auto peer = std::make_unique<QProcess>();
            peer->setWorkingDirectory(peerDir.path());
            peer->setStandardOutputFile(peerDir.filePath(QStringLiteral("sipp%1.out").arg(p)));
            peer->setStandardErrorFile(peerDir.filePath(QStringLiteral("sipp%1.err").arg(p)));
            peer->start(QStringLiteral("nice"),
                        {"-n", "-15", "taskset", "-c", CoreText(peerCores), sipp, "-sf", QStringLiteral(ZEDI_SIPP_SCENARIO), "-i",
                         "127.0.0.1", "-p", QString::number(sip), "-cp", QString::number(sip + 1), "-mi", "127.0.0.1", "-mp",
                         QString::number(peerPorts.First() + 4 * p), "-aa", "-nostdin", "-t", "u1", "-max_socket",
                         QString::number(4 * PeerCallsPerProcess + 100), "-trace_err", "-error_file",
                         peerDir.filePath(QStringLiteral("sipp%1-errors.log").arg(p))});
            peersUp = peer->waitForStarted() && WaitInEventLoop([&] { return UdpPortHeld(sip); }, 10000);
            peers.push_back(std::move(peer));
        }
        if (!peersUp) {
            // What it said goes with its folder: kept on the error stream.
            const int p = int(peers.size()) - 1;
            for (const QString& name : {QStringLiteral("sipp%1.out"), QStringLiteral("sipp%1.err"), QStringLiteral("sipp%1-errors.log")}) {
                QFile said(peerDir.filePath(name.arg(p)));
                if (said.open(QIODevice::ReadOnly))
                    std::fprintf(stderr, "%s: %s\n", qPrintable(name.arg(p)), said.read(2000).constData());
            }
            state.SkipWithError("sipp did not start");
            break;
        }
        const auto peerCpu = [&] {
            double total = 0;
            for (const auto& peer : peers)
                total += CpuSeconds(peer->processId());
            return total;
        };

        Gui gui;
        if (!gui.Open(server.P1Port())) {
            state.SkipWithError("no P1 connection");
            break;
        }
        // The calls in batches, each batch up and mixed in pairs (each call hears the other's
        // audio) before the next; the program may refuse calls beyond what its mixer serves.
        // Mixing commands take the main thread seconds at 1000 calls: the time until the last
        // is answered is counted.
        const int batch = 50;
        constexpr quint32 MixCid = 0x100000;
        QList<quint32> paired;
        QList<quint32> mixCids;
        int accepted = 0;
        int refusedCalls = 0;
        quint32 unpaired = 0;
        QElapsedTimer mixing;
        double mixingSeconds = 0;
        bool allMixed = true;
        for (int placed = 0; placed < calls;) {
            const int first = placed;
            const int next = std::min(calls, placed + batch);
            for (; placed < next; ++placed)
                gui.Send(Call(quint32(0x1000 + placed), 1,
                              QStringLiteral("sip:%1@127.0.0.1:%2").arg(2000 + placed).arg(peerSips.at(placed % peerCount))));
            if (!WaitInEventLoop(
                    [&] {
                        for (int i = first; i < next; ++i)
                            if (!gui.Answered(quint32(0x1000 + i)))
                                return false;
                        return true;
                    },
                    30000))
                break;
            for (int i = first; i < next; ++i) {
                if (gui.Result(quint32(0x1000 + i)) == 0)
                    ++accepted;
                else
                    ++refusedCalls;
            }
            if (!WaitInEventLoop([&] { return gui.Up().size() >= accepted; }, 30000))
                break;
            QList<quint32> fresh;
            for (auto it = gui.Up().cbegin(); it != gui.Up().cend(); ++it)
                if (!paired.contains(it.key()) && it.key() != unpaired)
                    fresh << it.key();
            std::sort(fresh.begin(), fresh.end());
            if (unpaired)
                fresh.prepend(unpaired);
            unpaired = fresh.size() % 2 ? fresh.takeLast() : 0;
            mixing.start();
            for (int i = 0; i + 1 < fresh.size(); i += 2) {
                const quint32 cid = MixCid + quint32(mixCids.size());
                gui.Send(Mix(fresh.at(i), fresh.at(i + 1), cid));
                gui.Send(Mix(fresh.at(i + 1), fresh.at(i), cid + 1));
                mixCids << cid << cid + 1;
                paired << fresh.at(i) << fresh.at(i + 1);
            }
            allMixed = WaitInEventLoop(
                           [&] {
                               for (quint32 cid : qAsConst(mixCids))
                                   if (!gui.Answered(cid))
                                       return false;
                               return true;
                           },
                           120000)
                && allMixed;
            mixingSeconds += double(mixing.elapsed()) / 1000.0;
            // The program judges its load over its last seconds: the next batch comes once
            // this one's audio has flowed that long.
            WaitInEventLoop([] { return false; }, 4000);
        }
        // With an odd number of calls up the last one hears a call of a pair besides that call's
        // partner, so that every call carries audio both ways.
        if (unpaired && !paired.isEmpty()) {
            P1Protocol::P1MuxChannel rec;
            rec.head.cid = MixCid + quint32(mixCids.size());
            rec.session = paired.last();
            rec.entries.append(P1Protocol::P1MuxEntry{unpaired, 0.0f});
            rec.operation = 1; // added to the list of that call's listeners
            QByteArray packet;
            rec.Write(packet);
            gui.Send(packet);
            mixCids << rec.head.cid;
            allMixed = WaitInEventLoop([&] { return gui.Answered(rec.head.cid); }, 30000) && allMixed;
            WaitInEventLoop([] { return false; }, 1000);
        }
        const int up = gui.Up().size();
        const bool mixed = allMixed;
        // The window starts 2 s after the last mixing command.
        WaitInEventLoop([] { return false; }, 2000);
        Pin(pid, serverCores);

        const double loadBefore = LoadAverage();
        const ProgramReport before = ReadProgramReport(output);
        const double cpuBefore = CpuSeconds(pid);
        const double peerCpuBefore = peerCpu();
        const double mainCpuBefore = CpuSeconds(pid, true);
        const qint64 serverDropsBefore = SocketDrops(mediaFirst, mediaLast);
        const qint64 otherDropsBefore = SocketDrops(0, 65535) - serverDropsBefore;
        capture.TakeDrops();
        windowFrom = LoopbackCapture::RealtimeNs();
        QElapsedTimer window;
        window.start();
        // An overload alarm raised in the window: the calls offered after it must be refused.
        OutputTail tail(output);
        tail.SkipToEnd();
        constexpr quint32 AfterAlarmCid = 0x80000;
        int offeredAfterAlarm = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (offeredAfterAlarm > 0 || !tail.Saw(OverloadAlarm))
                return;
            for (; offeredAfterAlarm < AfterAlarmCalls; ++offeredAfterAlarm)
                gui.Send(Call(AfterAlarmCid + quint32(offeredAfterAlarm), 2, QStringLiteral("sip:nobody@127.0.0.1:%1").arg(nobody)));
        });
        watch.start(250);
        WaitInEventLoop([&] { return window.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
        watch.stop();
        const double measured = double(window.elapsed()) / 1000.0;
        const double cpu = CpuSeconds(pid) - cpuBefore;
        const double mainCpu = CpuSeconds(pid, true) - mainCpuBefore;
        const double peersCpu = peerCpu() - peerCpuBefore;
        const qint64 serverDrops = SocketDrops(mediaFirst, mediaLast) - serverDropsBefore;
        const qint64 otherDrops = SocketDrops(0, 65535) - serverDrops - serverDropsBefore - otherDropsBefore;
        windowTo = LoopbackCapture::RealtimeNs();
        capture.Stop();
        hog.reset();
        const double loadAfter = LoadAverage();
        const double rss = MemoryMb(pid, "VmRSS");
        const double peak = MemoryMb(pid, "VmHWM");
        WaitInEventLoop([] { return false; }, 1200); // the mixer's next once-a-second report
        const ProgramReport after = ReadProgramReport(output);
        const int stillUp = gui.Up().size();
        // The program answers each call offered after the alarm at once: refused, or let in.
        WaitInEventLoop(
            [&] {
                for (int i = 0; i < offeredAfterAlarm; ++i)
                    if (!gui.Answered(AfterAlarmCid + quint32(i)))
                        return false;
                return true;
            },
            30000);
        int admittedAfterAlarm = 0;
        for (int i = 0; i < offeredAfterAlarm; ++i)
            admittedAfterAlarm += !gui.Answered(AfterAlarmCid + quint32(i)) || gui.Result(AfterAlarmCid + quint32(i)) == 0;

        server.Stop();
        // ZEDI_BENCH_SERVER_LOG keeps the program's output of each level (<path>.<calls>).
        if (!qEnvironmentVariableIsEmpty("ZEDI_BENCH_SERVER_LOG")) {
            const QString kept = QStringLiteral("%1.%2%3")
                                     .arg(qEnvironmentVariable("ZEDI_BENCH_SERVER_LOG"))
                                     .arg(calls)
                                     .arg(busy ? QStringLiteral(".busy") : QString());
            QFile::remove(kept);
            QFile::copy(output, kept);
        }
        for (const auto& peer : peers) {
            peer->kill();
            peer->waitForFinished();
        }

        const Verdict out = Judge(toPeer, up);
        const Verdict in = Judge(fromPeer, up);
        const qint64 skipped = after.skipped - before.skipped;
        const qint64 refusedAudio = after.refused - before.refused;
        const double cutSeconds = double(after.cutMs - before.cutMs) / 1000.0;
        // Audio cut by the program or short on the wire is lost, counted in 20 ms packets.
        const qint64 lostAudioPackets = qint64(std::ceil((cutSeconds + out.shortSeconds) * 50.0 - 1e-9));
        state.counters["calls_up"] = up;
        state.counters["calls_up_at_end"] = stillUp;
        state.counters["p1_commands_refused"] = gui.Refusals();
        state.counters["mixing_commands_answered_s"] = mixed ? mixingSeconds : -1;
        state.counters["mixer_steps_per_s"] = 125.0 - double(skipped) / measured;
        state.counters["mixer_skipped_steps"] = double(skipped);
        state.counters["mixer_refused_audio_blocks"] = double(refusedAudio);
        state.counters["audio_cut_s"] = cutSeconds;
        // The mixer's own load reports that fell in the window.
        double loadSum = 0;
        int loadPeak = 0;
        const int reports = after.loads.size() - before.loads.size();
        for (int i = before.loads.size(); i < after.loads.size(); ++i) {
            loadSum += after.loads.at(i).first;
            loadPeak = std::max(loadPeak, after.loads.at(i).second);
        }
        state.counters["mixer_load_percent"] = reports > 0 ? loadSum / reports : -1;
        state.counters["mixer_load_peak_percent"] = reports > 0 ? loadPeak : -1;
        state.counters["overload_alarm_raised"] = after.alarms;
        state.counters["overload_alarm_cleared"] = after.cleared;
        state.counters["overload_alarm_raised_in_window"] = after.alarms - before.alarms;
        state.counters["calls_offered_after_alarm"] = offeredAfterAlarm;
        // Unanswered counts as let in: nothing says it was refused.
        state.counters["calls_admitted_after_alarm"] = admittedAfterAlarm;
        state.counters["calls_refused_overload"] = refusedCalls;
        state.counters["program_sessions_refused"] = double(after.refusedSessions);
        state.counters["to_peer_packets_per_call_s"] = up ? double(out.packets) / up / measured : 0;
        state.counters["to_peer_audio_s_per_s"] = out.audioRate;
        state.counters["to_peer_lost"] = double(out.lost + lostAudioPackets);
        state.counters["to_peer_lost_sequence"] = double(out.lost);
        state.counters["to_peer_short_s"] = out.shortSeconds;
        state.counters["to_peer_timestamp_gap_s"] = out.gapSeconds;
        state.counters["to_peer_late"] = double(out.late);
        state.counters["to_peer_silent_calls"] = out.silent;
        state.counters["to_peer_spread_p99_ms"] = At(out.spreads, 0.99);
        state.counters["to_peer_spread_max_ms"] = At(out.spreads, 1.0);
        state.counters["from_peer_lost"] = double(in.lost);
        state.counters["from_peer_late"] = double(in.late);
        state.counters["from_peer_silent_calls"] = in.silent;
        state.counters["from_peer_spread_p99_ms"] = At(in.spreads, 0.99);
        state.counters["from_peer_spread_max_ms"] = At(in.spreads, 1.0);
        state.counters["server_cpu_percent"] = 100.0 * cpu / measured;
        state.counters["server_main_thread_cpu_percent"] = 100.0 * mainCpu / measured;
        state.counters["peer_processes"] = peerCount;
        state.counters["peer_cpu_percent"] = 100.0 * peersCpu / measured;
        state.counters["server_socket_drops"] = double(serverDrops);
        state.counters["other_socket_drops"] = double(otherDrops); // the peer's, mostly
        state.counters["server_rss_mb"] = rss;
        state.counters["server_peak_rss_mb"] = peak;
        state.counters["capture_drops"] = capture.Drops();
        state.counters["load_average_before"] = loadBefore;
        state.counters["load_average_after"] = loadAfter;
        // Clean: every call placed is up to the end, nothing lost (by sequence, cut or short),
        // late or refused, no overload alarm was raised, and the far end sent every packet on
        // time (else the level measured the far end, not the program).
        state.counters["clean"] = up == calls && stillUp == calls && mixed && out.lost == 0 && lostAudioPackets == 0
                                          && out.late == 0 && out.silent == 0 && skipped == 0 && refusedAudio == 0
                                          && capture.Drops() == 0 && serverDrops == 0 && refusedCalls == 0
                                          && after.alarms == 0 && in.late == 0 && in.lost == 0 && in.silent == 0
                                      ? 1
                                      : 0;
        state.counters["host_busy"] = busy ? 1 : 0;
        // The far end on cores of its own: sipp, the probe and the program share none, and sipp
        // has a core per two of its processes.
        const int peerCoresNeeded = (peerCount + PeerProcessesPerCore - 1) / PeerProcessesPerCore;
        state.counters["cores_needed"] = serverCores.size() + peerCoresNeeded + 1;
        state.counters["far_end_apart"] = !Overlap(serverCores, peerCores) && !Overlap(serverCores, probeCores)
                                                  && !Overlap(peerCores, probeCores) && peerCores.size() >= peerCoresNeeded
                                              ? 1
                                              : 0;
        state.SetLabel(QStringLiteral("program on cores %1, sipp on %2, probe on %3%4")
                           .arg(CoreText(serverCores), CoreText(peerCores), CoreText(probeCores),
                                busy ? QStringLiteral(", every other core busy") : QString())
                           .toStdString());
    }
}

void BM_ManyCalls(benchmark::State& state)
{
    ManyCalls(state, false);
}

void BM_ManyCallsBesideLoad(benchmark::State& state)
{
    ManyCalls(state, true);
}
// A minute per level; "--benchmark_filter=BM_ManyCalls/calls:500" runs one.
BENCHMARK(BM_ManyCalls)
    ->ArgNames({"calls", "seconds"})
    ->Args({100, 60})
    ->Args({300, 60})
    ->Args({500, 60})
    ->Args({700, 60})
    ->Args({850, 60})
    ->Args({1000, 60})
    ->Args({1500, 60}) // past what two cores serve: the program's alarm and refusals
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// 500 calls beside a build's load on the host: what two cores served whole on a quiet host.
BENCHMARK(BM_ManyCallsBesideLoad)->ArgNames({"calls", "seconds"})->Args({500, 60})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
