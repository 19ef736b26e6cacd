// CPU cost of RTP radio streams: one second of two full-duplex streams (audio both ways over
// real UDP sockets on 127.0.0.1, packetised, parsed, de-duplicated and handed to the mixer),
// with and without voice activity detection on both directions.
#include <benchmark/benchmark.h>

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/mixer/alawcodec.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/rtp/voiceactivitydetector.h"

#include <QCoreApplication>
#include <QUdpSocket>
#include <atomic>
#include <cmath>
#include "testsupport/freeports.h"

using namespace EngineNamespace;

namespace {

// Takes over each posted message and deletes it, reporting success, so that messages do not pile
// up over a long run.
class NullQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        delete message;
        return true;
    }
};

// Stands at the end of the receive path: it frees each audio block and only counts it, which
// leaves mixing out of the measured cost.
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
    // Atomic, so that a block counted on another thread is seen by the polling loop of the
    // benchmark.
    std::atomic<int> blocks{0};
};


// Makes A-law audio at 8 kHz in cycles of 2000 samples: 200 ms of a 150 Hz tone with its harmonics
// up to 1800 Hz, then 50 ms of silence. 8000 samples hold four such cycles, so a voice detector
// meets both speech and pauses.
QByteArray Speech(int samples)
{
    QByteArray out;
    for (int n = 0; n < samples; ++n) {
        double v = 0;
        if (n % 2000 < 1600) {
            for (int k = 1; k <= 12; ++k)
                v += std::sin(2 * M_PI * 150.0 * k * n / 8000.0) / std::sqrt(double(k));
            // The twelve amplitudes 1/sqrt(k) add up to about 5.6, so the peak stays below 15000
            // and fits 16 bits.
            v *= 8000 / 3.0;
        }
        out.append(char(ContextMixerNamespace::LinearToALaw(int(v))));
    }
    return out;
}

void FullDuplexStreamSecond(benchmark::State& state)
{
    const bool vad = state.range(0) != 0;
    CountingMixer mixer;
    NullQueue queue;
    // Declared after the mixer and the queue it points to, so it is destroyed before them.
    CRTPMediaEngine engine(&mixer, &queue, nullptr);
    SlotCMDCounter counter;
    auto create = [&] {
        SlotCMDCreate cmd(counter, 1);
        engine.MakeSlotCMD(&cmd);
        return static_cast<CRTPMediaSlot*>(cmd.createdSlot);
    };
    CRTPMediaSlot* a = create();
    CRTPMediaSlot* b = create();
    const quint16 pa = FreePortPair();
    quint16 pb = FreePortPair();
    // Nothing is bound yet, so the second search can return the first pair again.
    while (pb == pa)
        pb = FreePortPair();
    auto activate = [&](CRTPMediaSlot* s, quint16 local, quint16 remote) {
        SlotCMDActivate cmd(counter, s->SlotId(), "bench", true, QStringLiteral("127.0.0.1:%1").arg(local),
                            QStringLiteral("127.0.0.1:%1").arg(remote), 3, nullptr, nullptr, 0, 0);
        return engine.MakeSlotCMD(&cmd);
    };
    if (activate(a, pa, pb) != MediaDone || activate(b, pb, pa) != MediaDone) {
        state.SkipWithError("streams did not open");
        return;
    }
    if (vad) {
        for (CRTPMediaSlot* s : {a, b}) {
            SlotVadCMD cmd(counter, s->SlotId(), 0x21, 0, 0);
            engine.MakeSlotCMD(&cmd);
        }
    }
    const QByteArray speech = Speech(8000);
    for (auto _ : state) {
        // The count runs on over the iterations, so each one compares against its own start.
        const int before = mixer.blocks;
        // One second: 125 mixer blocks of 8 ms into each side.
        for (int i = 0; i < 125; ++i) {
            a->PutAudio(new QByteArray(speech.mid(i * 64, 64)));
            b->PutAudio(new QByteArray(speech.mid(i * 64, 64)));
            // Runs after blocks 4, 9 and so on up to 124: one turn of the event loop per 40 ms of
            // audio.
            if (i % 5 == 4)
                QCoreApplication::processEvents();
        }
        // Both sides receive their 50 packets.
        for (int spin = 0; spin < 100000 && mixer.blocks - before < 100; ++spin)
            QCoreApplication::processEvents();
        // 8000 bytes in 50 packets are 160 bytes each, and two sides make 100. The bounded spin
        // above ends the run with an error instead of hanging when a packet is missing.
        if (mixer.blocks - before < 100) {
            state.SkipWithError("packets lost on loopback");
            break;
        }
    }
    // Each iteration carries two streams (both ends) for one second; per CPU second that is
    // how many full-duplex streams one core carries.
    state.counters["streams_per_core"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullDuplexStreamSecond)->Arg(0)->Arg(1)->ArgName("vad")->Unit(benchmark::kMicrosecond);

// Times the detector alone, without sockets or packets. One detector serves all iterations, so its
// state carries over from one second to the next.
void VadOneSecond(benchmark::State& state)
{
    VoiceActivityDetector detector;
    detector.SetEnabled(true);
    const QByteArray speech = Speech(8000);
    for (auto _ : state) {
        for (int i = 0; i < 125; ++i)
            benchmark::DoNotOptimize(detector.Process(speech.mid(i * 64, 64)));
    }
}
BENCHMARK(VadOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since they turn the event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
