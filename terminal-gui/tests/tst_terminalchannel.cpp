/*
 * Drives TerminalChannel objects directly by feeding them session statuses and infos, then checks
 * the signals, log lines, widget properties and public fields that result. Before a test runs,
 * init() loads a panel of real widgets from an embedded form; the test builds channels over one of
 * those widgets, or over nullptr, with m_owner as their parent. The helpers status() and info()
 * pass records through the shared codec first, so a channel gets what a receiver would have read.
 * Afterwards cleanup() deletes the channels first and then the panel they were built over.
 * Settings and tables that live outside the test object are shared by the tests, so changes to
 * them have to be undone.
 */
#include "channeltestsuites.h"
#include "testsupport/timeoutscale.h"

#include <QBuffer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QUiLoader>
#include <QtTest>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "zurvbutton.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiostation.h"

using namespace P1Protocol;
using Steps = QVector<QPair<int, int>>; // signalling, media

namespace {

// Tests find these widgets by object name and repeat the values as expected numbers. For example,
// "radio" has listener 3, talker 4 and PTT list 4, which deviceSets() expects back after its
// restores, and a maxCallSilence of 1 on "silent1" becomes the 1000 ms interval in vadTimers().
// Changing a value here means changing those expectations too.
const char* const panelForm = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="tel">
   <property name="buttonID"><string>tel1</string></property>
   <property name="channelID"><uint>11</uint></property>
   <property name="called"><string>sip:100@10.0.0.1</string></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaTalker"><number>4</number></property>
  </widget>
  <widget class="ZURVButton" name="silent1">
   <property name="buttonID"><string>tel2</string></property>
   <property name="maxCallSilence"><number>1</number></property>
  </widget>
  <widget class="ZURVButton" name="silent2">
   <property name="buttonID"><string>tel3</string></property>
   <property name="maxCallSilence"><number>1</number></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio">
   <property name="buttonID"><string>r5</string></property>
   <property name="radioTitle"><string>R1</string></property>
   <property name="rxChannelsStr"><stringlist><string>101</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>101</string></stringlist></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaTalker"><number>4</number></property>
   <property name="vexaPttList"><stringlist><string>4</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStationEd137" name="ed137">
   <property name="buttonID"><string>e1</string></property>
   <property name="caller"><string>sip:gui@10.0.0.5</string></property>
   <property name="rxAddrList"><stringlist><string>sip:rx@10.0.0.7</string></stringlist></property>
   <property name="rxFreqList"><stringlist><string>118.100</string></stringlist></property>
   <property name="radioTitle"><string>E1</string></property>
   <property name="tetraMode"><bool>true</bool></property>
  </widget>
  <widget class="ZURVRadioStationGgs" name="ggs">
   <property name="buttonID"><string>g1</string></property>
   <property name="channelID"><uint>31</uint></property>
   <property name="called"><string>sip:ggs@10.0.0.8</string></property>
  </widget>
  <widget class="ZURVRadioStation" name="pair">
   <property name="buttonID"><string>r7</string></property>
   <property name="rxChannelsStr"><stringlist><string>111</string><string>112</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>111</string><string>112</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStation" name="bare">
   <property name="buttonID"><string>r6</string></property>
  </widget>
  <widget class="ZURVRadioStation" name="bssgroup">
   <property name="buttonID"><string>b3</string></property>
   <property name="radioGroupID"><number>3</number></property>
   <property name="bssSwitch"><bool>true</bool></property>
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

// A record as it travels: written and read back with the shared codec.
P1StatusChannel status(quint32 session, quint32 channel, quint8 sig, quint8 media, const QByteArray& caller = {},
                       quint8 mode = 0, QVector<P1MuxEntry> mixer = {})
{
    // Arguments left out stand for an empty caller, mode 0 and an empty mixer. An empty mixer
    // counts as a statement of its own: in deviceChannelUpDown() it means that a session has left
    // the mix.
    P1StatusChannel rec;
    rec.session = session;
    rec.channel = channel;
    rec.sigStatus = sig;
    rec.mediaStatus = media;
    rec.caller = caller;
    // Set for mode 0 as well, so the default argument travels as a mode that is present and has
    // the value 0.
    rec.hasMode = true;
    rec.mode = mode;
    rec.mixer = mixer;
    QByteArray packet;
    rec.Write(packet);
    P1StatusChannel read;
    // QVERIFY cannot be used here because it leaves the function with a plain return, and this one
    // has to return a record. A codec failure therefore aborts the whole run.
    if (!P1StatusChannel::Read(packet, read))
        qFatal("session status does not read back");
    return read;
}

// The callback sets just the fields that belong to the kind. It runs after session and kind are
// assigned and before the record is written, and it is called before this function returns, so a
// lambda may capture locals by reference.
P1InfoChannel info(quint32 session, quint16 kind, std::function<void(P1InfoChannel&)> fill)
{
    P1InfoChannel rec;
    rec.session = session;
    rec.kind = kind;
    fill(rec);
    QByteArray packet;
    rec.Write(packet);
    P1InfoChannel read;
    if (!P1InfoChannel::Read(packet, read))
        qFatal("session info does not read back");
    return read;
}

// Flag values as the tests use them: 0x09 is our own transmission (PTT state LogicM), 0x01 alone
// is another position transmitting (LogicMO), 0x02 is reception, and 0x00 ends whichever was
// running.
P1InfoChannel radioFlags(quint32 session, quint8 flags)
{
    return info(session, INFO_RADIO_FLAGS, [flags](P1InfoChannel& r) {
        r.radioFlags = flags;
        r.radioFlags2 = 0;
    });
}

// Takes the first argument of each recorded emission as text, so it suits signals such as LogMsg
// that carry their message there.
QStringList logOf(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& args : spy)
        lines << args.at(0).toString();
    return lines;
}

// Keeps the order of emission. A test can so pin one family of lines exactly, including repeats,
// without depending on other messages the channel writes in between.
QStringList linesStartingWith(const QSignalSpy& spy, const QString& prefix)
{
    QStringList lines;
    for (const QString& l : logOf(spy))
        if (l.startsWith(prefix))
            lines << l;
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and takes the rows of a test from the
// slot with the same name plus "_data". The class is defined in a source file, so the generated
// moc file has to be included at the end for its meta-object to be compiled.
class TestTerminalChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // init() and cleanup() run around each test function and, for a test with data, around each
    // single row. Rows therefore start with fresh widgets and no channels.
    void init();
    void cleanup();

    void callLines_data();
    void callLines();
    void holdLines();
    void radioPttAndTxCall();
    void generatorLatchesPtt_data();
    void generatorLatchesPtt();
    void radioRxCallSurvivesShortSilence();
    void standbyBecomingMainReappliesItsFlags();
    void rxCallEndedOnlyForRunningCall();
    void channelIdQueries();
    void ed137AndTrainingIntercom();
    void storedInfoKeepsEachKind();
    void bearings();
    void deviceChannelUpDown();
    void displayNames_data();
    void displayNames();
    void deviceClassification();
    void vadTimers();
    void answerOnRxVoice();
    void deviceSets();
    void bssSwitchShowsItsSelection();
    void bssMemberStation();
    void texts();
    void addresses();
    void calledListWithGaps();
    void referStatus_data();
    void referStatus();
    void sirenDurationTimer();
    void alarmIdFromCaller_data();
    void alarmIdFromCaller();
    void modePredicates_data();
    void modePredicates();
    void usability();
    void maxCallSilence_data();
    void maxCallSilence();
    void settingsWithoutWidget();

private:
    // findChild matches both the object name and the class, so a widget of another class under the
    // right name also ends in qFatal. Callers can use the result without a null check.
    template <class T>
    T* find(const char* name)
    {
        T* w = m_panel->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s of the expected class in the form", name);
        return w;
    }

    // Owns the loaded form and with it the widgets that find() returns; those pointers are valid
    // until cleanup().
    QScopedPointer<QWidget> m_panel;
    // Parent of the channels. A failing QVERIFY or QCOMPARE returns from the test at once, and
    // this parent still lets cleanup() reach what the test had created.
    QObject m_owner;
};

void TestTerminalChannel::initTestCase()
{
    // Has to come before the first QSignalSpy: a spy can record arguments of custom types such as
    // P1CID or SessionRxTxMode only if these are known to the meta-type system.
    TerminalChannel::registerMetaTypes();
}

void TestTerminalChannel::init()
{
    QUiLoader loader;
    loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    // Checked before loading because the loader falls back to the base class named in the form's
    // customwidgets section when it does not know a class. Without the plugin the form could load
    // and the tests would fail later in less obvious ways.
    QVERIFY(loader.availableWidgets().contains("ZURVButton"));
    QVERIFY(loader.availableWidgets().contains("ZURVRadioStation"));
    QBuffer buffer;
    buffer.setData(panelForm);
    m_panel.reset(loader.load(&buffer));
    QVERIFY2(m_panel, qPrintable(loader.errorString()));
    // Puts the defaults back, so the DefaultAON that addresses() sets does not reach the tests
    // after it.
    generalSettings = GeneralSettings();
}

void TestTerminalChannel::cleanup()
{
    // Channels hold on to the widget they were created with, so they go before the panel does.
    qDeleteAll(m_owner.children());
    m_panel.reset();
}

// Each row is a sequence of signalling and media states for one session, together with the exact
// "CALL:" lines it has to produce.
void TestTerminalChannel::callLines_data()
{
    QTest::addColumn<bool>("eavesdrop");
    QTest::addColumn<Steps>("steps"); // signalling, media
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("connected then released")
        << false << Steps{{CS_OUTGOING, CS_NONE}, {CS_UP, CS_UP}, {CS_DESTROYED, CS_DESTROYED}}
        << QStringList{"CALL: started", "CALL: ended"};
    // A call that was never connected still ends: the only line is "CALL: ended", so a listener
    // has to expect callEnded without an earlier callStarted.
    QTest::newRow("released while ringing")
        << false << Steps{{CS_OUTGOING, CS_NONE}, {CS_DESTROYED, CS_DESTROYED}}
        << QStringList{"CALL: ended"};
    // The same steps as in the first row, so the missing lines can only come from the eavesdropper
    // setting.
    QTest::newRow("eavesdropper writes nothing")
        << true << Steps{{CS_OUTGOING, CS_NONE}, {CS_UP, CS_UP}, {CS_DESTROYED, CS_DESTROYED}}
        << QStringList{};
}

void TestTerminalChannel::callLines()
{
    QFETCH(bool, eavesdrop);
    QFETCH(Steps, steps);
    QFETCH(QStringList, lines);
    auto* channel = new TerminalChannel(find<ZURVButton>("tel"), 11, CT_SIP, &m_owner, 0);
    // Set before the first status, since the calls that follow are already judged by it.
    channel->setEavesdropper(eavesdrop);
    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    QSignalSpy started(channel, &TerminalChannel::callStarted);
    QSignalSpy ended(channel, &TerminalChannel::callEnded);
    for (int i = 0; i < steps.size(); ++i) {
        channel->setSessionStatus(status(7001, 11, quint8(steps[i].first), quint8(steps[i].second)), {});
        // The session time starts with the first status, while the call is still ringing;
        // callStarted comes later, when signalling and media are both up.
        if (i == 0 && !eavesdrop)
            QVERIFY(channel->sessionStartMs > 0);
        if (i == 0)
            QCOMPARE(started.count(), 0); // ringing is not a call yet
    }
    QCOMPARE(linesStartingWith(log, "CALL:"), lines);
    // The expected signal counts are taken from the log lines, which ties the two together: a row
    // with "CALL: ended" alone demands 0 callStarted and 1 callEnded.
    QCOMPARE(started.count(), lines.count("CALL: started"));
    QCOMPARE(ended.count(), lines.count("CALL: ended"));
    // After the last step the session time is back at zero, for the eavesdropper too.
    QCOMPARE(channel->sessionStartMs, qint64(0));
    if (!lines.isEmpty())
        QVERIFY(channel->callEndedMs >= channel->callStartedMs);
}

// A call is on hold when its signalling is up but its media is not: both CS_INCOMING and
// CS_OUTGOING as media state count. The test goes through both and leaves hold in two ways, by
// media coming up again and by the call going down.
void TestTerminalChannel::holdLines()
{
    auto* button = find<ZURVButton>("tel");
    auto* channel = new TerminalChannel(button, 11, CT_SIP, &m_owner, 0);
    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    QSignalSpy hold(channel, &TerminalChannel::holdStateChanged);
    channel->setLogicState(ZURV::LogicS);
    channel->setSessionStatus(status(7001, 11, CS_UP, CS_UP), {});
    QCOMPARE(button->property("onhold").toBool(), false);

    channel->setSessionStatus(status(7001, 11, CS_UP, CS_INCOMING), {});
    QCOMPARE(button->property("onhold").toBool(), true);
    QVERIFY(channel->holdStartMs > 0);
    QVERIFY(channel->isOnHold());

    channel->setSessionStatus(status(7001, 11, CS_UP, CS_UP), {});
    QCOMPARE(button->property("onhold").toBool(), false);

    channel->setSessionStatus(status(7001, 11, CS_UP, CS_OUTGOING), {});
    QCOMPARE(button->property("onhold").toBool(), true);
    // The media state stays CS_OUTGOING here, so it is the signalling leaving CS_UP that ends the
    // hold. This path writes its own line, "OFF2".
    channel->setSessionStatus(status(7001, 11, CS_DOWNING, CS_OUTGOING), {});
    QCOMPARE(button->property("onhold").toBool(), false);

    // Five lines but four signals: the first status writes an OFF line although the call was not
    // on hold before, and that one emits no holdStateChanged. The first emission is therefore the
    // switch to true.
    QCOMPARE(linesStartingWith(log, "HOLD:"),
             (QStringList{"HOLD: setSessionStatus OFF", "HOLD: setSessionStatus ON", "HOLD: setSessionStatus OFF",
                          "HOLD: setSessionStatus ON", "HOLD: setSessionStatus OFF2"}));
    QCOMPARE(hold.count(), 4);
    QCOMPARE(hold.at(0).at(0).toBool(), true);
    QCOMPARE(hold.last().at(0).toBool(), false);
}

// Tells our own transmission from somebody else's on the same radio. Both set the PTT state, but
// only ours starts a transmit call and makes talksNow() true.
void TestTerminalChannel::radioPttAndTxCall()
{
    auto* channel = new TerminalChannel(find<ZURVRadioStation>("radio"), 101, CT_RADIO, &m_owner, 0);
    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    QSignalSpy started(channel, &TerminalChannel::callStarted);
    QSignalSpy ended(channel, &TerminalChannel::callEnded);
    QSignalSpy ptt(channel, &TerminalChannel::logicStatePttChanged);
    channel->setSessionStatus(status(5001, 101, CS_UP, CS_UP), {});

    channel->setSessionInfo(radioFlags(5001, 0x09), false, 0);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicM);
    QCOMPARE(started.count(), 1);
    QVERIFY(channel->callStartedMs > 0);
    QVERIFY(channel->talksNow());

    channel->setSessionInfo(radioFlags(5001, 0x00), false, 0);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicNone);
    QCOMPARE(ended.count(), 1);

    // Another position keys the radio: state 8 and no call of ours.
    channel->setSessionInfo(radioFlags(5001, 0x01), false, 0);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicMO);
    QCOMPARE(started.count(), 1);
    QVERIFY(!channel->talksNow());
    QCOMPARE(linesStartingWith(log, "TX CALL:"), (QStringList{"TX CALL: started", "TX CALL: ended"}));
    // One emission for each change of state: LogicM, LogicNone, LogicMO.
    QCOMPARE(ptt.count(), 3);
}

// One row for each way a channel can find its button kind: a call button, a radio station and an
// ED-137 station. The channel type has to fit the widget class.
void TestTerminalChannel::generatorLatchesPtt_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("kind");
    QTest::newRow("call button") << "tel" << int(CT_SIP);
    QTest::newRow("radio") << "radio" << int(CT_RADIO);
    QTest::newRow("ED-137 radio") << "ed137" << int(CT_ED137);
}

// While the generator sends its tone the PTT (a call button) latches whatever its configured
// kind; afterwards the configured kind applies again. There and back, twice. (The radio's PTT
// through the window: tst_radiohandlers.)
void TestTerminalChannel::generatorLatchesPtt()
{
    QFETCH(QString, widget);
    QFETCH(int, kind);
    QWidget* w = m_panel->findChild<QWidget*>(widget);
    QVERIFY(w);
    // setProperty returns true only for a property the class declares, so this also proves that
    // all three widget classes really have a buttonKind.
    QVERIFY(w->setProperty("buttonKind", int(ZURVButton::NoFixationKind)));
    auto* channel = new TerminalChannel(w, 101, uchar(kind), &m_owner, 0);
    QCOMPARE(channel->buttonKind(), int(ZURVButton::NoFixationKind));
    QSignalSpy changed(channel, &TerminalChannel::generatorStateChanged);
    // The second round would fail if the first had stored the latching kind in place of the
    // configured one.
    for (int round = 0; round < 2; ++round) {
        // The second argument decides about the signal: switching on is silent here and switching
        // off is reported, which makes 2 emissions in two rounds.
        channel->setGeneratorState(true, false);
        QVERIFY(channel->generatorState());
        QCOMPARE(channel->buttonKind(), int(ZURVButton::FixationKind));
        channel->setGeneratorState(false, true);
        QVERIFY(!channel->generatorState());
        QCOMPARE(channel->buttonKind(), int(ZURVButton::NoFixationKind));
    }
    QCOMPARE(changed.count(), 2); // the silent switches emit nothing
    // Deleting the channel also takes it out of m_owner's children, so cleanup() does not meet it
    // again.
    delete channel;
}

// A pause in reception does not end the receive call at once. It arms a timer, and reception that
// returns before the timer fires continues the same call.
void TestTerminalChannel::radioRxCallSurvivesShortSilence()
{
    auto* channel = new TerminalChannel(find<ZURVRadioStation>("radio"), 101, CT_RADIO, &m_owner, 0);
    // Long enough for the next infos to arrive within the pause, short enough to keep the test
    // quick. The value is also what the end time is corrected by.
    channel->setRxCallEndDelay(300);
    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    QSignalSpy rxStarted(channel, &TerminalChannel::radioRxCallStarted);
    QSignalSpy rxEnded(channel, &TerminalChannel::radioRxCallEnded);
    channel->setSessionStatus(status(5001, 101, CS_UP, CS_UP), {});
    channel->setLogicStateRx(ZURV::LogicM);

    channel->setSessionInfo(radioFlags(5001, 0x02), false, 0);
    QCOMPARE(rxStarted.count(), 1);
    QCOMPARE(channel->activeSubchannelIdRx(true, true), P1CID(101));
    channel->setSessionInfo(radioFlags(5001, 0x00), false, 0);
    QVERIFY(channel->rxCallEndDelayTimer->isActive());
    // Reception is back: the timer stops, and neither a second start nor an end is reported.
    channel->setSessionInfo(radioFlags(5001, 0x02), false, 0);
    QVERIFY(!channel->rxCallEndDelayTimer->isActive());
    QCOMPARE(rxStarted.count(), 1);
    QCOMPARE(rxEnded.count(), 0);

    // The end is dated back by the configured delay, not by a fixed 1500 ms.
    channel->setSessionInfo(radioFlags(5001, 0x00), false, 0);
    const qint64 silenceAt = QDateTime::currentMSecsSinceEpoch();
    // The scaled value is only an upper limit for slow machines; the wait returns as soon as the
    // signal arrives.
    QVERIFY(rxEnded.wait(TestSupport::ScaledMs(2000)));
    QCOMPARE(rxEnded.count(), 1);
    // If reception stops at T, the timer fires at about T + 300 and the end is recorded as about T
    // + 300 - 300 = T. Subtracting a fixed 1500 would give T - 1200, well outside the unscaled
    // tolerance of 150 ms.
    QVERIFY2(qAbs(channel->rxCallEndedMs - silenceAt) < TestSupport::ScaledMs(150),
             qPrintable(QString::number(channel->rxCallEndedMs - silenceAt)));
    // Zero marks that no receive call is running; rxCallEndedOnlyForRunningCall() relies on the
    // same rule.
    QCOMPARE(channel->rxCallStartedMs, qint64(0));
    QCOMPARE(linesStartingWith(log, "RX CALL:"),
             (QStringList{"RX CALL: started on setSessionInfo", "RX CALL: end call delay timer start on setSessionInfo",
                          "RX CALL: end call delay timer stop on setSessionInfo",
                          "RX CALL: end call delay timer start on setSessionInfo", "RX CALL: ended on delay timer"}));
}

// A radio with a main and a reserve subchannel: what the reserve received while it stood by is
// only filed; once the main goes standby the reserve's last flags apply at once.
void TestTerminalChannel::standbyBecomingMainReappliesItsFlags()
{
    auto* station = find<ZURVRadioStation>("pair");
    auto* channel = new TerminalChannel(station, 111, CT_RADIO, &m_owner, 0);
    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    QSignalSpy rxStarted(channel, &TerminalChannel::radioRxCallStarted);
    QSignalSpy switched(channel, &TerminalChannel::radioStandbyActiveChanged);
    channel->setLogicState(ZURV::LogicS);
    // One channel carries two sessions here, one for each subchannel. Infos are matched to their
    // subchannel by session number, so both have to be known before the flags arrive.
    channel->setSessionStatus(status(5011, 111, CS_UP, CS_UP), {});
    channel->setSessionStatus(status(5012, 112, CS_UP, CS_UP), {});
    // A second argument of 3 puts a subchannel on standby and 0 takes it out again, as the active
    // receive id shows before and after the switch.
    station->setStandby(112, 3, true);
    channel->setLogicStateRx(ZURV::LogicM);
    QCOMPARE(channel->activeSubchannelIdRx(true, true), P1CID(111));
    // The reserve receives while 111 is the active one: no call starts and the channel's receive
    // media stays off, but the flags are kept for later.
    channel->setSessionInfo(radioFlags(5012, 0x02), true, 1);
    QCOMPARE(rxStarted.count(), 0);
    QVERIFY(!channel->rxMediaOn(false));

    // Drops what the first setStandby may have emitted, so that the check below sees the
    // switch-over alone.
    switched.clear();
    station->setStandby(111, 3, true);
    station->setStandby(112, 0, true);
    QVERIFY(!switched.isEmpty());
    QCOMPARE(channel->activeSubchannelIdRx(true, true), P1CID(112));
    // The "2+0" are the two flag bytes filed earlier, radioFlags 0x02 and radioFlags2 0. There has
    // to be exactly one such line, although two standby changes were needed.
    QCOMPARE(linesStartingWith(log, "STANDBY:"),
             QStringList{QStringLiteral("STANDBY: s=5012 ch=112 became main -> reapply last flags=2+0")});
    QVERIFY(channel->rxMediaOn(false));
    // No new info has arrived since the switch: the call starts from the stored flags alone.
    QCOMPARE(rxStarted.count(), 1);
}

void TestTerminalChannel::rxCallEndedOnlyForRunningCall()
{
    // A station without subchannels has no active receive subchannel.
    auto* station = find<ZURVRadioStation>("bare");
    auto* channel = new TerminalChannel(station, 0, CT_RADIO, &m_owner, 0);
    QSignalSpy rxEnded(channel, &TerminalChannel::radioRxCallEnded);
    // Invoked by name with the values false and true, as if the station had reported the change
    // itself. Since rxCallStartedMs is still zero, the channel must not report an end.
    QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, false), Q_ARG(bool, true)));
    QCOMPARE(rxEnded.count(), 0);
    QCOMPARE(channel->rxCallEndedMs, qint64(0));

    // Setting the start time by hand is all it takes to make a call count as running; the same
    // event now ends it and clears the start time.
    channel->rxCallStartedMs = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, false), Q_ARG(bool, true)));
    QCOMPARE(rxEnded.count(), 1);
    QVERIFY(channel->rxCallEndedMs > 0);
    QCOMPARE(channel->rxCallStartedMs, qint64(0));
}

// The two id lists overlap in 12 alone, so 11 and 13 show that the receive and transmit queries do
// not look into each other's list.
void TestTerminalChannel::channelIdQueries()
{
    // Receive ids 11 and 12, transmit ids 12 and 13.
    auto* station = find<ZURVRadioStation>("bare");
    station->setDesignerMode(false);
    station->setRxChannels({11, 12});
    station->setTxChannels({12, 13});
    auto* channel = new TerminalChannel(station, 0, CT_RADIO, &m_owner, 0);
    for (P1CID id : {11u, 12u})
        QVERIFY(isRxChannelId(channel, id));
    QVERIFY(!isRxChannelId(channel, 13));
    // The channel itself was created with id 0, which must still not pass for a receive
    // subchannel.
    QVERIFY(!isRxChannelId(channel, 0));
    for (P1CID id : {12u, 13u})
        QVERIFY(isTxChannelId(channel, id));
    QVERIFY(!isTxChannelId(channel, 11));

    P1StatusChannel own;
    own.channel = 1;
    own.session = 501;
    P1StatusChannel sub = own;
    sub.channel = 12;
    sub.session = 502;
    // Filled in directly, to test the lookup without any status handling.
    channel->lastStatus = own;
    channel->statusByChannel.insert(12, sub);
    // 12 has an entry of its own and gives session 502. Id 0 and the unknown id 99 both fall back
    // to lastStatus and give 501, so a caller cannot tell from the result alone that an id was
    // unknown.
    QCOMPARE(channel->subchannelStatus(12).session, 502u);
    QCOMPARE(channel->subchannelStatus(0).session, 501u);
    QCOMPARE(channel->subchannelStatus(99).session, 501u);
}

void TestTerminalChannel::ed137AndTrainingIntercom()
{
    auto* ed = new TerminalChannel(m_panel->findChild<QWidget*>("ed137"), 71, CT_ED137, &m_owner, 0);
    QVERIFY(ed->tetraMode());
    QVERIFY(ed->isUsable());
    // The title is made from this number and shows 118.1, while ed137Frequency() below returns the
    // text of the form's frequency list as it was written, 118.100.
    ed->setRadioFrequency(118.1f);
    QCOMPARE(ed->title(false, false), QStringLiteral("E1 [118.1]")); // frequency even when not asked for
    QCOMPARE(ed->ed137Frequency(true, 0), QStringLiteral("118.100"));
    QSignalSpy edLog(ed, &TerminalChannel::LogMsg);
    QSignalSpy edRx(ed, &TerminalChannel::radioRxCallStarted);
    QSignalSpy edRxEnd(ed, &TerminalChannel::radioRxCallEnded);
    ed->setSessionStatus(status(6001, 71, CS_UP, CS_UP), {});
    // With the flag 0x01 an ordinary radio channel starts no call of its own, see
    // radioPttAndTxCall(). In TETRA mode the same state starts and ends a receive call, and the
    // log lines name setLogicStatePtt as the place.
    ed->setSessionInfo(radioFlags(6001, 0x01), false, 0); // another position talks: TETRA receive call
    QCOMPARE(ed->logicStatePtt(), ZURV::LogicMO);
    ed->setSessionInfo(radioFlags(6001, 0x00), false, 0);
    QCOMPARE(edRx.count(), 1);
    QCOMPARE(edRxEnd.count(), 1);
    QCOMPARE(linesStartingWith(edLog, "RX CALL:"),
             (QStringList{"RX CALL: started on setLogicStatePtt", "RX CALL: ended on setLogicStatePtt"}));
    // The form sets a receive address and no transmit address; the comma after the first part is
    // kept even so.
    QCOMPARE(ed->calledAddress(false, 0, false), QStringLiteral("sip:rx@10.0.0.7,"));

    auto* ggs = new TerminalChannel(m_panel->findChild<QWidget*>("ggs"), 31, CT_SIP_RADIO, &m_owner, 0);
    QVERIFY(ggs->isSimplex());
    QSignalSpy ggsLog(ggs, &TerminalChannel::LogMsg);
    QSignalSpy ggsStarted(ggs, &TerminalChannel::callStarted);
    // No radio flags are sent to this channel: the state LogicS alone sets the PTT to LogicM and
    // starts the transmit call, and LogicNone ends it.
    ggs->setLogicState(ZURV::LogicS); // the station's PTT follows its state
    QCOMPARE(ggs->logicStatePtt(), ZURV::LogicM);
    ggs->setLogicState(ZURV::LogicNone);
    QCOMPARE(ggs->logicStatePtt(), ZURV::LogicNone);
    QCOMPARE(ggsStarted.count(), 1);
    QCOMPARE(linesStartingWith(ggsLog, "TX CALL:"), (QStringList{"TX CALL: started", "TX CALL: ended"}));
}

void TestTerminalChannel::storedInfoKeepsEachKind()
{
    // The hold mark of an ED-137 call lives in the stored session info; infos of other kinds
    // that follow must not wipe it.
    auto* ed = new TerminalChannel(m_panel->findChild<QWidget*>("ed137"), 72, CT_ED137, &m_owner, 0);
    ed->setLogicState(ZURV::LogicS);
    ed->setSessionStatus(status(6101, 72, CS_UP, CS_UP), {});
    // Each helper info carries one kind of content for the same session, so whatever else the
    // channel still knows afterwards must come from earlier infos.
    const auto hold = [](quint8 m) { return info(6101, INFO_HOLD, [m](P1InfoChannel& r) { r.hold = m; }); };
    const P1InfoChannel vad = info(6101, INFO_VAD, [](P1InfoChannel& r) { r.vad = 1; });
    for (int round = 0; round < 2; ++round) {
        ed->setSessionInfo(hold(1), false, 0);
        QVERIFY(ed->isOnHold());
        ed->setSessionInfo(vad, false, 0);
        ed->setSessionInfo(radioFlags(6101, 0x00), false, 0);
        QVERIFY2(ed->isOnHold(), "a VAD or radio flags info cleared the hold mark");
        // Stored infos are merged field by field: kind tells which info came last, while hold and
        // vad keep the value from the last info of their own kind.
        QCOMPARE(ed->lastInfo.kind, quint16(INFO_RADIO_FLAGS));
        QCOMPARE(ed->infoBySession.value(6101).hold, quint8(1));
        // Only an info of the hold kind ends the hold, by an explicit 0. The vad value of 1
        // survives it in turn, although the last record was about hold.
        ed->setSessionInfo(hold(0), false, 0);
        QVERIFY(!ed->isOnHold());
        QCOMPARE(ed->lastInfo.vad, quint8(1));
    }
}

void TestTerminalChannel::bearings()
{
    auto* station = find<ZURVRadioStation>("radio");
    // Sending, address and frequency are set on the station before the channel exists; the channel
    // uses them when the PTT flag arrives.
    station->setSendBearing(true);
    station->setBearingAddress(QStringLiteral("127.0.0.1:4000"));
    station->setRadioFrequency(118.5f);
    auto* channel = new TerminalChannel(station, 101, CT_RADIO, &m_owner, 0);
    QSignalSpy bearing(channel, &TerminalChannel::sendRadioBearing);
    channel->setSessionStatus(status(5001, 101, CS_UP, CS_UP), {});

    channel->setSessionInfo(radioFlags(5001, 0x09), false, 0);
    // The first bearing goes out together with the key press, not after the first interval. Its
    // arguments are mode (1 while transmitting), frequency, host and port, the last two split from
    // the station's "host:port" text.
    QCOMPARE(bearing.count(), 1);
    QCOMPARE(bearing.at(0).at(0).value<P1Mode>(), P1Mode(1));
    QCOMPARE(bearing.at(0).at(1).toFloat(), 118.5f);
    QCOMPARE(bearing.at(0).at(2).toByteArray(), QByteArray("127.0.0.1"));
    QCOMPARE(bearing.at(0).at(3).value<P1IPPort>(), P1IPPort(4000));
    QTRY_VERIFY_WITH_TIMEOUT(bearing.count() >= 3, TestSupport::ScaledMs(1400)); // every 500 ms while transmitting
    // A quality report after the flags carries no PTT flag: the bearings still say transmitting.
    channel->setSessionInfo(info(5001, INFO_RADIO_QUALITY, [](P1InfoChannel& r) { r.q = 0.8f; }), false, 0);
    // Counted after the quality info, so the loop below checks only bearings sent since then. Mode
    // 1 in all of them shows that the transmit state is not taken from the latest info alone.
    const int beforeQuality = bearing.count();
    QTRY_VERIFY_WITH_TIMEOUT(bearing.count() >= beforeQuality + 2, TestSupport::ScaledMs(1400));
    for (int i = beforeQuality; i < bearing.count(); ++i)
        QCOMPARE(bearing.at(i).at(0).value<P1Mode>(), P1Mode(1));

    channel->setSessionInfo(radioFlags(5001, 0x00), false, 0);
    // The release itself sends one last bearing with mode 0, which is already in this count.
    const int afterRelease = bearing.count();
    QCOMPARE(bearing.last().at(0).value<P1Mode>(), P1Mode(0));
    // Longer than the 500 ms interval, so a repeat timer left running would show up as a further
    // bearing.
    QTest::qWait(600);
    QCOMPARE(bearing.count(), afterRelease);

    // An address without a port cannot be used: neither the press nor the release sends anything,
    // and the count stays the same.
    station->setBearingAddress(QStringLiteral("127.0.0.1"));
    channel->setSessionInfo(radioFlags(5001, 0x09), false, 0);
    channel->setSessionInfo(radioFlags(5001, 0x00), false, 0);
    QCOMPARE(bearing.count(), afterRelease);
}

// A device channel needs no widget. Its first up is reported by vexaChannelFirstUp alone; later
// changes go out through vexaChannelUpDown, in both directions.
void TestTerminalChannel::deviceChannelUpDown()
{
    auto* device = new TerminalChannel(nullptr, 40, CT_VEXA, &m_owner, 0);
    QSignalSpy firstUp(device, &TerminalChannel::vexaChannelFirstUp);
    QSignalSpy upDown(device, &TerminalChannel::vexaChannelUpDown);
    QSignalSpy mixer(device, &TerminalChannel::mixerAffectedSessions);
    device->setSessionStatus(status(9001, 40, CS_UP, CS_UP, "Headset_#1", 0, {{5001, 0}}), {});
    QCOMPARE(firstUp.count(), 1);
    QCOMPARE(upDown.count(), 0);
    QCOMPARE(mixer.count(), 1);
    // This status has no mixer entries, so session 5001, which the first status had in the mix,
    // drops out. That is the second mixerAffectedSessions; the third status changes nothing in the
    // mix.
    device->setSessionStatus(status(9001, 40, CS_DOWN, CS_DOWN), {});
    device->setSessionStatus(status(9001, 40, CS_UP, CS_UP), {});
    QCOMPARE(firstUp.count(), 1);
    QCOMPARE(upDown.count(), 2);
    QCOMPARE(upDown.at(0).at(0).value<P1ChannelStatus>(), CS_DOWN);
    QCOMPARE(upDown.at(1).at(0).value<P1ChannelStatus>(), CS_UP);
    QCOMPARE(mixer.count(), 2); // the session left the mix: affected once more
}

// The names come from the device server and the display texts are shown to the operator. A
// position of -1 leaves the numbering to the function.
void TestTerminalChannel::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("display");
    // The number in the name is not simply copied: device 6 is shown as number 2, and with a
    // different noun than device 2 in the next row.
    QTest::newRow("headset half") << "Headset_#6" << -1 << "Гарнитурный динамик #2";
    QTest::newRow("headset") << "Headset_#2" << -1 << "Гарнитура #2";
    QTest::newRow("handset") << "Handset" << -1 << "Трубка";
    QTest::newRow("numbered pedal") << "PTT_pedal_interface_#3" << -1 << "Педаль #3";
    QTest::newRow("multi-hub") << "MHub_Control_3" << -1 << "Мультихаб";
    // This row and the next differ in the position alone: -1 gives a numbered speaker, 0 gives one
    // without a number. If cached texts outlive a row, the position has to be part of the cache
    // key.
    QTest::newRow("sound-card speaker") << "card~audio-speaker~" << -1 << "Динамик #1";
    QTest::newRow("sound-card speaker at 0") << "card~audio-speaker~" << 0 << "Динамик";
    QTest::newRow("recorder line") << "rec~audio-rec~_#2" << -1 << "Линия звукозаписи магнитофона #2";
    // An unknown name is kept whole and the number found in it is added once more, hence "#2 #2".
    // Without a number the name is returned unchanged.
    QTest::newRow("unknown numbered") << "Gadget_#2" << -1 << "Gadget_#2 #2";
    QTest::newRow("unknown") << "Gadget" << -1 << "Gadget";
}

void TestTerminalChannel::displayNames()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, display);
    QCOMPARE(getVexaDisplayName(name, position), display);
    // The second call has to give the same text as the first, which computed it.
    QCOMPARE(getVexaDisplayName(name, position), display); // from the cache
}

void TestTerminalChannel::deviceClassification()
{
    auto* headset = new TerminalChannel(nullptr, 41, CT_VEXA, &m_owner, 0);
    headset->setSessionStatus(status(9002, 41, CS_UP, CS_UP, "caller", 0), {});
    // The channel now has both a caller and a called name, and the called one decides what the
    // device is.
    headset->lastStatus.called = "Headset_#6";
    QVERIFY(headset->isListenerDevice());
    QVERIFY(!headset->isTalkerDevice()); // a headset's speaker half
    QVERIFY(!headset->isHeadset());
    QCOMPARE(headset->deviceDisplayName(), QStringLiteral("Гарнитурный динамик #2"));

    auto* card = new TerminalChannel(nullptr, 42, CT_AUDIO, &m_owner, 0);
    // Here only the caller is set, and the device name is taken from there.
    card->lastStatus.caller = "front~audio-mic~";
    QCOMPARE(card->deviceName(), QStringLiteral("front~audio-mic~"));
    QVERIFY(card->isTalkerDevice());
    QVERIFY(card->isMicrophone());
    QVERIFY(!card->isListenerDevice());

    auto* phone = new TerminalChannel(nullptr, 43, CT_SIP, &m_owner, 0);
    // isSpeaker() goes by the name alone, so it is true for a telephone channel too.
    // isListenerDevice() and deviceName() also look at the channel type and reject it.
    phone->lastStatus.called = "SPEAKER";
    QVERIFY(phone->isSpeaker());
    QVERIFY(!phone->isListenerDevice());
    QVERIFY(phone->deviceName().isEmpty());

    auto* pedal = new TerminalChannel(nullptr, 44, CT_VEXA, &m_owner, 0);
    pedal->lastStatus.called = "PTT_pedal_interface_#1";
    // Before any button has reported, nothing counts as pressed and no button can be selected.
    QVERIFY(!pedal->pttButtonsAllDown(VexaButtonStatus{0xFF, 0, 0, 0, 0, 0}));
    QVERIFY(!pedal->isPttButtonSelectable(1));
    // Stored states: button 1 has 0x04 and counts as down, button 2 has 0x00 and is up. That
    // leaves button 2 as the selectable one.
    pedal->buttonStatusById.insert(1, VexaButtonStatus{1, 0x04, 0, 0, 0, 0});
    pedal->buttonStatusById.insert(2, VexaButtonStatus{2, 0x00, 0, 0, 0, 0});
    // The status passed in replaces the stored one for the same button. The id 0xFF belongs to
    // neither, so button 2 still counts as up and the answer is no; with id 2 and 0x04 both are
    // down and it is yes.
    QVERIFY(!pedal->pttButtonsAllDown(VexaButtonStatus{0xFF, 0x04, 0, 0, 0, 0}));
    QVERIFY(pedal->pttButtonsAllDown(VexaButtonStatus{2, 0x04, 0, 0, 0, 0}));
    QVERIFY(pedal->isPttButtonSelectable(2));
    QVERIFY(!pedal->isPttButtonSelectable(1));
    // The name carries both a microphone and a handset mark, and the handset wins.
    QCOMPARE(audioDeviceKindName("x~audio-mic~~audio-hand~"), QStringLiteral("handset"));
    QCOMPARE(stringListToString({"a", "b"}), QStringLiteral("a,b"));
}

// Silence is watched separately for receiving and transmitting, one timer each. A channel that
// watches both reports only when both have run out, while one that watches receiving alone reports
// after the first.
void TestTerminalChannel::vadTimers()
{
    auto* both = new TerminalChannel(find<ZURVButton>("silent1"), 21, CT_SIP, &m_owner, 0);
    auto* rxOnly = new TerminalChannel(find<ZURVButton>("silent2"), 22, CT_SIP, &m_owner, 0);
    QCOMPARE(both->vadTimers.first()->interval(), 1000);
    QSignalSpy required(both, &TerminalChannel::vadRequired);
    QSignalSpy silentBoth(both, &TerminalChannel::maxCallSilenceReached);
    QSignalSpy silentRx(rxOnly, &TerminalChannel::maxCallSilenceReached);

    // From state LogicS the channel derives mode 0, which watches both directions; going back to
    // LogicNone sets -1 and stops the timers.
    both->setLogicState(ZURV::LogicS); // derives both directions
    QCOMPARE(both->vadMode, 0);
    both->requestVad(-1);
    QCOMPARE(required.count(), 1);
    // Mode 1 limits this channel to receiving. It serves as the control: its timer has to fire in
    // the same time in which the other channel stays quiet.
    rxOnly->requestVad(1);
    both->setVadActivity(false, true); // transmit voice: only receive is silent

    QVERIFY(silentRx.wait(2000));
    QCOMPARE(silentRx.at(0).at(0).value<SessionRxTxMode>(), SessionRx);
    // The receive timer has run out and left its mark in the "tout" property, but the signal is
    // held back because there was still voice in the transmit direction.
    QTRY_VERIFY(both->vadTimers.first()->property("tout").toBool());
    QCOMPARE(silentBoth.count(), 0);

    both->setVadActivity(false, false); // transmit falls silent too
    QVERIFY(silentBoth.wait(2000));
    QCOMPARE(silentBoth.count(), 1);
    // The report names both directions, although the two timers ran out at different times.
    QCOMPARE(silentBoth.at(0).at(0).value<SessionRxTxMode>(), SessionRxTx);

    both->setLogicState(ZURV::LogicNone);
    QCOMPARE(both->vadMode, -1);
    QVERIFY(!both->vadTimers.last()->isActive());
}

// With answerOnRxVoice set, the state LogicS does not count as answered; the first voice from the
// other side does.
void TestTerminalChannel::answerOnRxVoice()
{
    auto* channel = new TerminalChannel(find<ZURVButton>("silent1"), 21, CT_SIP, &m_owner, 0);
    channel->answerOnRxVoice = true;
    QSignalSpy answered(channel, &TerminalChannel::answeredChanged);
    channel->setLogicState(ZURV::LogicS);
    QVERIFY(!channel->answered);
    QCOMPARE(answered.count(), 0);
    const auto vad = [](quint8 bits) { return info(7001, INFO_VAD, [bits](P1InfoChannel& r) { r.vad = bits; }); };
    // Bit 0x02 is not received voice and must not answer the call. Bit 0x01 is, as the next info
    // shows.
    channel->setSessionInfo(vad(0x02), false, 0);
    QVERIFY(!channel->answered);
    channel->setSessionInfo(vad(0x01), false, 0);
    QVERIFY(channel->answered);
    channel->setSessionInfo(vad(0x01), false, 0);
    // The repeated voice info leaves an answered call alone, so there is one emission and not two.
    QCOMPARE(answered.count(), 1);
}

// The channel switches a best-signal group's switch through the station's sub-button as the
// widget holds it: on, it looks multiplexed; off, it drops a priority that was on and says so.
// There and back, twice.
void TestTerminalChannel::bssSwitchShowsItsSelection()
{
    auto* station = find<ZURVRadioStation>("bssgroup");
    auto* channel = new TerminalChannel(station, 300, CT_RADIO, &m_owner, 0);
    // The station's own sub-button, not a copy: what the channel sets must be visible here at
    // once.
    ZURVRadioButtonBss* bss = station->bssButton();
    QSignalSpy priority(station, &ZURVRadioStation::radioBssSwitchedPriority);
    for (int round = 1; round <= 2; ++round) {
        channel->setBssOn(true);
        QVERIFY(bss->bssOn());
        QCOMPARE(int(bss->logicState()), int(ZURV::LogicM));
        QVERIFY(bss->property("logic_inmux").toBool());
        bss->setBssPrioOn(true); // as the main window does when the operator asks for priority
        channel->setBssOn(false);
        QVERIFY(!bss->bssOn());
        QCOMPARE(int(bss->logicState()), int(ZURV::LogicNone));
        QVERIFY(!bss->bssPrioOn());
        QVERIFY(!bss->property("radioBssPrio").toBool());
        // One priority signal for each round, with the value false. Only the switching off reports
        // through the station; a second emission anywhere in the round would break this count.
        QCOMPARE(priority.count(), round);
        QCOMPARE(priority.last().first().toBool(), false);
    }
}

// A station of a best-signal group without the group's switch: switching on leaves the
// follow mode first, only a station with BSS on can be the selected receiver, and the
// group's switch station never is. There and back, twice.
void TestTerminalChannel::bssMemberStation()
{
    auto* station = find<ZURVRadioStation>("radio");
    auto* channel = new TerminalChannel(station, 101, CT_RADIO, &m_owner, 0);
    auto* group = new TerminalChannel(find<ZURVRadioStation>("bssgroup"), 300, CT_RADIO, &m_owner, 0);
    QVERIFY(!group->radioBssActive());
    // The station with the group's switch reads mode 1 without anyone having set it, unlike the
    // member station, which starts at 0.
    QCOMPARE(group->bssMode(), 1);
    QStringList events;
    // Both signals write into one list, because two separate spies could not show which of them
    // came first.
    connect(channel, &TerminalChannel::radioBssModeChanged, this,
            [&events](BSSMode mode, BSSMode previous) { events << QStringLiteral("mode %1<-%2").arg(mode).arg(previous); });
    connect(channel, &TerminalChannel::radioBssSwitched, this,
            [&events](bool on) { events << QStringLiteral("bss %1").arg(on); });

    for (int round = 1; round <= 2; ++round) {
        events.clear();
        channel->setBssMode(2);
        // A return value of false means that the mark was not changed. It comes back when BSS is
        // off, and below also when the station is already marked.
        QVERIFY(!channel->setRadioBssActive(true)); // BSS off: not marked
        QVERIFY(!channel->radioBssActive());
        channel->setBssOn(true);
        // Switching on while in mode 2 first goes back to mode 0 and then reports BSS as on. The
        // other order would leave a listener with BSS on and the follow mode still set.
        QCOMPARE(events, (QStringList{"mode 2<-0", "mode 0<-2", "bss 1"}));
        QVERIFY(channel->isBssOn());
        QVERIFY(!station->property("radioBssActive").toBool());
        QVERIFY(channel->setRadioBssActive(true));
        QVERIFY(channel->radioBssActive());
        QVERIFY(!channel->setRadioBssActive(true));
        QVERIFY(channel->setRadioBssActive(false));
        QVERIFY(channel->setRadioBssActive(true));
        // Done while the station is marked as the selected receiver, to show that switching off
        // also takes the mark away.
        channel->setBssOn(false);
        QVERIFY(!channel->isBssOn());
        QVERIFY(!channel->radioBssActive());

        // Following the group's choice: the receiver is the chosen one, the transmitter only in mode 2.
        channel->setBssActiveSubchannelId(777);
        channel->setBssMode(1);
        QVERIFY(channel->followsBssSubchannel());
        QCOMPARE(channel->activeSubchannelIdRx(true, true), 777u);
        QCOMPARE(channel->activeSubchannelId(true), 101u);
        channel->setBssMode(2);
        QCOMPARE(channel->activeSubchannelId(true), 777u);
        // Leaves follow mode, so that the station's own subchannel counts again. The next round
        // also needs this, since it expects its first event to be "mode 2<-0".
        channel->setBssMode(0);
        QCOMPARE(channel->activeSubchannelIdRx(true, true), 101u);
    }

    QSignalSpy power(channel, &TerminalChannel::radioPowerStatusChanged);
    const bool on = channel->isPowerOn(101);
    channel->setPowerStatus(on, 101);
    QCOMPARE(power.count(), 1); // reported also when nothing changed
    QCOMPARE(power.at(0).at(0).toBool(), on);
    QCOMPARE(power.at(0).at(1).toBool(), on);
}

void TestTerminalChannel::deviceSets()
{
    auto* station = find<ZURVRadioStation>("radio");
    auto* channel = new TerminalChannel(station, 101, CT_RADIO, &m_owner, 0);
    QSignalSpy listener(channel, &TerminalChannel::listenerAssignmentChanged);
    QSignalSpy talker(channel, &TerminalChannel::talkerAssignmentChanged);

    // 3 and 4 are the values the form already gives, so these two calls change nothing. They show
    // the difference in reporting between listener and talker.
    channel->setVexaListener(3);
    channel->setVexaTalker(4);
    QCOMPARE(listener.count(), 1); // always reported
    QCOMPARE(talker.count(), 0);   // only on a change

    channel->saveVexaDevicesForBss(7, 8);
    // The second call is ignored while the first is in force, so the devices stay 7 and 8. If it
    // were accepted, the saved originals 3 and 4 would be replaced by 7 and 8 and lost.
    channel->saveVexaDevicesForBss(9, 10);
    QCOMPARE(channel->vexaListener(), 7);
    QCOMPARE(channel->vexaTalker(), 8);
    channel->setBssOn(false); // ends best signal selection: back to the devices before it
    QCOMPARE(channel->vexaListener(), 3);
    QCOMPARE(channel->vexaTalker(), 4);
    // The saved value is removed after the restore, which makes the next saveVexaDevicesForBss() a
    // first one again.
    QVERIFY(!station->property("prebssVexaListener").isValid());

    channel->setDualHeadsetDevices(5, 6, {6, 6, 2});
    // Unlike the call for best signal selection, a second one here does take effect: the devices
    // become 15 and 16. The values saved before the first call stay 3 and 4, so the restore skips
    // the pair in between.
    channel->setDualHeadsetDevices(15, 16, {16});
    QCOMPARE(channel->vexaListener(), 15);
    QCOMPARE(channel->vexaPttList(), QStringList{"16"});
    QCOMPARE(station->property("predhVexaListener").toInt(), 3);
    channel->restoreDualHeadsetDevices();
    QCOMPARE(channel->vexaListener(), 3);
    QCOMPARE(channel->vexaPttList(), QStringList{"4"});

    // uint(-1) stands for "leave this one alone": the listener stays 3. The new talker 9 is also
    // added to the PTT list, and restorePresplitDevices() takes it out again.
    channel->splitDevices(uint(-1), 9);
    QCOMPARE(channel->vexaListener(), 3);
    QCOMPARE(channel->vexaTalker(), 9);
    QCOMPARE(channel->vexaPttList(), (QStringList{"4", "9"}));
    channel->restorePresplitDevices();
    QCOMPARE(channel->vexaTalker(), 4);
    QCOMPARE(channel->vexaPttList(), QStringList{"4"});

    // -1 says that no temporary talker is in force. While one is, the method returns the talker
    // that will come back, here 4.
    QCOMPARE(channel->savedTemporaryVexaTalker(), -1);
    channel->setTemporaryVexaDevices(20, 21);
    QCOMPARE(channel->savedTemporaryVexaTalker(), 4);
    // The temporary devices end with the call: going to LogicNone restores them without a separate
    // request.
    channel->setLogicState(ZURV::LogicNone);
    QCOMPARE(channel->vexaTalker(), 4);

    channel->setVexaListener(30);
    channel->restoreOriginalDevices();
    // Called twice on purpose. The saved original is kept after a restore, unlike the one for best
    // signal selection, so repeating it gives 3 again.
    channel->restoreOriginalDevices();
    QCOMPARE(channel->vexaListener(), 3);
    QVERIFY(station->property("originalVexaListener").isValid());

    // The text is a list of device:button pairs and a device may occur more than once: device 4
    // gets the buttons 2 and 3, device 5 gets button 1.
    channel->setVexaPttButtonList(QStringLiteral("4:2,4:3,5:1"));
    QCOMPARE(channel->vexaPttButtons().values(4).size(), 2);
    QCOMPARE(channel->vexaPttButtonList(4, true), (QVector<uchar>{2, 3}));

    auto* bare = new TerminalChannel(nullptr, 50, CT_FILE, &m_owner, 0);
    QSignalSpy ownListener(bare, &TerminalChannel::listenerAssignmentChanged);
    // Without a widget the channel keeps the listener itself. The signal carries the old and the
    // new value, and -1 is the old one when none was set.
    bare->setVexaListener(2);
    QCOMPARE(ownListener.at(0).at(0).value<P1CID>(), P1CID(-1));
    QCOMPARE(ownListener.at(0).at(1).value<P1CID>(), P1CID(2));
}

void TestTerminalChannel::texts()
{
    auto* station = find<ZURVRadioStation>("radio");
    auto* channel = new TerminalChannel(station, 101, CT_RADIO, &m_owner, 0);
    // The arguments are slot, channel id and whether it is the receive side. The key below lists
    // receive and transmit id for each slot: slot 0 gives 11+21, slot 1 gives 12+0, and unused
    // slots are filled with zeros.
    channel->setSubchannelChannelId(0, 11, true);
    channel->setSubchannelChannelId(1, 12, true);
    channel->setSubchannelChannelId(0, 21, false);
    QCOMPARE(channel->radioTransferKey(), QStringLiteral("11+21+12+0+0+0+0+0~UjE=~"));
    // Slot 0 uses the button id as it is; a higher slot adds a suffix with its number.
    QCOMPARE(channel->subSessionName(0), QStringLiteral("r5"));
    QCOMPARE(channel->subSessionName(3), QStringLiteral("r5-private-3"));

    auto* session = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    // Covers the awkward forms: "b" has no value, two semicolons enclose an empty part, and the
    // value of "c" contains an equals sign itself, so a pair is split at its first one.
    session->setCallerParams(QStringLiteral("sip:1@h;a=1;b;;c=x=y"));
    QCOMPARE(session->callerParam("a"), QStringLiteral("1"));
    QVERIFY(session->hasCallerParam("b", false));
    // With true as second argument a parameter counts only if it has a value, which "b" does not.
    QVERIFY(!session->hasCallerParam("b", true));
    QCOMPARE(session->callerParam("c"), QStringLiteral("x=y"));
    session->setCalledParams(QStringLiteral("sip:2@h;k=v"));
    QCOMPARE(session->calledParamsText(true), QStringLiteral(";k=v"));
    // An empty address clears the old parameters; otherwise those of the previous caller would
    // remain.
    session->setCallerParams(QString());
    QVERIFY(session->callerParams.isEmpty());
}

void TestTerminalChannel::addresses()
{
    auto* button = find<ZURVButton>("tel");
    button->setCaller(QStringLiteral("12,13"));
    button->setCalled(QStringLiteral("sip:1@h,sip:2@h,sip:3@h"));
    // Maps the identity 12 to a display name. 13 has no entry and is therefore returned as it is.
    aonsTable.insert(12, QStringLiteral("Tower"));
    auto* channel = new TerminalChannel(button, 11, CT_SIP, &m_owner, 0);
    QCOMPARE(channel->callerAddress(false, 0, false), QStringLiteral("Tower"));
    QCOMPARE(channel->callerAddress(false, 1, false), QStringLiteral("13")); // the key's second identity
    QCOMPARE(channel->callerAddress(true, 0, false), QStringLiteral("12,13"));
    // The table is shared by all channels, so it is emptied before the called addresses are
    // checked and before other tests run.
    aonsTable.clear();
    QCOMPARE(channel->calledAddress(false, 1, false), QStringLiteral("sip:2@h"));

    QSignalSpy log(channel, &TerminalChannel::LogMsg);
    // Index 2 is the last of three entries, so the next step wraps round to 0.
    button->calledIndex = 2;
    QVERIFY(channel->advanceToNextCalledListIndex(true, false));
    QCOMPARE(channel->calledListIndex(), 0);
    // Status positions count from 1 while the list index counts from 0: position 2 is index 1.
    // Advancing from 0 therefore passes over 1 and lands on 2.
    button->setCalledStatus(AS_BLOCKED, 2);
    QVERIFY(channel->advanceToNextCalledListIndex(false, false)); // skips the blocked entry
    QCOMPARE(channel->calledListIndex(), 2);
    // 5 is beyond the three entries, so the result is false, yet the channel remembers the index
    // it was given. calledListWithGaps() checks that advancing copes with an index outside the
    // list.
    QVERIFY(!channel->selectCalledAddress(5, false));
    QCOMPARE(channel->ownCalledListIndex, 5);
    QCOMPARE(log.last().at(0).toString(), QStringLiteral("DBG: advanceToNextCalledListIndex(ic=0,rx=0)=1"));

    generalSettings.DefaultAON = QStringLiteral("sip:pos@h");
    auto* file = new TerminalChannel(nullptr, 60, CT_FILE, &m_owner, 0);
    // A channel without a widget and without a caller of its own falls back to the position's
    // default identity.
    QCOMPARE(file->callerAddress(false, -1, true), QStringLiteral("sip:pos@h"));
    QCOMPARE(file->channelIDs(0, 0), QVector<P1CID>{60});
    // The first argument is an id to leave out. For a channel with a single id nothing remains.
    QVERIFY(file->channelIDs(60, 0).isEmpty());

    auto* radio = new TerminalChannel(find<ZURVRadioStation>("radio"), 101, CT_RADIO, &m_owner, 0);
    // The radio now has receive ids 101 and 102. Leaving out 101 gives 102, and a second argument
    // of 2 drops the subchannel in slot 1.
    radio->setSubchannelChannelId(1, 102, true);
    QCOMPARE(radio->channelIDs(101, 0), QVector<P1CID>{102});
    QCOMPARE(radio->channelIDs(0, 2), QVector<P1CID>{101});
    // In designer mode only the active subchannels are left out: the configured ids remain.
    const QVector<P1CID> running = radio->channelIDs(0, 0);
    auto* station = find<ZURVRadioStation>("radio");
    station->setDesignerMode(true);
    QVERIFY(!running.isEmpty());
    QCOMPARE(radio->channelIDs(0, 0), running);
    station->setDesignerMode(false);
}

// Positions in a called list count every entry: an entry without a resource id still takes
// its place, and an eavesdropper that has not chosen an entry yet may take the last one.
void TestTerminalChannel::calledListWithGaps()
{
    auto* button = find<ZURVButton>("tel");
    button->setCalled(QStringLiteral("sip:1@h,sip:2@h"));
    // The first entry has no resource id, the second has id 2. If empty parts were dropped, id 2
    // would slide to the first address.
    button->setCalledResources(QStringLiteral(",2"));
    // The positions count from 1 here: the first entry is unavailable and the second is ready.
    button->setCalledStatus(AS_UNAVAILABLE, 1);
    button->setCalledStatus(AS_READY, 2);
    resourceDirectory = new ResourceDirectory;
    // name|hostid|hostip|type|desc|sipname|shortnum|id
    QCOMPARE(resourceDirectory->load(QStringLiteral("Plain|1|10.0.0.9|1|x||46|2")), 1);
    auto* target = new TerminalChannel(button, 11, CT_SIP, &m_owner, 0);
    // Found through the resource: the name belongs to id 2, which is at position 2. The result
    // counts from 1, so that 0 can mean "not in the list".
    QCOMPARE(target->calledIndexOf(QStringLiteral("Plain"), false), 2);
    QCOMPARE(target->calledIndexOf(QStringLiteral("sip:1@h"), false), 1);
    QCOMPARE(target->calledIndexOf(QStringLiteral("Other"), false), 0);

    auto* listener = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 0);
    listener->setEavesdropper(true);
    // The eavesdropper has no list of its own; the entries and their status come from the button
    // of the channel it listens to.
    listener->eavesdropTarget = target;
    QCOMPARE(listener->ownCalledListIndex, -1);
    // From -1 the search has to look at both entries. Starting as if entry 0 were already chosen
    // would be wrong once that entry is ready, and stopping too early would miss the last one.
    QVERIFY(listener->advanceToNextCalledListIndex(false, false)); // entry 1 is unavailable
    QCOMPARE(listener->ownCalledListIndex, 1);
    // The only free entry is the one already chosen, so there is nothing to advance to: the result
    // is false and the index stays.
    QVERIFY(!listener->advanceToNextCalledListIndex(false, false)); // only itself is free
    QCOMPARE(listener->ownCalledListIndex, 1);
    // The same on the button itself, its index left beyond the list.
    button->calledIndex = 5;
    QVERIFY(target->advanceToNextCalledListIndex(false, false));
    QCOMPARE(target->calledListIndex(), 1);
    button->setCalledStatus(AS_READY, 1);
    QVERIFY(listener->advanceToNextCalledListIndex(false, false));
    // With both entries ready, the step from index 1 wraps round to 0.
    QCOMPARE(listener->ownCalledListIndex, 0);

    delete resourceDirectory;
    // The pointer is global, so it must not be left pointing at the deleted directory.
    resourceDirectory = nullptr;
    button->setCalledResources(QString());
}

// Bit 1 of the flags goes out as the signal's second argument and bit 2 as its third. The fourth
// is true if the transfer is completed and the description is either empty or reports 200 OK:
// flags 2 with a 486 in the text gives false, flags 3 without text gives true.
void TestTerminalChannel::referStatus_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("desc");
    QTest::addColumn<bool>("completedOk");
    QTest::newRow("completed, no description") << 3 << QByteArray() << true;
    QTest::newRow("completed, terminated 200 OK") << 2 << QByteArray("Subscription-State: terminated\r\nSIP/2.0 200 OK")
                                                  << true;
    QTest::newRow("completed without 200 OK") << 2 << QByteArray("Subscription-State: terminated\r\n486") << false;
    QTest::newRow("not completed") << 1 << QByteArray() << false;
}

void TestTerminalChannel::referStatus()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, desc);
    QFETCH(bool, completedOk);
    auto* channel = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    QSignalSpy refer(channel, &TerminalChannel::referStatusChanged);
    channel->setSessionInfo(info(7001, INFO_REFER_STATUS,
                                 [&](P1InfoChannel& r) {
                                     r.referState = quint8(flags);
                                     r.referAddr = "sip:9@h";
                                     r.referDesc = desc;
                                 }),
                            false, 0);
    QCOMPARE(refer.count(), 1);
    QCOMPARE(refer.at(0).at(0).toString(), QStringLiteral("sip:9@h"));
    QCOMPARE(refer.at(0).at(1).toBool(), bool(flags & 1));
    QCOMPARE(refer.at(0).at(2).toBool(), bool(flags & 2));
    QCOMPARE(refer.at(0).at(3).toBool(), completedOk);
}

void TestTerminalChannel::sirenDurationTimer()
{
    auto* siren = new TerminalChannel(nullptr, 80, CT_FILE, &m_owner, 8001);
    siren->fileName = QStringLiteral("alarm_out_siren");
    // Far longer than the test takes, so the timer can stop only because the test stops it.
    siren->setAlarmSignalTimeout(60000);
    QSignalSpy log(siren, &TerminalChannel::LogMsg);
    // The first session enters an empty mix, and that starts the duration timer.
    siren->setSessionStatus(status(8001, 80, CS_UP, CS_UP, {}, 0, {{5001, 0}}), {});
    QVERIFY(siren->alarmSignalTimer->isActive());
    QVERIFY(siren->alarmSirenTimerStarted);
    // Stopped by hand, since a wrong restart could not be told from a timer that had simply kept
    // running.
    siren->alarmSignalTimer->stop();
    siren->setSessionStatus(status(8001, 80, CS_UP, CS_UP, {}, 0, {{5001, 0}, {5002, 0}}), {});
    QVERIFY(!siren->alarmSignalTimer->isActive()); // a change of a non-empty mix does not restart it
    QCOMPARE(logOf(log), QStringList{"OUTALARM_PHASE_3.1: outgoing alarm siren muxed, start duration timer 60000 ms"});
}

// Three cases have to be kept apart: a number after the ALARM mark gives that number, the mark
// without a number gives 0, and a caller without the mark gives 5000.
void TestTerminalChannel::alarmIdFromCaller_data()
{
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<int>("id");
    QTest::newRow("numbered") << QByteArray("sip:ALARM17_12@h") << 17;
    QTest::newRow("without number") << QByteArray("sip:ALARM_12@h") << 0;
    QTest::newRow("no alarm") << QByteArray("sip:12@h") << 5000;
}

void TestTerminalChannel::alarmIdFromCaller()
{
    QFETCH(QByteArray, caller);
    QFETCH(int, id);
    auto* channel = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    channel->setSessionStatus(status(7001, 0x7FFFFFFF, CS_INCOMING, CS_NONE, caller), {});
    QCOMPARE(channel->alarmIdFromCaller(), id);

    auto* file = new TerminalChannel(nullptr, 60, CT_FILE, &m_owner, 0);
    file->ownCaller = QStringLiteral("ALARM12_x");
    // Replaces the digits after ALARM and leaves the rest: 12 becomes 3. An id of 0 removes the
    // digits, which matches reading a mark without a number as 0.
    file->setAlarmIdInCaller(3);
    QCOMPARE(file->ownCaller, QStringLiteral("ALARM3_x"));
    file->setAlarmIdInCaller(0);
    QCOMPARE(file->ownCaller, QStringLiteral("ALARM_x"));
}

// A call's mode can come from a keyword in the caller's address or from the mode byte, so most
// modes have a row for each. The column "mode" holds the caller text.
void TestTerminalChannel::modePredicates_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("inspectionMode");
    // eavesdrop, priority, intrusion, intrusion duplex, simplex, monitoring only, talks now
    QTest::addColumn<QVector<bool>>("expected");
    QTest::newRow("plain") << QByteArray("sip:1@h") << 0x00 << 2
                           << QVector<bool>{false, false, false, false, false, false, true};
    QTest::newRow("eavesdrop keyword") << QByteArray("EAVESDROP_1@h") << 0x00 << 2
                                       << QVector<bool>{true, false, false, false, false, true, false};
    QTest::newRow("eavesdrop flags 2") << QByteArray() << 0x02 << 2
                                       << QVector<bool>{true, false, false, false, false, true, false};
    QTest::newRow("eavesdrop flags 4") << QByteArray() << 0x04 << 2
                                       << QVector<bool>{true, false, false, false, false, true, false};
    QTest::newRow("priority keyword") << QByteArray("PRIO_1@h") << 0x00 << 2
                                      << QVector<bool>{false, true, false, false, false, false, true};
    QTest::newRow("priority flags") << QByteArray() << 0x01 << 2
                                    << QVector<bool>{false, true, false, false, false, false, true};
    // The lower three bits equal 1 as in the row before, but the added 0x08 means it is no longer
    // priority.
    QTest::newRow("priority with sub-class is not") << QByteArray() << 0x09 << 2
                                                    << QVector<bool>{false, false, false, false, false, false, true};
    QTest::newRow("intrusion keyword") << QByteArray("INTRUSION_1@h") << 0x00 << 2
                                       << QVector<bool>{false, false, true, false, false, false, true};
    // 0x30 contains the bits of 0x10 (intrusion duplex) and 0x20 (simplex), yet neither of those
    // may be true. The upper part has to be compared as a whole, not bit by bit.
    QTest::newRow("intrusion flags 0x30") << QByteArray() << 0x30 << 2
                                          << QVector<bool>{false, false, true, false, false, false, true};
    // This keyword begins with the plain intrusion keyword, so a search for the shorter text alone
    // would report both.
    QTest::newRow("intrusion duplex keyword") << QByteArray("INTRUSIONDUP_1@h") << 0x00 << 2
                                              << QVector<bool>{false, false, false, true, false, false, true};
    QTest::newRow("intrusion duplex flags") << QByteArray() << 0x10 << 2
                                            << QVector<bool>{false, false, false, true, false, false, true};
    QTest::newRow("simplex keyword") << QByteArray("SIMPLEX_1@h") << 0x00 << 2
                                     << QVector<bool>{false, false, false, false, true, false, true};
    QTest::newRow("simplex flags") << QByteArray() << 0x20 << 2
                                   << QVector<bool>{false, false, false, false, true, false, true};
    QTest::newRow("simplex flags with class") << QByteArray() << 0x25 << 2
                                              << QVector<bool>{false, false, false, false, true, false, true};
    // 0x07 contains the eavesdrop values 0x02 and 0x04 but is a mode of its own: monitoring only,
    // without being an eavesdrop. It depends on the setting: with inspection mode 1 the same byte
    // is an ordinary call that talks.
    QTest::newRow("inspection") << QByteArray() << 0x07 << 2
                                << QVector<bool>{false, false, false, false, false, true, false};
    QTest::newRow("inspection outside mode 2") << QByteArray() << 0x07 << 1
                                               << QVector<bool>{false, false, false, false, false, false, true};
}

void TestTerminalChannel::modePredicates()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, flags);
    QFETCH(int, inspectionMode);
    QFETCH(QVector<bool>, expected);
    // The setting is global and init() does not reset it. It is put back before the comparison,
    // because a failing QCOMPARE leaves the function at once.
    const int savedInspection = terminalSettings.InspectionMode;
    terminalSettings.InspectionMode = inspectionMode;
    auto* channel = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    channel->setSessionStatus(status(7001, 0x7FFFFFFF, CS_INCOMING, CS_NONE, mode, quint8(flags)), {});
    // Evaluated here and not in the comparison, since the results depend on the inspection mode
    // that is restored next.
    const QVector<bool> actual{channel->isEavesdrop(),       channel->isPriority(), channel->isIntrusion(),
                               channel->isIntrusionDuplex(), channel->isSimplex(),  channel->isMonitoringOnly(),
                               channel->talksNow()};
    terminalSettings.InspectionMode = savedInspection;
    QCOMPARE(actual, expected);
}

void TestTerminalChannel::usability()
{
    auto* button = find<ZURVButton>("tel");
    button->setButtonID(QStringLiteral("tel-1"));
    button->setCalled(QString());
    auto* channel = new TerminalChannel(button, 11, CT_SIP, &m_owner, 0);
    // A call button without a called address has nobody to call. A button whose id marks it as a
    // PTT needs no address, as the next check shows.
    QVERIFY(!channel->isUsable());
    button->setButtonID(QStringLiteral("tel-PTT"));
    QVERIFY(channel->isUsable());
    button->setButtonID(QStringLiteral("tel-1"));
    button->setCalled(QStringLiteral("sip:1@h"));
    QVERIFY(channel->isUsable());

    QSignalSpy called(channel, &TerminalChannel::calledStatusChanged);
    channel->setCalledStatus(AS_READY, 0);
    QCOMPARE(called.count(), 1); // reported also when nothing changed
    QSignalSpy mute(channel, &TerminalChannel::muteStateChanged);
    channel->setMuted(true);
    channel->setMuted(true);
    // Unlike the called status above, muting is reported only on a change, so the second call adds
    // nothing.
    QCOMPARE(mute.count(), 1);

    auto* session = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    // A channel without a widget works on the button of its parent. The conference id and the
    // missed calls set on the session therefore show up on the panel.
    session->parentChannel = channel;
    session->setConferenceId(4);
    QCOMPARE(channel->conferenceId(), 4);
    QVERIFY(button->confOn());
    QCOMPARE(session->vexaPttButtonList(3, true), QVector<uchar>());
    button->setMissedCallsCount(2);
    session->incrementMissedCalls(); // counts on the panel button of the session
    QCOMPARE(channel->missedCallsCount(), 3);
    session->parentChannel = nullptr;
    // Without a parent there is no button to count on, so the button's number stays at 3.
    session->incrementMissedCalls();
    QCOMPARE(channel->missedCallsCount(), 3);
    session->ownVexaPttButtonList = QStringLiteral("3:7,2:1,3:2");
    // Only the pairs of device 3 are returned, in ascending order: "3:7" and "3:2" give 2 and 7,
    // although 7 comes first in the text.
    QCOMPARE(session->vexaPttButtonList(3, true), (QVector<uchar>{2, 7}));
}

// One setting holds two units: values below 1000 are seconds and values from 1000 on are
// milliseconds. So 999 gives 999000 while 1000 gives just 1000. 0 (off) and -1 (unset) are passed
// on without conversion.
void TestTerminalChannel::maxCallSilence_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("ms");
    QTest::newRow("seconds") << 30 << 30000;
    QTest::newRow("one second") << 1 << 1000;
    QTest::newRow("last seconds value") << 999 << 999000;
    QTest::newRow("first milliseconds value") << 1000 << 1000;
    QTest::newRow("milliseconds") << 1500 << 1500;
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("unset") << -1 << -1;
}

void TestTerminalChannel::maxCallSilence()
{
    QFETCH(int, value);
    QFETCH(int, ms);
    auto* channel = new TerminalChannel(find<ZURVButton>("silent1"), 12, CT_SIP, &m_owner, 0);
    // Overrides the 1 that the form gives this button, so the row's value is what gets converted.
    channel->setMaxCallSilence(value);
    QCOMPARE(channel->maxCallSilenceMs(), ms);
}

void TestTerminalChannel::settingsWithoutWidget()
{
    auto* button = find<ZURVButton>("tel");
    button->setPlayMoh(true);
    auto* channel = new TerminalChannel(button, 11, CT_SIP, &m_owner, 0);
    auto* session = new TerminalChannel(nullptr, 0x7FFFFFFF, CT_SIP, &m_owner, 7001);
    // Marks the channel as one that belongs to a session; its settings are then looked up through
    // parentChannel, and until that is set playMoh() is false.
    session->isSessionChannel = true;
    QVERIFY(!session->playMoh());
    session->parentChannel = channel;
    QVERIFY(session->playMoh()); // the panel button of the session decides
    // The "tel" button has no silence limit in the form, so the session reads -1, the value for
    // unset.
    QCOMPARE(session->maxCallSilenceMs(), -1);
    QCOMPARE(channel->radioFrequencyText(), QStringLiteral("0.0"));

    session->autoRedialMs = 5000;
    // Switching off also clears the stored delay, so no old interval remains for a later redial.
    session->setAutoRedial(false);
    QCOMPARE(session->autoRedialMs, qint64(0));

    // The designer mark lives on the widget: a channel without one reads false.
    channel->setSelectedInDesigner(true);
    QVERIFY(channel->selectedInDesigner());
    QVERIFY(!session->selectedInDesigner());
    channel->setSelectedInDesigner(false);
    QVERIFY(!channel->selectedInDesigner());
}

// There is no main function here: the caller supplies one, and it has to create the QApplication
// first because the tests build widgets. The result is 0 if all tests passed.
int runTerminalChannelTests(int argc, char** argv)
{
    TestTerminalChannel t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_terminalchannel.moc"
