// VEXA devices end to end inside the process: USB engine and slot, device object and I/O thread
// against pseudo-terminal device simulators under a temporary device root.
#include "vexasimulator.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/usb/usbmediaengine.h"
#include "callmanager/usb/usbmediaslot.h"
#include "callmanager/usb/usbdeviceprocessor.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include "testsupport/eventwait.h"

using namespace EngineNamespace;

namespace {

// Stands in for the manager queue and the mixer: keeps what the engine hands over.
class Recorder : public SlotSignallingInterface<SlotMSG>, public SlotMixerInterface<CCustomMediaSlot>
{
public:
    // Flat copy of a message, kept because the message itself is deleted on arrival. Fields that
    // its type does not carry keep their defaults.
    struct Message
    {
        int type = -1;
        quint64 slotId = 0;
        quint32 state = 0;
        quint32 kind = 0;
        quint8 flags = 0;
        quint8 key = 0;
        quint32 value = 0;
        quint8 indicator = 0;
        QVector<quint16> pairs;
        quint8 handsetUp = 0;
    };

    // Takes ownership of the message. It is copied and deleted before the lock is taken, so the
    // mutex covers just the append.
    bool Post(SlotMSG* msg) override
    {
        Message m;
        m.type = msg->Type();
        m.slotId = msg->SlotId();
        if (auto* s = dynamic_cast<SlotStatusMSG*>(msg))
            m.state = s->state;
        if (auto* c = dynamic_cast<SlotCtlDevMSG*>(msg)) {
            m.kind = c->subKind;
            m.flags = c->flags;
            m.key = c->buttonId;
            m.value = c->value;
            m.indicator = c->indicator;
            m.pairs = c->buttons;
        }
        if (auto* u = dynamic_cast<SlotUsbMSG*>(msg))
            m.handsetUp = u->handsetUp;
        delete msg;
        QMutexLocker lock(&m_mutex);
        m_messages.append(m);
        return true;
    }
    bool PutAudio(CCustomMediaSlot*, QByteArray* audio) override
    {
        QMutexLocker lock(&m_mutex);
        // QByteArray shares its data by reference count, so the stored block survives the deletion
        // of the one passed in.
        m_audio.append(*audio);
        delete audio;
        return true;
    }
    void DropSlotAudio(CCustomMediaSlot*) override {}
    void ReleaseSlot(CCustomMediaSlot*) override {}

    // A negative type matches each message. The result is a copy made under the lock, so a test
    // can walk it while further messages arrive.
    QList<Message> ofType(int type)
    {
        QMutexLocker lock(&m_mutex);
        QList<Message> found;
        for (const Message& m : m_messages)
            if (type < 0 || m.type == type)
                found.append(m);
        return found;
    }
    QList<quint32> states()
    {
        QList<quint32> s;
        // ofType() takes the mutex itself. It is not recursive, so holding it here would deadlock.
        for (const Message& m : ofType(SlotMSG::Status))
            s.append(m.state);
        return s;
    }
    quint32 lastState()
    {
        const QList<quint32> s = states();
        return s.isEmpty() ? 0 : s.last();
    }
    QList<QByteArray> audio()
    {
        QMutexLocker lock(&m_mutex);
        return m_audio;
    }
    // Drops what has arrived so far; a message still on its way is recorded afterwards.
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
        m_audio.clear();
    }

private:
    QMutex m_mutex;
    QList<Message> m_messages;
    QList<QByteArray> m_audio;
};

// Takes ints because a value above 127 in a braced list of char would be a narrowing error where
// char is signed. Each value keeps its low 8 bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

// Each test function and each data row gets its own device root, recorder, log and engine from
// init(). A test creates its simulators first, so that their nodes exist when the slot is
// activated. It then sends commands through the engine and reads the outcome from the recorder or
// from the frames the simulator received.
class TestVexaDevices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<CLogConnector> m_log;
    QStringList m_logLines;
    // Holds plain pointers to the recorder and the log, so it has to go before them.
    std::unique_ptr<CUSBMediaEngine> m_engine;
    // Not reset between tests: command ids run on through the whole suite.
    SlotCMDCounter m_counter;

    // MediaPending is the answer for success here, and the engine has filled in createdSlot by the
    // time the call returns. The tests never delete the slot.
    CUSBMediaSlot* Create()
    {
        SlotCMDCreate create(m_counter, 0);
        if (m_engine->MakeSlotCMD(&create) != MediaPending)
            return nullptr;
        return dynamic_cast<CUSBMediaSlot*>(create.createdSlot);
    }
    // The device name travels as the called address. The result tells whether the command was
    // accepted; the state changes follow as messages.
    MediaEngineError Activate(CUSBMediaSlot* slot, bool on, const QString& device = QString())
    {
        SlotCMDActivate cmd(m_counter, slot->SlotId(), "VEXA.1", on, QString(), device, 0, nullptr, nullptr, 1, 1);
        return m_engine->MakeSlotCMD(&cmd);
    }
    // The command lives until the end of the calling expression, so the engine has to copy
    // whatever it needs later.
    MediaEngineError Command(SlotCMD&& cmd) { return m_engine->MakeSlotCMD(&cmd); }
    // A slot whose device is Up; the device came Up no sooner than the settle time after activation.
    CUSBMediaSlot* Bring(const QString& device)
    {
        CUSBMediaSlot* slot = Create();
        if (!slot)
            return nullptr;
        QElapsedTimer clock;
        clock.start();
        if (Activate(slot, true, device) != MediaPending)
            return nullptr;
        // Waits at least 3 seconds, 300 times 10 ms, before giving up. qWait() runs the event
        // loop, so events queued for this thread are delivered meanwhile.
        for (int i = 0; i < 300 && !slot->IsUp(); ++i)
            QTest::qWait(10);
        // The 20 ms are slack for timer rounding. Null therefore means either that the device
        // never came Up or that it did so before it had settled.
        if (!slot->IsUp() || clock.elapsed() < CUSBDeviceProcessor::SettleMs - 20)
            return nullptr;
        return slot;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // Set before the engine exists, so that no lookup can reach the real device root.
        qputenv("ZEDI_VEXA_DIR", m_root->path().toLocal8Bit());
        m_recorder = std::make_unique<Recorder>();
        m_log = std::make_unique<CLogConnector>();
        m_logLines.clear();
        // With this as context, a line logged on another thread is queued to the test's thread, so
        // m_logLines needs no lock. Such lines appear once the event loop has run.
        connect(m_log.get(), &CLogConnector::DoLogMSG, this, [this](int, const QString& line) { m_logLines << line; });
        m_engine = std::make_unique<CUSBMediaEngine>(m_recorder.get(), m_recorder.get(), m_log.get());
    }
    void cleanup()
    {
        // The engine goes first because it may still post to the recorder and the log while it
        // shuts down.
        m_engine.reset();
        m_log.reset();
        m_recorder.reset();
        m_root.reset();
        qunsetenv("ZEDI_VEXA_DIR");
    }

    void controlDeviceIsFoundByAddressAndKeptAlive();
    void reactivatedControlDeviceIsKeptAliveOnceASecond();
    void reportsBecomeMessagesOncePerChange();
    void settingsCommandsReachTheDevice_data();
    void settingsCommandsReachTheDevice();
    void pttPedalSpeaksText();
    void headsetAudioBothWays();
    void echoCancellerServesOneDevice();
    void missingDeviceStaysDown();
    void activationWhileStoppingStartsOnceDown();
    void commandsSurviveAFullDevice();
};

void TestVexaDevices::controlDeviceIsFoundByAddressAndKeptAlive()
{
    // Two candidates of the kind; each has already reported its address.
    VexaSimulator one(m_root->path(), "8020", "Aux_Control_B");
    VexaSimulator two(m_root->path(), "8020", "Aux_Control_B_#2");
    QVERIFY(one.isValid() && two.isValid());
    one.sendFrame(0x1003, Bytes({1, 9}), 0x0100);
    two.sendFrame(0x1003, Bytes({1, 9}), 0x0200);

    CUSBMediaSlot* slot = Bring("Aux_Control_B_#2");
    QVERIFY(slot);
    QCOMPARE(slot->Name(), QString("Aux_Control_B_#2"));
    QCOMPARE(slot->Device()->deviceCode(), 0x8020);
    // State 3 comes with the activation and 2 when the device is Up; a 1, Down, in between would
    // fail here.
    QCOMPARE(m_recorder->states(), (QList<quint32>{3, 2}));

    // 0x1005 once, byte for byte, then 0x1004 every second.
    QTRY_VERIFY_WITH_TIMEOUT(two.count(0x1004) >= 3, TestSupport::EventWaitMs);
    // These are the first bytes the device received, so nothing may precede the 0x1005 frame. The
    // blank in the literal is removed before comparing, which leaves 32 hex digits for 16 bytes.
    QCOMPARE(two.raw().left(16).toHex(), QByteArray("2dabe5e4000000000000051000 00edba").replace(" ", ""));
    QCOMPARE(two.count(0x1005), 1);
    const auto alive = two.framesOfType(0x1004);
    for (int i = 1; i < alive.size(); ++i) {
        // A busy test reads late: the gap the device kept lies between these two.
        const qint64 shortest = alive.at(i).notBeforeMs - alive.at(i - 1).atMs;
        // A frame arrived somewhere between its notBeforeMs and its atMs. With one read in
        // 1000..1010 and the next in 1990..2050, the gap is between 980 and 1050 ms. The check
        // fails when that whole range lies above 1300 or below 900.
        const qint64 longest = alive.at(i).atMs - alive.at(i - 1).notBeforeMs;
        QVERIFY2(shortest <= 1300 && longest >= 900, qPrintable(QStringLiteral("%1..%2").arg(shortest).arg(longest)));
    }
    // The report sent while the device was settling never reached the slot.
    QVERIFY(m_recorder->ofType(SlotMSG::CtlDev).isEmpty());
    // The address in the early report was not taken over either, so the first keep-alive carries
    // 0.
    QCOMPARE(alive.first().flags, quint16(0));
    // The sibling at the other address got nothing.
    one.pump();
    QVERIFY(one.raw().isEmpty());
}

// Deactivated and activated again, the device is opened anew: 0x1005 again, then one 0x1004 a second.
void TestVexaDevices::reactivatedControlDeviceIsKeptAliveOnceASecond()
{
    VexaSimulator device(m_root->path(), "8020", "Aux_Control_C");
    CUSBMediaSlot* slot = Bring("Aux_Control_C");
    QVERIFY(slot);
    QTRY_COMPARE_WITH_TIMEOUT(device.count(0x1005), 1, TestSupport::EventWaitMs);
    // The round is the total of 0x1005 frames expected by then. Bring() caused the first, so the
    // loop starts at 2.
    for (int round = 2; round <= 3; ++round) {
        m_recorder->clear();
        QCOMPARE(int(Activate(slot, false)), int(MediaPending));
        // The recorder was cleared before deactivating, so this Down belongs to the current round.
        // Activating after it keeps the case apart from an activation during the stop.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->states().contains(1), TestSupport::EventWaitMs);
        QCOMPARE(int(Activate(slot, true, "Aux_Control_C")), int(MediaPending));
        QTRY_VERIFY_WITH_TIMEOUT(slot->IsUp(), TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(device.count(0x1005), round, TestSupport::EventWaitMs);
        // Walks the frames in order of arrival and keeps the 0x1004 frames that follow the 0x1005
        // of this round; those of earlier rounds would distort the gap.
        const auto keptAlive = [&device, round] {
            QList<VexaSimulator::Frame> after;
            int opened = 0;
            for (const VexaSimulator::Frame& f : device.frames()) {
                opened += f.type == 0x1005 ? 1 : 0;
                if (opened == round && f.type == 0x1004)
                    after.append(f);
            }
            return after;
        };
        // The comma operator reads newly arrived frames first, so each retry looks at a current
        // list.
        QTRY_VERIFY_WITH_TIMEOUT((device.pump(), keptAlive().size() >= 2), TestSupport::EventWaitMs);
        const auto alive = keptAlive();
        // The second was not there yet when the first had been read: they were not sent together.
        const qint64 shortest = alive.at(1).notBeforeMs - alive.at(0).atMs;
        QVERIFY2(shortest > 0, qPrintable(QStringLiteral("round %1: %2 ms").arg(round).arg(shortest)));
    }
}

void TestVexaDevices::reportsBecomeMessagesOncePerChange()
{
    VexaSimulator device(m_root->path(), "8020", "Aux_Control_B");
    CUSBMediaSlot* slot = Bring("Aux_Control_B_#0");
    QVERIFY(slot);
    m_recorder->clear();

    // Has to be registered before the frame with the zeroed checksum is sent. Qt Test fails the
    // function if the expected warning never appears.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^WARNING: VEXA PROTOCOL checksum differs"));
    device.sendFrame(0x1003, Bytes({1, 5}), 0x0300);
    device.sendFrame(0x1003, Bytes({1, 5}), 0x0300); // same state: nothing
    device.sendFrame(0x1003, Bytes({1, 6}), 0x0300); // other key, same state
    // A checksum word the device left 0: the report counts all the same.
    QByteArray unsummed = device.frame(0x1003, Bytes({1, 8}), 0x0300);
    unsummed[unsummed.size() - 1] = 0;
    unsummed[unsummed.size() - 2] = 0;
    device.send(unsummed);
    device.sendFrame(0x1003, Bytes({0, 5}), 0x0300);
    device.sendFrame(0x1006, Bytes({0x01, 0}));
    device.sendFrame(0x1006, Bytes({0x01, 0})); // no change
    device.sendFrame(0x1006, Bytes({0x03, 0}));
    device.sendFrame(0x1084, Bytes({3, 0, 11, 0, 22, 0, 33, 0}));
    // The count still says 3 but a fourth entry follows, 10 bytes instead of 8, so the report
    // gives no message.
    device.sendFrame(0x1084, Bytes({3, 0, 11, 0, 22, 0, 33, 0, 1, 0})); // wrong length
    device.sendFrame(0x1081, Bytes({7, 0}));
    device.sendFrame(0x1080, Bytes({1, 2, 3, 4}));

    // Seven is four key changes plus one message each for 0x1084, 0x1081 and 0x1080. The repeated
    // key report and the overlong 0x1084 add nothing.
    QTRY_COMPARE(m_recorder->ofType(SlotMSG::CtlDev).size(), 7);
    const auto ctl = m_recorder->ofType(SlotMSG::CtlDev);
    QStringList keys;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(ctl.at(i).kind, 0u);
        keys << QString("%1:%2").arg(ctl.at(i).key).arg(ctl.at(i).flags);
    }
    QCOMPARE(keys, (QStringList{"5:1", "6:1", "8:1", "5:0"}));
    QCOMPARE(ctl.at(4).kind, 3u);
    // Each entry holds its position, counted from 1, in the low byte and the reported value in the
    // high byte: the second is 2 + 22 * 256 = 5634.
    QCOMPARE(ctl.at(4).pairs, (QVector<quint16>{quint16(1 | 11 << 8), quint16(2 | 22 << 8), quint16(3 | 33 << 8)}));
    QCOMPARE(ctl.at(5).kind, 2u);
    QCOMPARE(ctl.at(5).indicator, quint8(7));
    QCOMPARE(ctl.at(6).kind, 1u);
    // The four payload bytes are read lowest first, so 1, 2, 3, 4 becomes 0x04030201.
    QCOMPARE(ctl.at(6).value, 0x04030201u);

    // Bit 0 of the 0x1006 report arrives as handsetUp. 0x01 gives one message, its repeat none,
    // and 0x03 a second one in which handsetUp is still 1.
    const auto usb = m_recorder->ofType(SlotMSG::Usb);
    QCOMPARE(usb.size(), 2);
    QCOMPARE(usb.at(0).handsetUp, quint8(1));
    QCOMPARE(usb.at(1).handsetUp, quint8(1));
    QCOMPARE(m_recorder->states(), (QList<quint32>{1})); // status bit 1 set: Down; bit clear kept Up
    QCOMPARE(slot->DeviceAddress(), quint16(0x0300));
    // Keep-alives now carry the address the device reported.
    const int before = device.count(0x1004);
    // Waits for a keep-alive newer than those already read, since an older one may have been sent
    // before the address was known.
    QTRY_VERIFY_WITH_TIMEOUT(device.count(0x1004) > before, TestSupport::EventWaitMs);
    QCOMPARE(device.framesOfType(0x1004).last().flags, quint16(0x0300));
}

void TestVexaDevices::settingsCommandsReachTheDevice_data()
{
    // The columns kind to value32 go into the command, result is what the engine answers, and type
    // and payload describe the frame expected on the device.
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value16");
    QTest::addColumn<int>("value8");
    QTest::addColumn<quint32>("value32");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");

    // value16 goes out low byte first, then value8, then the low byte of value32.
    QTest::newRow("0: button colour") << "Aux_Control_C" << 0 << 0x2211 << 0x33 << 0x13u << 0 << 0x1060
                                      << Bytes({0x11, 0x22, 0x33, 0x13});
    // On this device the last byte is shifted left by four bits: 0x13 becomes 0x130, of which 0x30
    // fits.
    QTest::newRow("0: encoder shifts D") << "Encoder" << 0 << 0x2211 << 0x33 << 0x13u << 0 << 0x1063
                                         << Bytes({0x11, 0x22, 0x33, 0x30});
    QTest::newRow("1: encoder value") << "Aux_Control_C" << 1 << 0 << 0 << 0x04030201u << 0 << 0x1061
                                      << Bytes({1, 2, 3, 4});
    // Here value32 comes first, then value16 low byte first, then value8.
    QTest::newRow("2: level") << "Aux_Control_C" << 2 << 0x0040 << 0x7F << 3u << 0 << 0x1062
                              << Bytes({3, 0x40, 0, 0x7F});
    QTest::newRow("3: mute") << "Aux_Control_C" << 3 << 0 << 0 << 0u << 0 << 0x1086 << Bytes({0, 0});
    // A kind the slot does not know is answered with 9 and must send nothing.
    QTest::newRow("4: unknown") << "Aux_Control_C" << 4 << 0 << 0 << 0u << 9 << 0 << QByteArray();
}

void TestVexaDevices::settingsCommandsReachTheDevice()
{
    QFETCH(QString, device);
    QFETCH(int, kind);
    QFETCH(int, value16);
    QFETCH(int, value8);
    QFETCH(quint32, value32);
    QFETCH(int, result);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);

    VexaSimulator sim(m_root->path(), "8003", device);
    CUSBMediaSlot* slot = Bring(device);
    QVERIFY(slot);
    // Gives the slot an address other than 0, so that the flags check at the end can tell frames
    // that carry it from frames that do not.
    sim.sendFrame(0x1003, Bytes({1, 1}), 0x0400);
    QTRY_COMPARE(slot->DeviceAddress(), quint16(0x0400));

    QCOMPARE(int(Command(SlotCMDCtlDevice(m_counter, slot->SlotId(), quint32(kind), quint16(value16), quint8(value8),
                                          value32))),
             result);
    // No slot has this id. The command is refused and must not leave a frame either, which the
    // frame count below would show.
    QCOMPARE(int(Command(SlotCMDCtlDevice(m_counter, slot->SlotId() + 1000, 0, 0, 0, 0))), int(MediaNotUp));
    if (result != 0) {
        // That nothing is sent can be shown just by waiting a little and finding the count still
        // 0.
        QTest::qWait(50);
        QCOMPARE(sim.pump(), 0);
        return;
    }
    // pump() returns the running total, so 1 also means that a device under 8003 gets no 0x1005 or
    // 0x1004 frames of its own.
    QTRY_COMPARE(sim.pump(), 1);
    const VexaSimulator::Frame& f = sim.frames().first();
    QCOMPARE(f.type, quint16(type));
    QCOMPARE(f.payload.toHex(), payload.toHex());
    // Of the kinds in the table, kind 0 alone is sent with the device's address; the others carry
    // 0.
    QCOMPARE(f.flags, quint16(kind == 0 ? 0x0400 : 0));
}

void TestVexaDevices::pttPedalSpeaksText()
{
    VexaSimulator pedal(m_root->path(), "8030", "PTT_pedal_interface");
    CUSBMediaSlot* slot = Bring("PTT_pedal_interface");
    QVERIFY(slot);
    pedal.send("#Call*");
    QTRY_COMPARE(m_recorder->ofType(SlotMSG::CtlDev).size(), 1);
    // A word runs from # to *. What precedes the # is skipped, a word split over two writes is
    // joined, and two words in one write are told apart.
    pedal.send("noise#Bre");
    pedal.send("ak*#FREE*");
    QTRY_COMPARE(m_recorder->ofType(SlotMSG::CtlDev).size(), 3);
    QStringList states;
    for (const auto& m : m_recorder->ofType(SlotMSG::CtlDev))
        states << QString("%1/%2").arg(m.flags).arg(m.key);
    // Call gives flags 1, Break 0 and FREE 4; the key stays 0 for each.
    QCOMPARE(states, (QStringList{"1/0", "0/0", "4/0"}));
    pedal.pump();
    // The pedal just talks: the slot writes nothing to it, not even keep-alives.
    QVERIFY(pedal.raw().isEmpty());
}

void TestVexaDevices::headsetAudioBothWays()
{
    VexaSimulator headset(m_root->path(), "8003", "Headset_#1");
    CUSBMediaSlot* slot = Bring("Headset_#1");
    QVERIFY(slot);
    // Nothing to play yet.
    QCOMPARE(int(slot->PutAudio(new QByteArray(64, char(0xD5)))), 0);
    // The mixer keeps two more blocks ahead: 24 ms buffered, more than the 16 ms playing needs.
    for (int ahead : {98, 99})
        QCOMPARE(int(slot->PutAudio(new QByteArray(64, char(ahead)))), 0);

    // Each round one mixer block, then one device frame, as both clocks tick alike; the next
    // round waits until the frame came through. The two reach the I/O thread by separate ways: a
    // test thread pacing them on the clock lets a stall under load skew them by more than the
    // 40 ms buffer holds, and the buffer then drops audio as it must.
    const int frames = 60;
    // Mixer blocks carry 100 to 159 and device frames 0 to 59, so a lost, doubled or swapped block
    // shows by its value.
    for (int k = 0; k < frames; ++k) {
        QCOMPARE(int(slot->PutAudio(new QByteArray(64, char(100 + k)))), 0);
        headset.sendFrame(0x1000, QByteArray(64, char(k)));
        QTRY_COMPARE(m_recorder->audio().size(), k + 1);
    }
    // With no echo canceller attached, captured audio has to come through byte for byte.
    for (int k = 0; k < frames; ++k)
        QCOMPARE(m_recorder->audio().at(k), QByteArray(64, char(k)));

    // What the device got back: the mixer's blocks in order, once more than 16 ms were buffered.
    QTRY_VERIFY(headset.count(0x1000) >= frames - 8);
    const auto played = headset.framesOfType(0x1000);
    // Playing is paced by the frames the device sends, so it may not get back more than it sent.
    QVERIFY(played.size() <= frames);
    QCOMPARE(played.first().payload, QByteArray(64, char(0xD5)));
    // The 0xD5 block was queued first and comes out first. After it frame 1 carries 98, frame 2
    // carries 99 and frame 3 carries 100, the first block of the loop.
    for (int i = 1; i < played.size(); ++i)
        QCOMPARE(int(quint8(played.at(i).payload.at(0))), 98 + i - 1);
    QCOMPARE(headset.badFrames(), 0);
}

void TestVexaDevices::echoCancellerServesOneDevice()
{
    auto canceller = std::make_shared<EchoCanceller>(8000);
    QVERIFY(canceller->isReady());
    EchoCanceller::setShared(canceller);
    VexaSimulator headset(m_root->path(), "8003", "Headset_#1");
    CUSBMediaSlot* first = Bring("Headset_#1");
    QVERIFY(first);
    CUSBMediaSlot* second = Create();

    QCOMPARE(int(Command(SlotEcCMD(m_counter, first->SlotId(), 0b111))), 0);
    QCOMPARE(first->Device()->echoCanceller(), canceller.get());
    // The canceller serves one device at a time, so the second slot is refused while the first
    // holds it. The same command succeeds further down once it is released.
    QCOMPARE(int(Command(SlotEcCMD(m_counter, second->SlotId(), 0b011))), 9);
    // Repeated to show that a second refusal adds no further log line.
    QCOMPARE(int(Command(SlotEcCMD(m_counter, second->SlotId(), 0b011))), 9);
    QCOMPARE(m_logLines.filter("ECHO CANCELLER").size(), 1);
    // An unknown slot gets 8, which keeps it apart from the 9 for a canceller in use.
    QCOMPARE(int(Command(SlotEcCMD(m_counter, second->SlotId() + 1000, 1))), 8);

    // The device's microphone now goes through the canceller: the first capture, shorter than
    // one processing block, becomes comfort noise.
    for (int k = 0; k < 40; ++k) {
        headset.sendFrame(0x1000, QByteArray(64, char(0x80)));
        QTest::qWait(8);
    }
    // The canceller may hold samples back, but each captured frame still yields one block: 40 in,
    // 40 out.
    QTRY_COMPARE(m_recorder->audio().size(), 40);
    QVERIFY(m_recorder->audio().first() != QByteArray(64, char(0x80)));
    QVERIFY(canceller->CaptureFill() < 80);

    // Switched off for the first, it is free for the second.
    QCOMPARE(int(Command(SlotEcCMD(m_counter, first->SlotId(), 0))), 0);
    QVERIFY(!first->Device()->echoCanceller());
    QCOMPARE(int(Command(SlotEcCMD(m_counter, second->SlotId(), 0b101))), 0);
    // Later tests run in the same process and would otherwise find this canceller still shared.
    EchoCanceller::setShared(nullptr);
}

void TestVexaDevices::missingDeviceStaysDown()
{
    CUSBMediaSlot* slot = Create();
    QCOMPARE(int(Activate(slot, true, "Handset_#9")), int(MediaPending));
    // The activation itself is accepted with MediaPending; that the device is missing shows
    // afterwards as Down.
    QTRY_COMPARE(m_recorder->states(), (QList<quint32>{3, 1}));
    QCOMPARE(int(slot->PutAudio(new QByteArray(64, char(0xD5)))), int(MediaNotUp));
    // Long enough for something repeated once a second to show: the slot must not report the same
    // failure again.
    QTest::qWait(1200);
    QCOMPARE(m_recorder->states(), (QList<quint32>{3, 1}));
    QVERIFY(!slot->IsUp());
}

void TestVexaDevices::activationWhileStoppingStartsOnceDown()
{
    VexaSimulator headset(m_root->path(), "8003", "Headset_#1");
    CUSBMediaSlot* slot = Bring("Headset_#1");
    QVERIFY(slot);
    m_recorder->clear();

    QCOMPARE(int(Activate(slot, false)), int(MediaPending));
    // Compared without retrying: state 7 and the response have to be there when the call returns.
    // Running the event loop here would also deliver the queued Down and spoil the case.
    QCOMPARE(m_recorder->states(), (QList<quint32>{7}));
    QCOMPARE(m_recorder->ofType(SlotMSG::Resp).size(), 1);
    // The stopped thread's Down is still queued: the new activation waits for it.
    QCOMPARE(int(Activate(slot, true, "Headset_#1")), int(MediaPending));
    QTRY_VERIFY_WITH_TIMEOUT(slot->IsUp(), TestSupport::EventWaitMs);
    // The Down of the old run has to come before the 3 of the new one, and the device starts just
    // once.
    QCOMPARE(m_recorder->states(), (QList<quint32>{7, 1, 3, 2}));
}

void TestVexaDevices::commandsSurviveAFullDevice()
{
    VexaSimulator sim(m_root->path(), "8003", "Aux_Control_C");
    CUSBMediaSlot* slot = Bring("Aux_Control_C");
    QVERIFY(slot);
    // More than the terminal holds while nobody reads it: the device thread meets a full device.
    const int commands = 4000;
    // Each command carries its own number and has to be accepted at once, even while the device
    // takes no more data.
    for (quint32 i = 0; i < quint32(commands); ++i)
        QCOMPARE(int(Command(SlotCMDCtlDevice(m_counter, slot->SlotId(), 1, 0, 0, i))), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sim.pump() >= commands, TestSupport::EventWaitMs);
    // Waiting for at least this many and then comparing exactly shows that no command was sent
    // twice.
    QCOMPARE(sim.pump(), commands);
    // A frame that was written in part has to be continued where it stopped; starting it again
    // would leave a broken one.
    QCOMPARE(sim.badFrames(), 0);
    for (int i = 0; i < commands; ++i) {
        const QByteArray& p = sim.frames().at(i).payload;
        // Three bytes are enough for values up to 3999, which arrives as 0x9F, 0x0F, 0x00.
        const quint32 value = quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16;
        QCOMPARE(value, quint32(i));
    }
}

// Needs the application object that main() creates, because the tests run the event loop. The
// result is the number of failed tests, or 0 when they pass.
int RunVexaDeviceTests(int argc, char** argv)
{
    TestVexaDevices t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vexadevices.moc"
