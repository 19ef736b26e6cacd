// SIP calls between two signalling points of one SIP engine over loopback: the set-up time
// from the INVITE to both sides' media up, beside Debian's baresip's in the same run (from its
// dial command until both its ends report the call established, with as many calls held), and
// simultaneous calls held with their RTP streams running (audio both ways through RTP callSlots
// of the RTP engine, as the channel manager starts them on the media-up message).
#include <benchmark/benchmark.h>
#include "baresippeer.h"
#include "testsupport/mediaports.h"

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipgate.h"
#include "callmanager/sip/sipmediaengine.h"
#include "eventloop/epolleventdispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace EngineNamespace;

namespace {

class KeepingQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        if (message->Type() == SlotMSG::Incoming || message->Type() == SlotMSG::RTPMustBeUp
            || message->Type() == SlotMSG::Status)
            kept.emplace_back(message);
        else
            delete message;
        return true;
    }
    std::vector<std::unique_ptr<SlotMSG>> kept;
};

class CountingMixer : public SlotMixerInterface<CCustomMediaSlot>
{
public:
    bool PutAudio(CCustomMediaSlot*, QByteArray* audio) override
    {
        delete audio;
        ++blocks;
        return true;
    }
    void DropSlotAudio(CCustomMediaSlot*) override {}
    void ReleaseSlot(CCustomMediaSlot*) override {}
    std::atomic<int> blocks{0};
};

// Set by every benchmark that could not measure, so that the run ends with a failure status.
bool g_failed = false;

void Fail(benchmark::State& state, const std::string& why)
{
    g_failed = true;
    std::fprintf(stderr, "FAILED: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two points of one engine; calls from A to B answered at once by B. The media ranges and the
// SIP ports come from the test ports' shared units, so that neither meets the other nor
// another test's ports. All calls come from one source here, where a position's calls come
// from many: the per-source INVITE rate of the gate (10/s) is lifted, or it would be measured
// (the INVITEs past its burst pass on the stack's retransmission 500 ms later).
class TwoPoints
{
public:
    explicit TwoPoints(int capacity)
        : media(2 * (2 * capacity + 10) + 4)
    {
        engine = std::make_unique<CSIPMediaEngine>(nullptr, &queue, nullptr);
        if (!media.IsValid()) {
            error = "no free block of media ports";
            return;
        }
        const int span = 2 * capacity + 10;
        auto point = [](quint16 port, int first, int span) {
            return QStringList{"Type=udp", QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port),
                               "MediaAddress=127.0.0.1", QStringLiteral("MediaPorts=%1-%2").arg(first).arg(first + span),
                               "InviteRate=100000", "RequestRate=100000"};
        };
        const quint16 portA = FreeUdpPort();
        portB = FreeUdpPort();
        if (portA == 0 || portB == 0) {
            error = "no free SIP port";
            return;
        }
        const int first = media.First();
        if (!engine->RegisterSignallingPoint("SIP.A", point(portA, first, span), 0)
            || !engine->RegisterSignallingPoint("SIP.B", point(portB, first + span + 2, span), 0))
            error = "SIP point not attached";
    }

    // B's gate admits so many requests (server transactions) of one source within its window
    // (A's share); the next call past that bound would be refused. Waits until the given
    // requests fit (an INVITE and an ACK per call, a BYE per call ended, counted together
    // although ACKs hold none and BYEs have a count of their own) and counts them; the time
    // waited is kept in pausedNs, apart from the set-up times.
    void MakeRoom(int requests)
    {
        const qint64 window = SipGateSettings().transactionWindowMs + 1000;
        const int budget = SipGateSettings::MaxServerTransactions / SipRequestGate::SourceShareDivisor - 10;
        requests = std::min(requests, budget);
        if (!clock.isValid())
            clock.start();
        const qint64 start = clock.nsecsElapsed();
        for (;;) {
            const qint64 now = clock.elapsed();
            while (!sent.empty() && now - sent.front() > window)
                sent.pop_front();
            if (int(sent.size()) + requests <= budget)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        pausedNs += clock.nsecsElapsed() - start;
        sent.insert(sent.end(), size_t(requests), clock.elapsed());
    }

    // Places one call and drives it until both sides report media up; the two media-up
    // messages, or none after the time-out.
    bool Place(const SlotRTPMustBeUpMSG** upA, const SlotRTPMustBeUpMSG** upB)
    {
        SlotCMDCreate create(counter, 3);
        engine->MakeSlotCMD(&create);
        CCustomMediaSlot* a = create.createdSlot;
        SlotCMDActivate activate(counter, a->SlotId(), "SIP.A", true, "100",
                                 QStringLiteral("sip:200@127.0.0.1:%1").arg(portB), 0, nullptr, nullptr, 1, 2);
        engine->MakeSlotCMD(&activate);
        callSlots.push_back(a->SlotId());
        *upA = nullptr;
        *upB = nullptr;
        quint64 b = 0;
        size_t seen = queue.kept.size();
        QElapsedTimer clock;
        clock.start();
        while ((!*upA || !*upB) && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (; seen < queue.kept.size(); ++seen) {
                SlotMSG* m = queue.kept[seen].get();
                if (m->Type() == SlotMSG::Incoming) {
                    b = m->SlotId();
                    callSlots.push_back(b);
                    SlotCMDActivate answer(counter, b, "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
                    engine->MakeSlotCMD(&answer);
                } else if (m->Type() == SlotMSG::RTPMustBeUp) {
                    (m->SlotId() == a->SlotId() ? *upA : *upB) = static_cast<SlotRTPMustBeUpMSG*>(m);
                }
            }
        }
        return *upA && *upB;
    }

    void EndAll()
    {
        MakeRoom(int(callSlots.size() + 1) / 2);
        for (quint64 id : callSlots) {
            SlotCMDDestroy destroy(counter, id);
            engine->MakeSlotCMD(&destroy);
        }
        callSlots.clear();
        QElapsedTimer clock;
        clock.start();
        while (engine->Wrapper()->CallCount() > 0 && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        queue.kept.clear();
    }

    MediaPortBlock media;
    std::string error;
    KeepingQueue queue;
    std::unique_ptr<CSIPMediaEngine> engine;
    SlotCMDCounter counter;
    quint16 portB = 0;
    std::vector<quint64> callSlots;
    QElapsedTimer clock;
    std::deque<qint64> sent;
    qint64 pausedNs = 0;
};

// INVITE to media up on both sides, per call.
void CallSetup(benchmark::State& state)
{
    TwoPoints points(8);
    if (!points.error.empty()) {
        Fail(state, points.error);
        return;
    }
    points.MakeRoom(2);
    // A set-up that waits for a retransmission (a lost datagram, 500 ms) is told apart from the
    // others: the mean alone would not say whether every call is slow or a few.
    qint64 slowestNs = 0;
    int slow = 0;
    QElapsedTimer one;
    for (auto _ : state) {
        const SlotRTPMustBeUpMSG* upA = nullptr;
        const SlotRTPMustBeUpMSG* upB = nullptr;
        one.start();
        if (!points.Place(&upA, &upB)) {
            Fail(state, "call not set up");
            break;
        }
        const qint64 took = one.nsecsElapsed();
        slowestNs = std::max(slowestNs, took);
        slow += took > 50000000 ? 1 : 0;
        state.PauseTiming();
        points.EndAll();
        points.MakeRoom(2);
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = double(slowestNs) / 1e6;
    state.counters["setups_over_50ms"] = slow;
}
BENCHMARK(CallSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

// INVITE to media up on both sides with N calls already up: flat in N when nothing on the
// set-up path walks every call.
void CallSetupWithCallsHeld(benchmark::State& state)
{
    const int held = int(state.range(0));
    TwoPoints points(held + 64);
    if (!points.error.empty()) {
        Fail(state, points.error);
        return;
    }
    const SlotRTPMustBeUpMSG* upA = nullptr;
    const SlotRTPMustBeUpMSG* upB = nullptr;
    for (int i = 0; i < held; ++i) {
        points.MakeRoom(2);
        if (!points.Place(&upA, &upB)) {
            Fail(state, "call " + std::to_string(i + 1) + " not set up");
            return;
        }
    }
    points.MakeRoom(2 * int(state.max_iterations));
    for (auto _ : state) {
        if (!points.Place(&upA, &upB)) {
            Fail(state, "call not set up");
            break;
        }
    }
    state.counters["held"] = held;
    points.EndAll();
}
BENCHMARK(CallSetupWithCallsHeld)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The peer's set-up with N calls held: its dial command until both its ends report the call
// established. Each call measured is hung up again (not timed), so that N stay held: one
// baresip watches no more than 1024 descriptors.
void BaresipSetup(benchmark::State& state, int held)
{
    BaresipPeer peer(held + 1);
    if (!peer.IsValid()) {
        Fail(state, peer.Error().toStdString());
        return;
    }
    double seconds = 0;
    for (int i = 0; i < held; ++i) {
        if (!peer.Place(&seconds)) {
            Fail(state, "baresip's call " + std::to_string(i + 1) + " not set up " + peer.Error().toStdString());
            return;
        }
    }
    for (auto _ : state) {
        if (!peer.Place(&seconds)) {
            Fail(state, "baresip's call not set up " + peer.Error().toStdString());
            break;
        }
        state.SetIterationTime(seconds);
        if (!peer.HangUpOne()) {
            Fail(state, "baresip's call not ended " + peer.Error().toStdString());
            break;
        }
    }
    state.counters["held"] = held;
}

void BaresipCallSetup(benchmark::State& state)
{
    BaresipSetup(state, 0);
}
BENCHMARK(BaresipCallSetup)->Unit(benchmark::kMillisecond)->UseManualTime();

void BaresipCallSetupWithCallsHeld(benchmark::State& state)
{
    BaresipSetup(state, int(state.range(0)));
}
BENCHMARK(BaresipCallSetupWithCallsHeld)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// N calls held with both RTP streams of each running: per iteration one second of audio (125
// blocks of 8 ms into every stream) sent and received over loopback. cpu_load is the CPU time
// per second of audio: below 1 one core keeps up with N calls.
void SimultaneousCallsWithRtp(benchmark::State& state)
{
    const int calls = int(state.range(0));
    TwoPoints points(calls);
    if (!points.error.empty()) {
        Fail(state, points.error);
        return;
    }
    CountingMixer mixer;
    KeepingQueue rtpQueue;
    CRTPMediaEngine rtp(&mixer, &rtpQueue, nullptr);
    std::vector<CCustomMediaSlot*> streams;
    QElapsedTimer setup;
    setup.start();
    const double setupCpu0 = ThreadCpuSeconds();
    // The last ten calls alone: set up with nearly all others up and their streams open, and
    // free of the first call's one-off costs.
    const int lastCalls = std::min(10, calls);
    qint64 lastWall0 = 0;
    double lastCpu0 = 0;
    // INVITE to media up on both sides, per call.
    std::vector<double> setupMs;
    for (int i = 0; i < calls; ++i) {
        points.MakeRoom(2);
        if (i == calls - lastCalls) {
            lastWall0 = setup.nsecsElapsed() - points.pausedNs;
            lastCpu0 = ThreadCpuSeconds();
        }
        const SlotRTPMustBeUpMSG* upA = nullptr;
        const SlotRTPMustBeUpMSG* upB = nullptr;
        const qint64 placed0 = setup.nsecsElapsed();
        if (!points.Place(&upA, &upB)) {
            Fail(state, "call " + std::to_string(i + 1) + " of " + std::to_string(calls) + " not set up");
            return;
        }
        setupMs.push_back(double(setup.nsecsElapsed() - placed0) / 1e6);
        for (const SlotRTPMustBeUpMSG* up : {upA, upB}) {
            SlotCMDCreate create(points.counter, 1);
            rtp.MakeSlotCMD(&create);
            SlotCMDActivate activate(points.counter, create.createdSlot->SlotId(), "bench", true,
                                     QStringLiteral("%1:%2").arg(up->srcAddress).arg(up->srcPort),
                                     QStringLiteral("%1:%2").arg(up->params.text).arg(up->dstPort),
                                     up->params.priority, nullptr, nullptr, 0, 0);
            if (rtp.MakeSlotCMD(&activate) != MediaDone) {
                Fail(state, "RTP stream did not open (call " + std::to_string(i + 1) + ", local port "
                                + std::to_string(up->srcPort) + ")");
                return;
            }
            streams.push_back(create.createdSlot);
        }
    }
    // Without the waits for room at B's gate (their CPU is a few polls).
    const double setupSeconds = double(setup.nsecsElapsed() - points.pausedNs) / 1e9;
    const double setupCpuSeconds = ThreadCpuSeconds() - setupCpu0;
    const double lastWallMs = double(setup.nsecsElapsed() - points.pausedNs - lastWall0) / 1e6 / lastCalls;
    const double lastCpuMs = (ThreadCpuSeconds() - lastCpu0) * 1000.0 / lastCalls;
    QByteArray speech(64, char(0x9A));
    long long lost = 0;
    for (auto _ : state) {
        const int before = mixer.blocks;
        for (int i = 0; i < 125; ++i) {
            for (CCustomMediaSlot* s : streams)
                s->PutAudio(new QByteArray(speech));
            if (i % 5 == 4)
                QCoreApplication::processEvents();
        }
        // Each stream receives 50 packets of 20 ms, each handed on as one block.
        const int expected = int(streams.size()) * 50;
        QElapsedTimer wait;
        wait.start();
        while (mixer.blocks - before < expected && wait.elapsed() < 2000)
            QCoreApplication::processEvents();
        lost += expected - (mixer.blocks - before);
    }
    state.counters["calls"] = calls;
    state.counters["calls_up"] = double(setupMs.size());
    state.counters["rtp_streams_open"] = double(streams.size());
    state.counters["setup_median_ms"] = Percentile(setupMs, 0.5);
    state.counters["setup_p99_ms"] = Percentile(setupMs, 0.99);
    state.counters["cpu_load"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
    state.counters["blocks_lost"] = double(lost);
    state.counters["setup_s"] = setupSeconds;
    state.counters["setup_ms_per_call"] = setupSeconds * 1000.0 / calls;
    // The main thread's CPU per call: less sensitive to a loaded host than the wall time.
    state.counters["setup_cpu_ms_per_call"] = setupCpuSeconds * 1000.0 / calls;
    state.counters["last10_setup_ms_per_call"] = lastWallMs;
    state.counters["last10_setup_cpu_ms_per_call"] = lastCpuMs;
    for (CCustomMediaSlot* s : streams) {
        SlotCMDDestroy destroy(points.counter, s->SlotId());
        rtp.MakeSlotCMD(&destroy);
    }
    points.EndAll();
}
BENCHMARK(SimultaneousCallsWithRtp)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // As the program runs; ZEDI_EVENT_DISPATCHER=qt measures Qt's default dispatcher.
    EpollEventDispatcher::InstallForMainThread();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
