// The channel manager over a form of real panel widgets, talking to a scripted P1 peer on a
// real socket, and once to the real terminal server.
#include "managertestsuites.h"
#include "testsupport/timeoutscale.h"
#include "managertestbase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopedPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>

#include <memory>

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "mainwindow/addresshelpers.h"
#include "manager/channelstats.h"
#include "manager/logtexts.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"
#include "testsupport/p1scriptedpeer.h"
#include "protocols/p1/p1protocol.h"
#include "BSS/source/bssprocessor.h"
#include "testsupport/terminalserverrun.h"
#include "transport/qtpktclienttransport.h"
#include "zurvbutton.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;
using TerminalP1Namespace::TerminalP1Processor;

namespace {

// Object names are the keys of find<>(), while the buttonID strings are the group names of the
// stored settings and the ids kept in the refer backup, so the two differ on purpose: the widget
// "h323" has buttonID "tel3". The radio owns three channel ids, 12 and 13 to receive and 14 to
// transmit. The tests quote these ids, addresses and names literally, so a change here must be
// carried into their expected values.
const char* const panelForm = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="tel">
   <property name="buttonID"><string>tel1</string></property>
   <property name="channelID"><uint>11</uint></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:100@10.0.0.1</string></property>
  </widget>
  <widget class="ZURVButton" name="tel2">
   <property name="buttonID"><string>tel2</string></property>
   <property name="channelID"><uint>21</uint></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>rtp:10.0.0.9:4000</string></property>
  </widget>
  <widget class="ZURVButton" name="h323">
   <property name="buttonID"><string>tel3</string></property>
   <property name="channelID"><uint>22</uint></property>
   <property name="called"><string>h323:300@10.0.0.3</string></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio">
   <property name="buttonID"><string>r5</string></property>
   <property name="radioTitle"><string>R1</string></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="rxChannelsStr"><stringlist><string>12</string><string>13</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>14</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStationEd137" name="ed137">
   <property name="buttonID"><string>e1</string></property>
   <property name="channelID"><uint>41</uint></property>
   <property name="caller"><string>sip:gui@10.0.0.5</string></property>
   <property name="rxAddrList"><stringlist><string>sip:rx@10.0.0.7</string></stringlist></property>
   <property name="txAddrList"><stringlist><string>sip:tx@10.0.0.7</string></stringlist></property>
   <property name="rxFreqList"><stringlist><string>118.100</string></stringlist></property>
   <property name="txFreqList"><stringlist><string>118.100</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStationEd137" name="tetra">
   <property name="buttonID"><string>e2</string></property>
   <property name="channelID"><uint>42</uint></property>
   <property name="caller"><string>sip:gui@10.0.0.5</string></property>
   <property name="rxAddrList"><stringlist><string>sip:t@10.0.0.8</string></stringlist></property>
   <property name="txAddrList"><stringlist><string>sip:t@10.0.0.8</string></stringlist></property>
   <property name="tetraMode"><bool>true</bool></property>
  </widget>
  <widget class="ZURVRadioStationGgs" name="ggs">
   <property name="buttonID"><string>g1</string></property>
   <property name="channelID"><uint>31</uint></property>
   <property name="radioGroupID"><number>-1</number></property>
   <property name="called"><string>sip:ggs@10.0.0.8</string></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
  <customwidget><class>ZURVRadioStationEd137</class><extends>QWidget</extends><header>zurvradiostationed137.h</header></customwidget>
  <customwidget><class>ZURVRadioStationGgs</class><extends>QWidget</extends><header>zurvradiostationggs.h</header></customwidget>
  <customwidget><class>ZURVRadioStation</class><extends>QWidget</extends><header>zurvradiostation.h</header></customwidget>
 </customwidgets>
</ui>
)";

} // namespace

// Nearly every test follows one pattern: build channels from the form, call flush() to drop the
// frames that the setup produced, make the call under test, then decode what the next flush()
// returns and compare it field by field. Without the flush() in the middle, frames of the setup
// would be counted as results. States are mostly set directly on the channels instead of being
// reached through server answers.
class TestTerminalChannelManager : public ManagerTestBase
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the tests, init() and
    // cleanup() run round each test function and round each data row. A data-driven test therefore
    // gets a new panel and manager for each row. The test functions must stay private slots, since
    // that is how Qt Test discovers them, and a slot ending in _data supplies the rows of its
    // namesake.
    void initTestCase();
    void init();
    void cleanup();

    void creationFromForm();
    void forgetPathClearsEveryTable();
    void endedCallLeavesTablesBeforeItsEndIsHeard();
    void creationWiring();
    void initAndTeardownDeleteEachChannelOnce();
    void guiReadyAndReferBackup();
    void activationModes_data();
    void activationModes();
    void sessionBindingAndPendingDeactivation();
    void radioReleasedBeforeEveryAnswer_data();
    void radioReleasedBeforeEveryAnswer();
    void pttHoldVadAndFiles();
    void intercomPttWithInstructorKey_data();
    void receiveUsageOnTheRadio_data();
    void receiveUsageOnTheRadio();
    void teardownEndsShortDocumentationPlayer();
    void intercomPttWithInstructorKey();
    void ed137PttVariants();
    void radioParametersAndSubchannels();
    void listsAndCounts();
    void eavesdroppersResumeOnlyWhenIdle_data();
    void eavesdroppersResumeOnlyWhenIdle();
    void holdButton();
    void legacyConferenceAddition();
    void queuesAndDeviceLists();
    void mixing();
    void delayedListenerAdd();
    void docChannelsAndLoginReset();
    void recordersPlayersAndRoomDocumentor();
    void settingsFile();
    void operatorSaves();
    void deviceInfoMaps_data();
    void deviceInfoMaps();
    void acousticSignals();
    void acousticDeviceReadBack();
    void resetOperativeSettings();
    void deviceButtonColours();
    void deviceLookups();
    void callKinds_data();
    void callKinds();
    void activationPreconditions();
    void pttRefusals_data();
    void pttRefusals();
    void autoredialAndPttSwitch();
    void circularCall();
    void brightnessAndEcho();
    void statsAndTexts();
    void headsetNames_data();
    void headsetNames();
    void deviceNames_data();
    void deviceNames();
    void channelKindAndState_data();
    void channelKindAndState();
    void realServerRefusesUnknownChannel();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    void createAll();
};

void TestTerminalChannelManager::initTestCase()
{
    // The directory has to exist before the first init(), because the rig builds a manager that
    // reads and writes the operator's settings files.
    setUpConfigDirectory();
    QCoreApplication::setApplicationName(QStringLiteral("tst_terminalchannelmanager"));
}

// The form is parsed anew here, so a test may change widget properties, delete widgets or add
// buttons to the panel without touching the next test. Global objects such as generalSettings and
// the conference manager are not part of the rig; a test that changes them has to consider the
// ones that follow.
void TestTerminalChannelManager::init()
{
    setUpRig(panelForm);
}

// Runs after a failed test as well. It can meet a null m_manager, because
// teardownEndsShortDocumentationPlayer() deletes the manager itself and clears the pointer.
void TestTerminalChannelManager::cleanup()
{
    tearDownRig();
}

// Turns the widgets of the form into channels, one creator per widget class. The buttons are
// collected by a recursive search, so a ZURVButton placed on the panel before this call gets a
// channel too. Tests that need an extra telephone add the button afterwards and create its channel
// on their own. The channels are not returned; the tests look them up again through the widget.
void TestTerminalChannelManager::createAll()
{
    // Makes the channels of "tel", "tel2" and "h323". The order in which findChildren() returns
    // them follows the widget tree, and no test relies on it.
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio"));
    m_manager->createEd137Channel(find<ZURVRadioStationEd137>("ed137"));
    m_manager->createEd137Channel(find<ZURVRadioStationEd137>("tetra"));
    m_manager->createGgsChannel(find<ZURVRadioStationGgs>("ggs"));
}

// Checks what the creators derive from the widgets and from their arguments: kinds, ids, addresses
// and helper channels. It then checks which of the resulting channels removePanelChannels() takes
// away. The removal comes last because it destroys widgets that the earlier checks look up.
void TestTerminalChannelManager::creationFromForm()
{
    // The BSS processor is one shared instance, so groups entered by an earlier test could still
    // be in it. It is emptied before the channels are made, because the check below expects
    // exactly group 2.
    BssProcessor::instance()->init();
    createAll();
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    QVERIFY(radio);
    QCOMPARE(radio->kind, quint8(CT_RADIO));
    for (int id : {12, 13, 14})
        QCOMPARE(m_manager->channels.values(id), QList<TerminalChannel*>{radio});
    // The reverse count: exactly three ids lead to the radio, its two receivers 12 and 13 and its
    // transmitter 14. The registry can hold one channel under several ids and several channels
    // under one id, so code that walks it may meet the same radio three times.
    QCOMPARE(m_manager->channels.keys(radio).size(), 3);
    QCOMPARE(BssProcessor::instance()->groupIds(), QList<int>{2}); // the GGS has no group
    // The group counts radios, not channel ids: three ids of one station make one entry, and that
    // entry carries the buttonID "r5".
    QCOMPARE(BssProcessor::instance()->groupConfig(2).chAmount, 1);
    QCOMPARE(BssProcessor::instance()->groupConfig(2).channels[0].chName, QString("r5"));

    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    QVERIFY(tel);
    QCOMPARE(tel->kind, quint8(CT_SIP));
    QCOMPARE(m_manager->channelForButton(find<ZURVButton>("h323"))->kind, quint8(CT_H323));
    QVERIFY(m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137")));
    QVERIFY(m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs")));

    // The eavesdropper child shares the button's id and widget but is never its channel.
    TerminalChannel* child = m_manager->createEavesdropperChild(tel);
    // Asking twice must return the existing child. A second object would leave two eavesdroppers
    // on one button, and the count under id 11 below would be three.
    QCOMPARE(m_manager->createEavesdropperChild(tel), child);
    QCOMPARE(child->ownCaller, QStringLiteral("sip:EAVESDROP_2001@10.0.0.2"));
    // Giving the child the button's widget makes both channels match it, the hardest case for the
    // lookup on the next line, which still has to return the parent.
    child->widget = tel->widget;
    QCOMPARE(m_manager->channelForButton(find<ZURVButton>("tel")), tel);
    QCOMPARE(m_manager->channels.values(11).size(), 2);

    // Voice files share one id.
    TerminalChannel* f1 = m_manager->createFileChannel("a", false, false, -1, 1.5f, 0);
    // A mapped recorder, with the third argument true and the fourth 3. Its called address is
    // built from that number, "3:map", and the name "b" does not appear in it, so code that
    // searches by address must look for the mapped form.
    TerminalChannel* f2 = m_manager->createFileChannel("b", true, true, 3, 0, 2.5f);
    QCOMPARE(m_manager->channels.values(2147483647).size(), 2);
    QCOMPARE(f2->ownCaller, QStringLiteral("recorder"));
    QCOMPARE(f2->ownCalled, QStringLiteral("3:map"));
    QCOMPARE(f1->playVolume, 1.5f);

    // Alarm call: the keyword and the alarm id in the caller, siren and player started.
    flush();
    TerminalChannel* alarm = m_manager->createAlarmCallChannel(11, "sip:500@10.0.0.1", 12, 0, 5000, 3000, "msg", 3, 0,
                                                               "sip:100@10.0.0.2", 2);
    QCOMPARE(alarm->ownCaller, QStringLiteral("sip:ALARM12_100@10.0.0.2"));
    QCOMPARE(alarm->alarmHelpers.size(), 2);
    QCOMPARE(alarm->alarmHelpers.at(1)->ownCalled, QStringLiteral("event11"));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2);
    // Helper channels have no configured channel id, so they are activated under the shared one
    // that the voice files above are registered under as well.
    QCOMPARE(sa.at(0).channel, 2147483647u);

    // The panel's telephone and radio channels go; device and file channels stay.
    child->widget = nullptr;
    // A button without a channelID of its own, named "DialButton" and marked indirect below. It
    // shows that a channel can sit on a button of the panel and still survive
    // removePanelChannels().
    auto* dial = new ZURVButton(m_panel);
    dial->setObjectName("DialButton");
    TerminalChannel* dialChannel = m_manager->createButtonChannel(dial);
    dialChannel->indirect = true;
    TerminalChannel* dev = device(7, "Headset_#1", 0);
    // Channels are taken out of the registry here, but their objects are released through deferred
    // deletion. A test function runs outside an event loop, so the next line delivers the deletion
    // events by hand; without it the radio's widget would still be found at the end.
    m_manager->removePanelChannels();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<TerminalChannel*> left = m_manager->channelList();
    QVERIFY(left.contains(dialChannel));
    QVERIFY(left.contains(dev));
    QVERIFY(left.contains(f1));
    // The H.323 button stays although it is an ordinary button of the form, unlike the SIP
    // telephone 11 and the radio, whose ids must be gone.
    QVERIFY(left.contains(m_manager->channels.value(22))); // H.323
    QVERIFY(!m_manager->channels.contains(12));
    QVERIFY(!m_manager->channels.contains(11));
    QVERIFY(m_panel->findChild<ZURVRadioStation*>("radio") == nullptr); // its widget went with it
}

// Emits the channel signals directly, so the test covers only the connections a creator makes and
// not the conditions under which a channel would send them. A creator that connects too much or
// too little changes a count in its row of the table.
void TestTerminalChannelManager::creationWiring()
{
    // Each creator forwards only the events of its column, with the channel.
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    TerminalChannel* ggs = m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs"));
    // These three come from creators without a form widget and have fewer connections. The
    // documentation channel is expected to forward none of the five signals.
    TerminalChannel* indirect = m_manager->createIndirectChannel(62);
    TerminalChannel* incoming = m_manager->createIncomingChannel(statusRecord(895, 0, CS_UP, "sip:a@h", "sip:c@d"));
    TerminalChannel* doc = m_manager->createDocChannel("doc");
    QSignalSpy logic(m_manager, &TerminalChannelManager::channelLogicStateChanged);
    QSignalSpy hold(m_manager, &TerminalChannelManager::holdStateChanged);
    QSignalSpy generator(m_manager, &TerminalChannelManager::generatorStateChanged);
    QSignalSpy frequency(m_manager, &TerminalChannelManager::radioFrequencyChanged);
    QSignalSpy bss(m_manager, &TerminalChannelManager::radioBssSwitched);
    // Fires each source signal once. Both the logic and the PTT state signal are sent, yet the
    // radio row expects a single channelLogicStateChanged: the PTT state must not be passed on as
    // the channel's own state.
    const auto fire = [](TerminalChannel* c) {
        emit c->logicStateChanged(ZURV::LogicS, ZURV::LogicNone);
        emit c->logicStatePttChanged(ZURV::LogicM, ZURV::LogicS);
        emit c->holdStateChanged(true);
        emit c->generatorStateChanged(true);
        emit c->radioFrequencyChanged(118.1f);
        emit c->radioBssSwitched(true);
    };
    // One line of the expected forwarding table: the channel, then the number of manager signals
    // that one call of fire() has to cause, 0 or 1 for each spy.
    struct Row
    {
        TerminalChannel* channel;
        int logic, hold, generator, frequency, bss;
    };
    // Read across: the standard radio forwards everything but hold, the telephone everything but
    // frequency and BSS, and the ED-137 radio has hold and BSS but no frequency signal. A new
    // connection in a creator needs its column changed here.
    const QVector<Row> rows{{tel, 1, 1, 1, 0, 0},      {radio, 1, 0, 1, 1, 1},  {ed, 1, 1, 1, 0, 1},
                            {ggs, 1, 0, 1, 0, 1},      {indirect, 1, 1, 0, 0, 0}, {incoming, 1, 0, 0, 0, 0},
                            {doc, 0, 0, 0, 0, 0}};
    // The spies listen to the manager and not to a channel, so they are cleared per row. Otherwise
    // the counts of earlier channels would add up.
    for (const Row& row : rows) {
        for (QSignalSpy* spy : {&logic, &hold, &generator, &frequency, &bss})
            spy->clear();
        fire(row.channel);
        // Used as the failure text, because a bare comparison of counts would not tell which of
        // the seven rows failed.
        const QByteArray name = row.channel->title(true, false).toUtf8() + " kind " + QByteArray::number(row.channel->kind);
        QVERIFY2(logic.count() == row.logic, name);
        QVERIFY2(hold.count() == row.hold, name);
        QVERIFY2(generator.count() == row.generator, name);
        QVERIFY2(frequency.count() == row.frequency, name);
        QVERIFY2(bss.count() == row.bss, name);
        // The first argument of the forwarded signal has to be the sending channel. Slots on the
        // manager's side depend on it to know whose state changed. Rows that expect no signal are
        // skipped, since there is no recorded call to read.
        if (row.logic)
            QCOMPARE(logic.at(0).at(0).value<TerminalChannel*>(), row.channel);
    }
    // A device channel stores its brightness; a PTT sub-button state is not the radio's own.
    TerminalChannel* dev = device(60, "Aux_Control_B_#1", 0);
    // The value travels from the device channel's signal into the operator's store, group "misc",
    // key "dispbr", where it is kept as text.
    emit dev->displayBrightnessChanged(33);
    QCOMPARE(m_manager->operativeSetup->value("misc", "dispbr"), QStringLiteral("33"));
    // Drops what the table above recorded, so that the zero below belongs to the single PTT signal
    // that follows.
    logic.clear();
    emit radio->logicStatePttChanged(ZURV::LogicM, ZURV::LogicS);
    QCOMPARE(logic.count(), 0);
}

// Enters one telephone channel into as many of the manager's tables and into as many other
// channels' links as possible, deletes it, and checks each place. A table or link added to the
// manager later needs an entry in the setup and a check at the end, or a dangling pointer could
// remain there unnoticed.
void TestTerminalChannelManager::forgetPathClearsEveryTable()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* incoming = m_manager->createIncomingChannel(statusRecord(900, 11, CS_INCOMING, "sip:a@b", "sip:c@d"));
    // Links kept by other channels are part of the test: the incoming call's parent, the helper's
    // helped channel and the radio's telephone partner all point at the channel to be deleted. The
    // manager has to find and clear them from the other side.
    incoming->parentChannel = tel;
    TerminalChannel* helper = m_manager->createSimcalHelper(tel, "sip:x@y");
    tel->helperList << helper;
    tel->helperChannel = helper;
    radio->radioToTelParty = tel;
    radio->linkedRx << tel;
    // Pending commands are keyed by command id. An entry left behind would hand a late server
    // answer to a deleted object.
    m_manager->pendingCommands.insert(5000, tel);
    m_manager->addressChannels.insert("sip:100@10.0.0.1", tel);
    // Session 901 is bound to the channel in two tables, one from session to channel and one from
    // session to address, and the checks below look at both.
    m_manager->addSession(901, tel, 0, "k");
    m_manager->referGroup << tel;
    m_manager->transferSource = tel;
    m_manager->referChannel = tel;
    m_manager->generatorChannels << tel;
    m_manager->indirectCalls << tel;
    m_manager->radioTransfers.insert("t1", tel);
    // Set in both directions so that the channel occurs once as a member of another's list and
    // once as the owner of a list.
    m_manager->setAlarmCallChannels(radio, {tel});
    m_manager->setAlarmCallChannels(tel, {radio});
    m_manager->muxAddListenerDelayed(tel, false); // not a radio: nothing held
    // QPointer turns null when the object is destroyed, which lets the test tell "removed from the
    // tables" apart from "destroyed" without touching freed memory.
    QPointer<TerminalChannel> watch(tel);

    // Deleting from inside the channel's own signal: the object lives until the signal returns.
    connect(tel, &TerminalChannel::callEnded, m_manager, [this, tel] {
        // The sender of a signal must outlive the emission, because Qt and the remaining slots
        // still use it. deleteChannel() therefore reports success at once, but the kind is still
        // readable on the next line.
        QVERIFY(m_manager->deleteChannel(tel));
        QCOMPARE(tel->kind, quint8(CT_SIP));
    });
    emit tel->callEnded();
    QVERIFY(watch);
    // Up to this point the object existed although the manager had already forgotten it.
    // Delivering the deferred deletion makes the pointer null, and everything below is checked
    // after the real destruction.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
    QVERIFY(!m_manager->pendingCommands.contains(5000));
    QVERIFY(!m_manager->sessionChannels.contains(901));
    QVERIFY(!m_manager->sessionAddresses.contains(901));
    QVERIFY(m_manager->addressChannels.isEmpty());
    QVERIFY(m_manager->referGroup.isEmpty());
    QVERIFY(!m_manager->transferSource);
    QVERIFY(!m_manager->referChannel);
    QVERIFY(m_manager->generatorChannels.isEmpty());
    QVERIFY(m_manager->indirectCalls.isEmpty());
    QVERIFY(m_manager->radioTransfers.isEmpty());
    QVERIFY(m_manager->alarmCallChannels(radio).isEmpty());
    QVERIFY(!m_manager->alarmStatusLists.contains(watch.data()));
    QVERIFY(!incoming->parentChannel);
    QVERIFY(!helper->helpedChannel);
    QVERIFY(!radio->radioToTelParty);
    QVERIFY(radio->linkedRx.isEmpty());
    // A channel the manager does not hold is left alone.
    TerminalChannel stranger(nullptr, 77, CT_SIP, nullptr, 0);
    // The stranger lives on the stack. Had the manager scheduled it for deletion, the next line
    // would have tried to free stack memory. The refusal must therefore come before any deletion
    // is posted.
    QVERIFY(!m_manager->deleteChannel(&stranger));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(stranger.channelId, 77u);

    // A session channel's end deletes it and forgets its session everywhere.
    QPointer<TerminalChannel> in(incoming);
    // The incoming call was never given a session by the test; createIncomingChannel() registered
    // it from the status record. The return value counts the channels that were freed with the
    // session, hence 0 for the unknown number 12345 below.
    QCOMPARE(m_manager->removeSession(900), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!in);
    QVERIFY(!m_manager->sessionChannelIds.contains(900));
    QCOMPARE(m_manager->removeSession(12345), 0);
}

// Listeners of incomingCallEnded redraw or count calls by asking the manager. The order inside
// removeSession() therefore matters: the ended call has to leave the channel list, the session
// table and the linked lists before the signal goes out, or the slot would still count it.
void TestTerminalChannelManager::endedCallLeavesTablesBeforeItsEndIsHeard()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* incoming = m_manager->createIncomingChannel(statusRecord(950, 11, CS_UP, "sip:a@b", "sip:c@d"));
    m_manager->addSession(950, incoming, 11, "k");
    // Links the call to the button it is shown on. The signal's argument is that button's channel,
    // not the ended call itself.
    m_manager->linkIncomingChannel(incoming, tel);
    QVERIFY(tel->linkedRx.contains(incoming));
    // The flags start as true, the failing value, and are overwritten in the slot. If the signal
    // did not come at all, the checks after the call would still fail.
    int heard = 0;
    bool stillListed = true, stillLinked = true, stillBound = true;
    connect(m_manager, &TerminalChannelManager::incomingCallEnded, this, [&](TerminalChannel* shownOn) {
        ++heard;
        QCOMPARE(shownOn, tel);
        stillListed = m_manager->channelList().contains(incoming);
        stillLinked = tel->linkedRx.contains(incoming);
        stillBound = m_manager->sessionChannels.contains(950);
    });
    // The slot runs inside this call through a direct connection, so its findings are ready on the
    // next line without waiting.
    QCOMPARE(m_manager->removeSession(950), 1);
    QCOMPARE(heard, 1);
    QVERIFY(!stillListed);
    QVERIFY(!stillLinked);
    QVERIFY(!stillBound);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the soft and the hard form of init() and then a rebuild as on a reload. A channel that is
// listed under several ids, like the radio, must be deleted once and not once per id; a second
// deletion would crash here.
void TestTerminalChannelManager::initAndTeardownDeleteEachChannelOnce()
{
    for (int round = 0; round < 2; ++round) {
        createAll();
        TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
        QPointer<TerminalChannel> watch(radio);
        m_manager->setGuiReady(true);
        // Address statuses that arrived early tell the two forms apart. Round 0 calls init(false)
        // and keeps the one entry; round 1 calls init(true) and drops it.
        m_manager->pendingAddressStatuses << P1StatusAddress();
        m_manager->init(round == 1);
        // No deferred deletions are delivered before this check: init() destroys the channels
        // immediately, unlike deleteChannel() and removePanelChannels().
        QVERIFY(!watch);
        QVERIFY(m_manager->channels.isEmpty());
        QVERIFY(!m_manager->guiReady);
        QCOMPARE(m_manager->pendingAddressStatuses.size(), round == 0 ? 1 : 0);
        // Round 0 leaves its entry in the list. Without this line round 1 would start with one
        // more than it adds.
        m_manager->pendingAddressStatuses.clear();
    }
    // Reload and role change: panel channels out, built again, then the whole manager goes.
    createAll();
    // A device in session 70 stays over the removal and is there when cleanup() destroys the
    // manager.
    device(7, "Headset_#1", 70);
    // No deferred deletion is delivered between this call and createAll(), so the form's widgets
    // are still there to be used again. Id 13 then has to hold one channel, the new one, and not
    // the old one as well.
    m_manager->removePanelChannels();
    createAll();
    QCOMPARE(m_manager->channels.values(13).size(), 1);
    QVERIFY(m_log.contains("INIT HARD"));
}

// Two things that must survive repetition or a rebuild: the first setGuiReady(true) sends a ping
// and a repeated one does not, and the refer state can be restored after its channels have been
// replaced.
void TestTerminalChannelManager::guiReadyAndReferBackup()
{
    createAll();
    flush();
    m_manager->setGuiReady(true);
    m_manager->setGuiReady(true);
    int pings = 0;
    // The first two bytes of a frame hold its type in little-endian order, so pings can be counted
    // without decoding the other frames that may go out.
    for (const QByteArray& f : flush())
        pings += readUInt16LE(f, 0) == P1_PING ? 1 : 0;
    QCOMPARE(pings, 1);

    // The refer backup is kept as button ids: it survives a rebuild of the channels.
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->referName = "r1";
    // An empty refer address is legal and is saved as "-". On restoring, "-" turns back into an
    // empty address, so the stored backup text is non-empty even when the address is not set.
    m_manager->referAddress.clear();
    m_manager->referGroup << tel;
    m_manager->saveReferSnapshot();
    QCOMPARE(m_manager->referBackupAddress, QStringLiteral("-"));
    // Button ids are stored instead of channel pointers. The pointers are gone after the removal
    // below, while "tel1" can be looked up again among newly built channels.
    QCOMPARE(m_manager->referBackupGroup, QStringList{"tel1"});
    m_manager->removePanelChannels();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_manager->referGroup.isEmpty());
    // A new form and a new manager: only the button ids lead back.
    cleanup();
    // cleanup() and init() are called directly in the middle of the test to get a second form and
    // manager. The backup lives in the manager, so it has to be written into the new one by hand
    // before it can be restored.
    init();
    createAll();
    m_manager->referBackupGroup = QStringList{"tel1"};
    m_manager->referBackupName = "r1";
    m_manager->referBackupAddress = "-";
    m_manager->restoreReferBackup();
    QCOMPARE(m_manager->referName, QStringLiteral("r1"));
    QCOMPARE(m_manager->referAddress, QString());
    QCOMPARE(m_manager->referGroup, QList<TerminalChannel*>{m_manager->channelForButton(find<ZURVButton>("tel"))});
    // Restoring uses the backup up, so a second restore cannot bring back an outdated group.
    QVERIFY(m_manager->referBackupAddress.isEmpty());
}

// Each row pairs a button, a call subject and the simplex mark with the activation record they
// must produce. The subject's keyword turns into a mode number, or into a prefix of the caller;
// the last column is the text of the resource directory that decides about the conference prefix.
void TestTerminalChannelManager::activationModes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("simplex");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<quint32>("channel");
    QTest::addColumn<QString>("resources");
    // The baseline: no keyword, mode 0, the button's caller and id unchanged. The other rows
    // differ from it in one or two columns.
    QTest::newRow("plain") << "tel" << "" << false << 0 << "sip:2001@10.0.0.2" << 11u << "";
    QTest::newRow("intrusion") << "tel" << "INTRUSION" << false << 48 << "sip:2001@10.0.0.2" << 11u << "";
    QTest::newRow("intrusion duplex") << "tel" << "INTRUSIONDUP" << false << 16 << "sip:2001@10.0.0.2" << 11u << "";
    QTest::newRow("priority") << "tel" << "PRIO" << false << 1 << "sip:2001@10.0.0.2" << 11u << "";
    // Simplex alone gives mode 32, but priority with simplex in the next row gives 1 and not 33:
    // the priority keyword replaces the simplex mode instead of being combined with it.
    QTest::newRow("simplex") << "tel" << "" << true << 32 << "sip:2001@10.0.0.2" << 11u << "";
    QTest::newRow("priority simplex") << "tel" << "PRIO" << true << 1 << "sip:2001@10.0.0.2" << 11u << "";
    QTest::newRow("conference keyword stays out") << "tel" << "CONF" << false << 0 << "sip:2001@10.0.0.2" << 11u << "";
    // The called address is a position (resource type 0): it is told that the call is a
    // conference call.
    QTest::newRow("conference to a position") << "tel" << "CONF" << false << 0 << "sip:CONF_2001@10.0.0.2" << 11u
                                              << "Пост 2|2|10.0.0.1|0|pos|100";
    // The same keyword and number as the row before; only the type field is 1 instead of 0. The
    // caller then stays without the CONF_ prefix.
    QTest::newRow("conference to a telephone") << "tel" << "CONF" << false << 0 << "sip:2001@10.0.0.2" << 11u
                                               << "Телефон|2|10.0.0.1|1|tel|100";
    // A call to an "rtp:" address does not use the button's own id 21 but the shared dynamic id.
    QTest::newRow("rtp address") << "tel2" << "" << false << 0 << "sip:2001@10.0.0.2" << 2147483647u << "";
}

// Runs one activation without any answer from the peer, so the channel is examined in the state
// between command and reply.
void TestTerminalChannelManager::activationModes()
{
    QFETCH(QString, button);
    QFETCH(QString, subject);
    QFETCH(bool, simplex);
    QFETCH(int, mode);
    QFETCH(QString, caller);
    QFETCH(quint32, channel);
    QFETCH(QString, resources);
    createAll();
    TerminalChannel* ch = m_manager->channelForButton(find<ZURVButton>(qPrintable(button)));
    ch->setSimplexOn(simplex);
    ResourceDirectory directory;
    directory.load(resources);
    // resourceDirectory is a global pointer, here aimed at a local object. It is put back before
    // the first comparison, because a failing QCOMPARE returns from the function at once and would
    // leave the pointer aimed at a destroyed directory for the following tests.
    ResourceDirectory* previous = resourceDirectory;
    resourceDirectory = &directory;
    m_manager->activateChannel(ch, 0, subject);
    resourceDirectory = previous;
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(int(sa.at(0).mode), mode);
    QCOMPARE(QString::fromUtf8(sa.at(0).caller), caller);
    QCOMPARE(sa.at(0).channel, channel);
    // The server assigns session numbers, so an activation carries 0. The link back to the channel
    // is the command id, which is why it must be in pendingCommands until the first status
    // arrives.
    QCOMPARE(sa.at(0).session, 0u);
    QCOMPARE(ch->logicState(), ZURV::LogicWSA);
    QCOMPARE(m_manager->pendingCommands.value(sa.at(0).head.cid), ch);
}

// Follows the command id from activation to session. The same id ties the reply to the channel,
// binds the session, and marks a call that was given up before its session number was known.
void TestTerminalChannelManager::sessionBindingAndPendingDeactivation()
{
    createAll();
    // Frames injected by the peer are read by the P1 processor. This connection carries the
    // decoded status on to the manager; tests that only look at outgoing commands do without it.
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, m_manager, &TerminalChannelManager::P1SessionStatus);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));

    // An alarm call channel sends mode 9; a radio one SA per channel id.
    TerminalChannel* alarm = m_manager->createAlarmCallbackChannel(60, "sip:src@h", 4);
    // The alarmCall mark is what changes the activation mode to 9. The alarm channel sends one
    // record, and the radio sends three below, which gives the four that are expected.
    alarm->alarmCall = true;
    flush();
    m_manager->activateChannel(alarm, 0, QString());
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    m_manager->activateChannel(radio, 0, QString());
    QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 4);
    QCOMPARE(int(sa.at(0).mode), 9);
    QCOMPARE(sa.at(0).channel, 60u);
    // The radio's three ids are compared as a set, since the order in which the manager goes
    // through them is not part of the rule.
    QSet<quint32> ids;
    for (int i = 1; i < 4; ++i)
        ids << sa.at(i).channel;
    QCOMPARE(ids, (QSet<quint32>{12, 13, 14}));

    // The first status under the command binds the session.
    m_manager->activateChannel(tel, 0, QString());
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    const quint32 cid = sa.at(0).head.cid;
    // The status repeats the command id of the activation and brings the session number 7001. The
    // manager must move the channel from pendingCommands to sessionChannels.
    QVERIFY(m_peer->Inject(statusFrame(cid, statusRecord(7001, 11, CS_OUTGOING, "sip:2001@10.0.0.2", "sip:100@10.0.0.1"))));
    // The frame crosses a real socket, so the result appears only after the event loop has run;
    // QTRY_COMPARE keeps it running until the value fits or the time is up.
    QTRY_COMPARE(m_manager->sessionChannels.value(7001), tel);
    QVERIFY(!m_manager->pendingCommands.contains(cid));
    QCOMPARE(m_manager->channelSessionId(tel, true, false), 7001u);

    // Deactivating while the activation still waits: SD 16 once the status comes.
    TerminalChannel* ggs = m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs"));
    m_manager->activateChannel(ggs, 0, QString());
    sa = decoded<P1ActivateChannel>(flush());
    const quint32 ggsCid = sa.at(0).head.cid;
    // There is no session to end yet, so nothing can be sent. The channel goes to LogicNone at
    // once for the operator, and the command id is noted so that the session can be ended when it
    // shows up.
    m_manager->deactivateChannel(ggs, 16, false, 0);
    QCOMPARE(ggs->logicState(), ZURV::LogicNone);
    QCOMPARE(m_manager->pendingDeactivations, QVector<uint>{ggsCid});
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
    // The late answer opens session 7002 on the server. Without the noted command id it would bind
    // to an idle channel and keep running there; instead it is answered with a deactivation of
    // 7002, cause 16.
    QVERIFY(m_peer->Inject(statusFrame(ggsCid, statusRecord(7002, 31, CS_OUTGOING))));
    QTRY_VERIFY(m_manager->pendingDeactivations.isEmpty());
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.at(0).session, 7002u);
    QCOMPARE(int(sd.at(0).releaseCause), 16);


    // Ending the bound call sends SD for its session; a second request only logs.
    tel->setLogicState(ZURV::LogicS);
    // The first request puts the channel into its ending state. The repeated one finds it there,
    // writes the log line and sends no second record, so an operator pressing the button twice
    // does no harm.
    m_manager->deactivateChannel(tel, 17, false, 0);
    m_manager->deactivateChannel(tel, 17, false, 0);
    const QList<P1DeactivateChannel> sd2 = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd2.size(), 1);
    QCOMPARE(int(sd2.at(0).releaseCause), 17);
    QVERIFY(m_log.contains("DBG: channel already deactivating(ed)"));
}

// The one column is the state of the second headset's key before the trainee starts to transmit.
void TestTerminalChannelManager::intercomPttWithInstructorKey_data()
{
    QTest::addColumn<bool>("instructorKey");
    QTest::newRow("instructor's key up") << false;
    QTest::newRow("instructor's key held") << true;
}

// Instructor and trainee share the position: while the trainee transmits on the intercom the
// instructor hears the trainee's microphone, unless the instructor holds the own key.
void TestTerminalChannelManager::intercomPttWithInstructorKey()
{
    QFETCH(bool, instructorKey);
    createAll();
    // The rig supplies two headsets that form one dual position, in sessions 707 and 708. The
    // talker changes logged below are about exactly that pair.
    auto [first, second] = dualHeadsets();
    // Stands in for the last control report of the second headset: event 0 with a single value
    // byte, 1 for a held key and 0 for a released one.
    second->lastDevCtlInfo.event = 0;
    second->lastDevCtlInfo.values = QByteArray(1, instructorKey ? '\x01' : '\x00');
    TerminalChannel* ggs = m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs"));
    // The manager logs each change of the mixing, and the test reads it from there. The prefix
    // names both sessions, so changes between other devices are not taken in.
    const QString change = QStringLiteral("DBG: MUX: CHANGE TALKER: s=708, ts=707, ");
    const auto talkerChanges = [&] {
        // Cuts the prefix off the matching lines and leaves the action word, "ADD" or "REM", in
        // the order logged.
        QStringList lines;
        for (const QString& line : qAsConst(m_log))
            if (line.startsWith(change))
                lines << line.mid(change.size());
        return lines;
    };
    // The second round starts from the state the first one left. It would show a microphone that
    // was not removed or a mark that was not cleared on release.
    for (int round = 0; round < 2; ++round) {
        m_log.clear();
        ggs->setLogicStatePtt(ZURV::LogicM);
        // With the key held, the start of the transmission must not only skip the addition but
        // send a removal, so the instructor does not hear the trainee even if the link was already
        // there.
        QCOMPARE(talkerChanges(), QStringList{instructorKey ? "REM" : "ADD"});
        m_log.clear();
        ggs->setLogicStatePtt(ZURV::LogicNone);
        // The release takes the microphone out again whatever the key's state was.
        QCOMPARE(talkerChanges(), QStringList{"REM"});
    }
}

// The two radio properties decide between three displays. With preventOff the count of the server
// statistics is shown; with preventOffLocal alone the display stays at 0; with neither nothing is
// shown, which is the value -1.
void TestTerminalChannelManager::receiveUsageOnTheRadio_data()
{
    QTest::addColumn<bool>("preventOff");
    QTest::addColumn<bool>("preventOffLocal");
    QTest::addColumn<int>("atStart");  // -1: nothing shown
    QTest::addColumn<int>("used");     // after two other positions receive the active channel
    QTest::newRow("counted") << true << false << 0 << 2;
    QTest::newRow("local only") << false << true << 0 << 0;
    QTest::newRow("not shown") << false << false << -1 << -1;
}

// The receive button shows how many other positions receive its active channel (a red frame
// when none does) only on a radio that asks for it; the count starts cleared.
void TestTerminalChannelManager::receiveUsageOnTheRadio()
{
    QFETCH(bool, preventOff);
    QFETCH(bool, preventOffLocal);
    QFETCH(int, atStart);
    QFETCH(int, used);
    auto* station = find<ZURVRadioStation>("radio");
    // Both properties are set before createAll(), because the start value of the display is
    // checked right after the creation.
    station->setRxPreventOff(preventOff);
    station->setRxPreventOffLocal(preventOffLocal);
    // One receiver: it is the active one.
    station->setProperty("rxChannelsStr", QStringList{QStringLiteral("12")});
    createAll();
    TerminalChannel* radio = m_manager->channelForRadioStation(station);
    // The active receiving channel is the only one whose statistics reach the button, so its id is
    // asked for here and not taken for granted.
    const uint active = radio->activeSubchannelIdRx(true, true);
    QVERIFY(active != 0);
    QCOMPARE(station->rxButton()->channelUsage, atStart);
    ChannelStats* stats = m_manager->channelStats;
    // Receiving: the red frame of a receiver nobody else uses shows exactly when the count is 0.
    radio->setLogicState(ZURV::LogicS);
    // The receive state is set after the channel's own logic state. In this state the button
    // paints the frame that redFrame() looks for.
    radio->setLogicStateRx(ZURV::LogicM);
    // Gives the station a fixed size, so the painted picture does not depend on a layout that is
    // never shown on a screen.
    station->resize(230, 150);
    // Paints the button into an image and counts the pixels that are exactly red. More than 20 of
    // them count as a frame, which keeps a few stray pixels from deciding the result.
    const auto redFrame = [station] {
        const QImage image = station->rxButton()->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        return red > 20;
    };
    QCOMPARE(redFrame(), atStart == 0);
    // Optional pictures for a person to look at: they are saved only if the environment variable
    // names a directory, and only for the rows that start with a count of 0. The row's name
    // becomes part of the file name, with hyphens for its spaces.
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty() && atStart == 0) {
        QDir().mkpath(shots);
        QVERIFY(station->grab().save(shots + QStringLiteral("/radio-rx-unused-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))));
    }
    for (int round = 0; round < 2; ++round) {
        // The statistics object is made to report two users directly; no usage data is sent by the
        // peer. In the "counted" row the button goes from 0 to 2 and the red frame disappears, in
        // the "local only" row it stays 0 and red.
        emit stats->channelUsageChanged(active, 2);
        QCOMPARE(station->rxButton()->channelUsage, used);
        QCOMPARE(redFrame(), used == 0);
        // Another channel of the radio than the active one changes nothing.
        emit stats->channelUsageChanged(14, 5);
        QCOMPARE(station->rxButton()->channelUsage, used);
        // Going back to no user must bring back the starting value and not an empty display.
        emit stats->channelUsageChanged(active, 0);
        QCOMPARE(station->rxButton()->channelUsage, atStart);
    }
}

// The program going down ends a short documentation playback on the server too.
void TestTerminalChannelManager::teardownEndsShortDocumentationPlayer()
{
    // A documentation player is an ordinary file channel, and the file name set below is what
    // marks it as one. CS_UP and the logic state make it look like a running playback in session
    // 990.
    TerminalChannel* player = m_manager->createFileChannel(QStringLiteral("doc_0001"), false, false, -1, 0, 0);
    player->fileName = QStringLiteral("shortdoc_player_tel");
    player->lastStatus.sigStatus = CS_UP;
    m_manager->addSession(990, player, m_manager->dynamicChannelId, QString());
    player->setLogicState(ZURV::LogicS);
    flush();
    // Deletes the manager here and not in cleanup(), so that the frames sent by its destructor can
    // still be read through the rig. The pointer is cleared at once because cleanup() runs
    // afterwards.
    delete m_manager;
    m_manager = nullptr;
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    // Without this record the server would go on playing to the end of the file, as no client
    // would be left to stop it.
    QCOMPARE(sd.first().session, 990u);
    QCOMPARE(int(sd.first().releaseCause), 16);
}

// The columns say how many of the radio's three activations have been answered when the release
// comes, and with which status. The rows cover none, some with one or two up, and one that is
// answered but still being set up.
void TestTerminalChannelManager::radioReleasedBeforeEveryAnswer_data()
{
    QTest::addColumn<int>("answeredFirst");
    QTest::addColumn<int>("answer");
    QTest::newRow("none answered") << 0 << int(CS_UP);
    QTest::newRow("one up") << 1 << int(CS_UP);
    QTest::newRow("two up") << 2 << int(CS_UP);
    QTest::newRow("one still setting up") << 1 << int(CS_OUTGOING);
}

// One radio means three sessions on the server, and each may be in a different phase when the
// operator lets go. The test holds the manager to one result for all the mixes: sessions 7010,
// 7011 and 7012 each receive a deactivation.
void TestTerminalChannelManager::radioReleasedBeforeEveryAnswer()
{
    createAll();
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, m_manager, &TerminalChannelManager::P1SessionStatus);
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    m_manager->activateChannel(radio, 0, QString());
    QVector<uint> radioCids;
    // Remembers which channel id went out under which command id, so that the injected answers can
    // name the matching id.
    QMap<uint, quint32> channelOf;
    for (const P1ActivateChannel& rec : decoded<P1ActivateChannel>(flush())) {
        radioCids << rec.head.cid;
        channelOf.insert(rec.head.cid, rec.channel);
    }
    QCOMPARE(radioCids.size(), 3);
    // Ids ordered by number give a fixed meaning to "the first answered ones". Session 7010 + i
    // then belongs to the i-th command in the loops below.
    std::sort(radioCids.begin(), radioCids.end());

    // A radio released before all of its channel ids answered: the answered session ends at once,
    // the others on arrival; none is left running on the server.
    QFETCH(int, answeredFirst);
    QFETCH(int, answer);
    for (int i = 0; i < answeredFirst; ++i) {
        // The wait after each injection makes sure the session is bound before the release is
        // requested. Otherwise the row would turn into the case "none answered".
        QVERIFY(m_peer->Inject(statusFrame(radioCids.at(i), statusRecord(7010 + i, channelOf.value(radioCids.at(i)), quint8(answer)))));
        QTRY_COMPARE(m_manager->sessionChannels.value(7010 + i), radio);
    }
    // In the row "one up" this sends the deactivation for 7010 at once. The commands behind 7011
    // and 7012 have no session yet and are noted, and their sessions are ended as the loop below
    // reports them.
    m_manager->deactivateChannel(radio, 16, false, 0);
    for (int i = answeredFirst; i < radioCids.size(); ++i)
        QVERIFY(m_peer->Inject(statusFrame(radioCids.at(i), statusRecord(7010 + i, channelOf.value(radioCids.at(i)), CS_OUTGOING))));
    // The answered sessions end under the command that opened them.
    for (int i = 0; i < answeredFirst; ++i)
        QVERIFY(m_peer->Inject(statusFrame(radioCids.at(i), statusRecord(7010 + i, channelOf.value(radioCids.at(i)), CS_DESTROYED))));
    QTRY_VERIFY(m_manager->pendingDeactivations.isEmpty());
    QSet<quint32> ended;
    // Records without a session number are left out; only a deactivation that names a session ends
    // one on the server. Repeated records for one session fall together in the set.
    for (const P1DeactivateChannel& rec : decoded<P1DeactivateChannel>(flush()))
        if (rec.session)
            ended << rec.session;
    QCOMPARE(ended, (QSet<quint32>{7010, 7011, 7012}));
    // Both states are right: the radio may already be idle or may still be waiting for the end of
    // a session. What must not happen is that a late answer puts it back into a session.
    QVERIFY(radio->logicState() == ZURV::LogicNone || radio->logicState() == ZURV::LogicWSD);
}

// Sends one command of each sort and checks the control record made from it. Everything is
// collected by a single flush(), and controls() then picks the records by their kind, so the order
// between kinds is not tested.
void TestTerminalChannelManager::pttHoldVadAndFiles()
{
    createAll();
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    // The radio's session belongs to id 14, its transmitter, and PTT has to go there. The
    // telephone is given a session of its own so that a wrong address would be noticed.
    m_manager->addSession(801, radio, 14, "tx");
    m_manager->addSession(802, tel, 0, "t");
    flush();
    m_manager->pttOn(radio, 0);
    m_manager->pttOff(radio, 0);
    m_manager->holdOn(tel);
    m_manager->holdOff(tel);
    m_manager->sendVadRequest(tel, SessionRxTx);
    m_manager->sendVadRequest(tel, SessionRxTxNone);
    // An empty file name must not send anything. Of the two calls here one record is expected, the
    // one for "save1".
    m_manager->fileOperation(QString());
    m_manager->fileOperation("save1");
    m_manager->sendDtmf(tel, 5, 1, 200);
    m_manager->setEchoCancel(tel, true, 1);
    const QList<QByteArray> frames = flush();

    const QList<P1ControlChannel> ptt = controls(frames, SP_TANGENTA);
    QCOMPARE(ptt.size(), 2);
    QCOMPARE(ptt.at(0).session, 801u);
    // The lowest bit carries the key: 0xF1 when it is pressed and 0xF0 when it is released. The
    // other bits are the same in both.
    QCOMPARE(int(ptt.at(0).radioFlags), 0xF1);
    QCOMPARE(int(ptt.at(1).radioFlags), 0xF0);
    // Pressing the key also notes its time in the radio; the value is read later for an alert, so
    // it must not stay 0.
    QVERIFY(radio->radioAlertStartMs > 0);
    // The wire form of PTT on: session, kind 1, one flags byte.
    QByteArray wire;
    // Looks for the raw frame of the pressed key by its type and last byte. Session 801 is 0x0321
    // and therefore appears as 21 03 00 00, low byte first.
    for (const QByteArray& f : frames)
        if (readUInt16LE(f, 0) == P1_SP && f.endsWith(char(0xF1)))
            wire = f.mid(P1HeaderSize);
    QCOMPARE(wire.toHex(), QByteArray("01" "21030000" "0100" "0100" "f1")); // form, session, kind, size, flags

    const QList<P1ControlChannel> hold = controls(frames, SP_MEDIA_MODIFY);
    // Hold removes both directions, flags 0, and retrieving sets both, flags 3. Other tests use
    // "flags not 3" as the sign of a hold.
    QCOMPARE(hold.size(), 2);
    QCOMPARE(int(hold.at(0).mediaFlags), 0);
    QCOMPARE(int(hold.at(1).mediaFlags), 3);
    QCOMPARE(hold.at(0).session, 802u);

    const QList<P1ControlChannel> vad = controls(frames, SP_VAD);
    QCOMPARE(vad.size(), 2);
    // Switching voice detection on sets two bits on top of 0x1E, giving 0x3F, and fills in the
    // four parameters. Switching it off leaves 0x1E.
    QCOMPARE(int(vad.at(0).vadFlags), 0x01 | 0x20 | 0x1E);
    QCOMPARE(int(vad.at(0).vadParam1), 10);
    QCOMPARE(int(vad.at(0).vadParam2), 700);
    QCOMPARE(int(vad.at(0).vadParam3), 30);
    QCOMPARE(int(vad.at(0).vadParam4), 231);
    QCOMPARE(int(vad.at(1).vadFlags), 0x1E);

    const QList<P1ControlChannel> files = controls(frames, SP_FILE_OPERATION);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).fileName, QByteArray("save1"));
    QCOMPARE(files.at(0).session, 0u);
    const QList<P1ControlChannel> dtmf = controls(frames, SP_DTMF_TRANSLATE);
    QCOMPARE(dtmf.size(), 1);
    QCOMPARE(int(dtmf.at(0).dtmfCode), 5);
    QCOMPARE(int(dtmf.at(0).dtmfDuration), 200);
    const QList<P1ControlChannel> echo = controls(frames, SP_ECHO);
    QCOMPARE(echo.size(), 1);
    QCOMPARE(int(echo.at(0).echoMode), 1 | 4); // on, output only

    // Music on hold of the button, also for a call shown on it.
    find<ZURVButton>("tel")->setPlayMoh(true);
    // A call that is shown on the button but has a channel of its own. It has no button property
    // to ask, so the setting must be found through parentChannel.
    TerminalChannel* call = m_manager->createIncomingChannel(statusRecord(803, 11, CS_UP, "sip:a@b", "sip:c@d"));
    call->parentChannel = tel;
    m_manager->holdOn(tel);
    m_manager->holdOn(call);
    const QList<P1ControlChannel> moh = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(moh.size(), 2);
    // With music on hold the flags are 1 instead of 0: one direction stays open so that the held
    // party can be played to.
    QCOMPARE(int(moh.at(0).mediaFlags), 1);
    QCOMPARE(int(moh.at(1).mediaFlags), 1);
    QCOMPARE(moh.at(1).session, 803u);
}

// Covers two radios that do not use the ordinary PTT record. An ED-137 radio reports the key to
// the calls linked to it, and a TETRA radio is keyed by tones within its own session.
void TestTerminalChannelManager::ed137PttVariants()
{
    createAll();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    TerminalChannel* linkedCall = m_manager->createIncomingChannel(statusRecord(850, 41, CS_UP, "sip:a@b", "sip:c@d"));
    // The call is entered in both link lists. PTT on the radio then sends a squelch record to
    // session 850, mode 2 for pressed and mode 1 for released, and the radio itself has no session
    // here at all.
    ed->linkedTx << linkedCall;
    ed->linkedRx << linkedCall;
    flush();
    m_manager->pttOn(ed, 0);
    m_manager->pttOff(ed, 0);
    QList<P1ControlChannel> sql = controls(flush(), SP_RADIO_SQL);
    QCOMPARE(sql.size(), 2);
    QCOMPARE(int(sql.at(0).mode), 2);
    QCOMPARE(int(sql.at(1).mode), 1);
    QCOMPARE(sql.at(0).session, 850u);

    TerminalChannel* tetra = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("tetra"));
    QVERIFY(tetra->tetraMode());
    // Sessions of such a radio are told apart by a key of the form caller#called. The key is built
    // with the channel's own address functions, so it matches what the manager will compute when
    // it looks for the session to key.
    const QString key = tetra->callerAddress(false, -1, true) + "#" + tetra->ed137Address(false, -1, true);
    m_manager->addSession(860, tetra, 0, key);
    tetra->setLogicState(ZURV::LogicS);
    // Keying a TETRA radio depends on what the session last reported about hold. This report is
    // stored first, and a report of another kind follows to show that it does not wipe the hold
    // bits.
    P1InfoChannel hold;
    hold.session = 860;
    hold.kind = INFO_HOLD;
    hold.hold = 0x05;
    tetra->setSessionInfo(hold, false, 0);
    // The quality report after it carries no hold bits: the hold report still counts.
    P1InfoChannel quality;
    quality.session = 860;
    quality.kind = INFO_RADIO_QUALITY;
    quality.q = 0.9f;
    tetra->setSessionInfo(quality, false, 0);
    // The codes that let a telephone key a radio are the position's own: TETRA keeps 14 and 15.
    terminalSettings.DtmfPttOn = 7;
    terminalSettings.DtmfPttOff = 8;
    m_manager->pttOn(tetra, 0);
    // Pressing the key brings the radio into the multiplexing state at once, because the tone is
    // sent without waiting for an answer.
    QCOMPARE(tetra->logicStatePtt(), ZURV::LogicM);
    m_manager->pttOff(tetra, 0);
    const QList<P1ControlChannel> dtmf = controls(flush(), SP_DTMF_TRANSLATE);
    QCOMPARE(dtmf.size(), 2);
    // 7 and 8 were configured above, yet 14 and 15 go out: the settings for keying a radio by
    // telephone must not reach this path.
    QCOMPARE(int(dtmf.at(0).dtmfCode), 14);
    QCOMPARE(int(dtmf.at(1).dtmfCode), 15);
    QCOMPARE(int(dtmf.at(0).dtmfMode), 2);
    QCOMPARE(dtmf.at(0).session, 860u);
}

// Three groups of radio commands. The parameter commands must pick the right session of the radio,
// the subchannel activation must pick the right address, and ending a call must retrieve the most
// important held one.
void TestTerminalChannelManager::radioParametersAndSubchannels()
{
    createAll();
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    // Two sessions for one radio: 830 on the transmitter id 14 and 831 on the receiver id 12. The
    // standby command names id 12 and therefore has to arrive at 831.
    m_manager->addSession(830, radio, 14, "tx");
    m_manager->addSession(831, radio, 12, "rx");
    flush();
    m_manager->setRadioStandby(radio, 12);
    m_manager->setRadioReserve(radio, 2, 3);
    m_manager->setRadioRs(radio, 1);
    m_manager->setRadioRte(radio, 4);
    m_manager->setRadioSelf(radio, 1);
    m_manager->sendRadioSelcal(radio, "ABCD", 2);
    m_manager->setRadioPower(radio);
    m_manager->setRadioPowerOff(radio);
    m_manager->sendRadioModify(830, 3, 118.1f);
    const QList<QByteArray> frames = flush();
    // value(0) yields an empty record when nothing was sent. A missing command then shows as a
    // failed comparison and not as an access past the end of the list.
    QCOMPARE(controls(frames, SP_RADIO_STANDBY).value(0).session, 831u);
    QCOMPARE(int(controls(frames, SP_RADIO_RESERVE).value(0).chan), 3);
    QCOMPARE(int(controls(frames, SP_RADIO_RS).value(0).radioFlags), 1);
    QCOMPARE(int(controls(frames, SP_RADIO_RTE).value(0).mode), 4);
    QCOMPARE(int(controls(frames, SP_RADIO_SELF).value(0).radioFlags), 1);
    QCOMPARE(int(controls(frames, SP_RADIO_SELCAL).value(0).radioFlags), 0xF2);
    QCOMPARE(controls(frames, SP_RADIO_SELCAL).value(0).forwardAddr, QByteArray("ABCD"));
    const QList<P1ControlChannel> power = controls(frames, SP_RADIO_POWER);
    QCOMPARE(power.size(), 2);
    QCOMPARE(int(power.at(0).radioFlags), 1);
    QCOMPARE(int(power.at(1).radioFlags), 0);
    QCOMPARE(int(controls(frames, SP_RADIO_MODIFY).value(0).radioChan), 3);

    // ED-137 subchannels: mode 5 with rst and frequency; TETRA mode 0 without.
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    // The flag chooses the side: true takes the address from the receive list and gives rst 1,
    // false takes the transmit side and gives rst 3. For the TETRA radio further down both mode
    // and rst are 0.
    m_manager->activateEd137Subchannel(ed, true);
    m_manager->activateEd137Subchannel(ed, false);
    TerminalChannel* tetra = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("tetra"));
    m_manager->activateEd137Subchannel(tetra, true);
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 3);
    QCOMPARE(int(sa.at(0).mode), 5);
    QCOMPARE(int(sa.at(0).rst), 1);
    QCOMPARE(QString::fromUtf8(sa.at(0).called), QStringLiteral("sip:rx@10.0.0.7"));
    QCOMPARE(sa.at(0).frequency, QByteArray("118.100"));
    QCOMPARE(int(sa.at(1).rst), 3);
    QCOMPARE(int(sa.at(2).mode), 0);
    QCOMPARE(int(sa.at(2).rst), 0);
    // A subchannel's activation is also tracked by its command id, so a refusal or the first
    // status finds its way to the radio.
    QCOMPARE(m_manager->pendingCommands.value(sa.at(0).head.cid), ed);

    // Retrieving a held call after the one that held it ended: the highest class wins.
    TerminalChannel* ended = m_manager->createIncomingChannel(statusRecord(839, 11, CS_UP, "sip:x@y", "sip:c@d"));
    TerminalChannel* a = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* b = m_manager->channelForButton(find<ZURVButton>("tel2"));
    m_manager->addSession(840, a, 0, "a");
    m_manager->addSession(841, b, 0, "b");
    // The class is in the low three bits and the level above them. 0x18 gives class 0 and level 3,
    // 0x01 gives class 1 and level 0. Compared as plain numbers 24 would beat 1, but the class is
    // compared first, so the second call wins.
    a->lastStatus.mode = 0x18; // class 0, level 3
    b->lastStatus.mode = 0x01; // class 1, level 0
    for (const char* name : {"tel", "tel2"})
        find<ZURVButton>(name)->setOnHold(true);
    QVERIFY(a->isOnHold());
    // The argument is the call that has just ended. Exactly one of the two held calls may be
    // retrieved; both at once would put the operator into two conversations.
    m_manager->holdOffAfterCallEnded(ended);
    const QList<P1ControlChannel> retrieve = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(retrieve.size(), 1);
    QCOMPARE(retrieve.at(0).session, 841u);
    QCOMPARE(int(retrieve.at(0).mediaFlags), 3);
}

// One button both parks and retrieves, so the manager must choose the call. The test goes through
// the choices: a running call is parked before anything is retrieved, then the oldest parked call
// returns, and calls held by the far end are not touched.
void TestTerminalChannelManager::holdButton()
{
    createAll();
    TerminalChannel* a = m_manager->channelForButton(find<ZURVButton>("tel"));
    // A second SIP telephone is needed here. The form offers none, since "tel2" calls an RTP
    // address and "h323" is of another kind.
    auto* widget = new ZURVButton(m_panel);
    widget->setProperty("channelID", 23u);
    widget->setProperty("called", QStringLiteral("sip:300@10.0.0.1"));
    TerminalChannel* b = m_manager->createButtonChannel(widget);
    TerminalChannel* rtp = m_manager->channelForButton(find<ZURVButton>("tel2"));
    m_manager->addSession(850, a, 0, "a");
    m_manager->addSession(851, b, 0, "b");
    m_manager->addSession(852, rtp, 0, "r");
    for (TerminalChannel* c : {a, b, rtp})
        c->setLogicState(ZURV::LogicS);
    // The start times run against the order of creation: b started first. Retrieving must go by
    // time, and a choice by list order would bring back a.
    a->sessionStartMs = 2000;
    b->sessionStartMs = 1000;
    // b is parked here; a runs; the RTP call is never the hold button's.
    widget->setOnHold(true);
    b->heldLocally = true;
    flush();
    // With true the method only answers whether there is something to do. No hold record may be
    // sent, so the answer can be used to enable a button.
    QVERIFY(m_manager->holdCurrentCall(true));
    QVERIFY(controls(flush(), SP_MEDIA_MODIFY).isEmpty());
    QVERIFY(m_manager->holdCurrentCall(false));
    QList<P1ControlChannel> sent = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(sent.size(), 1);
    // b is already parked and a is running, so the first real press parks a, session 850, even
    // though b could be retrieved.
    QCOMPARE(sent.at(0).session, 850u);
    QVERIFY(int(sent.at(0).mediaFlags) != 3);

    // Both parked: the call that started first comes back.
    find<ZURVButton>("tel")->setOnHold(true);
    // On hold and held locally are two facts. The widget shows the first for both causes; the
    // second says that this position did it and may undo it.
    a->heldLocally = true;
    QVERIFY(m_manager->holdCurrentCall(false));
    sent = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).session, 851u);
    QCOMPARE(int(sent.at(0).mediaFlags), 3);

    // Held by the far end only, or nothing in session: nothing to do.
    a->heldLocally = b->heldLocally = false;
    // Both widgets still show hold here. With the local mark gone the parked calls no longer
    // count, and the question and the action both answer false.
    QVERIFY(!m_manager->holdCurrentCall(true));
    QVERIFY(!m_manager->holdCurrentCall(false));
    QVERIFY(controls(flush(), SP_MEDIA_MODIFY).isEmpty());
}

// Adding a channel does not mix at once but starts a delayed run, so several additions in a row
// lead to one remix. The test counts the log lines of these runs.
void TestTerminalChannelManager::legacyConferenceAddition()
{
    createAll();
    TerminalChannel* a = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* b = m_manager->channelForButton(find<ZURVButton>("tel2"));
    auto* widget = new ZURVButton(m_panel);
    widget->setProperty("channelID", 23u);
    widget->setProperty("called", QStringLiteral("sip:300@10.0.0.1"));
    // Stays out of any session. It may be marked for the conference, but the remix has to count
    // two calls and not three.
    TerminalChannel* idle = m_manager->createButtonChannel(widget);
    m_manager->addSession(860, a, 0, "a");
    m_manager->addSession(861, b, 0, "b");
    a->setLogicState(ZURV::LogicS);
    b->setLogicState(ZURV::LogicS);
    flush();
    // Two rounds: each burst of additions gives one remix of the calls in session only.
    for (int round = 0; round < 2; ++round) {
        m_log.clear();
        // Four additions without a return to the event loop: two calls in session, one idle
        // channel and a null pointer, which must be ignored.
        m_manager->addChanToConference_Legacy(a);
        m_manager->addChanToConference_Legacy(b);
        m_manager->addChanToConference_Legacy(idle);
        m_manager->addChanToConference_Legacy(nullptr);
        QVERIFY(a->confOn() && b->confOn() && idle->confOn());
        QTRY_COMPARE(m_log.filter("CONF: chcount=").size(), 1);
        QCOMPARE(m_log.filter("CONF: chcount=").first().contains("chcount=2"), true);
        const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
        // Packs speaker and listener into one number for a simple comparison: session 860 heard by
        // 861 becomes 860 * 1000 + 861 = 860861. This works because the session numbers used here
        // are below 1000.
        QList<uint> listened;
        for (const P1MuxChannel& m : mux) {
            QCOMPARE(int(m.operation), 1);
            QCOMPARE(m.entries.size(), 1);
            listened << m.session * 1000 + m.entries.at(0).session;
        }
        std::sort(listened.begin(), listened.end());
        // Each call is added to the other's listeners and made to hear it.
        QCOMPARE(listened, (QList<uint>{860861u, 860861u, 861860u, 861860u}));
        // Waits long enough for a second run that was wrongly left scheduled, and then counts
        // again. The log is cleared at the start of the next round, so a late line would otherwise
        // go unseen.
        QTest::qWait(TestSupport::ScaledMs(250));
        QCOMPARE(m_log.filter("CONF: chcount=").size(), 1);
    }
}

// The first two columns describe the operator's own call at the moment of resuming, and the third
// says whether the eavesdropper may be given back. Only the idle row expects it; a call that is
// held or still being set up blocks it as well.
void TestTerminalChannelManager::eavesdroppersResumeOnlyWhenIdle_data()
{
    QTest::addColumn<int>("ownState");
    QTest::addColumn<bool>("heldHere");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("idle") << int(ZURV::LogicNone) << false << true;
    QTest::newRow("own call in session") << int(ZURV::LogicS) << false << false;
    QTest::newRow("own call held here") << int(ZURV::LogicS) << true << false;
    QTest::newRow("own call being set up") << int(ZURV::LogicWSA) << false << false;
}

// The eavesdroppers are held while the operator's own call runs, held or not, and given back
// only once the position is idle.
void TestTerminalChannelManager::eavesdroppersResumeOnlyWhenIdle()
{
    QFETCH(int, ownState);
    QFETCH(bool, heldHere);
    QFETCH(bool, resumed);
    // Two buttons share the work: "tel" carries the operator's own call, and the eavesdropper is a
    // child of "tel2".
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    TerminalChannel* eaves = m_manager->createEavesdropperChild(tel2);
    m_manager->addSession(881, eaves, 0, "e");
    // The manager recognises an eavesdropping session by the caller in its last status. Without
    // this text and the session state the child would not be in the list that is paused and
    // resumed.
    eaves->lastStatus.caller = "EAVESDROP_1@h";
    eaves->setLogicState(ZURV::LogicS);
    QCOMPARE(m_manager->eavesdroppingChannels(), QList<TerminalChannel*>{eaves});
    tel->setLogicState(ZURV::ButtonLogicState(ownState));
    if (heldHere) {
        find<ZURVButton>("tel")->setOnHold(true);
        tel->setOnHoldLocally(true);
    }
    flush();
    // The pause is expected in each row, even with no call of one's own; only the way back depends
    // on the operator's state.
    m_manager->pauseAllEavesdropperChildChannels();
    QList<P1ControlChannel> sent = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).session, 881u);
    QVERIFY(int(sent.at(0).mediaFlags) != 3);
    m_manager->resumeAllEavesdropperChildChannels();
    sent = controls(flush(), SP_MEDIA_MODIFY);
    QCOMPARE(sent.size(), resumed ? 1 : 0);
    if (resumed) {
        QCOMPARE(sent.at(0).session, 881u);
        QCOMPARE(int(sent.at(0).mediaFlags), 3);
    }
    // The call ends: the next resume gives the eavesdropper back, and a second one does it again.
    find<ZURVButton>("tel")->setOnHold(false);
    tel->setLogicState(ZURV::LogicNone);
    // There is no memory of what has been resumed: each request sends the retrieve record again.
    // That makes the call harmless to repeat after a lost or overtaken command.
    for (int round = 0; round < 2; ++round) {
        m_manager->resumeAllEavesdropperChildChannels();
        sent = controls(flush(), SP_MEDIA_MODIFY);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(int(sent.at(0).mediaFlags), 3);
    }
}

// Builds one situation with calls of different standing and puts the manager's many list and count
// methods to it. The differences between them lie in which calls they leave out, so each number
// below depends on the whole setup; adding a channel here changes several of them.
void TestTerminalChannelManager::listsAndCounts()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* ggs = m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs"));
    TerminalChannel* onGgs = m_manager->createIncomingChannel(statusRecord(880, 31, CS_UP, "sip:a@b", "sip:c@d"));
    // The call is thereby shown on the intercom station. It counts among the active calls but not
    // among the operator's own telephone channels.
    onGgs->parentChannel = ggs;
    TerminalChannel* eaves = m_manager->createEavesdropperChild(tel2);
    m_manager->addSession(881, eaves, 0, "e");
    eaves->lastStatus.caller = "EAVESDROP_1@h";
    for (TerminalChannel* c : {tel, tel2, onGgs, eaves, radio})
        c->setLogicState(ZURV::LogicS);
    // Set after the loop, which put tel2 into a session. It becomes the one waiting call, the
    // difference between the two calls of activeCallChannels() below.
    tel2->setLogicState(ZURV::LogicWSA);
    m_manager->addSession(882, tel, 0, "t");

    QCOMPARE(m_manager->activeCallChannels(false, false), QList<TerminalChannel*>{tel});
    QCOMPARE(m_manager->activeCallChannels(true, false).size(), 2); // the waiting one too
    // Counted: tel, the waiting tel2 and the call shown on the GGS; never the eavesdropper.
    QCOMPARE(m_manager->activeCallCount(false), 3);
    QCOMPARE(m_manager->activeCallCount(true), 1);
    // The screen saver's "other active channels": the session call shown on the GGS, not the eavesdropper.
    QCOMPARE(m_manager->activeSessionCount(false, true, false, false), 1);
    onGgs->setLogicState(ZURV::LogicNone);
    QCOMPARE(m_manager->activeSessionCount(false, true, false, false), 0);
    QCOMPARE(m_manager->activeSessionCount(false, false, false, true), 1);
    onGgs->setLogicState(ZURV::LogicS);
    QVERIFY(!m_manager->ownTelephoneChannels().contains(onGgs));
    QVERIFY(!m_manager->ownTelephoneChannels().contains(eaves));
    // Another position listening in on us is a monitoring session; our own eavesdropper is not.
    TerminalChannel* monitor = m_manager->createIncomingChannel(statusRecord(883, 11, CS_UP, "sip:EAVESDROP_9@h", "sip:c@d"));
    // The keyword in the caller tells another position listening in. Our own eavesdropper has the
    // keyword too but is a child on a button, so the direction and not the text separates the two.
    monitor->lastStatus.caller = "sip:EAVESDROP_9@h";
    QCOMPARE(m_manager->monitoringSessionChannels(), QList<TerminalChannel*>{monitor});
    QCOMPARE(m_manager->radioChannelsInSession(), QList<TerminalChannel*>{radio});
    // The first form walks the registry by id and returns the standard radio three times. With
    // true as second argument it appears once, which gives 1 + 2 + 1 = 4. Loops that act on a
    // radio need the second form, or they act three times.
    QCOMPARE(m_manager->radioChannels(false, false).size(), 3 + 2 + 1); // a radio once per id, two ED-137, one GGS
    QCOMPARE(m_manager->radioChannels(false, true).size(), 4);
    QCOMPARE(m_manager->callsInSession(true).size(), 3); // tel, onGgs and the eavesdropper; the radio is not keyed
    QCOMPARE(m_manager->firstCallInSession(false), tel);
    // Looks a session up by the channel id of the station it arrived on: id 31 is the intercom's.
    // An id without a session gives 0, which is no valid session number.
    QCOMPARE(m_manager->sessionOfChannelId(31), 880u);
    QCOMPARE(m_manager->sessionOfChannelId(99), 0u);
    QCOMPARE(m_manager->containsChannel(tel), tel);
    QCOMPARE(m_manager->intercomChannels(), QList<TerminalChannel*>{ggs});
    QCOMPARE(m_manager->radioGroupChannels(2, nullptr), QList<TerminalChannel*>{radio});
    // The second argument is left out of the result. It lets a radio ask for the others of its
    // group without finding itself.
    QVERIFY(m_manager->radioGroupChannels(2, radio).isEmpty());
    // With false the intercom station "g1" is filtered out, and with true it is included. An empty
    // list of ids means no channels and not all of them.
    QCOMPARE(m_manager->channelsByButtonId({"tel1", "g1"}, false), QList<TerminalChannel*>{tel});
    QCOMPARE(m_manager->channelsByButtonId({"tel1", "g1"}, true).size(), 2);
    QVERIFY(m_manager->channelsByButtonId({}, true).isEmpty());
    const QList<TerminalChannel*> transfer = m_manager->transferCandidates(false);
    QVERIFY(transfer.contains(tel));
    QVERIFY(!transfer.contains(eaves));

    // The global hang-up leaves a call on the training intercom alone, even when it is the only one.
    m_manager->removeSession(882);
    // Both telephones are made idle, so the call on the intercom is the only one left when the
    // global hang-up comes.
    tel->setLogicState(ZURV::LogicNone);
    tel2->setLogicState(ZURV::LogicNone);
    flush();
    m_manager->globalHangup();
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
}

// Works through three neighbouring subjects with the same channels: the queue of indirect calls,
// the choice of radios and telephones for a PTT device, and settings that are applied to the whole
// registry. Their order matters, because states and the headset of one part are used by the next.
void TestTerminalChannelManager::queuesAndDeviceLists()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    auto* station = find<ZURVRadioStation>("radio");
    TerminalChannel* radio = m_manager->channelForRadioStation(station);

    // The indirect queue: a plain incoming call is found only when any call will do.
    TerminalChannel* a = m_manager->createIncomingChannel(statusRecord(890, 0, CS_UP, "sip:a@h", "sip:c@d"));
    TerminalChannel* b = m_manager->createIncomingChannel(statusRecord(891, 0, CS_UP, "sip:a@h", "sip:c@d"));
    // Both records name the same caller, which is what the queue test needs. The marks make them
    // waiting session channels, the state of a call that has rung but has not been taken.
    for (TerminalChannel* c : {a, b}) {
        c->isSessionChannel = true;
        c->setLogicState(ZURV::LogicWSA);
    }
    // Empties the queue first, so that the lengths returned below start at 1.
    m_manager->indirectCalls.clear();
    // The return value is the length of the queue after the insertion.
    QCOMPARE(m_manager->enqueueIndirectCall(a), 1);
    QCOMPARE(m_manager->findIncomingIndirectCall(true, nullptr), nullptr);
    QCOMPARE(m_manager->findIncomingIndirectCall(false, nullptr), a);
    // A call that is passed in is accepted even though it is not marked indirect, as long as it is
    // a queued one. The idle telephone on the next line is not in the queue and gives null.
    QCOMPARE(m_manager->findIncomingIndirectCall(true, a), a);
    QCOMPARE(m_manager->findIncomingIndirectCall(true, tel), nullptr);
    // The caller's own entry does not count; a second call of the same caller does.
    QVERIFY(!m_manager->isCallerQueued(a));
    QCOMPARE(m_manager->enqueueIndirectCall(b), 2);
    QVERIFY(m_manager->isCallerQueued(a));
    b->indirect = true;
    QCOMPARE(m_manager->findIncomingIndirectCall(true, nullptr), b);
    QCOMPARE(m_manager->queuedIndirectCalls(false), QList<TerminalChannel*>{});
    // An answered call stays in the queue, but it changes sides: it now appears in
    // queuedIndirectCalls(false) and is passed over when an incoming call is searched.
    a->answered = true;
    QCOMPARE(m_manager->queuedIndirectCalls(false), QList<TerminalChannel*>{a});
    QCOMPARE(m_manager->findIncomingIndirectCall(false, nullptr), b); // answered calls are skipped
    QCOMPARE(m_manager->indirectChannelsInCall(true), QList<TerminalChannel*>{b});
    QVERIFY(m_manager->indirectChannelsInCall(false).isEmpty());

    // Call state counts: waiting sessions (5, and 8 for duplex), indirect waiting (9), idle buttons by state.
    const QHash<uint, int> counts = m_manager->callStateCounts();
    QCOMPARE(counts.value(5), 2);
    QCOMPARE(counts.value(8), 2);
    QCOMPARE(counts.value(9), 1);
    QCOMPARE(counts.value(0), 1); // tel only: tel2 calls an RTP address, tel3 is H.323
    // An inspection session (class 7) and a radio-type session (class 5) are no calls to count.
    for (const quint8 mode : {quint8(7), quint8(5)}) {
        const quint8 before = a->lastStatus.mode;
        a->lastStatus.mode = mode;
        // One of the two waiting sessions has been given a class that is not a call, so both
        // counts fall from 2 to 1. The old mode is restored below before the next class is tried.
        const QHash<uint, int> without = m_manager->callStateCounts();
        QCOMPARE(without.value(5), 1);
        QCOMPARE(without.value(8), 1);
        if (mode == 5) {
            // Measures the count with the channel idle and again with it in session. Equal results
            // show that a session of class 5 is not counted as an active call, whatever other
            // calls exist at that moment.
            a->setLogicState(ZURV::LogicNone);
            const int others = m_manager->activeCallCount(false);
            a->setLogicState(ZURV::LogicS);
            QCOMPARE(m_manager->activeCallCount(false), others);
            a->setLogicState(ZURV::LogicWSA);
        }
        a->lastStatus.mode = before;
    }
    QCOMPARE(m_manager->callStateCounts().value(5), 2);
    QCOMPARE(m_manager->containsChannel(nullptr), nullptr);
    tel->setLogicState(ZURV::LogicS);
    tel2->setLogicState(ZURV::LogicS);
    QCOMPARE(m_manager->transferCandidates(false).size(), 2);
    QCOMPARE(m_manager->transferCandidates(true).size(), 1);

    // PTT devices: switches and listen-only radios never key; the list compares exact ids.
    station->channelStatusTable.insert(12, {});
    // Device ids are kept as text, and "7", "17" and "70" would be confused by a search for part
    // of the text. Device 7 must find the radio and the first telephone but not the third list,
    // and device 1 must find nothing.
    radio->setVexaPttList({"7", "17"});
    tel->setVexaPttList({"7"});
    tel2->setVexaPttList({"70"});
    QCOMPARE(m_manager->radiosForPttDevice(7, "Headset_#1", false), QList<TerminalChannel*>{radio});
    QVERIFY(m_manager->radiosForPttDevice(1, "Headset_#1", false).isEmpty());
    QVERIFY(m_manager->radiosForPttDevice(7, "Headset_#1", true).isEmpty()); // not transmitting
    TerminalChannel* headset = device(7, "Headset_#1", 0);
    QCOMPARE(m_manager->telephoneChannelsForPttDevice(headset), QList<TerminalChannel*>{tel});
    QCOMPARE(m_manager->radiosForPttDeviceChannel(headset, false), QList<TerminalChannel*>{radio});
    QCOMPARE(m_manager->activeHeadsetDevices(), QList<TerminalChannel*>{headset});
    // Each property is set alone and taken back, so every one of the three has to keep the radio
    // from being keyed by itself. The property name is the failure text.
    for (const char* property : {"listenOnly", "powerSwitch", "pttSwitch"}) {
        station->setProperty(property, true);
        QVERIFY2(m_manager->radiosForPttDevice(7, "Headset_#1", false).isEmpty(), property);
        station->setProperty(property, false);
    }

    // Registry-wide: the bearing default reaches channels without one; conference mode off ends conference 1.
    generalSettings.DefBA = QStringLiteral("sip:bearing@h");
    // The general setting fills a gap and does not overwrite: the radio keeps its own bearing
    // address, and the ED-137 radio, which has none, takes the default.
    radio->setBearingAddress(QStringLiteral("sip:own@h"));
    m_manager->applyGeneralSettings();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    QCOMPARE(ed->bearingAddress(), QStringLiteral("sip:bearing@h"));
    QCOMPARE(radio->bearingAddress(), QStringLiteral("sip:own@h"));
    ConferenceManager* conferences = ConferenceManager::instance();
    const int first = conferences->createConference(1, {});
    // With no conference active, creating conference 1 and leaving the mode again tests the
    // removal by number and not by "the active one".
    conferences->setActiveConference(-1);
    m_manager->setAddToConferenceMode(true);
    QVERIFY(conferences->hasConference(first));
    // Leaving the add mode ends conference 1, while entering it left the conference as it was.
    m_manager->setAddToConferenceMode(false);
    QCOMPARE(first, 1);
    QVERIFY(!conferences->hasConference(1));
    QCOMPARE(m_manager->releaseDependentRadios(nullptr), 0);
    QCOMPARE(m_manager->releaseDependentRadios(radio), 0); // no dependents
}

// Checks who is connected to whom and with which gain. Eight muxing calls are made and two of them
// are refused for want of a session, so six records come out; the comments below rely on that
// order.
void TestTerminalChannelManager::mixing()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    TerminalChannel* speaker = device(8, "Speaker_#1", 708);
    TerminalChannel* mic = device(9, "Microphone_#1", 709);
    TerminalChannel* idle = device(10, "Handset_#1", 0); // no session
    m_manager->addSession(600, tel, 0, "t");
    // The volumes differ so that a sum shows which of them were added. With 2 for the call, 3 for
    // the headset, 4 for the loudspeaker and an offset of 1, the results are 2 + 3 + 1 = 6 and 2 +
    // 4 + 1 = 7.
    tel->playVolume = 2;
    headset->playVolume = 3;
    speaker->playVolume = 4;
    mic->talkVolume = 5;
    m_manager->telephoneVolumeOffset = 1;

    // The handset without a session is passed over, and the call still succeeds with the two
    // remaining listeners. If nothing but such a device is given, as on the next line, the method
    // returns false and sends nothing.
    QVERIFY(m_manager->muxChannel2(tel, {headset, speaker, idle}, 1, false, false, -127.0f, 0));
    QVERIFY(!m_manager->muxChannel2(tel, {idle}, 2, false, false, -127.0f, 0));
    // Operation 0 with an empty list is valid and goes out without entries, unlike an empty list
    // for the other operations.
    QVERIFY(m_manager->muxChannel2(tel, {}, 0, false, false, -127.0f, 0));
    // The last two arguments change the gain. With 1 the value 7.0 replaces the sum. With 2, on
    // the next line, 1.0 is added to the computed 6, so both records show 7.
    QVERIFY(m_manager->muxChannel2(tel, {headset}, 1, false, false, 7.0f, 1));
    QVERIFY(m_manager->muxChannel2(tel, {headset}, 1, false, false, 1.0f, 2));
    QVERIFY(m_manager->muxSetTalker(tel, mic, false, false));
    // From here on a loudspeaker's own volume is left out: 2 for the call and 1 for the offset
    // give 3 instead of 7.
    generalSettings.LSHV = true;
    QVERIFY(m_manager->muxChannel2(tel, {speaker}, 1, false, false, -127.0f, 0));
    QVERIFY(!m_manager->muxChannel2(idle, {headset}, 1, false, false, -127.0f, 0));
    QVERIFY(m_log.contains("muxChannel2: empty listenlist for chan sip:100@10.0.0.1"));
    QVERIFY(m_log.contains("muxChannel2: empty session list for chan Handset_#1"));

    const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
    QCOMPARE(mux.size(), 6);
    QCOMPARE(mux.at(0).session, 600u);
    QCOMPARE(int(mux.at(0).operation), 1);
    // Telephone to a listener device: P(C) + P(L) + the telephone offset.
    QCOMPARE(mux.at(0).entries, (QVector<P1MuxEntry>{{707, 6}, {708, 7}}));
    QCOMPARE(int(mux.at(1).operation), 0);
    QVERIFY(mux.at(1).entries.isEmpty());
    QCOMPARE(mux.at(2).entries, (QVector<P1MuxEntry>{{707, 7}}));
    QCOMPARE(mux.at(3).entries, (QVector<P1MuxEntry>{{707, 7}}));
    // The microphone into the call: talk rule, T(mic) + T(call).
    QCOMPARE(mux.at(4).session, 709u);
    QCOMPARE(mux.at(4).entries, (QVector<P1MuxEntry>{{600, 5}}));
    // A loudspeaker adds no own volume under "LSHV".
    QCOMPARE(mux.at(5).entries.size(), 1);
    QCOMPARE(mux.at(5).entries.at(0).session, 708u);
    QCOMPARE(mux.at(5).entries.at(0).gain, 3.0f);

    // Removing listeners of one session by session.
    m_manager->muxChangeListener(600, {707, 0, 707}, true);
    const QList<P1MuxChannel> change = decoded<P1MuxChannel>(flush());
    QCOMPARE(change.size(), 1);
    QCOMPARE(int(change.at(0).operation), 2);
    QCOMPARE(change.at(0).entries, (QVector<P1MuxEntry>{{707, 0}}));
}

// A radio's listener can be added with a delay. The test covers restart, expiry and cancellation
// of the one timer that a radio may have for this.
void TestTerminalChannelManager::delayedListenerAdd()
{
    createAll();
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    // A short delay, so the expiry can be awaited within the test and the wait at its end is
    // longer than the delay.
    find<ZURVRadioStation>("radio")->setRxDelayedMuxValuesStr({"30", "30", "30", "30"});
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    radio->setVexaListener(7);
    // The session is registered under the receiver that is active now, because the delayed run
    // looks for the session of that subchannel when the timer fires.
    m_manager->addSession(820, radio, radio->activeSubchannelIdRx(true, true), "rx");
    radio->setLogicStateRx(ZURV::LogicM);
    QVERIFY(radio->logicStateRx() == ZURV::LogicM);
    flush();
    m_manager->muxAddListenerDelayed(radio, false);
    // The second request finds the timer running and restarts it. One timer and one log line with
    // "restart" show this, and one record after the expiry shows that the listener is not added
    // twice.
    m_manager->muxAddListenerDelayed(radio, false);
    QCOMPARE(m_manager->delayedListenerTimers.size(), 1);
    QVERIFY(m_log.filter("DBG: muxAddListenerDelayed(").filter("->restart(").size() == 1);
    QTRY_VERIFY(m_manager->delayedListenerTimers.isEmpty());
    const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
    QCOMPARE(mux.size(), 1);
    QCOMPARE(mux.at(0).session, 820u);
    QCOMPARE(mux.at(0).entries.size(), 1);
    QCOMPARE(mux.at(0).entries.at(0).session, 707u);
    Q_UNUSED(headset)

    // Cancelled: nothing is mixed.
    m_manager->muxAddListenerDelayed(radio, false);
    // With true the method cancels instead of starting. The wait below then gives a timer that was
    // merely forgotten, but not stopped, the time to fire.
    m_manager->muxAddListenerDelayed(radio, true);
    QVERIFY(m_manager->delayedListenerTimers.isEmpty());
    QTest::qWait(60);
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
}

// Three jobs of the voice file channels and the documentation devices. The lookups go by called
// address, and the remaining parts check that mixing and ending happen only when a session exists.
void TestTerminalChannelManager::recordersPlayersAndRoomDocumentor()
{
    // Players and recorders are found by their called address; a recorder that shares a
    // signal's file name is no player of that signal.
    TerminalChannel* player = m_manager->createFileChannel("event4", false, false, -1, 0, 0);
    // Made for "event5", but its called address is "3:map". It is therefore found under that text
    // and must not be taken for the player of event 5.
    TerminalChannel* mapped = m_manager->createFileChannel("event5", true, true, 3, 0, 0);
    TerminalChannel* recorder = m_manager->createFileChannel("alarm_rec", true, false, -1, 0, 0);
    QCOMPARE(m_manager->eventPlayerChannel(4), player);
    QCOMPARE(m_manager->eventPlayerChannel(5), static_cast<TerminalChannel*>(nullptr));
    QCOMPARE(m_manager->dynamicChannelByAddress("3:map"), mapped);
    QCOMPARE(m_manager->dynamicChannelByAddress("alarm_rec"), recorder);
    QCOMPARE(m_manager->dynamicChannelByAddress("nothing"), static_cast<TerminalChannel*>(nullptr));

    // A signal's player reaches the positions listening in on us, once it has a session.
    TerminalChannel* monitor = m_manager->createIncomingChannel(statusRecord(883, 11, CS_UP, "sip:EAVESDROP_9@h", "sip:c@d"));
    monitor->lastStatus.caller = "sip:EAVESDROP_9@h";
    flush();
    // Without a session of the player there is nothing to mix, so the first request sends no
    // record. It neither fails nor is it remembered; the caller has to ask again once the player
    // is up.
    m_manager->muxEventPlayerToEavesdroppers(4);
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
    m_manager->addSession(784, player, 0, "p");
    m_manager->muxEventPlayerToEavesdroppers(4);
    const QList<P1MuxChannel> toMonitor = decoded<P1MuxChannel>(flush());
    QCOMPARE(toMonitor.size(), 1);
    QCOMPARE(toMonitor.at(0).session, 784u);
    QCOMPARE(int(toMonitor.at(0).operation), 1);
    QCOMPARE(toMonitor.at(0).entries.value(0).session, 883u);
    // Takes the listening position away, so the following parts see only the records they cause
    // themselves.
    m_manager->removeSession(883);

    // The incoming alarm recorder ends like the outgoing ones, once, and only while it is up.
    m_manager->deactivateIncomingAlarmRecorder(); // none yet
    // Up to here no recorder was entered in the manager, and the request had to be harmless. Now
    // the channel gets a session, an up status and a logic state, which together make it one that
    // can be ended.
    m_manager->addSession(790, recorder, 0, "rec");
    recorder->lastStatus.sigStatus = CS_UP;
    recorder->setLogicState(ZURV::LogicS);
    m_manager->incomingAlarmRecorder = recorder;
    flush();
    m_manager->deactivateIncomingAlarmRecorder();
    QVERIFY(m_log.contains("ALARM: deactivating alarm record file channel alarm_rec recorder"));
    QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.at(0).session, 790u);
    QCOMPARE(int(sd.at(0).releaseCause), 16);
    // The recorder is still entered in the manager, only its status says that it is down. A second
    // end request then sends nothing.
    recorder->lastStatus.sigStatus = CS_DOWN;
    m_manager->deactivateIncomingAlarmRecorder();
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());

    // The room microphone goes into the room's documentation line, logged; not without a line
    // name or with a negative microphone id.
    device(2, "Microphone_#2", 702);
    device(30, "Line_interface_#3", 730);
    // A case of the table: the microphone id, the name of the line, and whether a record is to be
    // expected.
    struct Row { int mic; const char* line; bool mixed; };
    for (const Row& row : {Row{2, "Line_interface_#3", true}, Row{2, "", false}, Row{-1, "Line_interface_#3", false}}) {
        generalSettings.GDocRoL = row.mic;
        generalSettings.GDocRo = QString::fromLatin1(row.line);
        m_log.clear();
        m_manager->updateRoomDocumentor();
        const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
        QCOMPARE(m_log.contains(QStringLiteral("DBG: updateRoomDocumentor(2, Line_interface_#3)")), row.mixed);
        QCOMPARE(mux.size(), row.mixed ? 1 : 0);
        if (row.mixed) {
            QCOMPARE(mux.at(0).session, 702u);
            QCOMPARE(int(mux.at(0).operation), 1);
            QCOMPARE(mux.at(0).entries.size(), 1);
            QCOMPARE(mux.at(0).entries.at(0).session, 730u);
        }
    }
    // The general settings are global and outlive the rig, so the values are set back to "no
    // microphone, no line" for the tests that follow.
    generalSettings.GDocRoL = -1;
    generalSettings.GDocRo.clear();
}

// First the documentation channels that come from the general settings, then the clean-up at a
// login. The two parts share the test because both deal with what must exist or be gone when an
// operator takes the position.
void TestTerminalChannelManager::docChannelsAndLoginReset()
{
    generalSettings.GDocR = "rtp:10.0.0.20:5000";
    // Both settings name the same RTP address. One channel has to serve the two, hence a single
    // activation. The room recorder has an address as well but stays out while GDocRoL is 0.
    generalSettings.GDocO = "rtp:10.0.0.20:5000";
    generalSettings.GDocRo = "rtsp:10.0.0.21/room";
    generalSettings.GDocRoL = 0;
    m_manager->activateDocChannel();
    QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.at(0).channel, 2147483647u);
    QCOMPARE(QString::fromUtf8(sa.at(0).called), QStringLiteral("rtp:10.0.0.20:5000"));
    QVERIFY(m_log.contains("DOC: creating rtp doc channel rtp:10.0.0.20:5000"));
    generalSettings.GDocRoL = 2;
    // A device name in place of an RTP address needs no channel of its own. The address is still
    // used by the other setting, so its channel is not dropped.
    generalSettings.GDocR = "Line_interface_#1";
    m_manager->activateDocChannel();
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2); // the operator recorder again (not up), and the room one
    QCOMPARE(QString::fromUtf8(sa.at(1).called), QStringLiteral("rtsp:10.0.0.21/room"));
    // The operator's recorder was activated twice, but through the same channel. A second channel
    // for the address would give three here.
    QCOMPARE(m_manager->channels.values(2147483647).size(), 2);

    // Login reset: calls and radios in session end with 16, conferences go.
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    m_manager->addSession(910, tel, 0, "t");
    m_manager->addSession(911, radio, 14, "r");
    tel->setLogicState(ZURV::LogicS);
    radio->setLogicState(ZURV::LogicS);
    ConferenceManager::instance()->newConference({});
    // An active conference with the number that newConference() gives first. After the login reset
    // there must be no active one, which is -1, and counting must start at 4 again.
    ConferenceManager::instance()->setActiveConference(4);
    m_manager->resetForLogin();
    QVERIFY(ConferenceManager::instance()->conferences.isEmpty());
    QCOMPARE(ConferenceManager::instance()->activeConference(), -1);
    QCOMPARE(ConferenceManager::instance()->newConference({}), 4);
    // The conference manager is a shared instance; the conference made for the check above must
    // not reach the next test.
    ConferenceManager::instance()->reset();
    // The order in which the calls are ended is left open, and other sessions may be among them.
    // What counts is that both are ended and that each record has cause 16.
    QSet<quint32> ended;
    for (const P1DeactivateChannel& sd : decoded<P1DeactivateChannel>(flush())) {
        QCOMPARE(int(sd.releaseCause), 16);
        ended << sd.session;
    }
    QVERIFY(ended.contains(910));
    QVERIFY(ended.contains(911));
}

// Goes from the store itself over the file names to the rules for applying stored values to
// buttons and radios. Several globals are changed on the way, and each is put back before the next
// part depends on it.
void TestTerminalChannelManager::settingsFile()
{
    // The store: coalesced writes, found flags, one file per operator.
    const QString file = m_dir.filePath("config/operative7.conf");
    QDir().mkpath(m_dir.filePath("config"));
    {
        COperativeSetup setup(file);
        QSignalSpy noop(&setup, &QObject::destroyed);
        // Ten writes to one key within one pass. The file must appear later and hold the last
        // value, 9.
        for (int i = 0; i < 10; ++i)
            setup.setValue("{CONFERENCE}", "talk-value", QString::number(i));
        setup.setValue("g", "empty", QString());
        // The flag separates "not stored" from "stored as empty", since both return an empty
        // string. It starts as true so that the first lookup has to clear it.
        bool found = true;
        QCOMPARE(setup.value("g", "never", &found), QString());
        QVERIFY(!found);
        QCOMPARE(setup.value("g", "empty", &found), QString());
        QVERIFY(found);
        // Runs the event loop for a moment and finds no file yet: the write is delayed. The line
        // after the check then waits for it.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(file));
        QTRY_VERIFY(QFile::exists(file));
        // A separate QSettings object reads the file from disk, so the value cannot come from the
        // store's memory.
        QSettings ini(file, QSettings::IniFormat);
        QCOMPARE(ini.value("{CONFERENCE}/talk-value").toString(), QStringLiteral("9"));
    }
    // The operator's number is part of the name, except for 0, which gives plain "operative.conf"
    // below. Each operator therefore has a separate file.
    QCOMPARE(COperativeSetup::fileNameForOperator(7), file);
    COperativeSetup::directoryOverride.clear();
    // Without an override the file lies beside the program's settings file, which starts in the
    // program's "config" folder.
    const QString settings = settingsFilePath;
    // An empty path stands for the start of the program, before the settings file is known. The
    // folder is then derived from the program's directory.
    settingsFilePath.clear();
    QCOMPARE(COperativeSetup::fileNameForOperator(0), QCoreApplication::applicationDirPath() + "/config/operative.conf");
    settingsFilePath = m_dir.filePath("elsewhere/terminal-gui.conf");
    QCOMPARE(COperativeSetup::fileNameForOperator(2), m_dir.filePath("elsewhere/operative2.conf"));
    // Both globals are restored here. Without them the manager below would read and write outside
    // the test's temporary directory.
    settingsFilePath = settings;
    COperativeSetup::directoryOverride = m_dir.filePath("config");
    // A new operator's file is opened after the old one is written.
    m_manager->operativeSetup->setValue("tel1", "talk-value", "4");
    m_manager->currentOperatorId = 7;
    m_manager->loadOperativeSetup();
    QCOMPARE(QSettings(m_dir.filePath("config/operative.conf"), QSettings::IniFormat).value("tel1/talk-value").toString(),
             QStringLiteral("4"));
    QCOMPARE(m_manager->operativeSetup->fileName(), file);
    // Back to operator 0, whose store the remaining parts use.
    m_manager->currentOperatorId = 0;
    m_manager->loadOperativeSetup();

    // The manager's records: 'g' volumes, and "no device" survives a reload.
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    ChannelDeviceSettings s;
    s.playDeviceId = 5;
    s.talkDeviceId = -1;
    // Stored with six significant digits, as 'g' formatting does: 12.3456789 becomes "12.3457".
    // The comparison is with the text and not with the number, since other readers of the file see
    // that text.
    s.playValue = 12.3456789f;
    s.talkValue = 0.1f;
    m_manager->saveChannelDevices("tel1", s);
    QCOMPARE(m_manager->operativeSetup->value("tel1", "play-value"), QStringLiteral("12.3457"));
    QCOMPARE(m_manager->operativeSetup->value("tel1", "talk-value"), QStringLiteral("0.1"));
    tel->setVexaListener(-1);
    m_manager->savePlayDevice(tel);
    // "No device" is -1 in the program and goes into the file as its unsigned 32-bit form. Reading
    // must turn 4294967295 back into -1, or the channel would look for a device with that number.
    QCOMPARE(m_manager->operativeSetup->value("tel1", "play-device-id"), QStringLiteral("4294967295"));
    QCOMPARE(m_manager->readChannelDeviceSettings("tel1").playDeviceId, -1);
    // Gives the button another device, so that the -1 found afterwards must have come from the
    // store.
    find<ZURVButton>("tel")->setVexaListener(3);
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("tel"), tel, false);
    QCOMPARE(find<ZURVButton>("tel")->vexaListener(), -1);
    QCOMPARE(tel->talkVolume, 0.1f);
    QCOMPARE(m_manager->readChannelDeviceSettings("tel1").talkDeviceId, -1);

    // "mute-in": only 1 mutes; a wrong value leaves the button unless reset.
    m_manager->operativeSetup->setValue("tel1", "mute-in", "2");
    // The value "2" is a number but not 1, and so does not mute. Text that is no number, further
    // down, is treated differently: it leaves the button as it is.
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("tel"), tel, false);
    QVERIFY(!find<ZURVButton>("tel")->muteIncomingCall());
    m_manager->operativeSetup->setValue("tel1", "mute-in", "1");
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("tel"), tel, false);
    QVERIFY(find<ZURVButton>("tel")->muteIncomingCall());
    m_manager->operativeSetup->setValue("tel1", "mute-in", "x");
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("tel"), tel, false);
    QVERIFY(find<ZURVButton>("tel")->muteIncomingCall());
    // The last argument asks for a reset: a value that cannot be used then falls back to the
    // default, so the mute that survived the same text two lines earlier is now taken away.
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("tel"), tel, true);
    QVERIFY(!find<ZURVButton>("tel")->muteIncomingCall());

    // A radio takes only what is stored; "acoustic-device" is a button's fallback only.
    m_manager->operativeSetup->setValue("r5", "acoustic-device", "17");
    auto* station = find<ZURVRadioStation>("radio");
    station->setVexaListener(4);
    // A null channel is accepted, so stored values can be applied to a widget before its channel
    // exists. The radio keeps device 4 although its group holds an "acoustic-device".
    m_manager->applyRadioDeviceSettings(station, nullptr);
    QCOMPARE(station->vexaListener(), 4);
    m_manager->operativeSetup->setValue("tel3", "acoustic-device", "17");
    m_manager->applyChannelDeviceSettings(find<ZURVButton>("h323"), nullptr, false);
    QCOMPARE(find<ZURVButton>("h323")->vexaListener(), 17);

    // Device fallbacks: the default device when the channel's own is not up.
    loadDefaultVexaChannels("7,9");
    // The defaults are device 7 for playing and 9 for talking. Id 42 does not exist, so the second
    // argument decides: 1 gives the play default, 2 the talk default, and 0 forbids any
    // replacement.
    TerminalChannel* headset = device(7, "Headset_#1", 0);
    TerminalChannel* mic = device(9, "Microphone_#1", 0);
    QCOMPARE(m_manager->findDeviceChannel(42, 1), headset);
    QCOMPARE(m_manager->findDeviceChannel(42, 2), mic);
    QCOMPARE(m_manager->findDeviceChannel(42, 0), nullptr);
    // A device that is present but down is not good enough either; without a permitted replacement
    // the answer is null.
    headset->lastStatus.sigStatus = CS_DOWN;
    QCOMPARE(m_manager->findDeviceChannel(7, 0), nullptr);
}

// Checks two effects of an operator's change: what is stored under the channel's button id, and
// which statistics record tells the server about it. Some changes are only stored, so the absence
// of a record is part of the test.
void TestTerminalChannelManager::operatorSaves()
{
    createAll();
    auto* button = find<ZURVButton>("tel");
    TerminalChannel* tel = m_manager->channelForButton(button);
    device(7, "Headset_#1", 0);
    device(9, "Microphone_#1", 0);
    // Discards what the creation and the two devices sent, because the first checks expect no
    // record at all.
    flush();

    // Mute-in and the incoming voice event: their key only, no report.
    tel->setMuteIncomingCall(true);
    m_manager->saveMuteIncoming(tel);
    tel->incomingVoiceEvent = 12;
    m_manager->saveIncomingVoiceEvent(tel);
    QCOMPARE(m_manager->operativeSetup->value("tel1", "mute-in"), QStringLiteral("1"));
    QCOMPARE(m_manager->operativeSetup->value("tel1", "in-evid"), QStringLiteral("12"));
    // Both values are cleared in memory and then applied from the store. Only values that were
    // really saved can come back.
    tel->incomingVoiceEvent = 0;
    button->setMuteIncomingCall(false);
    m_manager->applyChannelDeviceSettings(button, tel, false);
    QCOMPARE(tel->incomingVoiceEvent, 12);
    QVERIFY(button->muteIncomingCall());
    QVERIFY(decoded<P1StatisticFix>(flush()).isEmpty());

    // The PTT lists: stored as given, reported with the named devices and their buttons.
    tel->setVexaPttList({"7", "99", "9"});
    tel->setVexaPttButtonList(7, {3, 1});
    m_manager->savePttDeviceList(tel);
    // Saving the device list and saving the button list each send a report, and both contain the
    // full text. Two equal records are therefore expected.
    m_manager->savePttButtonList(tel);
    QCOMPARE(m_manager->operativeSetup->value("tel1", "ptt-device-list"), QStringLiteral("7,99,9"));
    QCOMPARE(m_manager->operativeSetup->value("tel1", "ptt-button-list"), tel->vexaPttButtonList());
    QVERIFY(!tel->vexaPttButtonList().isEmpty());
    // The buttons were given as 3 and 1 and are listed in ascending order after the device's name.
    // Device 9 has no buttons and comes without brackets.
    const QString expected = m_manager->deviceNameById(7) + " (1,3)," + m_manager->deviceNameById(9);
    QVERIFY(!m_manager->deviceNameById(7).isEmpty());
    QCOMPARE(m_manager->deviceNameById(99), QString());
    QCOMPARE(m_manager->deviceNameById(-1), QString());
    const QList<P1StatisticFix> oa = decoded<P1StatisticFix>(flush());
    QCOMPARE(oa.size(), 2);
    for (const P1StatisticFix& rec : oa) {
        QCOMPARE(QString::fromUtf8(rec.called), expected);
        QCOMPARE(QString::fromUtf8(rec.button), tel->title(true, true));
    }

    // The play device report names the device by id.
    tel->setVexaListener(7);
    m_manager->savePlayDevice(tel);
    const QList<P1StatisticFix> play = decoded<P1StatisticFix>(flush());
    QCOMPARE(play.size(), 1);
    QCOMPARE(int(play.at(0).flags), 163);
    QCOMPARE(QString::fromUtf8(play.at(0).called), m_manager->deviceNameById(7));

    // An ED-137 radio without session and BSS switch: stored and reported, nothing mixed.
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    ed->talkVolume = 2.5f;
    m_manager->saveTalkVolume(ed);
    QCOMPARE(m_manager->operativeSetup->value("e1", "talk-value"), QStringLiteral("2.5"));
    const QList<QByteArray> frames = flush();
    const QList<P1StatisticFix> talk = decoded<P1StatisticFix>(frames);
    QCOMPARE(talk.size(), 1);
    // One frame in total means that there is only the report and no mixing record beside it:
    // without a session there is no gain to change.
    QCOMPARE(frames.size(), 1);
    QCOMPARE(int(talk.at(0).flags), 167);
    QCOMPARE(QString::fromUtf8(talk.at(0).called), QStringLiteral("2.5"));

    // Nothing is stored for a channel without a group.
    TerminalChannel* indirect = m_manager->createIndirectChannel(61);
    // An indirect channel has no button and so no group in the file. Saving for it or for a null
    // pointer must end quietly, without a record to the server.
    m_manager->saveMuteIncoming(indirect);
    m_manager->savePttDeviceList(indirect);
    m_manager->saveMuteIncoming(nullptr);
    QVERIFY(flush().isEmpty());
}

// The negative keys are the slots of the map that describes a channel's devices: -3 for the
// listener, -4 for the talker and -5 for the PTT devices. A slot without a device that has a name
// is missing from the map and is not present with an empty text.
void TestTerminalChannelManager::deviceInfoMaps_data()
{
    QTest::addColumn<int>("listener");
    QTest::addColumn<int>("talker");
    QTest::addColumn<QStringList>("ptt");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("pttText");
    QTest::newRow("nothing") << -1 << -1 << QStringList() << QList<int>() << QString();
    // A QMap returns its keys in ascending order, so the talker, -4, comes before the listener,
    // -3.
    QTest::newRow("listener and talker") << 7 << 9 << QStringList() << QList<int>{-4, -3} << QString();
    QTest::newRow("unnamed devices left out") << 99 << 98 << QStringList{"97", "x"} << QList<int>() << QString();
    // Of the two ids only 7 has a device, so there is one name to show. Two named devices in the
    // next row are shortened to "*".
    QTest::newRow("one named PTT device") << -1 << -1 << QStringList{"97", "7"} << QList<int>{-5} << "name7";
    QTest::newRow("several PTT devices") << -1 << 9 << QStringList{"7", "9"} << QList<int>{-5, -4} << "*";
}

// The same data are asked for through the channel and through the button, and both ways have to
// agree, because the button form is used where no channel exists.
void TestTerminalChannelManager::deviceInfoMaps()
{
    QFETCH(int, listener);
    QFETCH(int, talker);
    QFETCH(QStringList, ptt);
    QFETCH(QList<int>, keys);
    QFETCH(QString, pttText);
    createAll();
    device(7, "Headset_#1", 0);
    device(9, "Microphone_#1", 0);
    // A third device that is down. It does not occur in the rows and is there for the last check,
    // where the usable devices must be 7 and 9 without it.
    device(11, "Speaker_#1", 0)->lastStatus.sigStatus = CS_DOWN;
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    tel->setVexaListener(listener);
    tel->setVexaTalker(talker);
    tel->setVexaPttList(ptt);
    QMap<int, QString> info;
    m_manager->channelDevicesInfo(info, tel);
    QCOMPARE(info.keys(), keys);
    if (info.contains(-3))
        QCOMPARE(info.value(-3), m_manager->deviceNameById(listener));
    if (info.contains(-5))
        QCOMPARE(info.value(-5), pttText == "name7" ? m_manager->deviceNameById(7) : pttText);
    // A temporary button gives the same map.
    auto* button = find<ZURVButton>("tel");
    QMap<int, QString> buttonInfo;
    m_manager->buttonDevicesInfo(buttonInfo, button);
    QCOMPARE(buttonInfo, info);
    // The usable devices: up ones only, by id.
    QMap<int, QString> usable;
    m_manager->getVexaChannelsInfo(usable);
    QCOMPARE(usable.keys(), (QList<int>{7, 9}));
}

// An acoustic signal is stored as several keys that begin with its number. The test reads such a
// group, follows the coupling of signal 3 with two general settings, and then switches between
// operators.
void TestTerminalChannelManager::acousticSignals()
{
    auto* setup = m_manager->operativeSetup;
    setup->setValue("acoustic-signals", "5", "-3.5");
    // "2" counts as muted, while "x" on the next line does not: any number other than 0 is taken
    // as set, and text that is no number as not set. The mute-in key of a button is stricter and
    // accepts 1 alone.
    setup->setValue("acoustic-signals", "5muted", "2");
    setup->setValue("acoustic-signals", "5mutedg", "x");
    setup->setValue("acoustic-signals", "5pref", "1");
    setup->setValue("acoustic-signals", "5dev", "17");
    CAcousticVoice v = m_manager->readAcousticSignal(5, "ring");
    QCOMPARE(v.eventId, 5);
    QCOMPARE(v.name, QStringLiteral("ring"));
    QCOMPARE(v.level, -3.5f);
    QVERIFY(v.muted);
    QVERIFY(!v.mutedG);
    QVERIFY(!v.mutedR);
    QVERIFY(v.preferred);
    QCOMPARE(v.device, 17);
    QCOMPARE(m_manager->readAcousticSignal(6, "none").device, -1);

    // Signal 3 and the press-confirmation switches are one value.
    generalSettings.NAC = true;
    generalSettings.NACR = false;
    v = m_manager->readAcousticSignal(3, "confirm");
    QVERIFY(!v.mutedG);
    QVERIFY(v.mutedR);
    QVERIFY(generalSettings.NAC);
    QVERIFY(!generalSettings.NACR);
    // Once stored, the values win and are carried back into the switches: mutedg 1 sets NAC to
    // false, and mutedr 0 sets NACR to true.
    setup->setValue("acoustic-signals", "3mutedg", "1");
    setup->setValue("acoustic-signals", "3mutedr", "0");
    v = m_manager->readAcousticSignal(3, "confirm");
    QVERIFY(!generalSettings.NAC);
    QVERIFY(generalSettings.NACR);

    // The playing device: its own, else the first default play device.
    loadDefaultVexaChannels("7,9");
    QCOMPARE(m_manager->acousticSignalDevice(5), 17);
    // A stored 0 means "no device of its own" in the same way as a missing key does, so signals 5
    // and 8 both go to the first default device, 7.
    setup->setValue("acoustic-signals", "5dev", "0");
    QCOMPARE(m_manager->acousticSignalDevice(5), 7);
    QCOMPARE(m_manager->acousticSignalDevice(8), 7);

    m_manager->setMiscValue("dispbr", "40");
    QCOMPARE(m_manager->miscValue("dispbr"), QStringLiteral("40"));
    QCOMPARE(setup->value("misc", "dispbr"), QStringLiteral("40"));
    const int signalCount = m_manager->acousticSignals.size();
    // The accessor hands out the manager's own list and no copy. Appending through it changes the
    // member, which callers must bear in mind when they edit the result.
    m_manager->acousticSignalList() << v;
    QCOMPARE(m_manager->acousticSignals.size(), signalCount + 1);

    // A login takes the operator's own signals and brightness, there and back.
    TerminalChannel* aux = device(50, "Aux_Control_B_#1", 750);
    // Four values describe an encoder: its id, the lower and upper limit, and the present position
    // as the last. The login below has to change that last value.
    aux->auxEncoderStatus = {{0x12, 10, 200, 60}};
    // Looks a signal up by its number. 999 stands for "not in the list", a level that no operator
    // here has stored.
    const auto levelOf = [this](int eventId) {
        for (const CAcousticVoice& voice : m_manager->acousticSignalList())
            if (voice.eventId == eventId)
                return voice.level;
        return 999.0f;
    };
    // Prepares two operators who differ in the level of signal 4 and in brightness. Each change of
    // operator writes out what was still pending for the one before.
    for (const auto& op : QVector<QPair<int, QString>>{{7, "-6"}, {8, "-12"}}) {
        m_manager->currentOperatorId = op.first;
        m_manager->loadOperativeSetup();
        m_manager->operativeSetup->setValue("acoustic-signals", "4", op.second);
        m_manager->operativeSetup->setValue("misc", "dispbr", QString::number(100 + op.first));
    }
    // Logs in 7, 8, 7, 8. The second round shows that the values of one operator do not stick
    // after the other has been there.
    for (int round = 0; round < 2; ++round) {
        for (const auto& op : QVector<QPair<int, float>>{{7, -6.0f}, {8, -12.0f}}) {
            m_manager->currentOperatorId = op.first;
            flush();
            m_manager->loadOperativeSetup();
            QCOMPARE(levelOf(4), op.second);
            QCOMPARE(int(aux->auxEncoderStatus[3]), 100 + op.first);
            const QList<P1ControlChannel> sent = decoded<P1ControlChannel>(flush());
            // One record to the device per login, with the new brightness, 107 or 108. More would
            // mean that the brightness is applied several times.
            QCOMPARE(sent.size(), 1);
            QCOMPARE(int(sent.at(0).encoderValue[2]), 100 + op.first);
        }
    }
}

// The device for an acoustic signal is kept in two places: in the list in memory and in the file.
// Both must agree after a save, after reading the file again, and after a second choice over the
// first.
void TestTerminalChannelManager::acousticDeviceReadBack()
{
    createAll();
    m_manager->currentOperatorId = 9;
    m_manager->loadOperativeSetup();
    const QString file = m_manager->operativeSetup->fileName();
    const auto voiceDevice = [this](int eventId) {
        for (const CAcousticVoice& voice : m_manager->acousticSignalList())
            if (voice.eventId == eventId)
                return voice.device;
        return -99;
    };
    // Called before any device exists; a null channel must not change or store anything.
    m_manager->saveAcousticDevice(nullptr, 5);
    // Stored, the setup read again from its file, and a second device over the first.
    for (const int id : {31, 32}) {
        TerminalChannel* d = device(id, QStringLiteral("Speaker_#%1").arg(id).toUtf8(), 0);
        m_manager->saveAcousticDevice(d, 5);
        // The number -1 stands for the entry that is no single signal, the first of the list. It
        // is stored under the plain key "acoustic-device" instead of a numbered one.
        m_manager->saveAcousticDevice(d, -1);
        QCOMPARE(voiceDevice(5), id);
        QCOMPARE(m_manager->acousticSignalList().first().device, id);
        // Reading the setup again fills the list from the file. Before this line the checks show
        // what was set in memory, after it what was stored.
        m_manager->loadOperativeSetup();
        QCOMPARE(m_manager->operativeSetup->value("acoustic-signals", "5dev"), QString::number(id));
        QCOMPARE(m_manager->operativeSetup->value("acoustic-signals", "acoustic-device"), QString::number(id));
        QCOMPARE(voiceDevice(5), id);
        QCOMPARE(m_manager->acousticSignalDevice(5), id);
        QSettings onDisk(file, QSettings::IniFormat);
        QCOMPARE(onDisk.value("acoustic-signals/5dev").toString(), QString::number(id));
        QCOMPARE(onDisk.value("acoustic-signals/acoustic-device").toString(), QString::number(id));
        // Saving signal 5 must not write a device for its neighbours, which would freeze their
        // default.
        QVERIFY(!onDisk.contains("acoustic-signals/6dev"));
    }
}

// The reset clears the operator's device choices from file, widgets and channels. It goes by key
// within the groups, so other values of a group stay, and the conference group is filled with the
// defaults again.
void TestTerminalChannelManager::resetOperativeSettings()
{
    createAll();
    loadDefaultVexaChannels("7,9");
    device(7, "Headset_#1", 0);
    device(9, "Microphone_#1", 0);
    auto* setup = m_manager->operativeSetup;
    // The groups in braces belong to functions and not to buttons. Each group receives the same
    // three values, so any difference after the reset comes from the reset itself.
    for (const char* group : {"tel1", "r5", "{EAVESDROP}", "{CONFERENCE}", "{SHORTDOC}"}) {
        setup->setValue(group, "talk-device-id", "9");
        setup->setValue(group, "ptt-device-list", "7");
        setup->setValue(group, "in-evid", "4");
    }
    setup->setValue("tel1", "other", "kept");
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    // The same choices are set on the live channel, because the reset has to reach it too and not
    // just the stored text.
    tel->setVexaTalker(9);
    tel->setVexaPttList({"7"});
    m_manager->resetOperativeSettings();
    bool found = true;
    for (const char* group : {"tel1", "r5", "{EAVESDROP}", "{SHORTDOC}"}) {
        for (const char* key : {"talk-device-id", "ptt-device-list", "in-evid"}) {
            setup->value(group, key, &found);
            QVERIFY2(!found, group);
        }
    }
    QCOMPARE(setup->value("tel1", "other"), QStringLiteral("kept"));
    // The conference cannot do without devices: 9 and 7 are the default talker and listener loaded
    // above, and they are written back. The voice event has no default and stays removed.
    QCOMPARE(setup->value("{CONFERENCE}", "talk-device-id"), QStringLiteral("9"));
    QCOMPARE(setup->value("{CONFERENCE}", "play-device-id"), QStringLiteral("7"));
    setup->value("{CONFERENCE}", "in-evid", &found);
    QVERIFY(!found);
    QCOMPARE(tel->vexaTalker(), -1);
    QVERIFY(tel->vexaPttList().isEmpty());
    QVERIFY(m_log.contains(QStringLiteral("CONFIG: resetOperativeSettings -> %1 channels")
                               .arg(m_manager->channelList().size())));
    // Changed PTT lists also change the colours of the device buttons. The running timer shows
    // that their refresh has been requested.
    QVERIFY(m_manager->delayedActionTimer->isActive());
    // Written to disk like any change.
    QTRY_VERIFY_WITH_TIMEOUT(!QSettings(setup->fileName(), QSettings::IniFormat).contains("tel1/talk-device-id"), TestSupport::ScaledMs(1000));
}

// The manager remembers the colour last sent to each device button and sends differences only.
// This is followed through a delayed start, a change of state, a new session of the device and the
// loss of the button's channel.
void TestTerminalChannelManager::deviceButtonColours()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    device(9, "Microphone_#1", 709); // not in session: no colours
    headset->setLogicState(ZURV::LogicS);
    QCOMPARE(m_manager->activeDeviceChannels(), QList<TerminalChannel*>{headset});
    // Button 2 of device 7 now belongs to the telephone. It is the one button whose colour is
    // expected to change.
    tel->setVexaPttButtonList(7, {2});
    flush();
    // Captured by reference, because the headset changes its session in the middle of the test and
    // the filter below has to change with it.
    uint session = 707;
    // Collects the colour records and turns them into pairs of button and colour. A record for
    // another session gives the pair with button -1, which matches no expected list and so fails
    // the comparison.
    const auto sent = [this, &session] {
        QList<QPair<int, QRgb>> list;
        for (const P1ControlChannel& rec : controls(flush(), SP_BUTTON_RGB)) {
            if (rec.session != session)
                return QList<QPair<int, QRgb>>{{-1, 0}};
            list << qMakePair(int(rec.button), qRgb(rec.red, rec.green, rec.blue));
        }
        return list;
    };
    // Delayed: one run after the last request.
    m_manager->refreshVexaButtonColours(300);
    // The repeated request must restart the delay and not start a second run. Nothing may be sent
    // before the timer fires.
    m_manager->refreshVexaButtonColours(300);
    QVERIFY(m_manager->delayedActionTimer->isActive());
    QCOMPARE(m_manager->delayedActionTimer->interval(), 300);
    QVERIFY(sent().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->sentButtonColours.value(7).colours.size(), 1, TestSupport::ScaledMs(2000));
    QCOMPARE(sent(), (QList<QPair<int, QRgb>>{{2, qRgb(5, 5, 5)}}));
    // Unchanged colours are not sent again; a call in session is.
    m_manager->refreshVexaButtonColours(-1);
    QVERIFY(sent().isEmpty());
    tel->setLogicState(ZURV::LogicS);
    m_manager->refreshVexaButtonColours(-1);
    // The green part rises from 5 to 159 when the telephone goes into a session; red and blue stay
    // as they were.
    QCOMPARE(sent(), (QList<QPair<int, QRgb>>{{2, qRgb(5, 159, 5)}}));
    // The headset comes back in a new session (replugged, or the link returned): it shows
    // nothing of what its last session was sent, so the unchanged colour goes again, once.
    m_manager->removeSession(707);
    // Changed before the new session is added, so that records that still went to 707 would be
    // caught by the filter in sent().
    session = 708;
    m_manager->addSession(session, headset, 7, QString());
    m_manager->refreshVexaButtonColours(-1);
    QCOMPARE(sent(), (QList<QPair<int, QRgb>>{{2, qRgb(5, 159, 5)}}));
    // The memory belongs to the new session from here on: the colour was sent once, and an
    // unchanged one is held back again.
    m_manager->refreshVexaButtonColours(-1);
    QVERIFY(sent().isEmpty());
    // The button's channel moves away: the button goes dark.
    tel->setVexaPttButtonList(7, {});
    // The button has no channel now, but its last colour is remembered. The change to the dark
    // value must therefore still be sent, or the device would go on showing a call.
    m_manager->refreshVexaButtonColours(-1);
    QCOMPARE(sent(), (QList<QPair<int, QRgb>>{{2, qRgb(5, 5, 5)}}));
}

// Collects the ways to find a device: by id with replacements, as the half of a stereo pair, by
// position, by kind, by name or by address. The devices are added step by step, and each lookup is
// checked for the devices present at that moment.
void TestTerminalChannelManager::deviceLookups()
{
    createAll();
    // A play device that is down falls back past absent defaults and speakers to a sound card.
    TerminalChannel* down = device(40, "Headset_#2", 0);
    down->lastStatus.sigStatus = CS_DOWN;
    // Built by hand and put into the registry directly, since the rig's device() makes another
    // kind of channel. The name with the tildes marks a sound card output, which the search for a
    // play device accepts as its last resort.
    auto* card = new TerminalChannel(nullptr, 45, CT_AUDIO, m_manager, 0);
    card->ownCalled = QStringLiteral("card~audio-speaker~");
    card->lastStatus.called = "card~audio-speaker~";
    card->lastStatus.sigStatus = CS_UP;
    m_manager->channels.insert(45, card);
    QCOMPARE(m_manager->findDeviceChannel(40, 1), card);
    // The same device without permission for a replacement: null, although a usable sound card is
    // there.
    QCOMPARE(m_manager->findDeviceChannel(40, 0), nullptr);
    QCOMPARE(m_manager->findDeviceChannelByName(card->deviceName(), QString()), nullptr); // not kind 5
    card->lastStatus.sigStatus = CS_DOWN;
    // With the sound card down as well, no replacement is left and the search ends with null.
    QCOMPARE(m_manager->findDeviceChannel(40, 1), nullptr);
    terminalSettings.VexaListenerName = QStringLiteral("Headset_#2");
    QCOMPARE(m_manager->findDeviceChannel(40, 1), down); // named, connected or not

    // Stereo halves: Headset_#6 has Headset_#2 as first half; #9 and lower-case names have none.
    TerminalChannel* six = device(46, "Headset_#6", 0);
    TerminalChannel* nine = device(49, "Headset_#9", 0);
    TerminalChannel* lower = device(47, "headset_#6", 0);
    // The halves of a pair lie four positions apart: 6 - 4 = 2, and 5 and 1 in a later part.
    // Position 9 belongs to no second half, and a name in lower case is not recognised on this
    // path.
    QCOMPARE(m_manager->primaryHeadsetChannel(six), down);
    QVERIFY(m_manager->hasSecondaryHeadset(down));
    QVERIFY(!m_manager->hasPrimaryHeadset(nine));
    QVERIFY(!m_manager->hasPrimaryHeadset(lower));
    QCOMPARE(m_manager->stereoHeadsetSecondChannel(), nullptr); // the first half is down
    // Until now the pair did not count as a usable stereo headset, because its first half was
    // down. One change of status is enough to make it one.
    down->lastStatus.sigStatus = CS_UP;
    QCOMPARE(m_manager->stereoHeadsetSecondChannel(), six);

    // Speakers by position; connected only skips a down one.
    TerminalChannel* speaker3 = device(53, "Speaker_#3", 0);
    speaker3->lastStatus.sigStatus = CS_DOWN;
    // -1 asks for a speaker at any position. The second argument limits the search to connected
    // ones, which this speaker is not.
    QCOMPARE(m_manager->deviceChannelAtPosition(-1, false), speaker3);
    QCOMPARE(m_manager->deviceChannelAtPosition(3, true), nullptr);
    QCOMPARE(m_manager->deviceChannelAtPosition(3, false), speaker3);
    QCOMPARE(m_manager->encoderChannel(-1, false), nullptr);
    TerminalChannel* handset = device(54, "Handset_#1", 0);
    QCOMPARE(m_manager->connectedHandsetChannel(), handset);
    // A handset that is connected is not yet one in use. The second lookup requires the report
    // that it has been lifted, which follows below.
    QCOMPARE(m_manager->handsetChannel(), nullptr); // not lifted
    handset->setSessionInfo(P1Records::devicePlaceInfo(0, true), false, 0);
    QCOMPARE(m_manager->handsetChannel(), handset);
    // A key report arrives after the lifting. It is another kind of report and must not replace
    // the remembered place of the handset.
    handset->setSessionInfo(P1Records::buttonInfo(0, 1, true), false, 0); // its key reports after it
    QCOMPARE(m_manager->handsetChannel(), handset);
    handset->setSessionInfo(P1Records::devicePlaceInfo(0, false), false, 0);
    QCOMPARE(m_manager->handsetChannel(), nullptr);

    // A voice file is found by its file name, with the caller as filter.
    TerminalChannel* recorder = m_manager->createFileChannel(QStringLiteral("alarm_out_7"), true, false, -1, 0, 0);
    QCOMPARE(m_manager->findDeviceChannelByName("alarm_out_7", "recorder"), recorder);
    QCOMPARE(m_manager->findDeviceChannelByName("alarm_out_7", "player"), nullptr);
    QCOMPARE(m_manager->findDeviceChannelByName(QString(), QString()), nullptr);

    // Device lists come in display order (the registry itself has none).
    const QList<TerminalChannel*> devices = m_manager->deviceChannels(false);
    QCOMPARE(devices.size(), 7);
    // Repeats the order that the operator sees: the priority of a device's name, with the caller
    // used when there is no called address.
    const auto priority = [](TerminalChannel* c) {
        const QString called = c->calledAddress(false, -1, true);
        return getVexaDisplayNamePriority(called.isEmpty() ? c->callerAddress(false, -1, false) : called);
    };
    for (int i = 1; i < devices.size(); ++i)
        QVERIFY(priority(devices.at(i - 1)) <= priority(devices.at(i)));
    // Puts the devices into a session so that they appear in the active list, which is then
    // checked against the same ordering function that sorts it.
    for (TerminalChannel* d : devices)
        d->setLogicState(ZURV::LogicS);
    const QList<TerminalChannel*> active = m_manager->activeDeviceChannels();
    QVERIFY(active.size() >= 4);
    QVERIFY(std::is_sorted(active.begin(), active.end(), deviceChannelLessThan));

    // Auxiliary devices are a list of their own, kept out of the device channels.
    QVERIFY(m_manager->extraDeviceChannels().isEmpty());
    // Shares id 46 with a headset from above. The kind and not the id decides which of the two
    // lists a channel belongs to.
    auto* aux = new TerminalChannel(nullptr, 46, CT_AUX_DEVICE, m_manager, 0);
    aux->ownCalled = QStringLiteral("Aux_Control_B_#1");
    m_manager->channels.insert(46, aux);
    QCOMPARE(m_manager->extraDeviceChannels(), QList<TerminalChannel*>{aux});
    QVERIFY(!m_manager->deviceChannels(false).contains(aux));
    QVERIFY(!m_manager->deviceChannels(true).contains(aux));

    // ED-137 radios by address, with the side that lists it.
    const QVector<QPair<QString, int>> sides{{"sip:rx@10.0.0.7", 1}, {"sip:tx@10.0.0.7", 2}, {"sip:t@10.0.0.8", 0}};
    for (const auto& row : sides) {
        int side = -1;
        QVERIFY2(m_manager->findEd137RadioByAddress(row.first, &side), qPrintable(row.first));
        QCOMPARE(side, row.second);
    }
    // The pointer for the side is optional, and an unknown address gives null.
    QCOMPARE(m_manager->findEd137RadioByAddress("sip:none@h", nullptr), nullptr);

    // Registry checks and a message into a channel's session.
    QVERIFY(m_manager->isKnownChannel(handset));
    QVERIFY(!m_manager->isKnownChannel(nullptr));
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(777, tel, 0, "t");
    flush();
    // The text goes out in a single frame, and the command is entered as pending, so an answer to
    // it can be matched to the channel.
    m_manager->sendChannelMessage(tel, QStringLiteral("SAOSESMSGALLOWHANGUP"));
    const QList<QByteArray> frames = flush();
    QCOMPARE(frames.size(), 1);
    QVERIFY(frames.at(0).contains("SAOSESMSGALLOWHANGUP"));
    QCOMPARE(m_manager->pendingCommands.size(), 1);
    QVERIFY(m_manager->isPendingCommand(m_manager->pendingCommands.keys().first()));
    // A stereo headset's first half, whatever the case of its name, brings its second half along;
    // a second half brings nothing.
    TerminalChannel* left = device(41, "headset_#1", 0);
    TerminalChannel* right = device(42, "Headset_#5", 0);
    // The list is completed, not replaced: a first half stays where it is and its partner follows
    // it.
    QCOMPARE(m_manager->secondaryHeadsetChannels({left}), (QList<TerminalChannel*>{left, right}));
    QCOMPARE(m_manager->secondaryHeadsetChannels({right}), QList<TerminalChannel*>{right});
}

// One row is a status record, given by its two addresses and its mode, with the kinds it must be
// recognised as. The kinds are packed into bits in the order of the array in the test. The last
// column is the one keyword under which the call is shown or dialled again.
void TestTerminalChannelManager::callKinds_data()
{
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<int>("mode");
    // Bits: alarm, alarm destination, intercept, conference, intrusion, priority, simplex, eavesdrop.
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("plain") << QByteArray("sip:a@h") << QByteArray("sip:b@h") << 0 << 0 << QString();
    QTest::newRow("alarm") << QByteArray("sip:ALARM5_a@h") << QByteArray("sip:b@h") << 0 << 0x01 << QString();
    QTest::newRow("alarm destination") << QByteArray("sip:a@h") << QByteArray("sip:ALARM_b@h") << 0 << 0x02 << QString();
    QTest::newRow("intercept") << QByteArray("sip:INTERCEPT_a@h") << QByteArray() << 0 << 0x04 << QString();
    QTest::newRow("conference") << QByteArray("sip:CONF_a@h") << QByteArray() << 0 << 0x08 << "CONF";
    // Mode 48 sets two kinds: intrusion, 0x10, and simplex, 0x40, which makes 0x50. The keyword
    // names the intrusion alone. Mode 16 in the next row is the duplex form and is counted as
    // neither.
    QTest::newRow("intrusion by mode") << QByteArray("sip:a@h") << QByteArray() << 48 << 0x50 << "INTRUSION";
    QTest::newRow("intrusion duplex mode") << QByteArray("sip:a@h") << QByteArray() << 16 << 0 << QString();
    QTest::newRow("priority by mode") << QByteArray("sip:a@h") << QByteArray() << 1 << 0x20 << "PRIO";
    // 33 is 32 for simplex and 1 for priority, so the bits are 0x40 and 0x20. Priority comes first
    // when a single keyword has to be chosen.
    QTest::newRow("priority simplex") << QByteArray("sip:a@h") << QByteArray() << 33 << 0x60 << "PRIO";
    QTest::newRow("simplex by text") << QByteArray("sip:SIMPLEX_a@h") << QByteArray() << 0 << 0x40 << "SIMPLEX";
    QTest::newRow("eavesdrop by mode") << QByteArray("sip:a@h") << QByteArray() << 3 << 0x80 << QString();
    // A call may be known by its mode or by the text in its address. Both rows on eavesdropping
    // lead to the same bit, and neither gives a keyword.
    QTest::newRow("eavesdrop by text") << QByteArray("sip:EAVESDROP_1@h") << QByteArray() << 0 << 0x80 << QString();
    QTest::newRow("lower case is no keyword") << QByteArray("sip:conf_alarm@h") << QByteArray() << 0 << 0 << QString();
}

// The tests of the record itself are static and need no channel. Only the keyword is asked through
// a channel and one of its sessions.
void TestTerminalChannelManager::callKinds()
{
    QFETCH(QByteArray, caller);
    QFETCH(QByteArray, called);
    QFETCH(int, mode);
    QFETCH(int, kinds);
    QFETCH(QString, keyword);
    P1StatusChannel rec = statusRecord(900, 11, CS_UP, caller, called);
    rec.hasMode = true;
    rec.mode = quint8(mode);
    using M = TerminalChannelManager;
    // The order of this array defines the bits of the expected value. A kind added in the middle
    // would shift the numbers in each row.
    const bool got[] = {M::isAlarmCall(rec),    M::isAlarmDestination(rec), M::isInterceptCall(rec),
                        M::isConferenceCall(rec), M::isIntrusionCall(rec),  M::isPriorityCall(rec),
                        M::isSimplexCall(rec),  M::isEavesdropCall(rec)};
    int bits = 0;
    // Gathers the eight answers into one number, so a wrong extra kind is found as surely as a
    // missing one.
    for (int i = 0; i < 8; ++i)
        bits |= got[i] ? 1 << i : 0;
    QCOMPARE(bits, kinds);
    // The keyword of a channel whose session carries the record.
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    // Puts the record directly under session 900 of the channel, without a status frame. The
    // keyword is looked up by session, since one channel may have several.
    tel->statusBySession.insert(900, rec);
    QCOMPARE(m_manager->callKindKeyword(tel, 900), keyword);
    QCOMPARE(m_manager->callKindKeyword(nullptr, 900), QString());
}

// The last column says whether the radio may be keyed. Two things can forbid it: a telephone
// partner in session when the patch is marked single, and a running SELCAL on a standard radio.
// The rows take one condition away at a time to show that both halves of a rule are needed.
void TestTerminalChannelManager::pttRefusals_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("partnerState");
    QTest::addColumn<bool>("selcal");
    QTest::addColumn<bool>("allowed");
    // -1 means that the radio has no partner at all, which differs from a partner that is idle.
    const int none = -1, idle = int(ZURV::LogicNone), inSession = int(ZURV::LogicS);
    QTest::newRow("plain radio") << "radio" << false << none << false << true;
    QTest::newRow("single patch, partner in session") << "radio" << true << inSession << false << false;
    QTest::newRow("single patch, partner idle") << "radio" << true << idle << false << true;
    QTest::newRow("single patch without partner") << "radio" << true << none << false << true;
    QTest::newRow("partner in session, patch not single") << "radio" << false << inSession << false << true;
    QTest::newRow("ED-137 single patch, partner in session") << "ed137" << true << inSession << false << false;
    QTest::newRow("SELCAL on a standard radio") << "radio" << false << none << true << false;
    QTest::newRow("SELCAL ignored on ED-137") << "ed137" << false << none << true << true;
}

// Sets the conditions of a row, asks, and removes them again. The answer must depend on the
// present state only, so it must be true after each removal.
void TestTerminalChannelManager::pttRefusals()
{
    QFETCH(QString, station);
    QFETCH(bool, single);
    QFETCH(int, partnerState);
    QFETCH(bool, selcal);
    QFETCH(bool, allowed);
    createAll();
    TerminalChannel* radio = nullptr;
    // The station is given by its object name, because the two radio classes have separate lookup
    // methods. Channels of single sessions are passed over, since they may share the widget.
    for (TerminalChannel* c : m_manager->channelList())
        if (c->widget && c->widget->objectName() == station && !c->isSessionChannel)
            radio = c;
    QVERIFY(radio);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    QVERIFY(!m_manager->pttAllowed(nullptr));
    // Into the refusing state and out of it, twice.
    for (int round = 0; round < 2; ++round) {
        radio->setRadioToTelSingle(single);
        if (partnerState >= 0) {
            radio->radioToTelParty = tel;
            tel->setLogicState(ZURV::ButtonLogicState(partnerState));
        }
        if (selcal)
            radio->setSelcalInProgress(true);
        QCOMPARE(m_manager->pttAllowed(radio), allowed);
        // Takes back whatever the row may have set, including things it did not set; the calls are
        // harmless then.
        radio->setRadioToTelSingle(false);
        radio->radioToTelParty = nullptr;
        tel->setLogicState(ZURV::LogicNone);
        radio->setSelcalInProgress(false);
        QVERIFY(m_manager->pttAllowed(radio));
    }
}

// A call may be started only if the operator can speak and hear, and some kinds need less. The
// conditions are switched on and off one at a time on the same button, with a microphone present
// and the listener missing.
void TestTerminalChannelManager::activationPreconditions()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    device(7, "Microphone_#1", 0);
    tel->setVexaTalker(7);
    tel->setVexaListener(8); // no such device, no default, no speaker
    QVERIFY(m_manager->hasTalkerDevice(tel));
    QVERIFY(!m_manager->hasListenerDevice(tel));
    QVERIFY(!m_manager->canActivateCall(tel, QString()));
    // With the intrusion keyword the missing listener does not matter.
    QVERIFY(m_manager->canActivateCall(tel, "INTRUSION"));
    find<ZURVButton>("tel")->setSimplex(true);
    // The button's simplex property and the simplex mark of the call are separate. The property
    // alone is enough for the rule, although the mark is still off.
    QVERIFY(!tel->simplexOn());
    QVERIFY(m_manager->canActivateCall(tel, QString())); // a simplex button needs only the talker
    find<ZURVButton>("tel")->setSimplex(false);
    QVERIFY(!m_manager->canActivateCall(tel, QString()));
    find<ZURVButton>("tel")->setSimplexOn(true);
    QVERIFY(m_manager->canActivateCall(tel, QString())); // and so does a call marked simplex
    QVERIFY(!m_manager->canActivateCall(radio, QString())); // radios are not calls
    // Adds the device that the telephone was set to from the start. Nothing else changes, and the
    // listener is now found.
    TerminalChannel* speaker = device(8, "Speaker_#1", 0);
    QVERIFY(m_manager->hasListenerDevice(tel));
    QCOMPARE(m_manager->testListenerChannel(), speaker);
    // This setting turns the check for devices off altogether; even the radio, which was refused
    // above for its kind, then gets the answer true.
    terminalSettings.IgnoreHasVexas = true;
    QVERIFY(m_manager->canActivateCall(radio, QString()));

    // A first headset half with its second half present.
    TerminalChannel* first = device(61, "Headset_#1", 0);
    // One half alone is no dual headset. The answer changes for the first half when the second
    // appears, and stays false when asked for the second half's id.
    QVERIFY(!m_manager->isDualHeadsetChannel(61));
    device(65, "Headset_#5", 0);
    QVERIFY(m_manager->isDualHeadsetChannel(61));
    QVERIFY(!m_manager->isDualHeadsetChannel(65));
    QVERIFY(m_manager->isKnownChannel(first));
}

// Two slots of the manager that run on a timer or on a follower's signal are called directly here,
// so the test controls the moment and needs no waiting.
void TestTerminalChannelManager::autoredialAndPttSwitch()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    generalSettings.RedialPause = 1000;
    tel->setAutoRedial(true);
    // The last attempt is set 500 ms back, which is less than the pause of 1000 ms. Taking off
    // another 1000 ms below makes it 1500 ms, and the pause is over.
    tel->autoRedialMs = QDateTime::currentMSecsSinceEpoch() - 500;
    flush();
    m_manager->on_autoredialTimer(); // the pause has not passed
    tel->autoRedialMs -= 1000;
    // Even with the pause over, nothing may be dialled while no panel is shown. Both refusals are
    // checked by the one empty result below.
    m_manager->setGuiReady(false);
    m_manager->on_autoredialTimer(); // no panel yet
    QVERIFY(decoded<P1ActivateChannel>(flush()).isEmpty());
    m_manager->setGuiReady(true);
    // Reporting the panel as ready sends frames of its own, which are dropped before the dialling
    // is tested.
    flush();
    m_manager->on_autoredialTimer();
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.at(0).channel, 11u);
    QVERIFY(m_log.contains("autoredial " + tel->title(true, false)));

    // A PTT switch goes to "in multiplexing" once every follower is.
    TerminalChannel* sw = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    TerminalChannel* ggs = m_manager->channelForGgsStation(find<ZURVRadioStationGgs>("ggs"));
    // Two radios follow the switch. It may change over only when the last of them is multiplexed,
    // so after the first one it still has to wait.
    ed->pttSwitchChannel = sw;
    ggs->pttSwitchChannel = sw;
    sw->setLogicStatePtt(ZURV::LogicWM);
    ed->setLogicStatePtt(ZURV::LogicM);
    m_manager->on_channelPttSwitchLogicStateChanged(ed);
    QCOMPARE(sw->logicStatePtt(), ZURV::LogicWM);
    ggs->setLogicStatePtt(ZURV::LogicM);
    m_manager->on_channelPttSwitchLogicStateChanged(ggs);
    QCOMPARE(sw->logicStatePtt(), ZURV::LogicM);
}

// A circular call belongs to one button but is made by several others. The owner's state is
// computed from its members: it becomes established when one member is in session and the rest
// have been decided, and it ends when no member is active.
void TestTerminalChannelManager::circularCall()
{
    createAll();
    auto* ownerButton = find<ZURVButton>("tel");
    ownerButton->setCircularList({"tel2", "tel3"});
    // The list holds button ids, so "tel3" is the widget named "h323" in the form.
    ownerButton->setButtonKind(ZURVButton::FixationKind);
    TerminalChannel* owner = m_manager->channelForButton(ownerButton);
    TerminalChannel* a = m_manager->channelForButton(find<ZURVButton>("tel2"));
    TerminalChannel* b = m_manager->channelForButton(find<ZURVButton>("h323"));
    // The form has no third telephone, so the H.323 channel is made one by its kind alone.
    b->kind = CT_SIP; // both members are telephone calls here
    m_manager->on_channelCircularLogicStateChanged(a); // no owner: nothing
    // overridingOwner makes a button a member of the running call. Without it a change of its
    // state has no effect on the owner, as the call before this line showed.
    a->overridingOwner = owner;
    b->overridingOwner = owner;
    owner->setLogicState(ZURV::LogicWSA);
    a->setLogicState(ZURV::LogicS);
    b->setLogicState(ZURV::LogicWSA);
    m_manager->on_channelCircularLogicStateChanged(a);
    QCOMPARE(owner->logicState(), ZURV::LogicWSA); // one member still waiting
    // The second member gets a cause for its end while its state is still the waiting one. That is
    // enough to count it as decided, and the owner goes into the session.
    b->lastStatus.cause = 27;
    m_manager->on_channelCircularLogicStateChanged(b);
    QCOMPARE(owner->logicState(), ZURV::LogicS); // established
    // In session: the call ends only when no member is active any more.
    a->setLogicState(ZURV::LogicNone);
    m_manager->on_channelCircularLogicStateChanged(a);
    // One member still counts as active although it never reached a session, so the owner must not
    // drop the call yet.
    QCOMPARE(owner->logicState(), ZURV::LogicS);
    b->setLogicState(ZURV::LogicNone);
    m_manager->on_channelCircularLogicStateChanged(b);
    QCOMPARE(owner->logicState(), ZURV::LogicNone);
    // The members are released together with the end of the call; their buttons can then be used
    // for calls of their own again.
    QCOMPARE(a->overridingOwner, nullptr);
    QCOMPARE(b->overridingOwner, nullptr);
    QVERIFY(m_manager->voiceEventTimer->isActive());

    // A member the server refuses shows the error and leaves the circular call.
    connect(m_p1, &TerminalP1Processor::p1Error, m_manager, &TerminalChannelManager::P1Error);
    a->overridingOwner = owner;
    m_manager->activateChannel(a, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    // Builds an error frame byte by byte: the type in the first byte, the command id from the
    // third byte on with the low byte first, then a number of four bytes and a text filled up with
    // zeros to 32 bytes. The command id is what leads the manager to the refused member.
    QByteArray error(P1HeaderSize, '\0');
    error[0] = 3; // error report, code 3
    for (int i = 0; i < 4; ++i)
        error[2 + i] = char((sa.at(0).head.cid >> (8 * i)) & 0xFF);
    error += QByteArray::fromHex("05000000") + QByteArray("refused").leftJustified(32, '\0');
    QVERIFY(m_peer->Inject(error));
    // The refusal arrives through the socket, so the release of the member has to be waited for.
    // The idle state and the removed pending command belong to the same step.
    QTRY_COMPARE(a->overridingOwner, nullptr);
    QCOMPARE(a->logicState(), ZURV::LogicNone); // its own button again, never driven by the call
    QVERIFY(!m_manager->pendingCommands.contains(sa.at(0).head.cid));
}

// Two controls that act on devices. The first restores a stored brightness within the limits the
// device reports; the second switches echo cancellation on for the devices of the first call and
// off again for the same devices.
void TestTerminalChannelManager::brightnessAndEcho()
{
    // Brightness: the stored value, low byte, 255 the minimum, limited to the device's range.
    TerminalChannel* aux = device(50, "Aux_Control_B_#1", 750);
    // The device is known by its name as one with a brightness control. Devices without that mark
    // would not react to the signal emitted below.
    QVERIFY(aux->isAuxControl());
    QSignalSpy available(m_manager, &TerminalChannelManager::displayBrightnessControlAvailable);
    // Worked through: 300 keeps its low byte, 300 - 256 = 44. -1 has the low byte 255, which
    // stands for the minimum, here 10. 5 is below the range and is raised to 10. With nothing
    // stored the device keeps its 60, and that value is stored.
    for (const auto& row : QVector<QPair<QString, int>>{{"300", 44}, {"-1", 10}, {"5", 10}, {"", 60}}) {
        // The limits are 10 and 200 and the position is 60. It is set again for each row, because
        // the row before has changed the position.
        aux->auxEncoderStatus = {{0x12, 10, 200, 60}};
        if (row.first.isEmpty())
            m_manager->operativeSetup->remove("misc", "dispbr");
        else
            m_manager->operativeSetup->setValue("misc", "dispbr", row.first);
        flush();
        emit aux->displayBrightnessAvailable();
        // The line shows the stored value as parsed: 0 when there is none.
        QVERIFY2(m_log.contains(QStringLiteral("DBG: brightness control available. sender=TerminalChannel, "
                                               "saved=%1, active=60")
                                    .arg(row.first.toInt())),
                 qPrintable(m_log.join('\n')));
        QCOMPARE(int(aux->auxEncoderStatus[3]), row.second);
        QCOMPARE(m_manager->operativeSetup->value("misc", "dispbr"), QString::number(row.second));
        const QList<P1ControlChannel> sent = decoded<P1ControlChannel>(flush());
        // A record is sent only if the value differs from the device's own. In the last row both
        // are 60, and the device is left in peace.
        QCOMPARE(sent.size(), row.second == 60 ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(sent.at(0).session, 750u);
            QCOMPARE(int(sent.at(0).encoder), 0x12);
            QCOMPARE(int(sent.at(0).encoderValue[2]), row.second);
        }
    }
    QCOMPARE(available.count(), 4);
    // A range from 0 to 0 means that the device has not reported its limits yet. Nothing can be
    // fitted into it, so the control is not announced, and the count of 4 stays.
    aux->auxEncoderStatus = {{0x12, 0, 0, 0}};
    emit aux->displayBrightnessAvailable();
    QVERIFY(m_log.contains("DBG: brightness control not initialized"));
    QCOMPARE(available.count(), 4);

    // Echo cancellation of the first call's devices; off again when the call ends.
    createAll();
    generalSettings.EC = 1;
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* handset = device(7, "Handset_#1", 707);
    TerminalChannel* speaker = device(8, "Speaker_#1", 708);
    TerminalChannel* mic = device(9, "Microphone_#1", 709);
    m_manager->addSession(600, tel, 0, "t");
    tel->setLogicState(ZURV::LogicS);
    // Who hears whom is read from the mixer lists of the status records: the call 600 is played to
    // 708, and the microphone 709 is played to the call. From this the manager finds the
    // loudspeaker and the microphone of the conversation.
    P1StatusChannel callStatus = statusRecord(600, 11, CS_UP);
    callStatus.mixer = {{708, 0}};
    tel->statusBySession.insert(600, callStatus);
    P1StatusChannel micStatus = statusRecord(709, 9, CS_UP);
    micStatus.mixer = {{600, 0}};
    mic->statusBySession.insert(709, micStatus);
    flush();
    m_manager->updateEchoCancellation();
    // Called twice on purpose. The pair is remembered, so the second call finds no change and the
    // total remains two records.
    m_manager->updateEchoCancellation(); // same pair: nothing new
    QList<P1ControlChannel> echo = controls(flush(), SP_ECHO);
    QCOMPARE(echo.size(), 2);
    QCOMPARE(echo.at(0).session, 708u);
    // Both are switched on with 1. The added 4 stands for the output side and the added 2 for the
    // input side, so the two devices get different parts of the job.
    QCOMPARE(int(echo.at(0).echoMode), 1 | 4);
    QCOMPARE(echo.at(1).session, 709u);
    QCOMPARE(int(echo.at(1).echoMode), 1 | 2);

    // One handset for both sides: only with "EC" 2.
    callStatus.mixer = {{707, 0}};
    tel->statusBySession.insert(600, callStatus);
    P1StatusChannel handsetStatus = statusRecord(707, 7, CS_UP);
    // The handset now appears as listener and as talker of the call. The microphone's record is
    // cleared below, or it would still be found as the talker.
    handsetStatus.mixer = {{600, 0}};
    handset->statusBySession.insert(707, handsetStatus);
    mic->statusBySession.clear();
    m_manager->updateEchoCancellation();
    echo = controls(flush(), SP_ECHO);
    // The two records switch off the loudspeaker and the microphone from before. With EC at 1 the
    // handset is remembered as the new device but gets no command to switch on.
    QCOMPARE(echo.size(), 2); // the old pair off, the handset left alone
    QCOMPARE(int(echo.at(0).echoMode), 0);
    QCOMPARE(m_manager->echoListener, handset);

    tel->setLogicState(ZURV::LogicNone);
    m_manager->updateEchoCancellation();
    echo = controls(flush(), SP_ECHO);
    // Listener and talker are the same device, so one record is enough to switch it off. The
    // remembered listener must then be empty, ready for the next call.
    QCOMPARE(echo.size(), 1);
    QCOMPARE(echo.at(0).session, 707u);
    QVERIFY(!m_manager->echoListener);
    Q_UNUSED(speaker)
}

// A collection of text and counting functions around the log and the usage statistics. They are
// fed by hand, without the peer, up to the last part, where ended calls have to produce statistics
// records or none.
void TestTerminalChannelManager::statsAndTexts()
{
    // A radio station's own log line reaches the log naming its channel.
    createAll();
    auto* station = find<ZURVRadioStation>("radio");
    TerminalChannel* radio = m_manager->channelForRadioStation(station);
    // Called by its name through the meta-object system, as the signal is not reachable from
    // outside in the ordinary way. Its double blank is part of the test: the text of the message
    // is kept, while the titles and addresses are simplified.
    QVERIFY(QMetaObject::invokeMethod(station, "logmsg", Q_ARG(QString, QStringLiteral("squelch  open"))));
    QCOMPARE(m_log.last(), QStringLiteral("TC: squelch  open: '%1' %2->%3")
                               .arg(radio->title(true, true).simplified(),
                                    radio->callerAddress(false, -1, false).simplified(),
                                    radio->calledAddress(false, -1, true).simplified()));
    QVERIFY(m_log.last().contains(QLatin1String("->")));

    ChannelStats* stats = m_manager->channelStats;
    // Two sources feed the count: which positions use a channel, with flag bytes, and which
    // channels each position lists. A position counts for a channel only when both agree.
    stats->channelUsers.insert(12, new QHash<QString, quint8>{{"A", 1}, {"B", 3}});
    stats->channelUsers.insert(14, new QHash<QString, quint8>{{"A", 2}});
    stats->addressChannels.insert("A", {12, 14});
    QCOMPARE(stats->usageCount(12), 1); // B lists nothing
    stats->addressChannels.insert("B", {12});
    QCOMPARE(stats->usageCount(12), 2);
    // Position A does list channel 14, but its flag value there is 2. The values 1 and 3 were
    // counted above, so a user without the lowest bit is left out.
    QCOMPARE(stats->usageCount(14), 0);
    QCOMPARE(stats->usageCount(99), 0);
    QSignalSpy usage(stats, &ChannelStats::channelUsageChanged);
    stats->updateAllUsage();
    // One signal per channel that has users, here 12 and 14, even where the count is 0.
    QCOMPARE(usage.count(), 2);
    // The soft start forgets who uses what at the moment but keeps the channel lists of the
    // positions.
    m_manager->init(false);
    QVERIFY(stats->channelUsers.isEmpty());
    QCOMPARE(stats->addressChannels.size(), 2);

    ChannelRetranslationStats* retr = m_manager->retranslationStats;
    retr->setRetranslatedChannels("P", "5,x,,7");
    // From "5,x,,7" the numbers 5 and 7 are taken. The letter and the empty place are skipped, and
    // the rest of the list is still used.
    QCOMPARE(retr->channelAddresses.keys().size(), 2);
    retr->setRetranslatedChannels("Q", "5");
    // A new list replaces the old one of the same position, and an empty list removes it. Channel
    // 5 keeps its other position Q, and channel 7, which has nobody left, disappears from the
    // table.
    retr->setRetranslatedChannels("P", "");
    QCOMPARE(retr->channelAddresses.value(5), QStringList{"Q"});
    QVERIFY(!retr->channelAddresses.contains(7));

    // The log's text form: positions with their flag bytes, then each position's channel list.
    ChannelStats text;
    QCOMPARE(text.toString(), QString());
    text.channelUsers.insert(12, new QHash<QString, quint8>{{"A", 3}});
    text.addressChannels.insert("A", {12, 14});
    // The two parts are separated by one blank and each entry ends with one, which explains the
    // double blank in the middle and the single one at the end.
    QCOMPARE(text.toString(), QStringLiteral("12:A=3  A-12,14 "));
    ChannelStats bare;
    bare.channelUsers.insert(20, new QHash<QString, quint8>);
    QCOMPARE(bare.toString(), QStringLiteral("20:  "));

    QCOMPARE(p1ChannelStatusName(2, true), QStringLiteral("Up(2)"));
    QCOMPARE(p1ChannelStatusName(2, false), QStringLiteral("Up"));
    // An unknown status has no name, so its number in brackets remains; with the second argument
    // false there would be no number to show.
    QCOMPARE(p1ChannelStatusName(13, true), QStringLiteral("(13)"));
    QCOMPARE(rxTxModeName(3), QStringLiteral("?"));
    QCOMPARE(rxTxModeName(-1), QStringLiteral("none"));
    QCOMPARE(vexaButtonStatusSuffix(8), QStringLiteral("-red"));
    QCOMPARE(vexaButtonStatusSuffix(6), QStringLiteral("-free"));
    QCOMPARE(joinCallerCalled("a", "b"), QStringLiteral("a#b"));
    QVERIFY(vexaNameIsHandset("Handset_#1", true));
    // With true the name has to begin with the word, and without it the word may stand anywhere.
    QVERIFY(!vexaNameIsHandset("x Handset", true));
    QVERIFY(isVexaAudioDeviceName("card ~audio-mic~"));

    QCOMPARE(insertCallModePrefix("sip:2001@h", "EAVESDROP"), QStringLiteral("sip:EAVESDROP_2001@h"));
    QCOMPARE(insertCallModePrefix("10.0.0.1", "EAVESDROP"), QStringLiteral("EAVESDROP_@10.0.0.1"));
    // Several keywords may stand one after the other, and all of them are taken off in one call.
    QCOMPARE(stripCallModePrefix("sip:PRIO_SIMPLEX_2001@h"), QStringLiteral("sip:2001@h"));
    QCOMPARE(stripCallModePrefix("EAVESDROP_@10.0.0.1"), QStringLiteral("10.0.0.1"));

    // A radio-type session (class 5) and an inspection session (class 7) end without a
    // statistics record; a telephone session does not.
    for (const quint8 mode : {quint8(5), quint8(7), quint8(0)}) {
        // The session number is made from the mode, which keeps the three calls of the loop apart.
        TerminalChannel* call = m_manager->createIncomingChannel(statusRecord(960u + mode, 0, CS_UP, "sip:a@h", "sip:c@d"));
        call->lastStatus.mode = mode;
        QSignalSpy ended(m_manager, &TerminalChannelManager::channelCallEnded);
        flush();
        // Emitted by hand on the channel. The manager decides by the class of the last status
        // whether the end is reported: one signal and one record for mode 0, none for 5 and 7.
        emit call->callEnded();
        QCOMPARE(ended.count(), mode == 0 ? 1 : 0);
        QCOMPARE(decoded<P1StatisticFix>(flush()).size(), mode == 0 ? 1 : 0);
    }
}

// The columns are a device name, whether the name has to begin with the word, and the expected
// answer. Positions of a loudspeaker side, such as 6 and 8, are no headsets here although the word
// fits, so the name alone does not decide.
void TestTerminalChannelManager::headsetNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("headset");
    QTest::newRow("plain") << QByteArray("Headset_#2") << false << true;
    QTest::newRow("speaker side") << QByteArray("Headset_#6") << false << false;
    QTest::newRow("displayed") << QByteArray("Left (Headset_#2)") << false << true;
    // The position is that of the internal name, not of the whole displayed name.
    QTest::newRow("displayed speaker side") << QByteArray("Left (Headset_#6)") << false << false;
    QTest::newRow("displayed, prefix asked") << QByteArray("Left (Headset_#2)") << true << false;
    QTest::newRow("other case") << QByteArray("headset_#2") << false << false;
    QTest::newRow("handset") << QByteArray("Handset_#1") << false << false;
    QTest::newRow("prefix asked, at the start") << QByteArray("Headset_#2") << true << true;
    QTest::newRow("prefix asked, speaker side") << QByteArray("Headset_#8") << true << false;
}

// The name test, and the connected headsets it picks among the device channels.
void TestTerminalChannelManager::headsetNames()
{
    // The row's name is first tested as text, and then the same name is given to a device, to see
    // that the manager's list of connected headsets follows the same rule.
    QFETCH(QByteArray, name);
    QFETCH(bool, prefix);
    QFETCH(bool, headset);
    QCOMPARE(vexaNameIsHeadset(QString::fromLatin1(name), prefix), headset);
    // The list of headsets has no prefix option, so rows that ask for the prefix could give a
    // different answer there and end here.
    if (prefix)
        return;
    createAll();
    TerminalChannel* d = device(7, name, 707);
    QCOMPARE(m_manager->activeHeadsetDevices().contains(d), headset);
}

// The first column chooses the function under test, so the three name tests share one table. The
// spelling is compared with its case, and a match inside a longer name counts only when no prefix
// is asked for.
void TestTerminalChannelManager::deviceNames_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("result");
    QTest::newRow("encoder") << "encoder" << "Encoder_#1" << true << true;
    QTest::newRow("encoder inside") << "encoder" << "Left (Encoder_#1)" << false << true;
    QTest::newRow("encoder inside, prefix asked") << "encoder" << "Left (Encoder_#1)" << true << false;
    QTest::newRow("encoder other case") << "encoder" << "encoder_#1" << false << false;
    QTest::newRow("aux B") << "aux" << "Aux_Control_B_#1" << true << true;
    QTest::newRow("aux C inside") << "aux" << "x Aux_Control_C" << false << true;
    QTest::newRow("aux C inside, prefix asked") << "aux" << "x Aux_Control_C" << true << false;
    QTest::newRow("aux A") << "aux" << "Aux_Control_A_#1" << false << false;
    QTest::newRow("aux other case") << "aux" << "aux_control_b" << false << false;
    QTest::newRow("handset inside") << "handset" << "x Handset" << false << true;
}

void TestTerminalChannelManager::deviceNames()
{
    QFETCH(QString, test);
    QFETCH(QString, name);
    QFETCH(bool, prefix);
    QFETCH(bool, result);
    // Maps the word in the first column to a function of the same signature. A row with a word
    // that is not in this table would call a null pointer, so new words have to be entered here as
    // well.
    const QHash<QString, bool (*)(const QString&, bool)> tests{
        {"encoder", vexaNameIsEncoder}, {"aux", vexaNameIsAuxControl}, {"handset", vexaNameIsHandset}};
    QCOMPARE(tests.value(test)(name, prefix), result);
}

// Two questions for each kind of channel: whether it is a radio, and whether its state is one of
// LogicS and LogicM. For the kind -1 there is no channel, and both answers must be false.
void TestTerminalChannelManager::channelKindAndState_data()
{
    QTest::addColumn<int>("kind"); // -1: no channel
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("radio");
    QTest::addColumn<bool>("inList");
    QTest::newRow("radio in session") << int(CT_RADIO) << int(ZURV::LogicS) << true << true;
    QTest::newRow("SIP radio mixed") << int(CT_SIP_RADIO) << int(ZURV::LogicM) << true << true;
    QTest::newRow("ED-137 idle") << int(CT_ED137) << int(ZURV::LogicNone) << true << false;
    QTest::newRow("telephone waiting") << int(CT_SIP) << int(ZURV::LogicWSA) << false << false;
    QTest::newRow("telephone mixed") << int(CT_SIP) << int(ZURV::LogicM) << false << true;
    QTest::newRow("device") << int(CT_VEXA) << int(ZURV::LogicS) << false << true;
    QTest::newRow("H.323") << int(CT_H323) << int(ZURV::LogicMO) << false << false;
    QTest::newRow("file") << int(CT_FILE) << int(ZURV::LogicS) << false << true;
    QTest::newRow("audio card") << int(CT_AUDIO) << int(ZURV::LogicS) << false << true;
    QTest::newRow("aux device") << int(CT_AUX_DEVICE) << int(ZURV::LogicS) << false << true;
    QTest::newRow("no channel") << -1 << int(ZURV::LogicS) << false << false;
}

// Both functions are free ones that take a pointer, so the channels are built without a manager.
void TestTerminalChannelManager::channelKindAndState()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(bool, radio);
    QFETCH(bool, inList);
    // Holds null for the kind -1 and otherwise deletes the channel at the end, also when a
    // comparison fails and leaves the function early.
    QScopedPointer<TerminalChannel> channel(kind < 0 ? nullptr : new TerminalChannel(nullptr, 77, uchar(kind), nullptr, 0));
    if (channel)
        channel->setLogicState(ZURV::ButtonLogicState(state));
    QCOMPARE(isRadioKind(channel.data()), radio);
    QCOMPARE(logicStateIn(channel.data(), {ZURV::LogicS, ZURV::LogicM}), inList);
    // An empty list of states contains nothing, so the answer is false for each kind and state.
    QVERIFY(!logicStateIn(channel.data(), {}));
}

// The other tests check frames against the expectations written here. This one lets the real
// server refuse an activation, which shows that both sides agree on the frames. It needs the
// server binary and is skipped where that is not built.
void TestTerminalChannelManager::realServerRefusesUnknownChannel()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    // The server reads a user interface file when it starts; an empty form is enough, as the test
    // uses the rig's own panel.
    QVERIFY(server.WriteFile("uiConfiguration.ui", "<ui version=\"4.0\"/>\n"));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    // The server chooses its port, so the address can be put together only after Start() has
    // succeeded.
    TerminalP1Processor p1(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    p1.setProgramDirectory(m_dir.path());
    // A second manager beside the one of the rig, connected to the real server. It is declared
    // after the processor it points to and is therefore destroyed before it.
    TerminalChannelManager manager(&p1, nullptr, &m_roles, nullptr);
    connect(&p1, &TerminalP1Processor::p1Error, &manager, &TerminalChannelManager::P1Error);
    QSignalSpy errors(&p1, &TerminalP1Processor::p1Error);
    // Started after the error signal has been connected, so that no early error is missed.
    p1.start();
    QVERIFY(QTest::qWaitFor([&] { return p1.transport && p1.transport->IsConnected(); }, TestSupport::ScaledMs(5000)));
    // The connection is up at this point; the pause lets the first exchange between the two sides
    // pass before the command is sent.
    QTest::qWait(200);

    auto* button = find<ZURVButton>("tel");
    // An id that the server's empty configuration does not contain, which is what makes it refuse.
    // It is set before the channel is created, as the creator takes the id from the button.
    button->setChannelID(987654);
    TerminalChannel* channel = manager.createButtonChannel(button);
    manager.activateChannel(channel, 0, QString());
    QVERIFY(errors.wait(5000));
    QVERIFY(errors.last().at(1).toUInt() != 0);
    // The refusal has to arrive at the right channel through its command id: the channel shows the
    // error state, the button follows, and the command is no longer pending.
    QCOMPARE(channel->logicState(), ZURV::LogicErr);
    QTRY_VERIFY(button->property("logic_inerror").toBool());
    QVERIFY(manager.pendingCommands.isEmpty());
    // The client goes first, so the end of the server is not seen as a lost connection. Stop()
    // also checks how the server ended, and its text explains a failure.
    p1.stop();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// Lets a common test program run this class beside other suites. The class is created here, in the
// only file that knows it, and the return value is the number of failed tests, 0 when everything
// passed.
int runTerminalChannelManagerTests(int argc, char** argv)
{
    TestTerminalChannelManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminalchannelmanager.moc"
