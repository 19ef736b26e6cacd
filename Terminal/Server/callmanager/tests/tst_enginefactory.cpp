/*
 * Runs commands through CEngineFactory and checks which engine or slot receives them, what
 * RouteSlotCMD answers and what arrives afterwards as a message. Results come back by two paths:
 * the return value at once, and messages that pass through the manager queue into the collector,
 * so tests wait for those with QTRY_COMPARE. Commands for an existing slot depend on the
 * slot-to-engine table, which a test must fill itself, by Create() or by hand, because creation
 * alone does not enter the slot. The fixture is rebuilt for each test function and data row.
 */
#include "messagecollector.h"

#include "callmanager/placeholder/placeholderaudioengine.h"
#include "callmanager/engine/channelmanagerqueue.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/placeholder/placeholderfileengine.h"
#include "callmanager/placeholder/placeholderrtpengine.h"
#include "callmanager/placeholder/placeholdersipengine.h"
#include "callmanager/placeholder/placeholdersipslot.h"

#include "callmanager/placeholder/standinengines.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <memory>
#include <typeinfo>

using namespace EngineNamespace;
using EngineFactoryNamespace::CEngineFactory;

// The factory with the engines it creates, a real manager queue into a collector on this
// thread and a mixer (not running: no audio in these tests).
class TestEngineFactory : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ContextMixerNamespace::CContextMixer> m_mixer;
    std::unique_ptr<MessageCollector> m_receiver;
    std::unique_ptr<CChannelManagerQueue<SlotMSG>> m_queue;
    std::unique_ptr<CEngineFactory> m_factory;
    // Shared by the commands of all tests; unlike the other members it is not renewed in init(),
    // so it carries on from one test to the next.
    SlotCMDCounter m_counter;

    // Creates a slot of the kind through the factory and enters it in the slot-to-engine
    // table, as the manager does when the creation is confirmed.
    CCustomMediaSlot* Create(quint8 kind)
    {
        // Returns null if the factory answers anything but MediaPending or leaves no slot in the
        // command. Tests that need a slot which is not yet in the table build the command
        // themselves instead of calling this.
        SlotCMDCreate create(m_counter, kind);
        if (m_factory->RouteSlotCMD(&create) != MediaPending || !create.createdSlot)
            return nullptr;
        // Without this entry a later command for the slot is answered MediaNoSlot, even though its
        // engine already holds the slot.
        m_factory->SlotEngines().insert(create.createdSlot->SlotId(), m_factory->EngineForKind(kind));
        return create.createdSlot;
    }

    // Takes an rvalue so that a test can write the command inline; the temporary lives until the
    // routing call has returned. Creation commands are kept in local variables instead, because
    // createdSlot is read from them afterwards.
    MediaEngineError Route(SlotCMD&& cmd) { return m_factory->RouteSlotCMD(&cmd); }

private slots:
    void initTestCase() { StandIn::Install(); }
    // Runs before each data row as well, so every row starts with no slots, an empty table and no
    // collected records. The checks for exact record counts rely on that.
    void init()
    {
        m_mixer = std::make_unique<ContextMixerNamespace::CContextMixer>();
        m_receiver = std::make_unique<MessageCollector>();
        m_queue = std::make_unique<CChannelManagerQueue<SlotMSG>>(m_receiver.get());
        m_factory = std::make_unique<CEngineFactory>(m_mixer->SlotInterface(), m_queue.get());
    }

    void cleanup()
    {
        // Reverse of the order in init(): the factory was given pointers to the queue and the
        // mixer, and the queue one to the collector, so each user goes before what it points to.
        m_factory.reset();
        m_queue.reset();
        m_receiver.reset();
        m_mixer.reset();
    }

    void creationGoesToTheEngineOfTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("slotClass");
        // An empty class name marks a kind the factory must refuse. Kinds 1 and 7 expect the same
        // class and are told apart in the test by IsStreamSlot().
        QTest::newRow("0 USB device") << 0 << QString(typeid(CPlaceholderUsbSlot).name());
        QTest::newRow("1 RTP radio") << 1 << QString(typeid(CPlaceholderRtpSlot).name());
        QTest::newRow("3 SIP") << 3 << QString(typeid(CPlaceholderSipSlot).name());
        QTest::newRow("4 voice file") << 4 << QString(typeid(CPlaceholderVoiceFileSlot).name());
        QTest::newRow("5 sound card") << 5 << QString(typeid(CPlaceholderAudioSlot).name());
        QTest::newRow("6 global streamer") << 6 << QString(typeid(CPlaceholderVoiceGlobalStreamerSlot).name());
        QTest::newRow("7 RTP stream") << 7 << QString(typeid(CPlaceholderRtpSlot).name());
        QTest::newRow("2 H.323") << 2 << QString();
        QTest::newRow("99") << 99 << QString();
    }

    void creationGoesToTheEngineOfTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, slotClass);

        SlotCMDCreate create(m_counter, quint8(kind));
        const MediaEngineError result = m_factory->RouteSlotCMD(&create);
        if (slotClass.isEmpty()) {
            QCOMPARE(result, MediaUnknown);
            QVERIFY(!create.createdSlot);
            QVERIFY(!m_factory->EngineForKind(quint8(kind)));
            return;
        }
        QCOMPARE(result, MediaPending);
        QVERIFY(create.createdSlot);
        // The dereference matters: typeid of the pointer itself would give the declared pointer
        // type for every kind, not the class that was created.
        QCOMPARE(QString(typeid(*create.createdSlot).name()), slotClass);
        QCOMPARE(create.createdSlot->Engine(), m_factory->EngineForKind(quint8(kind)));
        QCOMPARE(m_factory->EngineForKind(quint8(kind))->FindSlot(create.createdSlot->SlotId()), create.createdSlot);
        // The cast is null for the other slot classes, so this check applies to the rows for kinds
        // 1 and 7 alone: 1 must give false, 7 true.
        if (auto* rtp = dynamic_cast<CPlaceholderRtpSlot*>(create.createdSlot))
            QCOMPARE(rtp->IsStreamSlot(), kind == 7);

        // The answer is a copy of the command, arriving through the manager queue.
        QTRY_COMPARE(m_receiver->records.size(), 1);
        const MessageCollector::Record& r = m_receiver->records.first();
        QCOMPARE(r.type, int(SlotMSG::Resp));
        QCOMPARE(r.slotId, create.createdSlot->SlotId());
        QCOMPARE(r.commandType, int(SlotCMD::Create));
        QCOMPARE(r.commandId, create.CommandId());
        QCOMPARE(r.createdSlot, create.createdSlot);
    }

    void commandsForSlotsFollowTheSlotToEngineTable()
    {
        // Create() is not used here because it would fill the table at once, and the state between
        // creation and confirmation is what is tested first.
        SlotCMDCreate create(m_counter, 1);
        QCOMPARE(m_factory->RouteSlotCMD(&create), MediaPending);
        auto* radio = static_cast<CPlaceholderRtpSlot*>(create.createdSlot);

        // Not confirmed yet: the command reaches no engine.
        QCOMPARE(Route(SlotCMDTangenta(m_counter, radio->SlotId(), 1, 0)), MediaNoSlot);
        QVERIFY(radio->CommandTypes().isEmpty());

        m_factory->SlotEngines().insert(radio->SlotId(), StandIn::Rtp(m_factory));
        // MediaUnknown for the DTMF command differs from MediaNoSlot: the slot did receive it, as
        // the recorded types show, but did not carry it out. The earlier Tangenta sent before the
        // table entry is absent from that list.
        QCOMPARE(Route(SlotCMDTangenta(m_counter, radio->SlotId(), 1, 0)), MediaDone);
        QCOMPARE(Route(SlotCMDDTMF(m_counter, radio->SlotId(), "1", 270, 2)), MediaUnknown);
        QCOMPARE(radio->CommandTypes(), QVector<int>({SlotCMD::Tangenta, SlotCMD::DTMF}));

        // A null engine in the table routes by type, like an unknown slot.
        m_factory->SlotEngines().insert(4242, nullptr);
        QCOMPARE(Route(SlotCMDTangenta(m_counter, 4242, 1, 0)), MediaNoSlot);

        // The id is copied first because the slot leaves its engine on Destroy, and radio is not
        // touched after that.
        const quint64 id = radio->SlotId();
        QCOMPARE(Route(SlotCMDDestroy(m_counter, id)), MediaDone);
        QVERIFY(StandIn::Rtp(m_factory)->Slots().isEmpty());
        // Routing Destroy also removes the table entry, so a second Destroy finds no slot instead
        // of reaching the engine again.
        QVERIFY(!m_factory->SlotEngines().contains(id));
        QCOMPARE(Route(SlotCMDDestroy(m_counter, id)), MediaNoSlot);
    }

    void presenceAndTextMessagesRoute_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stackRunning");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("seenByRtp");
        // The last column does not depend on the stack: presence reaches the RTP side once whether
        // or not the SIP part succeeds, and a text message never does.
        QTest::newRow("text message") << "MSG" << true << int(MediaDone) << 0;
        QTest::newRow("presence") << "FREE" << true << int(MediaDone) << 1;
        QTest::newRow("presence, no stack") << "BUSYOUT" << false << int(MediaFailed) << 1;
        QTest::newRow("text, no stack") << "MSG" << false << int(MediaFailed) << 0;
    }

    void presenceAndTextMessagesRoute()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stackRunning);
        QFETCH(int, result);
        QFETCH(int, seenByRtp);

        auto* stream = static_cast<CPlaceholderRtpSlot*>(Create(7));
        auto* radio = static_cast<CPlaceholderRtpSlot*>(Create(1));
        if (stackRunning)
            m_factory->SignallingPointsRegistered();

        // The answer is that of the SIP side. In the BUSYOUT row it is MediaFailed although the
        // RTP engine has counted the command.
        QCOMPARE(int(Route(NoSlotCMDAddress(m_counter, "sip:7@h", kind, "hello"))), result);
        QCOMPARE(StandIn::Rtp(m_factory)->AddressCommands(), seenByRtp);
        QCOMPARE(stream->CommandTypes().count(SlotCMD::Address), seenByRtp);
        QVERIFY(radio->CommandTypes().isEmpty()); // only RTP stream slots take the presence

        const StandIn::SipEngine* sip = StandIn::Sip(m_factory);
        // A failed command must leave no trace in either SIP list. FREE with the stack running
        // gives 0 text messages and 1 publication; BUSYOUT without it gives 0 and 0.
        const bool done = result == int(MediaDone);
        QCOMPARE(sip->TextMessages().size(), done && kind == "MSG" ? 1 : 0);
        QCOMPARE(sip->PresencePublications().size(), done && kind != "MSG" ? 1 : 0);
    }

    void engineWideCommandsReachTheirEngines()
    {
        QCOMPARE(Route(NoSlotCMDDelFile(m_counter, "old.wav")), MediaDone);
        QCOMPARE(StandIn::File(m_factory)->DeleteRequests(), QStringList({"old.wav"}));

        StandIn::AudioEngine* audio = StandIn::Audio(m_factory);
        QCOMPARE(Route(NoSlotCMDAudioDeviceCtl(m_counter, 0x00050401)), MediaFailed); // no sound card
        audio->SetSoundCardOpen(true);
        QCOMPARE(Route(NoSlotCMDAudioDeviceCtl(m_counter, 0x00050401)), MediaDone);
        QCOMPARE(Route(NoSlotCMDAudioDeviceCtl(m_counter, 0x00000003)), MediaDone);
        QCOMPARE(Route(NoSlotCMDAudioDeviceCtl(m_counter, 0x00000002)), MediaUnknown);
        // Four controls were sent and two are recorded: the one sent while the card was closed and
        // the one answered MediaUnknown are left out.
        QCOMPARE(audio->DeviceControls(), QList<quint32>({0x00050401, 0x00000003}));

        // Device control goes to the USB engine even for a slot the table does not know.
        SlotCMDCreate create(m_counter, 0);
        // Routed directly, not through Create(), so that the slot exists in the USB engine but not
        // in the table.
        m_factory->RouteSlotCMD(&create);
        auto* device = static_cast<CPlaceholderUsbSlot*>(create.createdSlot);
        QCOMPARE(Route(SlotCMDCtlDevice(m_counter, device->SlotId(), 2, 700, 9, 3)), MediaDone);
        QCOMPARE(device->DeviceControls().size(), 1);
        QCOMPARE(device->DeviceControls().first().value16, quint16(700));
        QCOMPARE(device->DeviceControls().first().value32, quint32(3));
        QCOMPARE(Route(SlotCMDCtlDevice(m_counter, device->SlotId() + 999, 3, 0, 0, 0)), MediaNoSlot);

        // Anything else without a known slot reaches no engine.
        QCOMPARE(Route(SlotCMDContinue(m_counter, 0, 1)), MediaNoSlot);
        QCOMPARE(Route(SlotEcCMD(m_counter, 0, 1)), MediaNoSlot);
    }

    void activationStartsAndStopsTheSlot_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("releaseCause");
        QTest::addColumn<int>("stopCause");
        // The release cause goes in with the ending command and the stop cause is expected in the
        // status message. Here 21 goes in and 16 comes out; only the SIP row passes its own value
        // through, 47 to 47.
        QTest::newRow("RTP ends with 16") << 1 << 21 << 16;
        QTest::newRow("USB ends with 16") << 0 << 21 << 16;
        QTest::newRow("file ends with 16") << 4 << 21 << 16;
        QTest::newRow("sound card ends with 16") << 5 << 21 << 16;
        QTest::newRow("SIP ends with the cause") << 3 << 47 << 47;
    }

    void activationStartsAndStopsTheSlot()
    {
        QFETCH(int, kind);
        QFETCH(int, releaseCause);
        QFETCH(int, stopCause);
        auto* slot = static_cast<CPlaceholderMediaSlot*>(Create(quint8(kind)));
        QVERIFY(slot);
        RadioSessionParams radio;
        radio.text = "118.500";

        QCOMPARE(Route(SlotCMDActivate(m_counter, slot->SlotId(), "point", true, "me", "you", 3, &radio,
                                       nullptr, 5, 6)),
                 MediaDone);
        QVERIFY(slot->IsUp());
        QCOMPARE(slot->LastActivation().calledAddress, QString("you"));
        QCOMPARE(slot->LastActivation().radioParams.text, QString("118.500"));
        // The argument that carries the start mode on activation carries the release cause when
        // the slot is ended. USB slots are expected to keep 0 here; the other kinds store the 3
        // that was sent.
        QCOMPARE(slot->StartMode(), quint8(kind == 0 ? 0 : 3));

        // Ending answers 6: Down follows as a status message with the cause.
        QCOMPARE(Route(SlotCMDActivate(m_counter, slot->SlotId(), "point", false, "", "", quint8(releaseCause),
                                       nullptr, nullptr, 0, 0)),
                 MediaPending);
        // The slot is down as soon as the call returns, while the message about it still has to
        // come through the queue.
        QVERIFY(!slot->IsUp());
        // One status comes from the activation and one from the ending. The answer to the creation
        // is a Resp message, so it is not counted here.
        QTRY_COMPARE(m_receiver->OfType(SlotMSG::Status).size(), 2);
        const auto statuses = m_receiver->OfType(SlotMSG::Status);
        QCOMPARE(statuses.at(0).state, quint32(2));
        QCOMPARE(statuses.at(1).state, quint32(1));
        QCOMPARE(statuses.at(1).cause, quint8(stopCause));
        QCOMPARE(statuses.at(1).slotId, slot->SlotId());
    }

    void signallingPointsAreTakenBySipOnly()
    {
        QVERIFY(m_factory->RegisterSignallingPoint(3, "sip-a", {"Host=127.0.0.1"}, 3));
        // Kinds 1 and 0 have engines that do not take the point, whereas kind 2 has no engine at
        // all; all three must give false and leave the SIP list unchanged.
        QVERIFY(!m_factory->RegisterSignallingPoint(1, "radio", {}, 3));
        QVERIFY(!m_factory->RegisterSignallingPoint(0, "vexa", {}, 3));
        QVERIFY(!m_factory->RegisterSignallingPoint(2, "h323", {}, 3));
        QCOMPARE(StandIn::Sip(m_factory)->SignallingPoints().keys(), QStringList({"sip-a"}));
        m_factory->ResetSignallingPoints();
        QVERIFY(StandIn::Sip(m_factory)->SignallingPoints().isEmpty());
    }

    void sipPlaceholderReportsAnIncomingCall()
    {
        StandIn::SipEngine* sip = StandIn::Sip(m_factory);
        // Here the engine makes the slot itself, without a Create command, so the single message
        // expected is Incoming and no Resp comes before it. That message carries the new slot and
        // the name of the signalling point.
        CPlaceholderSipSlot* slot = sip->SimulateIncomingCall("sip-a", "sip:1@a", "sip:2@b");
        QVERIFY(slot->IsIncoming());
        QCOMPARE(sip->FindSlot(slot->SlotId()), slot);
        QTRY_COMPARE(m_receiver->records.size(), 1);
        QCOMPARE(m_receiver->records.first().type, int(SlotMSG::Incoming));
        QCOMPARE(m_receiver->records.first().createdSlot, slot);
        QCOMPARE(m_receiver->records.first().text, QString("sip-a"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
ZEDI_TEST_GUILESS_MAIN(TestEngineFactory)
#include "tst_enginefactory.moc"
