// Echo canceller cost per device and the device thread's latencies against a pseudo-terminal
// device: a key report to its slot message, and the mixer's audio or a command to the device write.
#include "echosignals.h"
#include "vexasimulator.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/usb/usbmediaengine.h"
#include "callmanager/usb/usbmediaslot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <thread>

using namespace EngineNamespace;

namespace {

// One second of a device's audio (125 blocks of 64 samples) through the canceller, the way a
// device thread runs it. CPU time per iteration is the cost of one device for one second.
void BM_EchoCancellerOneDeviceSecond(benchmark::State& state)
{
    EchoCanceller ec(8000);
    const QVector<float> far = EchoSignals::SpeechLike(8000, 9000, 180);
    const QVector<float> near = EchoSignals::SpeechLike(8000, 3000, 230);
    QVector<float> captured(8000);
    for (int i = 0; i < 8000; ++i)
        captured[i] = (i >= 88 ? 0.5f * far[i - 88] : 0.0f) + near[i];
    QVector<QByteArray> farBlocks, capBlocks;
    for (int k = 0; k < 8000; k += 64) {
        farBlocks << EchoSignals::ToPcm(far, k, 64);
        capBlocks << EchoSignals::ToPcm(captured, k, 64);
    }
    for (auto _ : state) {
        for (int b = 0; b < farBlocks.size(); ++b) {
            QByteArray pcm = capBlocks[b];
            ec.ProcessCapture(pcm.data(), pcm.size());
            ec.PutPlayback(farBlocks[b]);
            benchmark::DoNotOptimize(pcm.data());
        }
    }
}
BENCHMARK(BM_EchoCancellerOneDeviceSecond)->Unit(benchmark::kMillisecond);

class Sink : public SlotSignallingInterface<SlotMSG>, public SlotMixerInterface<CCustomMediaSlot>
{
public:
    std::atomic<int> controls{0};
    bool Post(SlotMSG* msg) override
    {
        if (msg->Type() == SlotMSG::CtlDev)
            ++controls;
        delete msg;
        return true;
    }
    bool PutAudio(CCustomMediaSlot*, QByteArray* audio) override
    {
        delete audio;
        return true;
    }
    void DropSlotAudio(CCustomMediaSlot*) override {}
    void ReleaseSlot(CCustomMediaSlot*) override {}
};

struct Rig
{
    QTemporaryDir root;
    Sink sink;
    std::unique_ptr<VexaSimulator> device;
    std::unique_ptr<CUSBMediaEngine> engine;
    CUSBMediaSlot* slot = nullptr;
    SlotCMDCounter counter;

    explicit Rig(const QString& name)
    {
        qputenv("ZEDI_VEXA_DIR", root.path().toLocal8Bit());
        device = std::make_unique<VexaSimulator>(root.path(), "8003", name);
        engine = std::make_unique<CUSBMediaEngine>(&sink, &sink, nullptr);
        SlotCMDCreate create(counter, 0);
        engine->MakeSlotCMD(&create);
        slot = static_cast<CUSBMediaSlot*>(create.createdSlot);
        SlotCMDActivate on(counter, slot->SlotId(), "VEXA.1", true, QString(), name, 0, nullptr, nullptr, 0, 0);
        engine->MakeSlotCMD(&on);
        QElapsedTimer t;
        t.start();
        while (!slot->IsUp() && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// From the device writing a key report to the slot message reaching the manager queue (the
// main thread's event loop runs as it would in the server).
void BM_KeyReportToSlotMessage(benchmark::State& state)
{
    Rig rig("Aux_Control_C");
    if (!rig.slot->IsUp()) {
        state.SkipWithError("device did not come up");
        return;
    }
    quint8 keyState = 0;
    for (auto _ : state) {
        const int before = rig.sink.controls.load();
        keyState ^= 1;
        const QByteArray frame = rig.device->frame(0x1003, QByteArray::fromRawData(reinterpret_cast<const char*>(&keyState), 1) + QByteArray(1, '\x05'));
        const auto start = std::chrono::steady_clock::now();
        rig.device->send(frame);
        while (rig.sink.controls.load() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_KeyReportToSlotMessage)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// From a command handed to the slot to its frame on the device.
void BM_CommandToDeviceWrite(benchmark::State& state)
{
    Rig rig("Aux_Control_C");
    if (!rig.slot->IsUp()) {
        state.SkipWithError("device did not come up");
        return;
    }
    quint32 value = 0;
    for (auto _ : state) {
        const int before = rig.device->pump();
        const auto start = std::chrono::steady_clock::now();
        SlotCMDCtlDevice cmd(rig.counter, rig.slot->SlotId(), 1, 0, 0, ++value);
        rig.engine->MakeSlotCMD(&cmd);
        while (rig.device->pump() == before) {
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_CommandToDeviceWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// From the mixer's block to its audio frame on the device, with the device sending a frame
// every 8 ms: includes the jitter buffer, which holds 16 to 24 ms before playing.
void BM_MixerBlockToDeviceWrite(benchmark::State& state)
{
    Rig rig("Headset_#1");
    if (!rig.slot->IsUp()) {
        state.SkipWithError("device did not come up");
        return;
    }
    std::atomic<bool> run{true};
    // The device's own clock: one captured frame every 8 ms.
    // Device and mixer keep the same 8 ms schedule, as a device and a mixer on one clock would.
    const auto period = std::chrono::milliseconds(8);
    const auto origin = std::chrono::steady_clock::now();
    QThread* clock = QThread::create([&] {
        auto next = origin;
        while (run.load()) {
            rig.device->sendFrame(0x1000, QByteArray(64, char(0xD5)));
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    clock->start();
    quint8 mark = 0;
    auto tick = origin + period / 2;
    for (auto _ : state) {
        mark = quint8(mark % 200 + 1);
        // The mixer's 8 ms tick: the marked block takes the place of one silent block.
        while (std::chrono::steady_clock::now() < tick)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        tick += period;
        const auto start = std::chrono::steady_clock::now();
        rig.slot->PutAudio(new QByteArray(64, char(mark)));
        bool seen = false;
        int checked = rig.device->pump();
        while (!seen) {
            if (std::chrono::steady_clock::now() >= tick) {
                tick += period;
                rig.slot->PutAudio(new QByteArray(64, char(0xD5)));
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
                state.SkipWithError("marked block never reached the device");
                break;
            }
            const int now = rig.device->pump();
            const auto& frames = rig.device->frames();
            for (; checked < now; ++checked)
                if (frames.at(checked).type == 0x1000 && quint8(frames.at(checked).payload.at(0)) == mark)
                    seen = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    run = false;
    clock->wait();
    delete clock;
}
BENCHMARK(BM_MixerBlockToDeviceWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
