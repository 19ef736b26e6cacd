/*
 * Qt Test cases that drive voice file playing, recording and deletion at three levels: a processor
 * task stepped by hand, the processor thread with a fake owner, and the file media engine with its
 * slots and a recording or real mixer. Requests go in through the Queue calls or slot commands and
 * are carried out later, so tests poll for the events, messages or states that answer them before
 * they look at audio or files. Audio is 8 bytes per millisecond throughout, and expected content
 * is computed from patterns instead of stored. The cases share one temporary directory and the
 * static settings of VoiceFilePaths, so a file or an allowed name left by one case is still there
 * for the next.
 */
#include "callmanager/engine/slotcmd.h"
#include "testsupport/timeoutscale.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/file/filemediaengine.h"
#include "callmanager/file/fileprocessor.h"
#include "callmanager/file/voicefilepaths.h"
#include "callmanager/file/voiceglobalstreamerslot.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxcontext.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"
#include "testsupport/cpuhog.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <unistd.h>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace EngineNamespace;

namespace {

// One PostFileEvent call, kept by value so that a test can inspect it after the file thread has
// moved on.
struct FileEvent
{
    quint64 slotId;
    // The tests tell outcomes apart by code and flag: 2 with flag 0 is a player opened and paused,
    // 2 with flag 2 its count reached, 3 with flag 1 a recorder opened, 4 a refused start, 5 a
    // stop, 6 a saved map and 7 a deleted file.
    int code;
    quint8 flag;
    // For a saved map this is its length in milliseconds: 8000 bytes of audio give 1000.
    qint32 value;
    QString text;
};

// Owner of a bare processor: keeps its events and the audio it played.
class FakeOwner : public CFileProcessorOwner
{
public:
    // Runs on the processor's thread while the test thread polls, so the list is touched only
    // under the lock.
    void PostFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text) override
    {
        QMutexLocker lock(&mutex);
        events.append({slotId, code, flag, value, text});
    }
    // Audio is kept twice: joined, to compare content across block borders, and block by block, to
    // check the size of each step.
    void PlayToSlot(quint64 slotId, const QByteArray& block) override
    {
        QMutexLocker lock(&mutex);
        played[slotId] += block;
        blocks[slotId].append(block);
    }
    // Returns a copy, so callers can walk the list without holding the lock while new events
    // arrive.
    QList<FileEvent> Events()
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    // A negative flag matches every flag. Events are never taken out, so once this is true it
    // stays true; a second occurrence has to be detected by counting or by the amount of audio.
    bool Has(quint64 slot, int code, int flag = -1)
    {
        for (const FileEvent& e : Events())
            if (e.slotId == slot && e.code == code && (flag < 0 || e.flag == flag))
                return true;
        return false;
    }
    // A slot that has played nothing gives an empty array, not an error.
    QByteArray Played(quint64 slot)
    {
        QMutexLocker lock(&mutex);
        return played.value(slot);
    }
    QList<QByteArray> Blocks(quint64 slot)
    {
        QMutexLocker lock(&mutex);
        return blocks.value(slot);
    }

    // Guards the three containers below. It is not recursive, so a method that calls Events(), as
    // Has() does, must not hold it already.
    QMutex mutex;
    QList<FileEvent> events;
    QHash<quint64, QByteArray> played;
    QHash<quint64, QList<QByteArray>> blocks;
};

// An owner whose slot holds audio the mixer has not taken yet.
class BackloggedOwner : public FakeOwner
{
public:
    // Tells the task how many bytes are still waiting to be heard. The value is a plain int
    // without a lock, which fits its use here: the task is stepped on the test's own thread.
    int PlayBacklog(quint64) override { return backlog; }
    int backlog = 0;
};

// Stands in for the queue that carries slot messages to the outside, and owns what it receives
// until the test ends.
class RecordingQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    // Takes ownership and reports success each time, so the sender never meets a full queue.
    bool Post(SlotMSG* message) override
    {
        messages.emplace_back(message);
        return true;
    }
    // Picks messages by their dynamic type and slot, in the order they were posted. The pointers
    // are borrowed; they stay valid when the vector grows, because only the unique_ptrs move and
    // nothing is removed.
    template <class T> std::vector<T*> Of(quint64 slot) const
    {
        std::vector<T*> found;
        for (const auto& m : messages)
            if (auto* t = dynamic_cast<T*>(m.get()); t && m->SlotId() == slot)
                found.push_back(t);
        return found;
    }
    std::vector<std::unique_ptr<SlotMSG>> messages;
};

// Stands in for the mixer: it stores the audio pushed to it by slot id, and counts pushes that
// come after the slot was released.
class RecordingMixer : public SlotMixerInterface<CCustomMediaSlot>
{
public:
    // Returning true means the block was taken, so it is deleted here once its bytes are copied.
    bool PutAudio(CCustomMediaSlot* slot, QByteArray* audio) override
    {
        QMutexLocker lock(&mutex);
        if (released.contains(slot->SlotId()))
            ++afterRelease;
        audioBySlot[slot->SlotId()] += *audio;
        delete audio;
        return true;
    }
    // Left empty so that audio already recorded stays available to the checks.
    void DropSlotAudio(CCustomMediaSlot*) override {}
    // Remembers the id and not the pointer, so later checks do not depend on the slot still
    // existing.
    void ReleaseSlot(CCustomMediaSlot* slot) override
    {
        QMutexLocker lock(&mutex);
        released.insert(slot->SlotId());
    }
    QSet<quint64> released;
    int afterRelease = 0; // audio of a slot the mixer had already let go
    QByteArray Audio(quint64 slot)
    {
        QMutexLocker lock(&mutex);
        return audioBySlot.value(slot);
    }
    QMutex mutex;
    QHash<quint64, QByteArray> audioBySlot;
};

// A mixer destination that keeps everything it hears.
class HearingSlot : public CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    // The bytes are copied before the frame is handed to the base class, because the pointer may
    // not be readable after that call. The inner scope drops the lock before the base class runs.
    MediaEngineError PutAudio(QByteArray* frame) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_heard += *frame;
        }
        return CPlaceholderMediaSlot::PutAudio(frame);
    }
    QByteArray Heard() const
    {
        QMutexLocker lock(&m_mutex);
        return m_heard;
    }

private:
    // Mutable so that the const Heard() can lock it.
    mutable QMutex m_mutex;
    QByteArray m_heard;
};

// Everything a player slot holds for the mixer, taken as the mixer's steps would.
QByteArray TakePlayed(CVoiceFileSlot* slot)
{
    QByteArray out;
    char frame[64];
    // Ends at the first call that yields nothing. Only n bytes are added, so a short last piece
    // keeps its real length: 800 bytes are twelve frames of 64 and one of 32.
    while (int n = slot->TakeTickAudio(frame, sizeof frame))
        out.append(frame, n);
    return out;
}

// Byte i is (7 * i + seed) mod 256, so with seed 0 the data runs 0, 7, 14 and byte 37 is 259 - 256
// = 3. Neighbouring bytes always differ and the sequence repeats only after 256 bytes, so a lost,
// doubled or shifted byte shows up in a comparison. Different seeds make blocks of equal size
// distinguishable.
QByteArray Pattern(int size, int seed = 0)
{
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed) & 0xFF);
    return data;
}

} // namespace

class TestVoiceFiles : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it, together with voices, maps and the
    // other files created below.
    QTemporaryDir m_dir;
    QString Voices() const { return m_dir.path() + "/voices"; }
    // Replaces an older file of the same name, so a case does not depend on what ran before it. A
    // failing QVERIFY leaves only this helper; the calling test goes on, but is marked as failed.
    void WriteVoice(const QString& name, const QByteArray& data)
    {
        QDir().mkpath(Voices());
        QFile f(Voices() + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

private slots:
    // Qt Test runs this before the other cases, so the map directory and the program directory are
    // set before a processor exists. Bare names such as "count.alaw" are then found in the voices
    // folder below the program directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZEDI_MAP_DIR", QFile::encodeName(m_dir.path() + "/maps"));
        VoiceFilePaths::SetProgramDirectory(m_dir.path());
    }

    // ---- the file thread ----

    void playerPlaysItsCountThenStops()
    {
        const QByteArray voice = Pattern(800); // 100 ms
        WriteVoice("count.alaw", voice);
        // Declared before the processor and therefore destroyed after it: the thread may call the
        // owner until Stop() has returned.
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        // The false asks for a player and the 3 is its play count; a count of 0 plays round and
        // round until stopped.
        QVERIFY(processor.QueueStart(11, "count.alaw", false, 3));
        // The opened event must arrive first, otherwise the empty check below would only show that
        // the thread had not got to the file yet.
        QTRY_VERIFY(owner.Has(11, 2, 0));
        QVERIFY(owner.Played(11).isEmpty()); // opens paused
        QVERIFY(processor.QueueContinue(11, "count.alaw", false));
        QTRY_VERIFY_WITH_TIMEOUT(owner.Has(11, 2, 2), TestSupport::ScaledMs(5000));
        // Three passes, nothing more, nothing lost.
        QCOMPARE(owner.Played(11), voice + voice + voice);
        // Back at the start: another run plays three times again.
        QVERIFY(processor.QueueContinue(11, "count.alaw", false));
        // The end event of the first run is still in the list, so waiting for it again would
        // succeed at once. The total is polled instead: six passes of 800 bytes, 4800 in all.
        QTRY_COMPARE_WITH_TIMEOUT(owner.Played(11).size(), 6 * voice.size(), TestSupport::ScaledMs(5000));
        QCOMPARE(owner.Played(11), voice + voice + voice + voice + voice + voice);
        processor.Stop();
    }

    // A signal played once and started again while its end still drains (a key pressed twice
    // in quick succession), or resumed after its end, plays once more and ends: it never loops.
    // The task is stepped here as the file thread steps it.
    void playerStartedAgainPlaysItsCountOnce()
    {
        const QByteArray voice = Pattern(800, 9); // 100 ms
        WriteVoice("once.alaw", voice);
        BackloggedOwner owner;
        // No thread is involved, so each Process() call is exactly one step and the backlog can be
        // changed between two of them.
        CFileProcessorTask task(&owner, 21, false, "once.alaw", 1);
        QVERIFY(task.Open());
        // Counts the ends reported so far. Has() could not tell a second end from the first.
        const auto ends = [&owner] {
            int n = 0;
            for (const FileEvent& e : owner.Events())
                n += e.code == 2 && e.flag == 2 ? 1 : 0;
            return n;
        };
        // State 3 lets the task play and state 2 pauses it; the task goes back to 2 by itself when
        // its count is reached.
        task.SetState(3);
        owner.backlog = 400; // the mixer still holds 50 ms: the end waits for it
        QVERIFY(task.Process());
        QCOMPARE(owner.Played(21), voice);
        // The voice was handed over in the step before, but 400 bytes are still unheard, so this
        // step must not report the end.
        QVERIFY(task.Process());
        QCOMPARE(ends(), 0);

        // Rewound during the drain: one more play, then the end.
        QVERIFY(task.Seek(0));
        owner.backlog = 0;
        // How many steps the end takes is not fixed, so up to four are allowed. A player that
        // looped would leave the count at 0 here and fail the next check.
        for (int step = 0; step < 4 && ends() == 0; ++step)
            QVERIFY(task.Process());
        QCOMPARE(ends(), 1);
        QCOMPARE(owner.Played(21), voice + voice);
        QCOMPARE(task.State(), 2);

        // Paused while its end drains (taken off its listeners), then played again without a
        // rewind: once more from the start, then the end.
        task.SetState(3);
        owner.backlog = 400;
        QVERIFY(task.Process());
        QCOMPARE(owner.Played(21), voice + voice + voice);
        // Pausing during the drain completes the run: the end is reported by this call itself,
        // with no further step, so the count goes from 1 to 2.
        task.SetState(2);
        QCOMPARE(ends(), 2);
        owner.backlog = 0;
        // No Seek() comes first. The task has to start from the beginning by itself, which the
        // fourth copy of the voice below confirms.
        task.SetState(3);
        for (int step = 0; step < 4 && ends() == 2; ++step)
            QVERIFY(task.Process());
        QCOMPARE(ends(), 3);
        QCOMPARE(owner.Played(21), voice + voice + voice + voice);
    }

    void loopingPlayerJoinsTailAndHeadAndSeeks()
    {
        const QByteArray voice = Pattern(200, 3); // 25 ms: every few steps cross the end
        WriteVoice("loop.alaw", voice);
        WriteVoice("empty.alaw", QByteArray());
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(1, "loop.alaw", false, 0));
        QVERIFY(processor.QueueContinue(1, "loop.alaw", false));
        QVERIFY(processor.QueueStart(2, "empty.alaw", false, 0));
        QVERIFY(processor.QueueContinue(2, "empty.alaw", false));
        // More than 800 bytes means that the end of the 200-byte file has been crossed several
        // times.
        QTRY_VERIFY(owner.Played(1).size() > 4 * voice.size());
        processor.QueueStop(1);
        QTRY_VERIFY(owner.Has(1, 5));
        // Read after the stop event, so that the amount no longer grows while it is compared.
        const QByteArray played = owner.Played(1);
        QByteArray expected;
        // The stop can fall anywhere in the file, so whole copies are joined until they cover what
        // was played and then cut. For 1040 bytes played, six copies make 1200 and the first 1040
        // count.
        while (expected.size() < played.size())
            expected += voice;
        QCOMPARE(played, expected.left(played.size()));
        // Every block is a full step: the tail and the head travel together.
        for (const QByteArray& b : owner.Blocks(1))
            QVERIFY2(b.size() >= 80 && b.size() % 8 == 0, qPrintable(QString::number(b.size())));
        // An empty file gives empty blocks and never fails.
        QTRY_VERIFY(!owner.Blocks(2).isEmpty());
        for (const QByteArray& b : owner.Blocks(2))
            QVERIFY(b.isEmpty());
        QVERIFY(!owner.Has(2, 1));

        // A seek to 1500 ms goes to byte 12000.
        const QByteArray longVoice = Pattern(16000, 5);
        WriteVoice("long.alaw", longVoice);
        QVERIFY(processor.QueueStart(3, "long.alaw", false, 1));
        // 1500 ms * 8 bytes = 12000, which leaves 4000 bytes to play. The seek is queued before
        // the continue, so nothing of the file's start is heard.
        QVERIFY(processor.QueueSeek(3, "long.alaw", 1500));
        QVERIFY(processor.QueueContinue(3, "long.alaw", false));
        QTRY_VERIFY_WITH_TIMEOUT(owner.Has(3, 2, 2), TestSupport::ScaledMs(5000));
        QCOMPARE(owner.Played(3), longVoice.mid(12000));
        processor.Stop();
    }

    void recorderWritesWhatItIsGiven()
    {
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(5, "rec.alaw", true, 0));
        QTRY_VERIFY(owner.Has(5, 3, 1));
        QByteArray all;
        for (int i = 0; i < 10; ++i) {
            const QByteArray block = Pattern(64, i);
            all += block;
            // An accepted block belongs to the processor from here on; only a refused one stays
            // with the caller.
            QVERIFY(processor.QueueAudio(5, new QByteArray(block)));
        }
        QVERIFY(processor.QueueSeek(5, "rec.alaw", 0)); // ignored by a recorder
        QVERIFY(processor.QueueStop(5));
        // The stop was queued behind the ten blocks, so its event means that all 640 bytes have
        // been dealt with and the file can be read.
        QTRY_VERIFY(owner.Has(5, 5));
        QFile f(Voices() + "/rec.alaw");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), all);
        processor.Stop();
    }

    // "../victim" and the absolute path both lead to the file that the test fills with "keep".
    // Those rows ask for recording, because opening for writing is what would destroy it. The map
    // row has the form of a map file's name but lies outside the map directory, so the name alone
    // must not be enough.
    void namesOutsideVoicesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("record");
        QTest::newRow("missing file") << "missing.alaw" << false;
        QTest::newRow("parent folder") << "../victim" << true;
        QTest::newRow("absolute") << (m_dir.path() + "/victim") << true;
        QTest::newRow("sub folder") << "sub/x.alaw" << true;
        QTest::newRow("map name elsewhere") << (m_dir.path() + "/rec-map-00000001") << true;
        QTest::newRow("empty") << "" << false;
    }

    // Each row has to be answered with event 4 and without event 3, and must leave the disk as it
    // was.
    void namesOutsideVoicesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, record);
        QFile victim(m_dir.path() + "/victim");
        QVERIFY(victim.open(QIODevice::WriteOnly | QIODevice::Truncate));
        victim.write("keep");
        victim.close();
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(7, name, record, 0));
        QTRY_VERIFY(owner.Has(7, 4));
        QVERIFY(!owner.Has(7, 3));
        // The thread is stopped before the files are examined, so no late write can follow the
        // checks.
        processor.Stop();
        QCOMPARE(QFileInfo(victim.fileName()).size(), 4); // not truncated
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/rec-map-00000001"));
    }

    void configuredNamesAreUsedAsTheyStand()
    {
        const QString outside = m_dir.path() + "/configured.alaw";
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Pattern(160));
        f.close();
        // Has to come before the allowance: the same path resolves to nothing until it is
        // registered, and nothing in this case withdraws it afterwards.
        QVERIFY(VoiceFilePaths::Resolve(outside, false).isEmpty());
        VoiceFilePaths::AllowConfiguredName(outside);
        QVERIFY(!VoiceFilePaths::IsAcceptedName(outside)); // still not a client's name
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(4, outside, false, 1));
        QVERIFY(processor.QueueContinue(4, outside, false));
        QTRY_VERIFY(owner.Has(4, 2, 2));
        QCOMPARE(owner.Played(4), Pattern(160));
        processor.Stop();
    }

    // Whether a recording may start depends on three things together: the name, the point that the
    // name is configured for, and the point of the session that records. Most refused rows name a
    // file that already exists, so that overwriting it would be noticed.
    void recordingsWriteOnlyTheirOwnFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("owner"); // the point whose "FileName" it is, if any
        QTest::addColumn<QString>("point"); // the point of the recording session
        QTest::addColumn<bool>("records");
        QTest::newRow("new name") << "fresh.alaw" << "" << "FILE.3" << true;
        QTest::newRow("a point's own recording") << "own.alaw" << "FILE.3" << "FILE.3" << true;
        QTest::newRow("another voice file") << "other.alaw" << "" << "FILE.3" << false;
        QTest::newRow("another point's file") << "other.alaw" << "FILE.4" << "FILE.3" << false;
        // A session from the pool gains no right to a file that is configured for another point.
        QTest::newRow("another point's file from the pool") << "other.alaw" << "FILE.4" << "FILE.2147483647" << false;
        QTest::newRow("configured outside voices") << (m_dir.path() + "/outside.conf") << "FILE.3" << "FILE.3" << false;
        QTest::newRow("link out of voices") << "link.alaw" << "FILE.3" << "FILE.3" << false;
        // A hard link lies inside voices and has no target path to follow, so looking at the path
        // alone would not tell it from an ordinary file.
        QTest::newRow("second name of a file") << "hard.alaw" << "FILE.3" << "FILE.3" << false;
        // An alarm's recorded message is recorded anew at every alarm, through the pool.
        QTest::newRow("an alarm's message again") << "alarm_out_7" << "" << "FILE.2147483647" << true;
        QTest::newRow("a point's file of an alarm's name") << "alarm_out_8" << "FILE.4" << "FILE.2147483647" << false;
        // This file exists beforehand with its own content. The added suffix makes it an ordinary
        // voice file, so it is refused although "alarm_out_7" may be recorded again.
        QTest::newRow("not quite an alarm's name") << "alarm_out_7.alaw" << "" << "FILE.2147483647" << false;
        // The name qualifies, but it is a symbolic link to outside.conf, so the name must not be
        // the only test.
        QTest::newRow("an alarm's name linked out of voices") << "alarm_out_9" << "" << "FILE.2147483647" << false;
    }

    void recordingsWriteOnlyTheirOwnFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, owner);
        QFETCH(QString, point);
        QFETCH(bool, records);
        const QByteArray keep("keep");
        // These exist with the same four bytes before every row; whatever the row does not record
        // to must still hold them at the end.
        const QStringList kept{QStringLiteral("own.alaw"), QStringLiteral("other.alaw"), QStringLiteral("alarm_out_7"),
                               QStringLiteral("alarm_out_8"), QStringLiteral("alarm_out_7.alaw")};
        for (const QString& file : kept)
            WriteVoice(file, keep);
        QFile outside(m_dir.path() + "/outside.conf");
        QVERIFY(outside.open(QIODevice::WriteOnly | QIODevice::Truncate));
        outside.write(keep);
        outside.close();
        // Leftovers of the previous row go first. "fresh.alaw" has to be new, and creating a link
        // fails when its name is already taken.
        QFile::remove(Voices() + "/fresh.alaw");
        QFile::remove(Voices() + "/link.alaw");
        QFile::remove(Voices() + "/hard.alaw");
        QFile::remove(Voices() + "/alarm_out_9");
        QFile::link(outside.fileName(), Voices() + "/link.alaw");
        QFile::link(outside.fileName(), Voices() + "/alarm_out_9");
        // Makes a second directory entry for the same file, not a symbolic link. This needs both
        // names on one file system, which the shared temporary directory provides.
        QCOMPARE(::link(QFile::encodeName(outside.fileName()).constData(),
                        QFile::encodeName(Voices() + "/hard.alaw").constData()), 0);
        // Nothing here takes the allowance back after the row, so the order of rows matters:
        // "other.alaw" is tried without an owner before a later row gives it to FILE.4.
        if (!owner.isEmpty())
            VoiceFilePaths::AllowConfiguredName(name, owner);

        FakeOwner events;
        CFileProcessor processor(&events);
        processor.start();
        // The last argument names the point that the session records for; it is compared with the
        // owner registered above.
        QVERIFY(processor.QueueStart(12, name, true, 0, point));
        if (records) {
            QTRY_VERIFY(events.Has(12, 3, 1));
            QVERIFY(processor.QueueAudio(12, new QByteArray(Pattern(64))));
            QVERIFY(processor.QueueStop(12));
            QTRY_VERIFY(events.Has(12, 5));
            QFile recorded(Voices() + "/" + name);
            QVERIFY(recorded.open(QIODevice::ReadOnly));
            // The file holds the 64 new bytes and nothing else: a recording replaces the old
            // "keep" and does not append to it.
            QCOMPARE(recorded.readAll(), Pattern(64));
        } else {
            QTRY_VERIFY(events.Has(12, 4));
            QVERIFY(!events.Has(12, 3));
        }
        processor.Stop();
        // link.alaw, hard.alaw and alarm_out_9 all lead to this file, so one comparison covers the
        // three ways of writing through a link.
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), keep);
        for (const QString& file : kept) {
            // Only a name that was really recorded is left out. A refused name is checked like the
            // others.
            if (file == name && records)
                continue;
            QFile other(Voices() + "/" + file);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QVERIFY2(other.readAll() == keep, qPrintable(file));
        }
    }

    void playerFoldersOpenForPlayingOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("plays");
        // The test function builds the same path again; the two must stay equal or the rows would
        // name files that are never created.
        const QString store = m_dir.path() + "/store/_files";
        QTest::newRow("store file") << (store + "/tone.aud") << false << true;
        QTest::newRow("recording there") << (store + "/new.aud") << true << false;
        QTest::newRow("passwd") << "/etc/passwd" << false << false;
        // x.aud exists and the text of this path begins with the allowed folder, so neither a
        // missing file nor a plain prefix comparison explains the refusal.
        QTest::newRow("climbing out") << (store + "/../x.aud") << false << false;
        QTest::newRow("link out") << (store + "/link.aud") << false << false;
        QTest::newRow("folder itself") << store << false << false;
    }

    // A player folder widens what can be played, but neither what can be recorded nor what can be
    // reached from it through ".." or a link.
    void playerFoldersOpenForPlayingOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, record);
        QFETCH(bool, plays);
        const QString store = m_dir.path() + "/store/_files";
        QVERIFY(QDir().mkpath(store));
        for (const QString& path : {store + "/tone.aud", m_dir.path() + "/store/x.aud"}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(Pattern(160));
        }
        // From the second row on the link is already there and this call changes nothing.
        QFile::link(m_dir.path() + "/store/x.aud", store + "/link.aud");
        VoiceFilePaths::SetPlayerFolders({store});
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(9, name, record, 1));
        // Queued for the refused rows too, so that a file opened by mistake would really play and
        // be noticed.
        QVERIFY(processor.QueueContinue(9, name, record));
        if (plays) {
            QTRY_VERIFY(owner.Has(9, 2, 2));
            QCOMPARE(owner.Played(9), Pattern(160));
        } else {
            QTRY_VERIFY(owner.Has(9, 4));
            // Gives a wrongly opened player time to deliver audio before its absence is checked.
            QTest::qWait(50);
            QVERIFY(owner.Played(9).isEmpty());
        }
        processor.Stop();
        // The folders are a process-wide setting, so they are cleared for the cases that follow
        // and for the last check here.
        VoiceFilePaths::SetPlayerFolders({});
        QVERIFY(!QFileInfo::exists(store + "/new.aud"));
        QVERIFY(VoiceFilePaths::ResolvePlayerFile(store + "/tone.aud").isEmpty()); // closed by default
    }

    // The number before the colon is a length in milliseconds, at 8 bytes each: 600000 gives
    // 4800000 bytes. Less than 10 s is raised to 10 s, so 5000 gives 80000. A missing or
    // unreadable number gives the full 30 minutes, 14400000 bytes, while a number above that gives
    // 0 instead of being cut down.
    void ringSizes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint64>("size");
        QTest::newRow("short raised to 10 s") << "5000:map" << quint64(80000);
        QTest::newRow("10 minutes") << "600000:map" << quint64(4800000);
        QTest::newRow("not a number") << "x:map" << quint64(14400000);
        QTest::newRow("bare") << ":map" << quint64(14400000);
        QTest::newRow("30 minutes") << "1800000:map" << quint64(14400000);
        QTest::newRow("above the cap") << "1800001:map" << quint64(0);
        // The largest value of 32 unsigned bits; it has to give 0 as well and not wrap round to a
        // size that looks valid.
        QTest::newRow("far above") << "4294967295:map" << quint64(0);
    }

    void ringSizes()
    {
        QFETCH(QString, address);
        QFETCH(quint64, size);
        QCOMPARE(CInStreamProcessorTask::RingSizeFor(address), size);
    }

    void ringSavesBeforeAndAfterWrapping()
    {
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        // A map left by an earlier run is gone once the thread runs.
        QVERIFY(!VoiceFilePaths::PrepareMapDirectory().path.isEmpty());
        const QString stale = VoiceFilePaths::MapFileName(99);
        QFile old(stale);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // 10000 ms make a ring of 80000 bytes, which the audio below first leaves mostly empty and
        // then overfills.
        QVERIFY(processor.QueueStart(9, "10000:map", true, 0));
        QTRY_VERIFY(owner.Has(9, 3, 1));

        QVERIFY(processor.QueueSaveMap(9, "10000:map")); // before any audio: empty map
        const QByteArray first = Pattern(8000, 1);
        QVERIFY(processor.QueueAudio(9, new QByteArray(first)));
        QVERIFY(processor.QueueSaveMap(9, "10000:map"));
        QByteArray all = first;
        // Ten blocks after the first make 88000 bytes, 8000 more than the ring holds, so exactly
        // the first block is overwritten.
        for (int i = 0; i < 10; ++i) {
            const QByteArray block = Pattern(8000, 20 + i);
            all += block;
            QVERIFY(processor.QueueAudio(9, new QByteArray(block)));
        }
        // Saves and audio go through the same queue in order, so each map holds what was queued
        // before it: nothing, then 1000 ms, then the full 10000 ms.
        QVERIFY(processor.QueueSaveMap(9, "10000:map"));
        auto savesOf = [&] {
            QList<FileEvent> saves;
            for (const FileEvent& e : owner.Events())
                if (e.code == 6)
                    saves.append(e);
            return saves;
        };
        QTRY_COMPARE(savesOf().size(), 3);
        const QList<FileEvent> saves = savesOf();
        QCOMPARE(saves[0].text, VoiceFilePaths::MapFileName(0));
        QCOMPARE(saves[0].value, 0);
        QCOMPARE(saves[1].value, 1000);
        QCOMPARE(saves[2].value, 10000);
        // A file that cannot be opened gives a text of its own, so it is not mistaken for an empty
        // map.
        auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        };
        QCOMPARE(read(saves[1].text), first);
        QCOMPARE(read(saves[2].text), all.right(80000)); // oldest byte first
        // Only this service may read or replace the maps.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(VoiceFilePaths::MapDirectory()).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 for the directory and
        // 0600 for a map, both for the owner only.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(::stat(QFile::encodeName(saves[2].text).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);

        // The streamer deletes a map it reported; the thread's end removes the rest.
        QVERIFY(processor.QueueDeleteFile(9, saves[1].text));
        QTRY_VERIFY(owner.Has(9, 7));
        QVERIFY(!QFileInfo::exists(saves[1].text));
        processor.Stop();
        QVERIFY(!QFileInfo::exists(saves[2].text));
    }

    // "xa.alaw" ends with "a.alaw", so matching players by the end of the name would stop slot 3
    // as well.
    void deletionStopsPlayersOfThatFileOnly()
    {
        WriteVoice("a.alaw", Pattern(800));
        WriteVoice("xa.alaw", Pattern(800));
        FakeOwner owner;
        CFileProcessor processor(&owner);
        processor.start();
        QVERIFY(processor.QueueStart(1, "a.alaw", false, 0));
        QVERIFY(processor.QueueStart(2, "a.alaw", false, 0));
        QVERIFY(processor.QueueStart(3, "xa.alaw", false, 0));
        QVERIFY(processor.QueueDeleteFile(0, "a.alaw"));
        QVERIFY(processor.QueueDeleteFile(0, "../a.alaw")); // refused, stops nothing
        QTRY_VERIFY(owner.Has(1, 5) && owner.Has(2, 5));
        QVERIFY(!QFileInfo::exists(Voices() + "/a.alaw"));
        QVERIFY(QFileInfo::exists(Voices() + "/xa.alaw"));
        // Still running: a continue plays it.
        QVERIFY(processor.QueueContinue(3, "xa.alaw", false));
        // The continue was queued behind both deletions. Audio from slot 3 therefore shows that
        // they have been handled, and the missing stop event below is a real result and not just
        // an early look.
        QTRY_VERIFY(!owner.Played(3).isEmpty());
        QVERIFY(!owner.Has(3, 5));
        processor.Stop();
    }

    void queueIsBounded()
    {
        FakeOwner owner;
        CFileProcessor processor(&owner); // not started: nothing is taken out
        // The loop runs to QueueLimit inclusive, so one request more than the limit is accepted
        // and the next one is refused.
        for (int i = 0; i <= CFileProcessor::QueueLimit; ++i)
            QVERIFY(processor.QueueStop(1));
        auto* block = new QByteArray(64, 1);
        QVERIFY(!processor.QueueAudio(1, block));
        delete block; // stays with the caller when refused
        QVERIFY(!processor.QueueStart(1, "a", false, 0));
    }

    // ---- the engine and its slots ----

    void engineCreatesAndRunsSlots()
    {
        const QByteArray voice = Pattern(400); // 50 ms
        WriteVoice("two.alaw", voice);
        RecordingMixer mixer;
        RecordingQueue queue;
        CFileMediaEngine engine(&mixer, &queue, nullptr);
        SlotCMDCounter counter;

        // Kind 4 makes a plain file slot and kind 6 the global streamer. The new slot comes back
        // through the command's createdSlot.
        auto create = [&](quint8 kind) {
            SlotCMDCreate cmd(counter, kind);
            engine.MakeSlotCMD(&cmd);
            return static_cast<CVoiceFileSlot*>(cmd.createdSlot);
        };
        // In the checks below, 6 answers a request that sets a change going, and 9 one that does
        // not fit the slot's present state, such as a second activation or a second stop.
        auto activate = [&](CVoiceFileSlot* slot, bool on, const QString& mode, const QString& name, quint8 count) {
            SlotCMDActivate cmd(counter, slot->SlotId(), "c", on, mode, name, count, nullptr, nullptr, 0, 0);
            return int(engine.MakeSlotCMD(&cmd));
        };
        CVoiceFileSlot* player = create(4);
        CVoiceFileSlot* streamer = create(6);
        // Compares the exact classes. A dynamic_cast would not do, because the streamer is a
        // CVoiceFileSlot too.
        QCOMPARE(QString(typeid(*player).name()), QString(typeid(CVoiceFileSlot).name()));
        QCOMPARE(QString(typeid(*streamer).name()), QString(typeid(CVoiceGlobalStreamerSlot).name()));
        QVERIFY(streamer->IsRecorder());

        // Player with count 2: open (0), playing (1), count reached (2); state stays up.
        QCOMPARE(activate(player, true, "Recorder", "two.alaw", 2), 6); // case-sensitive: a player
        QVERIFY(!player->IsRecorder());
        QCOMPARE(player->State(), 3);
        QCOMPARE(activate(player, true, "", "two.alaw", 2), 9);
        // The activation returns before the file is open; state 2 shows that the file thread has
        // answered and the player waits, paused.
        QTRY_COMPARE(player->State(), 2);
        SlotCMDContinue run(counter, player->SlotId(), 3);
        QCOMPARE(int(engine.MakeSlotCMD(&run)), 0);
        QTRY_COMPARE_WITH_TIMEOUT(queue.Of<SlotPlayerMSG>(player->SlotId()).size(), size_t(3), TestSupport::ScaledMs(5000));
        const auto flags = queue.Of<SlotPlayerMSG>(player->SlotId());
        QCOMPARE(int(flags[0]->state), 0);
        QCOMPARE(int(flags[1]->state), 1);
        QCOMPARE(int(flags[2]->state), 2);
        QCOMPARE(player->State(), 2);
        // Nothing took audio during the run, so the slot still holds both passes, 2 * 400 bytes.
        QCOMPARE(TakePlayed(player), voice + voice);
        QVERIFY(mixer.Audio(player->SlotId()).isEmpty()); // taken by the steps, never queued
        QCOMPARE(activate(player, false, "", "", 16), 6);
        QTRY_COMPARE(player->State(), 1);
        QCOMPARE(activate(player, false, "", "", 16), 9);

        // A recorder gets the mixer's audio once it is up.
        CVoiceFileSlot* recorder = create(4);
        QByteArray early(64, 1);
        // Before its activation the slot refuses mixer audio with 9, and these 64 bytes must not
        // turn up in the file.
        QCOMPARE(int(recorder->PutAudio(new QByteArray(early))), 9);
        QCOMPARE(activate(recorder, true, "recorder", "mix.alaw", 0), 6);
        QTRY_COMPARE(recorder->State(), 2);
        QByteArray mixed;
        for (int i = 0; i < 5; ++i) {
            mixed += Pattern(64, i);
            QCOMPARE(int(recorder->PutAudio(new QByteArray(Pattern(64, i)))), 0);
            // Steps the mixer gave up keep their time in the recording, as silence.
            if (i == 2) {
                // 128 bytes are 16 ms, the length of two mixer blocks. They belong behind the
                // third block, at byte 192, which makes the finished file 5 * 64 + 128 = 448 bytes
                // long.
                recorder->MissedMixedAudio(128);
                mixed += QByteArray(128, char(0xD5));
            }
        }
        QCOMPARE(int(player->PutAudio(new QByteArray(64, 0))), 9);
        QCOMPARE(activate(recorder, false, "", "", 16), 6);
        // The file is complete only when the slot reports state 1; reading earlier could miss
        // queued blocks.
        QTRY_COMPARE(recorder->State(), 1);
        QFile recorded(Voices() + "/mix.alaw");
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(recorded.readAll(), mixed);

        // A missing file: requested (3), failed (8, cause 1), stopped (1).
        CVoiceFileSlot* missing = create(4);
        // The request itself is accepted; that the file is missing comes back later, as states.
        QCOMPARE(activate(missing, true, "", "nothere.alaw", 1), 6);
        QCOMPARE(missing->State(), 3);
        QTRY_COMPARE(missing->State(), 1);
        std::vector<int> states;
        for (auto* s : queue.Of<SlotStatusMSG>(missing->SlotId()))
            states.push_back(int(s->state));
        QCOMPARE(states, std::vector<int>({3, 8, 1}));

        // The streamer saves its ring and deletes what it reported.
        QCOMPARE(activate(streamer, true, "", "5000:map", 0), 6);
        QTRY_COMPARE(streamer->State(), 2);
        QCOMPARE(int(streamer->PutAudio(new QByteArray(Pattern(800)))), 0);
        // Without a name the command asks for a save of the ring; with the path of a reported map,
        // as further down, it asks for that map's deletion.
        SlotCMDFile save(counter, streamer->SlotId(), QString());
        QCOMPARE(int(engine.MakeSlotCMD(&save)), 0);
        QTRY_COMPARE(queue.Of<SlotRecorderMSG>(streamer->SlotId()).size(), size_t(1));
        const SlotRecorderMSG* map = queue.Of<SlotRecorderMSG>(streamer->SlotId())[0];
        // 800 bytes at 8 per millisecond.
        QCOMPARE(map->fileSizeMs, 100u);
        QVERIFY(VoiceFilePaths::IsMapFilePath(map->fileName));
        const QString mapPath = map->fileName;
        SlotCMDFile del(counter, streamer->SlotId(), mapPath);
        QCOMPARE(int(engine.MakeSlotCMD(&del)), 0);
        QTRY_COMPARE(queue.Of<SlotRecorderMSG>(streamer->SlotId()).size(), size_t(2));
        QCOMPARE(queue.Of<SlotRecorderMSG>(streamer->SlotId())[1]->fileName, mapPath);
        QVERIFY(!QFileInfo::exists(mapPath));

        // Unknown slots.
        SlotCMDActivate ghost(counter, 999999, "c", true, "", "x", 0, nullptr, nullptr, 0, 0);
        // The answer for an unknown slot depends on the command: 2 for an activation and 8 for a
        // seek.
        QCOMPARE(int(engine.MakeSlotCMD(&ghost)), 2);
        SlotCMDSeek ghostSeek(counter, 999999, 0);
        QCOMPARE(int(engine.MakeSlotCMD(&ghostSeek)), 8);
    }

    // A file played through the real mixer while every core is busy comes out as it is on
    // disk, frame after frame: the mixer's steps take it from the slot's buffer.
    void fileThroughTheMixerOnABusyHostIsUnchanged()
    {
        QByteArray voice(4 * 8000, 0); // 4 s, every 64-byte window unique, never silence
        // A fixed start value gives the same file on every run, so a failure can be repeated.
        quint32 x = 12345;
        for (int i = 0; i < voice.size(); ++i) {
            x = x * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very
            // few steps.
            quint8 b = quint8(x >> 16);
            // The silence byte 0xD5 is replaced, so a 0xD5 heard later can only be a gap and never
            // part of the file.
            voice[i] = char(b == 0xD5 ? 0xD4 : b);
        }
        WriteVoice("busy-host.alaw", voice);
        ContextMixerNamespace::CContextMixer mixer;
        mixer.start(QThread::TimeCriticalPriority);
        RecordingQueue queue;
        CFileMediaEngine engine(mixer.SlotInterface(), &queue, nullptr);
        CPlaceholderMediaEngine listenerEngine(mixer.SlotInterface(), nullptr, nullptr);
        // Created by the test and added by hand, so that the override which records the frames is
        // the one the mixer reaches.
        auto* listener = new HearingSlot(&listenerEngine);
        listenerEngine.AddSlot(listener);
        SlotCMDCounter counter;
        SlotCMDCreate create(counter, 4);
        engine.MakeSlotCMD(&create);
        auto* player = static_cast<CVoiceFileSlot*>(create.createdSlot);
        SlotCMDActivate on(counter, player->SlotId(), "c", true, "", "busy-host.alaw", 1, nullptr, nullptr, 0, 0);
        QCOMPARE(int(engine.MakeSlotCMD(&on)), 6);
        QTRY_COMPARE(player->State(), 2);

        auto* context = new CMuxContext(nullptr, player, 0, 1, ContextMixerNamespace::MixConnect, 0);
        // With 0.0f the bytes have to reach the listener unaltered, which the comparison at the
        // end relies on.
        context->AddConnection(player, listener, 0.0f);
        QVERIFY(mixer.ContextInterface()->PutContext(context, new QByteArray(1, char(ContextMixerNamespace::MixConnect))));
        // Frames already flow while the player is still paused, so the file's start cannot be lost
        // while the connection is being set up.
        QTRY_VERIFY(listener->FrameCount() > 0);

        // The limit is far above the 4 s of audio, so the load lasts for the whole playback;
        // Stop() ends it earlier.
        CpuHog hog(std::chrono::seconds(30));
        SlotCMDContinue run(counter, player->SlotId(), 3);
        QCOMPARE(int(engine.MakeSlotCMD(&run)), 0);
        // The three messages are opened, playing and count reached.
        QTRY_VERIFY_WITH_TIMEOUT(queue.Of<SlotPlayerMSG>(player->SlotId()).size() >= 3, TestSupport::ScaledMs(20000));
        // The tail leaves the buffer within a few steps.
        QTRY_VERIFY_WITH_TIMEOUT(player->PlayBacklog() == 0, TestSupport::ScaledMs(5000));
        // The last frames have left the slot's buffer but may still be on their way through the
        // mixer.
        QTest::qWait(100);
        hog.Stop();

        const QByteArray out = listener->Heard();
        // The first frame may start inside the file; from there on the file comes as it is.
        int offset = 0;
        int at = -1;
        // What was heard begins with frames from the paused time, so the file's start has to be
        // searched for. The 64-byte window is tried from file position 0 up to 63, since the first
        // frame may begin a little way into the file.
        while (offset < 64 && at < 0)
            at = out.indexOf(voice.mid(offset++, 64));
        // The loop has already counted one further: a match for the window at 5 leaves 6, and this
        // restores 5.
        --offset;
        QVERIFY2(at >= 0, "the file's start never came out");
        // mid() returns less when too little was heard, so a missing end shows in the size check
        // below, even if every byte present is right.
        const QByteArray played = out.mid(at, voice.size() - offset);
        int firstDifference = -1;
        for (int i = 0; i < played.size() && firstDifference < 0; ++i) {
            if (played.at(i) != voice.at(offset + i))
                firstDifference = i;
        }
        // A reported difference at -1 means that the bytes agree and only the length is wrong.
        QVERIFY2(firstDifference < 0 && played.size() == voice.size() - offset,
                 qPrintable(QStringLiteral("first difference at %1 of %2").arg(firstDifference).arg(played.size())));

        SlotCMDDestroy destroy(counter, player->SlotId());
        QCOMPARE(int(engine.MakeSlotCMD(&destroy)), 0);
        mixer.Stop();
    }

    void slotLessDeletionStopsPlayersAndDestroyedSlotsAreLeftAlone()
    {
        // One second of audio, played with count 0, so the players are still running when the slot
        // is destroyed and the file deleted.
        WriteVoice("busy.alaw", Pattern(8000));
        RecordingMixer mixer;
        RecordingQueue queue;
        CFileMediaEngine engine(&mixer, &queue, nullptr);
        SlotCMDCounter counter;
        QList<CVoiceFileSlot*> fileSlots;
        for (int i = 0; i < 3; ++i) {
            SlotCMDCreate create(counter, 4);
            engine.MakeSlotCMD(&create);
            auto* slot = static_cast<CVoiceFileSlot*>(create.createdSlot);
            SlotCMDActivate on(counter, slot->SlotId(), "c", true, "", "busy.alaw", 0, nullptr, nullptr, 0, 0);
            QCOMPARE(int(engine.MakeSlotCMD(&on)), 6);
            // Sent without waiting for the file to open; the engine has to accept it even so.
            SlotCMDContinue run(counter, slot->SlotId(), 3);
            QCOMPARE(int(engine.MakeSlotCMD(&run)), 0);
            fileSlots.append(slot);
        }
        // Waits until audio has really reached the third slot, so that it is destroyed in the
        // middle of playing.
        QTRY_VERIFY(fileSlots[2]->PlayBacklog() > 0);

        // Destroyed while playing: its task may still run, the slot is never called again.
        const quint64 gone = fileSlots[2]->SlotId();
        SlotCMDDestroy destroy(counter, gone);
        QCOMPARE(int(engine.MakeSlotCMD(&destroy)), 0);

        NoSlotCMDDelFile del(counter, "busy.alaw");
        QCOMPARE(int(engine.MakeSlotCMD(&del)), 0);
        // Only the first two slots are asked; the third no longer exists.
        QTRY_VERIFY(fileSlots[0]->State() == 1 && fileSlots[1]->State() == 1);
        QVERIFY(!QFileInfo::exists(Voices() + "/busy.alaw"));
        // Leaves time for a late call from the destroyed slot's task, so that the two checks below
        // can catch it.
        QTest::qWait(50);
        QVERIFY(mixer.Audio(gone).isEmpty());
        QCOMPARE(mixer.afterRelease, 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
ZEDI_TEST_GUILESS_MAIN(TestVoiceFiles)
#include "tst_voicefiles.moc"
