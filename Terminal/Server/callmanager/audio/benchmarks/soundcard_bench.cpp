// Sound card: CPU of one capture path (48 kHz stereo resampled to 8 kHz, echo cancellation,
// gain control, A-law, level) per second of audio; latency added between the mixer and the
// ALSA write (a file PCM writing into a FIFO that a reader timestamps); latency between
// captured data entering the capture buffer and its A-law block.
#include "callmanager/audio/audioplaystreamer.h"
#include "callmanager/audio/audiorecordstreamer.h"
#include "callmanager/audio/captureconverter.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/audio/speexagc.h"
#include "callmanager/mixer/alawcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Interleaved 16-bit sine, the same in every channel. start is the index of the first frame, so
// consecutive chunks join without a jump in phase: chunk 1 of 80 frames starts at 80.
QByteArray Tone(int rate, int channels, double frequency, int amplitude, int frames, int start = 0)
{
    QByteArray pcm(frames * channels * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = qint16(std::lround(amplitude * std::sin(2 * M_PI * frequency * (f + start) / rate)));
    return pcm;
}

// Sorts its own copy of the values. The 95th percentile is the element at the truncated index, 427
// for 450 values. Without values no counter is set.
void Stats(benchmark::State& state, QVector<double> ms)
{
    if (ms.isEmpty())
        return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    state.counters["mean_ms"] = sum / ms.size();
    state.counters["p95_ms"] = ms.at(int(ms.size() * 0.95));
    state.counters["max_ms"] = ms.last();
    state.counters["samples"] = ms.size();
}

// What the capture thread does with one second of a 48 kHz stereo input, in 10 ms reads.
void BM_CapturePathSecond(benchmark::State& state)
{
    // The processing objects are built outside the timed loop and keep their state from one
    // iteration to the next.
    EchoCanceller echo(8000);
    const QByteArray input = Tone(48000, 2, 700, 6000, 48000);
    const QByteArray farEnd = Tone(8000, 1, 400, 6000, 8000);
    CCaptureConverter converter(48000, 2);
    CSpeexAgc agc;
    QVector<qint16> levels;
    for (auto _ : state) {
        // 1920 bytes are 480 stereo frames, or 10 ms, so the 192000 bytes of input make 100
        // passes.
        for (int at = 0; at < input.size(); at += 1920) {
            // The input has 192000 bytes per second and the far end 16000, hence the division by
            // 12. At 1920 the slice starts at byte 160, the second 10 ms; the last one ends
            // exactly at 16000.
            echo.PutPlayback(farEnd.mid(at / 12, 160));
            QByteArray pcm = converter.Convert(input.mid(at, 1920));
            const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
            for (int i = 0; i < pcm.size() / 2; ++i) {
                levels.append(s[i]);
                if (levels.size() == 400) {
                    // Keeps the compiler from removing a measurement whose result is not used.
                    benchmark::DoNotOptimize(CAudioRecordStreamer::MeasureLevel(levels));
                    levels.clear();
                }
            }
            // Same order as in the capture thread: level first, then echo, gain and encoding.
            echo.ProcessCapture(pcm.data(), pcm.size());
            agc.Process(pcm);
            QByteArray alaw(pcm.size() / 2, '\0');
            for (int i = 0; i < alaw.size(); ++i)
                alaw[i] = char(ContextMixerNamespace::LinearToALaw(s[i]));
            benchmark::DoNotOptimize(alaw.data());
        }
    }
    state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_CapturePathSecond)->Unit(benchmark::kMillisecond);

// Blocks at the mixer's pace (64 A-law bytes every 8 ms), each with its own code, into a
// running playback thread; the FIFO reader notes when each block's first sample arrives.
void BM_MixerToAlsaLatency(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray fifo = dir.filePath("play.fifo").toLocal8Bit();
    mkfifo(fifo.constData(), 0600);
    QFile conf(dir.filePath("asound.conf"));
    conf.open(QIODevice::WriteOnly);
    // The file PCM writes the played samples raw into the FIFO and has the null PCM as its slave,
    // so no sound card is needed.
    conf.write("pcm.zedi_bench { type file slave.pcm \"null\" file \"" + fifo
               + "\" format \"raw\" hint { show on description \"bench\" } }\n");
    conf.close();
    // Set before the player opens its device. The system's configuration is loaded first, so the
    // new PCM is added to it.
    qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + dir.filePath("asound.conf").toLocal8Bit());
    const int blocks = 500;
    // Sized in advance: this thread writes sent, the reader writes arrived and seen, and the
    // results are read only after the join.
    QVector<Clock::time_point> sent(blocks), arrived(blocks);
    QVector<bool> seen(blocks, false);
    for (auto _ : state) {
        // Opening a FIFO for reading blocks until a writer opens it, so the reader needs a thread
        // of its own.
        std::thread reader([&] {
            const int fd = open(fifo.constData(), O_RDONLY);
            qint16 sample;
            int last = -1;
            while (read(fd, &sample, 2) == 2) {
                // Encoding the played sample again recovers the code that marks its block.
                const quint8 code = ContextMixerNamespace::LinearToALaw(sample);
                const int k = int(code) - 1; // codes 1..250 stand for blocks mod 250
                if (k < 0 || k >= 250)
                    continue;
                // Each code stands for two of the 500 blocks, so the search starts at the last
                // match and looks at most three blocks ahead. After block 249, code 1 therefore
                // means block 250, not block 0.
                for (int b = (last < 0 ? 0 : last); b < blocks; ++b) {
                    // Only the first sample of a block sets its arrival time; the other 63 find it
                    // already seen.
                    if (b % 250 == k && !seen[b]) {
                        seen[b] = true;
                        arrived[b] = Clock::now();
                        last = b;
                        break;
                    }
                    if (b > last + 2)
                        break;
                }
            }
            close(fd);
        });
        auto* player = new CAudioPlayStreamer("zedi_bench", 1);
        player->start(QThread::TimeCriticalPriority);
        auto next = Clock::now();
        for (int b = 0; b < blocks; ++b) {
            // Silence-free codes that A-law decodes to distinct values.
            sent[b] = Clock::now();
            // 64 bytes last 8 ms at 8000 Hz. The address of state only identifies the source.
            player->Enqueue(new QByteArray(64, char(b % 250 + 1)), 0, &state);
            // Deadlines are added up from the start, so late wake-ups do not accumulate into a
            // slower pace.
            next += std::chrono::milliseconds(8);
            std::this_thread::sleep_until(next);
        }
        // Leaves the last blocks time to reach the FIFO.
        QThread::msleep(200);
        // The player goes before the join, because the reader's loop ends only when the writing
        // end of the FIFO is closed.
        delete player;
        reader.join();
    }
    QVector<double> ms;
    // The first 50 blocks, 400 ms of audio, are left out of the figures.
    for (int b = 50; b < blocks; ++b)
        if (seen[b])
            ms.append(std::chrono::duration<double, std::milli>(arrived[b] - sent[b]).count());
    Stats(state, ms);
}
// One iteration only, as seen is not reset between iterations. Real time is used because the run
// mostly sleeps.
BENCHMARK(BM_MixerToAlsaLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 ms of 8 kHz capture arriving in the capture buffer at real-time pace; the time until the
// capture pass has its A-law block (buffer hand-over, conversion, gain control, encoding).
void BM_CaptureToMixerLatency(benchmark::State& state)
{
    QVector<double> ms;
    for (auto _ : state) {
        QAudioFormat format;
        CAudioRecIO io(format);
        io.open(QIODevice::ReadWrite);
        std::atomic<bool> done{false};
        QVector<Clock::time_point> written;
        // Room for more than the 300 entries, so that appending does not move them while the other
        // thread reads.
        written.reserve(400);
        std::thread producer([&] {
            auto next = Clock::now();
            for (int k = 0; k < 300; ++k) {
                const QByteArray chunk = Tone(8000, 1, 500, 5000, 80, k * 80);
                // Noted before the write, so the entry exists by the time the consumer can see the
                // chunk.
                written.append(Clock::now());
                io.write(chunk);
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        CCaptureConverter converter(8000, 1);
        CSpeexAgc agc;
        int handled = 0;
        // Goes on after the producer has finished until the buffer is empty too.
        while (!done || io.bytesAvailable() > 0) {
            io.waitForReadyRead(10);
            const QByteArray raw = io.readAll();
            if (raw.isEmpty())
                continue;
            QByteArray pcm = converter.Convert(raw);
            agc.Process(pcm);
            QByteArray alaw(pcm.size() / 2, '\0');
            const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
            for (int i = 0; i < alaw.size(); ++i)
                alaw[i] = char(ContextMixerNamespace::LinearToALaw(s[i]));
            // Taken after the encoding, so the latency covers the whole pass.
            const auto now = Clock::now();
            // A chunk is 80 samples, or 160 bytes. A read of 320 bytes holds two chunks, and each
            // is measured from its own write time to the same end.
            const int chunks = raw.size() / 160;
            for (int c = 0; c < chunks && handled < written.size(); ++c, ++handled)
                ms.append(std::chrono::duration<double, std::milli>(now - written.at(handled)).count());
        }
        producer.join();
    }
    Stats(state, ms);
}
BENCHMARK(BM_CaptureToMixerLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
