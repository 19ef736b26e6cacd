/*
 * Drives CAudioMediaEngine with slot commands against the test ALSA PCMs and checks what comes out
 * on every side. Queue records the status and level messages, Mixer collects captured audio and
 * can route it to another slot, CollectLine gathers Qt's diagnostics, and the output files show
 * what was played. Devices start and run in the background, so the tests poll for states, lines
 * and file sizes before they compare. Each test has its own engine, while the records, routes and
 * lines last for the whole class.
 */
#include "soundcardtestenv.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/audio/audiomediaengine.h"
#include "callmanager/audio/audiomediaslot.h"
#include "callmanager/audio/audioplaystreamer.h"
#include "callmanager/audio/audiowrapper.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/audio/osvolumecontroller.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/mixer/alawcodec.h"

#include "testsupport/realtimepolicy.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <sched.h>

using namespace EngineNamespace;

namespace {

// The scheduling policy of each thread of this process with the given name.
QList<int> PoliciesOfThreads(const QByteArray& name)
{
    QList<int> policies;
    // Linux lists each thread of the process as a folder here. A thread that ends during the loop
    // has no comm file left to open and is passed over.
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        // The kernel ends comm with a newline, which trimmed() removes before the comparison.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            policies << sched_getscheduler(tid.toInt());
    }
    return policies;
}

// Whether a thread of this process may take a real-time policy (root, or a real-time limit).
bool RealTimeAllowed()
{
    bool allowed = false;
    // Tried on a thread of its own, so a policy that was granted ends with that thread and the
    // test thread keeps its ordinary one. The join makes the result ready to read.
    std::thread probe([&allowed] { allowed = TestSupport::TakeRealTimePolicy(); });
    probe.join();
    return allowed;
}

// The diagnostics the sound-card code writes to Qt's message output.
QMutex g_linesMutex;
QStringList g_lines;

// Qt calls the handler on whichever thread logs, hence the lock. The text is only stored, not
// printed.
void CollectLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&g_linesMutex);
    g_lines.append(text);
}

// Searches everything gathered since initTestCase. The list is not emptied between tests, so a
// line from an earlier test matches as well; a part that names a device used in one test alone
// avoids that.
bool SawLine(const QString& part)
{
    QMutexLocker lock(&g_linesMutex);
    for (const QString& l : g_lines)
        if (l.contains(part))
            return true;
    return false;
}

// What the engine posts, kept from any thread.
class Queue : public SlotSignallingInterface<SlotMSG>
{
public:
    struct Record
    {
        int type;
        quint64 slot;
        int state = 0;
        int cause = 0;
        int level = -1, minimum = -1, maximum = -1;
    };

    // Takes ownership of the message: the needed fields are copied and the message is deleted, so
    // a Record holds no pointer into it. Types other than status and power keep the defaults,
    // state 0 and level -1.
    bool Post(SlotMSG* m) override
    {
        Record r{int(m->Type()), m->SlotId()};
        if (auto* s = dynamic_cast<SlotStatusMSG*>(m)) {
            r.state = int(s->state);
            r.cause = s->cause;
        } else if (auto* p = dynamic_cast<SlotPowerMesureMSG*>(m)) {
            r.level = p->level;
            r.minimum = p->minimum;
            r.maximum = p->maximum;
        }
        delete m;
        QMutexLocker lock(&m_mutex);
        m_records.append(r);
        return true;
    }

    // Returns a copy in order of arrival, which the test can read without the lock while other
    // threads go on posting.
    QList<Record> Of(int type, quint64 slot)
    {
        QMutexLocker lock(&m_mutex);
        QList<Record> found;
        for (const Record& r : m_records)
            if (r.type == type && r.slot == slot)
                found.append(r);
        return found;
    }
    // 0 means that no status has come yet; the tests wait for 2 as up and see 1 as down. Takes no
    // lock itself, because Of locks the same non-recursive mutex.
    int LastState(quint64 slot)
    {
        const QList<Record> s = Of(SlotMSG::Status, slot);
        return s.isEmpty() ? 0 : s.last().state;
    }

private:
    QMutex m_mutex;
    QList<Record> m_records;
};

// Keeps the audio each slot hands over; a route passes one slot's capture on to another
// slot's playback, as a mixer connection would.
class Mixer : public SlotMixerInterface<CCustomMediaSlot>
{
public:
    bool PutAudio(CCustomMediaSlot* slot, QByteArray* audio) override
    {
        QMutexLocker lock(&m_mutex);
        // The copy is made first, since the next step gives the buffer away: to the routed slot,
        // or to delete. The lock is held throughout, so a route cannot be removed while its target
        // is in use, and the target must not call back into this mixer on the same thread.
        received[slot] += *audio;
        if (CCustomMediaSlot* to = routes.value(slot))
            to->PutAudio(audio);
        else
            delete audio;
        return true;
    }
    void DropSlotAudio(CCustomMediaSlot*) override {}
    void ReleaseSlot(CCustomMediaSlot* slot) override
    {
        QMutexLocker lock(&m_mutex);
        routes.remove(slot);
        // The slot may also be the target of other slots' routes, so the values are searched too;
        // a route left behind would pass audio to a slot that is gone. The audio received so far
        // is kept.
        for (auto it = routes.begin(); it != routes.end();)
            it = it.value() == slot ? routes.erase(it) : it + 1;
    }
    QByteArray Received(CCustomMediaSlot* slot)
    {
        QMutexLocker lock(&m_mutex);
        return received.value(slot);
    }
    void Route(CCustomMediaSlot* from, CCustomMediaSlot* to)
    {
        QMutexLocker lock(&m_mutex);
        routes.insert(from, to);
    }

private:
    QMutex m_mutex;
    QHash<CCustomMediaSlot*, QByteArray> received;
    QHash<CCustomMediaSlot*, CCustomMediaSlot*> routes;
};

// Offers one capture and one playback element, no boost and no controls. Its setters accept
// everything, so when COSVolumeController returns false from a setter, its own checks caused it.
class FakeMixerHardware : public CMixerHardware
{
public:
    bool OpenCard(const QString&) override { return true; }
    QList<Element> Elements() override
    {
        Element capture;
        capture.name = "Capture";
        capture.hasCaptureVolume = true;
        capture.captureDbMin = -1725;
        capture.captureDbMax = 3000;
        Element speaker;
        speaker.name = "Speaker";
        speaker.hasPlaybackVolume = true;
        speaker.playbackDbMin = -6400;
        return {capture, speaker};
    }
    bool SetCaptureVolume(const QString&, qint64) override { return true; }
    bool SetCaptureDb(const QString&, qint64) override { return true; }
    bool SetPlaybackDb(const QString&, qint64) override { return true; }
    QStringList Controls() override { return {}; }
    bool ReadSwitch(int, bool*) override { return false; }
};

// One A-law byte for each sample, in blocks of 64, which is 8 ms at 8000 Hz. A block holds exactly
// eight periods of the 1 kHz tone, so every block is alike.
QByteArray AlawTone(int blocks)
{
    const QByteArray pcm = SoundCardTestEnv::Tone(8000, 1, 1000, 8000, blocks * 64);
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    QByteArray alaw(blocks * 64, '\0');
    for (int i = 0; i < alaw.size(); ++i)
        alaw[i] = char(ContextMixerNamespace::LinearToALaw(s[i]));
    return alaw;
}

QVector<qint16> ReadPcm(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    // Counts whole samples only, so an odd last byte is ignored. A file that cannot be opened
    // gives an empty vector, which the callers' size or level checks then reject.
    QVector<qint16> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.constData(), size_t(s.size()) * 2);
    return s;
}

} // namespace

class TestSoundCardDevices : public QObject
{
    Q_OBJECT

private:
    Mixer m_mixer;
    Queue m_queue;
    CLogConnector m_log;
    QStringList m_logLines;
    SlotCMDCounter m_counter;
    // Declared last and therefore destroyed first, while the mixer, queue and log it was given
    // pointers to still exist.
    std::unique_ptr<CAudioMediaEngine> m_engine;

    CAudioMediaSlot* Create()
    {
        SlotCMDCreate create(m_counter, 5);
        m_engine->MakeSlotCMD(&create);
        return static_cast<CAudioMediaSlot*>(create.createdSlot);
    }

    MediaEngineError Activate(CAudioMediaSlot* slot, bool on, const QString& in, const QString& out)
    {
        // Switching off passes 16, the cause that missingInputAndCommands then expects in the down
        // status.
        SlotCMDActivate cmd(m_counter, slot->SlotId(), "point", on, in, out, on ? 0 : 16, nullptr, nullptr, 0, 0);
        return m_engine->MakeSlotCMD(&cmd);
    }

    // An rvalue reference lets a test pass a temporary command, which lives until the call has
    // returned.
    MediaEngineError Command(SlotCMD&& cmd) { return m_engine->MakeSlotCMD(&cmd); }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(CollectLine);
        // With this as context, a line logged on another thread is queued to the test's thread, so
        // m_logLines needs no lock. A line logged by a command on the test's own thread is there
        // as soon as the command returns.
        connect(&m_log, &CLogConnector::DoLogMSG, this, [this](int, const QString& text) { m_logLines.append(text); });
        if (COSPlaybackDevice::ListDevices(false, "zedi_out").isEmpty())
            QSKIP("the test ALSA configuration is not in effect");
    }

    // The queue and mixer are not renewed with the engine, which is why their contents are looked
    // up by slot.
    void init() { m_engine = std::make_unique<CAudioMediaEngine>(&m_mixer, &m_queue, &m_log, nullptr); }
    void cleanup() { m_engine.reset(); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void deviceLists()
    {
        const QList<QByteArray> outputs = COSPlaybackDevice::ListDevices(false, QString());
        QVERIFY(outputs.contains("zedi_out"));
        QVERIFY(outputs.contains("zedi_in")); // no direction: both
        QVERIFY(!outputs.contains("null"));
        // The filter is part of a name: "zedi_i" fits zedi_in but neither zedi_out nor zedi_mix.
        QCOMPARE(COSPlaybackDevice::ListDevices(true, "zedi_i"), QList<QByteArray>({"zedi_in"}));
    }

    void deviceControl()
    {
        // Without the built-in hardware every control answers 9.
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x0F1E0001)), MediaFailed);
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x0F1E0003)), MediaFailed);

        // Replaces the engine from init. The names have to match the fake's elements: "Capture"
        // and "Speaker" are found, "Mic Boost++" is not, so capture is set by dB alone. The
        // controller owns the fake and deletes it.
        m_engine = std::make_unique<CAudioMediaEngine>(
            &m_mixer, &m_queue, &m_log,
            std::make_unique<COSVolumeController>("HDA Intel PCH", "ALC662", "Capture", "Mic Boost++", "Speaker",
                                                  "Mic Jack", new FakeMixerHardware));
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x0F1E0001)), MediaDone);   // playback 15 of 0..30
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x0F1E0003)), MediaDone);   // capture
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x0F1E0002)), MediaUnknown);
        QCOMPARE(Command(NoSlotCMDAudioDeviceCtl(m_counter, 0x05000501)), MediaFailed); // min = max
    }

    // A missing input: the activation answers 0, the slot is named and stays down (16); the
    // watchdog keeps trying, and once the device exists and data flows the slot comes up.
    void missingInputAndCommands()
    {
        CAudioMediaSlot* slot = Create();
        QVERIFY(slot);
        // Before any activation a measurement is refused as not up. After an activation the same
        // command is accepted even though the device is still missing.
        QCOMPARE(Command(SlotCMDMesureAudio(m_counter, slot->SlotId(), 1, 1)), MediaNotUp);
        QCOMPARE(Activate(slot, true, "~audio-mic~zedi_late", ""), MediaDone);
        QCOMPARE(slot->Name(), QString("In:~audio-mic~zedi_late,Out:"));
        QTRY_VERIFY(SawLine("Device ~audio-mic~zedi_late  -> DO NOT FOUND IN SYSTEM"));
        QList<Queue::Record> states = m_queue.Of(SlotMSG::Status, slot->SlotId());
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().state, 1);
        QCOMPARE(states.first().cause, 16);

        QCOMPARE(Command(SlotCMDMesureAudio(m_counter, slot->SlotId(), 1, 0)), MediaUnknown);
        // The refused command must not have switched measurement on as a side effect.
        QVERIFY(!slot->ContinuousMeasurement());
        QCOMPARE(Command(SlotCMDMesureAudio(m_counter, slot->SlotId(), 1, 1)), MediaDone);
        QVERIFY(slot->ContinuousMeasurement());
        QCOMPARE(Command(SlotCMDTangenta(m_counter, slot->SlotId(), 1, 0)), MediaUnknown);
        QCOMPARE(Command(SlotCMDMesureAudio(m_counter, 9999999, 1, 1)), MediaNoSlot);

        // No data for more than 999 ms: the watchdog starts a new attempt; the slot stays down.
        QTRY_VERIFY_WITH_TIMEOUT(SawLine("WATCHDOG: restart audio MIC!!! ~audio-mic~zedi_late"), TestSupport::ScaledMs(30000));
        // Still the one status from the first attempt: a failed retry does not report down again.
        QCOMPARE(m_queue.Of(SlotMSG::Status, slot->SlotId()).size(), 1);
        // Added while the engine is running, so only a later attempt by the watchdog can find it;
        // no further command is sent to the slot.
        SoundCardTestEnv::AddInput("zedi_late");
        // Finding and opening a device takes seconds on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_queue.LastState(slot->SlotId()), 2, TestSupport::ScaledMs(30000));
        QVERIFY(SawLine("DEBUG::CAudioRecordStreamer - state changed[state=ActiveState] micON ~audio-mic~zedi_late"));
        // Continuous measurement: levels of the tone (about 6 log10 of its mean magnitude).
        QTRY_VERIFY_WITH_TIMEOUT(!m_queue.Of(SlotMSG::PowerMesure, slot->SlotId()).isEmpty(), TestSupport::ScaledMs(30000));
        const Queue::Record level = m_queue.Of(SlotMSG::PowerMesure, slot->SlotId()).last();
        // The tone's peak is 8000 and its eight samples a period average about 4830 in magnitude;
        // 6 log10(4830) is about 22, in the middle of the allowed range.
        QVERIFY2(level.level >= 20 && level.level <= 24, qPrintable(QString::number(level.level)));
        QCOMPARE(level.maximum, 30);

        // Deactivation answers 6, then 0, and reports down with 16 each time.
        QCOMPARE(Activate(slot, false, "", ""), MediaPending);
        QCOMPARE(Activate(slot, false, "", ""), MediaDone);
        states = m_queue.Of(SlotMSG::Status, slot->SlotId());
        // Down from the missing device, up once it was found, then one down for each of the two
        // deactivations.
        QCOMPARE(states.size(), 4);
        QCOMPARE(states.at(2).state, 1);
        QCOMPARE(states.at(2).cause, 16);
        QCOMPARE(states.at(3).state, 1);
        QCOMPARE(states.at(3).cause, 16);
        QCOMPARE(Command(SlotCMDMesureAudio(m_counter, slot->SlotId(), 1, 1)), MediaNotUp);
    }

    // Level messages: continuous, or within the window a capture level change arms.
    void levelMessages()
    {
        CAudioMediaSlot* slot = Create();
        // The level is handed to the slot directly, so this test needs neither an activation nor a
        // device.
        slot->OnAudioLevel(18, 0, 30);
        QVERIFY(m_queue.Of(SlotMSG::PowerMesure, slot->SlotId()).isEmpty());
        slot->ArmMeasurementWindow();
        slot->OnAudioLevel(18, 0, 30); // the window opens 1 s later
        QVERIFY(m_queue.Of(SlotMSG::PowerMesure, slot->SlotId()).isEmpty());
        // Just past the 1 s delay, so the next level falls inside the window.
        QTest::qWait(1050);
        slot->OnAudioLevel(19, 0, 30);
        const QList<Queue::Record> levels = m_queue.Of(SlotMSG::PowerMesure, slot->SlotId());
        // Exactly one: the two earlier levels were dropped, not held back until the window opened.
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().level, 19);
        QCOMPARE(levels.first().minimum, 0);
        QCOMPARE(levels.first().maximum, 30);
    }

    // One echo canceller, one user: a second slot is refused with 9 and logged once.
    void echoCancellerForOneSlot()
    {
        const std::shared_ptr<EchoCanceller> before = EchoCanceller::shared();
        // The canceller is shared by the whole process, so the test puts in its own and restores
        // the previous one at the end.
        EchoCanceller::setShared(std::make_shared<EchoCanceller>(8000));
        CAudioMediaSlot* first = Create();
        CAudioMediaSlot* second = Create();
        m_logLines.clear();
        QCOMPARE(Command(SlotEcCMD(m_counter, first->SlotId(), 7)), MediaDone);
        QCOMPARE(Command(SlotEcCMD(m_counter, second->SlotId(), 7)), MediaFailed);
        // Repeated on purpose: the second refusal must not add another log line.
        QCOMPARE(Command(SlotEcCMD(m_counter, second->SlotId(), 7)), MediaFailed);
        QCOMPARE(m_logLines.filter("ECHO CANCELLER ALREADY IN USE").size(), 1);
        // Mode 0 gives up the claim, after which the second slot's command succeeds.
        QCOMPARE(Command(SlotEcCMD(m_counter, first->SlotId(), 0)), MediaDone);
        QCOMPARE(Command(SlotEcCMD(m_counter, second->SlotId(), 3)), MediaDone);
        // The engine goes before the check, since the second slot still holds its claim here.
        m_engine.reset();
        QVERIFY(!EchoCanceller::shared()->Claimant()); // released with the slot
        EchoCanceller::setShared(before);
    }

    // The mixer's audio arrives in the file behind the output, opened at 8000 Hz S16 mono.
    void outputPlaysMixerAudio()
    {
        // Other tests write the same file; an old one could satisfy the size check below before
        // anything was played.
        QFile::remove(SoundCardTestEnv::Path("out.raw"));
        CAudioMediaSlot* slot = Create();
        QCOMPARE(Activate(slot, true, "", "~audio-speaker~zedi_out"), MediaDone);
        QTRY_COMPARE_WITH_TIMEOUT(m_queue.LastState(slot->SlotId()), 2, TestSupport::ScaledMs(30000));
        QVERIFY(SawLine("DEBUG ALSA[zedi_out]: ch=1,"));
        const QByteArray alaw = AlawTone(50);
        for (int i = 0; i < 50; ++i) {
            slot->PutAudio(new QByteArray(alaw.mid(i * 64, 64)));
            if (i % 4 == 3)
                QThread::msleep(8); // about the mixer's pace: no backlog to drop
        }
        // 50 blocks make 6400 bytes of 16-bit output. Waiting for 5000 of them, 2500 samples,
        // leaves room for a tail that is not yet written when the slot is switched off.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SoundCardTestEnv::Path("out.raw")).size() >= 5000, TestSupport::ScaledMs(30000));
        QCOMPARE(Activate(slot, false, "", ""), MediaPending);
        QVERIFY(!CAudioPlayStreamer::Find("zedi_out"));
        const QVector<qint16> written = ReadPcm(SoundCardTestEnv::Path("out.raw"));
        QVERIFY(written.size() >= 2500);
        // A-law loses precision, so the samples are compared with the decoded codes and not with
        // the original tone. Starting at index 0 means that silence put in before the first block
        // also fails.
        for (int i = 0; i < written.size(); ++i)
            QCOMPARE(int(written[i]), ContextMixerNamespace::ALawToLinear(quint8(alaw[i])));
    }

    // The playback thread of an output is real-time where the process may be (as the service
    // is): at the ordinary policy a busy host holds it past what the device buffers, and the
    // headset hears gaps in a signal or loses it whole.
    void playbackThreadIsRealTime()
    {
        if (!RealTimeAllowed())
            QSKIP("this process may not take a real-time policy");
        CAudioMediaSlot* slot = Create();
        QCOMPARE(Activate(slot, true, "", "~audio-speaker~zedi_out"), MediaDone);
        QTRY_COMPARE_WITH_TIMEOUT(m_queue.LastState(slot->SlotId()), 2, TestSupport::ScaledMs(30000));
        // Linux keeps 15 characters of a thread name, hence the cut-off text. The list must hold a
        // single entry, so exactly one playback thread is running.
        QCOMPARE(PoliciesOfThreads("CAudioPlayStrea"), QList<int>{SCHED_FIFO});
        QCOMPARE(Activate(slot, false, "", ""), MediaPending);
    }

    // Two slots on one output share its thread; it ends after the last one left. On a mono
    // output their audio is added; on a recorder's stereo output each has its channel.
    void twoSlotsShareAnOutput_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("channels");
        // The names in a row differ in prefix or suffix, yet both must lead to the one player
        // known as zedi_mix. The recorder prefix in the second row is what asks for two channels.
        QTest::newRow("mono") << "zedi_mix" << "~audio-head~zedi_mix_#2" << 1;
        QTest::newRow("stereo") << "~audio-rec~zedi_mix_#1" << "~audio-rec~zedi_mix_#2" << 2;
    }

    void twoSlotsShareAnOutput()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, channels);
        QFile::remove(SoundCardTestEnv::Path("mix.raw"));
        CAudioMediaSlot* a = Create();
        CAudioMediaSlot* b = Create();
        QCOMPARE(Activate(a, true, "", first), MediaDone);
        QCOMPARE(Activate(b, true, "", second), MediaDone);
        QCOMPARE(a->Wrapper()->Player(), b->Wrapper()->Player());
        QCOMPARE(CAudioPlayStreamer::Users("zedi_mix"), 2);
        QCOMPARE(a->Wrapper()->Player()->Channels(), channels);
        QTRY_COMPARE_WITH_TIMEOUT(m_queue.LastState(b->SlotId()), 2, TestSupport::ScaledMs(30000)); // told the running device's state
        // Constant levels of different sign and size make each source recognisable in the output:
        // near 1000, near -3000, and near -2000 where both are added.
        const quint8 codeA = ContextMixerNamespace::LinearToALaw(1000);
        const quint8 codeB = ContextMixerNamespace::LinearToALaw(-3000);
        for (int i = 0; i < 20; ++i) {
            a->PutAudio(new QByteArray(64, char(codeA)));
            b->PutAudio(new QByteArray(64, char(codeB)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SoundCardTestEnv::Path("mix.raw")).size() >= 1000, TestSupport::ScaledMs(30000));
        QCOMPARE(Activate(a, false, "", ""), MediaPending);
        QVERIFY(CAudioPlayStreamer::Find("zedi_mix"));
        QCOMPARE(Activate(b, false, "", ""), MediaPending);
        QVERIFY(!CAudioPlayStreamer::Find("zedi_mix"));
        // Decoded again because A-law rounds: the output holds these values, not exactly 1000 and
        // -3000.
        const int va = ContextMixerNamespace::ALawToLinear(codeA);
        const int vb = ContextMixerNamespace::ALawToLinear(codeB);
        const QVector<qint16> out = ReadPcm(SoundCardTestEnv::Path("mix.raw"));
        if (channels == 1) { // every sample is one slot's or the sum of both
            for (const qint16 s : out)
                QVERIFY2(s == va || s == vb || s == va + vb, qPrintable(QString::number(s)));
            return;
        }
        // Stereo samples are interleaved, slot a on even indexes and b on odd ones. A zero is
        // accepted where a slot had no audio ready, but the other slot's value is not, and the
        // counts rule out a channel that stays silent.
        int left = 0, right = 0;
        for (int i = 0; i + 1 < out.size(); i += 2) {
            QVERIFY(out[i] == va || out[i] == 0);
            QVERIFY(out[i + 1] == vb || out[i + 1] == 0);
            left += out[i] == va;
            right += out[i + 1] == vb;
        }
        QVERIFY(left > 100 && right > 100);
    }

    // A tone from the input file reaches the mixer as 8 kHz A-law and, routed to another
    // sound-card slot, the output file.
    void captureToPlayback()
    {
        QFile::remove(SoundCardTestEnv::Path("out.raw"));
        CAudioMediaSlot* mic = Create();
        CAudioMediaSlot* speaker = Create();
        // The route is set and the speaker activated before the microphone, so captured audio has
        // somewhere to go from the first block.
        m_mixer.Route(mic, speaker);
        QCOMPARE(Activate(speaker, true, "", "zedi_out"), MediaDone);
        QCOMPARE(Activate(mic, true, "~audio-mic~zedi_in", ""), MediaDone);
        QTRY_COMPARE_WITH_TIMEOUT(m_queue.LastState(mic->SlotId()), 2, TestSupport::ScaledMs(30000));
        QVERIFY(SawLine("[FOUND  zedi_in ] agn= false selected format: Format [rate=8000, chan=1"));
        // 16000 bytes are 8000 samples, one second of sound, enough for the averages below.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SoundCardTestEnv::Path("out.raw")).size() >= 16000, TestSupport::ScaledMs(30000));
        QCOMPARE(Activate(mic, false, "", ""), MediaPending);
        QCOMPARE(Activate(speaker, false, "", ""), MediaPending);
        QVERIFY(m_mixer.Received(mic).size() >= 8000);

        // The 1 kHz tone: two zero crossings every 8 samples, its level kept through A-law.
        const QVector<qint16> out = ReadPcm(SoundCardTestEnv::Path("out.raw"));
        double sum = 0;
        int crossings = 0;
        for (int i = 1; i < out.size(); ++i) {
            // A sine with peak 8000 has an rms of about 5657, inside the limits of 5000 and 6300;
            // longer gaps of silence would pull it below them.
            sum += double(out[i]) * out[i];
            // Zero counts as not negative, so a sample lying on the axis adds no extra crossing.
            crossings += (out[i - 1] < 0) != (out[i] < 0);
        }
        const double rms = std::sqrt(sum / out.size());
        QVERIFY2(rms > 5000 && rms < 6300, qPrintable(QString::number(rms)));
        QVERIFY2(qAbs(double(crossings) / out.size() - 0.25) < 0.03, qPrintable(QString::number(crossings)));
    }
};

QObject* MakeSoundCardDeviceTests()
{
    // The caller owns the object; main puts it in a unique_ptr and destroys it after its run.
    return new TestSoundCardDevices;
}

#include "tst_soundcarddevices.moc"
