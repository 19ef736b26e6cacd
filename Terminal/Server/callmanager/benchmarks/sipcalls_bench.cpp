// SIP calls between two signalling points of one SIP engine over loopback: the set-up time
// from the INVITE to both sides' media up, and simultaneous calls held with their RTP streams
// running (audio both ways through RTP callSlots of the RTP engine, as the channel manager starts
// them on the media-up message).
#include <benchmark/benchmark.h>
#include "testsupport/freeports.h"

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipmediaengine.h"
#include "eventloop/epolleventdispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <memory>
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

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two points of one engine; calls from A to B answered at once by B.
class TwoPoints
{
public:
    explicit TwoPoints(int capacity)
    {
        engine = std::make_unique<CSIPMediaEngine>(nullptr, &queue, nullptr);
        const int span = 2 * capacity + 10;
        auto point = [](quint16 port, int first, int span) {
            return QStringList{"Type=udp", QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port),
                               "MediaAddress=127.0.0.1", QStringLiteral("MediaPorts=%1-%2").arg(first).arg(first + span)};
        };
        portB = FreeUdpPort();
        engine->RegisterSignallingPoint("SIP.A", point(FreeUdpPort(), 20000, span), 0);
        engine->RegisterSignallingPoint("SIP.B", point(portB, 20000 + span + 2, span), 0);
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

    KeepingQueue queue;
    std::unique_ptr<CSIPMediaEngine> engine;
    SlotCMDCounter counter;
    quint16 portB = 0;
    std::vector<quint64> callSlots;
};

// INVITE to media up on both sides, per call.
void CallSetup(benchmark::State& state)
{
    TwoPoints points(8);
    for (auto _ : state) {
        const SlotRTPMustBeUpMSG* upA = nullptr;
        const SlotRTPMustBeUpMSG* upB = nullptr;
        if (!points.Place(&upA, &upB)) {
            state.SkipWithError("call not set up");
            break;
        }
        state.PauseTiming();
        points.EndAll();
        state.ResumeTiming();
    }
}
BENCHMARK(CallSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

// INVITE to media up on both sides with N calls already up: flat in N when nothing on the
// set-up path walks every call.
void CallSetupWithCallsHeld(benchmark::State& state)
{
    const int held = int(state.range(0));
    TwoPoints points(held + 64);
    const SlotRTPMustBeUpMSG* upA = nullptr;
    const SlotRTPMustBeUpMSG* upB = nullptr;
    for (int i = 0; i < held; ++i) {
        if (!points.Place(&upA, &upB)) {
            state.SkipWithError("call not set up");
            return;
        }
    }
    for (auto _ : state) {
        if (!points.Place(&upA, &upB)) {
            state.SkipWithError("call not set up");
            break;
        }
    }
    state.counters["held"] = held;
    points.EndAll();
}
BENCHMARK(CallSetupWithCallsHeld)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// N calls held with both RTP streams of each running: per iteration one second of audio (125
// blocks of 8 ms into every stream) sent and received over loopback. cpu_load is the CPU time
// per second of audio: below 1 one core keeps up with N calls.
void SimultaneousCallsWithRtp(benchmark::State& state)
{
    const int calls = int(state.range(0));
    TwoPoints points(calls);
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
    for (int i = 0; i < calls; ++i) {
        if (i == calls - lastCalls) {
            lastWall0 = setup.nsecsElapsed();
            lastCpu0 = ThreadCpuSeconds();
        }
        const SlotRTPMustBeUpMSG* upA = nullptr;
        const SlotRTPMustBeUpMSG* upB = nullptr;
        if (!points.Place(&upA, &upB)) {
            state.SkipWithError("call not set up");
            return;
        }
        for (const SlotRTPMustBeUpMSG* up : {upA, upB}) {
            SlotCMDCreate create(points.counter, 1);
            rtp.MakeSlotCMD(&create);
            SlotCMDActivate activate(points.counter, create.createdSlot->SlotId(), "bench", true,
                                     QStringLiteral("%1:%2").arg(up->srcAddress).arg(up->srcPort),
                                     QStringLiteral("%1:%2").arg(up->params.text).arg(up->dstPort),
                                     up->params.priority, nullptr, nullptr, 0, 0);
            if (rtp.MakeSlotCMD(&activate) != MediaDone) {
                state.SkipWithError("RTP stream did not open");
                return;
            }
            streams.push_back(create.createdSlot);
        }
    }
    const double setupSeconds = setup.elapsed() / 1000.0;
    const double setupCpuSeconds = ThreadCpuSeconds() - setupCpu0;
    const double lastWallMs = double(setup.nsecsElapsed() - lastWall0) / 1e6 / lastCalls;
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
    return 0;
}
