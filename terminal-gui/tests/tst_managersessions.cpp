// The channel manager's session side over real panel widgets and the scripted P1 peer on a
// real socket: admission of incoming calls, call states, address statuses, messages between
// positions, operator status, timers and the refer state.
#include <QSettings>
#include "testsupport/timeoutscale.h"
#include <QSignalSpy>

#include "channel/terminalchannel.h"
#include "channeltestsuites.h"
#include "managertestbase.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/resourcedirectory.h"
#include "core/sipaddressmatch.h"
#include "core/terminalshared.h"
#include "dialer/phonebook.h"
#include "manager/channelstats.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"
#include "operators/reservemanager.h"
#include "protocols/p1/p1protocol.h"
#include "BSS/source/bssprocessor.h"
#include "saoalarmlist.h"
#include "testsupport/p1scriptedpeer.h"
#include "zurvbutton.h"
#include "zurvradiostationed137.h"

using namespace P1Protocol;
using TerminalP1Namespace::TerminalP1Processor;

namespace {

// The tests find these widgets by object name and rely on their properties. Button tel has channel
// 11 and calls users 100 and 101 in that order, tel2 has channel 21 and calls user 200, simcal
// lists three called addresses, and ed137 has channel 41 with a receiver and a transmitter on one
// host. An injected call finds its button through these addresses, so a change here moves calls
// between buttons. The DTMF text 4# is what outgoingCall() expects back as codes 4 and 15.
const char* const sessionForm = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="tel">
   <property name="text"><string>Tower</string></property>
   <property name="buttonID"><string>tel1</string></property>
   <property name="channelID"><uint>11</uint></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:100@10.0.0.1,sip:101@10.0.0.1</string></property>
   <property name="DTMF"><string>4#</string></property>
  </widget>
  <widget class="ZURVButton" name="simcal">
   <property name="text"><string>All</string></property>
   <property name="buttonID"><string>tel3</string></property>
   <property name="channelID"><uint>31</uint></property>
   <property name="simultaneousActivate"><bool>true</bool></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:a@10.0.0.41,sip:b@10.0.0.42,sip:c@10.0.0.43</string></property>
  </widget>
  <widget class="ZURVButton" name="tel2">
   <property name="buttonID"><string>tel2</string></property>
   <property name="channelID"><uint>21</uint></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:200@10.0.0.3</string></property>
  </widget>
 <widget class="ZURVRadioStationEd137" name="ed137">
   <property name="buttonID"><string>e1</string></property>
   <property name="channelID"><uint>41</uint></property>
   <property name="radioTitle"><string>Approach</string></property>
   <property name="caller"><string>sip:gui@10.0.0.5</string></property>
   <property name="rxAddrList"><stringlist><string>sip:rx@10.0.0.70</string></stringlist></property>
   <property name="txAddrList"><stringlist><string>sip:tx@10.0.0.70</string></stringlist></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
  <customwidget><class>ZURVRadioStationEd137</class><extends>QWidget</extends><header>zurvradiostationed137.h</header></customwidget>
 </customwidgets>
</ui>
)";

// A known operator position and one that is not.
const char* const peerPosition = "sip:op@10.0.0.7";

// Builds the status record of a call that has just arrived and has no media yet. The mode is
// marked as present even when it is 0, the ordinary call; other tests pass 5 for a radio call and
// 7 for an inspection. To report the same call as answered or ended, a test builds or reuses this
// record and overwrites the two status fields, so session, channel and addresses stay the same.
P1StatusChannel incoming(quint32 session, quint32 channel, const QByteArray& caller, const QByteArray& called,
                         quint8 mode = 0)
{
    P1StatusChannel rec;
    rec.session = session;
    rec.channel = channel;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.caller = caller;
    rec.called = called;
    rec.hasMode = true;
    rec.mode = mode;
    return rec;
}

// The two texts mean different things to the manager: the first carries the text of a message
// between positions, the second names what the address belongs to, such as "operator" for a
// position or BOARD-2-1 for a gateway line. With both left empty the record is a bare status of
// the address.
P1StatusAddress addressRecord(const QByteArray& address, quint8 status, const QByteArray& note = {},
                              const QByteArray& tuple = {})
{
    P1StatusAddress rec;
    rec.address = address;
    rec.status = status;
    rec.texts[0] = note;
    rec.texts[1] = tuple;
    return rec;
}

// A MUX that adds (or sets) the listener's session to the source's session.
bool mixedInto(const QList<QByteArray>& frames, quint32 source, quint32 listener)
{
    // Operation 2 takes the listed entries out of the mix, so such a frame does not count even if
    // it names the listener. The direction matters: source 7001 with an entry 5001 means that 5001
    // hears 7001, not the reverse. One matching frame is enough, whatever the frames after it do.
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        if (mux.session == source && mux.operation != 2)
            for (const P1MuxEntry& e : mux.entries)
                if (e.session == listener)
                    return true;
    return false;
}

// Gives the text messages in the order they were sent, each as address, ">" and text. A message to
// all positions has an empty address, so it starts with ">", as in ">QUEIN|"; a message to one
// position has its address in front. Tests compare these strings whole, which checks receiver and
// content together.
QStringList messageTexts(const QList<QByteArray>& frames)
{
    QStringList texts;
    for (const P1MSGAddress& m : decoded<P1MSGAddress>(frames))
        texts << QString::fromUtf8(m.address) + QLatin1Char('>') + QString::fromUtf8(m.text);
    return texts;
}

} // namespace

// Most tests follow one cycle: command the manager, take the sent frames with flush(), pick one
// record type with decoded<>(), then answer as the peer with inject(). The answer to an activation
// must carry the head.cid of that activation, because this ties the new session to the channel
// that asked for it; records the peer sends unasked use 0. Since flush() hands over the frames
// gathered so far and empties the store, a test calls it before a step whose frames it wants to
// see alone.
class TestManagerSessions : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addressFunctions_data();
    void addressFunctions();
    void registeredPeers();
    void keywordNumbers_data();
    void keywordNumbers();
    void displayNamesAndCallKeys();
    void referProgressOnButton();
    void admission_data();
    void admission();
    void inspectionHeardOnSpeakerOnly_data();
    void inspectionHeardOnSpeakerOnly();
    void connectedCallDialer_data();
    void connectedCallDialer();
    void interception_data();
    void interception();
    void queueEntryOfAForgedCaller();
    void queueListFitsAMessage();
    void queueEntryPastTheRoomLeavesTheOthers();
    void answeredCallStaysQueuedUntilItEnds();
    void outgoingCall();
    void ringBackOnLiftedHandset();
    void deviceReassignmentMovesTheMix();
    void endCauses_data();
    void endCauses();
    void addressStatusQueue();
    void addressStatusCacheForgetsChannels();
    void lineResourceStatus();
    void systemMessages();
    void referIdCycles();
    void operatorArrival();
    void operatorStatusPing();
    void answerTimeoutOnMonotonicClock();
    void referStateSurvivesRestart();
    void callEndStatistics_data();
    void callEndStatistics();
    void panelOrderIsStrict();
    void outgoingAlarmCalls();
    void alarmConfirmTimeout_data();
    void alarmConfirmTimeout();
    void alarmStateStatistics();
    void incomingAlarmStatistics_data();
    void incomingAlarmStatistics();
    void alarmPathExclusions();
    void alarmCallbackAndRecorder();
    void alarmPlayerRepeats();
    void simultaneousCall_data();
    void preemption_data();
    void acousticSignalTable();
    void incomingRadioCall_data();
    void incomingRadioCall();
    void ringSignalLeavesWithTheLastRingingCall();
    void preemption();
    void simultaneousCall();
    void eavesdroppersFollowTheirSessions();
    void documentedSources_data();
    void documentedSources();
    void loginResetSilencesSignals();
    void ringFollowsMuteAndSignal();
    void busyDestinationKeepsItsCall_data();
    void busyDestinationKeepsItsCall();

private:
    void inject(const QByteArray& frame);
    // The default device of the acoustic signals, in session.
    TerminalChannel* speaker(uint session);
    // The player of an acoustic signal, in session.
    TerminalChannel* player(int eventId, uint session);
    void makePeerKnown();

    // Created in init() and deleted in cleanup(). The global reserveManager points to the same
    // object, so both have to change together.
    ReserveManager* m_reserve = nullptr;
    // The channels of the buttons tel and tel2, created anew by init() for each test. They belong
    // to the current manager: a test that replaces the manager must fetch them again, as
    // referStateSurvivesRestart() does, and one that deletes a channel must not use its pointer
    // afterwards.
    TerminalChannel* m_tel = nullptr;
    TerminalChannel* m_tel2 = nullptr;
};

void TestManagerSessions::initTestCase()
{
    setUpConfigDirectory();
}

void TestManagerSessions::init()
{
    // The own address is written with its port on purpose. The tests name it without port, and
    // registeredPeers() also without the scheme, so they depend on the comparison treating a
    // missing port as 5060.
    ownAddressList = QStringList{QStringLiteral("sip:2001@10.0.0.2:5060")};
    referStateFilePath = m_dir.filePath("config/referstate.conf");
    // The manager reads this file back when the panel becomes ready. A file left by an earlier
    // test would bring a refer target into this one and divert its incoming calls, so it goes
    // before the manager exists.
    QFile::remove(referStateFilePath);
    m_reserve = new ReserveManager;
    reserveManager = m_reserve;
    setUpRig(sessionForm);
    // Without these two connections an injected record would reach the spies but not the manager.
    // They are made before inject() creates its spies, and Qt runs directly connected slots in the
    // order of connection, so the manager has handled a record by the time a spy counts it.
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, m_manager, &TerminalChannelManager::P1SessionStatus);
    connect(m_p1, &TerminalP1Processor::p1AddressStatus, m_manager, &TerminalChannelManager::P1AddressStatus);
    // The channels of simcal and ed137 are not made here; the tests that need them create them.
    // The flush() at the end drops the frames sent while the rig was built, so a test starts with
    // an empty store.
    m_tel = m_manager->createButtonChannel(find<ZURVButton>("tel"));
    m_tel2 = m_manager->createButtonChannel(find<ZURVButton>("tel2"));
    flush();
}

void TestManagerSessions::cleanup()
{
    // The rig goes first, while the reserve manager still exists, then the global pointer is
    // cleared and only then the object deleted. In another order the manager could reach a deleted
    // reserve manager while it is being taken down.
    tearDownRig();
    reserveManager = nullptr;
    delete m_reserve;
    ownAddressList.clear();
}

// Sends a frame from the peer and waits until the manager has seen it (one round trip).
void TestManagerSessions::inject(const QByteArray& frame)
{
    // Either of the two status signals ends the wait, so a frame that leads to neither fails here
    // after the time-out. A failed QVERIFY returns from this helper only: the calling test is
    // marked as failed but goes on to its next line.
    QVERIFY(m_peer->Inject(frame));
    QSignalSpy seen(m_p1, &TerminalP1Processor::p1SessionStatus);
    QSignalSpy seenAddress(m_p1, &TerminalP1Processor::p1AddressStatus);
    QVERIFY(QTest::qWaitFor([&] { return seen.count() + seenAddress.count() > 0; }, TestSupport::ScaledMs(5000)));
}

TerminalChannel* TestManagerSessions::speaker(uint session)
{
    // The id comes from the configured play devices because the manager plays its acoustic signals
    // there; a device with another id would stay silent in the ring tests. The session is chosen
    // by the caller and is the number to look for as listener in the MUX frames, 800 in these
    // tests.
    return device(uint(defaultPlayDeviceIds.value(0)), "Speaker_#1", session);
}

TerminalChannel* TestManagerSessions::player(int eventId, uint session)
{
    // A signal's player is a file channel named after the event, for example event13. It is put
    // into session by hand, without an activation and an answer from the peer, so the manager can
    // mix it at once. Give each player its own session: that number is how a test tells which
    // signal was played.
    TerminalChannel* p = m_manager->createFileChannel(QStringLiteral("event%1").arg(eventId), false, false, -1, 0, 0);
    p->lastStatus.sigStatus = CS_UP;
    m_manager->addSession(session, p, m_manager->dynamicChannelId, QString());
    return p;
}

void TestManagerSessions::makePeerKnown()
{
    // The panel must be ready first, because address statuses that come earlier are queued and not
    // applied. The manager therefore stays ready after this helper, and a test of the not-ready
    // state has to switch it back. The final flush() drops the messages sent to the newly arrived
    // position.
    m_manager->setGuiReady(true);
    inject(recordFrame(0, addressRecord(peerPosition, AS_READY, {}, "operator")));
    QVERIFY(m_manager->isRegisteredPeer(QString::fromLatin1(peerPosition)));
    flush();
}

void TestManagerSessions::addressFunctions_data()
{
    // The result is graded: 2 for the same user and host, 1 for the same host with another user, 0
    // for another host. The scheme may be missing and parameters after a semicolon do not count. A
    // missing port stands for 5060, so port 5070 against no port gives 0 when ports are compared
    // and 2 when they are not.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("checkPort");
    QTest::addColumn<int>("result");
    QTest::newRow("same user and host") << "sip:1@h" << "1@h:5060" << true << 2;
    QTest::newRow("other user") << "sip:1@h" << "sip:2@h" << false << 1;
    QTest::newRow("other host") << "sip:1@h" << "sip:1@g" << false << 0;
    QTest::newRow("port ignored") << "sip:1@h:5070" << "sip:1@h" << false << 2;
    QTest::newRow("port compared") << "sip:1@h:5070" << "sip:1@h" << true << 0;
    QTest::newRow("parameters cut") << "sip:1@h;user=phone" << "sip:1@h" << true << 2;
}

void TestManagerSessions::addressFunctions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, checkPort);
    QFETCH(int, result);
    QCOMPARE(compareSipAddresses(a, b, checkPort, false), result);
    // With the last argument true the user part is ignored. The row "other user" gives 1 in the
    // check above and 2 here, while a different host or a compared port that differs still gives
    // 0, so 1 can no longer occur.
    QCOMPARE(compareSipAddresses(a, b, checkPort, true), result == 0 ? 0 : 2);
}

void TestManagerSessions::registeredPeers()
{
    // The second argument adds the port 5060 where none is written, the third removes it where it
    // is 5060. Another port such as 5070 is information and survives both. A queue address gets
    // the scheme as well as the port, so two written forms of one address become equal text.
    QCOMPARE(normalizeSipPort("sip:a@h", true), QString("sip:a@h:5060"));
    QCOMPARE(normalizeSipPort("sip:a@h:5070", false, true), QString("sip:a@h:5070"));
    QCOMPARE(normalizeSipPort("sip:a@h:5060", false, true), QString("sip:a@h"));
    QCOMPARE(normalizeQueueAddress("a@h"), QString("sip:a@h:5060"));
    QString ip;
    QString port;
    QVERIFY(splitIpPort("sip:x@10.1.2.3:5080", &ip, &port));
    QCOMPARE(ip + "|" + port, QString("10.1.2.3|5080"));
    // An octet of 300 is out of range, so the host is no IPv4 address and the split reports
    // failure instead of handing out a wrong host.
    QVERIFY(!splitIpPort("sip:x@10.1.2.300", &ip, &port));
    QVERIFY(isOwnAddress("2001@10.0.0.2"));
    QVERIFY(!isOwnAddress("2002@10.0.0.2"));

    // Reported as "operator": known in every written form, keywords and parameters aside.
    QVERIFY(!m_manager->isRegisteredPeer(peerPosition));
    makePeerKnown();
    for (const char* form : {"op@10.0.0.7", "SIP:op@10.0.0.7:5060", "sip:INTERCEPT1a_op@10.0.0.7;x=1",
                             "sip:EAVESDROP_op@10.0.0.7"})
        QVERIFY2(m_manager->isRegisteredPeer(form), form);
    // Registration goes by user and host together: another user on the registered host stays
    // unknown, and an empty address matches nothing.
    QVERIFY(!m_manager->isRegisteredPeer("sip:other@10.0.0.7"));
    QVERIFY(!m_manager->isRegisteredPeer(""));
    // An Unavailable "operator" record withdraws it.
    inject(recordFrame(0, addressRecord(peerPosition, AS_UNAVAILABLE, {}, "operator")));
    QVERIFY(!m_manager->isRegisteredPeer(peerPosition));

    // A terminal of the panel's resources is known without any report.
    ResourceDirectory directory;
    // A comma separates the entries of the directory text and a bar the fields, so this loads two:
    // a terminal with user gui and a telephone with user 77. The checks below show that the second
    // field decides: the entry with 1 there counts as a peer position, the one with 2 does not.
    QCOMPARE(directory.load(QStringLiteral("pos2|1|10.0.0.8|0|desk|gui,phone|2|10.0.0.9|1|set|77")), 2);
    ResourceDirectory* saved = resourceDirectory;
    resourceDirectory = &directory;
    // The answers are stored and checked only after the global pointer is restored. A failing
    // QVERIFY returns at once, and the global would then still point to the directory on this
    // function's stack.
    const bool terminal = m_manager->isRegisteredPeer("sip:gui@10.0.0.8");
    const bool phone = m_manager->isRegisteredPeer("sip:77@10.0.0.9");
    resourceDirectory = saved;
    QVERIFY(terminal);
    QVERIFY(!phone);
}

// An address is named by the panel key that calls it, else by the phone book, the directories
// or itself; an incoming call finds its key by its two addresses, keywords and parameters aside.
void TestManagerSessions::displayNamesAndCallKeys()
{
    // The default caller number is global, so it is saved here and put back at the end. It is set
    // to the address the panel keys use as caller.
    const QString ownNumber = generalSettings.DefaultAON;
    generalSettings.DefaultAON = QStringLiteral("sip:2001@10.0.0.2");
    phoneBook = {PhoneBookEntry{QStringLiteral("Dispatcher"), QStringLiteral("SIP:555@10.0.0.5")}};

    // The caller carries a keyword and the called address a parameter, and the second entry of
    // tel's called list still matches. Both addresses have to fit: in the third check the caller
    // is right and the host is known, but user 999 is on no key, so the result is null.
    QCOMPARE(m_manager->findChannelByAddress("sip:EAVESDROP_2001@10.0.0.2", "sip:101@10.0.0.1;x=1", true), m_tel);
    QCOMPARE(m_manager->findChannelByAddress("sip:2001@10.0.0.2", "sip:200@10.0.0.3", true), m_tel2);
    QCOMPARE(m_manager->findChannelByAddress("sip:2001@10.0.0.2", "sip:999@10.0.0.1", true), nullptr);
    // The three lookups walk down the order of sources. User 100 is called by a key and takes its
    // text, user 555 is found in the phone book although the entry writes the scheme in capitals,
    // and an address known nowhere is shown as itself without the scheme.
    QCOMPARE(m_manager->callDisplayName("sip:100@10.0.0.1", true), QStringLiteral("Tower"));
    QCOMPARE(m_manager->callDisplayName("sip:555@10.0.0.5", true), QStringLiteral("Dispatcher"));
    QCOMPARE(m_manager->callDisplayName("sip:777@10.9.9.9", true), QStringLiteral("777@10.9.9.9"));

    // For an incoming call the roles are reversed: its caller has to be an address the key calls,
    // and its called address the key's own caller. That is how a call from user 100 to user 2001
    // finds the key that calls 100 as 2001. No call gives no key.
    const P1StatusChannel rec = incoming(6101, 0, "sip:100@10.0.0.1", "sip:2001@10.0.0.2");
    TerminalChannel* call = m_manager->createIncomingChannel(rec);
    call->setSessionStatus(rec, {});
    QCOMPARE(m_manager->findButtonForIncomingCall(call, true), m_tel);
    QCOMPARE(m_manager->findButtonForIncomingCall(nullptr, true), nullptr);

    phoneBook.clear();
    generalSettings.DefaultAON = ownNumber;
}

void TestManagerSessions::keywordNumbers_data()
{
    // The number is read from the digits between the keyword and the underscore, wherever in the
    // text the keyword stands. A result of -1 covers both a missing keyword and a keyword without
    // digits, so the caller cannot tell these two apart.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("digits") << "sip:ALARM12_x@h" << 12;
    QTest::newRow("keyword without digits") << "sip:ALARM_x@h" << -1;
    QTest::newRow("no keyword") << "sip:x@h" << -1;
    QTest::newRow("in the middle") << "a;ALARM7_;b" << 7;
}

void TestManagerSessions::keywordNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(TerminalChannelManager::callKeywordNumber(text, "ALARM"), number);
}

void TestManagerSessions::referProgressOnButton()
{
    // The button shows the user part of the refer target; a failed refer started here plays 2.
    m_manager->setGuiReady(true);
    // Signal 2 gets the session 812 and a speaker to go to. Without both, a failed refer would
    // have nothing to mix and the check for a MUX of 812 could not succeed.
    speaker(800);
    player(2, 812);
    flush();
    // The signal is emitted by hand in place of real refer progress. The second emission below
    // differs only in its third argument: it takes the target's name off the button again and
    // starts signal 2.
    emit m_tel->referStatusChanged(QStringLiteral("sip:777@10.0.0.77"), true, false, false);
    QCOMPARE(m_tel->buttonDisplayName(), QString("777"));
    QVERIFY(m_log.contains("searchref: SRC cld=sip:100@10.0.0.1 clr=sip:2001@10.0.0.2 btn=Tower ref=sip:777@10.0.0.77"));
    emit m_tel->referStatusChanged(QStringLiteral("sip:777@10.0.0.77"), true, true, false);
    QCOMPARE(m_tel->buttonDisplayName(), QString());
    bool busy = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(flush()))
        busy = busy || mux.session == 812;
    QVERIFY(busy);
    // A refer towards the caller itself is refused locally with cause 28 and operator action 180.
    P1StatusChannel rec = incoming(5301, 601, "sip:555@10.0.0.5", "sip:999@10.0.0.2");
    inject(recordFrame(0, rec));
    TerminalChannel* call = m_manager->channelBySession(0, 5301);
    QVERIFY(call);
    flush();
    // The target is the caller with another port. It still counts as the caller itself, so no
    // refer goes out; the call is ended instead. Comparing the port here would send the caller
    // back to itself.
    m_manager->sendRefer(call, "sip:555@10.0.0.5:5070", false);
    const QList<QByteArray> frames = flush();
    QCOMPARE(decoded<P1DeactivateChannel>(frames).size(), 1);
    QCOMPARE(int(decoded<P1DeactivateChannel>(frames).first().releaseCause), 28);
    bool action180 = false;
    for (const P1StatisticFix& st : decoded<P1StatisticFix>(frames))
        action180 = action180 || st.flags == 180;
    QVERIFY(action180);
    for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
        QVERIFY(c.param != SP_REFER);
}

void TestManagerSessions::admission_data()
{
    // A row names the caller, the call's mode, one change to the manager's state and the expected
    // answer. saMode is the lowest bit of the activation's mode: 0 takes the call at once, 1 lets
    // it ring. sdCause is the cause of a refusal. The refer row expects neither of them, because
    // the call is passed on without being taken.
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("saMode");   // -1: no SA
    QTest::addColumn<int>("sdCause");  // -1: no SD
    QTest::addColumn<bool>("refer");

    const QByteArray plain = "sip:100@10.0.0.1";
    // An inspection from a registered position is taken at once even while the panel is not ready.
    // The same mode from a stranger is handled like an ordinary call in that state and refused
    // with 21, so mode 7 alone gives no right.
    QTest::newRow("inspection from a known position") << QByteArray(peerPosition) << 7 << "" << 0 << -1 << false;
    QTest::newRow("inspection, known, not ready") << QByteArray(peerPosition) << 7 << "notready" << 0 << -1 << false;
    QTest::newRow("inspection from a stranger") << plain << 7 << "notready" << -1 << 21 << false;
    QTest::newRow("not ready") << plain << 0 << "notready" << -1 << 21 << false;
    QTest::newRow("passive") << plain << 0 << "passive" << -1 << 27 << false;
    QTest::newRow("eavesdropper not allowed") << QByteArray("sip:EAVESDROP_100@10.0.0.1") << 0 << "noeavesdrop" << -1
                                              << 21 << false;
    QTest::newRow("eavesdropper allowed") << QByteArray("sip:EAVESDROP_100@10.0.0.1") << 0 << "" << 0 << -1 << false;
    // A call of ours to the eavesdropper itself is busy; the port is no part of the match.
    QTest::newRow("eavesdropper's target busy") << QByteArray("sip:EAVESDROP_100@10.0.0.1") << 0 << "targetbusy" << -1
                                                << 21 << false;
    QTest::newRow("eavesdropper's target busy, other port") << QByteArray("sip:EAVESDROP_100@10.0.0.1") << 0
                                                            << "targetbusyport" << -1 << 21 << false;
    QTest::newRow("call to another user, eavesdropper allowed") << QByteArray("sip:EAVESDROP_100@10.0.0.1") << 0
                                                                << "targetother" << 0 << -1 << false;
    QTest::newRow("call limit") << plain << 0 << "limit" << -1 << 41 << false;
    // Mode 8 is type 0 with priority 1, by the split that preemption() uses: 8 & 7 is 0 and (8 >>
    // 3) & 3 is 1. The ordinary call of the row before has 0 in both parts and is refused at the
    // limit with 41; this one rings.
    QTest::newRow("limit passes a priority") << plain << 8 << "limit" << 1 << -1 << false;
    QTest::newRow("refer set") << plain << 0 << "refer" << -1 << -1 << true;
    QTest::newRow("busy button") << plain << 0 << "busy" << -1 << 17 << false;
    QTest::newRow("ordinary call rings") << plain << 0 << "" << 1 << -1 << false;
    QTest::newRow("rings, press confirmation muted") << plain << 0 << "muted3" << 1 << -1 << false;
}

void TestManagerSessions::admission()
{
    QFETCH(QByteArray, caller);
    QFETCH(int, mode);
    QFETCH(QString, setup);
    QFETCH(int, saMode);
    QFETCH(int, sdCause);
    QFETCH(bool, refer);

    makePeerKnown();
    speaker(800);
    // Signal 13 is given its own player and assigned to the button, so the ring can be recognised
    // as session 801 in the MUX frames.
    player(13, 801);
    m_tel->incomingVoiceEvent = 13;
    // Readiness is taken back only now, because makePeerKnown() turns it on and cannot register
    // the position without it.
    if (setup == "notready")
        m_manager->setGuiReady(false);
    if (setup == "passive")
        m_p1->passiveStatus = 1;
    if (setup == "noeavesdrop")
        generalSettings.EavesdroppingAllowed = false;
    // Puts a call of ours in session and links it to the button. The eavesdropper is user 100: a
    // call to 100 refuses it, with or without a port, while a call to 101 on the same host does
    // not. The comparison is by user and host, so the host alone must not be enough.
    if (setup.startsWith("target")) {
        const QByteArray called = setup == "targetbusy"       ? "sip:100@10.0.0.1"
                                  : setup == "targetbusyport" ? "sip:100@10.0.0.1:5070"
                                                              : "sip:101@10.0.0.1";
        const P1StatusChannel rec = statusRecord(7700, 0, CS_UP, "sip:2001@10.0.0.2", called);
        TerminalChannel* call = m_manager->createIncomingChannel(rec);
        call->lastStatus = rec;
        call->setLogicState(ZURV::LogicS);
        m_tel->linkedRx << call;
    }
    // A limit of 0 is reached before the first call, so no other calls have to be set up.
    if (setup == "limit")
        generalSettings.MaxCalls = 0;
    if (setup == "refer")
        m_manager->referAddress = QStringLiteral("sip:900@10.0.0.9");
    // The state alone makes the button busy; no session stands behind it. That is enough for the
    // refusal with 17 and for the missed call counted below.
    if (setup == "busy")
        m_tel->setLogicState(ZURV::LogicS);
    // The press confirmation is signal 3. It is muted in the signal table, and NAC is switched off
    // so that the telephone buttons do not ask for it either.
    if (setup == "muted3") {
        CAcousticVoice confirmation;
        confirmation.eventId = 3;
        confirmation.muted = true;
        m_manager->acousticSignals = {confirmation};
        generalSettings.NAC = false;
    }
    QSignalSpy incomingCalls(m_manager, &TerminalChannelManager::incomingCall);

    inject(recordFrame(0, incoming(5001, 301, caller, "sip:2001@10.0.0.2", quint8(mode))));
    const QList<QByteArray> frames = flush();
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(frames);
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(frames);
    QList<P1ControlChannel> refers;
    for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
        if (c.param == SP_REFER)
            refers << c;

    QCOMPARE(sa.size(), saMode < 0 ? 0 : 1);
    if (saMode >= 0) {
        QCOMPARE(sa.first().session, 5001u);
        // Only the lowest bit is compared, since the activation's mode may carry further bits for
        // the call's class.
        QCOMPARE(int(sa.first().mode) & 1, saMode);
    }
    QCOMPARE(sd.size(), sdCause < 0 ? 0 : 1);
    if (sdCause >= 0) {
        QCOMPARE(sd.first().session, 5001u);
        QCOMPARE(int(sd.first().releaseCause), sdCause);
    }
    QCOMPARE(refers.size(), refer ? 1 : 0);
    if (refer) {
        QCOMPARE(refers.first().session, 5001u);
        QCOMPARE(refers.first().forwardAddr, QByteArray("sip:900@10.0.0.9"));
    }
    if (setup == "busy")
        QCOMPARE(m_tel->missedCallsCount(), 1);
    // This signal offers a call that no button takes to the main window. The calls in this table
    // belong to a button, are taken as listeners, are passed on or are refused, so it must stay
    // silent.
    QCOMPARE(incomingCalls.count(), 0);
    if (QTest::currentDataTag() == QByteArray("ordinary call rings") || setup == "muted3") {
        QVERIFY(m_tel->alerting());
        // The ring signal's player goes to the speaker.
        bool ringMixed = false;
        for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
            for (const P1MuxEntry& e : mux.entries)
                ringMixed = ringMixed || (mux.session == 801 && e.session == 800);
        QVERIFY(ringMixed);
        // Answering it takes the ring signal out and mixes the call with the devices; the
        // press confirmation sounds once the call is up.
        player(3, 803);
        // The activation that answers names the session that already rings and has mode 0. The
        // peer's Up below repeats its head.cid, which ties the status to this answer.
        m_manager->answerFirstAlertingCall();
        const QList<P1ActivateChannel> answer = decoded<P1ActivateChannel>(flush());
        QCOMPARE(answer.size(), 1);
        QCOMPARE(int(answer.first().mode), 0);
        P1StatusChannel up = incoming(5001, 301, caller, "sip:2001@10.0.0.2");
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        inject(recordFrame(answer.first().head.cid, up));
        QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
        QVERIFY(!m_tel->alerting());
        // A muted confirmation stays silent unless the telephone buttons ask for it.
        QCOMPARE(mixedInto(flush(), 803, 800), setup != "muted3");
        // Each step of the call's set-up is timed in the log, in this order; the devices mixed
        // show with the next status of the call.
        inject(recordFrame(0, up));
        // Cuts the step name out of each timing line: section() keeps the text up to the second
        // colon and mid(6) drops the leading "TIME: ", so a line that begins "TIME: IN->SaCmd:"
        // gives "IN->SaCmd". The measured times are left out, since they differ from run to run.
        QStringList steps;
        for (const QString& line : qAsConst(m_log))
            if (line.startsWith("TIME: "))
                steps << line.section(':', 0, 1).mid(6);
        QCOMPARE(steps, (QStringList{"IN", "IN->SaCmd", "SaCmd->Up", "Up->MuxCmd", "MuxCmd->Muxed"}));
    }
}

// An answered inspection goes to a loudspeaker of the position, never into the operator's headset.
void TestManagerSessions::inspectionHeardOnSpeakerOnly_data()
{
    // The rows differ in the device name: a speaker and a sound-card device may play the
    // inspection, a headset may not. In the headset row the call is still answered and goes into
    // session, but it is mixed to nobody there.
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<bool>("mixed");
    QTest::newRow("speaker") << QByteArray("Speaker_#2") << true;
    QTest::newRow("sound-card speaker") << QByteArray("alsa~audio-speaker~hw:1") << true;
    QTest::newRow("headset only") << QByteArray("Headset_#1") << false;
}

void TestManagerSessions::inspectionHeardOnSpeakerOnly()
{
    QFETCH(QByteArray, device);
    QFETCH(bool, mixed);
    makePeerKnown();
    // The fetched column is also named device and hides the rig's function, hence this->. A
    // sound-card name needs its kind set as well, because the helper is given just an id, a name
    // and a session.
    TerminalChannel* d = this->device(77, device, 877);
    if (device.contains("~audio-"))
        d->kind = CT_AUDIO;
    inject(recordFrame(0, incoming(5001, 301, peerPosition, "sip:2001@10.0.0.2", 7)));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    P1StatusChannel up = incoming(5001, 301, peerPosition, "sip:2001@10.0.0.2", 7);
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    inject(recordFrame(sa.first().head.cid, up));
    TerminalChannel* call = m_manager->channelBySession(0, 5001);
    QVERIFY(call && call->inspection);
    QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    bool heard = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(flush()))
        for (const P1MuxEntry& e : mux.entries)
            heard = heard || (mux.session == 5001 && e.session == 877);
    QCOMPARE(heard, mixed);
}

void TestManagerSessions::connectedCallDialer_data()
{
    // Three conditions meet: the button asks for the dialer, the call's caller does not carry the
    // intrusion-duplicate keyword, and the call was not started from a circular button. The last
    // three rows break one condition each.
    QTest::addColumn<bool>("needDialer");
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<bool>("fromCircular");
    QTest::addColumn<bool>("emitted");
    const QByteArray own = "sip:2001@10.0.0.2";
    QTest::newRow("button wants the dialer") << true << own << false << true;
    QTest::newRow("button does not") << false << own << false << false;
    QTest::newRow("intrusion duplicate") << true << QByteArray("sip:INTRUSIONDUP_2001@10.0.0.2") << false << false;
    QTest::newRow("called from a circular button") << true << own << true << false;
}

void TestManagerSessions::connectedCallDialer()
{
    QFETCH(bool, needDialer);
    QFETCH(QByteArray, caller);
    QFETCH(bool, fromCircular);
    QFETCH(bool, emitted);
    m_manager->setGuiReady(true);
    find<ZURVButton>("tel")->setDTMFNeedDialer(needDialer);
    // An overriding owner marks the call as started from another button, here tel2. It is cleared
    // again at the end of the test, so the channels are not taken down with this link between
    // them.
    if (fromCircular)
        m_tel->overridingOwner = m_tel2;
    // The spy is made before the call starts, because the signal comes with the change into
    // session and would be missed afterwards.
    QSignalSpy dialer(m_manager, &TerminalChannelManager::channelNeedDialer);
    m_manager->activateChannel(m_tel, 0, QString());
    const quint32 cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    inject(recordFrame(cid, statusRecord(7051, 11, CS_UP, caller, "sip:100@10.0.0.1")));
    QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
    QCOMPARE(dialer.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(dialer.first().first().value<TerminalChannel*>(), m_tel);
    m_tel->overridingOwner = nullptr;
}

void TestManagerSessions::interception_data()
{
    // Both rows try to take the same kind of queued call with a correct id. The host is the one
    // difference, so the result rests on whether the position is registered.
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("taken");
    QTest::newRow("from a known position") << QByteArray("10.0.0.7") << true;
    QTest::newRow("from a stranger") << QByteArray("10.0.0.66") << false;
}

// A peer's caller address with the list's separators stays one entry of the announced queue.
void TestManagerSessions::queueEntryOfAForgedCaller()
{
    // No button takes a call to user 999, so the manager offers it through this signal. Activating
    // it with mode 1 lets it ring and keeps it in the indirect queue, which is the main window's
    // part in the running program.
    connect(m_manager, &TerminalChannelManager::incomingCall, this,
            [this](TerminalChannel* call) { m_manager->activateChannel(call, 1, QString()); });
    inject(recordFrame(0, incoming(6011, 0x1a, "sip:5,5|00000000000000ff+x%41@10.0.0.5", "sip:999@10.0.0.2")));
    TerminalChannel* queued = m_manager->channelBySession(0, 6011);
    QVERIFY(queued && m_manager->indirectCalls.contains(queued));
    flush();
    m_manager->sendQueueInfo();
    const QStringList announced = messageTexts(flush());
    QCOMPARE(announced.size(), 1);
    // What remains after the prefix is one entry. A raw comma would split it into two entries and
    // a raw bar would look like the end of a message field, so neither may be left.
    const QString list = announced.first().mid(QStringLiteral(">QUEIN|").size());
    QCOMPARE(list.count(QLatin1Char(',')), 0);
    QCOMPARE(list.count(QLatin1Char('|')), 0);
    // The comma becomes %2C and the bar %7C. The percent sign itself becomes %25, so the caller's
    // %41 travels as %2541 and is not turned into the letter A at the far end. The plus inside the
    // user part stays as it is although plus also separates the parts of an entry, so splitting
    // must not simply cut at every plus.
    QVERIFY2(list.contains(QStringLiteral("+5%2C5%7C00000000000000ff+x%2541@10.0.0.5+")), qPrintable(list));
    // The receiver gets the caller's own address back, to call and match it.
    QCOMPARE(TerminalChannelManager::queueEntryParts(list).at(1),
             QStringLiteral("5,5|00000000000000ff+x%41@10.0.0.5"));
}

// A queue longer than a message to other positions carries goes with whole entries, in queue
// order, up to the message's room, and the calls left out are logged; it used to be cut in the
// middle of an entry, or not sent at all past the packet's size.
void TestManagerSessions::queueListFitsAMessage()
{
    connect(m_manager, &TerminalChannelManager::incomingCall, this,
            [this](TerminalChannel* call) { m_manager->activateChannel(call, 1, QString()); });
    // The entries are made large on purpose, so that 120 of them cannot fit. The user part has 120
    // digits and the call's index, and the name is mostly Cyrillic, where a letter takes two bytes
    // in UTF-8. The name also contains a comma, which the list has to replace.
    const QString user = QString(120, QLatin1Char('7'));
    const QString name = QStringLiteral("Диспетчер подхода & руление, сектор восток — резервный пункт %1");
    constexpr int calls = 120;
    for (int i = 0; i < calls; ++i)
        phoneBook << PhoneBookEntry{name.arg(i), QStringLiteral("%1%2@10.0.0.5").arg(user).arg(i)};
    for (int i = 0; i < calls; ++i)
        inject(recordFrame(0, incoming(7000 + i, 0x1a, QStringLiteral("sip:%1%2@10.0.0.5").arg(user).arg(i).toUtf8(),
                                       "sip:999@10.0.0.2")));
    QCOMPARE(m_manager->indirectCalls.size(), calls);
    flush();
    m_log.clear();
    m_manager->sendQueueInfo();
    const QList<P1MSGAddress> sent = decoded<P1MSGAddress>(flush());
    QCOMPARE(sent.size(), 1);
    const QString text = QString::fromUtf8(sent.first().text);
    QVERIFY(text.startsWith(QStringLiteral("QUEIN|")));
    // The size is measured by the protocol's own byte count. The length in characters would be too
    // small for Cyrillic names and would let a message through that does not fit.
    QVERIFY2(P1Protocol::PeerMessageBytes(text) <= P1Protocol::PeerMessageRoom, qPrintable(QString::number(text.size())));
    // mid(6) skips "QUEIN|". Splitting at the comma is right only because an entry has no comma of
    // its own: addresses have it encoded and names have it replaced by a space, as the check of
    // the name below shows.
    const QStringList entries = text.mid(6).split(QLatin1Char(','));
    // More than 10 entries show that the room is really used, fewer than 120 that the limit was
    // reached. Without the upper bound the test could pass with a list that was never shortened.
    QVERIFY(entries.size() > 10 && entries.size() < calls);
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList parts = TerminalChannelManager::queueEntryParts(entries.at(i));
        QCOMPARE(parts.size(), 3);
        // Entry i has to be call i. This proves that the list is an unbroken run from the oldest
        // call on, with no call skipped to make room for a smaller one behind it.
        QCOMPARE(parts.at(1), QStringLiteral("%1%2@10.0.0.5").arg(user).arg(i));
        QCOMPARE(parts.at(2), name.arg(i).replace(QLatin1Char(','), QLatin1Char(' ')));
    }
    QVERIFY2(m_log.contains(QStringLiteral("ERROR: QUEIN: %1 queued calls left out of the list, it would not fit a "
                                           "message to other positions").arg(calls - entries.size())),
             qPrintable(m_log.join('\n').right(400)));
    // The calls left out end: all the others go, nothing is logged.
    for (int i = entries.size(); i < calls; ++i)
        m_manager->channelBySession(0, 7000 + i)->setLogicState(ZURV::LogicNone);
    m_log.clear();
    m_manager->sendQueueInfo();
    const QList<P1MSGAddress> again = decoded<P1MSGAddress>(flush());
    QCOMPARE(again.size(), 1);
    const QStringList second = QString::fromUtf8(again.first().text).mid(6).split(QLatin1Char(','));
    QCOMPARE(second, entries);
    QVERIFY(!m_log.join('\n').contains(QStringLiteral("left out")));
    phoneBook.clear();
}

// A queued call whose entry alone is larger than a message carries is left out and logged each
// time the list goes; the calls behind it are still announced, in order.
void TestManagerSessions::queueEntryPastTheRoomLeavesTheOthers()
{
    connect(m_manager, &TerminalChannelManager::incomingCall, this,
            [this](TerminalChannel* call) { m_manager->activateChannel(call, 1, QString()); });
    // The user part alone is as long as the whole room of a message, so with the id, the host and
    // the separators its entry can never fit. It is queued first, where stopping at the first
    // entry that does not fit would announce nothing.
    const QByteArray huge = "sip:" + QByteArray(P1Protocol::PeerMessageRoom, '7') + "@10.0.0.5";
    inject(recordFrame(0, incoming(7100, 0x1a, huge, "sip:999@10.0.0.2")));
    inject(recordFrame(0, incoming(7101, 0x1a, "sip:101@10.0.0.5", "sip:999@10.0.0.2")));
    inject(recordFrame(0, incoming(7102, 0x1a, "sip:102@10.0.0.5", "sip:999@10.0.0.2")));
    QCOMPARE(m_manager->indirectCalls.size(), 3);
    // The second round shows that the oversized call stays queued and is reported again, and that
    // leaving it out the first time did not change the list for the others.
    for (int round = 0; round < 2; ++round) {
        flush();
        m_log.clear();
        m_manager->sendQueueInfo();
        const QList<P1MSGAddress> sent = decoded<P1MSGAddress>(flush());
        QCOMPARE(sent.size(), 1);
        const QStringList entries = QString::fromUtf8(sent.first().text).mid(6).split(QLatin1Char(','));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(TerminalChannelManager::queueEntryParts(entries.at(0)).at(1), QStringLiteral("101@10.0.0.5"));
        QCOMPARE(TerminalChannelManager::queueEntryParts(entries.at(1)).at(1), QStringLiteral("102@10.0.0.5"));
        QVERIFY2(m_log.contains(QStringLiteral("ERROR: QUEIN: 1 queued calls left out of the list, it would not fit "
                                               "a message to other positions")),
                 qPrintable(m_log.join('\n').right(400)));
    }
}

void TestManagerSessions::interception()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, taken);
    makePeerKnown();
    // A call for nobody on the panel waits in the indirect queue and is announced to all
    // positions; a name never carries the list's separators.
    phoneBook = {PhoneBookEntry{QStringLiteral("Tower, east+west|2"), QStringLiteral("555@10.0.0.5")}};
    // The main window lets a listed indirect call ring.
    connect(m_manager, &TerminalChannelManager::incomingCall, this,
            [this](TerminalChannel* call) { m_manager->activateChannel(call, 1, QString()); });
    inject(recordFrame(0, incoming(6001, 0x1a, "sip:555@10.0.0.5", "sip:999@10.0.0.2")));
    TerminalChannel* queued = m_manager->channelBySession(0, 6001);
    QVERIFY(queued && m_manager->indirectCalls.contains(queued));
    QVERIFY(queued->indirect);
    flush();
    m_manager->sendQueueInfo();
    // The name has gone into the message by now. The global phone book is cleared before the
    // checks, because a failing one returns at once and would leave the entry to later tests.
    phoneBook.clear();
    const QStringList announced = messageTexts(flush());
    QCOMPARE(announced.size(), 1);
    // The id is written as 16 hexadecimal digits. In the name the comma, the plus and the bar have
    // each become a space, so the comma followed by a space shows as two spaces: "Tower,
    // east+west|2" is announced as "Tower  east west 2".
    const QRegularExpression quein(QStringLiteral("^>QUEIN\\|([0-9a-f]{16})\\+555@10\\.0\\.0\\.5\\+Tower  east west 2$"));
    const QRegularExpressionMatch entry = quein.match(announced.first());
    QVERIFY2(entry.hasMatch(), qPrintable(announced.first()));
    // A radio-type session is no queued telephone call: the queue is announced empty, and again
    // with the call once it is a telephone call.
    const quint8 mode = queued->lastStatus.mode;
    queued->lastStatus.mode = 5;
    m_manager->sendQueueInfo();
    QCOMPARE(messageTexts(flush()), QStringList{QStringLiteral(">QUEIN|")});
    queued->lastStatus.mode = mode;
    m_manager->sendQueueInfo();
    QVERIFY(messageTexts(flush()).value(0).startsWith(QStringLiteral(">QUEIN|") + entry.captured(1) + QLatin1Char('+')));
    // Turning the id into a number and back drops its leading zeros. The intercept below therefore
    // also shows that the short form of an announced id finds the call.
    const QByteArray id = QByteArray::number(entry.captured(1).toULongLong(nullptr, 16), 16);

    // The keyword carries the id of the wanted call, and the part after the underscore is the user
    // of the position that wants it. On success the queued call is referred to that position's
    // address without the keyword, and the intercepting call itself is ended with 23, having done
    // its work.
    inject(recordFrame(0, incoming(6002, 302, "sip:INTERCEPT" + id + "_op@" + host, "sip:2001@10.0.0.2")));
    const QList<QByteArray> frames = flush();
    QList<P1ControlChannel> refers;
    for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
        if (c.param == SP_REFER)
            refers << c;
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(frames);
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 6002u);
    if (taken) {
        QCOMPARE(refers.size(), 1);
        QCOMPARE(refers.first().session, 6001u);
        QCOMPARE(refers.first().forwardAddr, "sip:op@" + host);
        QCOMPARE(int(sd.first().releaseCause), 23);
    } else {
        QVERIFY(refers.isEmpty());
        QCOMPARE(int(sd.first().releaseCause), 21);
        // A refused intercept must leave the queue as it was, so that the call can still be
        // answered or taken by a position that is known.
        QVERIFY(m_manager->indirectCalls.contains(queued));
    }
}

void TestManagerSessions::answeredCallStaysQueuedUntilItEnds()
{
    makePeerKnown();
    P1StatusChannel rec = incoming(7401, 303, "sip:100@10.0.0.1", "sip:2001@10.0.0.2");
    inject(recordFrame(0, rec));
    TerminalChannel* call = m_manager->channelBySession(0, 7401);
    QVERIFY(call && m_manager->indirectCalls.contains(call));
    // The id is kept while the call still waits, because another position could have read it from
    // an earlier announcement. The late intercept further down uses it.
    const quint64 id = m_manager->queueEntryId(call);
    flush();
    m_manager->activateChannel(call, 0, QString());
    const quint32 cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    rec.sigStatus = CS_UP;
    rec.mediaStatus = CS_UP;
    inject(recordFrame(cid, rec));
    QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    QVERIFY(call->answered);

    // Answered, it is no longer announced, yet still a queued call: a higher call may release it.
    QVERIFY(messageTexts(flush()).contains(QStringLiteral(">QUEIN|")));
    QVERIFY(m_manager->indirectCalls.contains(call));
    // With the last argument true the manager only tells whether a call could be released;
    // preemption() checks that nothing is sent in this form. The result 1 means that the answered
    // call of class 0 is lower than the asked type 1 and priority 1.
    QCOMPARE(int(m_manager->preemptIndirectCall(1, 1, true)), 1);

    // A late intercept of the answered call finds nothing to take.
    inject(recordFrame(0, incoming(7402, 302, "sip:INTERCEPT" + QByteArray::number(id, 16) + "_op@10.0.0.7",
                                   "sip:2001@10.0.0.2")));
    const QList<QByteArray> frames = flush();
    for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
        QVERIFY(c.param != SP_REFER);
    const QList<P1DeactivateChannel> refused = decoded<P1DeactivateChannel>(frames);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().session, 7402u);
    QCOMPARE(int(refused.first().releaseCause), 21);

    // Its session end takes it out of the queue.
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    inject(recordFrame(cid, rec));
    // The channel may already be gone here. The list is asked for the pointer's value only, so the
    // pointer must not be followed from this line on.
    QTRY_VERIFY(!m_manager->indirectCalls.contains(call));
    QCOMPARE(int(m_manager->preemptIndirectCall(1, 1, true)), 0);
}

void TestManagerSessions::outgoingCall()
{
    m_manager->setGuiReady(true);
    TerminalChannel* speakerDevice = speaker(800);
    player(1, 802);
    // The listener is the device that hears the call, the talker the one that speaks into it. Both
    // are the speaker here, so the mix expected after the answer has one known session, 800.
    m_tel->setVexaListener(int(speakerDevice->channelId));
    m_tel->setVexaTalker(int(speakerDevice->channelId));
    flush();
    m_manager->activateChannel(m_tel, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    const quint32 cid = sa.first().head.cid;

    // The far end rings: ring-back (signal 1) to the device.
    P1StatusChannel rec;
    // The session number is the peer's choice. The record is bound to the activation by the cid
    // passed to recordFrame(), and from then on the call is known as 7001.
    rec.session = 7001;
    rec.channel = 11;
    rec.caller = "sip:2001@10.0.0.2";
    rec.called = "sip:100@10.0.0.1";
    rec.sigStatus = CS_OUTGOING_FREE;
    rec.mediaStatus = CS_NONE;
    inject(recordFrame(cid, rec));
    QList<QByteArray> frames = flush();
    bool ringBack = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        for (const P1MuxEntry& e : mux.entries)
            ringBack = ringBack || (mux.session == 802 && e.session == 800);
    QVERIFY(ringBack);

    // Answered: logic state 3, the call mixed with the devices, the button's digits sent.
    rec.sigStatus = CS_UP;
    rec.mediaStatus = CS_UP;
    inject(recordFrame(cid, rec));
    QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
    frames = flush();
    bool callMixed = false;
    bool ringBackOut = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames)) {
        for (const P1MuxEntry& e : mux.entries)
            callMixed = callMixed || (mux.session == 7001 && e.session == 800);
        // A MUX of the player with no entries sets its mix to nobody, which is how the ring-back
        // stops. Without this check the signal could go on under the conversation unnoticed.
        ringBackOut = ringBackOut || (mux.session == 802 && mux.entries.isEmpty());
    }
    QVERIFY(callMixed);
    QVERIFY(ringBackOut);
    QList<int> digits;
    for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
        if (c.param == SP_DTMF_TRANSLATE)
            digits << c.dtmfCode;
    // The button's text 4# has to arrive as two codes in this order, 4 for the digit and 15 for
    // the hash sign. They are due once the call is up, so they are looked for in the frames that
    // follow the answer.
    QCOMPARE(digits, (QList<int>{4, 15}));
}

void TestManagerSessions::ringBackOnLiftedHandset()
{
    m_manager->setGuiReady(true);
    speaker(800);
    TerminalChannel* handset = device(30, "Handset_#1", 830);
    // The second argument of devicePlaceInfo() reports the handset as lifted. Without it the
    // handset would be just one more device in session, and the ring-back would have no reason to
    // leave the default speaker.
    handset->setSessionInfo(P1Records::devicePlaceInfo(830, true), false, 0);
    player(1, 802);
    flush();
    m_manager->activateChannel(m_tel, 0, QString());
    const quint32 cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    P1StatusChannel rec = statusRecord(7011, 11, CS_OUTGOING_FREE);
    rec.mediaStatus = CS_NONE;
    inject(recordFrame(cid, rec));
    QSet<quint32> heard;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(flush()))
        if (mux.session == 802)
            for (const P1MuxEntry& e : mux.entries)
                heard << e.session;
    // The set has to hold the handset's session and nothing else. A check that 830 is among the
    // listeners would also pass if the speaker rang along.
    QCOMPARE(heard, QSet<quint32>{830});
}

// A call follows its devices only while it is in session: a new talker is mixed into it and the
// old one taken out, a new listener hears it and the old one no longer; before the session a
// reassignment mixes nothing.
void TestManagerSessions::deviceReassignmentMovesTheMix()
{
    m_manager->setGuiReady(true);
    TerminalChannel* speakerDevice = speaker(800);
    TerminalChannel* headset = device(31, "Headset_#2", 831);
    // Unlike mixedInto(), this asks for one exact operation, since the test has to tell adding (1)
    // from taking out (2). The order of source and listener is the same.
    const auto mixes = [](const QList<QByteArray>& frames, quint32 source, quint32 listener, int operation) {
        for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
            if (mux.session == source && mux.operation == operation)
                for (const P1MuxEntry& e : mux.entries)
                    if (e.session == listener)
                        return true;
        return false;
    };
    m_tel->setVexaListener(int(headset->channelId));
    m_tel->setVexaTalker(int(headset->channelId));
    flush();
    m_tel->setVexaListener(int(speakerDevice->channelId));
    m_tel->setVexaTalker(int(speakerDevice->channelId));
    // Changing the devices of an idle button alters only what the next call will use. There is no
    // session yet that a MUX could name.
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());

    m_manager->activateChannel(m_tel, 0, QString());
    const quint32 cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    P1StatusChannel rec = statusRecord(7021, 11, CS_UP);
    rec.mediaStatus = CS_UP;
    inject(recordFrame(cid, rec));
    QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
    QVERIFY(mixedInto(flush(), 7021, 800));

    m_tel->setVexaTalker(int(headset->channelId));
    QList<QByteArray> frames = flush();
    // A talker is a source, so its device stands as the MUX session and the call as the entry. The
    // old device is taken out with 2 and the new one added with 1; without the first frame both
    // would speak into the call.
    QVERIFY(mixes(frames, 800, 7021, 2));
    QVERIFY(mixes(frames, 831, 7021, 1));

    m_tel->setVexaListener(int(headset->channelId));
    frames = flush();
    QVERIFY(mixedInto(frames, 7021, 831));
    // For a listener the call is the source. mixedInto() passes over removals, so a frame that
    // takes 800 out is allowed here; one that still lists it as a listener is not.
    QVERIFY(!mixedInto(frames, 7021, 800));
}

void TestManagerSessions::endCauses_data()
{
    // signal is the event to be played, 0 for none, and nextEntry tells whether the call goes on
    // to the next address of the button. Busy and overload do both, with signals 2 and 7; a normal
    // end with 16 does neither and leaves the button idle.
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("nextEntry");
    QTest::newRow("busy") << 17 << 2 << true;
    QTest::newRow("overload") << 41 << 7 << true;
    QTest::newRow("normal clearing") << 16 << 0 << false;
}

void TestManagerSessions::endCauses()
{
    QFETCH(int, cause);
    QFETCH(int, signal);
    QFETCH(bool, nextEntry);
    m_manager->setGuiReady(true);
    speaker(800);
    // The session follows from the event: signal 2 plays in 812 and signal 7 in 817. The check
    // below adds the expected signal to 810 in the same way.
    for (int event : {2, 7})
        player(event, 810 + uint(event));
    flush();
    m_manager->activateChannel(m_tel, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().called, QByteArray("sip:100@10.0.0.1"));
    P1StatusChannel rec;
    rec.session = 7101;
    rec.channel = 11;
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = quint8(cause);
    inject(recordFrame(sa.first().head.cid, rec));
    const QList<QByteArray> frames = flush();
    bool played = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        played = played || mux.session == 810u + uint(signal);
    QCOMPARE(played, signal != 0);
    // After a failure the next entry of the called list is tried.
    const QList<P1ActivateChannel> again = decoded<P1ActivateChannel>(frames);
    // The button calls 100 first. After a failure the manager starts the call to 101 by itself, in
    // the same step that handles the end of the first one, so the new activation is among the same
    // frames.
    QCOMPARE(again.size(), nextEntry ? 1 : 0);
    if (nextEntry)
        QCOMPARE(again.first().called, QByteArray("sip:101@10.0.0.1"));
    else
        QCOMPARE(m_tel->logicState(), ZURV::LogicNone);
}

void TestManagerSessions::addressStatusQueue()
{
    // Not ready: newest per address, whatever the written form; messages all stay.
    m_manager->P1AddressStatus(0, addressRecord("sip:200@10.0.0.3", AS_OUTGOING_CALL));
    m_manager->P1AddressStatus(0, addressRecord("200@10.0.0.3:5060", AS_BLOCKED));
    m_manager->P1AddressStatus(0, addressRecord("sip:x@10.0.0.9", AS_INCOMING_MSG, "QUEIN|"));
    m_manager->P1AddressStatus(0, addressRecord("sip:x@10.0.0.9", AS_INCOMING_MSG, "QUEIN|"));
    // Four records leave three. The two for user 200 merge, since one is the other without scheme
    // and with the default port, and the later Blocked replaces the earlier status in its place.
    // The two messages are identical, yet both stay, because a message is an event and not a
    // state.
    QCOMPARE(m_manager->pendingAddressStatuses.size(), 3);
    QCOMPARE(int(m_manager->pendingAddressStatuses.first().status), int(AS_BLOCKED));
    // Queued statuses change nothing on the buttons yet: the key still shows Ready and turns to
    // Blocked only with setGuiReady() below.
    QCOMPARE(m_tel2->calledStatus(0), P1Protocol::P1AddressStatus(AS_READY));

    m_manager->setGuiReady(true);
    QVERIFY(m_manager->pendingAddressStatuses.isEmpty());
    QCOMPARE(m_tel2->calledStatus(0), P1Protocol::P1AddressStatus(AS_BLOCKED));
    QVERIFY(m_log.contains("P1AddressStatus: processing 3 pending ..."));
    QVERIFY(m_log.contains("P1AddressStatus: queue cleared"));
    const QStringList texts = messageTexts(flush());
    QVERIFY2(texts.contains(">RXPRVNT|") && texts.contains(">RETRST|"), qPrintable(texts.join(' ')));

    // A drain re-entered from the event loop it runs does nothing.
    m_manager->addressStatusDraining = true;
    m_manager->P1AddressStatus(0, addressRecord("sip:200@10.0.0.3", AS_READY));
    QCOMPARE(m_manager->pendingAddressStatuses.size(), 1);
    m_manager->addressStatusDraining = false;
    m_manager->processPendingAddressStatuses();
    QCOMPARE(m_tel2->calledStatus(0), P1Protocol::P1AddressStatus(AS_READY));
    QVERIFY(m_manager->pendingAddressStatuses.isEmpty());
}

void TestManagerSessions::addressStatusCacheForgetsChannels()
{
    m_manager->setGuiReady(true);
    m_manager->P1AddressStatus(0, addressRecord("sip:200@10.0.0.3", AS_OUTGOING_CALL));
    QCOMPARE(m_manager->addressStatusCache.size(), 1);
    // The cache remembers which channel an address belongs to. If the entry outlived the channel,
    // the next status for this address would be given to a deleted object.
    m_manager->deleteChannel(m_tel2);
    QVERIFY(m_manager->addressStatusCache.isEmpty());
    m_manager->P1AddressStatus(0, addressRecord("sip:100@10.0.0.1", AS_OUTGOING_CALL));
    QVERIFY(!m_manager->addressStatusCache.isEmpty());
    // init() has to empty the cache too, even though no single channel was deleted before it.
    m_manager->init(false);
    QVERIFY(m_manager->addressStatusCache.isEmpty());
}

void TestManagerSessions::lineResourceStatus()
{
    // Two lines of one board gateway; a button calls a partner and then the first line.
    ResourceDirectory directory;
    // Both lines share one host and differ in the fields 2:1 and 2:2. The status records below
    // name the host as address and the line as BOARD-2-1 or BOARD-2-2, so the address alone cannot
    // tell the lines apart.
    QCOMPARE(directory.load(QStringLiteral("fxo1|5|10.0.0.50|3|2:1|fxo|901|7,fxo2|5|10.0.0.50|3|2:2|fxo|902|8")), 2);
    ResourceDirectory* saved = resourceDirectory;
    resourceDirectory = &directory;
    auto* widget = new ZURVButton(m_panel);
    widget->setProperty("channelID", 51u);
    // The second entry is a resource name and not an address. A status for the gateway can reach
    // this button only by way of the directory, which leads from host, board and line to fxo1.
    widget->setProperty("called", QStringLiteral("sip:300@10.0.0.1,fxo1"));
    TerminalChannel* line = m_manager->createButtonChannel(widget);
    m_manager->setGuiReady(true);

    // Entries of a called list count from 1.
    m_manager->P1AddressStatus(0, addressRecord("sip:10.0.0.50", AS_BLOCKED, {}, "BOARD-2-1"));
    QCOMPARE(line->calledStatus(2), P1Protocol::P1AddressStatus(AS_BLOCKED));
    QCOMPARE(line->calledStatus(1), P1Protocol::P1AddressStatus(AS_READY));
    // The other line is known but no button calls it: consumed all the same; another gateway too.
    m_manager->P1AddressStatus(0, addressRecord("sip:10.0.0.50", AS_BLOCKED, {}, "BOARD-2-2"));
    m_manager->P1AddressStatus(0, addressRecord("sip:10.0.0.51", AS_BLOCKED, {}, "TRUNK-2-1"));
    QVERIFY(m_manager->pendingAddressStatuses.isEmpty());
    QCOMPARE(line->calledStatus(2), P1Protocol::P1AddressStatus(AS_BLOCKED));
    // Back to ready, now through the remembered channel.
    m_manager->P1AddressStatus(0, addressRecord("sip:10.0.0.50", AS_READY, {}, "BOARD-2-1"));
    QCOMPARE(line->calledStatus(2), P1Protocol::P1AddressStatus(AS_READY));
    // The log line proves the path taken. The first status had to search for the button, while
    // this one came from the cache with the channel and the entry number 2; the resulting state
    // would be the same either way.
    QVERIFY(m_log.contains(QStringLiteral("P1AddressStatus: cached ch='%1' subch=2").arg(line->title(true, true))));
    resourceDirectory = saved;

    // A radio's record names the address with "sip:" and port; a button may call it without.
    auto* radioLine = new ZURVButton(m_panel);
    radioLine->setProperty("channelID", 52u);
    radioLine->setProperty("called", QStringLiteral("400@10.0.0.4"));
    TerminalChannel* bare = m_manager->createButtonChannel(radioLine);
    // Blocked comes first, then Ready. In the other order the check for Ready would pass on an
    // untouched button, which starts as Ready.
    for (const quint8 status : {quint8(AS_BLOCKED), quint8(AS_READY)}) {
        m_manager->P1AddressStatus(0, addressRecord("sip:400@10.0.0.4:5060", status, {}, "RADIO-7"));
        // The entry is looked up as the button writes it, without scheme and port, while the
        // record carries both. The true argument makes the lookup accept such a difference in
        // form.
        QCOMPARE(int(bare->calledStatus(bare->calledIndexOf(QStringLiteral("400@10.0.0.4"), true))), int(status));
    }
}

void TestManagerSessions::systemMessages()
{
    m_manager->setGuiReady(true);
    flush();
    QSignalSpy texts(m_manager, &TerminalChannelManager::incomingTextMessage);
    QSignalSpy transfers(m_manager, &TerminalChannelManager::incomingRadioTransfer);

    // No free radio: the request is answered at once with "-".
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "RATRCMD|t-1,12;13")));
    QTRY_COMPARE(texts.count(), 1);
    // The answer repeats the request's id and channel list and adds "-", so the asking position
    // can match it. No transfer is offered to the operator, which is what the second spy watches.
    QCOMPARE(messageTexts(flush()), QStringList{"sip:op@10.0.0.7>RATRMSG|t-1,12;13,-"});
    QCOMPARE(transfers.count(), 0);

    // A receive-prevent list from another position counts, an own one is ignored.
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "RXPRVNT|12,x,0,13")));
    // From "12,x,0,13" the list 12 and 13 remains: a part that is no number is dropped, and so is
    // 0. The order of the others is kept.
    QTRY_COMPARE(m_manager->channelStats->addressChannels.value("sip:op@10.0.0.7"), (QVector<quint32>{12, 13}));
    inject(recordFrame(0, addressRecord("sip:2001@10.0.0.2", AS_INCOMING_MSG, "RXPRVNT|14")));
    // Waiting for the third text first is what gives the next check its meaning. Without it the
    // own address could be missing simply because the message had not been handled yet.
    QTRY_COMPARE(texts.count(), 3);
    QVERIFY(!m_manager->channelStats->addressChannels.contains("sip:2001@10.0.0.2"));
    // An empty list removes the position's entry altogether instead of storing an empty one, so
    // contains() tells whether a position prevents anything.
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "RXPRVNT|")));
    QTRY_VERIFY(!m_manager->channelStats->addressChannels.contains("sip:op@10.0.0.7"));

    // Reserve status of a partner is answered with the own one.
    m_reserve->setReserveInfo(3, QStringLiteral("1|h1|sip:2001@10.0.0.2,1|h2|op@10.0.0.7"));
    m_p1->passiveStatus = 0;
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "RESERVST|3,1,1,0")));
    QTRY_COMPARE(m_reserve->statuses.size(), 1);
    QCOMPARE(m_reserve->statuses.first().address, QString("op@10.0.0.7:5060"));
    QCOMPARE(m_reserve->statuses.first().status, int(Passive));
    const QStringList answer = messageTexts(flush());
    QCOMPARE(answer.size(), 1);
    QVERIFY2(answer.first().startsWith("sip:op@10.0.0.7>RESERVST|3,-1,0,"), qPrintable(answer.first()));
}

void TestManagerSessions::referIdCycles()
{
    m_manager->setGuiReady(true);
    // The text holds the name and the address separated by a bar, and the address gets its scheme
    // added. Setting it sends a REFERID with a new id to the target at once, which starts the
    // search for a forwarding cycle.
    m_manager->setReferState(QStringLiteral("Desk|900@10.0.0.9"));
    QCOMPARE(m_manager->referAddress, QString("sip:900@10.0.0.9"));
    QCOMPARE(m_manager->referName, QString("Desk"));
    const QStringList sent = messageTexts(flush());
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().startsWith("sip:900@10.0.0.9>REFERID|"));
    const QString own = m_manager->referMsgId;
    QVERIFY(!own.isEmpty());

    // Another position's id is passed on once; the same id coming round again is dropped.
    inject(recordFrame(0, addressRecord("sip:a@10.0.0.20", AS_INCOMING_MSG, "REFERID|foreign")));
    QCOMPARE(messageTexts(flush()), QStringList{"sip:900@10.0.0.9>REFERID|foreign"});
    inject(recordFrame(0, addressRecord("sip:b@10.0.0.21", AS_INCOMING_MSG, "REFERID|foreign")));
    // The sender is another position than the first time, so the id itself must be remembered.
    // Passing it on again would let it run round a cycle of positions without end.
    QVERIFY(m_log.contains("REFER: id foreign already forwarded, dropped"));
    QVERIFY(messageTexts(flush()).isEmpty());

    // The own id back: a cycle; the refer is cancelled.
    QSignalSpy cancel(m_manager, &TerminalChannelManager::referCancelRequired);
    inject(recordFrame(0, addressRecord("sip:c@10.0.0.22", AS_INCOMING_MSG, ("REFERID|" + own).toUtf8())));
    QTRY_COMPARE(cancel.count(), 1);
    // The own id is forgotten along with the cancelled refer, so it no longer stands for a target
    // that is not used any more.
    QVERIFY(m_manager->referMsgId.isEmpty());
}

void TestManagerSessions::operatorArrival()
{
    m_manager->setGuiReady(true);
    // The arriving position is a member of this reserve group. That is why a RESERVST follows the
    // two lists on its first record.
    m_reserve->setReserveInfo(3, QStringLiteral("1|h1|sip:2001@10.0.0.2,1|h2|op@10.0.0.7"));
    flush();
    // First record of a position: RXPRVNT, RETRST and RESERVST to it.
    inject(recordFrame(0, addressRecord(peerPosition, AS_READY, {}, "operator")));
    QStringList texts = messageTexts(flush());
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts.at(0), QString("sip:op@10.0.0.7>RXPRVNT|"));
    QCOMPARE(texts.at(1), QString("sip:op@10.0.0.7>RETRST|"));
    QVERIFY(texts.at(2).startsWith("sip:op@10.0.0.7>RESERVST|"));
    // Ready to OutgoingCall: nothing; Blocked and back: the two lists only.
    inject(recordFrame(0, addressRecord(peerPosition, AS_OUTGOING_CALL, {}, "operator")));
    // Ready and OutgoingCall both mean that the position is there, so the lists need not be sent
    // again. Blocked interrupts that, and the return to Ready brings them once more, this time
    // without RESERVST.
    QVERIFY(messageTexts(flush()).isEmpty());
    inject(recordFrame(0, addressRecord(peerPosition, AS_BLOCKED, {}, "operator")));
    inject(recordFrame(0, addressRecord(peerPosition, AS_READY, {}, "operator")));
    texts = messageTexts(flush());
    QCOMPARE(texts, (QStringList{"sip:op@10.0.0.7>RXPRVNT|", "sip:op@10.0.0.7>RETRST|"}));
}

void TestManagerSessions::operatorStatusPing()
{
    m_roles = QStringList{"Ctl", "Dir"};
    currentRoleName = QStringLiteral("Ctl");
    m_manager->setGuiReady(true);
    flush();
    // The status goes out on a timer without any call from the test, so the test waits for the
    // frame. The last ping of the batch is the one compared, because earlier ones may come from
    // before the role was set.
    QVERIFY(m_peer->WaitFor(P1_PING, 1500) >= 0);
    QList<P1Ping> pings = decoded<P1Ping>(flush());
    QVERIFY(!pings.isEmpty());
    QCOMPARE(QString::fromUtf8(pings.last().oper), QString("<rlt>Ctl</rlt><rlst>Ctl|Dir</rlst>"));

    // A call in progress: within a second the activity goes out.
    m_tel->setLogicState(ZURV::LogicS);
    QVERIFY(m_peer->WaitFor(P1_PING, 1500) >= 0);
    pings = decoded<P1Ping>(flush());
    QVERIFY(!pings.isEmpty());
    const QString text = QString::fromUtf8(pings.last().oper);
    // The activity stands in front of the role tags and ends with the button's text. What comes
    // between, such as a time, is left open, so just the beginning, the name and the end are
    // checked.
    QVERIFY2(text.startsWith("<osact>") && text.contains(" Tower</osact>") && text.endsWith("</rlst>"),
             qPrintable(text));

    // A change of letter case only sends nothing.
    currentRoleName = QStringLiteral("CTL");
    // The status is sent by a direct call, so the test need not wait for the timer and then guess
    // whether silence means unchanged or late.
    m_manager->sendOperatorStatus();
    QVERIFY(decoded<P1Ping>(flush()).isEmpty());
    currentRoleName.clear();
}

void TestManagerSessions::answerTimeoutOnMonotonicClock()
{
    generalSettings.AnswerTimeout = 1000;
    m_manager->setGuiReady(true);
    speaker(800);
    player(8, 818);
    flush();
    m_manager->activateChannel(m_tel, 0, QString());
    m_manager->activateChannel(m_tel2, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2);
    for (int i = 0; i < 2; ++i) {
        P1StatusChannel rec;
        rec.session = 7201 + quint32(i);
        rec.channel = sa.at(i).channel;
        rec.sigStatus = CS_OUTGOING;
        rec.mediaStatus = CS_NONE;
        inject(recordFrame(sa.at(i).head.cid, rec));
    }
    // Both start stamps must be there before the test changes them; a status handled later would
    // write them anew and undo the change.
    QTRY_VERIFY(m_tel->sessionStartMono > 0 && m_tel2->sessionStartMono > 0);
    // The wall clock steps far ahead for the second call: the time-out does not care.
    m_tel2->sessionStartMs -= 3600 * 1000;
    m_tel2->sessionStartMono = monotonicNowMs() + 60000;
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("outgoing calls timed out: 1 (1 secs timeout)"), TestSupport::ScaledMs(4000));
    const QList<QByteArray> frames = flush();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(frames);
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 7201u);
    QCOMPARE(int(sd.first().releaseCause), 19);
    bool signal8 = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        signal8 = signal8 || mux.session == 818;
    QVERIFY(signal8);
    QCOMPARE(m_tel2->logicState(), ZURV::LogicWSA);
}

void TestManagerSessions::referStateSurvivesRestart()
{
    m_manager->setGuiReady(true);
    // The button joins the group before the refer is set, so it is saved with it. In the file its
    // key is the button's id, tel1, and its value the address that the button calls.
    m_manager->referGroup << m_tel;
    m_manager->setReferState(QStringLiteral("Desk|900@10.0.0.9"));
    flush();
    {
        // The reader lives in its own scope, so it is gone before the manager is replaced and the
        // file is read again.
        QSettings file(referStateFilePath, QSettings::IniFormat);
        QCOMPARE(file.value("Refer/Name").toString(), QString("Desk"));
        QCOMPARE(file.value("Refer/To").toString(), QString("sip:900@10.0.0.9"));
        QCOMPARE(file.value("Refer/Mode").toInt(), 1);
        QCOMPARE(file.value("ReferGroup/tel1").toString(), QString("sip:100@10.0.0.1"));
    }
    // A restart: a new manager reads the file when the panel is ready and announces again.
    delete m_manager;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_manager = new TerminalChannelManager(m_p1, nullptr, &m_roles, nullptr);
    m_tel = m_manager->createButtonChannel(m_panel->findChild<ZURVButton*>("tel"));
    flush();
    // Statuses queued during the start are applied before the refer state is read back: a
    // forwarding-cycle id that came meanwhile is not passed on to a target not yet restored.
    m_manager->P1AddressStatus(0, addressRecord("sip:2002@10.0.0.7", AS_INCOMING_MSG, "REFERID|early"));
    m_manager->setGuiReady(true);
    QCOMPARE(m_manager->referAddress, QString("sip:900@10.0.0.9"));
    QCOMPARE(m_manager->referName, QString("Desk"));
    QCOMPARE(m_manager->referGroup, QList<TerminalChannel*>{m_tel});
    const QStringList sent = messageTexts(flush());
    // One message and no more: had the early id been passed on to the restored target, there would
    // be a second REFERID. The id in this message is a new one, created by the announcement after
    // the restart.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().startsWith("sip:900@10.0.0.9>REFERID|"));
    QCOMPARE(sent.first().mid(sent.first().indexOf('|') + 1), m_manager->referMsgId);

    // Clearing stops the cycle check and writes empty keys.
    m_manager->setReferChannel(nullptr);
    QVERIFY(m_manager->referMsgId.isEmpty());
    QSettings file(referStateFilePath, QSettings::IniFormat);
    QCOMPARE(file.value("Refer/To").toString(), QString());
}

void TestManagerSessions::callEndStatistics_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("flags");
    // The flags tell the kind of call: 0 for one that was never answered, 2 for an answered
    // incoming call, and 6, which is 2 with 4 added, when that call came through the indirect
    // queue.
    QTest::newRow("unanswered outgoing") << "outgoing" << 0;
    QTest::newRow("answered incoming") << "incoming" << 2;
    QTest::newRow("answered indirect") << "indirect" << 6;
}

void TestManagerSessions::callEndStatistics()
{
    QFETCH(QString, kind);
    QFETCH(int, flags);
    m_manager->setGuiReady(true);
    P1StatusChannel rec;
    uint cid = 0;
    TerminalChannel* call = nullptr;
    if (kind == "outgoing") {
        m_manager->activateChannel(m_tel, 0, QString());
        cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
        rec.session = 7301;
        rec.channel = 11;
        rec.caller = "sip:2001@10.0.0.2";
        rec.called = "sip:100@10.0.0.1";
        rec.sigStatus = CS_OUTGOING;
        inject(recordFrame(cid, rec));
        call = m_tel;
    } else {
        // The kinds differ only in the called address. User 2001 is the own position, so the call
        // finds the button; user 999 belongs to no key, and the call becomes an indirect one. The
        // caller is the same, which keeps the address check at the end common to the rows.
        rec = incoming(7301, 303, "sip:100@10.0.0.1", kind == "incoming" ? "sip:2001@10.0.0.2" : "sip:999@10.0.0.2");
        inject(recordFrame(0, rec));
        call = m_manager->channelBySession(0, 7301);
        QVERIFY(call);
        QCOMPARE(call->indirect, kind == "indirect");
        flush();
        m_manager->activateChannel(call, 0, QString());
        cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
        rec.sigStatus = CS_UP;
        rec.mediaStatus = CS_UP;
        inject(recordFrame(cid, rec));
        QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    }
    // Both stamps are read while the call still runs, since the end of the session may reset them
    // or delete the channel.
    const qint64 sessionStart = call->sessionStartMs;
    const qint64 callStart = call->callStartedMs;
    QSignalSpy ended(m_manager, &TerminalChannelManager::channelCallEnded);
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    inject(recordFrame(cid, rec));
    QTRY_COMPARE(ended.count(), 1);
    const QList<P1StatisticFix> stats = decoded<P1StatisticFix>(flush());
    QCOMPARE(stats.size(), 1);
    const P1StatisticFix& s = stats.first();
    QCOMPARE(int(s.flags), flags);
    QCOMPARE(s.chan_id, kind == "outgoing" ? 11u : 303u);
    if (kind == "outgoing") {
        // An unanswered call has no duration, so the field carries the reason instead: the largest
        // signed 32-bit number minus the cause. With cause 16 that is 2147483631, far above any
        // real duration. Its start is that of the session, because the call itself never began.
        QCOMPARE(s.dur, 2147483647u - 16u);
        QCOMPARE(qint64(s.start), sessionStart);
    } else {
        QCOMPARE(qint64(s.start), callStart);
        QVERIFY(s.dur < 60000);
    }
    const QString address = QString::fromUtf8(s.called);
    QVERIFY2(!address.contains("sip:") && address.contains("100@10.0.0.1"), qPrintable(address));
    // The record names the button that carried the call. An indirect call belongs to none, so the
    // field stays empty instead of naming a button that merely calls the same address.
    QCOMPARE(s.button, kind == "indirect" ? QByteArray() : QByteArray("Tower"));
}

void TestManagerSessions::panelOrderIsStrict()
{
    // Left-and-lower pairs are what the plain rule leaves open; the order must still be a
    // strict weak ordering for std::sort.
    QList<QWidget*> widgets;
    QList<TerminalChannel*> list;
    // The six points cover pairs on one column, pairs on one row, and pairs where the left point
    // lies lower, such as 0,50 and 10,0. They stand in mixed order, so the sort has something to
    // do.
    const QList<QPoint> points{{0, 50}, {10, 0}, {0, 0}, {10, 50}, {5, 100}, {5, 20}};
    for (const QPoint& p : points) {
        auto* w = new QWidget(m_panel);
        w->move(p);
        widgets << w;
        list << new TerminalChannel(w, 0, CT_SIP, nullptr, 0);
    }
    const auto less = &TerminalChannelManager::panelPositionLess;
    // Tests the conditions on every pair and triple of the six channels: none comes before itself,
    // no two come before each other, and the order carries over from a and b, b and c to a and c.
    // std::sort has undefined behaviour with a comparison that breaks these, so a wrong order
    // could crash instead of just looking odd.
    for (TerminalChannel* a : list) {
        QVERIFY(!less(a, a));
        for (TerminalChannel* b : list) {
            QVERIFY(!(less(a, b) && less(b, a)));
            const QPoint pa = qobject_cast<QWidget*>(a->widget)->pos();
            const QPoint pb = qobject_cast<QWidget*>(b->widget)->pos();
            // Where the rule decides, the order agrees.
            if ((pa.x() == pb.x() && pa.y() < pb.y()) || (pa.x() < pb.x() && pa.y() <= pb.y()))
                QVERIFY(less(a, b));
            for (TerminalChannel* c : list)
                if (less(a, b) && less(b, c))
                    QVERIFY(less(a, c));
        }
    }
    std::sort(list.begin(), list.end(), less);
    QStringList order;
    for (TerminalChannel* c : list)
        order << QStringLiteral("%1,%2").arg(qobject_cast<QWidget*>(c->widget)->x()).arg(qobject_cast<QWidget*>(c->widget)->y());
    // The open pairs are decided by the column: smaller x first, then smaller y. So 0,50 comes
    // before 10,0 although it lies lower.
    QCOMPARE(order.join(' '), QString("0,0 0,50 5,20 5,100 10,0 10,50"));
    // The channels were made without a manager, so the test has to delete them. The widgets are
    // children of the panel and go with it.
    qDeleteAll(list);
}

void TestManagerSessions::outgoingAlarmCalls()
{
    m_manager->setGuiReady(true);
    flush();
    // The alarm button (its channel keys the list of calls) starts one call per path, as the
    // main window does: create, activate, report created.
    TerminalChannel* button = m_tel2;
    QList<TerminalChannel*> calls;
    for (const QString& path : {QStringLiteral("sip:p1@10.0.0.31"), QStringLiteral("sip:p2@10.0.0.32")}) {
        // The first argument becomes the channel of the call, 90 and 91 here, because calls.size()
        // grows with the loop. The answer from the peer below uses 90 for the first path.
        TerminalChannel* call = m_manager->createAlarmCallChannel(90 + uint(calls.size()), path, 5, 0, 60000, 30000,
                                                                  QStringLiteral("alarm5"), 1, 0, QString(), 1);
        m_manager->activateChannel(call, 0, QString());
        m_manager->sendSaoCallState(5, QString(), path, QStringLiteral("SAOCALLCREATED"));
        calls << call;
    }
    m_manager->setAlarmCallChannels(button, calls);
    QList<QByteArray> frames = flush();
    QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(frames);
    QStringList calledFiles;
    QList<P1ActivateChannel> callSa;
    // One alarm call leads to several activations. Mode 9 marks the call to the path itself; the
    // others are file players, told apart by the file name in the called field. So two paths give
    // two calls, two sirens and two message players.
    for (const P1ActivateChannel& a : sa) {
        if (a.mode == 9)
            callSa << a;
        else
            calledFiles << QString::fromUtf8(a.called);
    }
    QCOMPARE(callSa.size(), 2);
    QCOMPARE(calledFiles.count("event11"), 2); // the sirens
    QCOMPARE(calledFiles.count("alarm5"), 2);  // the message players
    const QStringList created = messageTexts(frames);
    QCOMPARE(created.size(), 2);
    QVERIFY(created.first().contains(QRegularExpression("^>SAOCALLCREATED\\|\\d+\\|5\\|p1@10\\.0\\.0\\.31$")));

    // The sirens' sessions come up.
    for (int i = 0; i < 2; ++i) {
        // The helpers of an alarm call are kept by number: 1 is the siren, and
        // alarmPlayerRepeats() takes the message player from 0. Their sessions are added by hand
        // so that the answer finds a siren ready to mix.
        TerminalChannel* siren = calls.at(i)->alarmHelpers.value(1);
        m_manager->addSession(820 + uint(i), siren, m_manager->dynamicChannelId, QString());
    }
    // The first path answers: SAOCALLANSWERED and its siren mixed into the call.
    P1StatusChannel rec;
    rec.session = 7401;
    rec.channel = 90;
    rec.sigStatus = CS_UP;
    rec.mediaStatus = CS_UP;
    inject(recordFrame(callSa.first().head.cid, rec));
    QTRY_COMPARE(calls.first()->logicState(), ZURV::LogicS);
    frames = flush();
    QCOMPARE(messageTexts(frames).size(), 1);
    QVERIFY(messageTexts(frames).first().startsWith(">SAOCALLANSWERED|"));
    bool sirenMixed = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        for (const P1MuxEntry& e : mux.entries)
            sirenMixed = sirenMixed || (mux.session == 820 && e.session == 7401);
    QVERIFY(sirenMixed);

    // It ends confirmed: reported, and gone from the button's list with its siren and player.
    QSignalSpy completed(m_manager, &TerminalChannelManager::outgoingAlarmRepeatsCompleted);
    // A QPointer turns null when its object is deleted. The deletion is deferred, so the test has
    // to deliver the DeferredDelete events before it can check that the call and its siren are
    // really gone.
    QPointer<TerminalChannel> first(calls.first());
    QPointer<TerminalChannel> firstSiren(calls.first()->alarmHelpers.value(1));
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    inject(recordFrame(callSa.first().head.cid, rec));
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(completed.first().first().toInt(), 5);
    QVERIFY(messageTexts(flush()).first().startsWith(">SAOCALLCONFIRMED|"));
    QCOMPARE(m_manager->alarmCallChannels(button), QList<TerminalChannel*>{calls.at(1)});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!firstSiren);

    // The operator switches the alarm off: only the call still ringing is ended.
    for (TerminalChannel* call : m_manager->alarmCallChannels(button))
        m_manager->deactivateChannel(call, 16, false, 0);
    // The second call has had no status from the peer, so there is no session yet that could be
    // ended. The wish to end it is kept under the cid of its activation, while the call already
    // shows as idle.
    QVERIFY(m_manager->pendingDeactivations.contains(callSa.at(1).head.cid));
    QCOMPARE(calls.at(1)->logicState(), ZURV::LogicNone);
}

void TestManagerSessions::alarmConfirmTimeout_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("sinceStart");    // ms since the call started ringing or came up
    QTest::addColumn<int>("sinceRelease");  // ms since the operator released the alarm button (-1: not yet)
    QTest::addColumn<bool>("cancelled");
    // The time-out is 1000 ms. A connected call is not cancelled for lasting 3000 ms; for it the
    // time since the operator released the button counts, so 5000 ms cancels it and 0 does not. A
    // ringing call is measured from its start: 1500 ms is past the limit, 200 ms is within it.
    QTest::newRow("connected, not confirmed yet") << true << 3000 << -1 << false;
    QTest::newRow("connected, released long ago") << true << 3000 << 5000 << true;
    QTest::newRow("connected, just released") << true << 3000 << 0 << false;
    QTest::newRow("ringing past the time-out") << false << 1500 << -1 << true;
    QTest::newRow("ringing within the time-out") << false << 200 << -1 << false;
}

void TestManagerSessions::alarmConfirmTimeout()
{
    QFETCH(bool, connected);
    QFETCH(int, sinceStart);
    QFETCH(int, sinceRelease);
    QFETCH(bool, cancelled);
    // The general answer time-out and the longest duration are set to 0, so that the confirm
    // time-out of 1000 ms given to the alarm call below is what decides these rows.
    generalSettings.AnswerTimeout = 0;
    generalSettings.MaxDuration = 0;
    m_manager->setGuiReady(true);
    TerminalChannel* call = m_manager->createAlarmCallChannel(90, QStringLiteral("sip:p1@10.0.0.31"), 5, 0, 60000,
                                                              1000, QStringLiteral("alarm5"), 1, 0, QString(), 1);
    m_manager->activateChannel(call, 0, QString());
    P1ActivateChannel sa;
    for (const P1ActivateChannel& a : decoded<P1ActivateChannel>(flush()))
        if (a.mode == 9)
            sa = a;
    P1StatusChannel rec;
    rec.session = 7501;
    rec.channel = 90;
    rec.sigStatus = CS_OUTGOING;
    rec.mediaStatus = CS_NONE;
    inject(recordFrame(sa.head.cid, rec));
    QTRY_VERIFY(call->sessionStartMono > 0);
    QCOMPARE(call->logicState(), ZURV::LogicWSA);
    // The monotonic clock starts with the process: keep the stamps set (above 0).
    const qint64 now = monotonicNowMs();
    if (connected) {
        call->setLogicState(ZURV::LogicS);
        call->connectedMono = qMax<qint64>(1, now - sinceStart);
    } else {
        call->sessionStartMono = qMax<qint64>(1, now - sinceStart);
    }
    // The release is stamped on the wall clock, unlike the two monotonic stamps above, so the two
    // kinds must not be mixed. For -1 the stamp is left alone, which means that the button was not
    // released.
    if (sinceRelease >= 0)
        call->alarmReleasedMs = QDateTime::currentMSecsSinceEpoch() - sinceRelease;
    flush();
    QSignalSpy completed(m_manager, &TerminalChannelManager::outgoingAlarmRepeatsCompleted);
    // The timer's slot is called directly right after flush(), so the test sees what one pass does
    // and need not wait for it.
    m_manager->on_outgoingCallsTimer();
    const QList<QByteArray> frames = flush();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(frames);
    if (!cancelled) {
        QVERIFY(sd.isEmpty());
        QVERIFY(messageTexts(frames).isEmpty());
        QCOMPARE(completed.count(), 0);
        return;
    }
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 7501u);
    QCOMPARE(int(sd.first().releaseCause), 21);
    QVERIFY(m_log.contains("OUTALARM_PHASE_X: outgoing alarm call confirm timed out, cancelling call"));
    const QStringList texts = messageTexts(frames);
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().contains(QRegularExpression("^>SAOCALLCANCELLED\\|\\d+\\|5\\|p1@10\\.0\\.0\\.31$")));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.first().first().toInt(), 5);
}

void TestManagerSessions::alarmStateStatistics()
{
    SaoAlarmList alarms;
    SaoAlarm alarm;
    alarm.id = 5;
    // An entry holds a number, the path's name, its address, the path's id and one more number.
    // setAsText() returns how many paths it took, two here: North with id 3 and South with id 4.
    QCOMPARE(alarm.setAsText(QStringLiteral("12|North|SIP:P1@10.0.0.31|3|2,12|South|sip:p2@10.0.0.32|4|2")), 2);
    alarms.insert(alarm);
    // The manager only borrows this list, which lives on the test's stack. The pointer is set back
    // to null before the list goes, so that the take-down of the rig does not meet a dangling one.
    m_manager->alarms = &alarms;
    flush();
    // The path matches without "sip:" and letter case: its id is the duration, its name follows the run id.
    m_manager->sendSaoCallState(5, QStringLiteral("run7"), QStringLiteral("p1@10.0.0.31"), QStringLiteral("SAOCALLANSWERED"));
    // An address of no path, and an alarm without a definition.
    m_manager->sendSaoCallState(5, QStringLiteral("run7"), QStringLiteral("sip:p9@10.0.0.39"), QStringLiteral("SAOCALLCANCELLED"));
    m_manager->sendSaoCallState(6, QStringLiteral("run8"), QStringLiteral("sip:p2@10.0.0.32"), QStringLiteral("saocallcreated"));
    const QList<QByteArray> frames = flush();
    const QStringList texts = messageTexts(frames);
    QCOMPARE(texts.size(), 3);
    QVERIFY(texts.at(0).contains(QRegularExpression("^>SAOCALLANSWERED\\|\\d+\\|5\\|p1@10\\.0\\.0\\.31$")));
    const QList<P1StatisticFix> stats = decoded<P1StatisticFix>(frames);
    QCOMPARE(stats.size(), 3);
    QCOMPARE(int(stats.at(0).flags), 241);
    QCOMPARE(stats.at(0).chan_id, 5u);
    // The duration field of an alarm record carries the path's id, 3 for North. In the second
    // record the address fits no path, so the field is 0 and the button text is the run id alone,
    // without a bar and a name.
    QCOMPARE(stats.at(0).dur, 3u);
    QCOMPARE(stats.at(0).button, QByteArray("run7|North"));
    QCOMPARE(stats.at(0).called, QByteArray("p1@10.0.0.31"));
    // The record and the message carry the same moment, so the two can be matched later. Taking
    // the time twice could give two different values.
    QCOMPARE(QString::number(stats.at(0).start), texts.at(0).section('|', 1, 1));
    QCOMPARE(int(stats.at(1).flags), 243);
    QCOMPARE(stats.at(1).dur, 0u);
    QCOMPARE(stats.at(1).button, QByteArray("run7"));
    QCOMPARE(int(stats.at(2).flags), 0); // the state names are case-sensitive
    QCOMPARE(stats.at(2).button, QByteArray("run8"));
    m_manager->alarms = nullptr;
}

void TestManagerSessions::incomingAlarmStatistics_data()
{
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QByteArray>("origin");
    // The origin is the bare host only when the host is a valid IPv4 address, and then without its
    // port. A host name, or an octet out of range such as 300, keeps the user part in front of it.
    QTest::newRow("IPv4 with port") << QByteArray("sip:alarm@10.0.0.9:5060") << QByteArray("10.0.0.9");
    QTest::newRow("IPv4 without port") << QByteArray("sip:alarm@10.0.0.9") << QByteArray("10.0.0.9");
    QTest::newRow("host name") << QByteArray("sip:alarm@tower.example") << QByteArray("alarm@tower.example");
    QTest::newRow("not an address") << QByteArray("sip:alarm@300.0.0.9") << QByteArray("alarm@300.0.0.9");
}

void TestManagerSessions::incomingAlarmStatistics()
{
    QFETCH(QByteArray, caller);
    QFETCH(QByteArray, origin);
    // Spaces at the ends and the tab in the middle are there to be cleaned up: the record has to
    // show "Tower West". The number 12 set below appears as the record's duration field.
    generalSettings.TT = QStringLiteral(" Tower \t West ");
    generalSettings.HID = 12;
    TerminalChannel* call = m_manager->createIncomingChannel(statusRecord(7601, 0, CS_INCOMING, caller, "sip:2001@10.0.0.2"));
    call->lastStatus.caller = caller;
    call->lastStatus.called = "sip:2001@10.0.0.2";
    call->ownAlarmId = 5;
    call->alarmPaths = QStringLiteral("run3");
    flush();
    // Not an alarm call: nothing.
    m_manager->sendAlarmCallStatus(call, QStringLiteral("SAOCALLANSWERED"));
    QVERIFY(decoded<P1StatisticFix>(flush()).isEmpty());
    // The same call gave no record a moment ago. The flag is the one change in between, so it
    // alone decides whether a state is reported.
    call->alarmCall = true;
    m_manager->sendAlarmCallStatus(call, QStringLiteral("SAOCALLANSWERED"));
    const QList<QByteArray> frames = flush();
    QVERIFY(messageTexts(frames).isEmpty()); // no message to other positions
    const QList<P1StatisticFix> stats = decoded<P1StatisticFix>(frames);
    QCOMPARE(stats.size(), 1);
    QCOMPARE(int(stats.first().flags), 241);
    QCOMPARE(stats.first().chan_id, 5u);
    QCOMPARE(stats.first().dur, 12u);
    // The parts are the run id, the cleaned title and the caller's origin. The run id is taken
    // from alarmPaths, which for this incoming call holds run3 instead of a list of paths.
    QCOMPARE(stats.first().button, QByteArray("run3|Tower West|") + origin);
    QCOMPARE(stats.first().called, QByteArray("2001@10.0.0.2"));
    generalSettings.TT.clear();
    generalSettings.HID = 0;
}

void TestManagerSessions::alarmPathExclusions()
{
    SaoAlarmList alarms;
    SaoAlarm alarm;
    alarm.id = 5;
    alarm.setAsText(QStringLiteral("12|North|sip:p1@10.0.0.31|3|2,12|South|sip:p2@10.0.0.32|4|2"));
    alarms.insert(alarm);
    m_manager->alarms = &alarms;
    m_manager->setGuiReady(true);
    auto* widget = new ZURVButton(m_panel);
    widget->setAlarmId(5);
    widget->setAlarmMode(ZURVButton::AlarmModeFp);
    // The exclusion is by path id: 4 is South with user p2. An answer from that path must leave no
    // trace on this button, while p1, with id 3, is shown.
    widget->setAlarmPathsExclusions({QStringLiteral("4")});
    m_manager->createButtonChannel(widget);
    QSignalSpy texts(m_manager, &TerminalChannelManager::incomingTextMessage);
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "SAOCALLANSWERED|1000|5|P1@10.0.0.31")));
    inject(recordFrame(0, addressRecord("sip:op@10.0.0.7", AS_INCOMING_MSG, "SAOCALLANSWERED|1000|5|p2@10.0.0.32")));
    // Waits until both messages have been handled. Otherwise p2 could be missing only because its
    // message had not arrived yet.
    QTRY_COMPARE(texts.count(), 2);
    QCOMPARE(int(widget->alarmCallStatus("P1@10.0.0.31").status), int(ZURVButton::AlarmCallAnswered));
    QVERIFY(!widget->alarmCallStatuses().contains("p2@10.0.0.32"));
    m_manager->alarms = nullptr;
}

void TestManagerSessions::alarmCallbackAndRecorder()
{
    SaoAlarmList alarms;
    SaoAlarm alarm;
    alarm.id = 5;
    // The voice file number decides the name of the player's file: 3 gives alarm3, which is
    // checked below.
    alarm.voiceFileId = 3;
    alarms.insert(alarm);
    m_manager->alarms = &alarms;
    m_manager->setGuiReady(true);
    flush();

    // A call-back for an alarm this position does not know is refused.
    inject(recordFrame(0, incoming(7700, 0, "sip:op@10.0.0.7", "sip:ALARM9_2001@10.0.0.2")));
    QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 7700u);
    QCOMPARE(int(sd.first().releaseCause), 21);

    // A known one gets its voice message player first; the call is answered once the player is up.
    inject(recordFrame(0, incoming(7701, 0, "sip:op@10.0.0.7", "sip:ALARM5_2001@10.0.0.2")));
    TerminalChannel* call = m_manager->channelBySession(0, 7701);
    QVERIFY(call && call->alarmCallback);
    QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    // The one activation so far is for the player. The call has to wait, because answering it
    // first would let the caller hear silence until the message starts. Its own activation, for
    // session 7701, follows when the player is up.
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().called, QByteArray("alarm3"));
    P1StatusChannel up;
    up.session = 7702;
    up.channel = sa.first().channel;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    inject(recordFrame(sa.first().head.cid, up));
    QVERIFY(m_log.contains("INALARM_NEW_DESTINATION_PHASE_1: alarm callback player created, answer incoming alarm call"));
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().session, 7701u);

    // The recorder of a spoken alarm message: once up, the welcome buzzer and the microphone follow.
    QSignalSpy ready(m_manager, &TerminalChannelManager::outgoingAlarmRecorderReady);
    m_manager->createAlarmRecordChannel(QStringLiteral("alarm_out_5"), 5, 60000);
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    // The record of the earlier player is used again with a new session and channel; both states
    // are still Up. The answer is tied to the recorder by its cid.
    up.session = 7703;
    up.channel = sa.first().channel;
    inject(recordFrame(sa.first().head.cid, up));
    QCOMPARE(ready.count(), 1);
    QVERIFY(m_log.contains("OUTALARM_PHASE_2(mic): recorder created"));
    QVERIFY(m_log.contains("OUTALARM_PHASE_2.1(mic): recorder created, start welcome buzzer"));
    m_manager->alarms = nullptr;
}

void TestManagerSessions::alarmPlayerRepeats()
{
    m_manager->setGuiReady(true);
    flush();
    // The last argument is how often the message is played to the path, here twice.
    TerminalChannel* call = m_manager->createAlarmCallChannel(90, QStringLiteral("sip:p1@10.0.0.31"), 5, 0, 60000, 30000,
                                                              QStringLiteral("alarm5"), 1, 0, QString(), 2);
    TerminalChannel* player = call->alarmHelpers.value(0);
    QVERIFY(player);
    // Finds the activation of the message player among the frames sent so far and drops the rest,
    // so call it once per step. If there is none, the empty record has cid 0, which the callers
    // check before they use it.
    const auto playerSa = [this] {
        for (const P1ActivateChannel& a : decoded<P1ActivateChannel>(flush()))
            if (a.called == "alarm5")
                return a;
        return P1ActivateChannel();
    };
    const QString remix = QStringLiteral(
        "OUTALARM_PHASE_X: outgoing alarm player call started repeated playback, remux player to alarm call");
    P1ActivateChannel sa = playerSa();
    QVERIFY(sa.head.cid != 0);
    P1StatusChannel up = statusRecord(7901, sa.channel, CS_UP);
    inject(recordFrame(sa.head.cid, up));
    QVERIFY(!m_log.contains(remix)); // the first playback is mixed by the call's answer

    // Played once of two: the player starts again, and its next Up mixes it into the call again.
    emit player->voiceEventPlaybackFinished();
    QVERIFY(m_log.contains("OUTALARM_PHASE_X: outgoing alarm player played once, starting remaining 1 repeats playback"));
    sa = playerSa();
    QVERIFY(sa.head.cid != 0);
    QCOMPARE(int(sa.mode), 1); // the one play left, not endless
    // The first playback's session ends before the restarted one comes up under a new number. The
    // late end of 7901 must not be taken for the end of the player, which is already starting
    // again.
    inject(recordFrame(0, statusRecord(7901, sa.channel, CS_DESTROYED)));
    inject(recordFrame(sa.head.cid, statusRecord(7902, sa.channel, CS_UP)));
    QVERIFY(m_log.contains(remix));

    // The repeats used up: the log names the path's count (2), not what the restart had left.
    emit player->voiceEventPlaybackFinished();
    // The restart was asked for one more play, so a count taken from it would read 1. The text
    // must show the 2 that the path was given.
    QVERIFY2(m_log.contains("OUTALARM_PHASE_X: outgoing alarm player reached playback repeat count of 2, stopping alarm call"),
             qPrintable(m_log.join('\n').right(400)));
}

void TestManagerSessions::simultaneousCall_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("second helper answers") << true;
    QTest::newRow("all helpers rejected") << false;
}

void TestManagerSessions::simultaneousCall()
{
    QFETCH(bool, answered);
    m_manager->setGuiReady(true);
    TerminalChannel* call = m_manager->createButtonChannel(m_panel->findChild<ZURVButton*>("simcal"));
    QVERIFY(call->isSimultaneousCall());
    flush();
    m_manager->activateChannel(call, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    // A simultaneous call goes to the three addresses at once, through one helper channel per
    // address. The button's own channel has no session; it shows the common state and waits as
    // long as one helper is still open.
    QCOMPARE(sa.size(), 3);
    QStringList called;
    for (const P1ActivateChannel& a : sa)
        called << QString::fromUtf8(a.called);
    QCOMPARE(called, (QStringList{"sip:a@10.0.0.41", "sip:b@10.0.0.42", "sip:c@10.0.0.43"}));
    QCOMPARE(call->logicState(), ZURV::LogicWSA);
    // Every helper rings.
    for (int i = 0; i < 3; ++i) {
        P1StatusChannel rec;
        rec.session = 7501 + quint32(i);
        rec.channel = 31;
        rec.sigStatus = CS_OUTGOING_FREE;
        inject(recordFrame(sa.at(i).head.cid, rec));
    }
    flush();
    if (answered) {
        P1StatusChannel up;
        up.session = 7502;
        up.channel = 31;
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        inject(recordFrame(sa.at(1).head.cid, up));
        QTRY_COMPARE(call->logicState(), ZURV::LogicS);
        // The helper that answers first becomes the one in use, and the call reports that helper's
        // address as the called one. Index 1 stands for the second address of the list.
        QCOMPARE(call->helperChannel, call->helperList.at(1));
        QCOMPARE(call->calledAddress(false, -1, true), QString("sip:b@10.0.0.42"));
        QSet<quint32> ended16;
        for (const P1DeactivateChannel& d : decoded<P1DeactivateChannel>(flush()))
            if (d.releaseCause == 16)
                ended16 << d.session;
        // The other two helpers, 7501 and 7503, are ended with 16. The answered session 7502 must
        // not be among them, which comparing the whole set makes sure of.
        QCOMPARE(ended16, (QSet<quint32>{7501, 7503}));
        // A late answer of another helper changes nothing.
        up.session = 7501;
        inject(recordFrame(sa.at(0).head.cid, up));
        // The answer of 7501 was already on its way when that helper was ended. Accepting it would
        // move the operator from one partner to another in mid-call.
        QCOMPARE(call->helperChannel, call->helperList.at(1));
        // The answered helper ends: the call goes idle.
        up.session = 7502;
        up.sigStatus = CS_DESTROYED;
        up.mediaStatus = CS_DESTROYED;
        up.cause = 16;
        inject(recordFrame(sa.at(1).head.cid, up));
        QTRY_COMPARE(call->logicState(), ZURV::LogicNone);
    } else {
        for (int i = 0; i < 3; ++i) {
            P1StatusChannel rec;
            rec.session = 7501 + quint32(i);
            rec.channel = 31;
            rec.sigStatus = CS_DESTROYED;
            rec.mediaStatus = CS_DESTROYED;
            rec.cause = 21;
            inject(recordFrame(sa.at(i).head.cid, rec));
            // Idle only once the last helper is.
            QCOMPARE(call->logicState(), i < 2 ? ZURV::LogicWSA : ZURV::LogicNone);
        }
    }
}

void TestManagerSessions::preemption_data()
{
    // Queue: session:mode:answered entries, oldest first; the new call's class; the session released.
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("released");
    // A mode splits into type (mode & 7) and priority ((mode >> 3) & 3), so the new call's 9 is
    // type 1 and priority 1. Mode 0 is lower in both; 8 is type 0 with priority 1 and 16 is type 0
    // with priority 2, lower in type only. Calls lower in both come first, even if older, and
    // among equals the newest goes. The same class 9 is not lower, and a call not yet answered is
    // left alone.
    QTest::newRow("newest of two lower calls") << QStringList{"8001:0:1", "8002:0:1"} << 9 << 8002;
    QTest::newRow("lower in both before lower in one") << QStringList{"8001:0:1", "8002:8:1"} << 9 << 8001;
    QTest::newRow("lower in type only, second pass") << QStringList{"8001:16:1"} << 9 << 8001;
    QTest::newRow("not lower at all") << QStringList{"8001:9:1"} << 9 << 0;
    QTest::newRow("unanswered is never taken") << QStringList{"8001:0:0"} << 9 << 0;
}

void TestManagerSessions::preemption()
{
    QFETCH(QStringList, queue);
    QFETCH(int, mode);
    QFETCH(int, released);
    for (const QString& entry : queue) {
        const QStringList f = entry.split(':');
        P1StatusChannel rec = incoming(f.at(0).toUInt(), 400, "sip:100@10.0.0.1", "sip:2001@10.0.0.2", quint8(f.at(1).toInt()));
        TerminalChannel* c = m_manager->createIncomingChannel(rec);
        c->lastStatus = rec;
        // The parent links the call to the button as if it had come in there. State, status and
        // the answered mark are set by hand, so no frames have to be exchanged for the queue.
        c->parentChannel = m_tel;
        c->setLogicState(ZURV::LogicS);
        c->answered = f.at(2) == "1";
        m_manager->indirectCalls << c;
    }
    // The first call only asks and must send nothing, the second really releases. Both have to
    // give the same result, since a caller may ask first and act on the answer.
    QCOMPARE(int(m_manager->preemptIndirectCall(uchar(mode & 7), uchar((mode >> 3) & 3), true)), released ? 1 : 0);
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
    QCOMPARE(int(m_manager->preemptIndirectCall(uchar(mode & 7), uchar((mode >> 3) & 3), false)), released ? 1 : 0);
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), released ? 1 : 0);
    if (released) {
        QCOMPARE(sd.first().session, quint32(released));
        QCOMPARE(int(sd.first().releaseCause), 17);
    }
}

void TestManagerSessions::acousticSignalTable()
{
    m_manager->reloadAcousticSignals();
    QList<int> ids;
    for (const CAcousticVoice& v : m_manager->acousticSignals)
        ids << v.eventId;
    QCOMPARE(ids.size(), 25);
    // The table is not sorted by id: 12 follows 6 at position 6, and 7 to 11 come last, after 25.
    // The positions used below depend on this, with 14 at index 8 and 15 at index 9, so a signal
    // put in further up would shift them.
    QCOMPARE(ids.mid(0, 7), (QList<int>{1, 2, 3, 4, 5, 6, 12}));
    QCOMPARE(ids.mid(19), (QList<int>{25, 7, 8, 9, 10, 11}));
    QCOMPARE(m_manager->acousticSignals.at(6).name, QString("Входящий\nвызов 2"));

    // The ring signal of a call: its button's when that player runs, else the preferred one, else 6.
    m_tel->incomingVoiceEvent = 14;
    // Signal 14 is assigned to the button but has no player, and no signal is preferred, so 6 is
    // used. With 14 and 15 both preferred the earlier one in the table wins; with 15 alone it is
    // 15. Once a player for 14 runs, the button's own choice comes first.
    QCOMPARE(m_manager->incomingCallEventId(m_tel), 6);
    m_manager->acousticSignals[8].preferred = true; // id 14
    m_manager->acousticSignals[9].preferred = true; // id 15
    QCOMPARE(m_manager->incomingCallEventId(nullptr), 14);
    m_manager->acousticSignals[8].preferred = false;
    QCOMPARE(m_manager->incomingCallEventId(m_tel), 15);
    player(14, 830);
    QCOMPARE(m_manager->incomingCallEventId(m_tel), 14);
    QVERIFY(!m_manager->eventPlayerChannel(13));
}

void TestManagerSessions::ringSignalLeavesWithTheLastRingingCall()
{
    m_manager->setGuiReady(true);
    m_manager->reloadAcousticSignals();
    TerminalChannel* speakerDevice = speaker(800);
    player(6, 806);
    // The two buttons are given the same devices. Their rings meet on one speaker, and the
    // answered call uses that speaker too, which is where the shared signal could be cleared by
    // mistake.
    for (TerminalChannel* c : {m_tel, m_tel2}) {
        c->setVexaListener(int(speakerDevice->channelId));
        c->setVexaTalker(int(speakerDevice->channelId));
    }
    // Two calls ring on signal 6.
    inject(recordFrame(0, incoming(5101, 311, "sip:100@10.0.0.1", "sip:2001@10.0.0.2")));
    inject(recordFrame(0, incoming(5102, 312, "sip:200@10.0.0.3", "sip:2001@10.0.0.2")));
    QVERIFY(m_tel->alerting());
    QVERIFY(m_tel2->alerting());
    QCOMPARE(m_manager->alertingCallCount(true, false, 6), 2);
    flush();
    // The first is answered: the other still rings, the signal stays on the speaker.
    m_manager->activateChannel(m_manager->channelBySession(0, 5101), 0, QString());
    const uint cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    P1StatusChannel up = incoming(5101, 311, "sip:100@10.0.0.1", "sip:2001@10.0.0.2");
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    inject(recordFrame(cid, up));
    QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
    QList<QByteArray> frames = flush();
    // A MUX of the ring player with no entries would silence it for the second caller. Other
    // frames for 806 are allowed, as long as they keep a listener.
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        QVERIFY2(mux.session != 806 || !mux.entries.isEmpty(), "the ring signal was cleared too early");
    // The second caller gives up: the periodic check clears the ring signal.
    P1StatusChannel gone = incoming(5102, 312, "sip:200@10.0.0.3", "sip:2001@10.0.0.2");
    gone.sigStatus = CS_DESTROYED;
    gone.mediaStatus = CS_DESTROYED;
    inject(recordFrame(0, gone));
    QTRY_VERIFY(!m_tel2->alerting());
    // The check is called directly, so that the test need not wait for its timer. It counts the
    // ringing calls anew and finds none left on signal 6.
    m_manager->updateVoiceEventPlayers();
    frames = flush();
    bool cleared = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        cleared = cleared || (mux.session == 806 && mux.entries.isEmpty());
    QVERIFY(cleared);
}

void TestManagerSessions::incomingRadioCall_data()
{
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("sdCause");
    QTest::addColumn<bool>("dualHeadset");
    QTest::newRow("receiver of a panel radio") << QByteArray("sip:rx@10.0.0.70") << 5 << true << -1 << false;
    QTest::newRow("receiver heard by instructor and trainee") << QByteArray("sip:rx@10.0.0.70") << 5 << true << -1
                                                             << true;
    QTest::newRow("radio call from an unknown radio") << QByteArray("sip:rx@10.0.0.99") << 5 << true << 21 << false;
    QTest::newRow("radio call while not ready") << QByteArray("sip:rx@10.0.0.70") << 5 << false << 21 << false;
}

void TestManagerSessions::incomingRadioCall()
{
    QFETCH(QByteArray, caller);
    QFETCH(int, mode);
    QFETCH(bool, ready);
    QFETCH(int, sdCause);
    QFETCH(bool, dualHeadset);
    m_manager->setGuiReady(ready);
    TerminalChannel* radio = m_manager->createEd137Channel(m_panel->findChild<ZURVRadioStationEd137*>("ed137"));
    // Two unusual values, so that finding them on the call below shows that they were copied from
    // the radio and are not defaults.
    radio->playVolume = 2.0f;
    radio->talkVolume = -1.0f;
    TerminalChannel* speakerDevice = speaker(800);
    radio->setVexaListener(int(speakerDevice->channelId));
    if (dualHeadset) {
        // The pair joins the speaker with a second headset whose session is 810. What one of them
        // hears the other has to hear too, so the call must reach 810 although only the speaker is
        // set as the radio's listener.
        m_manager->dualHeadsetMode = 2;
        m_manager->setDualHeadsetPair(speakerDevice, device(81, "Headset_#2", 810));
    }
    flush();
    inject(recordFrame(0, incoming(5201, 501, caller, "sip:gui@10.0.0.5", quint8(mode))));
    QList<QByteArray> frames = flush();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(frames);
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(frames);
    QCOMPARE(sd.size(), sdCause < 0 ? 0 : 1);
    if (sdCause >= 0) {
        QCOMPARE(int(sd.first().releaseCause), sdCause);
        QVERIFY(sa.isEmpty());
        return;
    }
    // Answered at once and shown on the radio's receive side; up: the radio receives.
    QCOMPARE(sa.size(), 1);
    QCOMPARE(int(sa.first().mode), 0);
    TerminalChannel* call = m_manager->channelBySession(0, 5201);
    QVERIFY(call && radio->linkedRx.contains(call));
    // Heard and talking as the radio is.
    QCOMPARE(call->playVolume, 2.0f);
    QCOMPARE(call->talkVolume, -1.0f);
    P1StatusChannel up = incoming(5201, 501, caller, "sip:gui@10.0.0.5", quint8(mode));
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    inject(recordFrame(sa.first().head.cid, up));
    QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    QCOMPARE(radio->logicState(), ZURV::LogicS);
    // The radio as a whole is in session, while its receive side goes to LogicM. The two states
    // are kept apart, so a check of one does not cover the other.
    QCOMPARE(radio->logicStateRx(), ZURV::LogicM);
    frames = flush();
    QVERIFY(mixedInto(frames, 5201, 800));
    QCOMPARE(mixedInto(frames, 5201, 810), dualHeadset);
    // The far end goes: the call channel leaves.
    QPointer<TerminalChannel> watch(call);
    // The pointer watches the call channel itself. An incoming radio call has a channel of its
    // own, which leaves the manager at the end of the session and is deleted a little later, while
    // the radio stays.
    up.sigStatus = CS_DESTROYED;
    up.mediaStatus = CS_DESTROYED;
    inject(recordFrame(sa.first().head.cid, up));
    QTRY_VERIFY(!m_manager->channelBySession(0, 5201));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
}


// Eavesdropping in both directions follows the session states: another position listening in
// hears our call once its session is up, and our own listening-in button goes into session and
// hears the eavesdropped position.
void TestManagerSessions::eavesdroppersFollowTheirSessions()
{
    m_manager->setGuiReady(true);
    TerminalChannel* speakerDevice = speaker(800);
    m_tel->setVexaListener(int(speakerDevice->channelId));
    m_tel->setVexaTalker(int(speakerDevice->channelId));
    flush();

    // Our own call, up.
    m_manager->activateChannel(m_tel, 0, QString());
    const quint32 callCid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    P1StatusChannel call = statusRecord(7001, 11, CS_UP, "sip:2001@10.0.0.2", "sip:100@10.0.0.1");
    call.mediaStatus = CS_UP;
    inject(recordFrame(callCid, call));
    QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
    flush();

    // Another call rings meanwhile on the other button, with the default ring signal.
    player(6, 801);
    inject(recordFrame(0, incoming(5101, 302, "sip:200@10.0.0.3", "sip:2001@10.0.0.2")));
    QVERIFY(m_tel2->alerting());
    P1StatusChannel ringing = statusRecord(801, m_manager->dynamicChannelId, CS_UP);
    // The peer reports that the ring player is heard on the speaker, as it would after the
    // manager's MUX. From here on a frame for 801 would be a change to a ring that is already
    // right.
    ringing.mixer = {P1MuxEntry{800, 0}};
    inject(recordFrame(0, ringing));
    flush();

    // A supervisor listens in: answered, in session, and mixed into our call; the other call
    // keeps ringing.
    inject(recordFrame(0, incoming(5001, 301, "sip:EAVESDROP_100@10.0.0.1", "sip:2001@10.0.0.2")));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(int(sa.first().mode), 0);
    P1StatusChannel up = incoming(5001, 301, "sip:EAVESDROP_100@10.0.0.1", "sip:2001@10.0.0.2");
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    inject(recordFrame(sa.first().head.cid, up));
    QPointer<TerminalChannel> listener = m_manager->sessionChannels.value(5001);
    QVERIFY(listener);
    QCOMPARE(listener->logicState(), ZURV::LogicS);
    // The listener is in session but not mixed in yet; the log marks the mix as pending. The
    // manager gathers such changes and makes them together, so the MUX is looked for only after
    // the line that reports the update.
    QVERIFY(m_log.contains("DBG: INCOMING EAVESDROPPER MUX PENDING"));
    QVERIFY(m_tel2->alerting());
    // The eavesdroppers are brought up to date together, a moment after the last change.
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains("DBG: updateEavesdrop: es=5001, ste=7001"); }, TestSupport::ScaledMs(5000)));
    const QList<QByteArray> frames = flush();
    QVERIFY(mixedInto(frames, 7001, 5001));
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        QVERIFY2(mux.session != 801, "the other call's ring was taken off");
    QVERIFY(!m_manager->queuedIndirectCalls(true).contains(listener)); // a listener is no queued call

    // It hangs up: its session is gone and it is out of the picture.
    P1StatusChannel gone = up;
    gone.sigStatus = CS_DESTROYED;
    gone.mediaStatus = CS_NONE;
    inject(recordFrame(0, gone));
    QVERIFY(!m_manager->sessionChannels.contains(5001));
    // Either the channel is already deleted, and the QPointer is null, or it waits for its
    // deletion and must no longer be among the manager's channels. The null check comes first, so
    // the pointer is not used when it is empty.
    QVERIFY(!listener || !m_manager->channels.values().contains(listener.data()));

    // We listen in on the other button's position: in session, the button marked, and the
    // eavesdropped call heard on our device; a second press ends it and a third starts again.
    TerminalChannel* child = m_manager->createEavesdropperChild(m_tel2);
    child->setVexaListener(int(speakerDevice->channelId));
    // Two rounds, each with a new session, 6001 and then 6002. They show that the end of the first
    // leaves the child channel ready to start again, without a mark on the button or an old
    // session in its way.
    for (int round = 0; round < 2; ++round) {
        m_manager->activateChannel(child, 0, QStringLiteral("EAVESDROP"));
        const QList<P1ActivateChannel> own = decoded<P1ActivateChannel>(flush());
        QCOMPARE(own.size(), 1);
        // Our own listening goes out with mode 2, whereas the answer to a foreign eavesdropper
        // above had mode 0.
        QCOMPARE(int(own.first().mode), 2);
        P1StatusChannel answered = statusRecord(6001 + round, 21, CS_UP, "sip:2001@10.0.0.2", "sip:200@10.0.0.3");
        answered.mediaStatus = CS_UP;
        inject(recordFrame(own.first().head.cid, answered));
        QCOMPARE(child->logicState(), ZURV::LogicS);
        QVERIFY(find<ZURVButton>("tel2")->eavesdropOn());
        QVERIFY(mixedInto(flush(), 6001 + round, 800));
        m_manager->deactivateChannel(child, 16, false, 0);
        const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
        QCOMPARE(sd.size(), 1);
        QCOMPARE(sd.first().session, quint32(6001 + round));
        answered.sigStatus = CS_DESTROYED;
        answered.mediaStatus = CS_NONE;
        inject(recordFrame(sd.first().head.cid, answered));
        QCOMPARE(child->logicState(), ZURV::LogicNone);
        QVERIFY(!find<ZURVButton>("tel2")->eavesdropOn());
    }
}

void TestManagerSessions::documentedSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("radioDocumentation");
    QTest::newRow("ring-back signal") << "ringback" << false;
    QTest::newRow("ring of a muted button") << "muted ring" << false;
    QTest::newRow("spoken alarm message") << "alarm microphone" << false;
    QTest::newRow("spoken alarm message, no buzzer file") << "alarm microphone, no buzzer" << false;
    QTest::newRow("radio transmission") << "radio ptt" << true;
}

// What the operator hears or says outside a call still reaches the documentation recorder of
// its kind: ring-back, a spoken alarm message while it is recorded, a radio transmission.
void TestManagerSessions::documentedSources()
{
    QFETCH(QString, source);
    QFETCH(bool, radioDocumentation);

    loadDefaultVexaChannels(QStringLiteral("1,1,1,1,1,50"));
    m_manager->setGuiReady(true);
    speaker(800);
    TerminalChannel* microphone = device(50, "Microphone_#1", 850);
    device(60, "Line_interface_#1", 860); // radio documentation
    device(61, "Line_interface_#2", 861); // telephone documentation
    // One of the two recorders has to get the sound and the other must not. Checking both finds a
    // source that is sent to the wrong kind or to both.
    const quint32 documentation = radioDocumentation ? 860 : 861;
    const quint32 other = radioDocumentation ? 861 : 860;
    flush();

    quint32 sourceSession = 0;
    TerminalChannel* ownEavesdropper = nullptr;
    if (source == "ringback") {
        player(1, 802);
        QVERIFY(m_manager->playAcousticSignal(1, false));
        sourceSession = 802;
    } else if (source == "muted ring") {
        // The button is muted, so the operator does not hear this ring, yet the recorder still
        // gets it. The mute therefore may not stop the player; it just keeps it off the speaker.
        player(13, 801);
        m_tel->incomingVoiceEvent = 13;
        m_tel->setMuteIncomingCall(true);
        inject(recordFrame(0, incoming(5001, 301, "sip:100@10.0.0.1", "sip:2001@10.0.0.2")));
        QVERIFY(m_tel->alerting());
        sourceSession = 801;
    } else if (source.startsWith("alarm microphone")) {
        CAcousticVoice welcome;
        welcome.eventId = 3;
        // No welcome buzzer, muted or without a file to play: the microphone goes in at once.
        welcome.mutedG = source == "alarm microphone";
        m_manager->acousticSignalList() << welcome;
        m_manager->createAlarmRecordChannel(QStringLiteral("alarm_out_5"), 5, 60000);
        const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
        QCOMPARE(sa.size(), 1);
        inject(recordFrame(sa.first().head.cid, statusRecord(7703, sa.first().channel, CS_UP)));
        sourceSession = 850;
    } else {
        // Our own eavesdropping pauses while we transmit.
        ownEavesdropper = m_manager->createEavesdropperChild(m_tel2);
        // The eavesdropper's session is added by hand, so that there is something to hold when the
        // transmission begins. Its number, 6001, is looked for in the control frame at the end.
        m_manager->addSession(6001, ownEavesdropper, 21, QString());
        ownEavesdropper->setLogicState(ZURV::LogicS);
        TerminalChannel* radio = m_manager->createEd137Channel(find<ZURVRadioStationEd137>("ed137"));
        radio->setVexaTalker(int(microphone->channelId));
        flush();
        // Setting the transmit state is all it takes to start the transmission. The radio's talker
        // was set to the microphone before, so the sound to be recorded comes from session 850.
        radio->setLogicStatePtt(ZURV::LogicM);
        sourceSession = 850;
    }
    const QList<QByteArray> frames = flush();
    QVERIFY(mixedInto(frames, sourceSession, documentation));
    QVERIFY(!mixedInto(frames, sourceSession, other));
    if (ownEavesdropper) {
        bool held = false;
        for (const P1ControlChannel& c : decoded<P1ControlChannel>(frames))
            held = held || (c.param == SP_MEDIA_MODIFY && c.session == 6001);
        QVERIFY(held);
    }
}

// An operator login ends what the last one left ringing and silences every acoustic signal.
void TestManagerSessions::loginResetSilencesSignals()
{
    m_manager->setGuiReady(true);
    speaker(800);
    player(13, 801);
    m_tel->incomingVoiceEvent = 13;
    CAcousticVoice ring;
    ring.eventId = 13;
    m_manager->acousticSignalList() << ring;
    // With this setting on, an incoming call asks for the screen saver to end. The spy is created
    // before the first call, so it counts one for the button's call and a second one for the call
    // without a button.
    generalSettings.SSVROG = true;
    QSignalSpy wakeUps(m_manager, &TerminalChannelManager::cancelScreensaver);
    inject(recordFrame(0, incoming(5001, 301, "sip:100@10.0.0.1", "sip:2001@10.0.0.2")));
    QVERIFY(mixedInto(flush(), 801, 800));
    QVERIFY(m_tel->alerting());
    QCOMPARE(wakeUps.count(), 1);
    // The server reports the ring signal on the speaker.
    P1StatusChannel ringing = statusRecord(801, m_manager->dynamicChannelId, CS_UP);
    ringing.mixer = {P1MuxEntry{800, 0}};
    inject(recordFrame(0, ringing));

    // A call for no button of the panel wakes the screen too.
    inject(recordFrame(0, incoming(5002, 302, "sip:101@10.0.0.1", "sip:9999@10.0.0.2")));
    QCOMPARE(wakeUps.count(), 2);
    flush();

    m_manager->resetForLogin();
    const QList<QByteArray> frames = flush();
    bool ended = false;
    for (const P1DeactivateChannel& sd : decoded<P1DeactivateChannel>(frames))
        ended = ended || (sd.session == 5001 && sd.releaseCause == 16);
    QVERIFY(ended);
    bool silenced = false;
    for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
        if (mux.session == 801)
            for (const P1MuxEntry& e : mux.entries)
                silenced = silenced || (e.session == 800 && mux.operation == 2);
    QVERIFY(silenced);
}

// Muting a ringing button silences its ring at once, unmuting brings it back, and choosing
// another ring signal while it rings switches over to that signal.
void TestManagerSessions::ringFollowsMuteAndSignal()
{
    m_manager->setGuiReady(true);
    speaker(800);
    player(13, 801);
    player(14, 802);
    for (int event : {13, 14}) {
        CAcousticVoice ring;
        ring.eventId = event;
        m_manager->acousticSignalList() << ring;
    }
    m_tel->incomingVoiceEvent = 13;
    inject(recordFrame(0, incoming(5001, 301, "sip:100@10.0.0.1", "sip:2001@10.0.0.2")));
    QVERIFY(mixedInto(flush(), 801, 800));
    // Plays the peer's part after a MUX: it reports that the player is now heard on the device.
    // The test calls it after a ring has been put on and before the step that should take it off.
    const auto reportMixed = [this](quint32 player, quint32 device) {
        P1StatusChannel playing = statusRecord(player, m_manager->dynamicChannelId, CS_UP);
        playing.mixer = {P1MuxEntry{device, 0}};
        inject(recordFrame(0, playing));
    };
    // A ring can be taken off in two ways, by setting an empty mix or by removing entries with
    // operation 2. Either is accepted, since the operator hears no difference.
    const auto takenOff = [](const QList<QByteArray>& frames, quint32 player) {
        for (const P1MuxChannel& mux : decoded<P1MuxChannel>(frames))
            if (mux.session == player && (mux.entries.isEmpty() || mux.operation == 2))
                return true;
        return false;
    };
    reportMixed(801, 800);
    flush();

    // The setter changes the button, and the save call that follows is the step that makes the
    // running ring follow. The choice of another signal further down works in the same two steps.
    m_tel->setMuteIncomingCall(true);
    m_manager->saveMuteIncoming(m_tel);
    QVERIFY(takenOff(flush(), 801));

    m_tel->setMuteIncomingCall(false);
    m_manager->saveMuteIncoming(m_tel);
    QVERIFY(mixedInto(flush(), 801, 800));
    reportMixed(801, 800);
    flush();

    m_tel->incomingVoiceEvent = 14;
    m_manager->saveIncomingVoiceEvent(m_tel);
    // Both changes come from one step, so they are in the same batch: signal 14 is put on as 802
    // and signal 13 is taken off as 801. Without the second the two would sound together.
    const QList<QByteArray> frames = flush();
    QVERIFY(mixedInto(frames, 802, 800));
    QVERIFY(takenOff(frames, 801));
}

// Lets a common test program run this class next to others. The result of qExec() is 0 when the
// tests passed, otherwise it tells of failures, so the caller can add up the results.
int runManagerSessionTests(int argc, char** argv)
{
    TestManagerSessions test;
    return QTest::qExec(&test, argc, argv);
}

void TestManagerSessions::busyDestinationKeepsItsCall_data()
{
    // In the first row the button is alerting, in the others in session. blockCalls changes how
    // the second call is counted, not whether it is refused: the cause is 17 in each row.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("blockCalls");
    QTest::newRow("first call rings") << false << false;
    QTest::newRow("first call answered") << true << false;
    QTest::newRow("first call answered, calls block others") << true << true;
}

// A second call to a button that already rings or talks is refused without touching that
// button: the refused call's end must not reset the first call's state.
void TestManagerSessions::busyDestinationKeepsItsCall()
{
    QFETCH(bool, answered);
    QFETCH(bool, blockCalls);
    m_manager->setGuiReady(true);
    inject(recordFrame(0, incoming(5201, 321, "sip:100@10.0.0.1", "sip:2001@10.0.0.2")));
    QVERIFY(m_tel->alerting());
    flush();
    if (answered) {
        m_manager->activateChannel(m_manager->channelBySession(0, 5201), 0, QString());
        const uint cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
        P1StatusChannel up = incoming(5201, 321, "sip:100@10.0.0.1", "sip:2001@10.0.0.2");
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        inject(recordFrame(cid, up));
        QTRY_COMPARE(m_tel->logicState(), ZURV::LogicS);
        flush();
    }
    // The state is taken down before the second call arrives, so the same comparison at the end
    // serves a ringing and an answered first call.
    const ZURV::ButtonLogicState before = m_tel->logicState();

    // The second call, for the same button, is refused as busy (or blocked by the call in
    // progress, shown on the button); its end follows.
    generalSettings.MuteGGSOnGgs = blockCalls;
    // The second caller is user 101, the other address of the same button. It is a different
    // partner with a different session, so just the button connects the two calls.
    inject(recordFrame(0, incoming(5202, 322, "sip:101@10.0.0.1", "sip:2001@10.0.0.2")));
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 5202u);
    QCOMPARE(int(sd.first().releaseCause), 17);
    // A call refused as busy counts as missed, because the operator could not take it. A call
    // blocked by the setting counts as none.
    QCOMPARE(m_tel->missedCallsCount(), blockCalls ? 0 : 1);
    P1StatusChannel gone = incoming(5202, 322, "sip:101@10.0.0.1", "sip:2001@10.0.0.2");
    gone.sigStatus = CS_DESTROYED;
    gone.mediaStatus = CS_DESTROYED;
    gone.cause = 17;
    inject(recordFrame(0, gone));
    QCOMPARE(m_tel->logicState(), before);
    QCOMPARE(m_tel->alerting(), !answered);
    // The first call must still belong to the button. If the end of the refused call had cleared
    // the link, the button could show the right state and still have lost its call.
    QCOMPARE(m_manager->channelBySession(0, 5201)->parentChannel, m_tel);
}

#include "tst_managersessions.moc"
