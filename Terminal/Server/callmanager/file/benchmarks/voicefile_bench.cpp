// CPU cost of playing voice files on the file thread: N players run in real time for a
// while; the process CPU time per player-second gives how many one core carries.
#include "callmanager/file/fileprocessor.h"
#include "callmanager/file/voicefilepaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// Counts what the players read; each slot's buffer is drained in real time, as the mixer's
// steps would (8 bytes per ms from the first delivery on).
class CountingOwner : public CFileProcessorOwner
{
public:
    void PostFileEvent(quint64, int, quint8, qint32, const QString&) override {}
    void PlayToSlot(quint64 slot, const QByteArray& block) override
    {
        bytes += block.size();
        QMutexLocker lock(&m_mutex);
        Slot& s = m_slots[slot];
        if (!s.clock.isValid())
            s.clock.start();
        s.delivered += block.size();
    }
    int PlayBacklog(quint64 slot) override
    {
        QMutexLocker lock(&m_mutex);
        const Slot& s = m_slots[slot];
        if (!s.clock.isValid())
            return 0;
        return int(qMax<qint64>(0, s.delivered - s.clock.elapsed() * 8));
    }
    std::atomic<qint64> bytes{0};

private:
    struct Slot
    {
        QElapsedTimer clock;
        qint64 delivered = 0;
    };
    QMutex m_mutex;
    QHash<quint64, Slot> m_slots;
};

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_PlayingVoiceFiles(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("ZEDI_MAP_DIR", QFile::encodeName(dir.path() + "/maps"));
    VoiceFilePaths::SetProgramDirectory(dir.path());
    QDir().mkpath(dir.path() + "/voices");
    QFile f(dir.path() + "/voices/v.alaw");
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(8000 * 10, char(0xD5)));
    f.close();
    const int players = int(state.range(0));
    for (auto _ : state) {
        CountingOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        for (int i = 1; i <= players; ++i) {
            processor.QueueStart(quint64(i), "v.alaw", false, 0);
            processor.QueueContinue(quint64(i), "v.alaw", false);
        }
        QThread::msleep(200); // every command taken
        const double cpu0 = CpuSeconds();
        const qint64 bytes0 = owner.bytes;
        QThread::msleep(2000);
        const double cpu = CpuSeconds() - cpu0;
        const double playedSeconds = double(owner.bytes - bytes0) / 8000.0;
        processor.Stop();
        state.counters["cpu_us_per_player_second"] = playedSeconds > 0 ? cpu * 1e6 / playedSeconds : 0;
        state.counters["players_per_core"] = cpu > 0 ? playedSeconds / cpu : 0;
        state.counters["realtime_ratio"] = playedSeconds / (2.0 * players);
    }
}
BENCHMARK(BM_PlayingVoiceFiles)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
