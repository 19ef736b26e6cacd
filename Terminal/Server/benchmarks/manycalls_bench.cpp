// The real terminal server under many SIP calls: the program pinned to 2 cores, sipp as the
// outside peer on 2 others (it answers and sends PCMA paced at 20 ms), one P1 GUI that mixes
// the calls in pairs (each call hears the other's audio, so every call carries mixed audio both
// ways), for a minute per level. On the wire (a packet socket on lo, on cores of its own): per
// call, RTP packets lost by sequence number and late by arrival time against their RTP
// timestamps, both ways; from the program: the mixer's skipped steps (its overload report),
// its CPU and memory.
//
// ZEDI_BENCH_SERVER_LOG=<path> keeps the program's output of each level as <path>.<calls>.
// Cores: ZEDI_BENCH_SERVER_CORES, ZEDI_BENCH_PEER_CORES and ZEDI_BENCH_PROBE_CORES (e.g. "13,14");
// by default the last six cores the benchmark may use, two each. Needs root (packet socket) and
// sipp; it says so and skips otherwise.
#include <benchmark/benchmark.h>

#include "benchgui.h"
#include "loopbackcapture.h"
#include "testsupport/mediaports.h"
#include "testsupport/terminalserverrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <vector>

using namespace BenchGui;

namespace {

// A receiver with a jitter buffer of this depth, started on the earliest packet of the stream's
// first second: a packet that arrives later than that (against its RTP timestamp) is late.
// Packets that come early (a sender working off a standing delay) are buffered, not late.
constexpr double LateMs = 40;

QList<int> Cores(const char* variable, int slot)
{
    QList<int> cores;
    for (const QByteArray& c : qgetenv(variable).split(','))
        if (!c.trimmed().isEmpty())
            cores << c.trimmed().toInt();
    if (!cores.isEmpty())
        return cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    QList<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            allowed << c;
    const int at = allowed.size() - 2 * (slot + 1);
    return at >= 0 ? QList<int>{allowed.at(at), allowed.at(at + 1)} : QList<int>();
}

QString CoreText(const QList<int>& cores)
{
    QStringList parts;
    for (int c : cores)
        parts << QString::number(c);
    return parts.join(',');
}

cpu_set_t CoreSet(const QList<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    return set;
}

// Every thread of the process; threads started later inherit it from their pinned parent.
void Pin(qint64 pid, const QList<int>& cores)
{
    const cpu_set_t set = CoreSet(cores);
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof set, &set);
}

// The mixer's overload report so far in the program's output: steps skipped, audio refused.
QPair<qint64, qint64> MixerLosses(const QString& output)
{
    QFile file(output);
    QPair<qint64, qint64> losses{0, 0};
    if (!file.open(QIODevice::ReadOnly))
        return losses;
    static const QRegularExpression report(QStringLiteral("Mixer overloaded: (\\d+) audio blocks refused, (\\d+) steps skipped"));
    auto it = report.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        losses = {m.captured(2).toLongLong(), m.captured(1).toLongLong()};
    }
    return losses;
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
};

// One direction of one call, as captured.
struct Stream
{
    std::vector<Packet> packets;
    quint16 last = 0;
    quint32 cycles = 0;

    void Add(qint64 ns, const uchar* rtp, int captured)
    {
        // RTCP (packet types 192-223) shares the ports' range.
        if (captured < 12 || (rtp[0] >> 6) != 2 || (rtp[1] >= 192 && rtp[1] <= 223))
            return;
        const quint16 seq = quint16((rtp[2] << 8) | rtp[3]);
        if (!packets.empty() && seq < last && last - seq > 0x8000)
            cycles += 0x10000;
        last = seq;
        packets.push_back({cycles + seq, quint32((rtp[4] << 24) | (rtp[5] << 16) | (rtp[6] << 8) | rtp[7]), ns});
    }
};

struct Verdict
{
    qint64 packets = 0;
    qint64 lost = 0;
    qint64 late = 0;
    int silent = 0;
    double audioRate = 0; // seconds of audio (by RTP timestamp) per second, mean of the streams
    std::vector<double> spreads;
};

// Lost: sequence numbers missing between a stream's first and last packet; late: more than
// LateMs behind the earliest packet of the stream's first second, against the RTP timestamps.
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
        const double span = double(s.packets.back().ns - s.packets.front().ns) / 1e9;
        if (span > 0)
            v.audioRate += double(qint32(s.packets.back().timestamp - s.packets.front().timestamp)) / 8000.0 / span;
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

// args: calls, seconds of audio.
void BM_ManyCalls(benchmark::State& state)
{
    const int calls = int(state.range(0));
    const int seconds = int(state.range(1));
    // Chosen once, before the benchmark pins itself.
    static const QList<int> serverCores = Cores("ZEDI_BENCH_SERVER_CORES", 0);
    static const QList<int> peerCores = Cores("ZEDI_BENCH_PEER_CORES", 1);
    static const QList<int> probeCores = Cores("ZEDI_BENCH_PROBE_CORES", 2);
    const QString sipp = QStandardPaths::findExecutable(QStringLiteral("sipp"));
    for (auto _ : state) {
        if (sipp.isEmpty()) {
            state.SkipWithError("sipp is not installed (scripts/install-deps.sh installs sip-tester)");
            break;
        }
        if (serverCores.isEmpty() || peerCores.isEmpty() || probeCores.isEmpty()) {
            state.SkipWithError("fewer than six cores to pin the program, the peer and the probe to");
            break;
        }
        const cpu_set_t probeSet = CoreSet(probeCores);
        sched_setaffinity(0, sizeof probeSet, &probeSet);

        // The program's media ports, then its SIP port; the peer's ports the same way.
        MediaPortBlock serverPorts(2 * calls + 100);
        MediaPortBlock peerPorts(2 * calls + 100);
        if (!serverPorts.IsValid() || !peerPorts.IsValid()) {
            state.SkipWithError("no free block of media ports");
            break;
        }
        const quint16 serverSip = quint16(serverPorts.First() + 2 * calls + 10);
        const quint16 peerSip = quint16(peerPorts.First() + 2 * calls + 10);
        const quint16 mediaFirst = serverPorts.First();
        const quint16 mediaLast = quint16(mediaFirst + 2 * calls - 1);

        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        const QString output = server.Path(QStringLiteral("output.txt"));
        server.SetOutputFile(output);
        const QByteArray settings = QStringLiteral("[SIP.A]\nType=udp\nCapacity=%1\nReceiverAddress=127.0.0.1:%2\n"
                                                   "MediaAddress=127.0.0.1\nMediaPorts=%3\nUACRegisterCount=0\n"
                                                   "[CHANNEL.1]\nConnection=SIP.A\n")
                                        .arg(calls)
                                        .arg(serverSip)
                                        .arg(serverPorts.Range(0, 2 * calls))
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
        QProcess peer;
        peer.setWorkingDirectory(peerDir.path());
        peer.setStandardOutputFile(peerDir.filePath(QStringLiteral("sipp.out")));
        peer.setStandardErrorFile(peerDir.filePath(QStringLiteral("sipp.err")));
        peer.start(QStringLiteral("taskset"),
                   {"-c", CoreText(peerCores), sipp, "-sf", QStringLiteral(ZEDI_SIPP_SCENARIO), "-i", "127.0.0.1", "-p",
                    QString::number(peerSip), "-mi", "127.0.0.1", "-mp", QString::number(peerPorts.First()), "-aa",
                    "-nostdin", "-t", "u1", "-max_socket", QString::number(4 * calls + 100), "-trace_err",
                    "-error_file", peerDir.filePath(QStringLiteral("sipp-errors.log"))});
        if (!peer.waitForStarted() || !WaitInEventLoop([&] { return UdpPortHeld(peerSip); }, 10000)) {
            state.SkipWithError("sipp did not start");
            break;
        }

        Gui gui;
        if (!gui.Open(server.P1Port())) {
            state.SkipWithError("no P1 connection");
            break;
        }
        // The calls in batches, each batch up before the next.
        const int batch = 50;
        for (int placed = 0; placed < calls;) {
            const int next = std::min(calls, placed + batch);
            for (; placed < next; ++placed) {
                P1Protocol::P1ActivateChannel call;
                call.head.cid = quint32(0x1000 + placed);
                call.channel = 1;
                call.caller = "100";
                call.called = QStringLiteral("sip:%1@127.0.0.1:%2").arg(2000 + placed).arg(peerSip).toLatin1();
                call.ised = true;
                QByteArray packet;
                call.Write(packet);
                gui.Send(packet);
            }
            if (!WaitInEventLoop([&] { return gui.Up().size() >= placed; }, 30000))
                break;
        }
        const int up = gui.Up().size();
        QList<quint32> sessions = gui.Up().keys();
        std::sort(sessions.begin(), sessions.end());
        // The window starts once the program has taken every mixing command (at 1000 calls its
        // main thread needs seconds for them), and 2 s more.
        constexpr quint32 MixCid = 0x100000;
        for (int i = 0; i + 1 < sessions.size(); i += 2) {
            gui.Send(Mix(sessions.at(i), sessions.at(i + 1), MixCid + quint32(i)));
            gui.Send(Mix(sessions.at(i + 1), sessions.at(i), MixCid + quint32(i) + 1));
        }
        QElapsedTimer mixing;
        mixing.start();
        const bool mixed = WaitInEventLoop(
            [&] {
                for (int i = 0; i < sessions.size() / 2 * 2; ++i)
                    if (!gui.Answered(MixCid + quint32(i)))
                        return false;
                return true;
            },
            120000);
        const double mixingSeconds = double(mixing.elapsed()) / 1000.0;
        WaitInEventLoop([] { return false; }, 2000);
        Pin(pid, serverCores);

        std::vector<Stream> toPeer(size_t(2 * calls));
        std::vector<Stream> fromPeer(size_t(2 * calls));
        for (auto& s : toPeer)
            s.packets.reserve(size_t(seconds) * 50 + 100);
        for (auto& s : fromPeer)
            s.packets.reserve(size_t(seconds) * 50 + 100);
        LoopbackCapture capture;
        const bool capturing = capture.Start(mediaFirst, mediaLast,
                                             [&](qint64 ns, quint16 source, quint16 destination, const uchar* rtp, int captured, int) {
                                                 if (source >= mediaFirst && source <= mediaLast)
                                                     toPeer[source - mediaFirst].Add(ns, rtp, captured);
                                                 else if (destination >= mediaFirst && destination <= mediaLast)
                                                     fromPeer[destination - mediaFirst].Add(ns, rtp, captured);
                                             });
        if (!capturing) {
            state.SkipWithError(qPrintable(capture.Error()));
            break;
        }
        const double loadBefore = LoadAverage();
        const QPair<qint64, qint64> lossesBefore = MixerLosses(output);
        const double cpuBefore = CpuSeconds(pid);
        const double mainCpuBefore = CpuSeconds(pid, true);
        const qint64 serverDropsBefore = SocketDrops(mediaFirst, mediaLast);
        const qint64 otherDropsBefore = SocketDrops(0, 65535) - serverDropsBefore;
        QElapsedTimer window;
        window.start();
        WaitInEventLoop([&] { return window.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
        const double measured = double(window.elapsed()) / 1000.0;
        const double cpu = CpuSeconds(pid) - cpuBefore;
        const double mainCpu = CpuSeconds(pid, true) - mainCpuBefore;
        const qint64 serverDrops = SocketDrops(mediaFirst, mediaLast) - serverDropsBefore;
        const qint64 otherDrops = SocketDrops(0, 65535) - serverDrops - serverDropsBefore - otherDropsBefore;
        capture.Stop();
        const double loadAfter = LoadAverage();
        const double rss = MemoryMb(pid, "VmRSS");
        const double peak = MemoryMb(pid, "VmHWM");
        WaitInEventLoop([] { return false; }, 1200); // the mixer's next once-a-second report
        const QPair<qint64, qint64> lossesAfter = MixerLosses(output);
        const int stillUp = gui.Up().size();

        server.Stop();
        // ZEDI_BENCH_SERVER_LOG keeps the program's output of each level (<path>.<calls>).
        if (!qEnvironmentVariableIsEmpty("ZEDI_BENCH_SERVER_LOG")) {
            const QString kept = QStringLiteral("%1.%2").arg(qEnvironmentVariable("ZEDI_BENCH_SERVER_LOG")).arg(calls);
            QFile::remove(kept);
            QFile::copy(output, kept);
        }
        peer.kill();
        peer.waitForFinished();

        const Verdict out = Judge(toPeer, up);
        const Verdict in = Judge(fromPeer, up);
        const qint64 skipped = lossesAfter.first - lossesBefore.first;
        state.counters["calls_up"] = up;
        state.counters["calls_up_at_end"] = stillUp;
        state.counters["p1_commands_refused"] = gui.Refusals();
        state.counters["mixing_commands_answered_s"] = mixed ? mixingSeconds : -1;
        state.counters["mixer_steps_per_s"] = 125.0 - double(skipped) / measured;
        state.counters["mixer_skipped_steps"] = double(skipped);
        state.counters["mixer_refused_audio_blocks"] = double(lossesAfter.second - lossesBefore.second);
        state.counters["to_peer_packets_per_call_s"] = up ? double(out.packets) / up / measured : 0;
        state.counters["to_peer_audio_s_per_s"] = out.audioRate;
        state.counters["to_peer_lost"] = double(out.lost);
        state.counters["to_peer_late"] = double(out.late);
        state.counters["to_peer_silent_calls"] = out.silent;
        state.counters["to_peer_spread_p99_ms"] = At(out.spreads, 0.99);
        state.counters["to_peer_spread_max_ms"] = At(out.spreads, 1.0);
        state.counters["from_peer_lost"] = double(in.lost);
        state.counters["from_peer_late"] = double(in.late);
        state.counters["from_peer_silent_calls"] = in.silent;
        state.counters["from_peer_spread_p99_ms"] = At(in.spreads, 0.99);
        state.counters["server_cpu_percent"] = 100.0 * cpu / measured;
        state.counters["server_main_thread_cpu_percent"] = 100.0 * mainCpu / measured;
        state.counters["server_socket_drops"] = double(serverDrops);
        state.counters["other_socket_drops"] = double(otherDrops); // the peer's, mostly
        state.counters["server_rss_mb"] = rss;
        state.counters["server_peak_rss_mb"] = peak;
        state.counters["capture_drops"] = capture.Drops();
        state.counters["load_average_before"] = loadBefore;
        state.counters["load_average_after"] = loadAfter;
        state.counters["clean"] = up == calls && stillUp == calls && mixed && out.lost == 0 && out.late == 0 && out.silent == 0
                                          && skipped == 0 && lossesAfter.second == lossesBefore.second && capture.Drops() == 0
                                          && serverDrops == 0
                                      ? 1
                                      : 0;
        state.SetLabel(QStringLiteral("program on cores %1, sipp on %2, probe on %3")
                           .arg(CoreText(serverCores), CoreText(peerCores), CoreText(probeCores))
                           .toStdString());
    }
}
// A minute per level; "--benchmark_filter=BM_ManyCalls/calls:500" runs one.
BENCHMARK(BM_ManyCalls)
    ->ArgNames({"calls", "seconds"})
    ->Args({100, 60})
    ->Args({300, 60})
    ->Args({500, 60})
    ->Args({1000, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
