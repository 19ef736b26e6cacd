#include "callmanager/engine/slotcmd.h"
#include "testsupport/timeoutscale.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxcontext.h"
#include "callmanager/mixer/muxmsgevent.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"
#include "callmanager/tests/slowslot.h"

#include <QScopeGuard>
#include <QtTest>
#include "testsupport/testmain.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <sys/resource.h>

#include "testsupport/cpuhog.h"
#include <memory>
#include <thread>

using namespace ContextMixerNamespace;
using namespace EngineNamespace;

namespace {

const QByteArray kSilenceFrame(64, char(0xD5));

QByteArray Pattern(int seed)
{
    QByteArray bytes(64, 0);
    for (int i = 0; i < 64; ++i)
        bytes[i] = char((seed * 31 + i) & 0x7F); // never the silence byte
    return bytes;
}

// Gets finished contexts on the mixer thread and posts them on, as the channel manager does.
class PostingOwner : public CMuxContextOwner
{
public:
    explicit PostingOwner(QObject* receiver) : m_receiver(receiver) {}
    void PostMuxFinished(CMuxContext* context, bool ok) override
    {
        doneThread = QThread::currentThread();
        QCoreApplication::postEvent(m_receiver, new CMuxMSGEvent(ok, context));
    }
    std::atomic<QThread*> doneThread{nullptr};

private:
    QObject* m_receiver;
};

class MuxReceiver : public QObject
{
public:
    struct Record
    {
        bool ok;
        quint32 sessionId;
        quint8 command;
        QThread* thread;
    };
    QList<Record> records;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != EngineNamespace::CEngineEventTypes::MuxDone()
            && e->type() != EngineNamespace::CEngineEventTypes::MuxFailed())
            return QObject::event(e);
        auto* mux = static_cast<CMuxMSGEvent*>(e);
        records.append({mux->Succeeded(), mux->Context()->sessionId, mux->Context()->command,
                        QThread::currentThread()});
        return true;
    }
};

// A slot that can hold the mixer thread inside its PutAudio.
// A slot whose every frame takes the mixer spinUs of work.
class SpinningSlot : public CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    MediaEngineError PutAudio(QByteArray* frame) override
    {
        // The dear frames first, then the steady work.
        // Only the mixer thread counts them down.
        const bool dear = dearFrames.load() > 0;
        if (dear)
            dearFrames.fetch_sub(1);
        const int us = dear ? dearUs.load() : spinUs.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
        while (std::chrono::steady_clock::now() < until) {
        }
        return CPlaceholderMediaSlot::PutAudio(frame);
    }
    std::atomic<int> spinUs{0};
    std::atomic<int> dearFrames{0};
    std::atomic<int> dearUs{0};
};

class GateSlot : public CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    MediaEngineError PutAudio(QByteArray* frame) override
    {
        if (block.load()) {
            entered.release();
            gate.acquire();
        }
        return CPlaceholderMediaSlot::PutAudio(frame);
    }
    std::atomic<bool> block{false};
    QSemaphore entered;
    QSemaphore gate;
};

struct Link
{
    CCustomMediaSlot* source;
    CCustomMediaSlot* destination;
    float gain;
};

// A mixer of short load windows, started, that keeps what it tells of its overload alarm.
struct AlarmedMixer
{
    AlarmedMixer()
    {
        mixer.SetLoadWindowMs(100);
        mixer.SetOverloadNotifier([this](bool overloaded, const QString& line) {
            QMutexLocker lock(&mutex);
            told.append({overloaded, line});
        });
        mixer.start(QThread::TimeCriticalPriority);
    }
    // Raised and cleared in turn, each raise's line containing raised, each clear's cleared.
    QString Told(int times, const QString& raised, const QString& cleared)
    {
        QMutexLocker lock(&mutex);
        if (told.size() != times)
            return QStringLiteral("told %1 times, not %2").arg(told.size()).arg(times);
        for (int i = 0; i < told.size(); ++i) {
            const QString& expected = i % 2 == 0 ? raised : cleared;
            if (told.at(i).first != (i % 2 == 0) || !told.at(i).second.contains(expected))
                return QStringLiteral("line %1 is not \"%2\": %3").arg(i).arg(expected, told.at(i).second);
        }
        return QString();
    }
    CContextMixer mixer;
    QMutex mutex;
    QList<QPair<bool, QString>> told;
};

QList<QByteArray> Without(const QList<QByteArray>& frames, const QByteArray& unwanted)
{
    QList<QByteArray> kept;
    for (const QByteArray& f : frames) {
        if (f != unwanted)
            kept.append(f);
    }
    return kept;
}

} // namespace

class TestContextMixer : public QObject
{
    Q_OBJECT

private:
    MuxReceiver m_receiver;
    PostingOwner m_owner{&m_receiver};
    quint32 m_session = 0;

    bool Post(CContextMixer& mixer, int command, CCustomMediaSlot* slot, quint8 mode,
              const QVector<Link>& links = {})
    {
        auto* context = new CMuxContext(&m_owner, slot, mode, ++m_session, quint8(command), mode);
        for (const Link& l : links)
            context->AddConnection(l.source, l.destination, l.gain);
        auto* bytes = new QByteArray(1, char(command));
        if (mixer.ContextInterface()->PutContext(context, bytes))
            return true;
        delete context;
        delete bytes;
        return false;
    }

    // Posts and waits for the completion event.
    bool Apply(CContextMixer& mixer, int command, CCustomMediaSlot* slot, quint8 mode,
               const QVector<Link>& links = {})
    {
        const int before = m_receiver.records.size();
        if (!Post(mixer, command, slot, mode, links))
            return false;
        if (!QTest::qWaitFor([&] { return m_receiver.records.size() > before; }, 5000))
            return false;
        return m_receiver.records.last().ok;
    }

    static CPlaceholderMediaSlot* NewSlot(CPlaceholderMediaEngine& engine)
    {
        auto* slot = new CPlaceholderMediaSlot(&engine);
        engine.AddSlot(slot);
        return slot;
    }

    // CostSlots slots the mixer feeds, each working spinUs a frame; none if the mixer did not take them.
    std::vector<SpinningSlot*> AddSpinningSlots(CContextMixer& mixer, CPlaceholderMediaEngine& engine, int spinUs)
    {
        std::vector<SpinningSlot*> fed;
        for (int i = 0; i < CContextMixer::CostSlots; ++i) {
            auto* slot = new SpinningSlot(&engine);
            slot->spinUs = spinUs;
            engine.AddSlot(slot);
            if (!Apply(mixer, MixAddRtlSlot, slot, 2))
                return {};
            fed.push_back(slot);
        }
        return fed;
    }

    // Waits until the mixer has closed the given number of load windows more: its own time,
    // however long a loaded host takes for them.
    static bool WaitWindows(const CContextMixer& mixer, int windows)
    {
        const int until = mixer.WindowsClosed() + windows;
        return QTest::qWaitFor([&] { return mixer.WindowsClosed() >= until; }, TestSupport::ScaledMs(windows * 1000));
    }

    // Whether TakeAdmission(sessions) answered `admits` at every look until the given number of
    // load windows more had closed; eachWindow runs as each of them closes.
    static bool AnswersThrough(const CContextMixer& mixer, int sessions, bool admits, int windows,
                               const std::function<void()>& eachWindow = {})
    {
        bool held = true;
        for (int w = 0; w < windows && held; ++w) {
            const int until = mixer.WindowsClosed() + 1;
            // Whether the windows closed is asked again below.
            (void)QTest::qWaitFor(
                [&] {
                    held = held && mixer.TakeAdmission(sessions) == admits;
                    return !held || mixer.WindowsClosed() >= until;
                },
                TestSupport::ScaledMs(2000));
            held = held && mixer.WindowsClosed() >= until;
            if (eachWindow)
                eachWindow();
        }
        return held;
    }

private slots:
    void init() { m_receiver.records.clear(); }

    void audioFromAnotherThreadReachesTheDestinationFrameByFrame()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));

        QList<QByteArray> sent;
        for (int i = 0; i < 5; ++i)
            sent.append(Pattern(i));
        std::thread worker([&] {
            for (const QByteArray& block : sent)
                a->HandAudioToMixer(new QByteArray(block));
        });
        worker.join();

        QTRY_VERIFY_WITH_TIMEOUT(Without(b->Frames(), kSilenceFrame).size() >= 5, TestSupport::ScaledMs(5000));
        QCOMPARE(Without(b->Frames(), kSilenceFrame), sent);
        for (const QByteArray& frame : b->Frames())
            QCOMPARE(frame.size(), 64);
    }

    void oneFramePerTickAndSilenceWhereNothingIsConnected()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* quiet = NewSlot(engine);
        auto* output = NewSlot(engine);
        auto* listener = NewSlot(engine);
        QVERIFY(Apply(mixer, MixAddRtlSlot, output, 2));
        QVERIFY(Apply(mixer, MixConnect, quiet, 0, {{quiet, listener, 0.0f}}));
        QTRY_VERIFY(output->FrameCount() > 0 && listener->FrameCount() > 0);

        const int outputBefore = output->FrameCount();
        const int listenerBefore = listener->FrameCount();
        QElapsedTimer window;
        window.start();
        QTest::qWait(400);
        const qint64 elapsed = window.elapsed();
        const int outputFrames = output->FrameCount() - outputBefore;
        const int listenerFrames = listener->FrameCount() - listenerBefore;

        // 8 ms per step; generous for a loaded machine, but never more than one per 7 ms.
        const int most = int(elapsed / 7) + 2;
        const int least = int(elapsed / 16);
        QVERIFY2(outputFrames >= least && outputFrames <= most, qPrintable(QString::number(outputFrames)));
        QVERIFY2(listenerFrames >= least && listenerFrames <= most, qPrintable(QString::number(listenerFrames)));
        QVERIFY(qAbs(outputFrames - listenerFrames) <= 2);
        QVERIFY(Without(output->Frames(), kSilenceFrame).isEmpty());
        QVERIFY(Without(listener->Frames(), kSilenceFrame).isEmpty());
        QCOMPARE(quiet->FrameCount(), 0);
    }

    // The steps follow an absolute 8 ms schedule: over seconds the count of frames matches the
    // elapsed time, on a quiet host and with every core busy (late steps are made up).
    void clockKeepsItsRateOnAQuietAndABusyHost_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("quiet") << false;
        QTest::newRow("every core busy") << true;
    }
    void clockKeepsItsRateOnAQuietAndABusyHost()
    {
        QFETCH(bool, busy);
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* output = NewSlot(engine);
        QVERIFY(Apply(mixer, MixAddRtlSlot, output, 2));
        QTRY_VERIFY(output->FrameCount() > 0);

        std::unique_ptr<CpuHog> hog;
        if (busy)
            hog = std::make_unique<CpuHog>(std::chrono::seconds(20));
        // The test's own thread may be held up between reading the count and the clock (it
        // has no real-time policy): each reading is bracketed by the clock on both sides.
        QElapsedTimer clock;
        clock.start();
        const qint64 startEarly = clock.elapsed();
        const int framesBefore = output->FrameCount();
        const qint64 skippedBefore = mixer.SkippedTicks();
        const qint64 startLate = clock.elapsed();
        QTest::qWait(5000);
        const qint64 endEarly = clock.elapsed();
        const int frames = output->FrameCount() - framesBefore;
        const qint64 skipped = mixer.SkippedTicks() - skippedBefore;
        const qint64 endLate = clock.elapsed();
        hog.reset();
        // Frames lost to a stall beyond the catch-up are counted as skipped steps.
        const qint64 fewest = (endEarly - startLate) / CContextMixer::TickMs - 3;
        const qint64 most = (endLate - startEarly) / CContextMixer::TickMs + 3;
        QVERIFY2(frames + skipped >= fewest && frames + skipped <= most,
                 qPrintable(QStringLiteral("%1 frames + %2 skipped in %3 to %4 ms")
                                .arg(frames)
                                .arg(skipped)
                                .arg(endEarly - startLate)
                                .arg(endLate - startEarly)));
    }

    // Steps that do not fit their time: after a few windows of it the alarm is raised and new
    // sessions are not admitted; the steps given up reach the slot as time without frames;
    // once the steps fit again the alarm is cleared. There and back twice. One late step
    // raises nothing.
    void sustainedOverloadRaisesAndClearsTheAlarm()
    {
        AlarmedMixer alarmed;
        CContextMixer& mixer = alarmed.mixer;
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* output = new SlowSlot(&engine);
        engine.AddSlot(output);
        QVERIFY(Apply(mixer, MixAddRtlSlot, output, 2));
        QTRY_VERIFY(output->FrameCount() > 0);
        QVERIFY(!mixer.Overloaded());
        QVERIFY(mixer.AdmitsSessions());
        QVERIFY(mixer.TakeAdmission(0));

        // One step of 40 ms: late, made up, no alarm.
        output->delayMs = 40;
        output->slowFrames = 1;
        QTRY_COMPARE(output->slowFrames.load(), 0);
        QVERIFY(WaitWindows(mixer, 8));
        QCOMPARE(mixer.OverloadAlarms(), 0);
        QVERIFY(mixer.AdmitsSessions());

        output->delayMs = 12;
        for (int round = 1; round <= 2; ++round) {
            const qint64 skippedBefore = mixer.SkippedTicks();
            const qint64 missedBefore = output->missed.load();
            output->slowFrames = -1;
            QTRY_VERIFY_WITH_TIMEOUT(mixer.Overloaded(), TestSupport::ScaledMs(10000));
            QVERIFY(!mixer.AdmitsSessions());
            QVERIFY(!mixer.TakeAdmission(0));
            QVERIFY(mixer.LoadPercent() >= CContextMixer::OverloadPercent);
            QTRY_VERIFY_WITH_TIMEOUT(mixer.SkippedTicks() > skippedBefore, TestSupport::ScaledMs(10000));
            output->slowFrames = 0;
            QTRY_VERIFY_WITH_TIMEOUT(!mixer.Overloaded(), TestSupport::ScaledMs(10000));
            QTRY_VERIFY(mixer.AdmitsSessions());
            QVERIFY(mixer.TakeAdmission(0));
            QCOMPARE(mixer.OverloadAlarms(), round);
            QCOMPARE(output->missed.load() - missedBefore, (mixer.SkippedTicks() - skippedBefore) * 64);
        }
        const QString told = alarmed.Told(4, QStringLiteral("ALARM: out of resources: mixer overloaded ("),
                                          QStringLiteral("ALARM CLEARED: mixer no longer overloaded ("));
        QVERIFY2(told.isEmpty(), qPrintable(told));
    }

    // Audio that reaches the mixer late and is cut loses audio of an admitted call, however
    // light the mixer's own work: with audio fed to enough slots, one burst on a tenth of the
    // connections stops admission for a while and raises nothing; audio cut window after window
    // raises the alarm; once nothing is cut both clear. There and back twice. A burst on fewer
    // than a tenth of the connections that carry audio (one far end's network) stops nothing;
    // silent connections beside them change nothing. With a few calls (a position with an
    // alarm), or many slots fed only silence, one burst stops nothing, but audio they keep
    // losing still raises the alarm: it is never lost untold.
    void lateAudioCutStopsAdmissionAndRaisesTheAlarm()
    {
        AlarmedMixer alarmed;
        CContextMixer& mixer = alarmed.mixer;
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        auto* c = NewSlot(engine);
        auto* d = NewSlot(engine);
        auto* hold = new GateSlot(&engine);
        engine.AddSlot(hold);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QVERIFY(Apply(mixer, MixConnect, c, 0, {{c, d, 0.0f}}));
        QVERIFY(Apply(mixer, MixAddRtlSlot, hold, 2));
        QTRY_VERIFY(b->FrameCount() > 0);
        QVERIFY(mixer.TakeAdmission(0));

        // More than a connection holds, even beside the steps a held-up mixer makes up, in one
        // go: what does not fit is cut. A held-up host's receiving threads, which run above the
        // mixer, hand the audio of every stream before the mixer takes any; this thread runs
        // below it, where the mixer takes each burst as it comes and a window may close between
        // two of them (on one core it nearly always did). So the mixer is held in a step while
        // the bursts are handed, and takes them in one round, in one window.
        const QByteArray burst(2 * CMixerCore::BufferLimit + (CContextMixer::MaxCatchUpTicks + 1) * CMixerCore::FrameSize,
                               char(0x55));
        const auto cutOnce = [&](const QList<CCustomMediaSlot*>& sources) {
            const qint64 cutBefore = mixer.TrimmedBytes();
            hold->block = true;
            const bool held = hold->entered.tryAcquire(1, TestSupport::ScaledMs(5000));
            for (CCustomMediaSlot* source : sources)
                source->HandAudioToMixer(new QByteArray(burst));
            hold->block = false;
            hold->gate.release();
            return held && QTest::qWaitFor([&] { return mixer.TrimmedBytes() > cutBefore; }, TestSupport::ScaledMs(5000));
        };
        // Sources that deliver late and in bursts, faster than the steps take them, until the
        // alarm is raised; then nothing is cut and it clears.
        int rounds = 0;
        const auto lateUntilTheAlarm = [&](bool refuses) {
            std::atomic<bool> feeding{true};
            std::thread feeder([&] {
                while (feeding.load()) {
                    a->HandAudioToMixer(new QByteArray(burst));
                    c->HandAudioToMixer(new QByteArray(burst));
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            const qint64 cutBefore = mixer.TrimmedBytes();
            const bool raised = QTest::qWaitFor([&] { return mixer.Overloaded(); }, TestSupport::ScaledMs(10000));
            // Given a window more to refuse, if it does.
            const bool refused = QTest::qWaitFor([&] { return !mixer.AdmitsSessions() && !mixer.TakeAdmission(0); },
                                                 refuses ? TestSupport::ScaledMs(5000) : 300);
            feeding = false;
            feeder.join();
            QVERIFY(raised);
            QCOMPARE(refused, refuses);
            QVERIFY(mixer.TrimmedBytes() > cutBefore);
            // The mixer's own work is far from its bound: the cut alone raised the alarm.
            QVERIFY2(mixer.LoadPercent() < CContextMixer::ClearPercent, qPrintable(QString::number(mixer.LoadPercent())));
            QTRY_VERIFY_WITH_TIMEOUT(!mixer.Overloaded(), TestSupport::ScaledMs(10000));
            QTRY_VERIFY(mixer.AdmitsSessions());
            QVERIFY(mixer.TakeAdmission(0));
            QCOMPARE(mixer.LossWindows(), 0);
            QCOMPARE(mixer.OverloadAlarms(), ++rounds);
        };
        // A burst cut from the calls is counted, stops nothing, and is forgotten.
        const auto burstStopsNothing = [&] {
            QVERIFY(cutOnce({a, c}));
            QTRY_VERIFY_WITH_TIMEOUT(mixer.LossWindows() > 0, TestSupport::ScaledMs(5000));
            QVERIFY(WaitWindows(mixer, 2));
            QVERIFY(mixer.AdmitsSessions());
            QVERIFY(mixer.TakeAdmission(0));
            QTRY_COMPARE_WITH_TIMEOUT(mixer.LossWindows(), 0, TestSupport::ScaledMs(5000));
            QCOMPARE(mixer.OverloadAlarms(), 0);
        };
        // Two calls.
        burstStopsNothing();
        if (QTest::currentTestFailed())
            return;
        // 18 more slots fed, but only silence (no audio reaches them): the same.
        QVector<Link> quiet;
        for (int i = 2; i < CContextMixer::LossSlots; ++i)
            quiet.append({NewSlot(engine), NewSlot(engine), 0.0f});
        for (const Link& l : qAsConst(quiet))
            QVERIFY(Apply(mixer, MixConnect, l.source, 0, {l}));
        burstStopsNothing();
        if (QTest::currentTestFailed())
            return;

        // Now they carry audio: 20 slots fed audio, 20 connections. A little at a time, less
        // than the steps take, so that none of it is ever cut.
        std::atomic<bool> talking{true};
        std::thread talkers([&] {
            const QByteArray block(CMixerCore::FrameSize / 2, char(0x55));
            while (talking.load()) {
                for (const Link& l : qAsConst(quiet))
                    l.source->HandAudioToMixer(new QByteArray(block));
                a->HandAudioToMixer(new QByteArray(block));
                c->HandAudioToMixer(new QByteArray(block));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const auto stopTalking = qScopeGuard([&] {
            talking = false;
            talkers.join();
        });
        QVERIFY(cutOnce({a}));
        QVERIFY(WaitWindows(mixer, 3));
        QVERIFY(mixer.AdmitsSessions());
        QCOMPARE(mixer.LossWindows(), 0);
        // Twice as many silent connections beside them (idle radios, recorders of quiet
        // channels): a tenth is of those that carry audio.
        QVector<Link> idle;
        for (int i = 0; i < 2 * CContextMixer::LossSlots; ++i)
            idle.append({NewSlot(engine), NewSlot(engine), 0.0f});
        for (const Link& l : qAsConst(idle))
            QVERIFY(Apply(mixer, MixConnect, l.source, 0, {l}));
        // The same burst on a tenth of them.
        QVERIFY(cutOnce({a, c}));
        QTRY_VERIFY_WITH_TIMEOUT(!mixer.AdmitsSessions(), TestSupport::ScaledMs(5000));
        QVERIFY(!mixer.TakeAdmission(0));
        QTRY_VERIFY_WITH_TIMEOUT(mixer.AdmitsSessions(), TestSupport::ScaledMs(10000));
        QCOMPARE(mixer.OverloadAlarms(), 0);
        QVERIFY(!mixer.Overloaded());
        for (int round = 1; round <= 2; ++round) {
            lateUntilTheAlarm(true);
            if (QTest::currentTestFailed())
                return;
        }
        QString told = alarmed.Told(4, QStringLiteral(" ms of late audio cut and 0 audio blocks refused so far); new sessions are refused"),
                                    QStringLiteral("ALARM CLEARED: mixer no longer overloaded ("));
        QVERIFY2(told.isEmpty(), qPrintable(told));
        // Back to two calls (and the silent connections): audio they keep losing is told all the
        // same, and a new call (an alarm's) still goes.
        for (const Link& l : qAsConst(quiet))
            QVERIFY(Apply(mixer, MixDropSlot, l.source, 0));
        for (int round = 1; round <= 2; ++round) {
            lateUntilTheAlarm(false);
            if (QTest::currentTestFailed())
                return;
        }
        told = alarmed.Told(8, QStringLiteral(" ms of late audio cut and "), QStringLiteral("ALARM CLEARED: mixer no longer overloaded ("));
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QMutexLocker lock(&alarmed.mutex);
        QVERIFY2(alarmed.told.at(6).second.endsWith("new sessions are still admitted: the calls' audio reaches the mixer late"),
                 qPrintable(alarmed.told.at(6).second));
    }

    // The room for new sessions beside those there are: what the work per session says still
    // fits under the admission bound once every session carries audio; none at or past it; no
    // bound of its own while the cost is unknown.
    void admissionRoom_data()
    {
        QTest::addColumn<double>("perSession");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("room");
        QTest::newRow("cost unknown") << 0.0 << 1000 << -1;
        QTest::newRow("no session yet") << 0.1 << 0 << 500;
        QTest::newRow("room for 100") << 0.1 << 400 << 100;
        QTest::newRow("one more fits") << 0.1 << 499 << 1;
        QTest::newRow("at the bound") << 0.1 << 500 << 0;
        QTest::newRow("past the bound") << 0.2 << 400 << 0;
        // Many sessions, each just under a cost that fills the bound: no rounding admits one more.
        QTest::newRow("a third each, one more fits") << 1.0 / 3 << 149 << 1;
        QTest::newRow("a third each, at the bound") << 1.0 / 3 << 150 << 0;
        QTest::newRow("just under a half each, one more fits") << 0.4999999 << 99 << 1;
        QTest::newRow("just under a half each, at the bound") << 0.4999999 << 100 << 0;
        // A cost let go for hours is tiny, never unknown: the room is large, not unlimited.
        QTest::newRow("a cost nearly gone") << 1e-12 << 1000 << 1000000;
    }
    void admissionRoom()
    {
        QFETCH(double, perSession);
        QFETCH(int, sessions);
        QFETCH(int, room);
        QCOMPARE(CContextMixer::AdmissionRoom(perSession, sessions), room);
    }

    // Admission judges the sessions there are by what each will cost once it carries audio, not
    // by the load alone: at a fifth of the step time for CostSlots fed slots, a few sessions
    // more are admitted and many more are not, while the load is far under the bound. When the
    // work falls the cost is let go slowly, a tenth a window at most, and admission is back
    // within the windows that takes, however little work is left (under 1 % of the step the
    // load reads 0 %, and the cost falls all the same). When the work rises again it counts at
    // once. Twice.
    void admissionCountsWhatTheSessionsThereWillCost_data()
    {
        QTest::addColumn<int>("afterUs");
        QTest::addColumn<int>("many");
        // 8 us a frame and slot: 2 % of the step time, 0.1 % a session; the 100 sessions fit
        // once the cost has fallen to 0.5 %.
        QTest::newRow("work falls to 2 % of the step") << 8 << CContextMixer::CostSlots * 5;
        // 4 us: about 1 % of the step, where a whole percent reads 0 or 1 window by window.
        QTest::newRow("work falls to about 1 % of the step") << 4 << CContextMixer::CostSlots * 8;
        // Only the steps of silent slots.
        QTest::newRow("work falls under 1 % of the step") << 0 << CContextMixer::CostSlots * 20;
    }
    void admissionCountsWhatTheSessionsThereWillCost()
    {
        QFETCH(int, afterUs);
        QFETCH(int, many);
        CContextMixer mixer;
        mixer.SetLoadWindowMs(100);
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        const std::vector<SpinningSlot*> fed = AddSpinningSlots(mixer, engine, 0);
        QVERIFY(!fed.empty());
        // The cost at which the many sessions fit; the cost falls to a quarter of it within
        // the windows allowed, a tenth a window, so that the work left may cost up to the rest.
        const double fits = double(CContextMixer::AdmitPercent) / (many + 1);
        const double keep = 1.0 - CContextMixer::CostDecayPercent / 100.0;
        for (int round = 1; round <= 2; ++round) {
            // 80 us a frame and slot: 20 % of the step time, 1 % a session.
            for (SpinningSlot* slot : fed)
                slot->spinUs = 80;
            QTRY_VERIFY_WITH_TIMEOUT(mixer.SessionCostPercent() > 0.8, TestSupport::ScaledMs(5000));
            // Judged over its full count of windows: before, the cost follows each window both
            // ways (a first window of the dear work alone read 0.9 %, the next of the light work
            // 0.1 %), and only then is it let go a tenth a window.
            QVERIFY(WaitWindows(mixer, CContextMixer::CostWindows));
            QVERIFY(mixer.SessionCostPercent() > 0.8);
            QVERIFY(!mixer.TakeAdmission(many));
            QVERIFY(mixer.TakeAdmission(CContextMixer::CostSlots));
            QVERIFY(mixer.AdmitsSessions());
            QVERIFY(mixer.AdmissionLoadPercent() < CContextMixer::AdmitPercent);
            const int windowsBefore = mixer.WindowsClosed();
            const double cost = mixer.SessionCostPercent();
            for (SpinningSlot* slot : fed)
                slot->spinUs = afterUs;
            const int allowed = int(std::ceil(std::log(fits / 4 / cost) / std::log(keep))) + 3;

            // A few windows later most of the cost is still counted: a tenth a window at most
            // is let go.
            QVERIFY(WaitWindows(mixer, 2));
            const double later = mixer.SessionCostPercent();
            const int windowsLater = mixer.WindowsClosed() - windowsBefore;
            QVERIFY2(later >= cost * std::pow(keep, windowsLater) - 1e-9,
                     qPrintable(QStringLiteral("%1 after %2, %3 windows later").arg(later).arg(cost).arg(windowsLater)));
            // The cost is let go over the mixer's own windows: a loaded host takes longer.
            QVERIFY(QTest::qWaitFor([&] { return mixer.TakeAdmission(many) || mixer.WindowsClosed() >= windowsBefore + allowed; },
                                    TestSupport::ScaledMs(allowed * 1000)));
            QVERIFY2(mixer.TakeAdmission(many),
                     qPrintable(QStringLiteral("%1 % a session after %2 windows (%3 % at first), %4 % of the step used")
                                    .arg(mixer.SessionCostPercent())
                                    .arg(mixer.WindowsClosed() - windowsBefore)
                                    .arg(cost)
                                    .arg(mixer.LoadPercent())));
        }
    }

    // One dear window (a spell of other work on the host, a burst of set-ups) is no cost the
    // sessions keep: at a tenth of a percent a session, 200 sessions fit (a fifth of the step
    // time) before, during and after a window with a few steps five times as dear as the rest,
    // which alone reads a percent a session. The same work lasting window after window counts
    // and refuses them, and once it is gone they are admitted again. Twice.
    void oneDearWindowRefusesNoSessionsALastingOneDoes()
    {
        CContextMixer mixer;
        mixer.SetLoadWindowMs(400);
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        // 8 us a frame and slot: 2 % of the step time, 0.1 % a session.
        const std::vector<SpinningSlot*> fed = AddSpinningSlots(mixer, engine, 8);
        QVERIFY(!fed.empty());
        const int many = 200;
        QTRY_VERIFY_WITH_TIMEOUT(mixer.SessionCostPercent() > 0, TestSupport::ScaledMs(5000));
        QVERIFY(WaitWindows(mixer, CContextMixer::CostWindows));
        for (int round = 1; round <= 2; ++round) {
            QVERIFY2(AnswersThrough(mixer, many, true, 2), qPrintable(QString::number(mixer.SessionCostPercent())));

            // Four steps of 20 ms of work each (past the step time, made up after), just after a
            // window closed: 80 ms of a 400 ms window.
            QVERIFY(WaitWindows(mixer, 1));
            for (SpinningSlot* slot : fed) {
                slot->dearUs = 1000;
                slot->dearFrames = 4;
            }
            QTRY_VERIFY(std::all_of(fed.begin(), fed.end(), [](SpinningSlot* s) { return s->dearFrames.load() == 0; }));
            QVERIFY2(AnswersThrough(mixer, many, true, CContextMixer::CostWindows + 1),
                     qPrintable(QStringLiteral("%1 % a session, %2 % of the step used")
                                    .arg(mixer.SessionCostPercent())
                                    .arg(mixer.LoadPercent())));
            QCOMPARE(mixer.OverloadAlarms(), 0);

            // 40 us a frame and slot for good: 10 % of the step time, half a percent a session.
            for (SpinningSlot* slot : fed)
                slot->spinUs = 40;
            QTRY_VERIFY_WITH_TIMEOUT(!mixer.TakeAdmission(many), TestSupport::ScaledMs(CContextMixer::CostWindows * 2000));
            QVERIFY(mixer.TakeAdmission(CContextMixer::CostSlots));
            QVERIFY(mixer.AdmitsSessions());
            for (SpinningSlot* slot : fed)
                slot->spinUs = 8;
            QTRY_VERIFY_WITH_TIMEOUT(mixer.TakeAdmission(many), TestSupport::ScaledMs(20 * 2000));
        }
    }

    // Work that is dear every other window (half a percent a session, a tenth between) is a cost
    // that lasts: 200 sessions (a fifth of the step time on average) are refused window after
    // window while it goes on, and admitted again once it is gone. When fewer slots are fed than
    // the cost is judged by, the cost is forgotten; work that comes back with them counts from
    // their first window, and the first frames of a new stream alone refuse nothing past it.
    void costOfAlternatingAndReturningLoad()
    {
        CContextMixer mixer;
        mixer.SetLoadWindowMs(400);
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        const std::vector<SpinningSlot*> fed = AddSpinningSlots(mixer, engine, 8);
        QVERIFY(!fed.empty());
        const int many = 200;
        const auto spin = [&](int us) {
            for (SpinningSlot* slot : fed)
                slot->spinUs = us;
        };
        const auto why = [&] {
            return QStringLiteral("%1 % a session, %2 % of the step used")
                .arg(mixer.SessionCostPercent())
                .arg(mixer.LoadPercent());
        };
        QTRY_VERIFY_WITH_TIMEOUT(mixer.SessionCostPercent() > 0, TestSupport::ScaledMs(5000));
        QTRY_VERIFY_WITH_TIMEOUT(mixer.TakeAdmission(many), TestSupport::ScaledMs(20 * 2000));

        // Dear every other window, from a window's close on.
        QVERIFY(WaitWindows(mixer, 1));
        spin(40);
        QTRY_VERIFY_WITH_TIMEOUT(!mixer.TakeAdmission(many), TestSupport::ScaledMs(CContextMixer::CostWindows * 2000));
        bool dear = true;
        QVERIFY2(AnswersThrough(mixer, many, false, 4 * CContextMixer::CostWindows, [&] { spin((dear = !dear) ? 40 : 8); }), qPrintable(why()));
        spin(8);
        QTRY_VERIFY_WITH_TIMEOUT(mixer.TakeAdmission(many), TestSupport::ScaledMs(20 * 2000));

        SpinningSlot* last = fed.back();
        const auto forget = [&] {
            QVERIFY(Apply(mixer, MixDropSlot, last, 2));
            QTRY_COMPARE_WITH_TIMEOUT(mixer.SessionCostPercent(), 0.0, TestSupport::ScaledMs(3 * 2000));
        };
        // Dear work comes back with the slot: refused from the first window on.
        forget();
        spin(40);
        QVERIFY(Apply(mixer, MixAddRtlSlot, last, 2));
        QTRY_VERIFY_WITH_TIMEOUT(mixer.SessionCostPercent() > 0, TestSupport::ScaledMs(3 * 2000));
        QVERIFY2(AnswersThrough(mixer, many, false, CContextMixer::CostWindows + 1), qPrintable(why()));
        spin(8);
        QTRY_VERIFY_WITH_TIMEOUT(mixer.TakeAdmission(many), TestSupport::ScaledMs(20 * 2000));

        // The slot comes back with 80 ms of work in its first frames, just after a window closed:
        // a window later the cost is the steady one's.
        forget();
        QVERIFY(WaitWindows(mixer, 1));
        last->dearUs = 20000;
        last->dearFrames = 4;
        QVERIFY(Apply(mixer, MixAddRtlSlot, last, 2));
        QTRY_VERIFY(last->dearFrames.load() == 0);
        QTRY_VERIFY_WITH_TIMEOUT(mixer.SessionCostPercent() > 0, TestSupport::ScaledMs(3 * 2000));
        QVERIFY(WaitWindows(mixer, 1));
        QVERIFY2(AnswersThrough(mixer, many, true, CContextMixer::CostWindows + 1), qPrintable(why()));
        QCOMPARE(mixer.OverloadAlarms(), 0);
    }

    // An idle mixer sleeps until there is work instead of polling for its steps.
    void idleMixerSleeps()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        QTest::qWait(100);
        auto cpuMs = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        };
        const double cpuBefore = cpuMs();
        QElapsedTimer window;
        window.start();
        QThread::msleep(2000); // the test's own thread sleeps too
        const double share = (cpuMs() - cpuBefore) / double(window.elapsed());
        QVERIFY2(share < 0.03, qPrintable(QStringLiteral("%1 % of a core").arg(share * 100, 0, 'f', 2)));
        QCOMPARE(mixer.TickCount(), 0); // nothing to mix: no steps
    }

    void twoSourcesMixWithTheirGains()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        auto* c = NewSlot(engine);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, c, 3.0f}}));
        QVERIFY(Apply(mixer, MixConnect, b, 0, {{b, c, 0.0f}}));

        std::thread worker([&] {
            for (int i = 0; i < 10; ++i) {
                a->HandAudioToMixer(new QByteArray(64, char(0xC5))); // 264, +3 dB: 526
                b->HandAudioToMixer(new QByteArray(64, char(0xC5))); // 264
            }
        });
        worker.join();

        const QByteArray mixed(64, char(0xFD));  // 528 + 264 after A-law of 526
        const QByteArray aOnly(64, char(0xF5));
        const QByteArray bOnly(64, char(0xC5));
        QTRY_VERIFY_WITH_TIMEOUT(Without(c->Frames(), kSilenceFrame).size() >= 10, TestSupport::ScaledMs(5000));
        const QList<QByteArray> frames = Without(c->Frames(), kSilenceFrame);
        QVERIFY(frames.contains(mixed));
        for (const QByteArray& f : frames)
            QVERIFY(f == mixed || f == aOnly || f == bOnly);
    }

    void contextsCompleteOnTheMainThreadWithDoneOrFailed()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);

        QVERIFY(Post(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QVERIFY(Post(mixer, 9, a, 0));
        QVERIFY(Post(mixer, MixDropSlot, nullptr, 2));
        QVERIFY(Post(mixer, MixDropSlot, a, 2));
        QTRY_COMPARE(m_receiver.records.size(), 4);

        const QList<bool> outcomes = {true, false, false, true};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(m_receiver.records.at(i).ok, outcomes.at(i));
            QCOMPARE(m_receiver.records.at(i).sessionId, m_session - 3 + quint32(i));
            QCOMPARE(m_receiver.records.at(i).thread, QThread::currentThread());
        }
        QCOMPARE(m_receiver.records.at(3).command, quint8(MixDropSlot));
        QCOMPARE(m_owner.doneThread.load(), static_cast<QThread*>(&mixer));
    }

    void queueRefusesPastItsLimit()
    {
        CContextMixer mixer; // not started: nothing is taken from the queue
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        using Queue = CContextMixer::Queue;
        // Audio stops at the limit; the places beyond it are the contexts'.
        for (int i = 0; i < Queue::Limit; ++i)
            QCOMPARE(a->HandAudioToMixer(new QByteArray(64, 'x')), MediaDone);
        QCOMPARE(a->HandAudioToMixer(new QByteArray(64, 'x')), MediaMixerRefused);
        for (int i = 0; i < Queue::ContextReserve; ++i)
            QVERIFY(Post(mixer, MixAddRtlSlot, a, 2));
        QVERIFY(!Post(mixer, MixAddRtlSlot, a, 2));
        QCOMPARE(mixer.QueuedAudio(), Queue::Limit);
        QCOMPARE(mixer.QueuedContexts(), Queue::ContextReserve);

        // Dropped audio leaves its counts behind; the mixer works them off once it runs.
        mixer.SlotInterface()->DropSlotAudio(a);
        QCOMPARE(mixer.QueuedAudio(), 0);
        QCOMPARE(a->HandAudioToMixer(new QByteArray(64, 'x')), MediaMixerRefused);
        mixer.start(QThread::TimeCriticalPriority);
        QTRY_COMPARE(m_receiver.records.size(), Queue::ContextReserve); // the queued contexts, completed
        QTRY_COMPARE(a->HandAudioToMixer(new QByteArray(64, 'x')), MediaDone);
        QVERIFY(m_receiver.records.first().ok);
    }

    void suspendReturnsOnlyWhenTheMixerHasStopped()
    {
        CContextMixer idle;
        QElapsedTimer clock;
        clock.start();
        idle.Suspend(); // no thread: nothing to wait for
        QVERIFY(clock.elapsed() < TestSupport::ScaledMs(1000));

        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        QVERIFY(Apply(mixer, MixAddRtlSlot, b, 2));
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QTRY_VERIFY(b->FrameCount() > 3);

        mixer.Suspend();
        QVERIFY(mixer.IsSuspended());
        const int frames = b->FrameCount();
        a->HandAudioToMixer(new QByteArray(64, 'x'));
        QVERIFY(Post(mixer, MixDropSlot, a, 2));
        QTest::qWait(60);
        QCOMPARE(b->FrameCount(), frames);
        QCOMPARE(mixer.QueuedAudio(), 1);
        QCOMPARE(mixer.QueuedContexts(), 1);
        QVERIFY(m_receiver.records.size() == 2); // the drop was not completed

        // The suspended mixer touches no slot: removing one does not wait.
        clock.restart();
        SlotCMDCounter counter;
        SlotCMDDestroy destroy(counter, b->SlotId());
        QCOMPARE(engine.MakeSlotCMD(&destroy), MediaDone);
        QVERIFY(clock.elapsed() < TestSupport::ScaledMs(1000));
    }

    // The mixer's thread held up for 80 ms while a stream goes on: the audio queued meanwhile
    // (more than a buffer holds) comes in before the steps that make up for it, and none of it
    // is cut.
    void stalledMixerLosesNoAudioQueuedMeanwhile()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        auto* gate = new GateSlot(&engine);
        engine.AddSlot(gate);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QVERIFY(Apply(mixer, MixAddRtlSlot, gate, 2));

        gate->block = true;
        QVERIFY(gate->entered.tryAcquire(1, 5000));
        QElapsedTimer stall;
        stall.start();
        QByteArray sent;
        for (int k = 0; k < 5; ++k) {
            QByteArray block(160, '\0');
            for (int j = 0; j < block.size(); ++j)
                block[j] = char(1 + (k * 37 + j) % 200); // never the silence code
            sent += block;
            QCOMPARE(a->HandAudioToMixer(new QByteArray(block)), MediaDone);
        }
        QThread::msleep(ulong(qMax<qint64>(0, 80 - stall.elapsed())));
        gate->block = false;
        gate->gate.release();

        const auto heard = [b] {
            QByteArray all;
            for (const QByteArray& frame : b->Frames())
                all += frame;
            return all;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard().contains(sent), TestSupport::ScaledMs(5000));
        QCOMPARE(mixer.TrimmedBytes(), 0);
    }

    // Many streams and a stall of the mixer's thread shorter than the steps it makes up: every
    // stream's audio of the stall is taken (more blocks than a queue sized for few streams
    // holds), and the mixer hands it on uncut.
    void stallWithManyStreamsRefusesNoAudio()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        constexpr int Streams = 250;
        constexpr int BlocksEach = 6; // 20 ms blocks: 120 ms of audio per stream
        QVector<CPlaceholderMediaSlot*> sources, listeners;
        for (int i = 0; i < Streams; ++i) {
            sources.append(NewSlot(engine));
            listeners.append(NewSlot(engine));
            QVERIFY(Post(mixer, MixConnect, sources.last(), 0, {{sources.last(), listeners.last(), 0.0f}}));
        }
        auto* gate = new GateSlot(&engine);
        engine.AddSlot(gate);
        QVERIFY(Apply(mixer, MixAddRtlSlot, gate, 2));

        // Held in a step, which comes after the round that took the connections.
        gate->block = true;
        QVERIFY(gate->entered.tryAcquire(1, 5000));
        QElapsedTimer stall;
        stall.start();
        QByteArray sent;
        int refused = 0;
        for (int k = 0; k < BlocksEach; ++k) {
            for (int i = 0; i < Streams; ++i) {
                QByteArray block(160, '\0');
                for (int j = 0; j < block.size(); ++j)
                    block[j] = char(1 + (i * 7 + k * 37 + j) % 200); // never the silence code
                if (i == 0)
                    sent += block;
                if (sources.at(i)->HandAudioToMixer(new QByteArray(block)) != MediaDone)
                    ++refused;
            }
        }
        QCOMPARE(refused, 0);
        QVERIFY(Streams * BlocksEach > CContextMixer::Queue::Limit);
        QThread::msleep(ulong(qMax<qint64>(0, 120 - stall.elapsed())));
        gate->block = false;
        gate->gate.release();

        const auto heard = [listener = listeners.first()] {
            QByteArray all;
            for (const QByteArray& frame : listener->Frames())
                all += frame;
            return all;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard().contains(sent), TestSupport::ScaledMs(5000));
        QTRY_COMPARE(mixer.QueuedAudio(), 0);
        QCOMPARE(mixer.TrimmedBytes(), 0);
    }

    // A block is freed on the thread that allocated and queued it, not on the mixer's: freeing
    // another thread's block takes the lock of that thread's heap, which it holds whenever it
    // allocates the next one.
    void mixedBlocksAreFreedByTheThreadThatQueuesAudio()
    {
        CContextMixer mixer; // started once the blocks are queued: it takes them all at once
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        QVERIFY(Post(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QList<QByteArray> sent; // within what a connection's buffer holds at once
        for (int i = 0; i < 8; ++i)
            sent.append(Pattern(i));
        std::thread receiver([&] {
            // The first block is taken with the connection and mixed before it: it goes nowhere.
            a->HandAudioToMixer(new QByteArray(Pattern(98)));
            for (const QByteArray& block : sent)
                a->HandAudioToMixer(new QByteArray(block));
        });
        receiver.join();
        mixer.start(QThread::TimeCriticalPriority);
        QTRY_COMPARE(mixer.QueuedAudio(), 0);
        QTRY_COMPARE(mixer.ReturnedAudio(), sent.size() + 1); // mixed, and none freed by the mixer
        QTRY_VERIFY_WITH_TIMEOUT(Without(b->Frames(), kSilenceFrame).size() >= sent.size(), TestSupport::ScaledMs(5000));
        QCOMPARE(Without(b->Frames(), kSilenceFrame), sent);

        std::thread next([&] { a->HandAudioToMixer(new QByteArray(Pattern(99))); });
        next.join();
        QVERIFY(mixer.ReturnedAudio() <= 1); // at most the block just queued, mixed since
    }

    // Mixed blocks nobody queues audio after wait in a bounded pile; past it the mixer frees them.
    void returnedBlocksStayWithinTheirBound()
    {
        using Queue = CContextMixer::Queue;
        Queue queue;
        QVector<QByteArray*> mixed;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < Queue::MaxReturnedAudio; ++i)
                mixed.append(new QByteArray(64, 'x'));
            queue.ReturnAudio(mixed);
            QVERIFY(mixed.isEmpty());
            QCOMPARE(queue.ReturnedAudio(), Queue::MaxReturnedAudio);
            mixed.append(new QByteArray(64, 'y')); // one past the bound
            queue.ReturnAudio(mixed);
            QVERIFY(mixed.isEmpty());
            QCOMPARE(queue.ReturnedAudio(), Queue::MaxReturnedAudio);
            // The next block queued frees the pile; the queue frees what it still holds.
            QVERIFY(queue.PutAudio(nullptr, new QByteArray(64, 'z')));
            QCOMPARE(queue.ReturnedAudio(), 0);
        }
        // Oversized blocks stop the pile at its bytes: no peer's blocks pile up gigabytes.
        constexpr int Block = 64 * 1024;
        for (qint64 i = 0; i < Queue::MaxReturnedBytes / Block; ++i)
            mixed.append(new QByteArray(Block, 'x'));
        queue.ReturnAudio(mixed);
        QCOMPARE(qint64(queue.ReturnedAudio()), Queue::MaxReturnedBytes / Block);
        mixed.append(new QByteArray(1, 'y'));
        queue.ReturnAudio(mixed);
        QVERIFY(mixed.isEmpty());
        QCOMPARE(qint64(queue.ReturnedAudio()), Queue::MaxReturnedBytes / Block);
    }

    // Many receiving threads queue at once while the mixer mixes: every block of every source
    // is mixed once, in the order its source sent it, and the pile stays within its bound.
    void manyProducersLoseNoBlockAndKeepTheirOrder()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        constexpr int Producers = 8;
        constexpr int BlocksEach = 40;
        // Ahead of what the listener heard at most: within the 80 ms a buffer holds.
        constexpr int Ahead = 4;
        QVector<CPlaceholderMediaSlot*> sources, listeners;
        for (int p = 0; p < Producers; ++p) {
            sources.append(NewSlot(engine));
            listeners.append(NewSlot(engine));
            QVERIFY(Apply(mixer, MixConnect, sources.last(), 0, {{sources.last(), listeners.last(), 0.0f}}));
        }
        std::atomic<bool> stop{false};
        std::atomic<int> refused{0};
        std::atomic<int> largestPile{0};
        QSemaphore start;
        std::vector<std::thread> producers;
        for (int p = 0; p < Producers; ++p) {
            producers.emplace_back([&, p] {
                start.acquire();
                for (int k = 0; k < BlocksEach && !stop; ++k) {
                    while (!stop && Without(listeners.at(p)->Frames(), kSilenceFrame).size() < k - Ahead)
                        std::this_thread::yield();
                    if (sources.at(p)->HandAudioToMixer(new QByteArray(Pattern(p * BlocksEach + k))) != MediaDone)
                        ++refused;
                    const int pile = mixer.ReturnedAudio();
                    for (int seen = largestPile; pile > seen && !largestPile.compare_exchange_weak(seen, pile);) {
                    }
                }
            });
        }
        const auto joined = qScopeGuard([&] {
            stop = true;
            start.release(Producers);
            for (std::thread& t : producers)
                t.join();
        });
        start.release(Producers);
        for (int p = 0; p < Producers; ++p) {
            QTRY_VERIFY_WITH_TIMEOUT(Without(listeners.at(p)->Frames(), kSilenceFrame).size() >= BlocksEach,
                                     TestSupport::ScaledMs(20000));
            QList<QByteArray> sent;
            for (int k = 0; k < BlocksEach; ++k)
                sent.append(Pattern(p * BlocksEach + k));
            QCOMPARE(Without(listeners.at(p)->Frames(), kSilenceFrame), sent);
        }
        QCOMPARE(refused.load(), 0);
        QCOMPARE(mixer.TrimmedBytes(), 0);
        QTRY_COMPARE(mixer.QueuedAudio(), 0);
        QVERIFY(largestPile <= CContextMixer::Queue::MaxReturnedAudio);
        // What the last blocks left in the pile goes with the queue (the sanitized build tells a leak).
        QVERIFY(mixer.ReturnedAudio() <= Producers * Ahead + Producers);
    }

    // Threads that queue at once when one place is left: one of them takes it. A check made
    // outside the queue's lock let each of them in, past the bound in blocks, in bytes, and in
    // the places kept for contexts.
    void racingThreadsTakeNoMoreThanTheQueueHolds_data()
    {
        using Queue = CContextMixer::Queue;
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("block"); // 0: the racers queue contexts
        QTest::newRow("blocks") << Queue::Limit - 1 << 1;
        QTest::newRow("bytes") << 1 << 64 * 1024;
        QTest::newRow("contexts") << Queue::Limit + Queue::ContextReserve - 1 << 0;
    }
    void racingThreadsTakeNoMoreThanTheQueueHolds()
    {
        QFETCH(int, filled);
        QFETCH(int, block);
        using Queue = CContextMixer::Queue;
        constexpr int Racers = 8;
        constexpr int Rounds = 200;
        // Blocks that leave one place, or the bytes of one racing block.
        const int fillerSize = block <= 1 ? 1 : int(Queue::MaxAudioBytes - block);
        for (int round = 0; round < Rounds; ++round) {
            Queue queue;
            for (int i = 0; i < filled; ++i) {
                if (i < Queue::Limit)
                    QVERIFY(queue.PutAudio(nullptr, new QByteArray(fillerSize, Qt::Uninitialized)));
                else
                    QVERIFY(queue.PutContext(nullptr, new QByteArray(1, 'c')));
            }
            std::atomic<int> ready{0};
            std::atomic<bool> go{false};
            std::atomic<int> accepted{0};
            std::vector<std::thread> racers;
            for (int r = 0; r < Racers; ++r) {
                racers.emplace_back([&] {
                    auto* bytes = new QByteArray(qMax(block, 1), 'x');
                    ++ready;
                    while (!go)
                        std::this_thread::yield();
                    if (block > 0 ? queue.PutAudio(nullptr, bytes) : queue.PutContext(nullptr, bytes))
                        ++accepted;
                    else if (block == 0)
                        delete bytes; // a refused context stays its caller's
                });
            }
            while (ready < Racers)
                std::this_thread::yield();
            go = true;
            for (std::thread& t : racers)
                t.join();
            QCOMPARE(accepted.load(), 1);
            QCOMPARE(queue.QueuedAudio() + queue.QueuedContexts(), filled + 1);
            QCOMPARE(queue.TakeRefusedAudio(), block > 0 ? Racers - 1 : 0);
        }
    }

    // Every call ends while blocks wait in the pile: releasing and dropping their slot waits for
    // nothing and leaves no block that refers to it, a suspended mixer's pile goes with the next
    // block queued, a stopped one's with the queue, and a slot released after the stop waits for
    // nothing either.
    void pileOfEndedCallsWaitsForNothing_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("suspended") << false;
        QTest::newRow("stopped") << true;
    }
    void pileOfEndedCallsWaitsForNothing()
    {
        QFETCH(bool, stopped);
        CContextMixer mixer; // its queue frees what is piled and queued (the sanitized build tells a leak)
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        auto* other = NewSlot(engine);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        std::thread receiver([&] {
            for (int i = 0; i < 4; ++i)
                a->HandAudioToMixer(new QByteArray(Pattern(i)));
        });
        receiver.join();
        QTRY_VERIFY(mixer.QueuedAudio() == 0 && mixer.ReturnedAudio() > 0);
        const int piled = mixer.ReturnedAudio();

        QElapsedTimer clock;
        clock.start();
        mixer.SlotInterface()->DropSlotAudio(a);
        SlotCMDCounter counter;
        SlotCMDDestroy destroyA(counter, a->SlotId()); // released while its blocks are piled
        QCOMPARE(engine.MakeSlotCMD(&destroyA), MediaDone);
        QCOMPARE(mixer.ReturnedAudio(), piled);

        if (stopped)
            mixer.Stop();
        else
            mixer.Suspend();
        QCOMPARE(mixer.ReturnedAudio(), piled);
        SlotCMDDestroy destroyB(counter, b->SlotId()); // nobody serves the queue: nothing to wait for
        QCOMPARE(engine.MakeSlotCMD(&destroyB), MediaDone);
        QVERIFY(clock.elapsed() < TestSupport::ScaledMs(1000));
        if (!stopped) {
            std::thread next([&] { other->HandAudioToMixer(new QByteArray(Pattern(9))); });
            next.join();
            QCOMPARE(mixer.ReturnedAudio(), 0);
            QCOMPARE(mixer.QueuedAudio(), 1);
        }
    }

    // A Take waiting until a deadline is woken by whatever races with its wait: the wake comes
    // after the lock is let go, and none may be lost (the Take would sleep to its deadline).
    void takeIsWokenByWhatRacesWithItsWait_data()
    {
        QTest::addColumn<QString>("waker");
        for (const char* waker : {"audio", "context", "release", "wake"})
            QTest::newRow(waker) << QString::fromLatin1(waker);
    }
    void takeIsWokenByWhatRacesWithItsWait()
    {
        QFETCH(QString, waker);
        using Queue = CContextMixer::Queue;
        Queue queue;
        constexpr int Times = 5000;
        const int deadlineMs = TestSupport::ScaledMs(20000);
        // The waker lets the taker go and fires a little later each turn: with the time the
        // taker takes to wake, its wake falls before, into and after the taker's way into the wait.
        QSemaphore armed, started, done;
        std::atomic<bool> late{false};
        std::thread taker([&] {
            queue.SetServiced(true); // the releases wait for this thread
            for (int i = 0; i < Times && !late; ++i) {
                armed.release();
                started.acquire();
                const QDeadlineTimer deadline(deadlineMs, Qt::PreciseTimer);
                bool got = false;
                while (!got && !deadline.hasExpired()) {
                    Queue::AudioItem audio;
                    Queue::ContextItem context;
                    const bool taken = queue.Take(deadline, audio, context);
                    got = taken || (waker == QLatin1String("wake") && !deadline.hasExpired());
                    delete audio.audio;
                    delete context.command;
                    if (context.done)
                        context.done->release();
                }
                if (!got)
                    late = true;
                done.acquire(); // the wake of this turn is spent before the next wait
            }
            queue.SetServiced(false);
            armed.release();
        });
        for (int i = 0; i < Times && !late; ++i) {
            armed.acquire();
            if (late)
                break;
            started.release();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 64);
            while (std::chrono::steady_clock::now() < until) {
            }
            if (waker == QLatin1String("audio"))
                QVERIFY(queue.PutAudio(nullptr, new QByteArray(1, 'x')));
            else if (waker == QLatin1String("context"))
                QVERIFY(queue.PutContext(nullptr, new QByteArray(1, 'x')));
            else if (waker == QLatin1String("release"))
                queue.ReleaseSlot(nullptr); // returns once the taker took it
            else
                queue.Wake();
            done.release();
        }
        done.release(Times); // a taker that gave up waits for no more turns
        taker.join();
        QVERIFY(!late);
    }

    // The queue's memory stays bounded whatever the blocks' size.
    void queueRefusesAudioPastItsMemoryBound()
    {
        CContextMixer mixer; // not started: nothing is taken from the queue
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        using Queue = CContextMixer::Queue;
        constexpr int Block = 64 * 1024;
        int accepted = 0;
        while (accepted <= Queue::Limit && a->HandAudioToMixer(new QByteArray(Block, 'x')) == MediaDone)
            ++accepted;
        QCOMPARE(qint64(accepted), Queue::MaxAudioBytes / Block);
        QCOMPARE(a->HandAudioToMixer(new QByteArray(Block, 'x')), MediaMixerRefused);
        mixer.SlotInterface()->DropSlotAudio(a); // frees the room of what it drops
        QCOMPARE(a->HandAudioToMixer(new QByteArray(Block, 'x')), MediaDone);
    }

    void slotIsDeletedOnlyAfterTheMixerLetGoEvenWhenTheDropIsRefused()
    {
        CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        CPlaceholderMediaEngine engine(mixer.SlotInterface(), nullptr, nullptr);
        auto* a = NewSlot(engine);
        auto* b = NewSlot(engine);
        auto* gate = new GateSlot(&engine);
        engine.AddSlot(gate);
        QVERIFY(Apply(mixer, MixConnect, a, 0, {{a, b, 0.0f}}));
        QVERIFY(Apply(mixer, MixAddRtlSlot, b, 2));
        QVERIFY(Apply(mixer, MixAddRtlSlot, gate, 2));

        // Hold the mixer thread and fill its queue: the drop of b is refused.
        gate->block = true;
        QVERIFY(gate->entered.tryAcquire(1, 5000));
        int accepted = 0;
        while (a->HandAudioToMixer(new QByteArray(64, 'x')) == MediaDone)
            ++accepted;
        QCOMPARE(accepted, CContextMixer::Queue::Limit);
        for (int i = 0; i < CContextMixer::Queue::ContextReserve; ++i)
            QVERIFY(Post(mixer, MixAddRtlSlot, a, 2));
        QVERIFY(!Post(mixer, MixDropSlot, b, 2));

        std::thread opener([gate] {
            QThread::msleep(100);
            gate->block = false;
            gate->gate.release();
        });
        QElapsedTimer clock;
        clock.start();
        SlotCMDCounter counter;
        SlotCMDDestroy destroy(counter, b->SlotId());
        QCOMPARE(engine.MakeSlotCMD(&destroy), MediaDone); // b is deleted here
        const qint64 waited = clock.elapsed();
        opener.join();
        QVERIFY2(waited >= 80, qPrintable(QString::number(waited)));

        // The mixer goes on with the other slots and never reaches the deleted one.
        const int gateFrames = gate->FrameCount();
        QTRY_VERIFY(gate->FrameCount() > gateFrames + 3);
    }
};

ZEDI_TEST_GUILESS_MAIN(TestContextMixer)
#include "tst_contextmixer.moc"
