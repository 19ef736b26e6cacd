// The main window's radio station handlers against the scripted P1 peer: the standard radio's
// PTT key and its receive and transmit sub-buttons pressed with the mouse, the ED-137 radio's
// sides and standby switch; frames read on the peer's socket.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>
#include <memory>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "gui/screensaverex.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "widgets/unattendedoverlay.h"
#include "widgets/textslider.h"
#include "manager/terminalchannelmanager.h"
#include "panelforms.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/p1scriptedpeer.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"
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
    void pttPriorityOfOtherPosition_data();
    void pttPriorityOfOtherPosition();
    void pressRefusals_data();
    void pressRefusals();
    void receiveAndTransmitSwitches();
    void ed137SidesAndStandby();
    void pttSwitchKeysEligibleRadios();
    void outgoingAlarmCancelled();
    void alarmOffAfterCallsEnded();
    void passiveModeReleasesRadios();
    void trainingIntercomKey();
    void mainVolumeAppliedOnce_data();
    void mainVolumeAppliedOnce();
    void panelScaledToWindow();
    void screenshotsOfRadioStates();
    void furtherSubButtons_data();
    void furtherSubButtons();
    void unattendedPosition();

private:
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
    void AddAlarm();
    // Holds the alarm button until it switches (the widget counts auto-repeat clicks).
    void HoldAlarmButton();
    QStringList AlarmStates(int from) const;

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
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));
    fillGlobalPaths(m_dir->path() + QStringLiteral("/config/"), QStringLiteral("terminal-gui"));
    m_peer = std::make_unique<P1ScriptedPeer>();
    QVERIFY(m_peer->Listen());
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MAIN/ServerAddress"), m_peer->Address());
    settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
    settings.setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    m_log.clear();
    m_signals.clear();
}

void TestRadioHandlers::cleanup()
{
    if (QTest::currentTestFailed())
        for (const QString& line : qAsConst(m_log))
            qWarning("  log: %s", qPrintable(line));
    delete m_window;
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
    if (m_peer->WaitFor(P1_PING, 5000) < 0)
        return false;
    const bool loaded = QTest::qWaitFor(
        [&] {
            for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SYS_MSG))
                if (frame.contains("RETRST|"))
                    return true;
            return false;
        },
        15000);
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
    const int from = Received();
    return m_window->p1Processor()->sendPing(QStringLiteral("-")) && m_peer->WaitFor(P1_PING, 3000, from) >= 0;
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
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, 3000));
    QCOMPARE(Tangenta(from).first().session, 901u);
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF1);
    QVERIFY(m_log.contains(QStringLiteral("GUI: pressed RADIO TWR")));

    from = Received();
    QTest::mouseRelease(key, Qt::LeftButton);
    QCOMPARE(pttStates, (QList<int>{5, 7, 0}));
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, 3000));
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF0);
    QVERIFY(m_signals.isEmpty());
}

void TestRadioHandlers::pttPriorityOfOtherPosition_data()
{
    QTest::addColumn<int>("ownPriority");
    QTest::addColumn<int>("otherFlags");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("equal 15, own from the default") << -1 << 0xF1 << false;
    QTest::newRow("equal explicit") << 7 << 0x71 << false;
    QTest::newRow("other lower") << 9 << 0x51 << false;
    QTest::newRow("other higher than own 3") << 3 << 0xF1 << true;
}

void TestRadioHandlers::pttPriorityOfOtherPosition()
{
    QFETCH(int, ownPriority);
    QFETCH(int, otherFlags);
    QFETCH(bool, keyed);
    QVERIFY(Start(radioPanel));
    Radio(QStringLiteral("r1"))->setPttPriority(ownPriority);
    TerminalChannel* channel = RadioInSession(QStringLiteral("r1"));
    channel->setLogicStatePtt(ZURV::LogicMO);
    channel->lastInfo.radioFlags = quint8(otherFlags);
    const int from = Received();
    QTest::mousePress(Radio(QStringLiteral("r1"))->mainButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStatePtt(), keyed ? ZURV::LogicWM : ZURV::LogicMO);
    QCOMPARE(m_signals, keyed ? QList<int>() : QList<int>{5});
    if (keyed)
        QVERIFY(QTest::qWaitFor([&] { return Tangenta(from).size() == 1; }, 3000));
    QVERIFY(Settle());
    QCOMPARE(Tangenta(from).size(), keyed ? 1 : 0);
    // The release of a refused press is silent.
    m_signals.clear();
    QTest::mouseRelease(Radio(QStringLiteral("r1"))->mainButton(), Qt::LeftButton);
    QVERIFY(m_signals.isEmpty());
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
        cm->dualHeadsetFirst = first;
        cm->dualHeadsetSecond = second;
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
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(before, P1_SP).isEmpty(); }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_MUX).isEmpty(); }, 3000));
    channel->setLogicStateRx(ZURV::LogicM);
    from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateRx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, 3000));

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
    TerminalChannel* channel = cm->channelForRadioStationEd137(widget);
    QVERIFY(channel);
    channel->setLogicState(ZURV::LogicS);

    // A side click opens that side's own subchannel session.
    int from = Received();
    QMetaObject::invokeMethod(widget, "clickedRadioRx");
    QCOMPARE(channel->logicStateRx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, 3000));
    QCOMPARE(Tangenta(from).first().session, 901u);
    QVERIFY(m_log.contains(QStringLiteral("GUI: pressed PTT PTT")));

    // Released: r1 lets go and is unbound, even after its PTT already fell back.
    from = Received();
    QTest::mouseRelease(key->mainButton(), Qt::LeftButton);
    QCOMPARE(switchChannel->logicStatePtt(), ZURV::LogicNone);
    QCOMPARE(r1->logicStatePtt(), ZURV::LogicWD);
    QCOMPARE(r1->pttSwitchChannel, nullptr);
    QVERIFY(QTest::qWaitFor([&] { return !Tangenta(from).isEmpty(); }, 3000));
    QCOMPARE(int(Tangenta(from).first().radioFlags) & 0x01, 0);
}

void TestRadioHandlers::AddAlarm()
{
    generalSettings.HID = 7;
    SaoAlarm alarm;
    alarm.id = 5;
    alarm.alarmName = QStringLiteral("Fire");
    alarm.voiceFileId = 3;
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
        5000));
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

void TestRadioHandlers::alarmOffAfterCallsEnded()
{
    QVERIFY(Start(alarmPanel));
    AddAlarm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* button = cm->channelForButton(m_window->form()->guiContainer->findChild<QWidget*>("a1"));
    const int from = Received();
    HoldAlarmButton();
    QVERIFY(QTest::qWaitFor([&] { return CallActivations(from).size() == 2; }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return cm->alarmCallChannels(button).isEmpty(); }, 3000));
    // The repeats check saw only live calls (ASan watches) and reset the button.
    QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicNone; }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, 3000));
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
        4000));
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 1330, qPrintable(QString::number(clock.elapsed())));
}

void TestRadioHandlers::trainingIntercomKey()
{
    QVERIFY(Start(ggsPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    QWidget* widget = m_window->form()->guiContainer->findChild<QWidget*>(QStringLiteral("g1"));
    QVERIFY(widget);
    TerminalChannel* channel = cm->channelForRadioStationGgs(widget);
    QVERIFY(channel);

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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(ReceivedSince(from, P1_SA).first(), sa));
    QCOMPARE(sa.called, QByteArray("sip:ggs@10.0.0.8"));
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);

    // Released while the activation is open: cancelled.
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "releasedRadioMain"));
    QVERIFY(m_log.contains(QStringLiteral("radioggs 'GGS' is processing SessionActivate command")));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty() || channel->logicState() == ZURV::LogicNone; }, 3000));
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
    QVERIFY(QTest::qWaitFor([&] { return !volumeActions().isEmpty(); }, 3000));
    QVERIFY(clock.elapsed() >= 90);
    QVERIFY(Settle());
    QCOMPARE(volumeActions().size(), 1);
    QCOMPARE(int(volumeActions().first().flags), action);
    QCOMPARE(volumeActions().first().called, QByteArray("-1.5"));
    TerminalChannelManager* cm = m_window->channelManager();
    QCOMPARE(double(telephone ? cm->telephoneVolumeOffset : cm->radioVolumeOffset), -1.5);
    const ChannelDeviceSettings saved = cm->readChannelDeviceSettings(QStringLiteral("{MAINVOL}"));
    QCOMPARE(double(telephone ? saved.playValue : saved.talkValue), -1.5);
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
    QVERIFY(Start(radioPanel));
    qApp->setStyleSheet(themeStyleSheet(QString()));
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
    qApp->setStyleSheet(QString());
}

void TestRadioHandlers::furtherSubButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("ptt");
    QTest::addColumn<QList<int>>("params");
    QTest::addColumn<QList<int>>("signals");
    const QList<int> none;
    QTest::newRow("reserve, channel state unknown: RADIO_RESERVE") << "reserve" << 0 << QList<int>{SP_RADIO_RESERVE} << none;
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

void TestRadioHandlers::unattendedPosition()
{
    QVERIFY(Start(radioPanel));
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
    // Reported once, however often it is set.
    QCOMPARE(unattendedActions(from), QList<QByteArray>{QStringLiteral("Да").toUtf8()});
    QVERIFY(Decoded<P1Ping>(ReceivedSince(from, P1_PING)).first().flags & 0x10);
    from = Received();
    m_window->setPositionUnattended(false);
    QVERIFY(!m_window->unattendedOverlay()->isVisible());
    QVERIFY(Settle());
    QCOMPARE(unattendedActions(from), QList<QByteArray>{QStringLiteral("Нет").toUtf8()});
}

QTEST_MAIN(TestRadioHandlers)
#include "tst_radiohandlers.moc"
