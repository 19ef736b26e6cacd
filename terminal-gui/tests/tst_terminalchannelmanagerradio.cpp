// The manager's radio and device side over a form of real radio widgets and the scripted P1
// peer: radio session status, radio flags, device keys and placement, device channels up and
// down, documentation, conferences and the inspection mode text.
#include "managertestsuites.h"
#include "managertestbase.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

#include "testsupport/eventwait.h"

#include "conference/conferencemanager.h"
#include "radio/radiofreq.h"
#include "radio/radiofreqform.h"
#include "gui/clickablelabel.h"
#include "widgets/textslider.h"
#include "radio/selcaller.h"
#include <QLineEdit>
#include "radio/selcallerform.h"
#include "radio/shortdoclogger.h"
#include "core/terminalshared.h"
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"

using namespace P1Protocol;
using TerminalP1Namespace::TerminalP1Processor;

namespace {

GroupActivity activity(const QList<QPair<QString, bool>>& entries)
{
    GroupActivity ac;
    for (const auto& e : entries)
        ac.channels[ac.count++] = ChannelActivity{e.first, e.second};
    return ac;
}

const char* const radioForm = R"(<ui version="4.0">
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
   <property name="called"><string>sip:200@10.0.0.1</string></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio">
   <property name="buttonID"><string>r5</string></property>
   <property name="radioTitle"><string>R1</string></property>
   <property name="radioGroupID"><number>-1</number></property>
   <property name="radioFrequency"><double>121.5</double></property>
   <property name="vexaListener"><number>7</number></property>
   <property name="vexaTalker"><number>9</number></property>
   <property name="vexaPttList"><stringlist><string>15</string></stringlist></property>
   <property name="rxChannelsStr"><stringlist><string>12</string><string>13</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>14</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio2">
   <property name="buttonID"><string>r6</string></property>
   <property name="radioTitle"><string>R2</string></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="vexaListener"><number>7</number></property>
   <property name="rxChannelsStr"><stringlist><string>16</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>16</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio3">
   <property name="buttonID"><string>r7</string></property>
   <property name="radioTitle"><string>R3</string></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="vexaListener"><number>7</number></property>
   <property name="rxChannelsStr"><stringlist><string>18</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>18</string></stringlist></property>
  </widget>
  <widget class="ZURVRadioStationEd137" name="ed137">
   <property name="buttonID"><string>e1</string></property>
   <property name="channelID"><uint>41</uint></property>
   <property name="caller"><string>sip:gui@10.0.0.5</string></property>
   <property name="rxAddrList"><stringlist><string>sip:rx@10.0.0.7</string><string>sip:rx2@10.0.0.7</string></stringlist></property>
   <property name="txAddrList"><stringlist><string>sip:tx@10.0.0.7</string></stringlist></property>
   <property name="rxFreqList"><stringlist><string>118.100</string><string>118.100</string></stringlist></property>
   <property name="txFreqList"><stringlist><string>118.100</string></stringlist></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
  <customwidget><class>ZURVRadioStationEd137</class><extends>QWidget</extends><header>zurvradiostationed137.h</header></customwidget>
  <customwidget><class>ZURVRadioStation</class><extends>QWidget</extends><header>zurvradiostation.h</header></customwidget>
 </customwidgets>
</ui>
)";

P1StatusChannel status(quint32 session, quint32 channel, quint8 sig, const QByteArray& called = {},
                       const QByteArray& caller = {})
{
    return statusRecord(session, channel, sig, caller, called);
}

P1InfoChannel info(quint32 session, quint16 kind)
{
    P1InfoChannel rec;
    rec.session = session;
    rec.kind = kind;
    return rec;
}

// MUX commands of one source session with the operation, as "op:listener,listener".
QStringList muxOf(const QList<QByteArray>& frames, quint32 session)
{
    QStringList list;
    for (const P1MuxChannel& m : decoded<P1MuxChannel>(frames)) {
        if (m.session != session)
            continue;
        QStringList listeners;
        for (const P1MuxEntry& e : m.entries)
            listeners << QString::number(e.session);
        list << QStringLiteral("%1:%2").arg(m.operation).arg(listeners.join(QLatin1Char(',')));
    }
    return list;
}

} // namespace

class TestManagerRadio : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void standardRadioActivation();
    void sessionEndsDuringShutdown();
    void radioSidesReportAndRelay();
    void standbySwitchOverMovesDevices();
    void deviceStatusIconAndDocumentor();
    void deviceKindPictures_data();
    void deviceKindPictures();
    void unknownKindIsNotApplied();
    void radioFlags_data();
    void radioFlags();
    void radioInfoSquelchAndFrequency_data();
    void radioInfoSquelchAndFrequency();
    void muteRxOnOwnPttAndStandby();
    void powerAndOtherPositions();
    void ed137SidesAndRetry();
    void ed137ReleaseEndsBothSides();
    void ed137StandbyAndFailedLine();
    void ed137UnmatchedAddressConcernsBothSides();
    void ed137SharedSessionEndsWithTetra_data();
    void ed137SharedSessionEndsWithTetra();
    void bssSelectionAndRetransmission();
    void bssGroupSelection();
    void bssFedByServerReports();
    void selcalCallRoundTrip();
    void selcalSwitchesRteMode_data();
    void selcalSwitchesRteMode();
    void radioParameters_data();
    void radioParameters();
    void radioFrequencySet();
    void radioSquelchSlider();
    void radioEmptyList();
    void rxCallEndOnlyWhenStarted();
    void deviceKeys_data();
    void deviceKeys();
    void intercomKeyOnARadioAccessCall();
    void preferredTransmitterKeysAlone();
    void peerHoldTone_data();
    void peerHoldTone();
    void handsetPlacementAndGlobalHangup();
    void handsetOnBaseEndsOnlyItsCall();
    void handsetLiftTakesRingingCalls_data();
    void handsetLiftTakesRingingCalls();
    void dualHeadsetKeyWithoutCall();
    void answeredCallMix();
    void encoderLeds();
    void encoderAndMuteClicks();
    void speakerVolumeAfterEncoderKnob();
    void flagsReadAfterOtherReports_data();
    void flagsReadAfterOtherReports();
    void auxPowerStatus_data();
    void auxPowerStatus();
    void deviceDownUpAndHeadsets();
    void talkerReachesTheTransmitSessionOnly();
    void documentationAndConference();
    void networkDocumentationHearsCalls();
    void holdMusicAndGenerator();
    void holdMusicIsNoSignalPlayer();
    void shortDocumentationRecorder();
    void shortDocumentationHearsCallsAndRadios();
    void deviceReassignment();
    void inspectionModeText();
    void operatorStatusReceivingRadios();
    void radioCountsTakeEachRadioOnce();

private:
    void inject(const P1InfoChannel& rec);
    void injectStatus(quint32 cid, const P1StatusChannel& rec);
    // The radio in session with receive session 901 (ch 12), 903 (ch 13) and transmit 902 (ch 14).
    TerminalChannel* radioInSession();
    // Everything created, the radio in session with the headset (707) and the microphone (709),
    // "MuteRxOnRadioPtt" 2.
    TerminalChannel* radioWithHeadsetAndMicrophone();
    // Everything created, a headset, and r6 (session 916) and r7 (918) of group 2 receiving with BSS on.
    std::pair<TerminalChannel*, TerminalChannel*> bssGroupInSession();
    void createAll();

    QList<int> m_signals;
};

void TestManagerRadio::initTestCase()
{
    setUpConfigDirectory();
}

void TestManagerRadio::init()
{
    ConferenceManager::instance()->reset();
    setUpRig(radioForm);
    m_signals.clear();
    connect(m_manager, &TerminalChannelManager::acousticSignalRequested, this, [this](int e) { m_signals << e; });
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, m_manager, &TerminalChannelManager::P1SessionStatus);
    connect(m_p1, &TerminalP1Processor::p1SessionInfo, m_manager, &TerminalChannelManager::P1SessionInfo);
}

void TestManagerRadio::cleanup()
{
    // The manager's log tells what it did instead.
    if (QTest::currentTestFailed())
        for (const QString& line : qAsConst(m_log))
            qWarning("  log: %s", qPrintable(line));
    tearDownRig();
    ConferenceManager::instance()->reset();
}

void TestManagerRadio::inject(const P1InfoChannel& rec)
{
    // The manager's slot was connected first: it has run once the spy counts the record.
    QSignalSpy received(m_p1, &TerminalP1Processor::p1SessionInfo);
    QVERIFY(m_peer->Inject(recordFrame(0, rec)));
    QTRY_COMPARE(received.count(), 1);
}

void TestManagerRadio::injectStatus(quint32 cid, const P1StatusChannel& rec)
{
    QSignalSpy received(m_p1, &TerminalP1Processor::p1SessionStatus);
    QVERIFY(m_peer->Inject(recordFrame(cid, rec)));
    QTRY_COMPARE(received.count(), 1);
}

void TestManagerRadio::createAll()
{
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio"));
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio2"));
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio3"));
    m_manager->createEd137Channel(find<ZURVRadioStationEd137>("ed137"));
}

std::pair<TerminalChannel*, TerminalChannel*> TestManagerRadio::bssGroupInSession()
{
    createAll();
    device(7, "Headset_#1", 707);
    TerminalChannel* r6 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio2"));
    TerminalChannel* r7 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio3"));
    m_manager->addSession(916, r6, 16, "r6");
    m_manager->addSession(918, r7, 18, "r7");
    for (TerminalChannel* r : {r6, r7}) {
        r->setLogicState(ZURV::LogicS);
        r->setLogicStateRx(ZURV::LogicM);
        r->setBssOn(true);
    }
    return {r6, r7};
}

TerminalChannel* TestManagerRadio::radioInSession()
{
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    m_manager->addSession(901, radio, 12, "rx");
    m_manager->addSession(903, radio, 13, "rx2");
    m_manager->addSession(902, radio, 14, "tx");
    radio->setLogicState(ZURV::LogicS);
    radio->setLogicStateRx(ZURV::LogicM);
    radio->setLogicStateTx(ZURV::LogicM);
    return radio;
}

TerminalChannel* TestManagerRadio::radioWithHeadsetAndMicrophone()
{
    createAll();
    device(7, "Headset_#1", 707);
    device(9, "Microphone_#1", 709);
    TerminalChannel* radio = radioInSession();
    generalSettings.MuteRxOnRadioPtt = 2;
    flush();
    return radio;
}

// ---- radio session status -----------------------------------------------------------------------

// While a reload takes the panel down, the ends of the sessions it asked for still arrive: the
// devices go idle (the reload waits for that) and a call that comes in meanwhile is refused.
void TestManagerRadio::sessionEndsDuringShutdown()
{
    createAll();
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    headset->setLogicState(ZURV::LogicS);
    for (int round = 0; round < 2; ++round) {
        m_manager->setShutdownInProgress(true);
        m_manager->deactivateChannel(headset, 16, false, 0);
        QCOMPARE(headset->logicState(), ZURV::LogicWSD);
        injectStatus(0, status(707, 7, CS_DESTROYED, "Headset_#1", "Headset_#1"));
        QCOMPARE(headset->logicState(), ZURV::LogicNone);
        QVERIFY(!m_manager->sessionChannels.contains(707));
        flush();
        const quint32 call = 5101u + quint32(round);
        injectStatus(0, status(call, 300, CS_INCOMING, "sip:100@10.0.0.1", "sip:2001@10.0.0.2"));
        const QList<P1DeactivateChannel> refused = decoded<P1DeactivateChannel>(flush());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().session, call);
        QCOMPARE(int(refused.first().releaseCause), 21);
        // The panel comes back: the device is brought up again.
        m_manager->setShutdownInProgress(false);
        m_manager->activateChannel(headset, 0, QString());
        const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
        QCOMPARE(sa.size(), 1);
        injectStatus(sa.first().head.cid, status(707, 7, CS_UP, "Headset_#1", "Headset_#1"));
        QCOMPARE(headset->logicState(), ZURV::LogicS);
    }
}

// A radio's receive and transmit sides report to the server's statistics while the radio is in
// session and play the press confirmation asked for; with retransmission on, the operator's
// microphone goes out on the partner radio while the PTT is held, and back.
void TestManagerRadio::radioSidesReportAndRelay()
{
    createAll();
    device(9, "Microphone_#1", 709);
    TerminalChannel* radio = radioInSession();
    radio->setLogicStateRx(ZURV::LogicNone);
    radio->setLogicStateTx(ZURV::LogicNone);
    flush();
    const auto actions = [this] {
        QList<int> codes;
        for (const P1StatisticFix& rec : decoded<P1StatisticFix>(flush()))
            codes << rec.flags;
        return codes;
    };
    m_signals.clear();
    m_manager->setConfirmationPending(radio, true, true);
    radio->setLogicStateRx(ZURV::LogicM);
    QCOMPARE(actions(), QList<int>{192});
    QCOMPARE(m_signals, QList<int>{3});
    radio->setLogicStateRx(ZURV::LogicNone);
    QCOMPARE(actions(), QList<int>{193});
    radio->setLogicStateTx(ZURV::LogicM);
    QCOMPARE(actions(), QList<int>{194});
    radio->setLogicStateTx(ZURV::LogicNone);
    QCOMPARE(actions(), QList<int>{195});
    QCOMPARE(m_signals, QList<int>{3});

    // The partner talks on a microphone of its own: the operator's leaves it at the release.
    device(8, "Table_microphone_#2", 708);
    TerminalChannel* partner = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio2"));
    partner->setVexaTalker(8);
    m_manager->addSession(916, partner, 16, "r6");
    partner->setLogicState(ZURV::LogicS);
    radio->toggleRetranslateMode(false);
    partner->toggleRetranslateMode(false);
    flush();
    for (int round = 0; round < 2; ++round) {
        radio->setLogicStatePtt(ZURV::LogicM);
        QCOMPARE(muxOf(flush(), 709), QStringList{"1:916"});
        radio->setLogicStatePtt(ZURV::LogicNone);
        QCOMPARE(muxOf(flush(), 709), QStringList{"2:916"});
    }

    // Out of session the sides change without a record.
    radio->setLogicState(ZURV::LogicNone);
    flush();
    radio->setLogicStateRx(ZURV::LogicM);
    QVERIFY(actions().isEmpty());
}

// A standby switch-over moves the operator's listener to the new active receiver (not while the
// operator transmits, with "MuteRxOnRadioPtt") and the microphone to the active transmitter.
void TestManagerRadio::standbySwitchOverMovesDevices()
{
    TerminalChannel* radio = radioWithHeadsetAndMicrophone();
    emit radio->radioStandbyActiveChanged(13, 14, 12, 14);
    QList<QByteArray> frames = flush();
    QVERIFY(m_log.contains("STANDBY: ch '" + radio->title(true, true) + "' ACTIVE CHANGED: acidrx=12>13, acidtx=14>14"));
    QCOMPARE(muxOf(frames, 901), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 903), QStringList{"1:707"});
    QVERIFY(muxOf(frames, 709).isEmpty());

    // Keyed: the new active receiver stays out of the headset, the microphone goes to the
    // transmitter; released, it leaves it.
    radio->setLogicStatePtt(ZURV::LogicM);
    flush();
    emit radio->radioStandbyActiveChanged(12, 14, 13, 0);
    frames = flush();
    QCOMPARE(muxOf(frames, 901), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 903), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 709), QStringList{"1:902"});
    radio->setLogicStatePtt(ZURV::LogicNone);
    flush();
    emit radio->radioStandbyActiveChanged(12, 0, 12, 14);
    frames = flush();
    QVERIFY(muxOf(frames, 901).isEmpty());
    QCOMPARE(muxOf(frames, 709), QStringList{"2:902"});
}

// An operator device's status: its icon follows the signalling, a documentor configured by the
// device's channel id takes the device's name, and a repeated status changes nothing.
void TestManagerRadio::deviceStatusIconAndDocumentor()
{
    createAll();
    auto* label = new QLabel(m_panel);
    TerminalChannel* d = m_manager->createDeviceChannel(12, label);
    generalSettings.GDocR = QStringLiteral("12");
    m_manager->addSession(712, d, 12, QString());
    const P1StatusChannel up = status(712, 12, CS_UP, "Line_interface_#1", "Line_interface_#1");
    injectStatus(0, up);
    QCOMPARE(d->logicState(), ZURV::LogicS);
    QCOMPARE(generalSettings.GDocR, QStringLiteral("Line_interface_#1"));
    QVERIFY(m_log.contains("  P1SessionStatus: radio documentor is 'Line_interface_#1'"));
    QVERIFY(m_log.contains("  P1SessionStatus: vexa device 'Line_interface_#1' changed status to Up(2)"));
    QVERIFY(label->property("vexa_devicetype").toString().endsWith(QLatin1String("-green")));
    QVERIFY(m_manager->vexaInfoTimer->isActive());
    m_manager->vexaInfoTimer->stop();
    injectStatus(0, up);
    QCOMPARE(m_log.filter("changed status to").size(), 1);
    QVERIFY(!m_manager->vexaInfoTimer->isActive());
    injectStatus(0, status(712, 12, CS_DOWN, "Line_interface_#1", "Line_interface_#1"));
    QVERIFY(label->property("vexa_devicetype").toString().endsWith(QLatin1String("-red")));
    injectStatus(0, status(712, 12, CS_DESTROYED, "Line_interface_#1", "Line_interface_#1"));
    QCOMPARE(d->logicState(), ZURV::LogicNone);
    QVERIFY(!m_manager->sessionChannels.contains(712));

    // An aux control board B names the position's product, only while "ShowTitle" is on.
    const QString title = applicationTitle;
    const bool showTitle = terminalSettings.ShowTitle;
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    TerminalChannel* aux = m_manager->createDeviceChannel(13, new QLabel(m_panel));
    m_manager->addSession(713, aux, 13, QString());
    terminalSettings.ShowTitle = false;
    injectStatus(0, status(713, 13, CS_UP, "Aux_Control_B_#1", "Aux_Control_B_#1"));
    QCOMPARE(applicationTitle, QStringLiteral("ЗУРВ ВЕЛК"));
    injectStatus(0, status(713, 13, CS_DOWN, "Aux_Control_B_#1", "Aux_Control_B_#1"));
    terminalSettings.ShowTitle = true;
    injectStatus(0, status(713, 13, CS_UP, "Aux_Control_B_#1", "Aux_Control_B_#1"));
    const QString named = applicationTitle;
    applicationTitle = title;
    terminalSettings.ShowTitle = showTitle;
    QCOMPARE(named, QStringLiteral("ЗУРВ ЖОВ"));
}

// Every device kind shows its own picture on its key, the encoder and the aux control unit C
// included; a name of no device kind shows the unknown one.
void TestManagerRadio::deviceKindPictures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("picture");
    QTest::newRow("encoder") << QByteArray("Encoder_#1") << "encoder-green";
    QTest::newRow("aux control C") << QByteArray("Aux_Control_C_#2") << "aux_control_c-green";
    QTest::newRow("aux control B") << QByteArray("Aux_Control_B_#1") << "aux_control_b-green";
    QTest::newRow("headset") << QByteArray("Headset_#1") << "headset-green";
    QTest::newRow("no device kind") << QByteArray("Printer_#1") << "unknown-green";
}

void TestManagerRadio::deviceKindPictures()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, picture);
    createAll();
    auto* label = new QLabel(m_panel);
    TerminalChannel* d = m_manager->createDeviceChannel(12, label);
    m_manager->addSession(712, d, 12, QString());
    injectStatus(0, status(712, 12, CS_UP, name, name));
    QCOMPARE(label->property("vexa_devicetype").toString(), picture);
    QVERIFY(QFile::exists(QStringLiteral(":/images/vexa/%1.png").arg(picture.section(QLatin1Char('-'), 0, 0))));
}

// A status for a channel kind the position does not handle (an H.323 key) is logged and not applied.
void TestManagerRadio::unknownKindIsNotApplied()
{
    auto* button = new ZURVButton(m_panel);
    button->setChannelID(77);
    button->setCalled(QStringLiteral("h323:10.0.0.9"));
    TerminalChannel* h323 = m_manager->createButtonChannel(button);
    QCOMPARE(h323->kind, quint8(CT_H323));
    m_manager->addSession(5201, h323, 77, QString());
    injectStatus(0, status(5201, 77, CS_DESTROYED, "h323:10.0.0.9"));
    QVERIFY(m_log.contains("  P1SessionStatus: UNKNOWN channelType!"));
    QCOMPARE(int(h323->lastStatus.sigStatus), int(CS_NONE));
    QVERIFY(m_manager->sessionChannels.contains(5201));
}

void TestManagerRadio::standardRadioActivation()
{
    createAll();
    device(7, "Headset_#1", 707);
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    radio->setLogicStateRx(ZURV::LogicWM);
    m_manager->activateChannel(radio, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 3);
    QHash<quint32, quint32> cidOf;
    for (const P1ActivateChannel& a : sa)
        cidOf.insert(a.channel, a.head.cid);

    // An idle radio ignores an Up but still forgets a destroyed session.
    injectStatus(cidOf.value(12), status(901, 12, CS_UP));
    QCOMPARE(radio->logicState(), ZURV::LogicS);
    QCOMPARE(radio->subchannelLogicState(12), int(ZURV::LogicS));
    QCOMPARE(radio->logicStateRx(), ZURV::LogicM);
    QVERIFY(m_log.contains("RADIO MUX AFTER ACTIVATE: s=901, ch=12"));
    injectStatus(cidOf.value(13), status(903, 13, CS_UP));
    injectStatus(cidOf.value(14), status(902, 14, CS_UP));
    QCOMPARE(m_manager->sessionChannels.value(902), radio);
    QCOMPARE(radio->subchannelLogicState(14), int(ZURV::LogicS));
    const QList<QByteArray> frames = flush();
    QVERIFY(!muxOf(frames, 901).isEmpty());
    for (const QString& mux : muxOf(frames, 901))
        QCOMPARE(mux, QStringLiteral("1:707"));
    // The frequency goes again to every subchannel that comes up.
    const QList<P1ControlChannel> modify = controls(frames, SP_RADIO_MODIFY);
    QCOMPARE(modify.size(), 3);
    QCOMPARE(modify.at(0).session, 901u);
    QCOMPARE(modify.at(0).radioChan, 12u);
    QCOMPARE(modify.at(0).radioFreq, 121.5f);
    QVERIFY(m_manager->pendingCommands.isEmpty());

    for (quint32 s : {901u, 902u, 903u})
        injectStatus(0, status(s, s == 901 ? 12 : s == 902 ? 14 : 13, CS_DESTROYED));
    QCOMPARE(radio->logicState(), ZURV::LogicNone);
    QVERIFY(!m_manager->sessionChannels.contains(901));
    QVERIFY(!m_manager->sessionChannels.contains(902));

    // Idle radio: an Up changes nothing; a Destroyed is forgotten.
    m_manager->addSession(905, radio, 12, "rx");
    injectStatus(0, status(905, 12, CS_UP));
    QCOMPARE(radio->logicState(), ZURV::LogicNone);
    injectStatus(0, status(905, 12, CS_DESTROYED));
    QVERIFY(!m_manager->sessionChannels.contains(905));
}

// ---- radio flags ------------------------------------------------------------------------------------

void TestManagerRadio::radioFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("ptt");
    QTest::newRow("own PTT") << 0x09 << int(ZURV::LogicM);
    QTest::newRow("another position") << 0x01 << int(ZURV::LogicMO);
    QTest::newRow("nobody") << 0x00 << int(ZURV::LogicNone);
}

void TestManagerRadio::radioFlags()
{
    QFETCH(int, flags);
    QFETCH(int, ptt);
    createAll();
    TerminalChannel* radio = radioInSession();
    P1InfoChannel rec = info(902, INFO_RADIO_FLAGS);
    rec.radioFlags = quint8(flags);
    inject(rec);
    QCOMPARE(int(radio->logicStatePtt()), ptt);
    QCOMPARE(radio->radioFlagsBySession.value(902).radioFlags, quint8(flags));
}

void TestManagerRadio::radioInfoSquelchAndFrequency_data()
{
    QTest::addColumn<int>("sql");
    QTest::addColumn<bool>("linear");
    QTest::newRow("no control") << 0 << false;
    QTest::newRow("off") << 1 << false;
    QTest::newRow("on") << 2 << false;
    QTest::newRow("level 0") << 3 << true;
    QTest::newRow("level 100") << 103 << true;
}

void TestManagerRadio::radioInfoSquelchAndFrequency()
{
    QFETCH(int, sql);
    QFETCH(bool, linear);
    createAll();
    TerminalChannel* radio = radioInSession();
    P1InfoChannel rec = info(902, INFO_RADIO_INFO);
    rec.frq = 118.1f;
    rec.sql = quint8(sql);
    rec.rte = 1;
    inject(rec);
    QCOMPARE(int(radio->squelchState()), sql);
    QCOMPARE(radio->isRadioSquelchLinear(), linear);
    QCOMPARE(radio->rteMode(), 1);
    QVERIFY(qAbs(radio->radioFrequency() - 118.1f) < 0.001f);

    // A frequency of 0 keeps the shown one; the squelch follows every report.
    rec.frq = 0;
    rec.sql = 1;
    inject(rec);
    QCOMPARE(int(radio->squelchState()), 1);
    QVERIFY(qAbs(radio->radioFrequency() - 118.1f) < 0.001f);
}

void TestManagerRadio::muteRxOnOwnPttAndStandby()
{
    TerminalChannel* radio = radioWithHeadsetAndMicrophone();

    P1InfoChannel on = info(902, INFO_RADIO_FLAGS);
    on.radioFlags = 0x09;
    inject(on);
    QList<QByteArray> frames = flush();
    // The listener leaves every receive session; the microphone goes into the transmitter.
    QCOMPARE(muxOf(frames, 901), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 903), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 709), QStringList{"1:902"});

    P1InfoChannel off = info(902, INFO_RADIO_FLAGS);
    off.radioFlags = 0x00;
    inject(off);
    frames = flush();
    QCOMPARE(muxOf(frames, 901), QStringList{"1:707"});
    QCOMPARE(muxOf(frames, 709), QStringList{"2:902"});

    // A record of the standby receiver is kept, logged and acts on nothing.
    P1InfoChannel standby = info(903, INFO_RADIO_FLAGS);
    standby.radioFlags = 0x02;
    inject(standby);
    QVERIFY(m_log.contains("  P1SessionInfo: IGNORE: event from standby s=903, ch=13"));
    QCOMPARE(radio->radioFlagsBySession.value(903).radioFlags, quint8(0x02));
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
}

void TestManagerRadio::powerAndOtherPositions()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    QSignalSpy power(radio, &TerminalChannel::radioPowerStatusChanged);
    P1InfoChannel rec = info(902, INFO_RADIO_FLAGS);
    rec.radioFlags2 = 0x00; // power off (the record's default is on)
    inject(rec);
    QCOMPARE(power.count(), 1);
    QCOMPARE(power.at(0).at(0).toBool(), false);
    QCOMPARE(power.at(0).at(2).toUInt(), 14u);
    rec.radioFlags2 = 0x01;
    inject(rec);
    QCOMPARE(power.count(), 2);
    QCOMPARE(power.at(1).at(0).toBool(), true);
    inject(rec); // unchanged: nothing
    QCOMPARE(power.count(), 2);

    // This position's PTT refused by the radio: switched off here.
    flush();
    rec.radioFlags2 = 0x21;
    inject(rec);
    const QList<P1ControlChannel> tangenta = controls(flush(), SP_TANGENTA);
    QVERIFY(!tangenta.isEmpty());
    QCOMPARE(tangenta.last().radioFlags & 0x01, 0);

    // Reserve transmitter: the widget shows it.
    P1InfoChannel rc = info(902, INFO_GW_RC);
    rc.rcIntf = 1;
    rc.rcChan = 0;
    inject(rc);
    QVERIFY(radio->isOnReserve());
    // The quality and flags reports that follow say nothing of the gateway's reserve.
    P1InfoChannel quality = info(902, INFO_RADIO_QUALITY);
    quality.q = 0.7f;
    inject(quality);
    QVERIFY(radio->isOnReserve());
    rec.radioFlags2 = 0x01;
    inject(rec);
    QVERIFY(radio->isOnReserve());
}

// ---- ED-137 -----------------------------------------------------------------------------------------

void TestManagerRadio::ed137ReleaseEndsBothSides()
{
    // Receive and transmit in sessions of their own: releasing the radio (a login, say) ends both.
    createAll();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    m_manager->addSession(950, ed, 41, "sip:gui@10.0.0.5#sip:rx@10.0.0.7");
    m_manager->addSession(952, ed, 41, "sip:gui@10.0.0.5#sip:tx@10.0.0.7");
    ed->setLogicState(ZURV::LogicS);
    ed->setLogicStateRx(ZURV::LogicM);
    ed->setLogicStateTx(ZURV::LogicM);
    flush();
    m_manager->deactivateChannel(ed, 16, false, 0);
    QSet<quint32> ended;
    for (const P1DeactivateChannel& rec : decoded<P1DeactivateChannel>(flush()))
        ended << rec.session;
    QCOMPARE(ended, (QSet<quint32>{950, 952}));
}

void TestManagerRadio::ed137StandbyAndFailedLine()
{
    // Receive, reserve receiver and transmit in sessions of their own.
    createAll();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    m_manager->addSession(950, ed, 41, "sip:gui@10.0.0.5#sip:rx@10.0.0.7");
    m_manager->addSession(951, ed, 41, "sip:gui@10.0.0.5#sip:rx2@10.0.0.7");
    m_manager->addSession(952, ed, 41, "sip:gui@10.0.0.5#sip:tx@10.0.0.7");
    ed->setLogicState(ZURV::LogicS);
    ed->setLogicStateRx(ZURV::LogicM);
    ed->setLogicStateTx(ZURV::LogicM);

    // The reserve receiver reports another position's PTT: kept and logged, shown nowhere.
    P1InfoChannel reserve = info(951, INFO_RADIO_FLAGS);
    reserve.radioFlags = 0x01;
    inject(reserve);
    QVERIFY(m_log.contains("  P1SessionInfo: IGNORE: event from standby s=951, ch=41"));
    QCOMPARE(ed->radioFlagsBySession.value(951).radioFlags, quint8(0x01));
    QCOMPARE(ed->logicStatePtt(), ZURV::LogicNone);

    // The transmitter's line fails, stays failed and comes back, twice: while it stays failed its
    // reports act on nothing but the line status; the recovery is acted on.
    P1InfoChannel tx = info(952, INFO_RADIO_FLAGS);
    for (int round = 0; round < 2; ++round) {
        tx.radioFlags = 0x00;
        tx.li = 301;
        inject(tx);
        QCOMPARE(ed->liStatus(0, 41), P1ParamCode(301));
        // A quality report between the failure reports keeps the line failed.
        P1InfoChannel quality = info(952, INFO_RADIO_QUALITY);
        quality.q = 0.1f;
        inject(quality);
        m_log.clear();
        tx.radioFlags = 0x01;
        tx.li = 302;
        inject(tx);
        QVERIFY(m_log.contains("  P1SessionInfo: IGNORE: event from standby s=952, ch=41"));
        QCOMPARE(ed->liStatus(0, 41), P1ParamCode(302));
        QCOMPARE(ed->logicStatePtt(), ZURV::LogicNone);
        tx.li = 0;
        inject(tx);
        QCOMPARE(ed->liStatus(0, 41), P1ParamCode(0));
        QCOMPARE(ed->logicStatePtt(), ZURV::LogicMO);
    }
}

void TestManagerRadio::ed137UnmatchedAddressConcernsBothSides()
{
    // The end of the transmit session reported with a called address of neither side still
    // ends the transmit side: it must not stay in session on a session that is gone.
    createAll();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    m_manager->addSession(952, ed, 41, "sip:gui@10.0.0.5#sip:tx@10.0.0.7");
    ed->setLogicState(ZURV::LogicS);
    ed->setLogicStateTx(ZURV::LogicM);
    flush();
    injectStatus(0, status(952, 41, CS_DESTROYED, "sip:elsewhere@10.0.0.9", "sip:gui@10.0.0.5"));
    QVERIFY(m_log.contains("DBG: P1SessionStatus: RadioEd137: s=952, ch=41, rtm=rxtx, rxci=, txci=, arxci=0, atxci=0"));
    QCOMPARE(ed->logicStateTx(), ZURV::LogicNone);
    QCOMPARE(ed->logicStateRx(), ZURV::LogicNone);
    QVERIFY(!m_manager->sessionChannels.contains(952));
    QCOMPARE(m_signals, QList<int>{8});
}

void TestManagerRadio::ed137SharedSessionEndsWithTetra_data()
{
    QTest::addColumn<bool>("tetra");
    QTest::newRow("plain: the transmit side keeps the session, nothing sent") << false;
    QTest::newRow("TETRA: both sides go, the session is ended") << true;
}

void TestManagerRadio::ed137SharedSessionEndsWithTetra()
{
    QFETCH(bool, tetra);
    createAll();
    auto* station = find<ZURVRadioStationEd137>("ed137");
    station->setTetraMode(tetra);
    station->setTxAddrList({station->rxAddrList().value(0)});
    TerminalChannel* ed = m_manager->channelForEd137Station(station);
    QVERIFY(ed->ed137SameRxTxAddress());
    for (int round = 0; round < 2; ++round) {
        m_manager->addSession(950, ed, 41, "sip:gui@10.0.0.5#sip:rx@10.0.0.7");
        ed->setLogicState(ZURV::LogicS);
        ed->setLogicStateRx(ZURV::LogicM);
        ed->setLogicStateTx(ZURV::LogicM);
        flush();
        m_manager->deactivateEd137Subchannel(ed, true, 16, false);
        const QList<P1DeactivateChannel> sent = decoded<P1DeactivateChannel>(flush());
        if (tetra) {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().session, 950u);
            QCOMPARE(ed->logicStateRx(), ZURV::LogicWD);
            QCOMPARE(ed->logicStateTx(), ZURV::LogicNone);
            injectStatus(0, status(950, 41, CS_DESTROYED, "sip:rx@10.0.0.7", "sip:gui@10.0.0.5"));
        } else {
            QVERIFY(sent.isEmpty());
            m_manager->removeSession(950);
        }
        QCOMPARE(ed->logicStateRx(), ZURV::LogicNone);
        QVERIFY(!m_manager->sessionChannels.contains(950));
    }
}

void TestManagerRadio::ed137SidesAndRetry()
{
    createAll();
    device(7, "Headset_#1", 707);
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    ed->setVexaListener(7);
    ed->setLogicState(ZURV::LogicS);
    ed->setLogicStateRx(ZURV::LogicWM);
    m_manager->activateEd137Subchannel(ed, true);
    QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(int(sa.at(0).rst), 1);
    QCOMPARE(sa.at(0).frequency, QByteArray("118.100"));
    injectStatus(sa.at(0).head.cid, status(950, 41, CS_UP, "sip:rx@10.0.0.7", "sip:gui@10.0.0.5"));
    QCOMPARE(ed->logicStateRx(), ZURV::LogicM);
    QVERIFY(m_log.contains("RADIO ED137 MUX AFTER ACTIVATE: s=950, ch=41, rx=1"));
    QCOMPARE(muxOf(flush(), 950), QStringList{"1:707"});

    // The receive side goes down from 6: the next receive address is called.
    injectStatus(0, status(950, 41, CS_DESTROYED, "sip:rx@10.0.0.7", "sip:gui@10.0.0.5"));
    QCOMPARE(ed->logicStateRx(), ZURV::LogicWM);
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.at(0).called, QByteArray("sip:rx2@10.0.0.7"));
    QVERIFY(m_signals.isEmpty());
    // A report for the reserve receiver (not the active one) only clears that subchannel.
    auto* station = find<ZURVRadioStationEd137>("ed137");
    station->setRxAddrList({station->rxAddrList().value(0), QStringLiteral("sip:reserve@10.0.0.7")});
    QCOMPARE(ed->activeSubchannelIndexRx(), 0);
    station->subchannelStatesForUpdate().insert(1001, ZURV::LogicS);
    m_manager->addSession(951, ed, 41, QString());
    injectStatus(0, status(951, 41, CS_DOWNING, "sip:reserve@10.0.0.7", "sip:gui@10.0.0.5"));
    QCOMPARE(station->subchannelStates().value(1001, ZURV::LogicNone), ZURV::LogicNone);
    QVERIFY(!m_manager->sessionChannels.contains(951));
    QVERIFY(decoded<P1ActivateChannel>(flush()).isEmpty());

    // The transmit side has one address only: going down from 6 plays signal 8.
    ed->setLogicStateTx(ZURV::LogicWM);
    m_manager->activateEd137Subchannel(ed, false);
    sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(int(sa.at(0).rst), 3);
    injectStatus(sa.at(0).head.cid, status(952, 41, CS_UP, "sip:tx@10.0.0.7", "sip:gui@10.0.0.5"));
    QCOMPARE(ed->logicStateTx(), ZURV::LogicM);
    injectStatus(0, status(952, 41, CS_DESTROYED, "sip:tx@10.0.0.7", "sip:gui@10.0.0.5"));
    QCOMPARE(ed->logicStateTx(), ZURV::LogicNone);
    QCOMPARE(m_signals, QList<int>{8});
    QVERIFY(decoded<P1ActivateChannel>(flush()).isEmpty());

    // Deactivating a side whose session has not been reported: pending, idle at once.
    ed->setLogicStateTx(ZURV::LogicWM);
    m_manager->activateEd137Subchannel(ed, false);
    sa = decoded<P1ActivateChannel>(flush());
    const QList<uint> rxCommands = m_manager->pendingCommands.keys(ed);
    QCOMPARE(rxCommands.size(), 2); // the receive side's retry is still waiting too
    m_manager->deactivateEd137Subchannel(ed, false, 16, false);
    QCOMPARE(ed->logicStateTx(), ZURV::LogicNone);
    QCOMPARE(m_manager->pendingDeactivations, QVector<uint>{sa.at(0).head.cid});
    QCOMPARE(m_manager->pendingCommands.keys(ed).size(), 1); // the receive side's stays
}

// ---- BSS and retransmission -------------------------------------------------------------------------

void TestManagerRadio::bssSelectionAndRetransmission()
{
    createAll();
    device(7, "Headset_#1", 707);
    TerminalChannel* radio = radioInSession();
    // A multichannel radio whose own subchannels are chosen by the selection.
    radio->bssGroupId = uint(m_manager->bssGroupLimit + 1);
    radio->setBssMode(1);
    QCOMPARE(m_manager->bssGroupRadio(int(radio->bssGroupId)), radio);
    flush();
    GroupActivity ac = activity({{radio->subSessionName(12), false}, {radio->subSessionName(13), true}});
    QSignalSpy changed(m_manager, &TerminalChannelManager::channelBssActivityChanged);
    emit BssProcessor::instance()->ActivityUpdated(int(radio->bssGroupId), ac);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(radio->bssActiveSubchannelId(), 13u);
    QVERIFY(m_log.contains("BSS active subchannel is 13"));
    // The selected receiver goes to the listener, the previous one leaves it.
    const QList<QByteArray> frames = flush();
    QCOMPARE(muxOf(frames, 903), QStringList{"1:707"});

    // An entry without a subchannel number changes nothing.
    GroupActivity none = activity({{QStringLiteral("r5"), true}});
    emit BssProcessor::instance()->ActivityUpdated(int(radio->bssGroupId), none);
    QCOMPARE(changed.count(), 1);

    // Group below the limit: the radios are marked and re-mixed 200 ms later at the latest.
    TerminalChannel* radio2 = radioInSession();
    Q_UNUSED(radio2)
    m_manager->bssGroupUpdateTimer->setProperty("bssgids", QStringList{"2", "2"});
    m_manager->on_bssGroupUpdateTimer();
    QVERIFY(m_log.contains("BSS activity on group 2: delayed processing, ACTIVE ch is 'NONE'"));
    QVERIFY(m_manager->bssGroupUpdateTimer->property("bssgids").toStringList().isEmpty());

    // Retransmission: a receiving partner is relayed on this radio when its mode turns on.
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    m_manager->addSession(960, ed, 41, "sip:gui@10.0.0.5#sip:rx@10.0.0.7");
    ed->setLogicState(ZURV::LogicS);
    ed->setLogicStateRx(ZURV::LogicM);
    ed->toggleRetranslateMode(true);
    flush();
    radio->toggleRetranslateMode(true);
    QTRY_VERIFY(m_log.contains("Retranslate changed on channel " + radio->title(true, true) + ": 0 -> 3"));
    const QList<QByteArray> relay = flush();
    QVERIFY(!decoded<P1MuxChannel>(relay).isEmpty());
}

void TestManagerRadio::bssGroupSelection()
{
    const auto [r6, r7] = bssGroupInSession();
    flush();

    // r7 is chosen: the group is processed at once (no PTT), r7 mixed, r6 taken out.
    GroupActivity ac = activity({{"r6", false}, {"r7", true}});
    emit BssProcessor::instance()->ActivityUpdated(2, ac);
    QVERIFY(r7->radioBssActive());
    QVERIFY(!r6->radioBssActive());
    QVERIFY(m_log.contains("BSS activity on group 2: ch '" + r7->title(true, true) + "' is ACTIVE now. Delay 0ms."));
    QTRY_VERIFY(m_log.contains("BSS activity on group 2: delayed processing, ACTIVE ch is '" + r7->title(true, true) + "'"));
    QList<QByteArray> frames = flush();
    QCOMPARE(muxOf(frames, 918), QStringList{"1:707"});
    QCOMPARE(muxOf(frames, 916), QStringList{"2:707"});

    // While the group transmits the switch waits 200 ms; the chosen receiver keyed is taken out too.
    r6->setLogicStatePtt(ZURV::LogicM);
    r7->setLogicStatePtt(ZURV::LogicM);
    ac = activity({{"r6", true}, {"r7", false}});
    emit BssProcessor::instance()->ActivityUpdated(2, ac);
    QVERIFY(m_log.contains("BSS activity on group 2: ch '" + r6->title(true, true) + "' is ACTIVE now. Delay 200ms."));
    QVERIFY(m_manager->bssGroupUpdateTimer->isActive());
    QTRY_VERIFY(!m_manager->bssGroupUpdateTimer->isActive());
    frames = flush();
    QCOMPARE(muxOf(frames, 916), QStringList{"2:707"});
    QCOMPARE(muxOf(frames, 918), QStringList{"2:707"});
}

void TestManagerRadio::rxCallEndOnlyWhenStarted()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    TerminalChannel* ed = m_manager->channelForEd137Station(find<ZURVRadioStationEd137>("ed137"));
    m_manager->addSession(960, ed, 41, "sip:gui@10.0.0.5#sip:tx@10.0.0.7");
    ed->setLogicStateTx(ZURV::LogicM);
    radio->setConferenceId(5);
    ed->setConferenceId(5);
    ConferenceManager::instance()->createConference(5, {radio, ed});
    flush();

    // Never started: no STATS dated 1970, no PTT OFF to the conference.
    radio->rxCallStartedMs = 0;
    emit radio->radioRxCallEnded();
    QList<QByteArray> frames = flush();
    QVERIFY(decoded<P1StatisticFix>(frames).isEmpty());
    QVERIFY(controls(frames, SP_TANGENTA).isEmpty());

    // Started: STATS without "sip:", the conference radio keyed and released.
    radio->rxCallStartedMs = QDateTime::currentMSecsSinceEpoch() - 3000;
    emit radio->radioRxCallStarted();
    QVERIFY(m_log.contains("CONF: PTT ON to " + ed->title(true, true)));
    radio->rxCallEndedMs = radio->rxCallStartedMs + 2500;
    emit radio->radioRxCallEnded();
    frames = flush();
    const QList<P1StatisticFix> stats = decoded<P1StatisticFix>(frames);
    QCOMPARE(stats.size(), 1);
    QCOMPARE(stats.at(0).dur, 2500u);
    QVERIFY(!stats.at(0).called.contains("sip:"));
    QCOMPARE(controls(frames, SP_TANGENTA).size(), 2);

    // The end of a reception plays each other member its own "free" signal, never the radio's.
    TerminalChannel* freeSignal = m_manager->createFileChannel("event7", false, false, -1, 0, 0);
    TerminalChannel* radioSignal = m_manager->createFileChannel("event8", false, false, -1, 0, 0);
    m_manager->addSession(970, freeSignal, freeSignal->channelId, QString());
    m_manager->addSession(971, radioSignal, radioSignal->channelId, QString());
    find<ZURVRadioStationEd137>("ed137")->setProperty("freepttevent", 7);
    find<ZURVRadioStation>("radio")->setProperty("freepttevent", 8);
    flush();
    emit radio->radioRxCallStarted();
    emit radio->radioRxCallEnded();
    frames = flush();
    QVERIFY(m_log.contains("CONF: vad off conf=5 srcch=" + radio->title(true, true)));
    QCOMPARE(muxOf(frames, 970), QStringList{"1:960"});
    QVERIFY(muxOf(frames, 971).isEmpty());
}

// ---- device keys ----------------------------------------------------------------------------------

void TestManagerRadio::deviceKeys_data()
{
    QTest::addColumn<int>("otherPriority");
    QTest::addColumn<int>("ownPriority");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("free radio keyed") << -1 << 3 << true;
    QTest::newRow("higher priority elsewhere blocks") << 3 << 3 << false;
    QTest::newRow("lower priority elsewhere passes") << 3 << 2 << true;
}

void TestManagerRadio::deviceKeys()
{
    QFETCH(int, otherPriority);
    QFETCH(int, ownPriority);
    QFETCH(bool, keyed);
    createAll();
    device(9, "Microphone_#1", 709);
    TerminalChannel* pedal = device(15, "PTT_pedal_interface_#1", 715);
    TerminalChannel* radio = radioInSession();
    find<ZURVRadioStation>("radio")->setPttPriority(ownPriority);
    if (otherPriority >= 0) {
        radio->setLogicStatePtt(ZURV::LogicMO);
        radio->lastRadioFlags.radioFlags = quint8((otherPriority << 4) | 0x01);
    }
    flush();
    P1InfoChannel press = info(715, INFO_BUTTON_STATUS);
    press.buttonId = 1;
    press.buttonFlags = 0x01;
    inject(press);
    const QList<P1ControlChannel> tangenta = controls(flush(), SP_TANGENTA);
    if (keyed) {
        QCOMPARE(tangenta.size(), 1);
        QCOMPARE(tangenta.at(0).session, 902u);
        QCOMPARE(radio->vexaPtt(), 15);
        QVERIFY(m_signals.isEmpty());
    } else {
        QVERIFY(tangenta.isEmpty());
        QCOMPARE(m_signals, QList<int>{5});
    }

    // A key that keys nothing: signal 4.
    m_signals.clear();
    TerminalChannel* other = device(16, "PTT_pedal_interface_#2", 716);
    Q_UNUSED(other)
    P1InfoChannel nothing = info(716, INFO_BUTTON_STATUS);
    nothing.buttonId = 1;
    nothing.buttonFlags = 0x01;
    inject(nothing);
    QCOMPARE(m_signals, QList<int>{4});
    Q_UNUSED(pedal)
}

// A training intercom whose call is a radio-access call (media mode 5): its pedal opens the
// squelch on press and closes it on release, before any other intercom rule, twice.
void TestManagerRadio::intercomKeyOnARadioAccessCall()
{
    createAll();
    device(9, "Microphone_#1", 709);
    device(15, "PTT_pedal_interface_#1", 715);
    auto* ggs = new TerminalChannel(nullptr, 77, CT_SIP_RADIO, m_manager, 0);
    m_manager->channels.insert(77, ggs);
    ggs->setVexaPttList({QStringLiteral("15")});
    m_manager->addSession(950, ggs, 77, QStringLiteral("ggs"));
    ggs->lastStatus.mode = 5;
    ggs->setLogicState(ZURV::LogicS);
    QVERIFY(ggs->pttTakesEffectAtOnce());
    flush();
    for (int round = 0; round < 2; ++round) {
        for (bool pressed : {true, false}) {
            m_log.clear();
            P1InfoChannel key = info(715, INFO_BUTTON_STATUS);
            key.buttonId = 1;
            key.buttonFlags = pressed ? 0x01 : 0x00;
            inject(key);
            const QList<QByteArray> frames = flush();
            const QList<P1ControlChannel> sql = controls(frames, SP_RADIO_SQL);
            QVERIFY2(sql.size() == 1, qPrintable(m_log.join('\n')));
            QCOMPARE(sql.at(0).session, 950u);
            QCOMPARE(int(sql.at(0).mode), pressed ? 2 : 1);
            QVERIFY(decoded<P1ActivateChannel>(frames).isEmpty());
            QVERIFY(decoded<P1DeactivateChannel>(frames).isEmpty());
            const QString line = QStringLiteral("  P1SessionInfo: SQL %1 to ").arg(pressed ? "ON" : "OFF");
            QVERIFY2(std::any_of(m_log.cbegin(), m_log.cend(), [&](const QString& l) { return l.startsWith(line); }),
                     qPrintable(m_log.join('\n')));
            QVERIFY(m_signals.isEmpty());
        }
    }
    // Another call on the intercom is no radio-access call: the key ends the simplex call.
    ggs->lastStatus.mode = 1;
    QVERIFY(!ggs->pttTakesEffectAtOnce());
}

// A pedal keys the transmitter the operator chose for a best-signal group, not every one of
// the group; once that transmitter is switched off the choice is forgotten and the pedal keys
// the selected receiver's transmitter again.
void TestManagerRadio::preferredTransmitterKeysAlone()
{
    auto [r6, r7] = bssGroupInSession();
    TerminalChannel* master = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    device(9, "Microphone_#1", 709);
    device(15, "PTT_pedal_interface_#1", 715);
    for (TerminalChannel* r : {r6, r7}) {
        r->bssGroupSwitchRadio = master;
        r->setVexaTalker(9);
        r->setVexaPttList({QStringLiteral("15")});
        r->setLogicStateTx(ZURV::LogicM);
        r->setRadioBssActive(true);
    }
    master->bssPreferredTxPartner = r7;
    flush();
    const auto keyedSessions = [this](quint8 flags) {
        P1InfoChannel key = info(715, INFO_BUTTON_STATUS);
        key.buttonId = 1;
        key.buttonFlags = flags;
        inject(key);
        QList<quint32> sessions;
        for (const P1ControlChannel& c : controls(flush(), SP_TANGENTA))
            sessions << c.session;
        return sessions;
    };
    QCOMPARE(keyedSessions(0x01), QList<quint32>{918});
    QVERIFY(m_log.contains("  P1SessionInfo: skip R2, preferred is R3"));
    keyedSessions(0x00);

    r7->setLogicStateTx(ZURV::LogicNone);
    flush();
    QCOMPARE(keyedSessions(0x01), QList<quint32>{916});
    QVERIFY(m_log.contains("  P1SessionInfo: forgetting inactive preferred tx R3"));
}

// A call whose handset is left on its base ends after the time-out only when the call is in
// that handset; a call the operator took elsewhere stays.
void TestManagerRadio::handsetOnBaseEndsOnlyItsCall()
{
    createAll();
    TerminalChannel* handset = device(20, "Handset_#1", 720);
    // The handset last reported itself on its base.
    P1InfoChannel placed = info(720, INFO_DEV_PLACE_STATUS);
    placed.placeInd = 0;
    inject(placed);
    // Its keys report on the same session afterwards: the handset stays on its base.
    inject(P1Records::buttonInfo(720, 2, false));
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    tel->setVexaListener(20);
    tel->setVexaTalker(20);
    m_manager->addSession(600, tel, 11, QString());
    tel->setLogicState(ZURV::LogicS);
    flush();
    emit tel->handsetStillOnBaseTimedOut();
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
    tel->lastStatus.mixer = {P1MuxEntry{720, 0}};
    emit tel->handsetStillOnBaseTimedOut();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 600u);
    QCOMPARE(int(sd.first().releaseCause), 17);
}

void TestManagerRadio::handsetPlacementAndGlobalHangup()
{
    createAll();
    TerminalChannel* handset = device(20, "Handset_#1", 720);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    m_manager->addSession(600, tel, 11, "t1");
    m_manager->addSession(601, tel2, 21, "t2");
    tel->setLogicState(ZURV::LogicS);
    tel2->setLogicState(ZURV::LogicS);
    QSignalSpy handsetState(m_manager, &TerminalChannelManager::handsetStateChanged);

    // Lifted: the calls move to the handset.
    P1InfoChannel up = info(720, INFO_DEV_PLACE_STATUS);
    up.placeInd = 0x01;
    inject(up);
    QVERIFY(m_log.contains("  P1SessionInfo: new handset is up"));
    QCOMPARE(tel->vexaListener(), 20);
    QCOMPARE(tel2->vexaTalker(), 20);
    QCOMPARE(handsetState.count(), 1);
    flush();

    // The handset's key with the global hang-up on ends the newest call only, and keys nothing.
    generalSettings.GlobaHangupOnPtt = 2;
    tel->setVexaPttList({"20"});
    QVERIFY(m_manager->telephoneChannelsForPttDevice(handset).isEmpty());
    P1InfoChannel key = info(720, INFO_BUTTON_STATUS);
    key.buttonId = 1;
    key.buttonFlags = 0x01;
    inject(key);
    QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.at(0).session, 601u);
    QVERIFY(m_signals.isEmpty());

    // Partly checked is not on: the handset keys like any device (nothing to key here: signal 4).
    generalSettings.GlobaHangupOnPtt = 1;
    key.buttonFlags = 0x00;
    inject(key);
    key.buttonFlags = 0x01;
    inject(key);
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
    QCOMPARE(m_signals, QList<int>{4});

    // Put down: the calls on the handset end.
    tel2->setLogicState(ZURV::LogicS);
    P1InfoChannel down = info(720, INFO_DEV_PLACE_STATUS);
    down.placeInd = 0x00;
    inject(down);
    sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 2);
    QCOMPARE(handsetState.count(), 2);
}

void TestManagerRadio::handsetLiftTakesRingingCalls_data()
{
    QTest::addColumn<bool>("circular");
    QTest::newRow("circular call") << true;
    QTest::newRow("plain outgoing call") << false;
}

void TestManagerRadio::handsetLiftTakesRingingCalls()
{
    QFETCH(bool, circular);
    generalSettings.HSASS = true;
    createAll();
    device(20, "Handset_#1", 720);
    TerminalChannel* ringBack = m_manager->createFileChannel(QStringLiteral("event1"), false, false, -1, 0, 0);
    ringBack->lastStatus.sigStatus = CS_UP;
    m_manager->addSession(801, ringBack, m_manager->dynamicChannelId, QString());
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    QList<TerminalChannel*> ringing{tel2};
    if (circular) {
        auto* widget = new ZURVButton(m_panel);
        widget->setProperty("channelID", 31u);
        widget->setCircularList({QStringLiteral("tel2")});
        TerminalChannel* owner = m_manager->createButtonChannel(widget);
        owner->setLogicState(ZURV::LogicWSA);
        ringing << owner;
    }
    tel2->setLogicState(ZURV::LogicWSA);
    tel2->lastStatus.sigStatus = CS_OUTGOING_FREE;
    flush();

    P1InfoChannel up = info(720, INFO_DEV_PLACE_STATUS);
    up.placeInd = 0x01;
    inject(up);
    QVERIFY(m_log.contains("Processing active circulars..."));
    for (TerminalChannel* c : ringing) {
        QCOMPARE(c->vexaListener(), 20);
        QCOMPARE(c->vexaTalker(), 20);
    }
    QVERIFY(tel->vexaListener() != 20); // idle: stays where it was
    // The ring-back now sounds in the handset.
    bool onHandset = false;
    for (const QString& mux : muxOf(flush(), 801))
        onHandset = onHandset || mux.section(':', 1).split(',').contains("720");
    QVERIFY(onHandset);
}

void TestManagerRadio::dualHeadsetKeyWithoutCall()
{
    createAll();
    dualHeadsets();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    tel->setVexaTalker(7);
    radio->setVexaTalker(9); // another microphone: left alone
    flush();

    // The second operator's key takes the talking over; releasing it gives it back.
    P1InfoChannel key = info(708, INFO_BUTTON_STATUS);
    key.buttonId = 1;
    key.buttonFlags = 0x01;
    inject(key);
    QCOMPARE(tel->vexaTalker(), 8);
    QCOMPARE(radio->vexaTalker(), 9);
    key.buttonFlags = 0x00;
    inject(key);
    QCOMPARE(tel->vexaTalker(), 7);
    QCOMPARE(radio->vexaTalker(), 9);
}

void TestManagerRadio::answeredCallMix()
{
    createAll();
    dualHeadsets();
    m_manager->radioToTelAddMode = true;
    radioInSession();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    tel->setVexaListener(7);
    tel->setVexaTalker(7);
    m_manager->activateChannel(tel, 0, QString());
    const quint32 cid = decoded<P1ActivateChannel>(flush()).first().head.cid;
    injectStatus(cid, status(600, 11, CS_UP, "sip:100@10.0.0.1", "sip:2001@10.0.0.2"));
    QTRY_COMPARE(tel->logicState(), ZURV::LogicS);
    const QList<QByteArray> frames = flush();
    // Both operators hear the call; the radio heard on the position is patched into it.
    QStringList heard;
    for (const QString& mux : muxOf(frames, 600))
        heard += mux.section(':', 1).split(',');
    QVERIFY2(heard.contains("707") && heard.contains("708"), qPrintable(heard.join(' ')));
    bool radioPatched = false;
    for (const QString& mux : muxOf(frames, 901))
        radioPatched = radioPatched || mux.section(':', 1).split(',').contains("600");
    QVERIFY(radioPatched);
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith("P+T: r=1, g="); }));
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith("TIME: Up->MuxCmd: "); }));
}

void TestManagerRadio::encoderLeds()
{
    TerminalChannel* encoder = device(30, "Encoder_#1", 730);
    TerminalChannel* speaker1 = device(31, "Speaker_#1", 731);
    TerminalChannel* speaker2 = device(32, "Speaker_#2", 732);
    P1InfoChannel mute = info(731, INFO_MUTE_CLICK);
    mute.muteClick = 1;
    speaker1->setSessionInfo(mute, false, 0);
    speaker2->lastStatus.sigStatus = CS_UP;
    flush();
    m_manager->updateEncoderLeds(encoder);
    const QList<P1ControlChannel> rgb = controls(flush(), SP_BUTTON_RGB);
    QCOMPARE(rgb.size(), 4);
    QCOMPARE(rgb.at(0).session, 730u);
    QCOMPARE((QList<int>{rgb.at(0).button, rgb.at(0).red, rgb.at(0).green, rgb.at(0).blue}), (QList<int>{1, 0x20, 0, 0}));
    QCOMPARE((QList<int>{rgb.at(1).button, rgb.at(1).red, rgb.at(1).green, rgb.at(1).blue}), (QList<int>{2, 0, 0x20, 0}));
    QCOMPARE((QList<int>{rgb.at(2).button, rgb.at(2).red, rgb.at(2).green, rgb.at(2).blue}), (QList<int>{3, 0, 0, 0}));

    // A speaker reporting: only its own position.
    m_manager->updateEncoderLeds(speaker2);
    const QList<P1ControlChannel> one = controls(flush(), SP_BUTTON_RGB);
    QCOMPARE(one.size(), 1);
    QCOMPARE(int(one.at(0).button), 2);

    // A volume report after the mute click leaves the muted speaker red.
    P1InfoChannel volume = info(731, INFO_ENCODER_STATUS);
    volume.encoderStatus = {{0x10, 5, 6, 7}};
    speaker1->setSessionInfo(volume, false, 0);
    m_manager->updateEncoderLeds(encoder);
    const QList<P1ControlChannel> again = controls(flush(), SP_BUTTON_RGB);
    QCOMPARE(again.size(), 4);
    QCOMPARE((QList<int>{again.at(0).button, again.at(0).red, again.at(0).green}), (QList<int>{1, 0x20, 0}));
}

// The speakers' volumes keep reaching the encoder after its own knobs have reported.
void TestManagerRadio::speakerVolumeAfterEncoderKnob()
{
    device(30, "Encoder_#1", 730);
    device(32, "Speaker_#2", 732);
    P1InfoChannel setup = info(730, INFO_ENCODER_SET);
    setup.encoderEntries = QByteArray("\x01\x21\x03", 3);
    inject(setup);
    P1InfoChannel knob = info(730, INFO_ENCODER_STATUS);
    knob.encoderStatus = {{0x20, 1, 2, 3}};
    inject(knob);
    flush();
    for (quint8 level : {40, 41}) {
        P1InfoChannel volume = info(732, INFO_ENCODER_STATUS);
        volume.encoderStatus = {{0x20, 9, level, 11}};
        inject(volume);
        const QList<P1ControlChannel> sent = controls(flush(), SP_ENCODER_VALUE);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().session, 730u);
        QCOMPARE(int(sent.first().encoder >> 4), 2);
        QCOMPARE(int(sent.first().encoderValue[1]), 9);
    }
}

void TestManagerRadio::flagsReadAfterOtherReports_data()
{
    QTest::addColumn<int>("later"); // the kind reported on the transmit session after the flags
    QTest::newRow("quality") << int(INFO_RADIO_QUALITY);
    QTest::newRow("radio info") << int(INFO_RADIO_INFO);
    QTest::newRow("voice activity") << int(INFO_VAD);
}

// The SELCAL dialog and the parameters dialog read the radio's flags report, not whatever the
// transmit session reported after it.
void TestManagerRadio::flagsReadAfterOtherReports()
{
    QFETCH(int, later);
    selcalHistoryFilePath = m_dir.filePath("config/selcalhistory.conf");
    createAll();
    TerminalChannel* radio = radioInSession();
    radio->setSelfListening(true);
    P1InfoChannel flags = info(902, INFO_RADIO_FLAGS);
    flags.radioFlags2 = 0x13; // powered, local self-listening, a selective call in progress
    inject(flags);
    P1InfoChannel next = info(902, quint16(later));
    next.q = 0.6f;
    next.frq = 118.5f;
    inject(next);

    Selcaller selcal(m_manager);
    selcal.setChannel(radio);
    QVERIFY(selcal.form()->btDial->property("callinprogress").toBool());
    radioFreq parameters(m_manager);
    parameters.setChannels({radio});
    QVERIFY(parameters.form()->btSelflistenLocal->isChecked());
    selcal.setChannel(nullptr);
}

void TestManagerRadio::encoderAndMuteClicks()
{
    device(30, "Encoder_#1", 730);
    device(32, "Speaker_#2", 732);
    QSignalSpy wake(m_manager, &TerminalChannelManager::cancelScreensaver);
    // The speaker's mute key: its encoder button turns red, then green again.
    for (quint8 muted : {1, 0}) {
        P1InfoChannel click = info(732, INFO_MUTE_CLICK);
        click.muteClick = muted;
        inject(click);
        const QList<P1ControlChannel> rgb = controls(flush(), SP_BUTTON_RGB);
        QCOMPARE(rgb.size(), 1);
        QCOMPARE(rgb.first().session, 730u);
        QCOMPARE(int(rgb.first().button), 2);
        QCOMPARE((QList<int>{rgb.first().red, rgb.first().green, rgb.first().blue}),
                 muted ? (QList<int>{0x20, 0, 0}) : (QList<int>{0, 0x20, 0}));
    }
    // A click on the second knob mutes the second speaker.
    P1InfoChannel knob = info(730, INFO_ENCODER_CLICK);
    knob.encoderClick = quint8(2 << 4);
    inject(knob);
    const QList<P1ControlChannel> mute = controls(flush(), SP_MUTE);
    QCOMPARE(mute.size(), 1);
    QCOMPARE(mute.first().session, 732u);
    QCOMPARE(wake.count(), 3);
}

void TestManagerRadio::shortDocumentationRecorder()
{
    QSignalSpy signalling(m_manager, &TerminalChannelManager::shortdocChannelSignallingChanged);
    m_manager->activateShortdocRecorder(0);
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2);
    QPointer<TerminalChannel> recorder = m_manager->docChannel1;
    QVERIFY(recorder);
    // Called address first, then the caller, as the deactivation line has them.
    QVERIFY(m_log.contains(QStringLiteral("DOC: creating doc file channel %1 %2")
                               .arg(recorder->calledAddress(false, -1, true), recorder->callerAddress(false, -1, false))));
    QVERIFY(recorder->calledAddress(false, -1, true) != recorder->callerAddress(false, -1, false));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    P1StatusChannel rec = status(740, sa.first().channel, CS_UP);
    injectStatus(sa.first().head.cid, rec);
    QCOMPARE(signalling.count(), 1);
    QCOMPARE(int(signalling.last().first().value<P1ChannelStatus>()), int(CS_UP));
    // The events of the documentation are dated from the recorder's start.
    QVERIFY(shortdocStartTime >= before);
    QCOMPARE(m_manager->shortdocRecordingStartMs, shortdocStartTime);

    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    injectStatus(sa.first().head.cid, rec);
    QCOMPARE(signalling.count(), 2);
    QCOMPARE(m_manager->docChannel1, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!recorder);
}

void TestManagerRadio::shortDocumentationHearsCallsAndRadios()
{
    createAll();
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    TerminalChannel* radio = radioInSession();
    m_manager->activateShortdocRecorder(0);
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2);
    QCOMPARE(sa.at(0).called, QByteArray("0:map"));
    injectStatus(sa.at(0).head.cid, status(760, sa.at(0).channel, CS_UP));
    injectStatus(sa.at(1).head.cid, status(761, sa.at(1).channel, CS_UP));
    QVERIFY(m_manager->isShortdocRecording());
    flush();

    // The telephone recorder hears the calls, the radio recorder the radios' receivers.
    m_log.clear();
    m_manager->eavesdropUpdateTimer->start();
    QTRY_COMPARE(m_log.filter(QRegularExpression("^DBG: updateEavesdrop: rds=761, std=")).size(), 1);
    QVERIFY(m_log.contains("DBG: updateEavesdrop: ods=760, std=600"));
    const QList<QByteArray> frames = flush();
    QVERIFY(muxOf(frames, 600).contains("1:760"));
    QVERIFY(muxOf(frames, 901).contains("1:761"));

    // The operator's microphone on a call reaches the telephone recorder; on a radio in PTT, the radio one.
    m_manager->muxSetTalker(tel, headset, false, false);
    QCOMPARE(muxOf(flush(), 707), (QStringList{"1:600", "1:760"}));
    radio->setLogicStatePtt(ZURV::LogicM);
    flush();
    m_manager->muxSetTalker(radio, headset, false, false);
    QVERIFY(muxOf(flush(), 707).contains("1:761"));
}

void TestManagerRadio::auxPowerStatus_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("reported");
    QTest::newRow("aux control board") << QByteArray("Aux_Control_B_#1") << true;
    QTest::newRow("media hub control") << QByteArray("mhub_control_3") << true;
    QTest::newRow("other media hub port") << QByteArray("MHub_Control_2") << false;
    QTest::newRow("headset") << QByteArray("Headset_#1") << false;
}

void TestManagerRadio::auxPowerStatus()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, reported);
    device(40, name, 740);
    QSignalSpy power(m_manager, &TerminalChannelManager::auxPowerStatusChanged);
    P1InfoChannel rec = info(740, INFO_POWER_STATUS);
    rec.powerInd = 2;
    inject(rec);
    // A record for a session nobody has is dropped.
    rec.session = 741;
    rec.powerInd = 3;
    inject(rec);
    if (reported) {
        QCOMPARE(power.count(), 1);
        QCOMPARE(int(power.at(0).at(0).value<P1Mode>()), 2);
    } else {
        QCOMPARE(power.count(), 0);
    }
}

// ---- devices up and down -----------------------------------------------------------------------------

void TestManagerRadio::deviceDownUpAndHeadsets()
{
    createAll();
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    TerminalChannel* second = device(8, "Headset_#5", 708); // the other half of a stereo headset
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    tel->setVexaListener(7);
    tel->setVexaTalker(7);
    flush();

    QSignalSpy stereo(m_manager, &TerminalChannelManager::vexaStereoHeadsetDied);
    QSignalSpy dual(m_manager, &TerminalChannelManager::vexaDualHeadsetPresenceChanged);
    emit headset->vexaChannelUpDown(CS_UP);
    QList<QByteArray> frames = flush();
    // The call goes into the returning headset, and the microphone side comes back.
    QVERIFY(muxOf(frames, 600).contains("1:707,708")); // with the other half of the stereo headset
    QVERIFY(muxOf(frames, 707).contains("1:600"));
    QCOMPARE(dual.count(), 1);
    emit headset->vexaChannelUpDown(CS_UP);
    QCOMPARE(dual.count(), 1); // present once

    emit second->vexaChannelUpDown(CS_DOWN);
    QCOMPARE(stereo.count(), 1);
    QCOMPARE(stereo.at(0).at(1).toBool(), true);
    QCOMPARE(dual.count(), 1);

    // The headset goes down while the call hears it: taken out of the call's mix.
    tel->lastStatus.mixer = {P1MuxEntry{707, 0}};
    headset->lastStatus.sigStatus = CS_DOWN;
    flush();
    emit headset->vexaChannelUpDown(CS_DOWN);
    frames = flush();
    QVERIFY(!muxOf(frames, 600).isEmpty());
    QVERIFY(muxOf(frames, 600).first().startsWith("2:707"));
    QCOMPARE(dual.count(), 2);
    QCOMPARE(dual.at(1).at(1).toBool(), false);

    // A device nobody uses changes no mix.
    TerminalChannel* spare = device(40, "Speaker_#3", 740);
    flush();
    emit spare->vexaChannelUpDown(CS_UP);
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
}

// ---- documentation and conferences ------------------------------------------------------------

// A microphone reaches a radio's transmit session only, and no session while it has none.
void TestManagerRadio::talkerReachesTheTransmitSessionOnly()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    // A second transmitter (subchannel 19) that is not the selected one.
    find<ZURVRadioStation>("radio")->setPttOnAllChannels(false);
    QVector<uint>& transmitters = find<ZURVRadioStation>("radio")->txChannels;
    if (transmitters.size() < 2)
        transmitters.resize(2);
    transmitters[1] = 19;
    m_manager->addSession(904, radio, 19, "tx2");
    TerminalChannel* mic = device(9, "Microphone_#1", 709);
    QVERIFY(mic->isTalkerDevice());
    flush();
    const uint transmit = m_manager->channelSessionId(radio, false, false);
    QVERIFY(transmit != 0);
    QVERIFY(m_manager->muxChannel2(mic, {radio}, 1, false, false, -127.0f, 0));
    QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
    QCOMPARE(mux.size(), 1);
    QCOMPARE(mux.at(0).entries.size(), 1);
    QCOMPARE(mux.at(0).entries.at(0).session, transmit);
    m_manager->removeSession(transmit);
    QCOMPARE(m_manager->channelSessionId(radio, false, false), 0u);
    QVERIFY(!m_manager->muxChannel2(mic, {radio}, 1, false, false, -127.0f, 0));
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
}

void TestManagerRadio::documentationAndConference()
{
    createAll();
    TerminalChannel* docO = device(50, "Line_interface_#2", 750);
    Q_UNUSED(docO)
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    m_manager->addSession(600, tel, 11, "t1");
    m_manager->addSession(601, tel2, 21, "t2");
    tel->setLogicState(ZURV::LogicS);
    tel2->setLogicState(ZURV::LogicS);
    flush();

    // 200 ms after a change: the telephony documentor hears both calls.
    m_manager->eavesdropUpdateTimer->start();
    QTRY_COMPARE(m_log.filter(QRegularExpression("^DBG: updateEavesdrop: ods=750, std=60[01],60[01]$")).size(), 1);
    QList<QByteArray> frames = flush();
    QCOMPARE(muxOf(frames, 600), QStringList{"1:750"});
    QCOMPARE(muxOf(frames, 601), QStringList{"1:750"});
    m_manager->setShutdownInProgress(true);
    m_manager->updateEavesdroppersAndDocumentors();
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
    m_manager->setShutdownInProgress(false);

    // The documentor still hears two devices: the one a call hears stays, the other is let go.
    TerminalChannel* idle = device(7, "Headset_#1", 707);
    TerminalChannel* inCall = device(8, "Microphone_#1", 708);
    idle->lastStatus.mixer = {P1MuxEntry{750, 0}};
    inCall->lastStatus.mixer = {P1MuxEntry{750, 0}, P1MuxEntry{600, 0}};
    flush();
    m_manager->updateEavesdroppersAndDocumentors();
    frames = flush();
    QVERIFY2(muxOf(frames, 707).contains("2:750"), qPrintable(muxOf(frames, 707).join(' ')));
    QVERIFY(!muxOf(frames, 708).join(' ').contains("2:750"));
    QVERIFY(m_log.contains(QStringLiteral("DBG: updateEavesdrop: '%1' -> disconnect eaves").arg(idle->deviceName())));
    idle->lastStatus.mixer.clear();
    inCall->lastStatus.mixer.clear();

    // Conference members hear each other; a muted one hears nobody and is heard by nobody.
    ConferenceManager::instance()->createConference(4, {tel, tel2});
    tel->setConferenceId(4);
    tel2->setConferenceId(4);
    flush();
    m_manager->updateConferenceOfChannel(tel, false);
    frames = flush();
    QCOMPARE(muxOf(frames, 600), QStringList({"1:601", "1:601"}));
    QCOMPARE(muxOf(frames, 601), QStringList({"1:600", "1:600"}));
    tel2->setMuted(true);
    flush();
    m_manager->updateConferenceOfChannel(tel, false);
    frames = flush();
    QVERIFY(muxOf(frames, 601).contains("0:"));
    QVERIFY(muxOf(frames, 601).contains("2:600"));

    // No conference: the channel loses every listener.
    TerminalChannel* radio = radioInSession();
    flush();
    m_manager->updateConferenceOfChannel(radio, false);
    QVERIFY(muxOf(flush(), 901).contains("0:"));
}

void TestManagerRadio::networkDocumentationHearsCalls()
{
    createAll();
    // The telephony documentation goes to a recorder on the network instead of a line interface.
    generalSettings.GDocO = QStringLiteral("rtp:10.0.0.9:5004");
    TerminalChannel* recorder = m_manager->createDocChannel(generalSettings.GDocO);
    m_manager->addSession(770, recorder, m_manager->dynamicChannelId, QString());
    recorder->lastStatus.sigStatus = CS_UP;
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    flush();
    m_manager->updateEavesdroppersAndDocumentors();
    QCOMPARE(muxOf(flush(), 600), QStringList{"1:770"});
    QVERIFY(m_log.contains("DBG: updateEavesdrop: ods=770, std=600"));
}

void TestManagerRadio::holdMusicAndGenerator()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    find<ZURVButton>("tel")->setProperty("playMoh", true);
    flush();
    P1InfoChannel hold = info(600, INFO_HOLD);
    hold.hold = 0x05;
    inject(hold);
    QVERIFY(tel->mohPlayer);
    QCOMPARE(tel->mohPlayer->fileName, QStringLiteral("event10"));
    QVERIFY(m_log.contains("playerStartMoh(" + tel->title(true, true) + ")->mux on activate"));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.at(0).called, QByteArray("event10"));
    // The player's session comes up: mixed into the call.
    injectStatus(sa.at(0).head.cid, status(1600, 2147483647, CS_UP, "event10"));
    QCOMPARE(muxOf(flush(), 1600), QStringList{"1:600"});

    // A generator target of an earlier panel is gone after init; the next "gen" Up walks nothing freed.
    m_manager->generatorChannels << tel;
    m_manager->init(false);
    QVERIFY(m_manager->generatorChannels.isEmpty());
    TerminalChannel* gen = m_manager->createFileChannel("gen", false, false, -1, 0, 0);
    m_manager->generatorChannel = gen;
    m_manager->activateChannel(gen, 0, QString());
    const QList<P1ActivateChannel> genSa = decoded<P1ActivateChannel>(flush());
    injectStatus(genSa.at(0).head.cid, status(1700, 2147483647, CS_UP, "gen"));
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());
}

void TestManagerRadio::holdMusicIsNoSignalPlayer()
{
    createAll();
    // The call-held signal's own player, up before any call is held.
    TerminalChannel* signal = m_manager->createFileChannel("event10", false, false, -1, 0, 0);
    m_manager->activateChannel(signal, 0, QString());
    injectStatus(decoded<P1ActivateChannel>(flush()).at(0).head.cid, status(1500, 2147483647, CS_UP, "event10"));
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    find<ZURVButton>("tel")->setProperty("playMoh", true);
    flush();
    P1InfoChannel hold = info(600, INFO_HOLD);
    hold.hold = 0x05;
    inject(hold);
    QVERIFY(tel->mohPlayer && tel->mohPlayer != signal);
    injectStatus(decoded<P1ActivateChannel>(flush()).at(0).head.cid, status(1600, 2147483647, CS_UP, "event10"));
    QCOMPARE(muxOf(flush(), 1600), QStringList{"1:600"});

    // Held here, no peer holds a call: the signal goes silent, the held party keeps the music.
    QCOMPARE(m_manager->eventPlayerChannel(10), signal);
    m_manager->updateVoiceEventPlayers();
    const QList<QByteArray> frames = flush();
    QVERIFY(muxOf(frames, 1600).isEmpty());
    QCOMPARE(muxOf(frames, 1500), QStringList{"0:"});
}

// The hold tone plays while a peer holds a call and stops when the last peer takes its call back;
// the end of another call leaves it playing. A peer that holds a call only stops sending: the
// call's media stays up and its button shows no hold; a peer that ends its media too is the other
// row.
void TestManagerRadio::peerHoldTone_data()
{
    QTest::addColumn<bool>("mediaShowsHold");
    QTest::newRow("media stays up") << false;
    QTest::newRow("media down") << true;
}

void TestManagerRadio::peerHoldTone()
{
    QFETCH(bool, mediaShowsHold);
    createAll();
    device(uint(defaultPlayDeviceIds.value(0)), "Speaker_#1", 800);
    TerminalChannel* tone = m_manager->createFileChannel(QStringLiteral("event10"), false, false, -1, 0, 0);
    tone->lastStatus.sigStatus = CS_UP;
    m_manager->addSession(1610, tone, m_manager->dynamicChannelId, QString());
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    const auto call = [&](TerminalChannel* channel, quint32 session, quint32 channelId, const QString& id) {
        m_manager->addSession(session, channel, channelId, id);
        channel->setLogicState(ZURV::LogicS);
    };
    call(tel, 600, 11, "t1");
    call(tel2, 601, 21, "t2");
    flush();
    const auto hold = [&](quint32 session, quint8 m) {
        P1InfoChannel rec = info(session, INFO_HOLD);
        rec.hold = m;
        if (mediaShowsHold)
            find<ZURVButton>(session == 600 ? "tel" : "tel2")->setOnHold(m != 0);
        inject(rec);
        return muxOf(flush(), 1610);
    };
    // Both held: the first taken back leaves the tone to the other, the second ends it.
    QCOMPARE(hold(600, 0x02), QStringList{"0:800"});
    hold(601, 0x02);
    QVERIFY(!hold(600, 0x00).contains("0:")); // the other peer still holds its call
    QCOMPARE(hold(601, 0x00), QStringList{"0:"});

    // Held again, and the other call ends meanwhile (a missed call, an alarm call's end): the
    // tone goes on until the peer takes the call back.
    QCOMPARE(hold(600, 0x02), QStringList{"0:800"});
    P1StatusChannel end = status(601, 21, CS_DESTROYED);
    end.mediaStatus = CS_DESTROYED;
    injectStatus(0, end);
    QTRY_VERIFY(!m_manager->voiceEventTimer->isActive());
    QVERIFY(!muxOf(flush(), 1610).contains("0:"));
    QCOMPARE(hold(600, 0x00), QStringList{"0:"});
}

void TestManagerRadio::deviceReassignment()
{
    createAll();
    device(7, "Headset_#1", 707);
    device(9, "Microphone_#1", 709);
    TerminalChannel* handset = device(20, "Handset_#1", 720);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    tel->setVexaTalker(9);
    tel->setVexaListener(7);
    // Not in session: nothing is sent.
    flush();
    tel->setVexaTalker(20);
    QVERIFY(decoded<P1MuxChannel>(flush()).isEmpty());

    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    flush();
    tel->setVexaTalker(9);
    QList<QByteArray> frames = flush();
    QCOMPARE(muxOf(frames, 720), QStringList{"2:600"});
    QCOMPARE(muxOf(frames, 709), QStringList{"1:600"});

    // A listener whose session is not up is left out.
    handset->lastStatus.sigStatus = CS_DOWN;
    tel->setVexaListener(20);
    frames = flush();
    QVERIFY(muxOf(frames, 600).contains("2:707"));
    QVERIFY(!muxOf(frames, 600).join(QLatin1Char(' ')).contains("720"));
}

void TestManagerRadio::inspectionModeText()
{
    createAll();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    m_manager->addSession(600, tel, 11, "t1");
    tel->setLogicState(ZURV::LogicS);
    QCOMPARE(terminalSettings.InspectionMode, 2);

    // An ordinary call: the text changes nothing.
    P1InfoChannel msg = info(600, INFO_MSG);
    msg.msg = "IM|1";
    inject(msg);
    QCOMPARE(terminalSettings.InspectionMode, 2);
    QVERIFY(m_log.filter("inspection mode change 'IM|1' ignored").size() == 1);

    // The question is answered with the current mode.
    flush();
    msg.msg = "IM";
    inject(msg);
    const QList<P1ControlChannel> answer = controls(flush(), SP_MSG);
    QCOMPARE(answer.size(), 1);

    // An inspection call from a position this one knows is admitted and may set it.
    m_manager->recordOperatorAddress(QStringLiteral("sip:3001@10.0.0.3"), true);
    P1StatusChannel incoming = status(700, 11, CS_INCOMING, "sip:2001@10.0.0.2", "sip:3001@10.0.0.3");
    incoming.hasMode = true;
    incoming.mode = 7;
    injectStatus(0, incoming);
    TerminalChannel* inspection = m_manager->sessionChannels.value(700);
    QVERIFY(inspection);
    QVERIFY(inspection->inspection);
    msg = info(700, INFO_MSG);
    msg.msg = "IM|0";
    inject(msg);
    QCOMPARE(terminalSettings.InspectionMode, 0);

    // The same from an unknown caller goes through the ordinary admission and changes nothing.
    incoming = status(701, 11, CS_INCOMING, "sip:2001@10.0.0.2", "sip:9999@10.0.0.9");
    incoming.hasMode = true;
    incoming.mode = 7;
    injectStatus(0, incoming);
    TerminalChannel* stranger = m_manager->sessionChannels.value(701);
    QVERIFY(stranger);
    QVERIFY(!stranger->inspection);
    msg = info(701, INFO_MSG);
    msg.msg = "IM|1";
    inject(msg);
    QCOMPARE(terminalSettings.InspectionMode, 0);
}

// A radio is registered under each of its channel ids; the counts still take it once.
void TestManagerRadio::radioCountsTakeEachRadioOnce()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    QVERIFY(m_manager->channels.values().count(radio) > 1);
    QCOMPARE(m_manager->receivingRadioCount(false), 0);
    find<ZURVRadioStation>("radio")->rxButton()->setMediaOn(true, false);
    radio->setLogicStatePtt(ZURV::LogicM);
    QVERIFY(radio->rxMediaOn(false));
    QCOMPARE(m_manager->receivingRadioCount(false), 1);
    QCOMPARE(m_manager->receivingRadioCount(true), 1);
    QCOMPARE(m_manager->transmittingRadioCount(false), 1);
    find<ZURVRadioStation>("radio")->rxButton()->setMediaOn(false, false);
    QCOMPARE(m_manager->receivingRadioCount(false), 0);
}

void TestManagerRadio::operatorStatusReceivingRadios()
{
    createAll();
    m_panel->show();
    m_manager->setGuiReady(true);
    TerminalChannel* r1 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* r2 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio2"));
    TerminalChannel* r3 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio3"));
    find<ZURVRadioStation>("radio")->setRxPreventOff(true);
    find<ZURVRadioStation>("radio2")->setRxPreventOff(true);
    for (TerminalChannel* r : {r1, r2, r3})
        r->setLogicStateRx(ZURV::LogicM);
    // The titles in the element, sorted (the registry has no order).
    const auto receiving = [this] {
        const QString text = m_manager->operatorStatusText();
        const int from = text.indexOf("<osrloft>");
        QStringList titles;
        if (from >= 0)
            titles = text.mid(from + 9, text.indexOf("</osrloft>") - from - 9).split(',');
        titles.sort();
        return titles;
    };
    // R3 hears the radio but does not let the others know; R1 (three channel ids) is listed once.
    QVERIFY(r1->title(true, true).contains("R1"));
    QCOMPARE(receiving(), QStringList({r1->title(true, true), r2->title(true, true)}));
    // A page not in front (here the whole panel hidden) or never shown yet still reports its
    // radios; a station that hides its receive sub-button, or is hidden itself, does not.
    m_panel->hide();
    QCOMPARE(receiving(), QStringList({r1->title(true, true), r2->title(true, true)}));
    ZURVRadioStation* station2 = find<ZURVRadioStation>("radio2");
    auto* unseenPage = new QWidget(m_panel);
    unseenPage->hide();
    station2->setParent(unseenPage);
    QCOMPARE(receiving(), QStringList({r1->title(true, true), r2->title(true, true)}));
    station2->rxButton()->hide();
    QCOMPARE(receiving(), QStringList{r1->title(true, true)});
    station2->rxButton()->show();
    station2->hide();
    QCOMPARE(receiving(), QStringList{r1->title(true, true)});
    station2->setParent(m_panel);
    station2->show();
    m_panel->show();
    r1->setLogicStateRx(ZURV::LogicNone);
    QCOMPARE(receiving(), QStringList{r2->title(true, true)});
    r2->setLogicStateRx(ZURV::LogicNone);
    QVERIFY(!m_manager->operatorStatusText().contains("osrloft"));
    r2->setLogicStateRx(ZURV::LogicM);
    m_manager->setGuiReady(false);
    QVERIFY(!m_manager->operatorStatusText().contains("osrloft"));
}

// The quality and voice activity reports of the server drive the group's engine: a session
// opens on the receiver heard and the manager logs the engine's lines.
void TestManagerRadio::bssFedByServerReports()
{
    BssProcessor::instance()->init();
    const auto [r6, r7] = bssGroupInSession();
    const VoqumConfig config = BssProcessor::instance()->groupConfig(2);
    QStringList names;
    for (int i = 0; i < config.chAmount; ++i)
        names << config.channels[i].chName;
    QVERIFY2(names.contains("r6") && names.contains("r7"), qPrintable(names.join(',')));
    for (TerminalChannel* r : {r6, r7})
        BssProcessor::instance()->setChannelUsage(2, r->subSessionName(0), true, false);
    QSignalSpy activity(BssProcessor::instance(), &BssProcessor::ActivityUpdated);

    P1InfoChannel vad = info(918, INFO_RADIO_FLAGS);
    vad.radioFlags = 0x02;
    inject(vad);
    QVERIFY(m_log.filter(QRegularExpression("^BSS proxy 2: Channel\\[\\d\\] vad is active")).size() == 1);
    P1InfoChannel quality = info(918, INFO_RADIO_QUALITY);
    quality.q = 2.0f;
    inject(quality);
    QVERIFY2(!m_log.filter(QRegularExpression("^BSS proxy 2: Session opened: active_id=\\d, activeMos=8$")).isEmpty(),
             qPrintable(m_log.filter("BSS").join('\n')));
    QVERIFY(!activity.isEmpty());
    QVERIFY(r7->radioBssActive());
    QVERIFY(!r6->radioBssActive());
}

// SELCAL over the peer: the code typed on the keypad is sent with flags 1, the progress and the
// completion follow RADIO_FLAGS, the code lands on top of the history file; a call whose end is
// never reported stops blocking the dialog after the time-out.
void TestManagerRadio::selcalCallRoundTrip()
{
    selcalHistoryFilePath = m_dir.filePath("config/selcalhistory.conf");
    QFile::remove(selcalHistoryFilePath);
    createAll();
    TerminalChannel* radio = radioInSession();
    Selcaller dialog(m_manager);
    connect(m_p1, &TerminalP1Processor::p1SessionInfo, &dialog, &Selcaller::P1SessionInfo);
    dialog.setChannel(radio);
    QVERIFY(dialog.windowTitle().startsWith("SELCAL: "));
    QVERIFY(radio->selcalOn());
    flush();
    SelcallerForm* ui = dialog.form();
    const auto key = [ui](char c) {
        for (QPushButton* k : ui->keys)
            if (k->text() == QString(QLatin1Char(c))) {
                emit k->pressed();
                emit k->released();
            }
    };
    for (char c : QByteArray("ABCD"))
        key(c);
    QCOMPARE(ui->lDial->text(), QString("ABCD"));
    QVERIFY(ui->btDial->isEnabled());
    ui->btDial->click();
    const QList<P1ControlChannel> sent = controls(flush(), SP_RADIO_SELCAL);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().radioFlags & 0x0F, 1);
    QCOMPARE(sent.first().forwardAddr, QByteArray("ABCD"));
    QCOMPARE(QSettings(selcalHistoryFilePath, QSettings::IniFormat).value("codes/0").toString(), QString("ABCD"));
    QCOMPARE(ui->listHistory->item(0)->text(), QString("ABCD"));

    P1InfoChannel flags = info(902, INFO_RADIO_FLAGS);
    flags.radioFlags2 = 0x10;
    inject(flags);
    QVERIFY(ui->btDial->property("callinprogress").toBool());
    QCOMPARE(dialog.property("lastactiontime").toLongLong(), 0);
    ui->btDial->click(); // refused while the call runs
    QVERIFY(controls(flush(), SP_RADIO_SELCAL).isEmpty());
    flags.radioFlags2 = 0x20;
    inject(flags);
    QVERIFY(!ui->btDial->property("callinprogress").toBool());
    QVERIFY(ui->btDial->property("callcompleted").toBool());

    // The end report is lost: the dialog frees itself after the time-out, with a log line.
    Selcaller::callProgressTimeoutMs = 100;
    flags.radioFlags2 = 0x10;
    inject(flags);
    QVERIFY(ui->btDial->property("callinprogress").toBool());
    QTRY_VERIFY(!ui->btDial->property("callinprogress").toBool());
    QVERIFY(!m_log.filter("SELCAL: no end of the call reported").isEmpty());
    ui->btDial->click();
    QCOMPARE(controls(flush(), SP_RADIO_SELCAL).size(), 1);
    Selcaller::callProgressTimeoutMs = 20000;

    dialog.setChannel(nullptr);
    QVERIFY(!radio->selcalOn());
}

void TestManagerRadio::selcalSwitchesRteMode_data()
{
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("selcal");
    QTest::addColumn<QList<int>>("sent"); // RADIO_RTE modes on binding, then on release
    QTest::newRow("modes differ") << 1 << 3 << QList<int>{3, 1};
    QTest::newRow("modes equal") << 2 << 2 << QList<int>{};
    QTest::newRow("no normal mode") << 0 << 3 << QList<int>{};
    QTest::newRow("no selcal mode") << 2 << 0 << QList<int>{};
}

// A radio whose SELCAL RTE mode differs from its normal one is switched while the dialog holds
// it and switched back when the dialog lets it go (by hiding), twice over.
void TestManagerRadio::selcalSwitchesRteMode()
{
    QFETCH(int, normal);
    QFETCH(int, selcal);
    QFETCH(QList<int>, sent);
    selcalHistoryFilePath = m_dir.filePath("config/selcalhistory.conf");
    createAll();
    auto* station = find<ZURVRadioStation>("radio");
    station->setRteModeNormal(normal);
    station->setRteModeSelcal(selcal);
    TerminalChannel* radio = radioInSession();
    Selcaller dialog(m_manager);
    flush();
    for (int round = 0; round < 2; ++round) {
        dialog.setChannel(radio);
        dialog.show();
        QList<int> modes;
        for (const P1ControlChannel& c : controls(flush(), SP_RADIO_RTE))
            modes << int(c.mode);
        QCOMPARE(radio->selcalOn(), true);
        dialog.hide();
        for (const P1ControlChannel& c : controls(flush(), SP_RADIO_RTE))
            modes << int(c.mode);
        QCOMPARE(modes, sent);
        QCOMPARE(radio->selcalOn(), false);
    }
}

// One row per parameter panel: the button pressed and the SP command with its value.
void TestManagerRadio::radioParameters_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    // A radio with only its first channel changes its set inside the radio.
    QTest::newRow("reserve set") << "radio2" << "btReservReserv" << int(SP_RADIO_RS) << 916 << "flags" << 1;
    QTest::newRow("standby 2") << "radio" << "btStandby2" << int(SP_RADIO_STANDBY) << 903 << "" << 0;
    QTest::newRow("squelch on") << "radio2" << "btSQLOn" << int(SP_RADIO_SQL) << 916 << "mode" << 2;
    QTest::newRow("self local") << "radio2" << "btSelflistenLocal" << int(SP_RADIO_SELF) << 916 << "flags" << 1;
    QTest::newRow("self remote") << "radio2" << "btSelflistenRemote" << int(SP_RADIO_SELF) << 916 << "flags" << 0;
}

void TestManagerRadio::radioParameters()
{
    QFETCH(QString, station);
    QFETCH(QString, button);
    QFETCH(int, kind);
    QFETCH(int, session);
    QFETCH(QString, field);
    QFETCH(int, value);
    createAll();
    radioInSession();
    TerminalChannel* r6 = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio2"));
    m_manager->addSession(916, r6, 16, "r6");
    r6->setLogicState(ZURV::LogicS);
    r6->setSquelchState(1);
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>(station.toLatin1().constData()));
    radioFreq dialog(m_manager);
    dialog.setChannels({radio});
    RadioFreqForm* ui = dialog.form();
    QVERIFY(dialog.windowTitle().startsWith(QString::fromUtf8("Параметры Радио: ")));
    QCOMPARE(ui->pParamStandby->isVisibleTo(&dialog), station == "radio");
    QCOMPARE(ui->pParamReserve->isVisibleTo(&dialog), station != "radio");
    flush();
    auto* b = dialog.findChild<QPushButton*>(button);
    QVERIFY(b);

    // Refused while the radio transmits: nothing sent, the buttons put back.
    radio->setLogicStatePtt(ZURV::LogicM);
    b->click();
    QVERIFY(controls(flush(), quint16(kind)).isEmpty());
    radio->setLogicStatePtt(ZURV::LogicNone);
    QTRY_VERIFY(!b->isChecked() || button == "btStandby2");
    b->setChecked(false);

    b->click();
    const QList<P1ControlChannel> sent = controls(flush(), quint16(kind));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent.first().session), session);
    if (field == "intf")
        QCOMPARE(int(sent.first().intf), value);
    else if (field == "mode")
        QCOMPARE(int(sent.first().mode), value);
    else if (field == "flags")
        QCOMPARE(int(sent.first().radioFlags), value);
    if (button.startsWith("btSelflisten"))
        QVERIFY(radio->selfListening() && ui->pSelflistenVolume->isEnabled());

    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!dir.isEmpty() && button == "btStandby2") {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDir().mkpath(dir);
        QVERIFY(dialog.grab().save(dir + "/radiofreq.png"));
    }
}

// The keypad frequency goes out as one RADIO_MODIFY on the transmit session; an empty field
// (the state after the refill that follows a sent frequency) sends nothing.
void TestManagerRadio::radioFrequencySet()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    find<ZURVRadioStation>("radio")->setRadioFrequencyChangeAllowed(true);
    radioFreq dialog(m_manager);
    connect(&dialog, &radioFreq::setFrequency, m_manager, &TerminalChannelManager::sendRadioModify);
    dialog.setChannels({radio});
    RadioFreqForm* ui = dialog.form();
    const auto press = [&dialog](const QString& keys) {
        for (QChar c : keys) {
            const QString name = c == '.' ? QString("btPoint") : c == '<' ? QString("btDel") : QString("bt") + c;
            dialog.findChild<QPushButton*>(name)->click();
        }
    };
    press("5");
    QCOMPARE(ui->edFreq->text(), QString("000.05"));
    press("<<<<<<");
    QCOMPARE(ui->edFreq->text(), QString());
    press(".");
    QCOMPARE(ui->edFreq->text(), QString());
    press("1182511");
    QCOMPARE(ui->edFreq->text(), QString("11825")); // five digits before the point at most
    press("<<.25.");
    QCOMPARE(ui->edFreq->text(), QString("118."));
    press("2599");
    QCOMPARE(ui->edFreq->text(), QString("118.259"));
    press("<<");
    QCOMPARE(ui->edFreq->text(), QString("118.2"));
    press("5");
    flush();
    ui->btSet->click();
    const QList<P1ControlChannel> modify = controls(flush(), SP_RADIO_MODIFY);
    QCOMPARE(modify.size(), 1);
    QCOMPARE(modify.first().session, m_manager->channelSessionId(radio, false, false));
    QCOMPARE(modify.first().radioFreq, 118.25f);
    QCOMPARE(modify.first().radioChan, P1RadioChanID(radio->activeSubchannelId(true)));

    // The next refill empties the field; a second press must not retune the radio to 0.
    QMetaObject::invokeMethod(ui->lwRadios, "currentRowChanged", Q_ARG(int, 0));
    QCOMPARE(ui->edFreq->text(), QString());
    ui->btSet->click();
    QVERIFY(controls(flush(), SP_RADIO_MODIFY).isEmpty());
}

// A radio with a squelch level shows the slider; a held position is sent once as its code (level
// + 3, 0 as "off" 1) on every session of the radio, and a position equal to the radio's code
// sends nothing. A touch on the value label takes the slider to 0.
void TestManagerRadio::radioSquelchSlider()
{
    createAll();
    TerminalChannel* radio = radioInSession();
    radio->setSquelchState(50);
    radioFreq dialog(m_manager);
    dialog.setChannels({radio});
    RadioFreqForm* ui = dialog.form();
    QVERIFY(ui->pSQLLinear->isVisibleTo(&dialog));
    QVERIFY(!ui->btSQLOff->isVisibleTo(&dialog));
    QCOMPARE(ui->sliderSQLValue->value(), 47);
    QCOMPARE(ui->lSQLValue->text(), QString("47\n%"));
    flush();
    const auto modes = [this] {
        QSet<int> sent;
        for (const P1ControlChannel& c : controls(flush(), SP_RADIO_SQL))
            sent << int(c.mode);
        return sent;
    };
    // The delay timers of the dialog have fired (the send runs in their timeout).
    const auto settle = [&dialog] {
        const QList<QTimer*> timers = dialog.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        return QTest::qWaitFor([&timers] {
            return std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
        }, TestSupport::EventWaitMs);
    };

    ui->sliderSQLValue->setValue(10);
    ui->sliderSQLValue->setValue(1); // within 100 ms: only the last position goes out
    QVERIFY(settle());
    QCOMPARE(modes(), QSet<int>({4}));
    QCOMPARE(ui->lSQLValue->text(), QString("1\n%"));

    QTest::mousePress(ui->lSQLValue, Qt::LeftButton);
    QCOMPARE(ui->sliderSQLValue->value(), 0);
    QVERIFY(settle());
    QCOMPARE(modes(), QSet<int>({1}));
    QCOMPARE(ui->lSQLValue->text(), QString::fromUtf8("ВЫКЛ"));

    ui->sliderSQLValue->setValue(47); // the radio still reports 50
    QVERIFY(settle());
    QVERIFY(modes().isEmpty());

    // A radio without squelch control lights neither key, also after one whose squelch was on.
    radio->setSquelchState(2);
    dialog.setChannels({radio});
    QVERIFY(ui->btSQLOn->isChecked());
    radio->setSquelchState(0);
    dialog.setChannels({radio});
    QVERIFY(!ui->pParamSQL->isEnabled());
    QVERIFY(!ui->btSQLOn->isChecked());
    QVERIFY(!ui->btSQLOff->isChecked());
}

// No radio to set: the notice in place of the list, the controls off, the plain title; the notice's
// picture and text sit flush in its frame.
void TestManagerRadio::radioEmptyList()
{
    radioFreq dialog(m_manager);
    dialog.setChannels({});
    RadioFreqForm* ui = dialog.form();
    QVERIFY(ui->pEmptyNotice->isVisibleTo(&dialog));
    QVERIFY(!ui->pRadioControls->isEnabled());
    QCOMPARE(ui->lwRadios->maximumHeight(), 0);
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Параметры Радио"));
    QCOMPARE(ui->pEmptyNotice->layout()->contentsMargins(), QMargins());
}

int runManagerRadioTests(int argc, char** argv)
{
    TestManagerRadio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminalchannelmanagerradio.moc"
