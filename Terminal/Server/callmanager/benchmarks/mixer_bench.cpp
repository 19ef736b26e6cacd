// How much mixing fits into one 8 ms step, and what one mixed frame costs.
#include "callmanager/engine/custommediaslot.h"
#include "callmanager/mixer/context.h"
#include "callmanager/mixer/contextmixerqueue.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/mixercore.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace ContextMixerNamespace;
using EngineNamespace::CCustomMediaSlot;
using EngineNamespace::MediaEngineError;

namespace {

// Takes frames and drops them, as a slot that hands them to its device would.
class SinkSlot : public CCustomMediaSlot
{
public:
    SinkSlot() : CCustomMediaSlot(nullptr) {}
    MediaEngineError PutAudio(QByteArray* frame) override
    {
        benchmark::DoNotOptimize(frame->constData());
        delete frame;
        return EngineNamespace::MediaDone;
    }
    MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD*) override { return EngineNamespace::MediaUnknown; }
    MediaEngineError Start(quint8, quint32, quint32) override { return EngineNamespace::MediaDone; }
    MediaEngineError Stop(quint8) override { return EngineNamespace::MediaDone; }
    bool IsUp() const override { return true; }
};

QByteArray Speech(int seed)
{
    QByteArray bytes(64, 0);
    for (int i = 0; i < 64; ++i)
        bytes[i] = char((seed * 13 + i * 37) & 0xFF);
    return bytes;
}

void Connect(CMixerCore& core, CCustomMediaSlot* source, CCustomMediaSlot* destination, float gain)
{
    CContext context(source, 2);
    context.AddConnection(source, destination, gain);
    core.ProcessContext(&context, new QByteArray(1, char(MixConnect)));
}

// counter: frames mixed per 8 ms of work (for pairs: how many pairs one step can serve).
void Report(benchmark::State& state, int framesPerStep, const char* counter)
{
    const double frames = double(framesPerStep) * double(state.iterations());
    state.counters[counter] = benchmark::Counter(frames * 0.008, benchmark::Counter::kIsRate);
    state.counters["s_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// N independent pairs: each source's 64 bytes are buffered, then one step mixes all.
void PairsStep(benchmark::State& state, float gain)
{
    const int pairs = int(state.range(0));
    std::vector<std::unique_ptr<SinkSlot>> sources;
    std::vector<std::unique_ptr<SinkSlot>> destinations;
    CMixerCore core;
    for (int i = 0; i < pairs; ++i) {
        sources.push_back(std::make_unique<SinkSlot>());
        destinations.push_back(std::make_unique<SinkSlot>());
        Connect(core, sources.back().get(), destinations.back().get(), gain);
    }
    const QByteArray block = Speech(1);
    for (auto _ : state) {
        for (const auto& source : sources)
            core.ProcessAudio(source.get(), new QByteArray(block));
        core.MixTick();
    }
    Report(state, pairs, "pairs_per_8ms");
}

void BM_PairsUnityGain(benchmark::State& state) { PairsStep(state, 0.0f); }
void BM_PairsWithGain(benchmark::State& state) { PairsStep(state, -6.0f); }

// One destination hearing K sources (a conference), at unity or with a gain on each.
void ConferenceStep(benchmark::State& state, float gain)
{
    const int talkers = int(state.range(0));
    std::vector<std::unique_ptr<SinkSlot>> sources;
    SinkSlot listener;
    CMixerCore core;
    for (int i = 0; i < talkers; ++i) {
        sources.push_back(std::make_unique<SinkSlot>());
        Connect(core, sources.back().get(), &listener, gain);
    }
    std::vector<QByteArray> blocks;
    for (int i = 0; i < talkers; ++i)
        blocks.push_back(Speech(i));
    for (auto _ : state) {
        for (int i = 0; i < talkers; ++i)
            core.ProcessAudio(sources[size_t(i)].get(), new QByteArray(blocks[size_t(i)]));
        core.MixTick();
    }
    Report(state, 1, "frames_per_8ms");
}

void BM_ConferenceStep(benchmark::State& state) { ConferenceStep(state, 0.0f); }
void BM_ConferenceWithGain(benchmark::State& state) { ConferenceStep(state, -6.0f); }

// One frame mixed into another (the second contributor's work), at unity and with a gain.
void MixFrame(benchmark::State& state, float gain)
{
    const QByteArray buffer = Speech(3);
    QByteArray frame = Speech(4);
    const CMixerGain table(gain);
    for (auto _ : state) {
        CMixerCore::MixInto(buffer, reinterpret_cast<quint8*>(frame.data()), true, table);
        benchmark::DoNotOptimize(frame.data());
    }
}
void BM_MixFrameUnity(benchmark::State& state) { MixFrame(state, 0.0f); }
void BM_MixFrameWithGain(benchmark::State& state) { MixFrame(state, -6.0f); }

// The queue between the engines and the mixer thread: one audio item in and out.
void BM_QueuePutTake(benchmark::State& state)
{
    CContextMixerQueue<CCustomMediaSlot, CContext> queue;
    SinkSlot slot;
    const QByteArray block = Speech(2);
    CContextMixerQueue<CCustomMediaSlot, CContext>::AudioItem audio;
    CContextMixerQueue<CCustomMediaSlot, CContext>::ContextItem context;
    for (auto _ : state) {
        queue.PutAudio(&slot, new QByteArray(block));
        queue.Take(0, audio, context);
        delete audio.audio;
    }
    state.counters["items_per_8ms"] =
        benchmark::Counter(double(state.iterations()) * 0.008, benchmark::Counter::kIsRate);
}

} // namespace

// Repeated: the summary reads the median of the gain against unity.
BENCHMARK(BM_PairsUnityGain)->RangeMultiplier(4)->Range(16, 4096)->Repetitions(5);
BENCHMARK(BM_PairsWithGain)->RangeMultiplier(4)->Range(16, 4096)->Repetitions(5);
BENCHMARK(BM_ConferenceStep)->Arg(2)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(BM_ConferenceWithGain)->Arg(2)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(BM_MixFrameUnity);
BENCHMARK(BM_MixFrameWithGain);
BENCHMARK(BM_QueuePutTake);

BENCHMARK_MAIN();
