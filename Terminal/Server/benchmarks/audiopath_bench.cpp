// The audio path of the real terminal server: RTP from one gateway radio, through the mixer,
// as RTP to another radio, on 127.0.0.1, on a quiet host and with every core busy. Each input
// packet carries a byte value of its own; the latency of a packet is the time from its send
// to the arrival of the output packet holding its last byte. Also: the idle server's CPU,
// the PTT latency toward a gateway radio and an ED-137 radio session, taken on the wire (a packet
// socket: root only), and the mixer's step accuracy and idle cost in-process.
// The program runs on cores of its own, its far end (the radios, the GUI, sipp and the probe) on
// the others where the host has them (ZEDI_BENCH_SERVER_CORES, ZEDI_BENCH_PEER_CORES; by default
// the first two cores given and the rest): "far_end_apart" says whether it had.
#include <benchmark/benchmark.h>

#include "benchcores.h"
#include "benchgui.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxcontext.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"
#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p1/p1servermessages.h"
#include "testsupport/audiopathprobe.h"
#include "loopbackcapture.h"
#include "testsupport/cpuhog.h"
#include "testsupport/mediaports.h"
#include "testsupport/terminalserverrun.h"
#include "transport/qtpktclienttransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace P1Protocol;
using namespace AudioPathProbe;
using namespace BenchGui;

namespace {

// A UDP socket bound on 127.0.0.1 with an even port and the next one free (RTP and RTCP).
int BindPair(quint16* port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        const quint16 p = quint16(ntohs(a.sin_port) & ~1);
        close(fd);
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        a.sin_port = htons(p);
        int probe = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in b = a;
        b.sin_port = htons(quint16(p + 1));
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && bind(probe, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0) {
            close(probe);
            *port = p;
            return fd;
        }
        close(fd);
        close(probe);
    }
    return -1;
}

// The program on cores of its own, this process (the radios, the GUI, the probe) and sipp on the
// others.
const ProgramAndFarEnd& Placement()
{
    static const ProgramAndFarEnd placed = PlaceProgramApart("ZEDI_BENCH_SERVER_CORES", "ZEDI_BENCH_PEER_CORES");
    return placed;
}

// Until the end of a run: the program and its far end pinned apart, this process on every core
// again after it.
class PinnedApart
{
public:
    PinnedApart(benchmark::State& state, qint64 programPid)
    {
        Placement().Pin(programPid);
        state.counters["far_end_apart"] = Placement().Apart() ? 1 : 0;
    }
    ~PinnedApart() { ProgramAndFarEnd::Unpin(); }
};

// Spinning threads on every core given, the program's among them (they take their cores from the
// thread that starts them).
std::unique_ptr<CpuHog> HogEveryCore(std::chrono::milliseconds limit)
{
    cpu_set_t own;
    sched_getaffinity(0, sizeof own, &own);
    const cpu_set_t all = CoreSet(GivenCores());
    sched_setaffinity(0, sizeof all, &all);
    auto hog = std::make_unique<CpuHog>(limit, unsigned(GivenCores().size()));
    sched_setaffinity(0, sizeof own, &own);
    return hog;
}

// The radios' sender and receiver take a real-time policy where allowed, so that a busy host
// delays the server under test rather than the measurement.
void MeasureOnTime()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 20;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The real server with two gateway radios (channels 1 and 2) on 127.0.0.1: the radios' own
// sockets (fdA, fdB, bound where the server sends) and the server's ports toward them.
struct TwoRadios
{
    int fdA = -1;
    int fdB = -1;
    quint16 radioAPort = 0, radioBPort = 0, serverA = 0, serverB = 0;
    ~TwoRadios()
    {
        if (fdA >= 0)
            close(fdA);
        if (fdB >= 0)
            close(fdB);
    }
    bool Start(TerminalServerRun& server)
    {
        fdA = BindPair(&radioAPort);
        fdB = BindPair(&radioBPort);
        const int fdSA = BindPair(&serverA);
        close(fdSA);
        int fdSB = BindPair(&serverB);
        while (serverB == serverA) {
            close(fdSB);
            fdSB = BindPair(&serverB);
        }
        close(fdSB);
        server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        const QByteArray channels = QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                                                   "[RADIO-VEXA.2]\nLocalAddress=127.0.0.1:%3\nRemoteAddress=127.0.0.1:%4\n"
                                                   "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n[CHANNEL.2]\nConnection=RADIO-VEXA.2\n")
                                        .arg(serverA)
                                        .arg(radioAPort)
                                        .arg(serverB)
                                        .arg(radioBPort)
                                        .toUtf8();
        return fdA >= 0 && fdB >= 0 && server.Start(channels);
    }
};

// args: seconds of audio, CPU hog on every core (0/1).
void BM_AudioPath(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    const bool busy = state.range(1) != 0;
    for (auto _ : state) {
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        TwoRadios radios;
        if (!radios.Start(server)) {
            state.SkipWithError(qPrintable(server.Error()));
            break;
        }
        const PinnedApart pinned(state, server.ProcessId());
        const int fdA = radios.fdA;
        const int fdB = radios.fdB;
        const quint16 serverA = radios.serverA;
        Gui gui;
        quint32 a = 0, b = 0;
        if (gui.Open(server.P1Port())) {
            gui.Send(Activate(1));
            a = gui.SessionUp(1);
            gui.Send(Activate(2));
            b = gui.SessionUp(2);
        }
        if (!a || !b) {
            state.SkipWithError("radio channels did not come up");
            break;
        }
        gui.Send(Mix(a, b));
        WaitInEventLoop([] { return false; }, 300);

        std::unique_ptr<CpuHog> hog;
        if (busy)
            hog = HogEveryCore(std::chrono::seconds(seconds + 20));
        const int packets = seconds * 50;
        std::vector<Clock::time_point> sent(static_cast<size_t>(packets));
        std::vector<Arrival> arrivals;
        arrivals.reserve(size_t(packets) * 2);
        std::atomic<bool> stop{false};
        std::thread receiver([&] {
            MeasureOnTime();
            timeval tv{0, 20000};
            setsockopt(fdB, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buffer[2048];
            while (!stop) {
                const ssize_t n = recv(fdB, buffer, sizeof buffer, 0);
                const QByteArray payload = PcmaPayload(buffer, n);
                if (!payload.isEmpty())
                    arrivals.push_back({Clock::now(), payload});
            }
        });
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(serverA);
        // How late the radio's own real-time thread sends: a host that stalls it stalls the
        // server as well, and the figures then show the host.
        double senderLateMs = 0;
        std::atomic<bool> sending{true};
        // The radio sends from a thread of its own; this one keeps the GUI's P1 link (its
        // PINGs and the server's reports) as the GUI's event loop does.
        std::thread sender([&] {
            MeasureOnTime();
            const auto start = Clock::now() + std::chrono::milliseconds(50);
            for (int i = 0; i < packets; ++i) {
                const auto due = start + std::chrono::milliseconds(20 * i);
                std::this_thread::sleep_until(due);
                const QByteArray packet = RtpPacket(quint16(i), quint32(i) * 160, QByteArray(160, char(ValueOf(i))));
                sent[size_t(i)] = Clock::now();
                senderLateMs = std::max(senderLateMs, std::chrono::duration<double, std::milli>(sent[size_t(i)] - due).count());
                sendto(fdA, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            }
            sending = false;
        });
        WaitInEventLoop([&] { return !sending.load(); }, (seconds + 30) * 1000);
        sender.join();
        WaitInEventLoop([] { return false; }, 500);
        stop = true;
        receiver.join();
        hog.reset();
        server.Stop();

        const std::vector<double> all = LastByteLatencies(arrivals, sent);
        std::vector<double> latencies;
        std::vector<double> firstSecond;
        std::vector<double> lastSecond;
        int lost = 0;
        for (int k = 0; k < packets; ++k) {
            const double ms = all[size_t(k)];
            if (ms < 0) {
                ++lost;
                continue;
            }
            latencies.push_back(ms);
            if (k < 50)
                firstSecond.push_back(ms);
            if (k >= packets - 50)
                lastSecond.push_back(ms);
        }
        // A latency that grows over the run shows audio piling up somewhere.
        state.counters["first_second_median_ms"] = Percentile(firstSecond, 0.5);
        state.counters["last_second_median_ms"] = Percentile(lastSecond, 0.5);
        state.counters["last_minus_first_median_ms"] = Percentile(lastSecond, 0.5) - Percentile(firstSecond, 0.5);
        state.counters["latency_median_ms"] = Percentile(latencies, 0.5);
        state.counters["latency_p99_ms"] = Percentile(latencies, 0.99);
        state.counters["latency_max_ms"] = Percentile(latencies, 1.0);
        state.counters["packets_lost"] = lost;
        state.counters["packets_sent"] = packets;
        state.counters["sender_late_max_ms"] = senderLateMs;
    }
}
// 120 s on a quiet host (a standing delay that grows shows as a last second's median above the
// first's), and 120 s with a CPU hog on every core, the program's among them.
BENCHMARK(BM_AudioPath)->ArgNames({"seconds", "busy"})->Args({120, 0})->Args({120, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// The header extension of an RTP datagram with the given profile id; empty when it has none.
QByteArray RtpExtension(const char* d, ssize_t n, quint16 id)
{
    if (n < 12 || (quint8(d[0]) >> 6) != 2 || !(quint8(d[0]) & 0x10))
        return QByteArray();
    const int at = 12 + 4 * (quint8(d[0]) & 0x0f);
    if (n < at + 4 || ((quint8(d[at]) << 8) | quint8(d[at + 1])) != id)
        return QByteArray();
    const int words = (quint8(d[at + 2]) << 8) | quint8(d[at + 3]);
    return n < at + 4 + 4 * words ? QByteArray() : QByteArray(d + at + 4, 4 * words);
}

// A P1 PTT on or off from the GUI to the first RTP packet toward the gateway radio whose
// command extension (0x1337) carries the new state, as the loopback wire carries it (packet
// socket, kernel time), 40 edges: the radio's own wake-up is not the program's latency.
void BM_PttLatencyGatewayRadio(benchmark::State& state)
{
    for (auto _ : state) {
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        TwoRadios radios;
        if (!radios.Start(server)) {
            state.SkipWithError(qPrintable(server.Error()));
            break;
        }
        const PinnedApart pinned(state, server.ProcessId());
        // The command extension of each packet the program sends the radio, with its time on the wire.
        QMutex mutex;
        std::vector<std::pair<qint64, QByteArray>> commands;
        LoopbackCapture capture;
        const quint16 serverA = radios.serverA, radioA = radios.radioAPort;
        if (!capture.Start(serverA, serverA, [&](qint64 ns, quint16 source, quint16 destination, const uchar* rtp, int captured, int) {
                if (source != serverA || destination != radioA)
                    return;
                const QByteArray ext = RtpExtension(reinterpret_cast<const char*>(rtp), captured, 0x1337);
                if (ext.size() >= 4) {
                    QMutexLocker lock(&mutex);
                    commands.emplace_back(ns, ext.left(4));
                }
            })) {
            state.SkipWithError(qPrintable(capture.Error()));
            break;
        }
        Gui gui;
        quint32 a = 0;
        if (gui.Open(server.P1Port())) {
            gui.Send(Activate(1));
            a = gui.SessionUp(1);
        }
        if (!a) {
            state.SkipWithError("the radio channel did not come up");
            break;
        }
        std::vector<double> latencies;
        int missed = 0;
        bool on = false;
        for (int edge = 0; edge < 40; ++edge) {
            on = !on;
            const QByteArray expected = QByteArray::fromHex(on ? "03240000" : "03200000");
            const qint64 sent = LoopbackCapture::RealtimeNs();
            gui.Send(Ptt(a, on, 2));
            qint64 seen = 0;
            const bool heard = WaitInEventLoop(
                [&] {
                    QMutexLocker lock(&mutex);
                    for (const auto& c : commands)
                        if (c.first >= sent && c.second == expected) {
                            seen = c.first;
                            return true;
                        }
                    return false;
                },
                2000);
            if (heard)
                latencies.push_back(double(seen - sent) / 1e6);
            else
                ++missed;
            WaitInEventLoop([] { return false; }, 100);
        }
        capture.Stop();
        server.Stop();
        state.counters["ptt_latency_median_ms"] = Percentile(latencies, 0.5);
        state.counters["ptt_latency_p90_ms"] = Percentile(latencies, 0.9);
        state.counters["ptt_latency_max_ms"] = Percentile(latencies, 1.0);
        state.counters["ptt_edges_missed"] = missed;
        state.counters["capture_drops"] = capture.Drops();
    }
}
BENCHMARK(BM_PttLatencyGatewayRadio)->Iterations(1)->Unit(benchmark::kMillisecond);

// A P1 PTT on or off from the GUI to the first RTP packet of an ED-137 radio session whose
// ED-137 extension (0x0167) carries the new PTT type, as the loopback wire carries it (packet
// socket, kernel time), 40 edges. The radio is sipp with the demo's radio site, which echoes
// the session's RTP (its R2S keep-alives keep the session up).
void BM_PttLatencyEd137Radio(benchmark::State& state)
{
    const QString sipp = QStandardPaths::findExecutable(QStringLiteral("sipp"));
    for (auto _ : state) {
        if (sipp.isEmpty()) {
            state.SkipWithError("sipp is not installed (scripts/install-deps.sh installs sip-tester)");
            break;
        }
        MediaPortBlock ports(200);
        if (!ports.IsValid()) {
            state.SkipWithError("no free block of media ports");
            break;
        }
        const quint16 mediaFirst = ports.First();
        const quint16 mediaLast = quint16(mediaFirst + 19);
        const quint16 serverSip = quint16(mediaFirst + 50);
        const quint16 radioSip = quint16(mediaFirst + 60);
        const quint16 radioMedia = quint16(mediaFirst + 100);
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        if (!server.Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\n"
                                         "MediaPorts=%2\nUACRegisterCount=0\n[CHANNEL.1]\nConnection=SIP.A\n")
                              .arg(serverSip)
                              .arg(ports.Range(0, 20))
                              .toUtf8())) {
            state.SkipWithError(qPrintable(server.Error()));
            break;
        }
        const PinnedApart pinned(state, server.ProcessId());
        QTemporaryDir radioDir;
        QProcess radio;
        radio.setWorkingDirectory(radioDir.path());
        radio.setStandardOutputFile(radioDir.filePath(QStringLiteral("sipp.out")));
        radio.setStandardErrorFile(radioDir.filePath(QStringLiteral("sipp.err")));
        radio.start(sipp, {"-sf", QStringLiteral(ZEDI_RADIO_SITE_SCENARIO), "-i", "127.0.0.1", "-p", QString::number(radioSip),
                           "-mi", "127.0.0.1", "-mp", QString::number(radioMedia), "-rtp_echo", "-nostdin"});
        if (!radio.waitForStarted() || !WaitInEventLoop([&] { return UdpPortHeld(radioSip); }, 10000)) {
            state.SkipWithError("sipp did not start");
            break;
        }
        // The PTT type of each ED-137 packet the program sends, with its time on the wire.
        QMutex mutex;
        std::vector<std::pair<qint64, int>> seen;
        LoopbackCapture capture;
        if (!capture.Start(mediaFirst, mediaLast, [&](qint64 ns, quint16 source, quint16, const uchar* rtp, int captured, int) {
                if (source < mediaFirst || source > mediaLast)
                    return;
                const QByteArray ext = RtpExtension(reinterpret_cast<const char*>(rtp), captured, 0x0167);
                if (ext.size() >= 4) {
                    QMutexLocker lock(&mutex);
                    seen.emplace_back(ns, quint8(ext.at(0)) >> 5);
                }
            })) {
            state.SkipWithError(qPrintable(capture.Error()));
            break;
        }
        Gui gui;
        quint32 session = 0;
        if (gui.Open(server.P1Port())) {
            P1ActivateChannel call;
            call.head.cid = 0x601;
            call.channel = 1;
            call.caller = "100";
            call.called = QStringLiteral("sip:radio@127.0.0.1:%1").arg(radioSip).toLatin1();
            call.mode = 5;
            call.rst = 2;
            call.frequency = "118.000";
            call.ised = true;
            QByteArray packet;
            call.Write(packet);
            gui.Send(packet);
            session = gui.SessionUp(1, 10000);
        }
        const bool streaming = session && WaitInEventLoop(
                                              [&] {
                                                  QMutexLocker lock(&mutex);
                                                  return !seen.empty();
                                              },
                                              10000);
        if (!streaming) {
            state.SkipWithError("the radio session did not come up");
            break;
        }
        std::vector<double> latencies;
        int missed = 0;
        bool on = false;
        for (int edge = 0; edge < 40; ++edge) {
            on = !on;
            const int expected = on ? 1 : 0;
            const qint64 sent = LoopbackCapture::RealtimeNs();
            gui.Send(Ptt(session, on, 1));
            qint64 at = 0;
            const bool heard = WaitInEventLoop(
                [&] {
                    QMutexLocker lock(&mutex);
                    for (const auto& p : seen)
                        if (p.first >= sent && p.second == expected) {
                            at = p.first;
                            return true;
                        }
                    return false;
                },
                2000);
            if (heard)
                latencies.push_back(double(at - sent) / 1e6);
            else
                ++missed;
            WaitInEventLoop([] { return false; }, 100);
        }
        capture.Stop();
        server.Stop();
        radio.kill();
        radio.waitForFinished();
        state.counters["ptt_latency_median_ms"] = Percentile(latencies, 0.5);
        state.counters["ptt_latency_p90_ms"] = Percentile(latencies, 0.9);
        state.counters["ptt_latency_max_ms"] = Percentile(latencies, 1.0);
        state.counters["ptt_edges_missed"] = missed;
        state.counters["capture_drops"] = capture.Drops();
    }
}
BENCHMARK(BM_PttLatencyEd137Radio)->Iterations(1)->Unit(benchmark::kMillisecond);

// The idle server (no channel in use) over ten seconds, in % of one core.
void BM_IdleServerCpu(benchmark::State& state)
{
    for (auto _ : state) {
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        if (!server.Start()) {
            state.SkipWithError(qPrintable(server.Error()));
            break;
        }
        QThread::sleep(3);
        const double before = CpuSeconds(server.ProcessId());
        QElapsedTimer window;
        window.start();
        QThread::sleep(10);
        const double used = CpuSeconds(server.ProcessId()) - before;
        state.counters["cpu_percent_of_core"] = used * 100.0 * 1000.0 / double(window.elapsed());
        server.Stop();
    }
}
BENCHMARK(BM_IdleServerCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU seconds of each thread of this process, by thread id.
QHash<QString, double> ThreadCpu()
{
    QHash<QString, double> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13)
            out.insert(tid, double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK)));
    }
    return out;
}

// A slot that notes when each frame arrives.
class TimingSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override
    {
        times.push_back(Clock::now());
        delete frame;
        return EngineNamespace::MediaDone;
    }
    std::vector<Clock::time_point> times; // mixer thread only while it runs
};

// The host's own share of the mixer's timing: a bare thread at the mixer's real-time priority
// that sleeps to an absolute 8 ms schedule, with none of the project's code. Its wake-ups'
// deviation from 8 ms, measured beside the mixer, is what the host alone costs.
class BareTickLoop
{
public:
    BareTickLoop()
    {
        m_thread = std::thread([this] {
            sched_param param{};
            param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
            // Half a step after the mixer's, so that the two never wake together.
            auto due = Clock::now() + std::chrono::milliseconds(4);
            while (!m_stop.load()) {
                due += std::chrono::milliseconds(8);
                std::this_thread::sleep_until(due);
                m_times.push_back(Clock::now());
            }
        });
    }
    ~BareTickLoop() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Read after Stop.
    std::vector<double> Deviations() const
    {
        std::vector<double> out;
        for (size_t i = 1; i < m_times.size(); ++i)
            out.push_back(std::abs(std::chrono::duration<double, std::milli>(m_times[i] - m_times[i - 1]).count() - 8.0));
        return out;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<Clock::time_point> m_times;
    std::thread m_thread;
};

// The mixer's step period: deviation from 8 ms (median, p99, max) and its own CPU, in-process,
// beside the same figures of a bare real-time sleep loop in the same run (baseline_*).
void BM_MixerTick(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    for (auto _ : state) {
        ContextMixerNamespace::CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        EngineNamespace::CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* slot = new TimingSlot(&engine);
        slot->times.reserve(4000);
        engine.AddSlot(slot);
        auto* context = new CMuxContext(nullptr, slot, 2, 1, ContextMixerNamespace::MixAddRtlSlot, 2);
        mixer.ContextInterface()->PutContext(context, new QByteArray(1, char(ContextMixerNamespace::MixAddRtlSlot)));
        std::unique_ptr<CpuHog> hog;
        if (busy)
            hog = std::make_unique<CpuHog>(std::chrono::seconds(30));
        const QHash<QString, double> before = ThreadCpu();
        BareTickLoop baseline;
        QThread::sleep(10);
        baseline.Stop();
        const QHash<QString, double> after = ThreadCpu();
        // The mixer is the thread that used the most besides the hog's.
        double mixerCpu = 0;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (before.contains(it.key()))
                mixerCpu = std::max(mixerCpu, it.value() - before.value(it.key()));
        }
        hog.reset();
        mixer.Stop();
        std::vector<double> deviation;
        for (size_t i = 1; i < slot->times.size(); ++i)
            deviation.push_back(
                std::abs(std::chrono::duration<double, std::milli>(slot->times[i] - slot->times[i - 1]).count() - 8.0));
        state.counters["period_dev_median_ms"] = Percentile(deviation, 0.5);
        state.counters["period_dev_p99_ms"] = Percentile(deviation, 0.99);
        state.counters["period_dev_max_ms"] = Percentile(deviation, 1.0);
        state.counters["steps"] = double(slot->times.size());
        state.counters["skipped_steps"] = double(mixer.SkippedTicks());
        const std::vector<double> bare = baseline.Deviations();
        state.counters["baseline_dev_median_ms"] = Percentile(bare, 0.5);
        state.counters["baseline_dev_p99_ms"] = Percentile(bare, 0.99);
        state.counters["baseline_dev_max_ms"] = Percentile(bare, 1.0);
        if (!busy)
            state.counters["busiest_thread_cpu_percent_of_core"] = mixerCpu * 100.0 / 10.0;
    }
}
BENCHMARK(BM_MixerTick)->ArgNames({"busy"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
