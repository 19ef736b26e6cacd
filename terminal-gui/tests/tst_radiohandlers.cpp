// The main window's radio station handlers against the scripted P1 peer: the standard radio's
// PTT key and its receive and transmit sub-buttons pressed with the mouse, the ED-137 radio's
// sides and standby switch; frames read on the peer's socket.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>
#include <QNetworkDatagram>
#include <QtTest>
#include "testsupport/testmain.h"
#include "BSS/source/bssprocessor.h"
#include <memory>

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "dialer/dialer.h"
#include "dialer/pttpanel.h"
#include "operators/reservemanager.h"
#include "operators/roleselector.h"
#include "widgets/loadingoverlay.h"
#include "widgets/pinchgesturedetector.h"
#include "gui/screensaverex.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "widgets/unattendedoverlay.h"
#include "widgets/textslider.h"
#include "manager/terminalchannelmanager.h"
#include "p1settle.h"
#include "zurvradiostationggs.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttontx.h"
#include "panelforms.h"
#include "windowtestfolder.h"
#include "protocols/p1/p1protocol.h"
#include "radio/radiofreq.h"
#include "radio/radiofreqform.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/freeports.h"
#include "testsupport/mediaports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/xvfbrun.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/udploglistener.h"
#include "testsupport/messagetail.h"
#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "devices/cdeviceselector.h"
#include "zurvbutton.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttontx.h"
#include "zurvradiostationed137.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

template <typename Record>
QList<Record> Decoded(const QList<QByteArray>& frames)
{
    QList<Record> list;
    for (const QByteArray& frame : frames) {
        Record rec;
        if (Record::Read(frame, rec))
            list << rec;
    }
    return list;
}

QByteArray Ed137(const QByteArray& id, const QByteArray& title, int x, int y)
{
    return "<widget class=\"ZURVRadioStationEd137\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + prop("radioTitle", "string", title) + prop("channelID", "uint", "41") +
           prop("caller", "string", "sip:gui@10.0.0.5") +
           "<property name=\"rxAddrList\"><stringlist><string>sip:rx@10.0.0.7</string><string>sip:rx2@10.0.0.7</string></stringlist></property>"
           "<property name=\"txAddrList\"><stringlist><string>sip:tx@10.0.0.7</string><string>sip:tx2@10.0.0.7</string></stringlist></property>"
           "<property name=\"rxFreqList\"><stringlist><string>118.100</string><string>121.500</string></stringlist></property>"
           "<property name=\"txFreqList\"><stringlist><string>118.100</string><string>121.500</string></stringlist></property>"
           "</widget>\n";
}

// The ED-137 class is not among the shared form's custom widgets.
QByteArray WithEd137(QByteArray form)
{
    form.replace(" </customwidgets>", "  <customwidget><class>ZURVRadioStationEd137</class><extends>QWidget</extends>"
                                      "<header>zurvradiostationed137.h</header></customwidget>\n </customwidgets>");
    return form;
}

const QByteArray radioPanel = WithEd137(plainForm(radio("r1", "TWR", 101, 10, 10) + radio("r2", "APP", 102, 250, 10) +
                                                  Ed137("e1", "GND", 490, 10)));

// The radio panel with alarm 5 defined, for the built program's run.
const QByteArray radioAlarmPanel =
    WithEd137(plainForm(radio("r1", "TWR", 101, 10, 10) + radio("r2", "APP", 102, 250, 10) + Ed137("e1", "GND", 490, 10),
                        {{"alarms", "5|Fire|5|0|#3060c0:#ffffff|0|1"}}));

const QByteArray ggsPanel = [] {
    QByteArray form = plainForm(
        "<widget class=\"ZURVRadioStationGgs\" name=\"g1\">" + geometry(10, 10, 230, 150) + prop("buttonID", "string", "g1") +
        prop("radioTitle", "string", "GGS") + prop("channelID", "uint", "31") + prop("called", "string", "sip:ggs@10.0.0.8") +
        "</widget>\n");
    form.replace(" </customwidgets>", "  <customwidget><class>ZURVRadioStationGgs</class><extends>QWidget</extends>"
                                      "<header>zurvradiostationggs.h</header></customwidget>\n </customwidgets>");
    return form;
}();

QByteArray PttSwitch(const QByteArray& id, int x, int y)
{
    QByteArray xml = radio(id, "PTT", 103, x, y);
    xml.insert(xml.lastIndexOf("</widget>"), prop("pttSwitch", "bool", "true"));
    return xml;
}

// A radio with three receivers (101, 102, 103) of which only 101 and 102 transmit.
const QByteArray threeSubchannelPanel = [] {
    QByteArray xml = radio("r1", "TWR", 101, 10, 10);
    xml.replace("<stringlist><string>101</string></stringlist></property><property name=\"txChannelsStr\">",
                "<stringlist><string>101</string><string>102</string><string>103</string></stringlist></property>"
                "<property name=\"txChannelsStr\">");
    xml.replace("<property name=\"txChannelsStr\"><stringlist><string>101</string>",
                "<property name=\"txChannelsStr\"><stringlist><string>101</string><string>102</string>");
    return plainForm(xml);
}();

const QByteArray alarmPanel = plainForm(alarmButton("a1", "Alarm", 5, 10, 300));

const QByteArray switchPanel =
    plainForm(radio("r1", "TWR", 101, 10, 10) + radio("r2", "APP", 102, 250, 10) + PttSwitch("ps", 490, 10));

} // namespace

class TestRadioHandlers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pttKeyHeldAndReleased();
    void generatorLatchesRadioPtt();
    void pttPriorityOfOtherPosition_data();
    void pttPriorityOfOtherPosition();
    void subchannelBackTakesKeyedPtt_data();
    void subchannelBackTakesKeyedPtt();
    void pressRefusals_data();
    void pressRefusals();
    void receiveAndTransmitSwitches();
    void ed137SidesAndStandby();
    void pttSwitchKeysEligibleRadios();
    void alarmButtonColours_data();
    void alarmButtonColours();
    void outgoingAlarmCancelled();
    void alarmOffAfterCallsEnded();
    void alarmButtonFollowsAlarm();
    void alarmAfterFailedRecording();
    void alarmMessageFollowsSiren_data();
    void alarmMessageFollowsSiren();
    void calledPositionHangsUpAfterAlarmMessage_data();
    void calledPositionHangsUpAfterAlarmMessage();
    void lineFailureLeavesBss();
    void cancelledAlarmPlaysNoMessage();
    void passiveModeReleasesRadios();
    void trainingIntercomKey();
    void trainingIntercomCallHeldOnItsKey();
    void mainVolumeAppliedOnce_data();
    void mainVolumeAppliedOnce();
    void panelScaledToWindow();
    void screenshotsOfRadioStates();
    void furtherSubButtons_data();
    void furtherSubButtons();
    void reserveSwitchCommand_data();
    void reserveSwitchCommand();
    void radioListShowsFailedLine();
    void unattendedPosition();
    void pttPanelOverSubwindows();
    void windowPlacement();
    void pinchReleasesPressedButtons();
    void indirectCallsFollowFunction_data();
    void indirectCallsFollowFunction();
    void ed137PttThroughRealServer();
    void builtProgramConferenceUnderXvfb();
    void panelConferenceOfRadio_data();
    void panelConferenceOfRadio();
    void panelConferenceThroughRealServer();
    void ed137ActivationRefused();
    void conferenceEndedWhileRadioIsCalled();
    void conferenceModeEndsWithTheLink();
    void indirectCallThroughRealServer();
    void alarmHoldsThroughRealServer();
    void builtProgramPttUnderXvfb();
    void builtProgramPassiveUnderXvfb();
    void builtProgramLineRecoveryInBss();

private:
    // The built program started on the display against the peer with the form; false when it
    // does not load the panel.
    bool LaunchProgram(QProcess& gui, const QString& display, const QByteArray& form,
                       const QProcessEnvironment& extra = QProcessEnvironment());
    bool Start(const QByteArray& form);
    ZURVRadioStation* Radio(const QString& name) const;
    int Received() const { return m_peer->Received().size(); }
    QList<QByteArray> ReceivedSince(int from, quint16 code) const;
    QList<P1ControlChannel> Tangenta(int from) const;
    // Activations of alarm calls (the players and sirens of the calls are activated too).
    QList<P1ActivateChannel> CallActivations(int from) const;
    // Every frame sent so far has reached the peer: a ping sent now came after them.
    bool Settle();
    // The radio in session 901 (receive and transmit on), as the server's answers leave it.
    TerminalChannel* RadioInSession(const QString& name);
    TerminalChannel* Device(uint id, const QByteArray& name);
    // The voice alarm 5 with two remote paths and one of this position (HID 7).
    void AddAlarm(int voiceFileId = 3, int selfPlay = 0);
    // The voice alarm 5 with one path to a SIP position on 127.0.0.1 at that port.
    void AddRemoteAlarm(quint16 sipPort);
    // The real terminal server with one SIP point on 127.0.0.1 (channel 1) serving the form, its
    // log lines collected; a main window connected to it with the form loaded and shown.
    bool StartRealServer(TerminalServerRun& server, const QByteArray& form, quint16 sipPort, QUdpSocket& log,
                         const MediaPortBlock& mediaPorts);
    // Holds the alarm button until it switches (the widget counts auto-repeat clicks).
    void HoldAlarmButton();
    QStringList AlarmStates(int from) const;
    // Holds "КОНФ" until its conference mode is on (or off), as the operator does.
    void HoldConferenceKey(bool on);
    // A key pressed and let go, as a station's main key is for the conference.
    static void PressAndRelease(QWidget* key);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<TerminalMain> m_window;
    QStringList m_log;
    QList<int> m_signals;
};

void TestRadioHandlers::initTestCase()
{
    initTerminalResources();
}

void TestRadioHandlers::init()
{
    QVERIFY(PrepareWindowTest(m_dir, m_peer));
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    m_log.clear();
    m_signals.clear();
}

void TestRadioHandlers::cleanup()
{
    if (QTest::currentTestFailed())
        for (const QString& line : qAsConst(m_log))
            qWarning("  log: %s", qPrintable(line));
    // The window goes first: taking the sheet away from a live window restyles every widget.
    delete m_window;
    qApp->setStyleSheet(QString());
    generalSettings.PTTP = false;
    m_peer.reset();
    m_dir.reset();
}

bool TestRadioHandlers::Start(const QByteArray& form)
{
    m_peer->SetForm(form);
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    if (m_peer->WaitFor(P1_PING, TestSupport::EventWaitMs) < 0)
        return false;
    const bool loaded = QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs);
    terminalSettings.IgnoreHasVexas = true;
    connect(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested, this,
            [this](int e) { m_signals << e; });
    m_window->resize(1280, 800);
    m_window->show();
    return loaded && QTest::qWaitForWindowExposed(m_window);
}

ZURVRadioStation* TestRadioHandlers::Radio(const QString& name) const
{
    return m_window->form()->guiContainer->findChild<ZURVRadioStation*>(name);
}

QList<QByteArray> TestRadioHandlers::ReceivedSince(int from, quint16 code) const
{
    QList<QByteArray> frames;
    const QList<QByteArray>& all = m_peer->Received();
    for (int i = from; i < all.size(); ++i) {
        const QByteArray& frame = all.at(i);
        if (frame.size() >= P1HeaderSize && quint16(uchar(frame.at(0)) | (uchar(frame.at(1)) << 8)) == code)
            frames << frame;
    }
    return frames;
}

QList<P1ControlChannel> TestRadioHandlers::Tangenta(int from) const
{
    QList<P1ControlChannel> list;
    for (const P1ControlChannel& rec : Decoded<P1ControlChannel>(ReceivedSince(from, P1_SP)))
        if (rec.param == SP_TANGENTA)
            list << rec;
    return list;
}

QList<P1ActivateChannel> TestRadioHandlers::CallActivations(int from) const
{
    QList<P1ActivateChannel> calls;
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
        if (sa.called.startsWith("sip:p"))
            calls << sa;
    return calls;
}

bool TestRadioHandlers::Settle()
{
    return SettleP1(m_window->p1Processor(), *m_peer);
}

TerminalChannel* TestRadioHandlers::RadioInSession(const QString& name)
{
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* channel = cm->channelForRadioStation(Radio(name));
    if (!channel)
        return nullptr;
    cm->addSession(901, channel, channel->rxChannelId(0), QStringLiteral("rx"));
    channel->setLogicState(ZURV::LogicS);
    channel->setLogicStateRx(ZURV::LogicM);
    channel->setLogicStateTx(ZURV::LogicM);
    return channel;
}

TerminalChannel* TestRadioHandlers::Device(uint id, const QByteArray& name)
{
    TerminalChannel* device = m_window->channelManager()->createDeviceChannel(id, new QLabel(m_window));
    device->lastStatus.sigStatus = CS_UP;
    device->lastStatus.called = name;
    device->lastStatus.caller = name;
    return device;
}

void TestRadioHandlers::pttKeyHeldAndReleased()
{
    QVERIFY(Start(radioPanel));
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    QVERIFY(channel);
    QCOMPARE(TerminalMain::radioButtonKind(channel), 1); // declared kind: press and release
    QList<int> pttStates;
    connect(channel, &TerminalChannel::logicStatePttChanged, this,
            [&pttStates](ZURV::ButtonLogicState state, ZURV::ButtonLogicState) { pttStates << int(state); });
    QWidget* key = Radio(QStringLiteral("r1"))->mainButton();

    int from = Received();
    QTest::mousePress(key, Qt::LeftButton);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(Tangenta(from).first().session, 901u);
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF1);
    QVERIFY(m_log.contains(QStringLiteral("GUI: pressed RADIO TWR")));

    from = Received();
    QTest::mouseRelease(key, Qt::LeftButton);
    QCOMPARE(pttStates, (QList<int>{5, 7, 0}));
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF0);
    QVERIFY(m_signals.isEmpty());
}

// A push-to-talk radio latches while its generator sends the tone: a click keys it and the next
// click releases it. With the generator off again, press and release key and release it.
void TestRadioHandlers::generatorLatchesRadioPtt()
{
    QVERIFY(Start(radioPanel));
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    QVERIFY(channel);
    QWidget* key = Radio(QStringLiteral("r1"))->mainButton();
    QPushButton* generator = m_window->form()->btGenerator;
    generator->setCheckable(true);
    const auto flags = [this](int from) {
        QList<int> list;
        for (const P1ControlChannel& rec : Tangenta(from))
            list << int(rec.radioFlags);
        return list;
    };
    for (int round = 0; round < 2; ++round) {
        generator->setChecked(true);
        int from = Received();
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(channel->generatorState());
        QCOMPARE(TerminalMain::radioButtonKind(channel), 0);
        QVERIFY(Settle());
        QVERIFY(flags(from).isEmpty()); // switching the generator keys nothing

        from = Received();
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !flags(from).isEmpty(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QCOMPARE(flags(from), QList<int>{0xF1}); // the release does not unkey
        channel->setLogicStatePtt(ZURV::LogicM); // the server reports the transmission
        from = Received();
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !flags(from).isEmpty(); }, TestSupport::EventWaitMs));
        QCOMPARE(flags(from), QList<int>{0xF0});
        channel->setLogicStatePtt(ZURV::LogicNone);

        generator->setChecked(true);
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(!channel->generatorState());
        QCOMPARE(TerminalMain::radioButtonKind(channel), 1);
        from = Received();
        QTest::mousePress(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !flags(from).isEmpty(); }, TestSupport::EventWaitMs));
        QTest::mouseRelease(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return flags(from).size() == 2; }, TestSupport::EventWaitMs));
        QCOMPARE(flags(from), (QList<int>{0xF1, 0xF0}));
    }
}

void TestRadioHandlers::pttPriorityOfOtherPosition_data()
{
    QTest::addColumn<int>("ownPriority");
    QTest::addColumn<int>("otherFlags");
    QTest::addColumn<int>("laterInfo"); // a record of another kind after the flags, -1 none
    QTest::addColumn<bool>("keyed");
    QTest::newRow("equal 15, own from the default") << -1 << 0xF1 << -1 << false;
    QTest::newRow("equal explicit") << 7 << 0x71 << -1 << false;
    QTest::newRow("other lower") << 9 << 0x51 << -1 << false;
    QTest::newRow("other higher than own 3") << 3 << 0xF1 << -1 << true;
    // The quality and squelch reports that follow carry no priority: the flags still count.
    QTest::newRow("quality report after the flags") << 3 << 0xF1 << int(INFO_RADIO_QUALITY) << true;
    QTest::newRow("vad report after the flags") << 3 << 0xF1 << int(INFO_VAD) << true;
    QTest::newRow("quality report, other wins") << 7 << 0x31 << int(INFO_RADIO_QUALITY) << false;
}

void TestRadioHandlers::pttPriorityOfOtherPosition()
{
    QFETCH(int, ownPriority);
    QFETCH(int, otherFlags);
    QFETCH(int, laterInfo);
    QFETCH(bool, keyed);
    QVERIFY(Start(radioPanel));
    Radio(QStringLiteral("r1"))->setPttPriority(ownPriority);
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    TerminalChannelManager* cm = m_window->channelManager();
    // Another position keys the radio: its flags come as the server reports them.
    P1InfoChannel flags;
    flags.session = 901;
    flags.kind = INFO_RADIO_FLAGS;
    flags.radioFlags = quint8(otherFlags);
    cm->P1SessionInfo(0, flags);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicMO);
    if (laterInfo >= 0) {
        P1InfoChannel later;
        later.session = 901;
        later.kind = quint16(laterInfo);
        later.q = 0.5f;
        cm->P1SessionInfo(0, later);
        QCOMPARE(channel->logicStatePtt(), ZURV::LogicMO);
    }
    const int from = Received();
    QTest::mousePress(Radio(QStringLiteral("r1"))->mainButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStatePtt(), keyed ? ZURV::LogicWM : ZURV::LogicMO);
    QCOMPARE(m_signals, keyed ? QList<int>() : QList<int>{5});
    if (keyed)
        QVERIFY(QTest::qWaitFor([&] { return Tangenta(from).size() == 1; }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    QCOMPARE(Tangenta(from).size(), keyed ? 1 : 0);
    // The release of a refused press is silent.
    m_signals.clear();
    QTest::mouseRelease(Radio(QStringLiteral("r1"))->mainButton(), Qt::LeftButton);
    QVERIFY(m_signals.isEmpty());
}

void TestRadioHandlers::subchannelBackTakesKeyedPtt_data()
{
    QTest::addColumn<uint>("keyedSession");
    QTest::addColumn<int>("li");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("qualityAfter"); // that session reports its quality after the flags
    QTest::addColumn<bool>("taken");
    QTest::newRow("keyed on the other transmitter") << 902u << 0 << 0x09 << false << true;
    QTest::newRow("keyed, a quality report after") << 902u << 0 << 0x09 << true << true;
    QTest::newRow("keyed flags on a receive-only subchannel") << 903u << 0 << 0x09 << false << false;
    QTest::newRow("line status 300") << 902u << 300 << 0x09 << false << false;
    QTest::newRow("line status 300, a quality report after") << 902u << 300 << 0x09 << true << false;
    QTest::newRow("active but not held here") << 902u << 0 << 0x01 << false << false;
}

void TestRadioHandlers::subchannelBackTakesKeyedPtt()
{
    QFETCH(uint, keyedSession);
    QVERIFY(Start(threeSubchannelPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* channel = cm->channelForRadioStation(Radio(QStringLiteral("r1")));
    QVERIFY(channel);
    QCOMPARE(channel->channelIDs(0, 2).size(), 2);
    for (uint sub : {101u, 102u, 103u})
        cm->addSession(800 + sub, channel, sub, QStringLiteral("rx%1").arg(sub));
    channel->setLogicState(ZURV::LogicS);
    channel->setLogicStateRx(ZURV::LogicM);
    channel->setLogicStateTx(ZURV::LogicM);
    P1InfoChannel info;
    info.session = keyedSession;
    info.kind = INFO_RADIO_FLAGS;
    QFETCH(int, li);
    QFETCH(int, flags);
    QFETCH(bool, qualityAfter);
    info.li = P1ParamCode(li);
    info.radioFlags = quint8(flags);
    channel->setSessionInfo(info, true, 0);
    if (qualityAfter) {
        P1InfoChannel quality;
        quality.session = keyedSession;
        quality.kind = INFO_RADIO_QUALITY;
        quality.q = 0.8f;
        channel->setSessionInfo(quality, true, 0);
    }
    channel->setCalledStatus(P1AddressStatus(1), 101);
    const int from = Received();
    m_log.clear();
    channel->setCalledStatus(P1AddressStatus(0), 101);
    QFETCH(bool, taken);
    const QString line = QStringLiteral("GUI: chan '%1' called status Unavailable(1) -> Ready(0), subchan 101")
                             .arg(channel->title(true, true));
    QVERIFY(Settle());
    if (taken) {
        QCOMPARE(Tangenta(from).size(), 1);
        QCOMPARE(Tangenta(from).first().session, 901u);
        QCOMPARE(int(Tangenta(from).first().radioFlags) & 1, 1);
        QVERIFY(m_log.contains(line + " -> ptt is active in other session, set ptt on in this session"));
    } else {
        QCOMPARE(Tangenta(from).size(), 0);
        QVERIFY(m_log.contains(line));
    }
}

void TestRadioHandlers::pressRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QList<int>>("signals");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("idle radio") << "idle" << QList<int>{4} << QString();
    QTest::newRow("transmitter off") << "txoff" << QList<int>{4} << QString();
    QTest::newRow("activation open") << "activating" << QList<int>()
                                     << "radio 'TWR' is processing SessionActivate command";
    QTest::newRow("unavailable") << "unavailable" << QList<int>{4} << QString();
    QTest::newRow("instructor talks") << "instructor" << QList<int>()
                                      << "GUI: instructor ptt is on -> ignore onscreen action";
    QTest::newRow("squelch mode") << "sql" << QList<int>() << QString();
}

void TestRadioHandlers::pressRefusals()
{
    QFETCH(QString, setup);
    QVERIFY(Start(radioPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    TerminalChannel* channel = cm->channelForRadioStation(widget);
    if (setup != QLatin1String("idle"))
        RadioInSession(QStringLiteral("r1"));
    if (setup == QLatin1String("txoff"))
        channel->setLogicStateTx(ZURV::LogicNone);
    if (setup == QLatin1String("activating"))
        channel->setLogicState(ZURV::LogicWSA);
    if (setup == QLatin1String("unavailable"))
        widget->setCalledStatus(1, 0);
    if (setup == QLatin1String("instructor")) {
        TerminalChannel* first = Device(31, "Headset_#1");
        TerminalChannel* second = Device(32, "Headset_#2");
        cm->muxPairA = first;
        cm->muxPairB = second;
        cm->dualHeadsetMode = 2;
        second->lastDevCtlInfo.event = 0;
        second->lastDevCtlInfo.values = QByteArray(1, '\x01');
    }
    if (setup == QLatin1String("sql")) {
        m_window->form()->btRadioSql->setCheckable(true);
        m_window->form()->btRadioSql->setChecked(true);
    }
    const int from = Received();
    QTest::mousePress(widget->mainButton(), Qt::LeftButton);
    QTEST(m_signals, "signals");
    QFETCH(QString, logLine);
    if (!logLine.isEmpty())
        QVERIFY(m_log.contains(logLine));
    QVERIFY(channel->logicStatePtt() != ZURV::LogicWM);
    QVERIFY(Settle());
    QVERIFY(Tangenta(from).isEmpty());
    if (setup == QLatin1String("sql")) {
        // The release of the press does the mode action: squelch 2 asked for.
        const int before = Received();
        QTest::mouseRelease(widget->mainButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(before, P1_SP).isEmpty(); }, TestSupport::EventWaitMs));
        const QList<P1ControlChannel> sql = Decoded<P1ControlChannel>(ReceivedSince(before, P1_SP));
        QCOMPARE(int(sql.first().param), int(SP_RADIO_SQL));
    }
}

void TestRadioHandlers::receiveAndTransmitSwitches()
{
    QVERIFY(Start(radioPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    ZURVRadioStation* widget = Radio(QStringLiteral("r2"));
    TerminalChannel* channel = cm->channelForRadioStation(widget);

    // Tx on an idle radio opens its session.
    int from = Received();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
    QCOMPARE(sa.channel, 102u);

    // A second click while the activation is open cancels it.
    channel->setLogicState(ZURV::LogicWSA);
    from = Received();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QVERIFY(m_log.contains(QStringLiteral("radio 'APP' is processing SessionActivate command")));

    // In session with only the transmitter on: switching it off ends the session.
    cm->addSession(902, channel, 102, QStringLiteral("rx"));
    channel->setLogicState(ZURV::LogicS);
    channel->setLogicStateRx(ZURV::LogicNone);
    channel->setLogicStateTx(ZURV::LogicM);
    from = Received();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    P1DeactivateChannel sd;
    QVERIFY(P1DeactivateChannel::Read(ReceivedSince(from, P1_SD).first(), sd));
    QCOMPARE(int(sd.releaseCause), 16);

    // Receiver on in session: the listener device is mixed in; off again with Tx off: SD.
    TerminalChannel* headset = Device(7, "Headset_#1");
    widget->setVexaListener(7);
    cm->addSession(777, headset, 7, QString());
    channel->setLogicState(ZURV::LogicS);
    channel->setLogicStateTx(ZURV::LogicNone);
    from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateRx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_MUX).isEmpty(); }, TestSupport::EventWaitMs));
    channel->setLogicStateRx(ZURV::LogicM);
    from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateRx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));

    // A receiver that may not go off (no other position receives it) is refused.
    widget->setRxPreventOff(true);
    channel->setLogicState(ZURV::LogicS);
    channel->setLogicStateRx(ZURV::LogicM);
    m_signals.clear();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(m_signals, QList<int>{4});
    QCOMPARE(channel->logicStateRx(), ZURV::LogicM);
}

void TestRadioHandlers::ed137SidesAndStandby()
{
    QVERIFY(Start(radioPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    auto* widget = m_window->form()->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("e1"));
    QVERIFY(widget);
    TerminalChannel* channel = cm->channelForEd137Station(widget);
    QVERIFY(channel);
    channel->setLogicState(ZURV::LogicS);

    // A side click opens that side's own subchannel session.
    int from = Received();
    QMetaObject::invokeMethod(widget, "clickedRadioRx");
    QCOMPARE(channel->logicStateRx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
    QCOMPARE(sa.called, QByteArray("sip:rx@10.0.0.7"));
    QCOMPARE(sa.frequency, QByteArray("118.100"));

    // Clicked again while it waits for mixing: the side is deactivated (WMux).
    QMetaObject::invokeMethod(widget, "clickedRadioRx");
    QVERIFY(m_log.contains(QStringLiteral("radioed137 'GND' is processing WMux command")));

    // Standby to the active index on an idle radio side: nothing is ended.
    channel->setLogicStateRx(ZURV::LogicNone);
    channel->setLogicStateTx(ZURV::LogicNone);
    from = Received();
    QMetaObject::invokeMethod(widget, "radioStandbyClicked", Q_ARG(uchar, 1));
    QVERIFY(Settle());
    QVERIFY(ReceivedSince(from, P1_SD).isEmpty());
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());
    QVERIFY(m_log.contains(QStringLiteral("GUI: RADIOED137 GND standby clicked channelid 1")));

    // Standby while the PTT is on: refused.
    channel->setLogicStatePtt(ZURV::LogicM);
    m_signals.clear();
    QMetaObject::invokeMethod(widget, "radioStandbyClicked", Q_ARG(uchar, 0));
    QCOMPARE(m_signals, QList<int>{4});
}

void TestRadioHandlers::pttSwitchKeysEligibleRadios()
{
    QVERIFY(Start(switchPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    ZURVRadioStation* key = Radio(QStringLiteral("ps"));
    TerminalChannel* switchChannel = cm->channelForRadioStation(key);
    QVERIFY(switchChannel);

    // Nothing in session: refused, the switch stays off.
    QTest::mousePress(key->mainButton(), Qt::LeftButton);
    QCOMPARE(m_signals, QList<int>{4});
    QCOMPARE(switchChannel->logicStatePtt(), ZURV::LogicNone);
    QTest::mouseRelease(key->mainButton(), Qt::LeftButton);

    // r1 transmits, r2 only receives: only r1 is keyed and bound.
    TerminalChannel* r1 = RadioInSession(QStringLiteral("r1"));
    TerminalChannel* r2 = cm->channelForRadioStation(Radio(QStringLiteral("r2")));
    cm->addSession(902, r2, 102, QStringLiteral("rx"));
    r2->setLogicState(ZURV::LogicS);
    r2->setLogicStateRx(ZURV::LogicM);
    m_signals.clear();
    int from = Received();
    QTest::mousePress(key->mainButton(), Qt::LeftButton);
    QVERIFY(m_signals.isEmpty());
    QCOMPARE(switchChannel->logicStatePtt(), ZURV::LogicWM);
    QCOMPARE(r1->logicStatePtt(), ZURV::LogicWM);
    QCOMPARE(r1->pttSwitchChannel, switchChannel);
    QCOMPARE(r2->pttSwitchChannel, nullptr);
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(Tangenta(from).first().session, 901u);
    QVERIFY(m_log.contains(QStringLiteral("GUI: pressed PTT PTT")));

    // Released: r1 lets go and is unbound, even after its PTT already fell back.
    from = Received();
    QTest::mouseRelease(key->mainButton(), Qt::LeftButton);
    QCOMPARE(switchChannel->logicStatePtt(), ZURV::LogicNone);
    QCOMPARE(r1->logicStatePtt(), ZURV::LogicWD);
    QCOMPARE(r1->pttSwitchChannel, nullptr);
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(int(Tangenta(from).first().radioFlags) & 0x01, 0);
}

void TestRadioHandlers::AddAlarm(int voiceFileId, int selfPlay)
{
    generalSettings.HID = 7;
    SaoAlarm alarm;
    alarm.id = 5;
    alarm.alarmName = QStringLiteral("Fire");
    alarm.voiceFileId = voiceFileId;
    alarm.voiceSelfPlay = selfPlay;
    alarm.signalDuration = 60000;
    for (const auto& path : {qMakePair(91, QStringLiteral("sip:p1@10.0.0.31")), qMakePair(92, QStringLiteral("p2@10.0.0.32")),
                             qMakePair(7, QStringLiteral("sip:me@10.0.0.5"))}) {
        SaoAlarmPath p;
        p.hostId = path.first;
        p.address = path.second;
        p.pathName = QStringLiteral("path%1").arg(path.first);
        p.pathId = path.first;
        p.confirmTimeout = 30000;
        p.repeatCount = 1;
        alarm.paths << p;
    }
    m_window->alarmList()->insert(alarm);
}

void TestRadioHandlers::AddRemoteAlarm(quint16 sipPort)
{
    SaoAlarm sao;
    sao.id = 5;
    sao.alarmName = QStringLiteral("Fire");
    sao.voiceFileId = 3;
    sao.signalDuration = 60000;
    SaoAlarmPath path;
    path.hostId = 91;
    path.address = QStringLiteral("sip:p1@127.0.0.1:%1").arg(sipPort);
    path.pathName = QStringLiteral("path91");
    path.pathId = 91;
    path.confirmTimeout = 30000;
    path.repeatCount = 1;
    sao.paths << path;
    m_window->alarmList()->insert(sao);
}

void TestRadioHandlers::HoldAlarmButton()
{
    QWidget* button = m_window->form()->guiContainer->findChild<QWidget*>(QStringLiteral("a1"));
    QVERIFY(button);
    const int before = m_log.size();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int i = before; i < m_log.size(); ++i)
                if (m_log.at(i).startsWith(QStringLiteral("GUI: ALARM 'Alarm' (5) status changed")))
                    return true;
            return false;
        },
        TestSupport::ScaledMs(5000)));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

QStringList TestRadioHandlers::AlarmStates(int from) const
{
    QStringList states;
    for (const QByteArray& frame : ReceivedSince(from, P1_SYS_MSG))
        for (const char* state : {"SAOCALLCREATED", "SAOCALLANSWERED", "SAOCALLCONFIRMED", "SAOCALLCANCELLED"})
            if (frame.contains(state))
                states << QString::fromLatin1(state) + (frame.contains("me@10.0.0.5") ? QStringLiteral("/own")
                                                                                       : QString());
    return states;
}

void TestRadioHandlers::alarmButtonColours_data()
{
    QTest::addColumn<QByteArray>("colours");
    QTest::addColumn<QString>("text");
    QTest::newRow("written as hex") << QByteArray("#3060c0:#ffffff") << QStringLiteral("#ffffff");
    QTest::newRow("a colour name") << QByteArray("#3060c0:yellow") << QStringLiteral("#ffff00");
    QTest::newRow("short hex") << QByteArray("#3060c0:#0f0") << QStringLiteral("#00ff00");
    QTest::newRow("a rule of its own") << QByteArray("#3060c0:red; image: url(x.png)") << QStringLiteral("#000000");
}

// An alarm key takes its configured colours; the text colour reaches the sheet only as a colour.
void TestRadioHandlers::alarmButtonColours()
{
    QFETCH(QByteArray, colours);
    QFETCH(QString, text);
    QVERIFY(Start(plainForm(alarmButton("a1", "Alarm", 5, 10, 300), {{"alarms", "5|Fire|5|0|" + colours + "|0|1"}})));
    auto* key = m_window->form()->guiContainer->findChild<QWidget*>("a1");
    QVERIFY(key);
    const QString sheet = key->styleSheet();
    QVERIFY2(sheet.contains(QStringLiteral("#3060c0")), qPrintable(sheet));
    QVERIFY2(sheet.contains(text), qPrintable(sheet));
    QVERIFY2(!sheet.contains(QStringLiteral("url(")), qPrintable(sheet));
}

void TestRadioHandlers::outgoingAlarmCancelled()
{
    QVERIFY(Start(alarmPanel));
    AddAlarm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* button = cm->channelForButton(m_window->form()->guiContainer->findChild<QWidget*>("a1"));
    QVERIFY(button);
    int from = Received();
    HoldAlarmButton();
    QCOMPARE(button->logicState(), ZURV::LogicM);
    QCOMPARE(cm->alarmCallChannels(button).size(), 2);
    QVERIFY(Settle());
    // One activation per remote path; this position's own path is reported reached at once.
    QCOMPARE(CallActivations(from).size(), 2);
    QCOMPARE(AlarmStates(from), (QStringList{"SAOCALLCREATED/own", "SAOCALLANSWERED/own", "SAOCALLCONFIRMED/own",
                                             "SAOCALLCREATED", "SAOCALLCREATED"}));

    // Switched off while both calls still ring: cancelled, the button resets with the buzzer.
    from = Received();
    m_signals.clear();
    HoldAlarmButton();
    QVERIFY(Settle());
    QCOMPARE(AlarmStates(from), (QStringList{"SAOCALLCANCELLED", "SAOCALLCANCELLED"}));
    QCOMPARE(button->logicState(), ZURV::LogicNone);
    QVERIFY(cm->alarmCallChannels(button).isEmpty());
    QVERIFY(m_signals.contains(3));
    QVERIFY(m_log.contains(QStringLiteral("OUTALARM_PHASE_Z: finish buzzer started")));
}

// The server's answers to an alarm call and its players, as a called position takes the call: the
// siren first, then the recorded message in the call, and the hang-up allowed after one playback.
// A position that answers at once is quicker than the players: each joins the call when it is up.
void TestRadioHandlers::alarmMessageFollowsSiren_data()
{
    QTest::addColumn<bool>("answerFirst");
    QTest::addColumn<bool>("messageLast");
    QTest::newRow("players up before the answer") << false << false;
    QTest::newRow("answer before the players") << true << false;
    QTest::newRow("message player up after the siren") << true << true;
}

void TestRadioHandlers::alarmMessageFollowsSiren()
{
    QFETCH(bool, answerFirst);
    QFETCH(bool, messageLast);
    QVERIFY(Start(alarmPanel));
    AddAlarm();
    const int from = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 2; }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    P1ActivateChannel call, siren, player;
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA))) {
        if (sa.called.startsWith("sip:p1@"))
            call = sa;
        else if (sa.called == "event11" && !siren.head.cid)
            siren = sa;
        else if (sa.called == "alarm3" && !player.head.cid)
            player = sa;
    }
    QVERIFY(call.head.cid && siren.head.cid && player.head.cid);
    const auto inject = [&](const P1ActivateChannel& sa, quint32 session, const QVector<P1MuxEntry>& mixer) {
        P1StatusChannel rec;
        rec.head.cid = sa.head.cid;
        rec.session = session;
        rec.channel = sa.channel;
        rec.caller = sa.caller;
        rec.called = sa.called;
        rec.sigStatus = CS_UP;
        rec.mediaStatus = CS_UP;
        rec.mixer = mixer;
        QByteArray packet;
        rec.Write(packet);
        QVERIFY(m_peer->Inject(packet));
    };
    const auto playerInfo = [&](quint32 session, quint8 flags) {
        P1InfoChannel info;
        info.session = session;
        info.kind = INFO_PLAYER;
        info.playerFlags = flags;
        QByteArray packet;
        info.Write(packet);
        QVERIFY(m_peer->Inject(packet));
    };
    const auto sirenMuxed = [&](int since) {
        for (const P1MuxChannel& mux : Decoded<P1MuxChannel>(ReceivedSince(since, P1_MUX)))
            if ((mux.session == 960 && std::any_of(mux.entries.cbegin(), mux.entries.cend(),
                                                   [](const P1MuxEntry& e) { return e.session == 961; })) ||
                (mux.session == 961 && (mux.listen.contains(960) || mux.talk.contains(960) ||
                                        std::any_of(mux.entries.cbegin(), mux.entries.cend(),
                                                    [](const P1MuxEntry& e) { return e.session == 960; }))))
                return true;
        return false;
    };
    const int beforeAnswer = Received();
    if (!answerFirst) {
        inject(siren, 961, {});
        inject(player, 962, {});
    }
    inject(call, 960, {});
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("OUTALARM_PHASE_3: outgoing alarm call answered, start siren")); },
                            TestSupport::EventWaitMs));
    if (answerFirst) {
        QVERIFY(Settle());
        QVERIFY(!sirenMuxed(beforeAnswer));
        inject(siren, 961, {});
        if (!messageLast)
            inject(player, 962, {});
    }
    QVERIFY2(QTest::qWaitFor([&] { return sirenMuxed(beforeAnswer); }, TestSupport::EventWaitMs),
             qPrintable(m_log.filter("ALARM").join('\n')));
    // The answer is reported for the run the alarm's calls were created in.
    QVERIFY(Settle());
    QString runId;
    QStringList answered;
    for (const P1StatisticFix& stat : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS))) {
        if (stat.flags == 240 && stat.called == "p1@10.0.0.31")
            runId = QString::fromUtf8(stat.button).section(QLatin1Char('|'), 0, 0);
        if (stat.flags == 241 && stat.called == "p1@10.0.0.31")
            answered << QString::fromUtf8(stat.button);
    }
    QVERIFY(!runId.isEmpty());
    QCOMPARE(answered, QStringList{runId + QStringLiteral("|path91")});
    // The server mixes the siren into the call; it plays its time and stops.
    inject(siren, 961, {P1MuxEntry{960, 0}});
    QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("OUTALARM_PHASE_3.1")).size() == 1; }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    const int sirenDone = Received();
    playerInfo(961, 0x02);
    if (messageLast) {
        QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("OUTALARM_PHASE_3.3")).size() == 2; }, TestSupport::EventWaitMs));
        inject(player, 962, {});
    }
    const auto messageMuxed = [&] {
        for (const P1MuxChannel& mux : Decoded<P1MuxChannel>(ReceivedSince(sirenDone, P1_MUX))) {
            const bool playerToCall = mux.session == 960 && std::any_of(mux.entries.cbegin(), mux.entries.cend(),
                                                                        [](const P1MuxEntry& e) { return e.session == 962; });
            const bool callHearsPlayer = mux.session == 962 && (mux.listen.contains(960) || mux.talk.contains(960) ||
                                                                std::any_of(mux.entries.cbegin(), mux.entries.cend(),
                                                                            [](const P1MuxEntry& e) { return e.session == 960; }));
            if (playerToCall || callHearsPlayer)
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(messageMuxed, TestSupport::EventWaitMs), qPrintable(m_log.filter("MUX").join('\n')));
    QVERIFY(m_log.contains(QStringLiteral("OUTALARM_PHASE_3.3: outgoing alarm siren finished, connect message player to alarm call")));
    // One stop of the siren connects the message once.
    const int phaseLines = m_log.filter(QStringLiteral("OUTALARM_PHASE_3.3")).size();
    playerInfo(961, 0x02);
    QVERIFY(Settle());
    QCOMPARE(m_log.filter(QStringLiteral("OUTALARM_PHASE_3.3")).size(), phaseLines);
    // After the message's first playback the called position may hang up.
    const int played = Received();
    playerInfo(962, 0x02);
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->Received().mid(played))
            if (frame.contains("SAOSESMSGALLOWHANGUP"))
                return true;
        return false;
    }, TestSupport::EventWaitMs));
}

// The called side of an alarm: the alarm key cannot end the call until the calling position's
// server reports that the message has been played once; then one press hangs up.
void TestRadioHandlers::calledPositionHangsUpAfterAlarmMessage_data()
{
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<QString>("run"); // the run id its reports carry (a pattern)
    QTest::newRow("run id in the call") << QByteArray("sip:op@10.0.0.7;runid=run-77") << QStringLiteral("run-77");
    QTest::newRow("no run id: the alarm and the minute") << QByteArray("sip:op@10.0.0.7")
                                                          << QStringLiteral("\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-12");
}

void TestRadioHandlers::calledPositionHangsUpAfterAlarmMessage()
{
    QFETCH(QByteArray, called);
    QFETCH(QString, run);
    QVERIFY(Start(alarmPanel));
    const int start = Received();
    const quint32 session = 970;
    P1StatusChannel status;
    status.session = session;
    status.channel = 1;
    status.sigStatus = CS_INCOMING;
    status.mediaStatus = CS_NONE;
    status.caller = "sip:ALARM12_2001@10.0.0.5";
    status.called = called;
    status.hasMode = true;
    const auto inject = [&](const auto& rec) {
        QByteArray packet;
        rec.Write(packet);
        QVERIFY(m_peer->Inject(packet));
    };
    const auto ended = [&](int from) {
        QList<quint32> sessions;
        for (const P1DeactivateChannel& sd : Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)))
            if (sd.session == session)
                sessions << sd.releaseCause;
        return sessions;
    };
    const auto logged = [&](const char* text) {
        // A channel's own lines come with the channel's name ("TC: <line>: <channel>").
        return QTest::qWaitFor([&] { return !m_log.filter(QString::fromUtf8(text)).isEmpty(); }, TestSupport::EventWaitMs);
    };
    int from = Received();
    inject(status);
    // The alarm is answered at once and shown on the alarm page.
    QVERIFY(QTest::qWaitFor([&] {
        for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
            if (sa.session == session)
                return true;
        return false;
    }, TestSupport::EventWaitMs));
    Ui_TerminalMain* ui = m_window->form();
    QTRY_VERIFY_WITH_TIMEOUT(ui->btAlarmInLarge->isVisible(), TestSupport::EventWaitMs);
    status.sigStatus = CS_UP;
    status.mediaStatus = CS_UP;
    inject(status);
    QVERIFY(Settle());

    // Before the message has been heard the key only beeps.
    from = Received();
    m_signals.clear();
    QTest::mouseClick(ui->btAlarmInLarge, Qt::LeftButton);
    QVERIFY(logged("INALARM_NEW_PHASE_4.1: incoming call still exists, hangup not allowed yet"));
    QVERIFY(Settle());
    QVERIFY(ended(from).isEmpty());
    QVERIFY(m_signals.contains(4));

    P1InfoChannel info;
    info.session = session;
    info.kind = INFO_MSG;
    info.msg = "SAOSESMSGALLOWHANGUP";
    inject(info);
    QVERIFY(logged("INALARM_NEW_PHASE_3: incoming alarm call is now allowed to hangup"));
    QTRY_VERIFY(ui->btAlarmIn->isVisible());
    from = Received();
    QTest::mouseClick(ui->btAlarmIn, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ended(from).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(ended(from), QList<quint32>{16});
    // Its created and answered reports name the run and come from this position (title, origin).
    QVERIFY(Settle());
    QStringList reports;
    for (const P1StatisticFix& stat : Decoded<P1StatisticFix>(ReceivedSince(start, P1_STATS)))
        if (stat.flags >= 240 && stat.flags <= 243)
            reports << QStringLiteral("%1 %2").arg(stat.flags).arg(QString::fromUtf8(stat.button));
    QVERIFY2(reports.size() >= 2, qPrintable(reports.join('\n')));
    const QRegularExpression expected(QStringLiteral("^24[0-3] %1\\|[^|]*\\|10\\.0\\.0\\.5$").arg(run));
    for (const QString& report : reports)
        QVERIFY2(expected.match(report).hasMatch(), qPrintable(report));
    QVERIFY(reports.first().startsWith(QStringLiteral("240 ")));
}

// A microphone alarm with its message played to the operator: the release after the recording
// plays it, the release after the cancelling hold does not.
void TestRadioHandlers::cancelledAlarmPlaysNoMessage()
{
    QVERIFY(Start(alarmPanel));
    AddAlarm(0, 1);
    TerminalChannel* button = m_window->channelManager()->channelForButton(
        m_window->form()->guiContainer->findChild<QWidget*>(QStringLiteral("a1")));
    QVERIFY(button);
    const auto selfPlayers = [&](int from) {
        return m_log.mid(from).filter(QStringLiteral("OUTALARM_PHASE_S: create alarm self player")).size();
    };
    int from = m_log.size();
    HoldAlarmButton();
    QVERIFY(Settle());
    QCOMPARE(selfPlayers(from), 1);
    QVERIFY(button->logicState() != ZURV::LogicNone);
    from = m_log.size();
    const int frames = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    QCOMPARE(selfPlayers(from), 0);
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(frames, P1_SA)))
        QVERIFY2(sa.called != "alarm_out_5", sa.caller.constData());
}

// The server reports a radio's line interface failed and back (RADIO_FLAGS): the radio leaves its
// best signal group and comes back to it; its power status changes are logged.
void TestRadioHandlers::lineFailureLeavesBss()
{
    QByteArray grouped = radio("r1", "TWR", 101, 10, 10);
    grouped.insert(grouped.lastIndexOf("</widget>"), prop("radioGroupID", "number", "5"));
    QVERIFY(Start(plainForm(grouped)));
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    QVERIFY(channel);
    QCOMPARE(channel->radioGroupID(), 5);
    // The radio is in its group and used there, as after the operator switched BSS on.
    Radio(QStringLiteral("r1"))->setProperty("radioBssOn", true);
    BssProcessor* bss = BssProcessor::instance();
    const QString name = channel->subSessionName(0);
    bss->setGroupConfig(5, name);
    bss->ignoreDelayedGroupConfigUpdate = true;
    bss->setChannelUsage(5, name, true, false);
    const auto used = [&] {
        const VoqumConfig config = bss->groupConfig(5);
        for (int i = 0; i < config.chAmount; ++i)
            if (config.channels[i].chName == name)
                return config.channels[i].isUsed;
        return false;
    };
    QVERIFY(used());
    const auto flags = [&](quint16 li, quint8 power) {
        P1InfoChannel info;
        info.session = 901;
        info.kind = INFO_RADIO_FLAGS;
        info.radioFlags = 0;
        info.radioFlags2 = power;
        info.li = li;
        QByteArray packet;
        info.Write(packet);
        QVERIFY(m_peer->Inject(packet));
    };
    flags(301, 1);
    QVERIFY(QTest::qWaitFor([&] { return !used(); }, TestSupport::EventWaitMs));
    QVERIFY2(m_log.filter(QStringLiteral("Ch 'TWR' li status changed from 0 to 301")).size() == 1, qPrintable(m_log.filter("status").join('\n')));
    flags(2, 1);
    QVERIFY(QTest::qWaitFor([&] { return used(); }, TestSupport::EventWaitMs));
    QCOMPARE(m_log.filter(QStringLiteral("Ch 'TWR' li status changed from 301 to 2")).size(), 1);
    // Without power: the change is logged.
    flags(2, 0);
    QVERIFY(QTest::qWaitFor([&] { return !m_log.filter(QStringLiteral("Ch 'TWR' power status changed from 1 to 0")).isEmpty(); },
                            TestSupport::EventWaitMs));
    bss->ignoreDelayedGroupConfigUpdate = false;
}

void TestRadioHandlers::alarmOffAfterCallsEnded()
{
    QVERIFY(Start(alarmPanel));
    AddAlarm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* button = cm->channelForButton(m_window->form()->guiContainer->findChild<QWidget*>("a1"));
    const int from = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 2; }, TestSupport::EventWaitMs));
    // The server reports both calls up and then gone: the manager deletes them.
    quint32 session = 950;
    for (const P1ActivateChannel& sa : CallActivations(from)) {
        P1StatusChannel rec;
        rec.session = session++;
        rec.channel = sa.channel;
        rec.caller = sa.caller;
        rec.called = sa.called;
        rec.sigStatus = CS_UP;
        rec.mediaStatus = CS_UP;
        rec.head.cid = sa.head.cid;
        QByteArray up;
        rec.Write(up);
        QVERIFY(m_peer->Inject(up));
        rec.head.cid = 0;
        rec.sigStatus = CS_DESTROYED;
        rec.mediaStatus = CS_DESTROYED;
        QByteArray gone;
        rec.Write(gone);
        QVERIFY(m_peer->Inject(gone));
    }
    QVERIFY(QTest::qWaitFor([&] { return cm->alarmCallChannels(button).isEmpty(); }, TestSupport::EventWaitMs));
    // The repeats check saw only live calls (ASan watches) and reset the button.
    QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
    QVERIFY(m_log.contains(QStringLiteral("OUTALARM_PHASE_X: all alarm calls completed, indicate button!")));
    // Switched off afterwards: nothing to cancel, nothing sent.
    QVERIFY(Settle());
    const int offFrom = Received();
    QWidget* widget = m_window->form()->guiContainer->findChild<QWidget*>(QStringLiteral("a1"));
    QVERIFY(QMetaObject::invokeMethod(widget, "alarmStatusChanged", Q_ARG(bool, false)));
    QVERIFY(Settle());
    QVERIFY(AlarmStates(offFrom).isEmpty());
    QVERIFY(!m_log.contains(QStringLiteral("OUTALARM_PHASE_Z: finish buzzer started")));
}

// The button's state follows its alarm: a hold starts it, a hold on the running alarm cancels it
// without starting it again, also when every call already failed, and the next hold starts it.
void TestRadioHandlers::alarmButtonFollowsAlarm()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start(alarmPanel));
    AddAlarm();
    TerminalChannelManager* cm = m_window->channelManager();
    auto* widget = m_window->form()->guiContainer->findChild<ZURVButton*>(QStringLiteral("a1"));
    TerminalChannel* button = cm->channelForButton(widget);
    QVERIFY(widget && button);
    QVERIFY(!widget->alarmOn);
    int from = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 2; }, TestSupport::EventWaitMs));
    QVERIFY(widget->alarmOn);
    QCOMPARE(button->logicState(), ZURV::LogicM);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-button-on.png")));
    }
    // The server refuses both calls: they fail, the alarm still runs.
    for (const P1ActivateChannel& sa : CallActivations(from)) {
        P1Result refusal;
        refusal.head.cid = sa.head.cid;
        refusal.result = 9;
        refusal.text = "NO MORE CHANNELS AVAILABLE";
        QByteArray frame;
        refusal.Write(frame);
        QVERIFY(m_peer->Inject(frame));
    }
    QVERIFY(QTest::qWaitFor([&] {
        for (TerminalChannel* call : cm->alarmCallChannels(button))
            if (call->logicState() != ZURV::LogicErr)
                return false;
        return true;
    }, TestSupport::EventWaitMs));

    // A second hold cancels it and starts nothing.
    from = Received();
    HoldAlarmButton();
    QVERIFY(Settle());
    QCOMPARE(CallActivations(from).size(), 0);
    QVERIFY(!widget->alarmOn);
    QCOMPARE(button->logicState(), ZURV::LogicNone);
    QVERIFY(cm->alarmCallChannels(button).isEmpty());
    if (!shots.isEmpty())
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-button-off.png")));

    // The third starts it again.
    from = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 2; }, TestSupport::EventWaitMs));
    QVERIFY(widget->alarmOn);
}

// A microphone alarm whose recorder the server cannot open: the key shows the alarm switched on
// (not the idle look) while it waits for the recorder; the failure gives the refusal signal and
// the idle key, the calls still go out, and the next hold starts a new alarm, not an "off" for
// one that never showed as running. Twice.
void TestRadioHandlers::alarmAfterFailedRecording()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start(plainForm(alarmButton("a1", "Alarm", 5, 10, 300),
                            {{"alarms", "5|Fire|3000|0|#3060c0:#ffffff|0|0"},
                             {"alarmpaths", "5=91| path91| sip:p1@10.0.0.31|91|1|0| |1"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    auto* widget = m_window->form()->guiContainer->findChild<ZURVButton*>(QStringLiteral("a1"));
    TerminalChannel* button = cm->channelForButton(widget);
    QVERIFY(widget && button);
    const QImage idle = widget->grab().toImage();
    for (int round = 0; round < 2; ++round) {
        const int from = Received();
        const int logFrom = m_log.size();
        m_signals.clear();
        HoldAlarmButton();
        QVERIFY2(m_log.mid(logFrom).contains(QStringLiteral("GUI: ALARM 'Alarm' (5) status changed to ON. Mode TDO")),
                 qPrintable(m_log.mid(logFrom).filter(QStringLiteral("ALARM")).join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 1; }, TestSupport::EventWaitMs));
        QVERIFY(widget->alarmOn);
        QCOMPARE(button->logicState(), ZURV::LogicWM);
        QVERIFY2(widget->grab().toImage() != idle, "the key waiting for its recorder looks idle");
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (round == 0 && !shots.isEmpty() && QDir().mkpath(shots))
            QVERIFY(widget->grab().save(shots + QStringLiteral("/alarm-key-waiting-for-recorder.png")));
        P1ActivateChannel recorder;
        for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
            if (sa.called == "alarm_out_5" && sa.caller == "recorder")
                recorder = sa;
        QVERIFY(recorder.head.cid);
        // The server's answer to a recording it refuses: the session fails, then ends.
        for (const quint8 state : {quint8(CS_ERROR), quint8(CS_DOWN), quint8(CS_DESTROYED)}) {
            P1StatusChannel status;
            status.head.cid = recorder.head.cid;
            status.session = 970 + quint32(round);
            status.channel = recorder.channel;
            status.caller = recorder.caller;
            status.called = recorder.called;
            status.sigStatus = state;
            status.mediaStatus = state;
            QVERIFY(m_peer->Inject(P1Records::bytes(status)));
        }
        QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
        QVERIFY(!widget->alarmOn);
        QVERIFY(m_signals.contains(4));
        QCOMPARE(widget->grab().toImage(), idle);
        // The call went out all the same.
        QCOMPARE(cm->alarmCallChannels(button).size(), 1);
    }
}

void TestRadioHandlers::passiveModeReleasesRadios()
{
    QVERIFY(Start(radioPanel));
    TerminalChannel* radio = RadioInSession(QStringLiteral("r1"));
    QPushButton* passive = m_window->form()->btPassiveTerminal;
    passive->setProperty("tbvis", true);
    int from = Received();
    m_window->setTerminalPassiveMode(1, false);
    QVERIFY(m_log.contains(QStringLiteral("GUI: reserve status ActiveNone -> Passive")));
    QVERIFY(m_log.indexOf(QStringLiteral("GUI: deactivating all radios")) > m_log.indexOf(QStringLiteral("GUI: reserve status ActiveNone -> Passive")));
    QCOMPARE(passive->text(), QStringLiteral("ВЕЛК\nРЕЗ"));
    QCOMPARE(passive->property("resst").toInt(), 1);
    // Released through the radio's own sub-buttons: the session ends.
    QCOMPARE(radio->logicStateTx(), ZURV::LogicNone);
    QCOMPARE(radio->logicStateRx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    const QList<P1Ping> pings = Decoded<P1Ping>(ReceivedSince(from, P1_PING));
    QVERIFY(!pings.isEmpty());
    QVERIFY(pings.first().flags & 0x20);
    QList<int> actions;
    for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)))
        actions << rec.flags;
    QVERIFY(actions.contains(176));

    // Unforced and unchanged: nothing.
    from = Received();
    const int lines = m_log.size();
    m_window->setTerminalPassiveMode(1, false);
    QCOMPARE(m_log.size(), lines);

    // Back to active: the saved radio states are restored 1400 ms later.
    QElapsedTimer clock;
    clock.start();
    m_window->setTerminalPassiveMode(0, false);
    QCOMPARE(passive->text(), QStringLiteral("ВЕЛК\nОСН"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString& line : qAsConst(m_log))
                if (line.startsWith(QStringLiteral("CONFIG: Restoring active Radios BSS")))
                    return true;
            return false;
        },
        TestSupport::ScaledMs(4000)));
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 1330, qPrintable(QString::number(clock.elapsed())));
}

void TestRadioHandlers::trainingIntercomKey()
{
    QVERIFY(Start(ggsPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    QWidget* widget = m_window->form()->guiContainer->findChild<QWidget*>(QStringLiteral("g1"));
    QVERIFY(widget);
    TerminalChannel* channel = cm->channelForGgsStation(widget);
    QVERIFY(channel);
    // Built with its channel and address, the station still starts with both sides idle: the
    // radio restore is what switches them on.
    QCOMPARE(channel->logicStateRx(), ZURV::LogicNone);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicNone);

    // Talking not enabled: the key is refused and nothing is called.
    int from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "pressedRadioMain"));
    QCOMPARE(m_signals, QList<int>{4});
    QVERIFY(QMetaObject::invokeMethod(widget, "releasedRadioMain"));
    QVERIFY(Settle());
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());

    // Tx on: only the side changes, nothing is sent; the key then opens the session.
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioTx"));
    QCOMPARE(channel->logicStateTx(), ZURV::LogicM);
    QVERIFY(QMetaObject::invokeMethod(widget, "pressedRadioMain"));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
    QCOMPARE(sa.called, QByteArray("sip:ggs@10.0.0.8"));
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);

    // Released while the activation is open: cancelled.
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "releasedRadioMain"));
    QVERIFY(m_log.contains(QStringLiteral("radioggs 'GGS' is processing SessionActivate command")));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty() || channel->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
}

// The operator holds the training-intercom station's key: the intercom call is set up while it is
// held and ended when it is let go, twice. Refused with the error signal and nothing sent while
// talking is off or the called party is unavailable. Every touch is logged and reported (pressed
// 160, released 161, transmit sub-button 162 "ПРД").
void TestRadioHandlers::trainingIntercomCallHeldOnItsKey()
{
    // The shipped sheets, which show the station's states as the operator sees them.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start(ggsPanel));
    auto* widget = m_window->form()->guiContainer->findChild<ZURVRadioStationGgs*>(QStringLiteral("g1"));
    QVERIFY(widget);
    TerminalChannel* channel = m_window->channelManager()->channelForGgsStation(widget);
    QVERIFY(channel);
    QWidget* key = widget->mainButton();
    // Operator actions (codes from 160 on) and the call statistics the position reports.
    const auto actions = [&](int since) {
        QList<QPair<int, QByteArray>> list;
        for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(since, P1_STATS)))
            if (rec.flags >= 160)
                list << qMakePair(int(rec.flags), QByteArray(rec.called).replace('\0', ""));
        return list;
    };
    const auto callStatistics = [&](int since) {
        QList<P1StatisticFix> list;
        for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(since, P1_STATS)))
            if (rec.flags < 160)
                list << rec;
        return list;
    };
    const auto hold = [&](bool pressed) {
        if (pressed)
            QTest::mousePress(key, Qt::LeftButton);
        else
            QTest::mouseRelease(key, Qt::LeftButton);
    };
    const QList<QPair<int, QByteArray>> pressAndRelease{{160, ""}, {161, ""}};

    // Talking off: refused.
    int from = Received();
    hold(true);
    hold(false);
    QCOMPARE(m_signals, QList<int>{4});
    QVERIFY(Settle());
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());
    QCOMPARE(actions(from), pressAndRelease);
    QVERIFY(m_log.contains(QStringLiteral("GUI: pressed RADIOGGS GGS")));
    QVERIFY(m_log.contains(QStringLiteral("GUI: released RADIOGGS GGS")));

    from = Received();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicM);
    QVERIFY(Settle());
    QCOMPARE(actions(from), (QList<QPair<int, QByteArray>>{{162, QStringLiteral("ПРД").toUtf8()}}));
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked RADIOGGS TX GGS")));

    // The called party unavailable: refused; ready again, the key calls.
    P1StatusAddress party;
    party.address = "sip:ggs@10.0.0.8";
    party.status = AS_UNAVAILABLE;
    QVERIFY(m_peer->Inject(P1Records::bytes(party)));
    QVERIFY(QTest::qWaitFor([&] { return int(channel->calledStatus(0)) == AS_UNAVAILABLE; }, TestSupport::EventWaitMs));
    from = Received();
    m_signals.clear();
    hold(true);
    hold(false);
    QCOMPARE(m_signals, QList<int>{4});
    QVERIFY(Settle());
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());
    party.status = AS_READY;
    QVERIFY(m_peer->Inject(P1Records::bytes(party)));
    QVERIFY(QTest::qWaitFor([&] { return int(channel->calledStatus(0)) == AS_READY; }, TestSupport::EventWaitMs));
    m_signals.clear();

    const QImage ready = widget->grab().toImage();
    for (quint32 session : {951u, 952u}) {
        from = Received();
        hold(true);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        P1ActivateChannel sa;
        QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
        QCOMPARE(sa.called, QByteArray("sip:ggs@10.0.0.8"));
        QCOMPARE(sa.channel, 31u);
        QCOMPARE(channel->logicState(), ZURV::LogicWSA);
        P1StatusChannel up;
        up.head.cid = sa.head.cid;
        up.session = session;
        up.channel = sa.channel;
        up.called = sa.called;
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        QVERIFY(m_peer->Inject(P1Records::bytes(up)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
        QVERIFY(widget->grab().toImage() != ready);
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && session == 951) {
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(m_window->grab().save(shots + QStringLiteral("/training-intercom-held.png")));
        }

        // Let go: the call ends with normal clearing.
        hold(false);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        P1DeactivateChannel sd;
        QVERIFY(P1DeactivateChannel::Read(ReceivedSince(from, P1_SD).first(), sd));
        QCOMPARE(sd.session, session);
        QCOMPARE(int(sd.releaseCause), 16);
        up.head.cid = 0;
        up.sigStatus = CS_DESTROYED;
        up.mediaStatus = CS_DESTROYED;
        up.cause = 16;
        QVERIFY(m_peer->Inject(P1Records::bytes(up)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return widget->grab().toImage() == ready; }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QCOMPARE(ReceivedSince(from, P1_SA).size(), 1);
        QCOMPARE(ReceivedSince(from, P1_SD).size(), 1);
        QCOMPARE(actions(from), pressAndRelease);
        // The call is counted once, on the station's channel.
        QCOMPARE(callStatistics(from).size(), 1);
        QCOMPARE(callStatistics(from).first().chan_id, 31u);
        QCOMPARE(channel->logicStateTx(), ZURV::LogicM);
    }
    QVERIFY(m_signals.isEmpty());
}

void TestRadioHandlers::mainVolumeAppliedOnce_data()
{
    QTest::addColumn<bool>("telephone");
    QTest::addColumn<int>("action");
    QTest::newRow("radio volume") << false << 178;
    QTest::newRow("telephone volume") << true << 179;
}

void TestRadioHandlers::mainVolumeAppliedOnce()
{
    QFETCH(bool, telephone);
    QFETCH(int, action);
    QVERIFY(Start(radioPanel));
    Ui_TerminalMain* ui = m_window->form();
    ui->btVolume->setCheckable(true);
    ui->btVolume->setChecked(telephone);
    QVERIFY(Settle());
    const int from = Received();
    QElapsedTimer clock;
    clock.start();
    // Five moves in a row: applied once, 100 ms after the last.
    for (int value : {3, 6, 9, 12, -15})
        ui->sliderVolume->setValue(value);
    auto volumeActions = [&] {
        QList<P1StatisticFix> list;
        for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)))
            if (rec.flags == 178 || rec.flags == 179)
                list << rec;
        return list;
    };
    QVERIFY(QTest::qWaitFor([&] { return !volumeActions().isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(clock.elapsed() >= 90);
    QVERIFY(Settle());
    QCOMPARE(volumeActions().size(), 1);
    QCOMPARE(int(volumeActions().first().flags), action);
    QCOMPARE(volumeActions().first().called, QByteArray("-1.5"));
    TerminalChannelManager* cm = m_window->channelManager();
    QCOMPARE(double(telephone ? cm->telephoneVolumeOffset : cm->radioVolumeOffset), -1.5);
    // "{MAINVOL}" holds the radio level as its play value, the call level as its talk value.
    const ChannelDeviceSettings saved = cm->readChannelDeviceSettings(QStringLiteral("{MAINVOL}"));
    QCOMPARE(double(telephone ? saved.talkValue : saved.playValue), -1.5);
    QCOMPARE(double(telephone ? saved.playValue : saved.talkValue), 0.0);

    // Started again, the window mixes and shows the stored level.
    delete m_window;
    m_window = nullptr;
    QVERIFY(Start(radioPanel));
    cm = m_window->channelManager();
    QTRY_COMPARE_WITH_TIMEOUT(double(telephone ? cm->telephoneVolumeOffset : cm->radioVolumeOffset), -1.5,
                              TestSupport::EventWaitMs);
    QCOMPARE(double(telephone ? cm->radioVolumeOffset : cm->telephoneVolumeOffset), 0.0);
    ui = m_window->form();
    ui->btVolume->setCheckable(true);
    ui->btVolume->setChecked(telephone);
    QTRY_COMPARE(ui->sliderVolume->value(), -15);
}

void TestRadioHandlers::panelScaledToWindow()
{
    QVERIFY(Start(radioPanel));
    m_window->showNormal();
    m_window->setMinimumSize(0, 0);
    m_window->resize(1280, 1024);
    QTRY_COMPARE(m_window->geometry().size(), QSize(1280, 1024));
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    widget->setBaseSize(100, 50);
    auto* plain = new QPushButton(m_window->form()->guiContainer);
    plain->setObjectName(QStringLiteral("zurvNot"));
    plain->setBaseSize(100, 50);
    plain->resize(40, 20);
    m_window->adjustUIDimensions();
    QCOMPARE(widget->size(), QSize(125, 66));
    QCOMPARE(plain->size(), QSize(40, 20));
}

void TestRadioHandlers::screenshotsOfRadioStates()
{
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (shots.isEmpty())
        QSKIP("ZEDI_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(shots));
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start(radioPanel));
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    channel->setLogicStatePtt(ZURV::LogicM);
    const QImage idle = Radio(QStringLiteral("r2"))->grab().toImage();
    QVERIFY(widget->grab().toImage() != idle);
    QVERIFY(m_window->grab().save(shots + QStringLiteral("/radio-ptt-own.png")));
    channel->setLogicStatePtt(ZURV::LogicMO);
    QVERIFY(m_window->grab().save(shots + QStringLiteral("/radio-ptt-other-position.png")));

    // An incoming alarm on the toolbar's alarm page.
    AddAlarm();
    TerminalChannel* caller = Device(99, "sip:ALARM5_1001@10.0.0.9");
    m_window->chanManagerIncomingAlarmCall(caller, QStringLiteral("Dispatcher"));
    QVERIFY(m_window->form()->btAlarmInLarge->text().startsWith(QStringLiteral("ТРЕВОГА!")));
    QVERIFY(m_window->form()->btAlarmInLarge->text().contains(QStringLiteral("Fire")));
    QCOMPARE(m_window->form()->wToolbars->currentIndex(), 2);
    QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-incoming.png")));

    // The screen saver of a passive position.
    m_window->form()->btPassiveTerminal->setProperty("tbvis", true);
    m_window->setTerminalPassiveMode(1, false);
    QVERIFY(m_window->screensaver()->startSaver());
    QTest::qWait(200);
    QVERIFY(m_window->screensaver()->isVisible());
    QVERIFY(m_window->screensaver()->grab().save(shots + QStringLiteral("/screensaver-passive.png")));
    m_window->screensaver()->stopSaver(QEvent::None);
}

void TestRadioHandlers::furtherSubButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("ptt");
    QTest::addColumn<QList<int>>("params");
    QTest::addColumn<QList<int>>("signals");
    const QList<int> none;
    QTest::newRow("reserve of a radio with only its first channel: RADIO_RS") << "reserve" << 0 << QList<int>{SP_RADIO_RS} << none;
    QTest::newRow("reserve while PTT on") << "reserve" << 6 << none << QList<int>{4};
    QTest::newRow("reserve while another position talks") << "reserve" << 8 << none << QList<int>{4};
    QTest::newRow("standby on both sides") << "standby" << 0 << QList<int>{SP_RADIO_STANDBY, SP_RADIO_STANDBY} << none;
    QTest::newRow("standby while PTT on") << "standby" << 6 << none << QList<int>{4};
    QTest::newRow("power on, any state") << "power" << 6 << QList<int>{SP_RADIO_POWER} << none;
}

void TestRadioHandlers::furtherSubButtons()
{
    QFETCH(QString, action);
    QFETCH(int, ptt);
    QVERIFY(Start(radioPanel));
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    m_window->channelManager()->addSession(903, channel, 99, QStringLiteral("rx2"));
    channel->setLogicStatePtt(ZURV::ButtonLogicState(ptt));
    QVERIFY(Settle());
    const int from = Received();
    if (action == QLatin1String("reserve"))
        QVERIFY(QMetaObject::invokeMethod(widget, "radioReserveClicked", Q_ARG(bool, true)));
    else if (action == QLatin1String("standby"))
        QVERIFY(QMetaObject::invokeMethod(widget, "radioStandbyClicked", Q_ARG(int, 1), Q_ARG(uint, 101), Q_ARG(uint, 99)));
    else
        QVERIFY(QMetaObject::invokeMethod(widget, "radioPowerSwitched", Q_ARG(bool, true)));
    QVERIFY(Settle());
    QList<int> params;
    for (const P1ControlChannel& rec : Decoded<P1ControlChannel>(ReceivedSince(from, P1_SP)))
        params << rec.param;
    QTEST(params, "params");
    QTEST(m_signals, "signals");
}

// The main/reserve switch of a standard radio, pressed with the mouse on the panel's sub-buttons
// and in the radio parameters dialog: a radio whose reserve set is inside the radio (only its
// first channel, "RadioReserveRS" on) is switched with RADIO_RS, and its main/reserve indicator
// follows the radio's flags; a radio with a reserve line is switched with RADIO_RESERVE. Reserve
// and back, twice.
void TestRadioHandlers::reserveSwitchCommand_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("reserveLine");
    QTest::addColumn<bool>("radioReserveRs");
    QTest::addColumn<int>("command");
    QTest::newRow("reserve set inside the radio, panel") << "panel" << false << true << int(SP_RADIO_RS);
    QTest::newRow("reserve set inside the radio, dialog") << "dialog" << false << true << int(SP_RADIO_RS);
    QTest::newRow("reserve line, panel") << "panel" << true << true << int(SP_RADIO_RESERVE);
    QTest::newRow("RadioReserveRS off, panel") << "panel" << false << false << int(SP_RADIO_RESERVE);
    QTest::newRow("RadioReserveRS off, dialog") << "dialog" << false << false << int(SP_RADIO_RESERVE);
}

void TestRadioHandlers::reserveSwitchCommand()
{
    QFETCH(QString, from);
    QFETCH(bool, reserveLine);
    QFETCH(bool, radioReserveRs);
    QFETCH(int, command);
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Debug/RadioReserveRS"), radioReserveRs);
    }
    QByteArray station = radio("r1", "TWR", 101, 10, 10);
    if (reserveLine)
        station.replace("<string>101</string>", "<string>101</string><string>102</string>");
    station.insert(station.lastIndexOf("</widget>"), prop("reserveSwitch", "bool", "true"));
    m_peer->SetAnswerActivations(true);
    QVERIFY(Start(plainForm(station, {{"toolbar", "btFreqRadio=2"}, {"toolbar1", "btFreqRadio"}})));
    QCOMPARE(terminalSettings.RadioReserveRS, radioReserveRs);
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    TerminalChannel* channel = m_window->channelManager()->channelForRadioStation(widget);
    QVERIFY(widget && channel);
    // The receive side on: the server brings the radio's sessions up.
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    const quint32 session = m_peer->SessionOf(101);
    QVERIFY(session);

    radioFreq* dialog = m_window->findChild<radioFreq*>();
    QVERIFY(dialog);
    if (from == QLatin1String("dialog")) {
        Ui_TerminalMain* ui = m_window->form();
        for (int page = 0; page < 4 && !ui->btFreqRadio->isVisible(); ++page)
            QTest::mouseClick(ui->btToolbarSwitcher, Qt::LeftButton);
        QVERIFY(ui->btFreqRadio->isVisible());
        QTest::mouseClick(ui->btFreqRadio, Qt::LeftButton);
        QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, TestSupport::EventWaitMs));
        // The panel titles show in capitals, whatever case their texts are written in.
        for (const char* name : {"lParamReserve", "lParamStandby", "lParamSQL", "lParamSelflisten", "lParamBss"}) {
            auto* title = dialog->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(title, name);
            title->ensurePolished();
            QVERIFY2(title->font().capitalization() == QFont::AllUppercase, name);
        }
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(dialog->grab().save(shots + QStringLiteral("/radio-parameters.png")));
        }
    }
    const auto press = [&](bool reserve) {
        if (from == QLatin1String("panel")) {
            QAbstractButton* b = reserve ? widget->reserveResButton() : widget->reserveMainButton();
            QVERIFY(b->isVisible());
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            auto* b = dialog->findChild<QPushButton*>(reserve ? QStringLiteral("btReservReserv") : QStringLiteral("btReservMain"));
            QVERIFY(b && b->isVisible() && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        }
    };
    for (int round = 0; round < 2; ++round) {
        for (bool reserve : {true, false}) {
            const int before = Received();
            press(reserve);
            QVERIFY(Settle());
            const QList<P1ControlChannel> sent = Decoded<P1ControlChannel>(ReceivedSince(before, P1_SP));
            QVERIFY2(sent.size() == 1, qPrintable(QStringLiteral("round %1, %2: %3 commands")
                                                      .arg(round)
                                                      .arg(reserve ? QStringLiteral("reserve") : QStringLiteral("main"))
                                                      .arg(sent.size())));
            QCOMPARE(int(sent.first().param), command);
            QCOMPARE(sent.first().session, session);
            if (command == SP_RADIO_RS) {
                QCOMPARE(int(sent.first().radioFlags), reserve ? 1 : 0);
                // The radio reports the set in use (bit 2 of its second flags byte, bit 0 its
                // power): the indicator shows it, and the dialog's choice follows.
                P1InfoChannel flags;
                flags.session = session;
                flags.kind = INFO_RADIO_FLAGS;
                flags.radioFlags2 = reserve ? 0x05 : 0x01;
                QVERIFY(m_peer->Inject(P1Records::bytes(flags)));
                QVERIFY2(QTest::qWaitFor([&] { return channel->isOnReserve() == reserve; }, TestSupport::EventWaitMs),
                         qPrintable(QStringLiteral("round %1").arg(round)));
                QTRY_COMPARE(int(widget->reserveResButton()->logicState()), reserve ? int(ZURV::LogicM) : 0);
                QCOMPARE(int(widget->reserveMainButton()->logicState()), reserve ? 0 : int(ZURV::LogicM));
                if (from == QLatin1String("dialog"))
                    QTRY_COMPARE(dialog->findChild<QPushButton*>(QStringLiteral("btReservReserv"))->isChecked(), reserve);
            } else {
                QCOMPARE(int(sent.first().intf), reserve ? 1 : 0);
                QCOMPARE(int(sent.first().chan), 0);
            }
        }
    }
    QVERIFY(!m_signals.contains(4)); // nothing refused
}

// The radio parameters dialog's row of a radio whose sessions are subchannels turns red while
// the line of its receive subchannel has failed and black again when it is back, twice.
void TestRadioHandlers::radioListShowsFailedLine()
{
    QByteArray station = radio("r1", "TWR", 201, 10, 10);
    station.replace("<string>201</string>", "<string>201</string><string>202</string>");
    m_peer->SetAnswerActivations(true);
    QVERIFY(Start(plainForm(station, {{"toolbar", "btFreqRadio=2"}, {"toolbar1", "btFreqRadio"}})));
    ZURVRadioStation* widget = Radio(QStringLiteral("r1"));
    TerminalChannel* channel = m_window->channelManager()->channelForRadioStation(widget);
    QVERIFY(widget && channel);
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    const quint32 receive = m_peer->SessionOf(201);
    QVERIFY(receive && m_peer->SessionOf(202));
    Ui_TerminalMain* ui = m_window->form();
    for (int page = 0; page < 4 && !ui->btFreqRadio->isVisible(); ++page)
        QTest::mouseClick(ui->btToolbarSwitcher, Qt::LeftButton);
    QTest::mouseClick(ui->btFreqRadio, Qt::LeftButton);
    QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
    radioFreq* dialog = m_window->findChild<radioFreq*>();
    QVERIFY(dialog && QTest::qWaitFor([dialog] { return dialog->isVisible(); }, TestSupport::EventWaitMs));
    QListWidget* list = dialog->form()->lwRadios;
    QCOMPARE(list->count(), 1);
    // Red text in the row: the title drawn with a red pen.
    const auto red = [list] {
        const QImage row = list->viewport()->grab(list->visualItemRect(list->item(0))).toImage();
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x) {
                const QColor c = row.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    QVERIFY(!red());
    for (quint16 failure : {quint16(301), quint16(302)}) {
        for (quint16 li : {failure, quint16(0)}) {
            P1InfoChannel info;
            info.session = receive;
            info.kind = INFO_RADIO_FLAGS;
            info.radioFlags2 = 0x01; // powered
            info.li = li;
            QVERIFY(m_peer->Inject(P1Records::bytes(info)));
            QVERIFY2(QTest::qWaitFor([&] { return red() == (li != 0); }, TestSupport::EventWaitMs),
                     qPrintable(QStringLiteral("line status %1").arg(li)));
        }
    }
}

void TestRadioHandlers::unattendedPosition()
{
    QVERIFY(Start(radioPanel));
    // Once the device check is in its steady phase the window judges attendance itself (no talker
    // device here): start from a known state and allow its own later verdicts after ours.
    m_window->setPositionUnattended(false);
    QVERIFY(Settle());
    int from = Received();
    m_window->setPositionUnattended(true);
    m_window->setPositionUnattended(true);
    QVERIFY(m_window->unattendedOverlay()->isVisible());
    QVERIFY(m_window->screensaver()->unattended);
    QVERIFY(Settle());
    auto unattendedActions = [&](int since) {
        QList<QByteArray> buttons;
        for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(since, P1_STATS)))
            if (rec.flags == 181)
                buttons << rec.button;
        return buttons;
    };
    const QByteArray yes = QStringLiteral("Да").toUtf8();
    const QByteArray no = QStringLiteral("Нет").toUtf8();
    // Reported once, however often it is set.
    QList<QByteArray> actions = unattendedActions(from);
    QVERIFY2(!actions.isEmpty() && actions.first() == yes && actions.count(yes) == 1,
             actions.join(' ').constData());
    QVERIFY(Decoded<P1Ping>(ReceivedSince(from, P1_PING)).first().flags & 0x10);
    from = Received();
    m_window->setPositionUnattended(false);
    QVERIFY(!m_window->unattendedOverlay()->isVisible());
    QVERIFY(Settle());
    actions = unattendedActions(from);
    QVERIFY2(!actions.isEmpty() && actions.first() == no && actions.count(no) == 1, actions.join(' ').constData());
}

// The PTT panel comes up over a shown sub-window, goes under the screen saver and returns after
// it, and goes with the last sub-window.
void TestRadioHandlers::pttPanelOverSubwindows()
{
    QVERIFY(Start(radioPanel));
    generalSettings.PTTP = true;
    QVERIFY(RadioInSession(QStringLiteral("r1")));
    m_window->updatePttPanel(false);
    PTTPanel* panel = m_window->pttPanel();
    QCOMPARE(panel->buttonCount(), 1);
    QVERIFY(!panel->isVisible());

    auto* roles = m_window->findChild<roleSelector*>();
    QVERIFY(roles);
    roles->show();
    QVERIFY(m_window->pttPanelShown());
    QVERIFY(panel->isVisible());

    ScreensaverEx* saver = m_window->screensaver();
    QVERIFY(saver->startSaver());
    QVERIFY(!panel->isVisible());
    QVERIFY(!m_window->pttPanelShown());
    QVERIFY(saver->stopSaver(QEvent::MouseButtonPress));
    QVERIFY(panel->isVisible());
    QVERIFY(m_log.contains(QStringLiteral("CONFIG: saver stopped by gui event %1").arg(int(QEvent::MouseButtonPress))));

    // A second sub-window keeps it; the last one to go takes it along.
    QWidget* tools = m_window->form()->widgetTools;
    tools->show();
    roles->hide();
    QVERIFY(panel->isVisible());
    tools->hide();
    QVERIFY(!panel->isVisible());
    QVERIFY(!m_window->pttPanelShown());

    // Switched off: a sub-window brings no panel.
    generalSettings.PTTP = false;
    roles->show();
    QVERIFY(!panel->isVisible());
    roles->hide();
}

// The overlays and the PTT panel follow the window; a sub-window shown half outside the panel
// area comes back inside without counting as the operator's move.
void TestRadioHandlers::windowPlacement()
{
    {
        // The sizes in the title are a set-up aid that only a written setting turns on.
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Debug/ShowTitle"), true);
    }
    QVERIFY(Start(radioPanel));
    generalSettings.PTTP = true;
    QVERIFY(RadioInSession(QStringLiteral("r1")));
    m_window->updatePttPanel(false);
    m_window->resize(1200, 900);
    QTRY_COMPARE(m_window->size(), QSize(1200, 900));
    QCOMPARE(m_window->loadingOverlay()->geometry(), m_window->rect());
    QCOMPARE(m_window->unattendedOverlay()->geometry(), m_window->rect());
    QWidget* area = m_window->form()->guiContainer;
    QVERIFY2(m_window->windowTitle().endsWith(
                 QStringLiteral(":(%1x%2)").arg(area->frameGeometry().width()).arg(area->frameGeometry().height())),
             qPrintable(m_window->windowTitle()));

    // The PTT panel sits on the bottom of the panel area wherever the window goes.
    m_window->move(m_window->pos() + QPoint(37, 21));
    auto panelBottom = [&] {
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).bottom() - 1;
    };
    QTRY_COMPARE(m_window->pttPanel()->geometry().bottom(), panelBottom());
    QCOMPARE(m_window->pttPanel()->geometry().height(), 74);

    auto* roles = m_window->findChild<roleSelector*>();
    const QRect panelArea(area->mapToGlobal(QPoint(0, 0)), area->size());
    QSignalSpy moved(roles, SIGNAL(windowMoved()));
    // Shown where the operator left it: the moves it reports then are the measure.
    roles->move(panelArea.topLeft() + QPoint(40, 40));
    roles->show();
    QVERIFY(QTest::qWaitForWindowExposed(roles));
    QCOMPARE(roles->pos(), panelArea.topLeft() + QPoint(40, 40));
    roles->hide();
    QTest::qWait(50);
    const int ownMoves = moved.count();
    moved.clear();
    roles->move(panelArea.right() - 20, panelArea.top() - 50);
    roles->show();
    QVERIFY(QTest::qWaitForWindowExposed(roles));
    QCOMPARE(roles->pos().y(), panelArea.top());
    QCOMPARE(roles->pos().x() + roles->frameGeometry().width(), panelArea.right() + 1);
    QTest::qWait(50);
    QCOMPARE(moved.count(), ownMoves);
    roles->hide();
}

// A two-finger gesture may swallow a button's release: at its end no button stays down.
void TestRadioHandlers::pinchReleasesPressedButtons()
{
    QVERIFY(Start(radioPanel));
    auto* detector = m_window->findChild<PinchGestureDetector*>();
    QVERIFY(detector);
    auto* push = new QPushButton(QStringLiteral("push"), m_window);
    auto* tool = new QToolButton(m_window);
    auto* idle = new QPushButton(QStringLiteral("idle"), m_window);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(push), static_cast<QAbstractButton*>(tool),
                               static_cast<QAbstractButton*>(idle)})
        b->setGeometry(0, 0, 60, 30);
    push->setDown(true);
    tool->setDown(true);
    QSignalSpy released(push, &QPushButton::released);
    QSignalSpy idleClicked(idle, &QPushButton::clicked);

    emit detector->gestureDetected(Qt::GestureStarted);
    QVERIFY(m_log.contains(QStringLiteral("DBG: PinchGestureDetector: GestureStarted")));
    QVERIFY(push->isDown());
    QTRY_VERIFY(m_signals.contains(4));

    emit detector->gestureDetected(Qt::GestureFinished);
    QVERIFY(!push->isDown());
    QVERIFY(!tool->isDown());
    QCOMPARE(released.count(), 1);
    QCOMPARE(idleClicked.count(), 0);
}

void TestRadioHandlers::indirectCallsFollowFunction_data()
{
    QTest::addColumn<bool>("mute");
    QTest::newRow("ring signal") << false;
    QTest::newRow("mute") << true;
}

// The ringing indirect calls follow the ring signal and mute chosen for the indirect call
// function; other ringing calls and a change on a panel button leave them alone.
void TestRadioHandlers::indirectCallsFollowFunction()
{
    QFETCH(bool, mute);
    QVERIFY(Start(radioPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    auto ringing = [&](const QString& id) {
        auto* button = new ZURVButton(m_window);
        button->hide();
        button->setButtonID(id);
        TerminalChannel* call = cm->createButtonChannel(button);
        call->setAlerting(true);
        call->incomingVoiceEvent = 11;
        return call;
    };
    TerminalChannel* indirectCall = ringing(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    TerminalChannel* panelCall = ringing(QStringLiteral("c7"));
    QVERIFY(indirectCall->alerting() && panelCall->alerting());

    auto change = [&](TerminalChannel* source) {
        if (mute) {
            source->setMuteIncomingCall(true);
            m_window->OnMuteIncomingChanged(source);
        } else {
            source->incomingVoiceEvent = 14;
            m_window->OnIncomingVoiceEventChanged(source, 11);
        }
    };
    auto followed = [&](TerminalChannel* call) {
        return mute ? call->muteIncomingCall() : call->incomingVoiceEvent == 14;
    };

    // A ring signal chosen on a channel of the same id that is no function channel: nothing
    // follows (a stored mute applies to every channel of the id through the settings anyway).
    if (!mute) {
        auto* plain = new ZURVButton(m_window);
        plain->hide();
        plain->setButtonID(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
        change(cm->createButtonChannel(plain));
        QVERIFY(!followed(indirectCall));
    }

    // The function's channel in the device selector: the ringing indirect call follows.
    m_window->showDeviceSelectorFor(QStringLiteral("Косвенная связь"), QStringLiteral("{INDIRECT_CALL_BUTTON}"), 33, true);
    auto* selector = m_window->findChild<cdeviceselector*>();
    TerminalChannel* function = selector->channel();
    QVERIFY(function);
    change(function);
    QVERIFY(followed(indirectCall));
    QVERIFY(!followed(panelCall));
    selector->hide();
}

namespace {


// An RTP packet with the ED-137 header extension (profile 0x0167) whose PTT type is not 0.
bool Ed137PttOn(const QByteArray& d)
{
    return d.size() >= 20 && (quint8(d.at(0)) & 0x10) && quint8(d.at(12)) == 0x01 && quint8(d.at(13)) == 0x67 &&
           (quint8(d.at(16)) >> 5) != 0;
}

// A SIP radio's answer to the server's INVITE: the SDP of an ED-137 radio on the RTP port.
QByteArray Ed137RadioAnswer(quint16 rtpPort)
{
    return QStringLiteral("v=0\r\no=radio 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio %1 RTP/AVP 8 123\r\na=rtpmap:8 PCMA/8000\r\n"
                          "a=rtpmap:123 R2S/8000\r\na=type:Radio-TxRx\r\na=txrxmode:TxRx\r\n"
                          "a=rtphe:1\r\na=ptt-id:3\r\na=R2S-KeepAlivePeriod:200\r\n"
                          "a=R2S-KeepAliveMultiplier:10\r\n")
        .arg(rtpPort)
        .toUtf8();
}

// An ED-137 station of channel 1 whose two sides share the SIP radio's address, as the demo's.
QByteArray SharedAddressEd137(const QByteArray& id, const QByteArray& title, const QByteArray& address,
                              const QByteArray& frequency)
{
    return "<widget class=\"ZURVRadioStationEd137\" name=\"" + id + "\">" + geometry(10, 10, 230, 150) +
           prop("buttonID", "string", id) + prop("radioTitle", "string", title) + prop("channelID", "uint", "1") +
           prop("caller", "string", "sip:gui@127.0.0.1") +
           "<property name=\"rxAddrList\"><stringlist><string>" + address + "</string></stringlist></property>"
           "<property name=\"txAddrList\"><stringlist><string>" + address + "</string></stringlist></property>"
           "<property name=\"rxFreqList\"><stringlist><string>" + frequency + "</string></stringlist></property>"
           "<property name=\"txFreqList\"><stringlist><string>" + frequency + "</string></stringlist></property>"
           "</widget>\n";
}

} // namespace

// The ED-137 radio through the real terminal server: the transmit side opened from the panel
// reaches a SIP radio scripted here, the PTT key held with the mouse gives the server's
// "CMD=TANGENTA,ON=1" line and RTP with the PTT field set; the release gives "ON=0".
void TestRadioHandlers::ed137PttThroughRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    SipPeer radioSip;
    QUdpSocket radioRtp;
    QVERIFY(radioRtp.bind(QHostAddress(QHostAddress::LocalHost), FreePortPair()));
    QUdpSocket serverLog;
    QVERIFY(serverLog.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QStringList serverLines;
    connect(&serverLog, &QUdpSocket::readyRead, this, [&] {
        while (serverLog.hasPendingDatagrams())
            serverLines << QString::fromUtf8(serverLog.receiveDatagram().data());
    });
    auto serverLogged = [&](const QString& part) {
        for (const QString& line : qAsConst(serverLines))
            if (line.contains(part))
                return true;
        return false;
    };

    const QByteArray address = QStringLiteral("sip:radio@127.0.0.1:%1").arg(radioSip.Port()).toUtf8();
    const QByteArray form = WithEd137(plainForm(SharedAddressEd137("e1", "GND", address, "118.100")));
    const MediaPortBlock mediaPorts(20);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), form));
    const quint16 sipPort = FreeUdpPort();
    QVERIFY2(server.Start(QStringLiteral("[MAIN]\nLogLevel=5\nLogAddress=127.0.0.1:%1\nNetworkIFs=lo\n"
                                         "[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\n"
                                         "MediaPorts=%3\n[CHANNEL.1]\nConnection=SIP.A\n")
                              .arg(serverLog.localPort())
                              .arg(sipPort)
                              .arg(mediaPorts.Range(0, 20))
                              .toUtf8()),
             qPrintable(server.Error()));
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    m_window = new TerminalMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("CONFIG: Reloading UI...done")); }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ScaledMs(5000)));
    terminalSettings.IgnoreHasVexas = true;
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* widget = m_window->form()->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("e1"));
    QVERIFY(widget);
    TerminalChannel* channel = m_window->channelManager()->channelForEd137Station(widget);
    QVERIFY(channel);

    // The transmit side: the server calls the radio, which answers as an ED-137 radio does.
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!radioSip.Requests("INVITE").isEmpty(), TestSupport::ScaledMs(10000));
    const SipMessage invite = radioSip.Requests("INVITE").first();
    QCOMPARE(invite.Header("Subject"), QString("radio"));
    radioSip.Respond(invite, 200, "OK",
                     {QStringLiteral("Contact: <sip:radio@127.0.0.1:%1>").arg(radioSip.Port()), "Content-Type: application/sdp"},
                     Ed137RadioAnswer(radioRtp.localPort()));
    QTRY_COMPARE_WITH_TIMEOUT(channel->logicStateTx(), ZURV::LogicM, TestSupport::ScaledMs(10000));
    QCOMPARE(channel->logicState(), ZURV::LogicS);

    // The radio keeps the stream up while the key is held.
    QTimer keepAlive;
    quint16 serverRtpPort = 0;
    connect(&keepAlive, &QTimer::timeout, this, [&] {
        if (serverRtpPort != 0)
            radioRtp.writeDatagram(QByteArray::fromHex("907b0001000000a012345678" "01670001" "00000000"),
                                   QHostAddress(QHostAddress::LocalHost), serverRtpPort);
    });
    keepAlive.start(150);
    bool pttSeen = false;
    auto readRtp = [&] {
        while (radioRtp.hasPendingDatagrams()) {
            const QNetworkDatagram d = radioRtp.receiveDatagram();
            serverRtpPort = quint16(d.senderPort());
            pttSeen = pttSeen || Ed137PttOn(d.data());
        }
    };
    QVERIFY(QTest::qWaitFor([&] { readRtp(); return serverRtpPort != 0; }, TestSupport::ScaledMs(10000)));
    QVERIFY(!pttSeen);

    QWidget* key = widget->mainButton();
    QTest::mousePress(key, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return serverLogged(QStringLiteral("CMD=TANGENTA,ON=1")); }, TestSupport::ScaledMs(10000)),
             qPrintable(serverLines.join('\n').right(TestSupport::MessageTailChars)));
    QVERIFY(QTest::qWaitFor([&] { readRtp(); return pttSeen; }, TestSupport::ScaledMs(10000)));
    QTest::mouseRelease(key, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return serverLogged(QStringLiteral("CMD=TANGENTA,ON=0")); }, TestSupport::ScaledMs(10000)));
    keepAlive.stop();
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

bool TestRadioHandlers::StartRealServer(TerminalServerRun& server, const QByteArray& form, quint16 sipPort,
                                        QUdpSocket& log, const MediaPortBlock& mediaPorts)
{
    if (!server.WriteFile(QStringLiteral("uiConfiguration.ui"), form))
        return false;
    if (!server.Start(QStringLiteral("[MAIN]\nLogLevel=5\nLogAddress=127.0.0.1:%1\nNetworkIFs=lo\n"
                                     "[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\n"
                                     "MediaPorts=%3\n[CHANNEL.1]\nConnection=SIP.A\n")
                          .arg(log.localPort())
                          .arg(sipPort)
                          .arg(mediaPorts.Range(0, 20))
                          .toUtf8())) {
        qWarning("%s", qPrintable(server.Error()));
        return false;
    }
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    qApp->setStyleSheet(themeStyleSheet(QString()));
    m_window = new TerminalMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    if (!QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("CONFIG: Reloading UI...done")); }, TestSupport::ProgramStartMs) ||
        !QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, 5000))
        return false;
    terminalSettings.IgnoreHasVexas = true;
    m_window->resize(1280, 800);
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window);
}

namespace {

QStringList DatagramLines(QUdpSocket& socket, QStringList& lines)
{
    while (socket.hasPendingDatagrams())
        lines << QString::fromUtf8(socket.receiveDatagram().data());
    return lines;
}

bool AnyContains(const QStringList& lines, const QString& part)
{
    for (const QString& line : lines)
        if (line.contains(part))
            return true;
    return false;
}

} // namespace

// A SIP caller rings this position through the real terminal server: the call waits on the
// dialer's queue page (opened from btIndirect) and the operator answers it there by touch; the
// caller gets its 200 and, after its BYE, the queue is empty again.
void TestRadioHandlers::indirectCallThroughRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    SipPeer caller;
    QUdpSocket media;
    QVERIFY(media.bind(QHostAddress(QHostAddress::LocalHost), FreePortPair()));
    QUdpSocket serverLog;
    QVERIFY(serverLog.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const MediaPortBlock mediaPorts(20);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const quint16 sipPort = FreeUdpPort();
    QVERIFY(StartRealServer(server, plainForm(callButton("c1", "Director", 10, 10), {{"toolbar", "btIndirect=2"}, {"indirectchannels", "1"}}),
                            sipPort, serverLog, mediaPorts));
    Ui_TerminalMain* ui = m_window->form();
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);

    const QByteArray sdp = QStringLiteral("v=0\r\no=caller 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                          "m=audio %1 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=sendrecv\r\n")
                               .arg(media.localPort())
                               .toUtf8();
    const QString invite = QStringLiteral("INVITE sip:9000@127.0.0.1:%1 SIP/2.0\r\n"
                                          "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-ind1\r\n"
                                          "Max-Forwards: 70\r\n"
                                          "From: <sip:2345@127.0.0.1:%2>;tag=caller1\r\n"
                                          "To: <sip:9000@127.0.0.1:%1>\r\n"
                                          "Call-ID: indirect-call-1\r\n"
                                          "CSeq: 1 INVITE\r\n"
                                          "Contact: <sip:2345@127.0.0.1:%2>\r\n"
                                          "Content-Type: application/sdp\r\n"
                                          "Content-Length: %3\r\n\r\n")
                               .arg(sipPort)
                               .arg(caller.Port())
                               .arg(sdp.size());
    caller.Send(invite.toUtf8() + sdp, sipPort);
    QVERIFY2(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::ProgramStartMs),
             qPrintable(m_log.filter(QStringLiteral("ncoming")).join(QLatin1Char('\n'))));
    ZURVButton* button = m_window->indirectCallButtons().first();
    QVERIFY(dialer->isAncestorOf(button));
    QCOMPARE(dialer->queueEntryCount(), 1);
    auto* count = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indCnt"));
    QVERIFY(count);
    QTRY_COMPARE(count->text(), QStringLiteral("1"));

    // The operator opens the dialer from btIndirect: the queue page with the waiting call.
    QTest::mouseClick(ui->btIndirect, Qt::LeftButton);
    QTRY_VERIFY(dialer->isVisible());
    QTRY_VERIFY(button->isVisible());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(dialer->grab().save(shots + QStringLiteral("/dialer-queue-real-server.png")));
    }
    // The position rings: the server has taken the window's ringing (free incoming session) and
    // tells the caller.
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(QTest::qWaitFor([&] {
        bool free = false;
        for (TerminalChannel* c : cm->channelList())
            free = free || (c->isSessionChannel && c->lastStatus.sigStatus == CS_INCOMING_FREE);
        bool ringing = false;
        for (const SipMessage& m : caller.Responses())
            ringing = ringing || m.Status() == 180 || m.Status() == 183;
        return free && ringing;
    }, TestSupport::ScaledMs(10000)));
    QTest::mouseClick(button, Qt::LeftButton);
    auto answered = [&] {
        for (const SipMessage& m : caller.Responses())
            if (m.Status() == 200 && m.Header("CSeq").endsWith(QLatin1String("INVITE")))
                return true;
        return false;
    };
    QVERIFY2(QTest::qWaitFor(answered, TestSupport::ScaledMs(10000)), qPrintable(m_log.join(QLatin1Char('\n')).right(TestSupport::MessageTailChars)));
    SipMessage ok;
    for (const SipMessage& m : caller.Responses())
        if (m.Status() == 200)
            ok = m;
    const QString dialog = QStringLiteral("From: <sip:2345@127.0.0.1:%1>;tag=caller1\r\nTo: %2\r\n"
                                          "Call-ID: indirect-call-1\r\nMax-Forwards: 70\r\n")
                               .arg(caller.Port())
                               .arg(ok.Header("To"));
    caller.Send(QStringLiteral("ACK sip:9000@127.0.0.1:%1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-ind2\r\n"
                               "%3CSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n")
                    .arg(sipPort)
                    .arg(caller.Port())
                    .arg(dialog)
                    .toUtf8(),
                sipPort);
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel);
    QTRY_COMPARE_WITH_TIMEOUT(channel->logicState(), ZURV::LogicS, TestSupport::ScaledMs(10000));

    // The caller hangs up: the button leaves the queue.
    caller.Send(QStringLiteral("BYE sip:9000@127.0.0.1:%1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-ind3\r\n"
                               "%3CSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n")
                    .arg(sipPort)
                    .arg(caller.Port())
                    .arg(dialog)
                    .toUtf8(),
                sipPort);
    QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().isEmpty(); }, TestSupport::ScaledMs(10000)));
    QTRY_COMPARE(dialer->queueEntryCount(), 0);
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// An outgoing alarm through the real terminal server to a SIP position that keeps ringing: a
// hold starts it (the button on), a second hold cancels it (off) and the server ends the call's
// session; a third hold starts it again on a free channel. The panel has no number of its own:
// the INVITE's caller still names the alarm, and a called position admits that caller as an alarm.
void TestRadioHandlers::alarmHoldsThroughRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    SipPeer target;
    QUdpSocket serverLog;
    QVERIFY(serverLog.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QStringList serverLines;
    // Read as the lines come: the start's burst (the signal players among it) would overflow
    // the socket before the first check reads it.
    connect(&serverLog, &QUdpSocket::readyRead, this, [&] { DatagramLines(serverLog, serverLines); });
    const MediaPortBlock mediaPorts(20);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const quint16 sipPort = FreeUdpPort();
    QByteArray alarm = alarmButton("a1", "Alarm", 5, 10, 300);
    alarm.insert(alarm.lastIndexOf("</widget>"), prop("channelID", "uint", "1"));
    QVERIFY(StartRealServer(server, plainForm(alarm), sipPort, serverLog, mediaPorts));
    generalSettings.HID = 7;
    AddRemoteAlarm(target.Port());
    auto* widget = m_window->form()->guiContainer->findChild<ZURVButton*>(QStringLiteral("a1"));
    QVERIFY(widget);
    // The position rings and never answers; a cancelled call ends as a SIP position ends it.
    int invitesSeen = 0;
    int cancelsSeen = 0;
    auto serve = [&] {
        const QList<SipMessage> invites = target.Requests("INVITE");
        for (; invitesSeen < invites.size(); ++invitesSeen)
            target.Respond(invites.at(invitesSeen), 180, QStringLiteral("Ringing"));
        const QList<SipMessage> cancels = target.Requests("CANCEL");
        for (; cancelsSeen < cancels.size(); ++cancelsSeen) {
            const SipMessage& cancel = cancels.at(cancelsSeen);
            target.Respond(cancel, 200, QStringLiteral("OK"));
            for (const SipMessage& invite : invites)
                if (invite.Header("Call-ID") == cancel.Header("Call-ID"))
                    target.Respond(invite, 487, QStringLiteral("Request Terminated"));
        }
        return invitesSeen;
    };
    auto ringing = [&](int invites) { return QTest::qWaitFor([&] { return serve() >= invites; }, TestSupport::ScaledMs(10000)); };
    auto logged = [&](const QString& part, int timeoutMs) {
        return QTest::qWaitFor([&] {
            serve();
            return AnyContains(DatagramLines(serverLog, serverLines), part);
        }, timeoutMs);
    };

    HoldAlarmButton();
    QVERIFY2(ringing(1), qPrintable(DatagramLines(serverLog, serverLines).join('\n').right(TestSupport::MessageTailChars)));
    QVERIFY(widget->alarmOn);
    // The panel has no number of its own ("DefaultAON" empty): the caller still carries the
    // alarm keyword and id, at the server's own SIP address.
    QVERIFY(generalSettings.DefaultAON.isEmpty());
    const QRegularExpressionMatch from =
        QRegularExpression(QStringLiteral("<([^>]+)>")).match(target.Requests("INVITE").first().Header("From"));
    QVERIFY2(from.hasMatch(), qPrintable(target.Requests("INVITE").first().Header("From")));
    const QString caller = from.captured(1);
    QVERIFY2(caller.startsWith(QStringLiteral("sip:ALARM5_@127.0.0.1:%1").arg(sipPort)), qPrintable(caller));
    QVERIFY(AnyContains(m_log, QStringLiteral("the position has no number of its own")));
    QVERIFY(logged(QStringLiteral("Create Outgoing Call Session (chan=1"), 5000));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-button-on-real-server.png")));
    }

    // The second hold cancels: the server's channel is free again.
    serverLines.clear();
    HoldAlarmButton();
    QVERIFY2(logged(QStringLiteral("INF: Destroy Call Session (chan=1"), 10000),
             qPrintable(serverLines.join('\n').right(TestSupport::MessageTailChars)));
    QVERIFY(AnyContains(serverLines, QStringLiteral("used=0")));
    QVERIFY(!widget->alarmOn);
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* button = cm->channelForButton(widget);
    QCOMPARE(button->logicState(), ZURV::LogicNone);
    QVERIFY(cm->alarmCallChannels(button).isEmpty());
    // Nothing new rings after the cancel.
    QVERIFY(!logged(QStringLiteral("Create Outgoing Call Session"), 500));
    if (!shots.isEmpty())
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-button-off-real-server.png")));

    // The third starts it again on the free channel.
    HoldAlarmButton();
    QVERIFY(logged(QStringLiteral("Create Outgoing Call Session (chan=1"), 10000));
    QVERIFY(AnyContains(serverLines, QStringLiteral("used=1")));
    QVERIFY(!AnyContains(m_log, QStringLiteral("NO MORE CHANNELS AVAILABLE")));
    QVERIFY(widget->alarmOn);
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));

    // The called position, its server scripted, gets a call with that caller: it is admitted as
    // an alarm (the large alarm button with the alarm's id), not as an ordinary call.
    m_log.clear();
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/ServerAddress"), m_peer->Address());
    }
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10), {{"general", "DefaultAON=sip:p1@127.0.0.1"}})));
    QVERIFY(m_peer->Inject(P1Records::bytes(P1Records::incomingCall(6101, caller.toUtf8(), "sip:p1@127.0.0.1"))));
    QVERIFY2(QTest::qWaitFor([&] { return AnyContains(m_log, QStringLiteral("INCOMING CALL: ALARM from")); },
                             TestSupport::EventWaitMs),
             qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    Ui_TerminalMain* ui = m_window->form();
    QTRY_VERIFY_WITH_TIMEOUT(ui->btAlarmInLarge->isVisible(), TestSupport::EventWaitMs);
    QCOMPARE(ui->btAlarmIn->property("alarmId").toInt(), 5);
    if (!shots.isEmpty())
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/alarm-without-own-number-arrived.png")));
#endif
}

namespace {

// Runs xdotool against the display; its standard output.
QString XdoTool(const QString& display, const QStringList& arguments)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

// Ends the program started for a black-box run.
void StopProgram(QProcess& gui)
{
    gui.terminate();
    if (!gui.waitForFinished(10000)) {
        gui.kill();
        gui.waitForFinished();
    }
}

// The largest visible window of the program on the display; empty while there is none.
QRect ProgramWindow(const QString& display)
{
    // The private server shows nothing else; every titled window is the program's.
    const QString out = XdoTool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                          QStringLiteral("."), QStringLiteral("getwindowgeometry"), QStringLiteral("%@")});
    const QRegularExpression window(QStringLiteral("Position: (-?\\d+),(-?\\d+).*\\n\\s*Geometry: (\\d+)x(\\d+)"));
    QRect largest;
    for (auto it = window.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRect r(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (r.width() * r.height() > largest.width() * largest.height())
            largest = r;
    }
    return largest;
}

} // namespace

// The built program under a private X server, driven as the operator would with the pointer
// (xdotool) against the scripted peer: the TWR radio's transmit side opened, its key held and
// let go; the peer's radio flags show the key in PTT 6 and 8 on the screen.
void TestRadioHandlers::builtProgramPttUnderXvfb()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    const QSize screen(1280, 1024);
    XvfbRun xvfb;
    if (!xvfb.Start(screen))
        QSKIP("Xvfb is not available");

    QProcess gui;
    auto stopProgram = qScopeGuard([&] { StopProgram(gui); });
    QVERIFY(LaunchProgram(gui, xvfb.Display(), radioAlarmPanel));
    QRect window;
    QVERIFY(QTest::qWaitFor([&] { return !(window = ProgramWindow(xvfb.Display())).isEmpty(); }, TestSupport::ScaledMs(10000)));
    QTest::qWait(500);
    window = ProgramWindow(xvfb.Display());

    // Where the radio's sub-buttons lie in that window: the same form laid out by the same code
    // in this process, in a window of the same size.
    m_peer->ClearReceived();
    QVERIFY(Start(radioAlarmPanel));
    m_window->resize(window.size());
    QTRY_COMPARE(m_window->size(), window.size());
    ZURVRadioStation* twr = Radio(QStringLiteral("r1"));
    const QPoint txAt = window.topLeft() + twr->txButton()->mapTo(m_window, twr->txButton()->rect().center());
    const QPoint keyAt = window.topLeft() + twr->mainButton()->mapTo(m_window, twr->mainButton()->rect().center());
    delete m_window;
    const QImage idle = xvfb.Screen();
    QVERIFY(!idle.isNull());

    // The transmit side: the program asks for the radio's session; the peer brings it up.
    int from = Received();
    XdoTool(xvfb.Display(), {QStringLiteral("mousemove"), QString::number(txAt.x()), QString::number(txAt.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::ScaledMs(5000)));
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
    QCOMPARE(sa.channel, 101u);
    P1StatusChannel up;
    up.head.cid = sa.head.cid;
    up.session = 901;
    up.channel = sa.channel;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    QVERIFY(m_peer->Inject(P1Records::bytes(up)));
    QTest::qWait(300);

    // The key held: PTT on; the server's radio flags show it as this position's (6).
    from = Received();
    XdoTool(xvfb.Display(), {QStringLiteral("mousemove"), QString::number(keyAt.x()), QString::number(keyAt.y()),
                             QStringLiteral("mousedown"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::ScaledMs(5000)));
    QCOMPARE(Tangenta(from).first().session, 901u);
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF1);
    auto radioFlags = [&](quint8 flags) {
        P1InfoChannel info;
        info.head.cid = sa.head.cid;
        info.session = 901;
        info.kind = INFO_RADIO_FLAGS;
        info.radioFlags = flags;
        return m_peer->Inject(P1Records::bytes(info));
    };
    QVERIFY(radioFlags(0x09));
    QTest::qWait(400);
    const QImage own = xvfb.Screen();

    // Let go: PTT off; then another position keys the radio (8).
    from = Received();
    XdoTool(xvfb.Display(), {QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, TestSupport::ScaledMs(5000)));
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF0);
    QVERIFY(radioFlags(0x01));
    QTest::qWait(400);
    const QImage other = xvfb.Screen();

    // The key looks different idle, in PTT 6 and in PTT 8.
    const QRgb idleKey = idle.pixel(keyAt), ownKey = own.pixel(keyAt), otherKey = other.pixel(keyAt);
    QVERIFY(idleKey != ownKey);
    QVERIFY(ownKey != otherKey);

    // An incoming alarm call: the toolbar shows the alarm page.
    P1StatusChannel alarm;
    alarm.session = 7001;
    alarm.sigStatus = CS_INCOMING;
    alarm.mediaStatus = CS_NONE;
    alarm.caller = "sip:ALARM5_1001@10.0.0.9";
    alarm.called = "sip:100@10.0.0.1";
    alarm.hasMode = true;
    QVERIFY(m_peer->Inject(P1Records::bytes(alarm)));
    const QRect toolbar(window.topLeft(), QSize(window.width() / 2, 70));
    QImage alarmed;
    QVERIFY(QTest::qWaitFor([&] {
        alarmed = xvfb.Screen();
        return alarmed.copy(toolbar) != other.copy(toolbar);
    }, TestSupport::ScaledMs(5000)));
    QTest::qWait(300);
    alarmed = xvfb.Screen();

    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(own.save(shots + QStringLiteral("/xvfb-radio-ptt-6.png")));
        QVERIFY(other.save(shots + QStringLiteral("/xvfb-radio-ptt-8.png")));
        QVERIFY(alarmed.save(shots + QStringLiteral("/xvfb-alarm-incoming.png")));
    }
#endif
}

bool TestRadioHandlers::LaunchProgram(QProcess& gui, const QString& display, const QByteArray& form,
                                      const QProcessEnvironment& extra)
{
#ifndef TERMINAL_GUI_PATH
    Q_UNUSED(gui) Q_UNUSED(display) Q_UNUSED(form) Q_UNUSED(extra)
    return false;
#else
    m_peer->SetForm(form);
    const int connections = m_peer->Connections();
    m_peer->ClearReceived();
    if (!StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), m_dir->path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                         QStringLiteral("xcb"), display, {}, extra))
        return false;
    const bool loaded = QTest::qWaitFor([&] { return m_peer->Connections() > connections; }, TestSupport::ProgramStartMs) &&
                        QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs);
    if (!loaded)
        qWarning("program (%s, %s): %s", gui.state() == QProcess::Running ? "running" : "ended",
                 m_peer->Connections() > connections ? "connected" : "never connected",
                 (gui.readAllStandardOutput() + gui.readAllStandardError()).right(3000).constData());
    return loaded;
#endif
}

// The built program in a reserve pair: the partner's RESERVST makes it passive; it tells the
// group and its PINGs carry the passive bit. (Its screen saver starts after whole minutes idle,
// too long for a test; the in-process picture of tst_radiohandlers shows it.)
void TestRadioHandlers::builtProgramPassiveUnderXvfb()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    XvfbRun xvfb;
    if (!xvfb.Start())
        QSKIP("Xvfb is not available");
    const QByteArray form = plainForm(radio("r1", "TWR", 101, 10, 10),
                                      {{"sips", "2001@10.0.0.2"},
                                       {"reserveinfo", "5:1"},
                                       {"reserves", "1|h1|2001@10.0.0.2,1|h2|2002@10.0.0.3"},
                                       {"toolbar", "btPassiveTerminal=2"},
                                       {"toolbar1", "btPassiveTerminal"}});
    QProcess gui;
    auto stopProgram = qScopeGuard([&] { StopProgram(gui); });
    QVERIFY(LaunchProgram(gui, xvfb.Display(), form));
    P1StatusAddress partner;
    partner.address = "sip:2002@10.0.0.3";
    partner.status = AS_INCOMING_MSG;
    partner.texts[0] = "RESERVST|5,1,0," + QByteArray::number(ReserveManager::localMoment() + 60000);
    const int messages = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    QVERIFY(m_peer->Inject(P1Records::bytes(partner)));
    // Passive: the position tells the group, and its PINGs carry the passive bit.
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SYS_MSG).mid(messages))
            if (frame.contains("RESERVST|5,1,1,"))
                return true;
        return false;
    }, TestSupport::ScaledMs(5000)));
    QVERIFY(QTest::qWaitFor([&] {
        const QList<P1Ping> pings = P1Records::received<P1Ping>(*m_peer, P1_PING);
        return !pings.isEmpty() && (pings.last().flags & 0x20);
    }, TestSupport::ScaledMs(5000)));
#endif
}

// The built program under a private X server with a best-signal group 3 of two radios whose
// sessions are subchannels (R1: 201 and 202, R2: 203 and 204) and its BSS switch: the operator
// switches the group on with the pointer (found over the accessibility bus), the scripted peer
// brings every session up, and then reports R1's receive line failed and back, twice, with a
// second failure code on the way: 0 -> 301 -> 302 -> 0 -> 302 -> 0. Each change is logged, and
// the radio leaves the group on each failure and comes back on each recovery. The switch's second
// phase, which asks for every radio of the group again, mostly runs while the line is down: it
// leaves the failed radio out.
void TestRadioHandlers::builtProgramLineRecoveryInBss()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    const auto grouped = [](const QByteArray& id, const QByteArray& title, QList<uint> channels, int x, bool bssSwitch) {
        QByteArray list;
        for (uint c : channels)
            list += "<string>" + QByteArray::number(c) + "</string>";
        QByteArray xml = radio(id, title, channels.first(), x, 10);
        xml.replace("<string>" + QByteArray::number(channels.first()) + "</string>", list);
        xml.insert(xml.lastIndexOf("</widget>"),
                   prop("radioGroupID", "number", "3") + (bssSwitch ? prop("bssSwitch", "bool", "true") : QByteArray()));
        return xml;
    };
    const QByteArray form = plainForm(grouped("b3", "GRP", {300}, 10, true) + grouped("r1", "R1", {201, 202}, 250, false) +
                                      grouped("r2", "R2", {203, 204}, 490, false));
    UdpLogListener log;
    QVERIFY(log.Start());
    const QStringList& lines = log.Lines();
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/LogLevel"), 10);
        settings.setValue(QStringLiteral("MAIN/LogAddress"), log.Address());
    }
    m_peer->SetAnswerActivations(true);
    QProcess gui;
    auto stopProgram = qScopeGuard([&] { StopProgram(gui); });
    QVERIFY(LaunchProgram(gui, xvfb.Display(), form, bus.Environment()));
    bus.Follow(gui.processId());
    const auto logged = [&](const QString& text) { return log.WaitFor(text, TestSupport::EventWaitMs); };
    QVERIFY2(logged(QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.")), qPrintable(log.Tail()));

    // The group's BSS switch (it shows the group's title and number): both radios come up on all
    // their subchannels and join the group.
    const QRect bssKey = bus.WaitFor(QStringLiteral("push button"), QStringLiteral("GRP\nBSS:3"), TestSupport::ProgramStartMs);
    QVERIFY2(!bssKey.isNull(), qPrintable(bus.Dump()));
    QVERIFY(xvfb.Click(bssKey));
    for (uint sub : {201u, 202u, 203u, 204u})
        QVERIFY2(QTest::qWaitFor([&] { return m_peer->SessionOf(sub) != 0; }, TestSupport::EventWaitMs),
                 qPrintable(QStringLiteral("no session for %1:\n%2").arg(sub).arg(log.Tail())));
    QVERIFY2(logged(QStringLiteral("BSS proxy 3: set channel usage r1 1 1 1")), qPrintable(log.Tail()));
    QVERIFY(logged(QStringLiteral("BSS proxy 3: set channel usage r2 1 1 1")));
    QVERIFY(logged(QStringLiteral("(R: WM->M) 'R1'")));

    const quint32 receive = m_peer->SessionOf(201);
    const auto report = [&](quint16 li) {
        P1InfoChannel info;
        info.session = receive;
        info.kind = INFO_RADIO_FLAGS;
        info.radioFlags2 = 0x01; // powered
        info.li = li;
        return m_peer->Inject(P1Records::bytes(info));
    };
    struct Step
    {
        quint16 li;
        quint16 from;
        int usage; // -1: no change of the radio's place in the group
    };
    for (const Step& step : {Step{301, 0, 0}, Step{302, 301, -1}, Step{0, 302, 1}, Step{302, 0, 0}, Step{0, 302, 1}}) {
        const int before = lines.size();
        QVERIFY(report(step.li));
        const QString change = QStringLiteral("Ch 'R1' li status changed from %1 to %2, subchan 201").arg(step.from).arg(step.li);
        QVERIFY2(log.WaitFor(change, TestSupport::EventWaitMs, before),
                 qPrintable(change + QStringLiteral(" not logged:\n") + lines.mid(before).join('\n')));
        if (step.usage >= 0) {
            const QString usage = QStringLiteral("BSS proxy 3: set channel usage r1 %1 0 1").arg(step.usage);
            QVERIFY2(log.WaitFor(usage, TestSupport::EventWaitMs, before),
                     qPrintable(usage + QStringLiteral(" not logged:\n") + lines.mid(before).join('\n')));
        }
        // What the report changed is done by the next frame's time: a ping answered.
        QVERIFY(m_peer->Inject(BuildPacket(P1_PING, 1, 0)));
        // The switch's second phase (R2 asked for again, already in the group) has run before
        // the line comes back; when it ran during the failure (as it mostly does), it left R1 out.
        if (step.li == 302 && step.from == 301) {
            const QString secondPhase = QStringLiteral("BSS proxy 3: set channel usage r2 1 1 0");
            QVERIFY2(log.WaitFor(secondPhase, TestSupport::EventWaitMs),
                     qPrintable(lines.filter(QStringLiteral("set channel usage")).join('\n')));
            const int failedAt = lines.indexOf(QRegularExpression(QStringLiteral("li status changed from 0 to 301")));
            if (lines.indexOf(QRegularExpression(QRegularExpression::escape(secondPhase))) > failedAt)
                QVERIFY2(!lines.mid(failedAt).filter(QStringLiteral("set channel usage r1 0 1 0, receive line failed")).isEmpty(),
                         qPrintable(lines.filter(QStringLiteral("set channel usage")).join('\n')));
        }
    }
    // Only R1 moved; its line is in the group again.
    QVERIFY(lines.filter(QStringLiteral("set channel usage r2 0")).isEmpty());
    QCOMPARE(lines.filter(QStringLiteral("li status changed")).size(), 5);
#endif
}

ZEDI_TEST_MAIN(TestRadioHandlers)
#include "tst_radiohandlers.moc"

namespace {

// The demo's panel of position 1, with position 2 in its resource directory as the demo
// delivers it.
QByteArray DemoPanel()
{
    QFile file(QStringLiteral(ZEDI_DEMO_PANEL));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray form = file.readAll();
    for (const auto& v : QList<QPair<QByteArray, QByteArray>>{{"@SIP_CHANNEL@", "1"}, {"@USER@", "101"}, {"@SIP_PORT@", "5060"},
                                                            {"@RADIO_SIP_PORT@", "5070"}, {"@PEER_NAME@", "Позиция 2"},
                                                            {"@PEER_USER@", "102"}, {"@PEER_SIP_PORT@", "5062"},
                                                            {"@HOST@", "127.0.0.101"}, {"@PEER_HOST@", "127.0.0.102"},
                                                            {"@ALARM_ID@", "5"}, {"@HEADSET_CHANNEL@", "7"}, {"@MIC_CHANNEL@", "8"},
                                                            {"@TITLE@", QByteArray("Позиция 1").toBase64()}})
        form.replace(v.first, v.second);
    return form + "\n<!--\n<resources>Позиция 2|0|127.0.0.102:5062|0|pos|102|102|2</resources>\n-->";
}

// A status the scripted server sends for a command's session.
P1StatusChannel SessionStatus(quint32 cid, quint32 session, const P1ActivateChannel& sa, quint8 signalling)
{
    P1StatusChannel rec;
    rec.head.cid = cid;
    rec.session = session;
    rec.channel = sa.channel;
    rec.sigStatus = signalling;
    rec.mediaStatus = signalling == CS_UP ? CS_UP : signalling == CS_DESTROYED ? CS_DESTROYED : CS_NONE;
    rec.caller = sa.caller;
    rec.called = sa.called;
    return rec;
}

} // namespace

void TestRadioHandlers::panelConferenceOfRadio_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("hang-up") << "hangup";
    QTest::newRow("conference key held again") << "key";
    QTest::newRow("conference room") << "room";
}

// The demo's conference, as an operator builds it on the panel: "КОНФ" held, then a radio and
// the call key of position 2 pressed. The radio is called as its own keys call it (one ED-137
// session at its address with its frequency), the key shows the conference; ended by "ОТБОЙ",
// by "КОНФ" or in the conference room, it ends as a whole, the key goes back to idle, and the
// next call to position 2 is an ordinary one on its key. Twice.
void TestRadioHandlers::panelConferenceOfRadio()
{
    QFETCH(QString, end);
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start(DemoPanel()));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannelManager* cm = m_window->channelManager();
    auto* r2 = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r2"));
    QVERIFY(r2);
    TerminalChannel* radio = cm->channelForEd137Station(r2);
    ZURVButton* c1 = nullptr;
    for (ZURVButton* b : ui->guiContainer->findChildren<ZURVButton*>())
        if (b->buttonID() == QLatin1String("c1"))
            c1 = b;
    QVERIFY(radio && c1);
    TerminalChannel* call = cm->channelForButton(c1);
    QPushButton* conf = ui->btConf;
    QVERIFY(conf->isVisible() && ui->btGlobalHangup->isVisible());
    const QImage idleKey = conf->grab().toImage();
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    auto waitFor = [&](quint16 code, int count, int from) {
        return QTest::qWaitFor([&] { return ReceivedSince(from, code).size() >= count; }, TestSupport::EventWaitMs);
    };

    for (int round = 1; round <= 2; ++round) {
        // Held: the conference mode is on and the key shows it.
        HoldConferenceKey(true);
        QVERIFY(m_window->isAddToConferenceMode());
        QVERIFY2(conf->grab().toImage() != idleKey, "the conference key looks idle");

        // The radio: one ED-137 activation at its one address, with its frequency.
        int from = Received();
        PressAndRelease(r2->mainButton());
        QVERIFY(waitFor(P1_SA, 1, from));
        QVERIFY(Settle());
        const QList<P1ActivateChannel> radioSa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA));
        QCOMPARE(radioSa.size(), 1);
        QCOMPARE(radioSa.first().called, QByteArray("sip:r121300@127.0.0.1:5070"));
        QCOMPARE(int(radioSa.first().mode), 5);
        QCOMPARE(int(radioSa.first().rst), 2);
        QCOMPARE(radioSa.first().frequency, QByteArray("121.300"));
        QCOMPARE(radioSa.first().channel, 1u);
        QCOMPARE(radio->conferenceId(), 1);
        const quint32 radioSession = 4300 + round;
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(radioSa.first().head.cid, radioSession, radioSa.first(), CS_UP))));
        QVERIFY(QTest::qWaitFor([&] { return radio->logicStateRx() == ZURV::LogicM && radio->logicStateTx() == ZURV::LogicM; },
                                TestSupport::EventWaitMs));

        // Position 2 joins as a conference call and shows on its key once answered.
        from = Received();
        QTest::mouseClick(c1, Qt::LeftButton);
        QVERIFY(waitFor(P1_SA, 1, from));
        const P1ActivateChannel callSa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
        QCOMPARE(callSa.caller, QByteArray("sip:CONF_101@127.0.0.101:5060"));
        const quint32 callSession = 4400 + round;
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(callSa.head.cid, callSession, callSa, CS_UP))));
        QVERIFY(QTest::qWaitFor([&] { return c1->property("logic_insession").toBool(); }, TestSupport::EventWaitMs));
        QCOMPARE(call->conferenceId(), 1);
        if (round == 1 && !shots.isEmpty())
            QVERIFY(m_window->grab().save(shots + QStringLiteral("/conference-radio-and-position.png")));

        // The end of the conference ends every member's session, and the mode.
        from = Received();
        m_log.clear();
        if (end == QLatin1String("hangup")) {
            QTest::mouseClick(ui->btGlobalHangup, Qt::LeftButton);
        } else if (end == QLatin1String("key")) {
            HoldConferenceKey(false);
        } else {
            auto* room = m_window->findChild<ConferenceRoom*>();
            QVERIFY(room);
            room->show();
            QVERIFY(QTest::qWaitForWindowExposed(room));
            QTest::mouseClick(room->btConfTerminate, Qt::LeftButton);
            room->hide();
        }
        QVERIFY(waitFor(P1_SD, 2, from));
        QVERIFY(Settle());
        const QList<P1DeactivateChannel> ended = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD));
        QCOMPARE(ended.size(), 2);
        QSet<quint32> sessions;
        for (const P1DeactivateChannel& sd : ended) {
            sessions << sd.session;
            QCOMPARE(int(sd.releaseCause), 16);
        }
        QCOMPARE(sessions, (QSet<quint32>{radioSession, callSession}));
        if (end == QLatin1String("hangup"))
            QVERIFY(m_log.contains(QStringLiteral("globalHangup: affected sessions: 2")));
        QVERIFY(!m_window->isConferenceActive());
        QVERIFY(!m_window->isAddToConferenceMode());
        QVERIFY(!ConferenceManager::instance()->findConference(1));
        QCOMPARE(conf->grab().toImage(), idleKey);
        for (const P1DeactivateChannel& sd : ended)
            QVERIFY(m_peer->Inject(P1Records::bytes(
                SessionStatus(sd.head.cid, sd.session, sd.session == radioSession ? radioSa.first() : callSa, CS_DESTROYED))));
        QVERIFY(QTest::qWaitFor([&] { return radio->isIdle() && call->isIdle(); }, TestSupport::EventWaitMs));
        QCOMPARE(r2->mainButton()->logicState(), ZURV::LogicNone);
        QCOMPARE(c1->logicState(), ZURV::LogicNone);

        // The next call to position 2 is an ordinary one, shown on its key.
        from = Received();
        QTest::mouseClick(c1, Qt::LeftButton);
        QVERIFY(waitFor(P1_SA, 1, from));
        const P1ActivateChannel plain = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
        QCOMPARE(plain.caller, QByteArray("sip:101@127.0.0.101:5060"));
        QCOMPARE(plain.called, QByteArray("sip:102@127.0.0.102:5062"));
        QCOMPARE(int(plain.mode), 0);
        const quint32 plainSession = 4500 + round;
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(plain.head.cid, plainSession, plain, CS_UP))));
        QVERIFY(QTest::qWaitFor([&] { return c1->property("logic_insession").toBool(); }, TestSupport::EventWaitMs));
        QVERIFY(call->conferenceId() <= 0);
        from = Received();
        QTest::mouseClick(c1, Qt::LeftButton);
        QVERIFY(waitFor(P1_SD, 1, from));
        const P1DeactivateChannel plainEnd = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first();
        QCOMPARE(plainEnd.session, plainSession);
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(plainEnd.head.cid, plainSession, plain, CS_DESTROYED))));
        QVERIFY(QTest::qWaitFor([&] { return call->isIdle(); }, TestSupport::EventWaitMs));
    }
}

// The panel conference through the real terminal server: "КОНФ" held and the radio pressed, the
// server's INVITE reaches the SIP radio scripted here as a radio's (Subject "radio"); "ОТБОЙ"
// sends it the BYE and the keys go back to idle. Twice.
void TestRadioHandlers::panelConferenceThroughRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    SipPeer radioSip;
    radioSip.autoAnswer << QStringLiteral("BYE") << QStringLiteral("OPTIONS");
    QUdpSocket radioRtp;
    QVERIFY(radioRtp.bind(QHostAddress(QHostAddress::LocalHost), FreePortPair()));
    QUdpSocket serverLog;
    QVERIFY(serverLog.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray address = QStringLiteral("sip:radio@127.0.0.1:%1").arg(radioSip.Port()).toUtf8();
    const MediaPortBlock mediaPorts(20);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY(StartRealServer(server, WithEd137(plainForm(SharedAddressEd137("e1", "КДП", address, "121.300"))),
                            FreeUdpPort(), serverLog, mediaPorts));
    Ui_TerminalMain* ui = m_window->form();
    auto* widget = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("e1"));
    QVERIFY(widget);
    TerminalChannel* channel = m_window->channelManager()->channelForEd137Station(widget);
    QVERIFY(channel);
    QVERIFY(ui->btConf->isVisible() && ui->btGlobalHangup->isVisible());

    for (int round = 1; round <= 2; ++round) {
        HoldConferenceKey(true);
        PressAndRelease(widget->mainButton());
        QTRY_COMPARE_WITH_TIMEOUT(radioSip.Requests("INVITE").size(), round, TestSupport::ScaledMs(10000));
        const SipMessage invite = radioSip.Requests("INVITE").last();
        QCOMPARE(invite.Header("Subject"), QString("radio"));
        QVERIFY2(invite.RequestUri().startsWith(QStringLiteral("sip:radio@127.0.0.1")), qPrintable(invite.RequestUri()));
        radioSip.Respond(invite, 200, "OK",
                         {QStringLiteral("Contact: <sip:radio@127.0.0.1:%1>").arg(radioSip.Port()),
                          "Content-Type: application/sdp"},
                         Ed137RadioAnswer(radioRtp.localPort()));
        QTRY_VERIFY_WITH_TIMEOUT(channel->logicStateRx() == ZURV::LogicM && channel->logicStateTx() == ZURV::LogicM, TestSupport::ScaledMs(10000));
        QCOMPARE(channel->conferenceId(), 1);

        QTest::mouseClick(ui->btGlobalHangup, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(radioSip.Requests("BYE").size(), round, TestSupport::ScaledMs(10000));
        QVERIFY(!m_window->isConferenceActive());
        QTRY_VERIFY_WITH_TIMEOUT(channel->isIdle(), TestSupport::ScaledMs(10000));
        // Only the one INVITE of this round: the keys are idle, nothing calls the radio again.
        QCOMPARE(radioSip.Requests("INVITE").size(), round);
    }
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// The server refuses an ED-137 activation (a P1 error): the sides it was to open go back to
// idle instead of waiting for good, in a conference (both sides of the one address) and from the
// station's own receive key; the hang-up then ends the conference with nothing left to end. Twice.
void TestRadioHandlers::ed137ActivationRefused()
{
    QVERIFY(Start(DemoPanel()));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannelManager* cm = m_window->channelManager();
    auto* r1 = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r1"));
    auto* r2 = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r2"));
    QVERIFY(r1 && r2);
    TerminalChannel* own = cm->channelForEd137Station(r1);
    TerminalChannel* member = cm->channelForEd137Station(r2);
    auto refuse = [&](int from) {
        const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA));
        if (sa.size() != 1)
            return false;
        P1Result refusal;
        refusal.head.cid = sa.first().head.cid;
        refusal.result = 6;
        refusal.text = "CID IDENTIFIER NOT FOUND";
        return m_peer->Inject(P1Records::bytes(refusal));
    };
    for (int round = 1; round <= 2; ++round) {
        HoldConferenceKey(true);
        int from = Received();
        PressAndRelease(r2->mainButton());
        QVERIFY(Settle());
        QCOMPARE(member->logicStateTx(), ZURV::LogicWM);
        QVERIFY(refuse(from));
        QVERIFY(QTest::qWaitFor([&] { return member->isIdle(); }, TestSupport::EventWaitMs));

        from = Received();
        m_log.clear();
        QTest::mouseClick(ui->btGlobalHangup, Qt::LeftButton);
        QVERIFY(Settle());
        QVERIFY(ReceivedSince(from, P1_SD).isEmpty());
        QVERIFY(m_log.contains(QStringLiteral("globalHangup: affected sessions: 0")));
        QVERIFY(!m_window->isConferenceActive());

        from = Received();
        QTest::mouseClick(r1->rxButton(), Qt::LeftButton);
        QVERIFY(Settle());
        QCOMPARE(own->logicStateRx(), ZURV::LogicWM);
        QVERIFY(refuse(from));
        QVERIFY(QTest::qWaitFor([&] { return own->isIdle(); }, TestSupport::EventWaitMs));
    }
}

// The conference ends while its radio is still being called: the keys go back to idle at once,
// and the radio's session that the server brings up afterwards is ended, not left running
// unowned. Twice.
void TestRadioHandlers::conferenceEndedWhileRadioIsCalled()
{
    QVERIFY(Start(DemoPanel()));
    Ui_TerminalMain* ui = m_window->form();
    auto* r2 = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r2"));
    QVERIFY(r2);
    TerminalChannel* radio = m_window->channelManager()->channelForEd137Station(r2);
    for (int round = 1; round <= 2; ++round) {
        HoldConferenceKey(true);
        int from = Received();
        PressAndRelease(r2->mainButton());
        QVERIFY(Settle());
        const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA));
        QCOMPARE(sa.size(), 1);
        QCOMPARE(radio->logicStateRx(), ZURV::LogicWM);

        QTest::mouseClick(ui->btGlobalHangup, Qt::LeftButton);
        QVERIFY(radio->isIdle());
        QVERIFY(!m_window->isConferenceActive());
        from = Received();
        const quint32 session = 4600 + round;
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(sa.first().head.cid, session, sa.first(), CS_UP))));
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        QCOMPARE(Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first().session, session);
        QVERIFY(Settle());
        QVERIFY(radio->isIdle());
    }
}

// The link to the server is lost while "КОНФ" is on, once with a radio in the conference and once
// before any member: the conferences are reset and the key goes back to idle, so nothing after
// the reconnection joins a conference that no longer exists.
void TestRadioHandlers::conferenceModeEndsWithTheLink()
{
    QVERIFY(Start(DemoPanel()));
    for (int round = 1; round <= 2; ++round) {
        Ui_TerminalMain* ui = m_window->form();
        auto* r2 = ui->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r2"));
        QVERIFY(r2);
        HoldConferenceKey(true);
        if (round == 1) {
            const int from = Received();
            PressAndRelease(r2->mainButton());
            QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
            QVERIFY(ConferenceManager::instance()->findConference(1));
        }
        const int connections = m_peer->Connections();
        m_peer->ClearReceived();
        m_peer->DropClients();
        QVERIFY(QTest::qWaitFor([&] { return !m_window->isConferenceActive(); }, TestSupport::EventWaitMs));
        QVERIFY(!m_window->isAddToConferenceMode());
        QVERIFY(!m_window->channelManager()->addToConferenceMode);
        QVERIFY(!ConferenceManager::instance()->findConference(1));
        // The client dials again at its next keep-alive tick and loads its panel.
        QVERIFY(QTest::qWaitFor([&] { return m_peer->Connections() > connections && m_peer->ConfigurationRequested(); },
                                TestSupport::ProgramStartMs));
        QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ProgramStartMs));
    }
}

void TestRadioHandlers::HoldConferenceKey(bool on)
{
    QPushButton* conf = m_window->form()->btConf;
    QTest::mousePress(conf, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return m_window->isConferenceActive() == on; }, TestSupport::EventWaitMs));
    QTest::mouseRelease(conf, Qt::LeftButton);
}

void TestRadioHandlers::PressAndRelease(QWidget* key)
{
    QTest::mousePress(key, Qt::LeftButton);
    QTest::mouseRelease(key, Qt::LeftButton);
}

// The built program under a private X server with the demo's panel, driven with the pointer
// (xdotool): "КОНФ" held lights up and its mode goes out as the operator's action, the radio
// pressed is called as an ED-137 radio, "ОТБОЙ" ends its session and "КОНФ" is idle again. Twice;
// pictures of the lit key and of the radio in the conference for review.
void TestRadioHandlers::builtProgramConferenceUnderXvfb()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    XvfbRun xvfb;
    if (!xvfb.Start(QSize(1280, 1024)))
        QSKIP("Xvfb is not available");
    QProcess gui;
    auto stopProgram = qScopeGuard([&] { StopProgram(gui); });
    QVERIFY(LaunchProgram(gui, xvfb.Display(), DemoPanel()));
    QRect window;
    QVERIFY(QTest::qWaitFor([&] { return !(window = ProgramWindow(xvfb.Display())).isEmpty(); }, TestSupport::ScaledMs(10000)));
    // Settled once two looks a moment apart agree.
    QRect settled;
    QVERIFY(QTest::qWaitFor([&] {
        settled = window;
        QTest::qWait(200);
        window = ProgramWindow(xvfb.Display());
        return window == settled;
    }, TestSupport::ScaledMs(10000)));

    // Where the keys lie: the same form laid out by the same code here, in a window of that size.
    QVERIFY(Start(DemoPanel()));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ProgramStartMs));
    m_window->resize(window.size());
    QTRY_COMPARE(m_window->size(), window.size());
    auto at = [&](QWidget* w) { return window.topLeft() + w->mapTo(m_window, w->rect().center()); };
    const QPoint confAt = at(m_window->form()->btConf);
    const QPoint hangupAt = at(m_window->form()->btGlobalHangup);
    auto* r2 = m_window->form()->guiContainer->findChild<ZURVRadioStationEd137*>(QStringLiteral("r2"));
    const QPoint radioAt = at(r2->mainButton());
    const QPoint receiveAt = at(r2->rxButton());
    // An empty place of the panel where the pointer rests between the presses.
    const QPoint aside = window.topLeft() + QPoint(window.width() / 2, window.height() - 120);
    delete m_window;
    const QImage idle = xvfb.Screen();
    QVERIFY(!idle.isNull());
    auto move = [&](const QPoint& p) {
        return xvfb.Input({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);

    for (int round = 1; round <= 2; ++round) {
        int from = Received();
        QVERIFY(move(confAt) && xvfb.Input({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY(QTest::qWaitFor([&] {
            for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)))
                if (rec.flags == 176 && rec.button == "КОНФ")
                    return true;
            return false;
        }, TestSupport::EventWaitMs));
        QVERIFY(xvfb.Input({QStringLiteral("mouseup"), QStringLiteral("1")}) && move(aside));
        QImage lit;
        QVERIFY(QTest::qWaitFor([&] { lit = xvfb.Screen(); return lit.pixel(confAt) != idle.pixel(confAt); }, TestSupport::EventWaitMs));
        if (round == 1 && !shots.isEmpty())
            QVERIFY(lit.save(shots + QStringLiteral("/xvfb-conference-key-held.png")));

        from = Received();
        QVERIFY(move(radioAt) && xvfb.Input({QStringLiteral("mousedown"), QStringLiteral("1")}) &&
                xvfb.Input({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
        QCOMPARE(sa.called, QByteArray("sip:r121300@127.0.0.1:5070"));
        QCOMPARE(int(sa.mode), 5);
        QCOMPARE(sa.frequency, QByteArray("121.300"));
        QVERIFY(move(aside));
        // Called: the radio's side keys show the wait, then, once the radio answers, the session.
        QImage calling;
        QVERIFY(QTest::qWaitFor([&] { calling = xvfb.Screen(); return calling.pixel(receiveAt) != idle.pixel(receiveAt); }, TestSupport::EventWaitMs));
        const quint32 session = 4800 + round;
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(sa.head.cid, session, sa, CS_UP))));
        QImage joined;
        QVERIFY(QTest::qWaitFor([&] {
            joined = xvfb.Screen();
            return joined.pixel(receiveAt) != idle.pixel(receiveAt) && joined.pixel(receiveAt) != calling.pixel(receiveAt);
        }, TestSupport::EventWaitMs));
        if (round == 1 && !shots.isEmpty())
            QVERIFY(joined.save(shots + QStringLiteral("/xvfb-conference-radio-joined.png")));

        from = Received();
        QVERIFY(move(hangupAt) && xvfb.Input({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        const P1DeactivateChannel sd = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first();
        QCOMPARE(sd.session, session);
        QVERIFY(m_peer->Inject(P1Records::bytes(SessionStatus(sd.head.cid, session, sa, CS_DESTROYED))));
        QVERIFY(move(aside));
        QVERIFY(QTest::qWaitFor([&] {
            const QImage now = xvfb.Screen();
            return now.pixel(confAt) == idle.pixel(confAt) && now.pixel(receiveAt) == idle.pixel(receiveAt);
        }, TestSupport::EventWaitMs));
    }
#endif
}
