/*
 * Tests slot ownership, state reports, the hand-over of messages and audio, and the reservation of
 * media ports. Placeholder engines and slots run against a recording queue and mixer, either of
 * which can be told to refuse. The two differ in ownership: the queue takes a message only when it
 * accepts it, while the mixer deletes the audio block either way. Port ranges are static state of
 * CCustomMediaEngine, so they outlast the engines and init() clears them before each test. A port
 * test registers a range, reserves from it and releases into it, with 0 meaning that no port was
 * found.
 */
#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

#include <QtTest>
#include <QUdpSocket>
#include "testsupport/mediaports.h"
#include "testsupport/testmain.h"
#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace EngineNamespace;

namespace {

class RecordingQueue : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        // Refusal comes before the message is stored, so it stays with the caller, which then has
        // to delete it.
        if (refuse)
            return false;
        messages.emplace_back(message);
        return true;
    }

    bool refuse = false;
    std::vector<std::unique_ptr<SlotMSG>> messages;
};

// A slot that tells when it is gone.
class TrackedSlot : public CPlaceholderMediaSlot
{
public:
    TrackedSlot(CPlaceholderMediaEngine* engine, bool* deleted) : CPlaceholderMediaSlot(engine), m_deleted(deleted) {}
    ~TrackedSlot() override { *m_deleted = true; }
    bool Deleted() const { return *m_deleted; }

private:
    // Lives outside the slot, so that it can still be read once the slot is gone; it must outlive
    // the slot.
    bool* m_deleted;
};

class RecordingMixer : public SlotMixerInterface<CCustomMediaSlot>
{
public:
    bool PutAudio(CCustomMediaSlot*, QByteArray* audio) override
    {
        // The block is consumed even when the answer is false, so the caller must neither use nor
        // free it afterwards.
        delete audio;
        return !refuse;
    }
    void DropSlotAudio(CCustomMediaSlot* slot) override { calls << Call("drop", slot); }
    void ReleaseSlot(CCustomMediaSlot* slot) override { calls << Call("release", slot); }

    bool refuse = false;
    QStringList calls;

private:
    static QString Call(const char* what, CCustomMediaSlot* slot)
    {
        // Once ~TrackedSlot has run, the object is no longer a TrackedSlot and the cast gives
        // null. A call made from a base class destructor is therefore recorded as "gone", which is
        // how the tests notice a release that comes too late.
        auto* tracked = dynamic_cast<TrackedSlot*>(slot);
        return QString("%1 %2").arg(what, tracked && !tracked->Deleted() ? "alive" : "gone");
    }
};

class CountedMessage : public SlotMSG
{
public:
    explicit CountedMessage(int* deaths) : SlotMSG(Usb, 1), m_deaths(deaths) {}
    ~CountedMessage() override { ++*m_deaths; }

private:
    int* m_deaths;
};

} // namespace

class TestMediaEngine : public QObject
{
    Q_OBJECT

private slots:
    void init() { CCustomMediaEngine::ClearMediaPortRanges(); }

    void addingAnIdTwiceKeepsTheFirstSlot()
    {
        // The first argument is the mixer and the second the message queue; the engine works with
        // either of them null.
        CPlaceholderMediaEngine engine(nullptr, nullptr, nullptr);
        auto* slot = new CPlaceholderMediaSlot(&engine);
        QCOMPARE(engine.AddSlot(slot), MediaDone);
        // The engine owns the slots added to it, so listing this one twice would also mean owning
        // it twice.
        QCOMPARE(engine.AddSlot(slot), MediaDuplicateSlot);
        QCOMPARE(engine.Slots().size(), 1);
        QCOMPARE(engine.FindSlot(slot->SlotId()), slot);
    }

    void baseCarriesOutDestroyOnly()
    {
        RecordingMixer mixer;
        SlotCMDCounter c;
        CPlaceholderMediaEngine engine(&mixer, nullptr, nullptr);
        bool deleted = false;
        auto* slot = new TrackedSlot(&engine, &deleted);
        engine.AddSlot(slot);

        SlotCMDTangenta ptt(c, slot->SlotId(), 1, 0);
        // The slot exists, so the answer concerns the kind of command and not the id.
        QCOMPARE(engine.MakeSlotCMD(&ptt), MediaUnknown);
        // The only slot alive has another id, so this one matches nothing.
        SlotCMDDestroy unknown(c, slot->SlotId() + 1000);
        QCOMPARE(engine.MakeSlotCMD(&unknown), MediaNoSlot);
        QVERIFY(!deleted);

        SlotCMDDestroy destroy(c, slot->SlotId());
        QCOMPARE(engine.MakeSlotCMD(&destroy), MediaDone);
        QVERIFY(deleted);
        QVERIFY(engine.Slots().isEmpty());
        // The mixer let go of the slot and dropped its queued audio before it was deleted.
        QCOMPARE(mixer.calls, QStringList({"release alive", "drop alive"}));
        // A command carries an id and no pointer, so repeating it after the slot is gone ends in a
        // failed lookup.
        QCOMPARE(engine.MakeSlotCMD(&destroy), MediaNoSlot);
    }

    void engineDestructionReleasesEverySlotFromTheMixer()
    {
        RecordingMixer mixer;
        bool firstDeleted = false;
        bool secondDeleted = false;
        {
            // The inner block destroys the engine while the mixer and both flags are still there
            // to record it.
            CPlaceholderMediaEngine engine(&mixer, nullptr, nullptr);
            engine.AddSlot(new TrackedSlot(&engine, &firstDeleted));
            engine.AddSlot(new TrackedSlot(&engine, &secondDeleted));
        }
        QVERIFY(firstDeleted && secondDeleted);
        // Each slot is released and dropped while still whole, before the next one's turn. The log
        // does not name the slots, so their order is left open.
        QCOMPARE(mixer.calls, QStringList({"release alive", "drop alive", "release alive", "drop alive"}));
    }

    void setStateReportsChanges_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("hold");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("reportedCause");

        // The slot starts in state 0 with hold status 0.
        QTest::newRow("unchanged") << 0 << 21 << 0 << false << 0;
        // In states 1 and 7 a missing cause (0) is reported as 16. A given cause goes through as
        // it is, 21 in state 1 and 47 in state 10.
        QTest::newRow("down without cause") << 1 << 0 << 0 << true << 16;
        QTest::newRow("down with cause") << 1 << 21 << 0 << true << 21;
        QTest::newRow("downing") << 7 << 0 << 0 << true << 16;
        QTest::newRow("destroyed with cause") << 10 << 47 << 0 << true << 47;
        // State 3 reports cause 0 although 21 was passed; Cause() still returns the 21.
        QTest::newRow("outgoing drops the cause") << 3 << 21 << 0 << true << 0;
        QTest::newRow("hold status only") << 0 << 0 << 2 << true << 0;
    }

    void setStateReportsChanges()
    {
        QFETCH(int, state);
        QFETCH(int, cause);
        QFETCH(int, hold);
        QFETCH(bool, reported);
        QFETCH(int, reportedCause);

        RecordingQueue queue;
        CPlaceholderMediaEngine engine(nullptr, &queue, nullptr);
        // Never passed to AddSlot(), so the engine does not delete it, and declared after the
        // engine, so it is destroyed first.
        CPlaceholderMediaSlot slot(&engine);
        slot.SetState(state, quint8(cause), quint8(hold));

        QCOMPARE(slot.Cause(), quint8(cause)); // stored even when nothing is reported
        QCOMPARE(queue.messages.size(), size_t(reported ? 1 : 0));
        // Without a message, front() below would have nothing to refer to.
        if (!reported)
            return;
        auto* status = dynamic_cast<SlotStatusMSG*>(queue.messages.front().get());
        QVERIFY(status);
        QCOMPARE(status->SlotId(), slot.SlotId());
        QCOMPARE(status->state, quint32(state));
        QCOMPARE(status->holdStatus, quint8(hold));
        QCOMPARE(status->cause, quint8(reportedCause));

        // The same state again reports nothing.
        slot.SetState(state, 0, quint8(hold));
        // The repeat passed cause 0, which differs from the stored cause in rows such as "down
        // with cause". A new cause alone is thus no change worth a message.
        QCOMPARE(queue.messages.size(), size_t(1));
    }

    void refusedMessagesAndAudioAreReleased()
    {
        RecordingQueue queue;
        RecordingMixer mixer;
        CPlaceholderMediaEngine engine(&mixer, &queue, nullptr);
        CPlaceholderMediaSlot slot(&engine);

        int deaths = 0;
        QCOMPARE(engine.PostSlotMessage(new CountedMessage(&deaths)), MediaDone);
        // The queue accepted the message and keeps it alive in its vector.
        QCOMPARE(deaths, 0);
        queue.refuse = true;
        QCOMPARE(engine.PostSlotMessage(new CountedMessage(&deaths)), MediaQueueRefused);
        // The refused message came back to the engine, which has to delete it before returning the
        // error.
        QCOMPARE(deaths, 1);

        CPlaceholderMediaEngine unconnected(nullptr, nullptr, nullptr);
        // A missing queue counts as a refusal, and the message is deleted just the same.
        QCOMPARE(unconnected.PostSlotMessage(new CountedMessage(&deaths)), MediaQueueRefused);
        QCOMPARE(deaths, 2);

        QCOMPARE(slot.HandAudioToMixer(new QByteArray(64, 'a')), MediaDone);
        mixer.refuse = true;
        QCOMPARE(slot.HandAudioToMixer(new QByteArray(64, 'a')), MediaMixerRefused);
        CPlaceholderMediaSlot orphan(&unconnected);
        // Without a mixer there is nobody to consume the block, so the slot's side has to free it.
        // Nothing counts audio blocks here; one left over would show only under a leak checker.
        QCOMPARE(orphan.HandAudioToMixer(new QByteArray(64, 'a')), MediaMixerRefused);
    }

    void slotIdsAreNeverReused()
    {
        CPlaceholderMediaEngine engine(nullptr, nullptr, nullptr);
        // Shared by both halves of the test, so ids made on the threads are also compared with the
        // thousand made before.
        std::set<quint64> seen;
        for (int i = 0; i < 1000; ++i) {
            // Deleting before creating the next makes the allocator hand out the same address.
            auto slot = std::make_unique<CPlaceholderMediaSlot>(&engine);
            QVERIFY(slot->SlotId() != 0);
            QVERIFY(seen.insert(slot->SlotId()).second);
        }

        // Sized before the threads start: each thread appends only to its own inner vector through
        // a reference, which needs no lock as long as the outer vector does not grow.
        std::vector<std::vector<quint64>> perThread(4);
        std::vector<std::thread> threads;
        for (auto& ids : perThread) {
            threads.emplace_back([&engine, &ids] {
                for (int i = 0; i < 500; ++i)
                    ids.push_back(CPlaceholderMediaSlot(&engine).SlotId());
            });
        }
        for (auto& t : threads)
            t.join();
        // Done after the joins because the set is not locked. With 4 x 500 ids on top of the first
        // 1000, 3000 distinct ones must come out.
        for (const auto& ids : perThread) {
            for (quint64 id : ids)
                QVERIFY(seen.insert(id).second);
        }
    }

    void portRangeHandsOutEvenPortsOnly()
    {
        CCustomMediaEngine::AcceptMediaPortRange("10.0.0.1", 4000, 4005);
        std::vector<quint16> ports;
        for (int i = 0; i < 4; ++i) {
            // Passed by reference because a reservation may replace an any-address; a concrete
            // address has to come back unchanged.
            QString address = "10.0.0.1";
            ports.push_back(CCustomMediaEngine::ReserveMediaPort(address));
            QCOMPARE(address, QString("10.0.0.1"));
        }
        // Sorting leaves the order of reservation open. The 0 of the fourth call, made when 4000,
        // 4002 and 4004 were gone, moves to the front.
        std::sort(ports.begin(), ports.end());
        QCOMPARE(ports, (std::vector<quint16>{0, 4000, 4002, 4004}));

        // Another address's range leaves this one as it is.
        CCustomMediaEngine::AcceptMediaPortRange("10.0.0.2", 5000, 5001);
        QString first = "10.0.0.1";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(first), quint16(0));
        QString second = "10.0.0.2";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(second), quint16(5000));
        QVERIFY(CCustomMediaEngine::ReleaseMediaPort("10.0.0.1", 4002));
        // 4002 is the one free port of the range, so the result is certain whatever order the
        // search takes.
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(first), quint16(4002));
    }

    // Two signalling points on one media address: each reserves within its own range, and
    // accepting the second range keeps the first one's reservations.
    void pointsSharingAnAddressKeepTheirRanges()
    {
        CCustomMediaEngine::AcceptMediaPortRange("127.0.0.1", 9000, 9003);
        QString a = "127.0.0.1";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9000, 9003), quint16(9000));
        CCustomMediaEngine::AcceptMediaPortRange("127.0.0.1", 9100, 9103);
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9100, 9103), quint16(9100));
        // 9000 is still reserved after the second range was accepted, and odd ports are not given
        // out, so 9002 is next and the call after it finds nothing.
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9000, 9003), quint16(9002));
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9000, 9003), quint16(0));
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9100, 9103), quint16(9102));
        QVERIFY(CCustomMediaEngine::ReleaseMediaPort(a, 9000));
        // The port just freed, 9000, lies outside 9100 to 9103 and must not be offered, although
        // the address is the same.
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(a, 9100, 9103), quint16(0));
    }

    // The last call's media socket still open on its port (its slot closes after the session let
    // the port go): the next call gets a port it can bind, and the port once its socket is gone.
    void portStillBoundIsPassedOver()
    {
        // Four ports make two pairs, low with low + 1 and low + 2 with low + 3.
        const MediaPortBlock block(4);
        QVERIFY2(block.IsValid(), "no free block of media ports");
        const quint16 low = block.First();
        CCustomMediaEngine::AcceptMediaPortRange("127.0.0.1", low, quint16(low + 3));
        QString address = "127.0.0.1";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, low, quint16(low + 3)), low);
        for (const quint16 held : {low, quint16(low + 1)}) { // the RTP port, then its RTCP neighbour
            // Both rounds start with low reserved, by the call before the loop or by the last one
            // of the previous round.
            QVERIFY(CCustomMediaEngine::ReleaseMediaPort(address, low));
            auto lingering = std::make_unique<QUdpSocket>();
            // DontShareAddress makes the binding exclusive, so another attempt to bind this port
            // fails while the socket lives.
            QVERIFY(lingering->bind(QHostAddress(QHostAddress::LocalHost), held, QAbstractSocket::DontShareAddress));
            // Low is not reserved now, but one port of its pair is bound. In the second round that
            // is low + 1, so testing the even port alone would not be enough.
            QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, low, quint16(low + 3)), quint16(low + 2));
            // Both taken: the one still bound goes all the same, its transport tries again.
            QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, low, quint16(low + 3)), low);
            QVERIFY(CCustomMediaEngine::ReleaseMediaPort(address, low));
            QVERIFY(CCustomMediaEngine::ReleaseMediaPort(address, quint16(low + 2)));
            lingering.reset();
            // With the socket closed, low is preferred again, and reserving it sets up the next
            // round or the release after the loop.
            QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, low, quint16(low + 3)), low);
        }
        QVERIFY(CCustomMediaEngine::ReleaseMediaPort(address, low));
    }

    void rangeEndingAtTheLastPortDoesNotWrap()
    {
        CCustomMediaEngine::AcceptMediaPortRange("10.0.0.1", 65530, 65535);
        int handedOut = 0;
        // The even ports are 65530, 65532 and 65534. Two more would be 65536, which a 16-bit
        // counter turns into 0, so a search that wrapped would not stop at the end of the range.
        // The address is set anew for each call.
        for (QString a = "10.0.0.1"; CCustomMediaEngine::ReserveMediaPort(a) != 0; a = "10.0.0.1")
            ++handedOut;
        QCOMPARE(handedOut, 3);
    }

    void anyAddressTakesARegisteredAddressOfItsFamily()
    {
        CCustomMediaEngine::AcceptMediaPortRange("192.0.2.7", 6000, 6000);
        // Only an IPv4 address is registered, so the IPv6 any-address finds no port and is left as
        // it was.
        QString any6 = "::";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(any6), quint16(0));
        QCOMPARE(any6, QString("::"));

        QString any4 = "0.0.0.0";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(any4), quint16(6000));
        // The caller learns the address that the port belongs to, which it needs in order to
        // release it later.
        QCOMPARE(any4, QString("192.0.2.7"));

        QString again = "0.0.0.0";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(again), quint16(0));
        // With the only port taken, the search fails and must not leave a half-made replacement in
        // the string.
        QCOMPARE(again, QString("0.0.0.0"));
    }

    void releasedPortsComeBackOnlyWhenReserved()
    {
        CCustomMediaEngine::AcceptMediaPortRange("10.0.0.1", 4000, 4000);
        QVERIFY(!CCustomMediaEngine::ReleaseMediaPort("10.0.0.1", 4000)); // not reserved
        QVERIFY(!CCustomMediaEngine::ReleaseMediaPort("10.0.0.1", 4001)); // not registered
        QString address = "10.0.0.1";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(address), quint16(4000));
        // A reserved port is not given out twice, even when it is the only one.
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(address), quint16(0));
        QVERIFY(CCustomMediaEngine::ReleaseMediaPort("10.0.0.1", 4000));
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(address), quint16(4000));
    }

    void clearedRangeKeepsTheAddressWithoutPorts()
    {
        CCustomMediaEngine::AcceptMediaPortRange("10.0.0.1", 4000, 4010);
        CCustomMediaEngine::RemoveMediaAddress("10.0.0.1");
        QString address = "10.0.0.1";
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(address), quint16(0));
        QString any = "0.0.0.0";
        // The any-address cannot reach the removed ports either.
        QCOMPARE(CCustomMediaEngine::ReserveMediaPort(any), quint16(0));
    }
};

ZEDI_TEST_GUILESS_MAIN(TestMediaEngine)
#include "tst_mediaengine.moc"
