// The conference window's radio stations against the scripted P1 peer: the standard station's
// sub-buttons and PTT, the conference rule, the ED-137 station's subchannels, best signal
// selection of a radio group, the PTT panel's buttons and "radiostate.conf".
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>
#include "devices/cdeviceselector.h"
#include "testsupport/testmain.h"
#include <algorithm>
#include <memory>

#include "channel/terminalchannel.h"
#include "conferencefixture.h"
#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "mainwindow/confermain.h"
#include "mainwindow/confermainform.h"
#include "manager/terminalchannelmanager.h"
#include "p1settle.h"
#include "panelforms.h"
#include "radio/selcaller.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

QByteArray GroupRadio(const QByteArray& id, uint channel, int x)
{
    QByteArray xml = radio(id, id.toUpper(), channel, x, 10);
    xml.insert(xml.lastIndexOf("</widget>"), prop("radioGroupID", "number", "5"));
    return xml;
}

QByteArray Ed137Station(const QByteArray& id, const QByteArray& title, int x, int y)
{
    return "<widget class=\"ZURVRadioStationEd137\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + prop("radioTitle", "string", title) + prop("channelID", "uint", "41") +
           "<property name=\"rxAddrList\"><stringlist><string>sip:rx@10.0.0.7</string></stringlist></property>"
           "<property name=\"txAddrList\"><stringlist><string>sip:tx@10.0.0.7</string></stringlist></property>"
           "</widget>\n";
}

// An ED-137 station whose receive and transmit sides share one address, with its frequency.
QByteArray SharedEd137Station(const QByteArray& id, const QByteArray& title, int x, int y)
{
    return "<widget class=\"ZURVRadioStationEd137\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + prop("radioTitle", "string", title) + prop("channelID", "uint", "41") +
           "<property name=\"rxAddrList\"><stringlist><string>sip:r121300@10.0.0.7</string></stringlist></property>"
           "<property name=\"txAddrList\"><stringlist><string>sip:r121300@10.0.0.7</string></stringlist></property>"
           "<property name=\"rxFreqList\"><stringlist><string>121.300</string></stringlist></property>"
           "<property name=\"txFreqList\"><stringlist><string>121.300</string></stringlist></property>"
           "</widget>\n";
}

QByteArray WithEd137(QByteArray form)
{
    form.replace(" </customwidgets>", "  <customwidget><class>ZURVRadioStationEd137</class><extends>QWidget</extends>"
                                      "<header>zurvradiostationed137.h</header></customwidget>\n </customwidgets>");
    return form;
}

// A training-intercom station beside a standard radio.
const QByteArray ggsForm = [] {
    QByteArray form = plainForm(radio("r1", "TWR", 101, 10, 10) +
                                "<widget class=\"ZURVRadioStationGgs\" name=\"g1\">" + geometry(250, 10, 230, 150) +
                                prop("buttonID", "string", "g1") + prop("radioTitle", "string", "GGS") +
                                prop("channelID", "uint", "31") + prop("called", "string", "sip:ggs@10.0.0.8") + "</widget>\n");
    form.replace(" </customwidgets>", "  <customwidget><class>ZURVRadioStationGgs</class><extends>QWidget</extends>"
                                      "<header>zurvradiostationggs.h</header></customwidget>\n </customwidgets>");
    return form;
}();

// A standard radio, an ED-137 station and a call button; two more radios of group 5.
const QByteArray stationsForm = WithEd137(plainForm(radio("r1", "TWR", 101, 10, 10) + Ed137Station("e1", "GND", 250, 10) +
                                                    callButton("t1", "Alpha", 10, 200)));
const QByteArray groupForm = plainForm(GroupRadio("ga", 111, 10) + GroupRadio("gb", 112, 250));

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

} // namespace

class TestConferenceRadio : public QObject, protected ConferenceFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void receiveClickOpensBothSides();
    void pttOnTheMainSubButton_data();
    void pttOnTheMainSubButton();
    void createModeAddsTheRadio();
    void ed137Subchannels();
    void ed137StationJoinsConference_data();
    void ed137StationJoinsConference();
    void sharedAddressStationOpensOneSession();
    void configSubButtons();
    void deviceSelectorForGroupMember();
    void bssGroupActivatedInTwoPhases();
    void bssActivationSkipsADroppedRadio();
    void bssSwitchOffConfirmedEvenWhenMuted();
    void pttPanelButtonOfAGoneChannel();
    void radioStatesRestoredAndKept();
    void restoreClicksAnUnavailableRadio();
    void selcalOfAnUnavailableRadio();
    void transmitClickOfAnUnavailableRadio();
    void generatorStatesNotKept();
    void ownBssGroupsFollowTheLargest();
    void headsetModesGiveBackRadiosOfALaterBssGroup_data();
    void headsetModesGiveBackRadiosOfALaterBssGroup();
    void trainingIntercomStationLeftOut();

private:
    bool Start(const QByteArray& form);
    QList<QByteArray> Since(int from, quint16 code) const { return ReceivedSince(from, code); }
    // Every frame sent so far has reached the peer.
    bool Settle();
    TerminalChannel* Channel(const char* id) const;
    template <typename Station>
    Station* Widget(const char* id) const
    {
        return m_window->findChild<Station*>(QString::fromLatin1(id));
    }
    // The server's answer to an activation: the session is up (or, later, gone).
    bool AnswerUp(const P1ActivateChannel& sa, quint32 session, P1ChannelStatus status = CS_UP);
    QList<int> Actions(int from) const;
    QList<P1ControlChannel> Tangenta(int from) const;
    // The operator's headset: the restore waits for one.
    void AddHeadset();

    QList<int> m_signals;
};

void TestConferenceRadio::init()
{
    m_logLevels = false;
    QVERIFY(SetUp());
    std::unique_ptr<QSettings> settings(Settings());
    settings->setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    m_signals.clear();
}

void TestConferenceRadio::cleanup()
{
    TearDown();
}

bool TestConferenceRadio::Start(const QByteArray& form)
{
    m_peer->SetForm(form);
    if (!Open())
        return false;
    connect(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested, this,
            [this](int signal) { m_signals << signal; });
    terminalSettings.IgnoreHasVexas = true;
    return WaitLoaded();
}

bool TestConferenceRadio::Settle()
{
    return SettleP1(m_window->p1Processor(), *m_peer, 3000);
}

TerminalChannel* TestConferenceRadio::Channel(const char* id) const
{
    return m_window->channelManager()->channelsByButtonId({QString::fromLatin1(id)}, true).value(0);
}

bool TestConferenceRadio::AnswerUp(const P1ActivateChannel& sa, quint32 session, P1ChannelStatus status)
{
    P1StatusChannel rec;
    rec.head.cid = status == CS_UP ? sa.head.cid : 0;
    rec.session = session;
    rec.channel = sa.channel;
    rec.caller = sa.caller;
    rec.called = sa.called;
    rec.sigStatus = status;
    rec.mediaStatus = status;
    QByteArray frame;
    rec.Write(frame);
    return m_peer->Inject(frame);
}

QList<int> TestConferenceRadio::Actions(int from) const
{
    QList<int> actions;
    for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(Since(from, P1_STATS)))
        actions << rec.flags;
    return actions;
}

QList<P1ControlChannel> TestConferenceRadio::Tangenta(int from) const
{
    QList<P1ControlChannel> list;
    for (const P1ControlChannel& rec : Decoded<P1ControlChannel>(Since(from, P1_SP)))
        if (rec.param == SP_TANGENTA)
            list << rec;
    return list;
}

void TestConferenceRadio::AddHeadset()
{
    TerminalChannel* headset = m_window->channelManager()->createDeviceChannel(7, new QLabel(m_window));
    headset->lastStatus.sigStatus = CS_UP;
    headset->setLogicState(ZURV::LogicS);
}

// A receive click on an idle radio asks for both sides and opens the session; switching
// receive off again drops the transmitter and ends the session.
void TestConferenceRadio::receiveClickOpensBothSides()
{
    QVERIFY(Start(stationsForm));
    auto* widget = Widget<ZURVRadioStation>("r1");
    TerminalChannel* channel = Channel("r1");
    QVERIFY(widget && channel);
    int from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateRx(), ZURV::LogicWM);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    QCOMPARE(Actions(from), (QList<int>{162, 168}));
    const QList<P1StatisticFix> stats = Decoded<P1StatisticFix>(Since(from, P1_STATS));
    QVERIFY(stats.first().button.startsWith("TWR"));
    QVERIFY(stats.first().called.startsWith(QStringLiteral("ПРМ").toUtf8()));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(Since(from, P1_SA)).first();
    QCOMPARE(sa.channel, 101u);
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked RADIO RX TWR")));

    QVERIFY(AnswerUp(sa, 901));
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    QTRY_COMPARE(channel->logicStateRx(), ZURV::LogicM);
    QTRY_COMPARE(channel->logicStateTx(), ZURV::LogicM);

    from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStateRx(), ZURV::LogicNone);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(m_signals.isEmpty());
}

void TestConferenceRadio::pttOnTheMainSubButton_data()
{
    QTest::addColumn<int>("holderFlags");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("free") << 0 << true;
    QTest::newRow("holder of priority 5 against the default 15") << 0x51 << false;
    QTest::newRow("holder of equal priority 15") << 0xF1 << false;
}

// The sources panel's stations latch: a click keys, the next releases; a position holding the
// PTT at a priority not worse than the own blocks the key.
void TestConferenceRadio::pttOnTheMainSubButton()
{
    QFETCH(int, holderFlags);
    QFETCH(bool, keyed);
    QVERIFY(Start(stationsForm));
    auto* widget = Widget<ZURVRadioStation>("r1");
    TerminalChannel* channel = Channel("r1");
    int from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(Decoded<P1ActivateChannel>(Since(from, P1_SA)).first(), 902));
    QTRY_COMPARE(channel->logicStateTx(), ZURV::LogicM);
    QCOMPARE(channel->buttonKind(), 0); // conference mode: the main sub-button latches
    if (holderFlags) {
        // The server reports the other position's PTT in the flags of the transmit session.
        P1InfoChannel flags;
        flags.session = 902;
        flags.kind = INFO_RADIO_FLAGS;
        flags.radioFlags = quint8(holderFlags);
        m_window->channelManager()->P1SessionInfo(0, flags);
        QCOMPARE(channel->logicStatePtt(), ZURV::LogicMO);
    }

    from = Received();
    QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked RADIO TWR")));
    QVERIFY(Settle());
    if (!keyed) {
        QCOMPARE(m_signals, QList<int>{5});
        QVERIFY(Tangenta(from).isEmpty());
        QCOMPARE(channel->logicStatePtt(), ZURV::LogicMO);
        return;
    }
    QCOMPARE(Tangenta(from).size(), 1);
    QCOMPARE(Tangenta(from).first().session, 902u);
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF1);
    channel->setLogicStatePtt(ZURV::LogicM); // the server's answer
    from = Received();
    QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
    QCOMPARE(channel->logicStatePtt(), ZURV::LogicWD);
    QVERIFY(Settle());
    QCOMPARE(Tangenta(from).size(), 1);
    QCOMPARE(int(Tangenta(from).first().radioFlags), 0xF0);
    QVERIFY(m_signals.isEmpty());
}

// In create mode the radio's clicks add it to the conference; once a member, its receive and
// main clicks are refused while the transmit click still works.
void TestConferenceRadio::createModeAddsTheRadio()
{
    QVERIFY(Start(stationsForm));
    auto* widget = Widget<ZURVRadioStation>("r1");
    TerminalChannel* channel = Channel("r1");
    m_window->conferForm()->btConfCreate->setChecked(true);
    int from = Received();
    QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
    QVERIFY(channel->conferenceId() > 0);
    QCOMPARE(ConferenceManager::instance()->members(channel->conferenceId()), QList<TerminalChannel*>{channel});
    QVERIFY(m_signals.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(Settle());
    QVERIFY(Tangenta(from).isEmpty());

    m_window->conferForm()->btConfCreate->setChecked(false);
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QTest::mouseClick(widget->mainButton(), Qt::LeftButton);
    QCOMPARE(m_signals, (QList<int>{4, 4}));
    QCOMPARE(ConferenceManager::instance()->members(channel->conferenceId()).size(), 1);
}

// The ED-137 station's receive click asks for both subchannels; clicked again while they
// wait for mixing, both are given up.
void TestConferenceRadio::ed137Subchannels()
{
    QVERIFY(Start(stationsForm));
    auto* widget = Widget<ZURVRadioStationEd137>("e1");
    TerminalChannel* channel = Channel("e1");
    QVERIFY(widget && channel);
    int from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioRx"));
    QCOMPARE(channel->logicStateRx(), ZURV::LogicWM);
    QCOMPARE(channel->logicStateTx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
    QCOMPARE(sa.at(0).called, QByteArray("sip:rx@10.0.0.7"));
    QCOMPARE(sa.at(1).called, QByteArray("sip:tx@10.0.0.7"));
    QVERIFY(AnswerUp(sa.at(0), 911));
    QVERIFY(AnswerUp(sa.at(1), 912));
    QTRY_COMPARE(channel->logicStateRx(), ZURV::LogicM);
    QTRY_COMPARE(channel->logicStateTx(), ZURV::LogicM);

    // Receive off closes the transmit subchannel too.
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioRx"));
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SD).size() == 2; }, TestSupport::EventWaitMs));
    QList<quint32> ended;
    for (const P1DeactivateChannel& sd : Decoded<P1DeactivateChannel>(Since(from, P1_SD)))
        ended << sd.session;
    QCOMPARE(ended, (QList<quint32>{911, 912}));
    QVERIFY(AnswerUp(sa.at(0), 911, CS_DESTROYED));
    QVERIFY(AnswerUp(sa.at(1), 912, CS_DESTROYED));
    QTRY_COMPARE(channel->logicStateRx(), ZURV::LogicNone);
    QTRY_COMPARE(channel->logicStateTx(), ZURV::LogicNone);

    // Opened again and clicked while the sides wait for mixing: both are given up.
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioRx"));
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    const QList<P1ActivateChannel> again = Decoded<P1ActivateChannel>(Since(from, P1_SA));
    QVERIFY(AnswerUp(again.at(0), 913));
    QVERIFY(AnswerUp(again.at(1), 914));
    QVERIFY(Settle());
    channel->setLogicStateRx(ZURV::LogicWM);
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioRx"));
    QVERIFY(m_log.contains(QStringLiteral("radioed137 'GND' is processing WMux command")));
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SD).size() == 2; }, TestSupport::EventWaitMs));

    // The transmit click knows no conference rule: in create mode it opens its subchannel.
    channel->setLogicStateRx(ZURV::LogicNone);
    channel->setLogicStateTx(ZURV::LogicNone);
    m_window->conferForm()->btConfCreate->setChecked(true);
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(widget, "clickedRadioTx"));
    QCOMPARE(channel->logicStateTx(), ZURV::LogicWM);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(Decoded<P1ActivateChannel>(Since(from, P1_SA)).first().called, QByteArray("sip:tx@10.0.0.7"));
    QVERIFY(m_signals.isEmpty());
    QCOMPARE(channel->conferenceId(), -1);
}

void TestConferenceRadio::ed137StationJoinsConference_data()
{
    QTest::addColumn<QByteArray>("station");
    QTest::addColumn<QList<QByteArray>>("called");
    QTest::addColumn<QList<int>>("rst");
    QTest::newRow("sides of their own") << Ed137Station("e1", "GND", 250, 10)
                                        << QList<QByteArray>{"sip:rx@10.0.0.7", "sip:tx@10.0.0.7"} << QList<int>{1, 3};
    QTest::newRow("one address") << SharedEd137Station("e1", "GND", 250, 10) << QList<QByteArray>{"sip:r121300@10.0.0.7"}
                                 << QList<int>{2};
}

// An ED-137 station taken into a conference in create mode is called as its own keys call it:
// one ED-137 activation for each address of its sides, none twice although the conference room
// and the window both follow the conference; terminated, each session ends once. Twice.
void TestConferenceRadio::ed137StationJoinsConference()
{
    QFETCH(QByteArray, station);
    QFETCH(QList<QByteArray>, called);
    QFETCH(QList<int>, rst);
    QVERIFY(Start(WithEd137(plainForm(station))));
    auto* widget = Widget<ZURVRadioStationEd137>("e1");
    TerminalChannel* channel = Channel("e1");
    QVERIFY(widget && channel);
    Ui_ConferMain* ui = m_window->conferForm();
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(!ui->btConfCreate->isChecked());
        QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
        QVERIFY(m_window->isConferenceCreateActive());
        int from = Received();
        QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
        QVERIFY(channel->conferenceId() > 0);
        QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SA).size() >= called.size(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
        QCOMPARE(sa.size(), called.size());
        for (int i = 0; i < sa.size(); ++i) {
            QCOMPARE(sa.at(i).called, called.at(i));
            QCOMPARE(int(sa.at(i).mode), 5);
            QCOMPARE(int(sa.at(i).rst), rst.at(i));
        }
        for (int i = 0; i < sa.size(); ++i)
            QVERIFY(AnswerUp(sa.at(i), quint32(920 + 10 * round + i)));
        QTRY_VERIFY(channel->logicStateRx() == ZURV::LogicM && channel->logicStateTx() == ZURV::LogicM);

        from = Received();
        QTest::mouseClick(ui->btConfTerminate, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SD).size() >= sa.size(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QList<quint32> ended;
        for (const P1DeactivateChannel& sd : Decoded<P1DeactivateChannel>(Since(from, P1_SD)))
            ended << sd.session;
        std::sort(ended.begin(), ended.end());
        QList<quint32> sessions;
        for (int i = 0; i < sa.size(); ++i)
            sessions << quint32(920 + 10 * round + i);
        QCOMPARE(ended, sessions);
        for (int i = 0; i < sa.size(); ++i)
            QVERIFY(AnswerUp(sa.at(i), sessions.at(i), CS_DESTROYED));
        QTRY_VERIFY(channel->isIdle());
        QCOMPARE(channel->conferenceId(), -1);
    }
}

// The receive click of a station whose sides share an address opens one session for both, and
// the next click ends it. Twice.
void TestConferenceRadio::sharedAddressStationOpensOneSession()
{
    QVERIFY(Start(WithEd137(plainForm(SharedEd137Station("e1", "GND", 250, 10)))));
    auto* widget = Widget<ZURVRadioStationEd137>("e1");
    TerminalChannel* channel = Channel("e1");
    QVERIFY(widget && channel);
    for (int round = 1; round <= 2; ++round) {
        int from = Received();
        QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
        QCOMPARE(sa.size(), 1);
        QCOMPARE(int(sa.first().rst), 2);
        QCOMPARE(sa.first().frequency, QByteArray("121.300"));
        const quint32 session = 960 + round;
        QVERIFY(AnswerUp(sa.first(), session));
        QTRY_VERIFY(channel->logicStateRx() == ZURV::LogicM && channel->logicStateTx() == ZURV::LogicM);
        from = Received();
        QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QCOMPARE(Since(from, P1_SD).size(), 1);
        QVERIFY(AnswerUp(sa.first(), session, CS_DESTROYED));
        QTRY_VERIFY(channel->isIdle());
    }
}

// The configuration sub-button opens the station's devices; while a conference is being put
// together it adds the station instead, and a member's sub-button is refused.
void TestConferenceRadio::configSubButtons()
{
    QVERIFY(Start(stationsForm));
    auto* station = Widget<ZURVRadioStation>("r1");
    auto* ed137 = Widget<ZURVRadioStationEd137>("e1");
    TerminalChannel* radio = Channel("r1");
    TerminalChannel* edChannel = Channel("e1");
    int from = Received();
    QVERIFY(QMetaObject::invokeMethod(station, "clickedRadioConfig"));
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked CONFIG TWR")));
    QVERIFY(Settle());
    QVERIFY(Actions(from).contains(176));
    QCOMPARE(radio->conferenceId(), -1);
    // Asked again for the same station: the selector closes.
    from = Received();
    QVERIFY(QMetaObject::invokeMethod(station, "clickedRadioConfig"));
    QVERIFY(Settle());
    QVERIFY(Actions(from).contains(177));

    m_window->conferForm()->btConfCreate->setChecked(true);
    QVERIFY(QMetaObject::invokeMethod(station, "clickedRadioConfig"));
    QVERIFY(radio->conferenceId() > 0);
    QVERIFY(m_signals.isEmpty());
    QVERIFY(QMetaObject::invokeMethod(station, "clickedRadioConfig"));
    QCOMPARE(m_signals, QList<int>{4});

    QVERIFY(QMetaObject::invokeMethod(ed137, "clickedRadioConfig"));
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked CONFIG GND")));
    QCOMPARE(edChannel->conferenceId(), -1); // the ED-137 sub-button never adds
    QVERIFY(m_window->addChannelToConference(edChannel));
    m_signals.clear();
    QVERIFY(QMetaObject::invokeMethod(ed137, "clickedRadioConfig"));
    QCOMPARE(m_signals, QList<int>{4});
}

// A group radio under best signal selection is set up through its group's switch: opening and
// closing the selector for it both sound the error signal first.
void TestConferenceRadio::deviceSelectorForGroupMember()
{
    QVERIFY(Start(groupForm));
    TerminalChannel* a = Channel("ga");
    TerminalChannel* b = Channel("gb");
    QVERIFY(a && b);
    QVERIFY(QMetaObject::invokeMethod(Widget<ZURVRadioStation>("ga"), "radioBssSwitched", Qt::DirectConnection,
                                      Q_ARG(bool, true)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->pendingBssGroups.isEmpty(); }, TestSupport::EventWaitMs));
    TerminalChannel* member = !b->bssSwitch() ? b : a;
    QVERIFY(member->isBssOn() && !member->bssSwitch());
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    for (bool open : {true, false}) {
        m_signals.clear();
        m_window->showDeviceSelector(member);
        QCOMPARE(selector->isVisible(), open);
        QCOMPARE(m_signals, QList<int>{4});
    }
}

// Switching a group's BSS on activates its radios 100 ms later and reports their use 250 ms
// after that; any switch of the group in between is refused.
void TestConferenceRadio::bssGroupActivatedInTwoPhases()
{
    QVERIFY(Start(groupForm));
    TerminalChannel* a = Channel("ga");
    TerminalChannel* b = Channel("gb");
    QVERIFY(a && b);
    QCOMPARE(a->radioGroupID(), 5);
    auto* station = Widget<ZURVRadioStation>("ga");
    QElapsedTimer clock;
    int from = Received();
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(station, "radioBssSwitched", Qt::DirectConnection, Q_ARG(bool, true)));
    QVERIFY(m_log.contains(QStringLiteral("GUI: RADIO bss switched ON for group #5")));
    QVERIFY(m_log.contains(QStringLiteral("GUI: BSS RADIO group #5 btn count is 1")));
    QCOMPARE(m_window->pendingBssGroups, QList<int>{5});

    QVERIFY(QMetaObject::invokeMethod(station, "radioBssSwitched", Qt::DirectConnection, Q_ARG(bool, false)));
    QVERIFY(m_log.contains(
        QStringLiteral("GUI: RADIO bss NOT switched OFF for group #5 -> group activation in progress")));
    QCOMPARE(m_signals, QList<int>{4});

    // Phase 1: the group's radios are opened with both sides.
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SA).size() == 2; }, TestSupport::ScaledMs(2000)));
    const qint64 firstPhase = clock.elapsed();
    QVERIFY2(firstPhase >= 95, qPrintable(QString::number(firstPhase)));
    QVERIFY(a->isBssOn() && b->isBssOn());
    QCOMPARE(b->logicStateTx(), ZURV::LogicWM);
    QCOMPARE(b->logicStateRx(), ZURV::LogicWM);
    QCOMPARE(m_window->pendingBssGroups, QList<int>{5});
    // Phase 2 ends the activation.
    QVERIFY(QTest::qWaitFor([&] { return m_window->pendingBssGroups.isEmpty(); }, TestSupport::ScaledMs(2000)));
    QVERIFY2(clock.elapsed() >= 340, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(Since(from, P1_SA).size(), 2);

    // In the radio control mode the switch asks for the radio parameters instead: refused for a
    // radio that is not in session, and the group stays as it is.
    QPushButton* control = m_window->form()->btFreqRadio;
    control->setCheckable(true);
    control->setChecked(true);
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("RADIOCTRL"));
    m_signals.clear();
    QVERIFY(QMetaObject::invokeMethod(station, "radioBssSwitched", Qt::DirectConnection, Q_ARG(bool, false)));
    QCOMPARE(m_signals, QList<int>{4});
    QVERIFY(!m_log.contains(QStringLiteral("GUI: RADIO bss switched OFF for group #5")));
    QVERIFY(a->isBssOn() && b->isBssOn());
}

// With press confirmation on, switching a group's BSS off confirms the press with signal 3
// played even when the operator muted it; there and back twice. The console's source pages
// leave the BSS-switch stations out, so the station's signal is sent as the station sends it.
void TestConferenceRadio::bssSwitchOffConfirmedEvenWhenMuted()
{
    QVERIFY(Start(groupForm));
    const bool nacr = generalSettings.NACR;
    const auto restore = qScopeGuard([nacr] { generalSettings.NACR = nacr; });
    generalSettings.NACR = true;
    auto* station = Widget<ZURVRadioStation>("ga");
    TerminalChannel* b = Channel("gb");
    QVERIFY(station && b);
    const auto switchBss = [station](bool on) {
        return QMetaObject::invokeMethod(station, "radioBssSwitched", Qt::DirectConnection, Q_ARG(bool, on));
    };
    QSignalSpy tones(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested);
    const QString off = QStringLiteral("GUI: RADIO bss switched OFF for group #5");
    for (int round = 0; round < 2; ++round) {
        QVERIFY(switchBss(true));
        QVERIFY(QTest::qWaitFor([&] { return b->isBssOn() && m_window->pendingBssGroups.isEmpty(); },
                                TestSupport::EventWaitMs));
        tones.clear();
        const int before = m_log.count(off);
        QVERIFY(switchBss(false));
        QCOMPARE(m_log.count(off), before + 1);
        QVERIFY(!b->isBssOn());
        QCOMPARE(tones.size(), 1);
        QCOMPARE(tones.first(), (QVariantList{3, true}));
    }
}

// A radio the manager lets go of while the activation waits for the first one's session is
// no longer touched, although the object still waits for its deletion.
void TestConferenceRadio::bssActivationSkipsADroppedRadio()
{
    QVERIFY(Start(groupForm));
    TerminalChannelManager* cm = m_window->channelManager();
    // Whichever radio the activation opens first, the other one goes meanwhile.
    QPointer<TerminalChannel> dropped;
    QPointer<TerminalChannel> opened;
    QList<int> touched;
    QObject scope; // the connections end with the test's locals
    connect(m_window, &TerminalMain::logWritten, &scope, [&](const QString& line, int) {
        if (dropped || !line.startsWith(QLatin1String("GUI: clicked RADIO RX G")))
            return;
        opened = Channel(line.endsWith(QLatin1String("GA")) ? "ga" : "gb");
        dropped = Channel(line.endsWith(QLatin1String("GA")) ? "gb" : "ga");
        connect(dropped.data(), &TerminalChannel::logicStateTxChanged, &scope,
                [&touched](ZURV::ButtonLogicState state, ZURV::ButtonLogicState) { touched << int(state); });
        TerminalChannel* victim = dropped;
        QMetaObject::invokeMethod(cm, [cm, victim] { cm->deleteChannel(victim); }, Qt::QueuedConnection);
    });
    const int from = Received();
    QVERIFY(QMetaObject::invokeMethod(Widget<ZURVRadioStation>("ga"), "radioBssSwitched", Qt::DirectConnection,
                                      Q_ARG(bool, true)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->pendingBssGroups.isEmpty(); }, TestSupport::ScaledMs(2000)));
    QVERIFY(opened);
    QCOMPARE(m_log.filter(QStringLiteral("GUI: clicked RADIO RX G")).size(), 1);
    QVERIFY(touched.isEmpty());
    QVERIFY(Settle());
    const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().channel, opened->rxChannelId(0));
}

// A PTT panel button left over from before a reload carries a channel the manager no longer
// holds: it does nothing. A live one keys its radio like the station's own key.
void TestConferenceRadio::pttPanelButtonOfAGoneChannel()
{
    QVERIFY(Start(stationsForm));
    TerminalChannel* channel = Channel("r1");
    auto* widget = Widget<ZURVRadioStation>("r1");
    int from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(Decoded<P1ActivateChannel>(Since(from, P1_SA)).first(), 903));
    QTRY_COMPARE(channel->logicStateTx(), ZURV::LogicM);

    QPushButton live;
    live.setProperty("rdchan", QVariant::fromValue(channel));
    connect(&live, SIGNAL(clicked()), m_window, SLOT(pttpanel_buttonClicked()));
    from = Received();
    live.click();
    QVERIFY(Settle());
    QCOMPARE(Tangenta(from).size(), 1);

    // The channel goes (as with a reload) and is freed; the old button stays.
    QPushButton stale;
    stale.setProperty("rdchan", QVariant::fromValue(channel));
    connect(&stale, SIGNAL(clicked()), m_window, SLOT(pttpanel_buttonClicked()));
    QPointer<TerminalChannel> gone = channel;
    QVERIFY(m_window->channelManager()->deleteChannel(channel));
    QTRY_VERIFY(gone.isNull());
    from = Received();
    stale.click();
    QVERIFY(Settle());
    QVERIFY(Tangenta(from).isEmpty());
    QVERIFY(Since(from, P1_SA).isEmpty());
}

// The stored sides come back in three phases once a headset is up, "RXPRVNT" follows; later
// changes are written, none while the position is passive.
void TestConferenceRadio::radioStatesRestoredAndKept()
{
    {
        QSettings state(radioStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("r1/Rx"), true);
        state.setValue(QStringLiteral("r1/Tx"), false);
        state.setValue(QStringLiteral("e1/Rx"), false);
        state.setValue(QStringLiteral("e1/Tx"), false);
        state.setValue(QStringLiteral("gone/Rx"), true);
    }
    QVERIFY(Start(stationsForm));
    TerminalChannel* radio = Channel("r1");
    TerminalChannel* ed137 = Channel("e1");
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("CONFIG: Restoring active Radios BSS...skipping, no vexas!")); }, TestSupport::ScaledMs(5000)));
    QCOMPARE(radio->logicStateRx(), ZURV::LogicNone);
    // A toolbar mode left on does not take the restore's clicks: the radio still opens.
    QPushButton* control = m_window->form()->btFreqRadio;
    control->setCheckable(true);
    control->setChecked(true);
    const int from = Received();
    AddHeadset();
    QVERIFY(QTest::qWaitFor([&] { return m_window->radioStatesRestored; }, TestSupport::ScaledMs(8000)));
    control->setChecked(false);
    const int bss = m_log.lastIndexOf(QStringLiteral("CONFIG: Restoring active Radios BSS..."));
    const int tx = m_log.indexOf(QStringLiteral("CONFIG: Restoring active Radios Tx..."));
    const int rx = m_log.indexOf(QStringLiteral("CONFIG: Restoring active Radios Rx..."));
    QVERIFY(bss >= 0 && tx > bss && rx > tx);
    // Only r1 is opened, through its own receive click: both sides requested.
    QVERIFY(QTest::qWaitFor([&] { return Since(from, P1_SYS_MSG).size() >= 1; }, TestSupport::EventWaitMs));
    const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().channel, 101u);
    QCOMPARE(radio->logicStateTx(), ZURV::LogicWM);
    QCOMPARE(ed137->logicStateRx(), ZURV::LogicNone);
    bool rxPrevent = false;
    for (const QByteArray& frame : Since(from, P1_SYS_MSG))
        rxPrevent = rxPrevent || frame.contains("RXPRVNT|");
    QVERIFY(rxPrevent);

    // The server answers; the states that follow are the operator's and are kept.
    QVERIFY(AnswerUp(sa.first(), 904));
    QTRY_COMPARE(radio->logicStateTx(), ZURV::LogicM);
    m_window->channelManager()->setGuiReady(true);
    radio->setLogicStateTx(ZURV::LogicNone);
    radio->setLogicStateTx(ZURV::LogicM);
    const auto stored = [](const char* key) {
        return QSettings(radioStateFilePath, QSettings::IniFormat).value(QString::fromLatin1(key)).toString();
    };
    QCOMPARE(stored("r1/Rx"), QStringLiteral("true"));
    QCOMPARE(stored("r1/Tx"), QStringLiteral("true"));
    QCOMPARE(stored("gone/Rx"), QStringLiteral("true")); // groups of other radios stay

    // Passive: the radios go off, the file keeps what the operator had.
    m_window->setTerminalPassiveMode(1, true);
    QVERIFY(m_log.contains(QStringLiteral("GUI: deactivating all radios")));
    QCOMPARE(radio->logicStateRx(), ZURV::LogicNone);
    radio->setLogicStateTx(ZURV::LogicM);
    radio->setLogicStateTx(ZURV::LogicNone);
    QCOMPARE(stored("r1/Rx"), QStringLiteral("true"));
    QCOMPARE(stored("r1/Tx"), QStringLiteral("true"));
}

// The restore clicks a stored radio whose called party is unavailable as it clicks any other;
// the transmit and the receive click then refuse it, each with the error signal, and the
// server is asked for nothing.
void TestConferenceRadio::restoreClicksAnUnavailableRadio()
{
    {
        QSettings state(radioStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("r1/Rx"), true);
        state.setValue(QStringLiteral("r1/Tx"), true);
    }
    QVERIFY(Start(stationsForm));
    TerminalChannel* radio = Channel("r1");
    QVERIFY(radio);
    radio->setCalledStatus(AS_UNAVAILABLE, 0);
    const int from = Received();
    const int logFrom = m_log.size();
    m_signals.clear();
    AddHeadset();
    QVERIFY(QTest::qWaitFor([&] { return m_window->radioStatesRestored; }, TestSupport::ScaledMs(8000)));
    QVERIFY(Settle());
    const QStringList restoreLog = m_log.mid(logFrom);
    QCOMPARE(restoreLog.count(QStringLiteral("GUI: clicked RADIO TX TWR")), 1);
    QCOMPARE(restoreLog.count(QStringLiteral("GUI: clicked RADIO RX TWR")), 1);
    QCOMPARE(m_signals.count(4), 2);
    QVERIFY(Since(from, P1_SA).isEmpty());
    QCOMPARE(radio->logicStateRx(), ZURV::LogicNone);
    QCOMPARE(radio->logicStateTx(), ZURV::LogicNone);
}

// The SELCAL sub-button opens selective calling for a radio whose called party is unavailable
// too (the click does not check the radio), and a second click closes it again.
void TestConferenceRadio::selcalOfAnUnavailableRadio()
{
    QVERIFY(Start(stationsForm));
    auto* station = Widget<ZURVRadioStation>("r1");
    TerminalChannel* radio = Channel("r1");
    QVERIFY(station && radio);
    radio->setCalledStatus(AS_UNAVAILABLE, 0);
    auto* selcaller = m_window->findChild<Selcaller*>();
    QVERIFY(selcaller);
    m_signals.clear();
    QVERIFY(QMetaObject::invokeMethod(station, "radioSelcalClicked"));
    QVERIFY(m_log.contains(QStringLiteral("GUI: RADIO TWR selcal clicked")));
    QVERIFY(selcaller->isVisible());
    QCOMPARE(selcaller->channel(), radio);
    QVERIFY(QMetaObject::invokeMethod(station, "radioSelcalClicked"));
    QVERIFY(!selcaller->isVisible());
    QVERIFY(m_signals.isEmpty());
}

// An unreachable radio's transmit click still cancels the activation under way; only switching
// its transmitter on is refused, and an idle one stays idle.
void TestConferenceRadio::transmitClickOfAnUnavailableRadio()
{
    QVERIFY(Start(stationsForm));
    auto* widget = Widget<ZURVRadioStation>("r1");
    TerminalChannel* channel = Channel("r1");
    QVERIFY(widget && channel);
    const int from = Received();
    QTest::mouseClick(widget->rxButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !Since(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(Decoded<P1ActivateChannel>(Since(from, P1_SA)).first(), 903));
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));

    // In session the transmitter is not switched on.
    channel->setCalledStatus(AS_UNAVAILABLE, 0);
    channel->setLogicStateTx(ZURV::LogicNone);
    m_signals.clear();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QCOMPARE(m_signals, QList<int>{4});
    QCOMPARE(channel->logicStateTx(), ZURV::LogicNone);

    // A request under way is still cancelled by the click.
    channel->setLogicState(ZURV::LogicWSA);
    m_signals.clear();
    const int logFrom = m_log.size();
    QTest::mouseClick(widget->txButton(), Qt::LeftButton);
    QVERIFY(m_log.mid(logFrom).contains(QStringLiteral("radio 'TWR' is processing SessionActivate command")));
    QVERIFY(m_signals.isEmpty());
}

// The radios' own best-signal groups are numbered on from the largest configured radio group;
// that largest group stays a configured one.
void TestConferenceRadio::ownBssGroupsFollowTheLargest()
{
    auto grouped = [](const QByteArray& id, uint channel, int group, int x) {
        QByteArray xml = radio(id, id.toUpper(), channel, x, 10);
        xml.insert(xml.lastIndexOf("</widget>"), prop("radioGroupID", "number", QByteArray::number(group)));
        return xml;
    };
    QVERIFY(Start(plainForm(grouped("g3", 101, 3, 10) + grouped("g7", 102, 7, 260))));
    TerminalChannelManager* manager = m_window->channelManager();
    QList<uint> groups;
    for (TerminalChannel* channel : manager->radioChannels(false, true))
        groups << channel->bssGroupId;
    std::sort(groups.begin(), groups.end());
    QCOMPARE(groups, QList<uint>({8, 9}));
    QCOMPARE(manager->bssGroupLimit, 8);
}

// The conference position keeps no generator states, whatever "Debug/SaveGeneratorState" says:
// a file left by a terminal is neither restored nor rewritten.
void TestConferenceRadio::generatorStatesNotKept()
{
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/SaveGeneratorState"), true);
        QSettings(generatorStateFilePath, QSettings::IniFormat).setValue(QStringLiteral("r1/gen"), true);
    }
    QVERIFY(Start(stationsForm));
    TerminalChannel* radio = Channel("r1");
    QVERIFY(radio);
    m_window->form()->btGenerator->setProperty("tbvis", true);
    m_window->channelManager()->setGuiReady(true);
    m_window->restoreGeneratorStates();
    QVERIFY(!radio->generatorState());
    radio->setGeneratorState(true, false);
    radio->setGeneratorState(false, false);
    QCOMPARE(QSettings(generatorStateFilePath, QSettings::IniFormat).allKeys(), QStringList{"r1/gen"});
}

void TestConferenceRadio::headsetModesGiveBackRadiosOfALaterBssGroup_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("two headsets") << QByteArray("btDualHeadset");
    QTest::newRow("quick headset") << QByteArray("btGlobalHeadset");
}

// A headset mode switched on by its toolbar button gives the group's radios a headset; the
// group's best signal selection switched on meanwhile does not keep them there once the mode
// is switched off.
void TestConferenceRadio::headsetModesGiveBackRadiosOfALaterBssGroup()
{
    QFETCH(QByteArray, button);
    const QByteArray form = plainForm(GroupRadio("ga", 111, 10) + GroupRadio("gb", 112, 250) +
                                          callButton("t1", "Alpha", 10, 200),
                                      {{"toolbar", button + "=2"}, {"toolbar0", button}});
    QVERIFY(Start(form));
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->show();
    ui->widgetToolbarTop->show();
    ui->wToolbars->show();
    ui->wToolbars->setCurrentIndex(0);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    TerminalChannelManager* cm = m_window->channelManager();
    for (const auto& headset : {qMakePair(7u, QByteArray("Headset_#2")), qMakePair(8u, QByteArray("Headset_#1"))}) {
        TerminalChannel* device = cm->createDeviceChannel(headset.first, new QLabel(m_window));
        device->lastStatus.sigStatus = CS_UP;
        device->lastStatus.called = headset.second;
        device->lastStatus.caller = headset.second;
    }
    TerminalChannel* a = Channel("ga");
    TerminalChannel* b = Channel("gb");
    TerminalChannel* call = Channel("t1");
    QVERIFY(a && b && call);
    const auto devices = [&] {
        return QList<int>{a->vexaListener(), a->vexaTalker(), b->vexaListener(), b->vexaTalker(),
                          call->vexaListener(), call->vexaTalker()};
    };
    const QList<int> before = devices();
    const QList<QStringList> pttBefore = {a->vexaPttList(), b->vexaPttList()};

    auto* mode = m_window->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(mode && mode->isVisible() && mode->isEnabled());
    QTest::mouseClick(mode, Qt::LeftButton);
    QVERIFY(cm->dualHeadsetMode == 1 || mode->isChecked());
    const QList<int> on = devices();
    QVERIFY(on.at(0) == 7 || on.at(0) == 8);
    QCOMPARE(on.at(2), on.at(0));

    auto* station = Widget<ZURVRadioStation>("ga");
    QVERIFY(station && station->bssButton());
    QTest::mouseClick(station->bssButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return a->isBssOn() && b->isBssOn(); }, TestSupport::EventWaitMs));
    QVERIFY(!a->bssSwitch() && !b->bssSwitch());

    QTest::mouseClick(mode, Qt::LeftButton);
    QVERIFY(cm->dualHeadsetMode == 0 && !mode->isChecked());
    QCOMPARE(devices(), before);
    QCOMPARE((QList<QStringList>{a->vexaPttList(), b->vexaPttList()}), pttBefore);
}

// The conference window takes no training-intercom station into its sources: the station of the
// served panel goes with the panel page, no intercom channel stays behind for it, and the radio
// restore, which switches every intercom station on, calls nothing for it although the state
// file has it on; the radio beside it comes back as stored.
void TestConferenceRadio::trainingIntercomStationLeftOut()
{
    {
        QSettings state(radioStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("g1/Rx"), true);
        state.setValue(QStringLiteral("g1/Tx"), true);
        state.setValue(QStringLiteral("r1/Rx"), true);
    }
    QVERIFY(Start(ggsForm));
    QVERIFY(Widget<ZURVRadioStation>("r1"));
    QVERIFY(!m_window->findChild<ZURVRadioStationGgs*>());
    for (TerminalChannel* channel : m_window->channelManager()->channelList())
        QVERIFY2(channel->kind != CT_SIP_RADIO, qPrintable(channel->title(true, true)));
    const int from = Received();
    AddHeadset();
    QVERIFY(QTest::qWaitFor([&] { return m_window->radioStatesRestored; }, TestSupport::ScaledMs(8000)));
    QVERIFY(Settle());
    const QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(Since(from, P1_SA));
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().channel, 101u);
    for (const P1ActivateChannel& rec : Decoded<P1ActivateChannel>(Since(0, P1_SA)))
        QVERIFY(!rec.called.contains("ggs"));
    QVERIFY(!m_log.contains(QStringLiteral("GUI: clicked RADIOGGS TX GGS")));
    QVERIFY(m_signals.isEmpty());
}

ZEDI_TEST_MAIN(TestConferenceRadio)
#include "tst_conferenceradio.moc"
