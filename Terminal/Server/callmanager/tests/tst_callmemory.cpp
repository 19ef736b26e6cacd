// Many calls held for a minute with their audio running both ways through the SIP engine,
// the RTP engine and the real mixer thread: more work than one main thread serves on a
// small host. The media queues are bounded, so the memory must stay flat.
#include "callmanager/engine/slotcmd.h"
#include "testsupport/timeoutscale.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotsignallinginterface.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxcontext.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipmediaengine.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/mediaports.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace EngineNamespace;

namespace {

constexpr int Calls = 600;
constexpr int HoldSeconds = 60;
constexpr int LongestHoldSeconds = 180;
// The memory is judged over the last seconds of the hold.
constexpr int JudgedSeconds = 45;
constexpr double PeakRiseMB = 48.0;
constexpr double HalvesRiseMB = 16.0;

// Keeps only what the set-up needs; everything else is dropped at once, so the queue itself
// does not grow with the run.
class SetUpQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        if (message->Type() == SlotMSG::Incoming || message->Type() == SlotMSG::RTPMustBeUp)
            kept.emplace_back(message);
        else
            delete message;
        return true;
    }
    std::vector<std::unique_ptr<SlotMSG>> kept;
};

class DroppingQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        delete message;
        return true;
    }
};

// Waits until done() holds, checking it after each event: a call's set-up takes several round
// trips of messages, and polling every 10 ms (QTest::qWaitFor) adds that much to each of them.
template <class Done>
bool WaitForEvents(Done done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick; // wakes the wait when no event comes, so that the deadline is seen
    tick.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double ResidentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The resident size over the last JudgedSeconds samples, against the sample before them.
struct MemoryTrend
{
    double atStart = 0;
    double peak = 0;
    double firstHalf = 0;
    double secondHalf = 0;
    bool flat() const { return peak - atStart <= PeakRiseMB && secondHalf - firstHalf <= HalvesRiseMB; }
};

MemoryTrend Judge(const QVector<double>& samples)
{
    MemoryTrend trend;
    const int start = samples.size() - JudgedSeconds;
    if (start < 1)
        return trend;
    trend.atStart = samples.at(start - 1);
    trend.peak = *std::max_element(samples.begin() + start, samples.end());
    const int half = start + JudgedSeconds / 2;
    for (int i = start; i < samples.size(); ++i)
        (i < half ? trend.firstHalf : trend.secondHalf) += samples.at(i);
    trend.firstHalf /= double(half - start);
    trend.secondHalf /= double(samples.size() - half);
    return trend;
}

} // namespace

class TestCallMemory : public QObject
{
    Q_OBJECT

private slots:
    void manyCallsKeepTheMemoryFlat();
};

void TestCallMemory::manyCallsKeepTheMemoryFlat()
{
    // Two sockets for each of 2 x 600 RTP streams, besides the SIP stack's own.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t needed = 4 * Calls + 512;
    if (files.rlim_cur < needed) {
        files.rlim_cur = std::min<rlim_t>(needed, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < needed)
            QSKIP(qPrintable(QStringLiteral("%1 descriptors needed, the host allows %2").arg(needed).arg(files.rlim_cur)));
    }

    // The media ports of the two SIP points below, held for this run alone.
    const int span = 2 * Calls + 10;
    const MediaPortBlock mediaPorts(2 * span + 3);
    if (!mediaPorts.IsValid())
        QSKIP("no block of media ports for this test is free (other tests hold them)");
    const int base = mediaPorts.First();

    ContextMixerNamespace::CContextMixer mixer;
    mixer.start(QThread::TimeCriticalPriority);
    SetUpQueue sipQueue;
    DroppingQueue rtpQueue;
    CSIPMediaEngine sip(nullptr, &sipQueue, nullptr);
    CRTPMediaEngine rtp(mixer.SlotInterface(), &rtpQueue, nullptr);
    SlotCMDCounter counter;

    // Two SIP points of one engine; calls from A to B, answered by B at once.
    auto point = [](quint16 port, int first, int span) {
        return QStringList{"Type=udp", QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port), "MediaAddress=127.0.0.1",
                           QStringLiteral("MediaPorts=%1-%2").arg(first).arg(first + span)};
    };
    const quint16 portB = FreeUdpPort();
    sip.RegisterSignallingPoint("SIP.A", point(FreeUdpPort(), base, span), 0);
    sip.RegisterSignallingPoint("SIP.B", point(portB, base + span + 2, span), 0);

    std::vector<quint64> callSlots;
    std::vector<CCustomMediaSlot*> streams;
    size_t seen = 0;
    QElapsedTimer setUpClock;
    setUpClock.start();
    for (int call = 0; call < Calls; ++call) {
        SlotCMDCreate create(counter, 3);
        sip.MakeSlotCMD(&create);
        CCustomMediaSlot* a = create.createdSlot;
        QVERIFY(a);
        SlotCMDActivate activate(counter, a->SlotId(), "SIP.A", true, "100",
                                 QStringLiteral("sip:200@127.0.0.1:%1").arg(portB), 0, nullptr, nullptr, 1, 2);
        sip.MakeSlotCMD(&activate);
        callSlots.push_back(a->SlotId());
        int up = 0;
        const bool placed = WaitForEvents(
            [&] {
                for (; seen < sipQueue.kept.size(); ++seen) {
                    SlotMSG* m = sipQueue.kept[seen].get();
                    if (m->Type() == SlotMSG::Incoming) {
                        callSlots.push_back(m->SlotId());
                        SlotCMDActivate answer(counter, m->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
                        sip.MakeSlotCMD(&answer);
                    } else if (m->Type() == SlotMSG::RTPMustBeUp) {
                        // The RTP stream of this side, as the channel manager starts it, fed by the mixer.
                        const auto* must = static_cast<const SlotRTPMustBeUpMSG*>(m);
                        SlotCMDCreate stream(counter, 1);
                        rtp.MakeSlotCMD(&stream);
                        SlotCMDActivate open(counter, stream.createdSlot->SlotId(), "calls", true,
                                             QStringLiteral("%1:%2").arg(must->srcAddress).arg(must->srcPort),
                                             QStringLiteral("%1:%2").arg(must->params.text).arg(must->dstPort),
                                             must->params.priority, nullptr, nullptr, 0, 0);
                        if (rtp.MakeSlotCMD(&open) == MediaDone)
                            streams.push_back(stream.createdSlot);
                        ++up;
                    }
                }
                return up == 2;
            },
            20000);
        QVERIFY2(placed, qPrintable(QStringLiteral("call %1 not set up").arg(call + 1)));
        sipQueue.kept.clear();
        seen = 0;
    }
    QCOMPARE(int(streams.size()), 2 * Calls);
    const qint64 setUpMs = setUpClock.elapsed();
    // Every stream hears the mixer's frames from now on: 50 packets a second each way.
    for (CCustomMediaSlot* stream : streams) {
        auto* context = new CMuxContext(nullptr, stream, 2, 1, ContextMixerNamespace::MixAddRtlSlot, 2);
        auto* command = new QByteArray(1, char(ContextMixerNamespace::MixAddRtlSlot));
        // A full queue refuses and leaves both with the caller: offer again once the mixer has
        // worked some of it off. The streams' received audio fills each freed place at once,
        // so the offer is repeated without pause for a moment before the events get their turn.
        QDeadlineTimer deadline(30000);
        bool taken = false;
        while (!taken && !deadline.hasExpired()) {
            QElapsedTimer burst;
            burst.start();
            while (!(taken = mixer.ContextInterface()->PutContext(context, command)) && burst.elapsed() < 50)
                QThread::yieldCurrentThread();
            if (!taken)
                QCoreApplication::processEvents();
        }
        if (!taken) {
            delete context;
            delete command;
        }
        QVERIFY2(taken, "the mixer's queue stays full");
    }

    // The first seconds fill the bounded queues and the allocator's pools; from then on the
    // memory may wander but not climb. The calls are held for at least a minute of the clock,
    // sampled once a second by a thread of its own: the main thread is meant to be overloaded
    // here, and a sample that waits for its event loop would stretch the minute with the load of
    // the host. The same load slows the filling (on a shared host it took 40 s instead of 15), so
    // the hold goes on while the last JudgedSeconds still climb: bounded memory levels off, a leak
    // climbs until the longest hold and fails.
    QVector<double> samples;
    std::atomic<bool> sampled{false};
    std::thread sampler([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int second = 1; second <= LongestHoldSeconds; ++second) {
            std::this_thread::sleep_until(start + std::chrono::seconds(second));
            samples.append(ResidentMB());
            if (second >= HoldSeconds && Judge(samples).flat())
                break;
        }
        sampled = true;
    });
    const bool held = QTest::qWaitFor([&] { return sampled.load(); }, (LongestHoldSeconds + 60) * 1000);
    sampler.join();
    QVERIFY(held);
    const qint64 sent = qint64(mixer.TickCount());
    const MemoryTrend trend = Judge(samples);
    QStringList series;
    for (double mb : samples)
        series << QString::number(mb, 'f', 1);
    const QString figures = QStringLiteral("resident %1 MB after %2 s, peak %3 MB after; halves %4 / %5 MB; %6 mixer "
                                           "steps; %7 outgoing frames and %8 received packets dropped; calls set up in "
                                           "%9 s; resident MB each second: %10")
                                .arg(trend.atStart, 0, 'f', 1)
                                .arg(samples.size() - JudgedSeconds)
                                .arg(trend.peak, 0, 'f', 1)
                                .arg(trend.firstHalf, 0, 'f', 1)
                                .arg(trend.secondHalf, 0, 'f', 1)
                                .arg(sent)
                                .arg(CJRTPWrapper::DroppedBlocks())
                                .arg(CJRTPWrapper::DroppedDatagrams())
                                .arg(double(setUpMs) / 1000.0, 0, 'f', 1)
                                .arg(series.join(QLatin1Char(' ')));
    qInfo().noquote() << figures;

    for (CCustomMediaSlot* stream : streams) {
        SlotCMDDestroy destroy(counter, stream->SlotId());
        rtp.MakeSlotCMD(&destroy);
    }
    for (quint64 id : callSlots) {
        SlotCMDDestroy destroy(counter, id);
        sip.MakeSlotCMD(&destroy);
    }
    QTest::qWaitFor([&] { return sip.Wrapper()->CallCount() == 0; }, TestSupport::ScaledMs(10000));
    mixer.Stop();

    // Unbounded queues grew 3 MB a second under this load; a bounded run stays within a few.
    QVERIFY2(trend.peak - trend.atStart <= PeakRiseMB, qPrintable(figures));
    QVERIFY2(trend.secondHalf - trend.firstHalf <= HalvesRiseMB, qPrintable(figures));
}

ZEDI_TEST_GUILESS_MAIN(TestCallMemory)
#include "tst_callmemory.moc"
