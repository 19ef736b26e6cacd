// The conference window's operating modes (lock, passive, maintenance), operator devices
// (indicators, activation, unattended position, main volume, device selector), roles and login,
// in the test process against the scripted P1 peer (offscreen).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>
#include "testsupport/testmain.h"
#include <memory>

#include "channel/terminalchannel.h"
#include "conferencefixture.h"
#include "conference/conferencemanager.h"
#include "core/p1/terminalp1processor.h"
#include "core/generalsettings.h"
#include "core/terminalshared.h"
#include "gui/screensaverex.h"
#include "devices/cdeviceselector.h"
#include "devices/devicetester.h"
#include "dialer/dialer.h"
#include "dialer/pttpanel.h"
#include "gui/aboutdialog.h"
#include "mainwindow/confermain.h"
#include "mainwindow/confermainform.h"
#include "operators/operatorlogindialog.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"
#include "p1settle.h"
#include "panelforms.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "widgets/textslider.h"
#include "widgets/unattendedoverlay.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

QByteArray GuiStatus(quint8 kind, const QByteArray& text)
{
    P1MSGGuiStatusIndicator rec;
    rec.head.cid = 77;
    rec.kind = kind;
    rec.text = text;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

int PingFlags(const QByteArray& frame)
{
    P1Ping ping;
    return P1Ping::Read(frame, ping) ? ping.flags : -1;
}

TerminalChannel* ChannelOf(TerminalChannelManager* cm, const QString& buttonId)
{
    for (TerminalChannel* channel : cm->channelList()) {
        if (auto* b = qobject_cast<ZURVButton*>(channel->widget); b && b->buttonID() == buttonId)
            return channel;
        if (auto* r = qobject_cast<ZURVRadioStation*>(channel->widget); r && r->buttonID() == buttonId)
            return channel;
    }
    return nullptr;
}

// The question box on screen, if any.
QMessageBox* VisibleQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

const QByteArray toolbar = "btPassiveTerminal=2|btLockTerminal=2|btVolume=2";
const QByteArray panelBody = radio("r1", "TWR", 11, 10, 10) + callButton("t1", "Alpha", 300, 10);

} // namespace

class TestConferenceModes : public QObject, protected ConferenceFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lockHeld();
    void conferenceButtonCreateMode();
    void passiveHeldAndBack();
    void serverPassiveAndMaintenance();
    void maintenanceKeptOverRestart();
    void titleByDebugSetting_data();
    void titleByDebugSetting();
    void saverAndIdleBoxes();
    void pttPanelFollowsSubwindows();
    void volumeSliderStoredOnce_data();
    void volumeSliderStoredOnce();
    void deviceIndicators_data();
    void deviceIndicators();
    void deviceIndicatorOrder();
    void defaultDevices_data();
    void defaultDevices();
    void devicesActivatedByTimer();
    void unattendedPosition();
    void temporaryChannelOutlivesSelectorNotice();
    void conferenceDevicesMarkedOnChoice();
    void auxDevicesOffered();
    void deviceSelectorReportsChannel();
    void stereoHeadsetOffersSplit();
    void languageSwitchAsks();
    void acousticSignalChanges();
    void roleSwitchRebuildsPanel();
    void loginAndLogout();
    void loginAskedOnEveryReload_data();
    void loginAskedOnEveryReload();

private:
    // The last PING since from has the bits of mask set as in expected.
    bool LastPing(int from, int mask, int expected) const
    {
        const QList<QByteArray> pings = ReceivedSince(from, P1_PING);
        return !pings.isEmpty() && (PingFlags(pings.last()) & mask) == expected;
    }
    // The operator actions reported since from with the given code.
    QList<P1StatisticFix> Actions(int from, int code) const;
    bool Logged(const QString& line) const { return m_log.contains(QStringLiteral("8:") + line); }
    // Holds a repeating tool button until its count reached ten, then lets go.
    void HoldToTen(QPushButton* button);
    // A picture of the widget for review, when ZEDI_SCREENSHOT_DIR names a folder.
    void Shot(QWidget* widget, const QString& name);
};

void TestConferenceModes::init()
{
    QVERIFY(SetUp());
}

void TestConferenceModes::cleanup()
{
    TearDown();
}

QList<P1StatisticFix> TestConferenceModes::Actions(int from, int code) const
{
    QList<P1StatisticFix> list;
    for (const QByteArray& frame : ReceivedSince(from, P1_STATS)) {
        P1StatisticFix rec;
        if (P1StatisticFix::Read(frame, rec) && rec.flags == code)
            list << rec;
    }
    return list;
}

void TestConferenceModes::Shot(QWidget* widget, const QString& name)
{
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QVERIFY(widget->grab().save(shots + QLatin1Char('/') + name));
}

void TestConferenceModes::HoldToTen(QPushButton* button)
{
    QTest::mousePress(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button->property("clicks").toInt() >= 10, TestSupport::ScaledMs(5000));
    QTest::mouseRelease(button, Qt::LeftButton);
}

// btLockTerminal held with the form's own repeat (200/100 ms): the release after the tenth
// repeat locks, the next hold unlocks; the server sees both in the PING.
void TestConferenceModes::lockHeld()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->resize(1280, 1024);
    m_window->show();
    ui->widgetToolbarRight->show();
    QPushButton* lock = ui->btLockTerminal;
    lock->show();
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    QVERIFY(!p1->terminalLocked);
    // The dialer sits in the "#" sources page: locking hides the sub-windows, not it.
    QStackedWidget* stack = m_window->sourcesStack();
    QVERIFY(stack && stack->count() > 0);
    stack->setCurrentIndex(stack->count() - 1);
    Dialer* dialer = m_window->dialer();
    QVERIFY(dialer && stack->currentWidget()->isAncestorOf(dialer));
    QVERIFY(dialer->isVisible());

    int from = Received();
    QElapsedTimer clock;
    clock.start();
    HoldToTen(lock);
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(p1->terminalLocked);
    QVERIFY(!ui->guiContainer->isEnabled());
    QVERIFY(lock->isEnabled());
    QVERIFY(!ui->btConfCreate->isEnabled());
    QVERIFY(Logged(QStringLiteral("GUI: locking...")) && Logged(QStringLiteral("GUI: locked")));
    QVERIFY(!dialer->isHidden());
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x02, 0x02); }, TestSupport::EventWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 176).isEmpty(), TestSupport::ScaledMs(3000));

    from = Received();
    HoldToTen(lock);
    QVERIFY(!p1->terminalLocked);
    QVERIFY(ui->guiContainer->isEnabled());
    QVERIFY(Logged(QStringLiteral("GUI: unlocked")));
    QVERIFY(dialer->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x02, 0); }, TestSupport::EventWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 177).isEmpty(), TestSupport::ScaledMs(3000));
}

// btConf held switches the conference create mode on; a short press then switches the create
// mode off and on again, as btConfCreate does.
void TestConferenceModes::conferenceButtonCreateMode()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->show();
    ui->widgetToolbarTop->show();
    ui->wToolbars->show();
    ui->wToolbars->setCurrentIndex(0);
    QPushButton* conf = ui->btConf;
    conf->show();
    QVERIFY(conf->isVisible() && conf->isEnabled());
    QVERIFY(!m_window->isConferenceCreateActive());
    int from = Received();
    HoldToTen(conf);
    QVERIFY(m_window->isConferenceActive());
    QVERIFY(m_window->isConferenceCreateActive());
    QVERIFY(m_window->isAddToConferenceMode());
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 176).isEmpty(), TestSupport::ScaledMs(3000));
    for (bool expected : {false, true}) {
        QTest::mousePress(conf, Qt::LeftButton);
        QTest::mouseRelease(conf, Qt::LeftButton);
        QCOMPARE(m_window->isConferenceCreateActive(), expected);
        QCOMPARE(m_window->isAddToConferenceMode(), expected);
    }
    // Held again: everything off.
    from = Received();
    HoldToTen(conf);
    QVERIFY(!m_window->isConferenceActive());
    QVERIFY(!m_window->isConferenceCreateActive());
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 177).isEmpty(), TestSupport::ScaledMs(3000));
}

// btPassiveTerminal held: passive with the radios off; held again: active, and the stored radio
// states come back 1400 ms later.
void TestConferenceModes::passiveHeldAndBack()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    QPushButton* passive = ui->btPassiveTerminal;
    QVERIFY(passive->property("tbvis").toBool());
    m_window->show();
    ui->wToolbars->show();
    ui->wToolbars->setCurrentIndex(0);
    passive->show();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = ChannelOf(cm, QStringLiteral("r1"));
    QVERIFY(radio);
    cm->addSession(901, radio, radio->rxChannelId(0), QStringLiteral("rx"));
    radio->setLogicState(ZURV::LogicS);
    radio->setLogicStateRx(ZURV::LogicM);
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    const int before = p1->passiveStatus;
    QVERIFY(before != 1);

    int from = Received();
    HoldToTen(passive);
    QCOMPARE(int(p1->passiveStatus), 1);
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(),
                        [](const QString& l) { return l.contains(QLatin1String("GUI: reserve status")) && l.endsWith(QLatin1String("-> Passive")); }));
    QCOMPARE(passive->text(), QStringLiteral("ВЕЛК\nРЕЗ"));
    QCOMPARE(radio->logicStateRx(), ZURV::LogicNone);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x20, 0x20); }, TestSupport::EventWaitMs));
    QVERIFY(m_window->screensaver() != nullptr);
    QVERIFY(!Actions(from, 176).isEmpty());

    // Back: forced to Active; the restore starts 1400 ms later.
    m_log.clear();
    from = Received();
    QElapsedTimer clock;
    clock.start();
    HoldToTen(passive);
    QCOMPARE(int(p1->passiveStatus), 0);
    QCOMPARE(passive->text(), QStringLiteral("ВЕЛК\nОСН"));
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x20, 0); }, TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) {
                return l.startsWith(QLatin1String("8:CONFIG: Restoring active Radios BSS"));
            });
        },
        TestSupport::ScaledMs(5000)));
    // From the hold's start: the count takes 550 ms, the restore 1400 ms (coarse timers may run 5 % early).
    QVERIFY2(clock.elapsed() >= 1330, qPrintable(QString::number(clock.elapsed())));
}

// GUI status 4 and 6 from the server: passive on and off, maintenance on (which makes the
// position passive too) and off (which leaves the reserve status alone).
void TestConferenceModes::serverPassiveAndMaintenance()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    QVERIFY(m_peer->Inject(GuiStatus(4, "1")));
    QTRY_COMPARE_WITH_TIMEOUT(int(p1->passiveStatus), 1, TestSupport::ScaledMs(3000));
    QVERIFY(m_peer->Inject(GuiStatus(4, "0")));
    QTRY_COMPARE_WITH_TIMEOUT(int(p1->passiveStatus), 0, TestSupport::ScaledMs(3000));

    int from = Received();
    QVERIFY(m_peer->Inject(GuiStatus(6, "1")));
    QTRY_VERIFY_WITH_TIMEOUT(maintenanceModeOn, TestSupport::ScaledMs(3000));
    QVERIFY(Logged(QStringLiteral("CONFIG: Maintenance mode ON")));
    QCOMPARE(int(p1->passiveStatus), 1);
    {
        std::unique_ptr<QSettings> settings(Settings());
        QVERIFY(settings->value(QStringLiteral("Misc/Maint")).toBool());
    }
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x22, 0x22); }, TestSupport::EventWaitMs));
    // The same status again changes nothing.
    const int lines = m_log.size();
    m_window->setMaintenanceMode(true);
    QCOMPARE(m_log.size(), lines);

    // A new configuration leaves the position in maintenance passive: the reserve manager's
    // choice when the GUI is ready again does not switch it active.
    m_window->P1GuiReloadRequiredEvent();
    QVERIFY(!m_window->isGuiLoading());
    QCOMPARE(int(p1->passiveStatus), 1);

    QVERIFY(m_peer->Inject(GuiStatus(6, "0")));
    QTRY_VERIFY_WITH_TIMEOUT(!maintenanceModeOn, TestSupport::ScaledMs(3000));
    QCOMPARE(int(p1->passiveStatus), 1);
    std::unique_ptr<QSettings> settings(Settings());
    QVERIFY(!settings->value(QStringLiteral("Misc/Maint")).toBool());
}

// A position left in maintenance starts again passive: the stored toolbar is known before the
// stored modes come back, so the passive button is on it when maintenance asks for it (until
// the configuration arrives and the reserve manager decides).
void TestConferenceModes::maintenanceKeptOverRestart()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    QVERIFY(m_peer->Inject(GuiStatus(6, "1")));
    QTRY_VERIFY_WITH_TIMEOUT(maintenanceModeOn, TestSupport::ScaledMs(3000));
    delete m_window;
    m_log.clear();
    QVERIFY(Open());
    // The restored state comes with the first start, 10 ms after the window is made.
    QTRY_VERIFY_WITH_TIMEOUT(maintenanceModeOn, TestSupport::EventWaitMs);
    QCOMPARE(int(m_window->p1Processor()->passiveStatus), 1);
    QVERIFY(Logged(QStringLiteral("GUI: reserve status ActiveNone -> Passive")));
}

// The window's title (also that of its message boxes) is one blank unless "Debug/ShowTitle"
// is set and true.
void TestConferenceModes::titleByDebugSetting_data()
{
    QTest::addColumn<QVariant>("showTitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("not set") << QVariant() << QStringLiteral(" ");
    QTest::newRow("false") << QVariant(false) << QStringLiteral(" ");
    QTest::newRow("true") << QVariant(true) << QStringLiteral("ЗУРВ КОНФ ВЕЛК");
}

void TestConferenceModes::titleByDebugSetting()
{
    QFETCH(QVariant, showTitle);
    QFETCH(QString, title);
    if (showTitle.isValid()) {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/ShowTitle"), showTitle);
    }
    const QString before = applicationTitle;
    applicationTitle = QStringLiteral("ЗУРВ КОНФ ВЕЛК");
    QVERIFY(Open());
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(applicationTitle, title);
    applicationTitle = before;
}

// A message box keeps the screen saver off; with a window time-out a box nobody touched is
// answered with Cancel, one without "lastactiontime" stays.
void TestConferenceModes::saverAndIdleBoxes()
{
    // A window time-out of 10 s from the general section.
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"general", "WndTO=10"}})));
    // A ringing call blocks the saver while it is heard; muted, it does not, and heard again it
    // does, twice.
    {
        generalSettings.SSVROG = true;
        TerminalChannel* call = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
        QVERIFY(call);
        call->setAlerting(true);
        for (int round = 0; round < 2; ++round) {
            call->setMuteIncomingCall(false);
            m_window->userIdle();
            QVERIFY(Logged(QStringLiteral("CONFIG: saver time -> blocked by active calls")));
            QVERIFY(!m_window->screensaver()->isRunning());
            call->setMuteIncomingCall(true);
            m_window->userIdle();
            QTRY_VERIFY(m_window->screensaver()->isRunning());
            m_window->screensaver()->stopSaver(QEvent::MouseButtonPress);
            QVERIFY(!m_window->screensaver()->isRunning());
        }
        call->setMuteIncomingCall(false);
        call->setAlerting(false);
    }
    QMessageBox* box = m_window->showMessage(QStringLiteral("Режим СПЛИТ."), QStringLiteral("test"), false);
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    m_window->userIdle();
    QVERIFY(Logged(QStringLiteral("CONFIG: saver time -> blocked by message box")));
    QVERIFY(!m_window->screensaver()->isRunning());

    QPointer<QMessageBox> untouched = box;
    auto* fresh = new QMessageBox(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("fresh"), QMessageBox::Ok, m_window);
    fresh->setAttribute(Qt::WA_DeleteOnClose);
    fresh->show();
    QPointer<QMessageBox> kept = fresh;
    box->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch() - 10000);
    m_window->idleTimer();
    QTRY_VERIFY_WITH_TIMEOUT(!untouched || !untouched->isVisible(), TestSupport::ScaledMs(2000));
    QVERIFY(kept && kept->isVisible());
    delete fresh;
}

// With "PTTP" on, the PTT panel shows while a sub-window is open and goes with the last one;
// a running screen saver keeps it hidden.
void TestConferenceModes::pttPanelFollowsSubwindows()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    m_window->show();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = ChannelOf(cm, QStringLiteral("r1"));
    QVERIFY(radio);
    cm->addSession(901, radio, radio->rxChannelId(0), QStringLiteral("rx"));
    radio->setLogicState(ZURV::LogicS);
    const bool pttp = generalSettings.PTTP;
    generalSettings.PTTP = true;
    auto* panel = m_window->findChild<PTTPanel*>();
    QVERIFY(panel);
    m_window->updatePttPanel(false);
    QCOMPARE(panel->buttonCount(), 1);
    QVERIFY(!panel->isVisible());

    QWidget* about = m_window->aboutDialog();
    about->show();
    QVERIFY(panel->requested);
    QVERIFY(panel->isVisible());
    about->hide();
    QVERIFY(!panel->requested);
    QVERIFY(!panel->isVisible());

    // The saver starts over an open sub-window: the panel goes; it comes back when the saver stops.
    about->show();
    QVERIFY(panel->isVisible());
    QVERIFY(m_window->screensaver()->startSaver());
    QVERIFY(!panel->isVisible());
    m_window->screensaver()->stopSaver(QEvent::MouseButtonPress);
    QVERIFY(Logged(QStringLiteral("CONFIG: saver stopped by gui event %1").arg(int(QEvent::MouseButtonPress))));
    QVERIFY(panel->isVisible());
    m_window->hideSubwindows();
    QVERIFY(!panel->isVisible() && !panel->requested);
    generalSettings.PTTP = pttp;
}

void TestConferenceModes::volumeSliderStoredOnce_data()
{
    QTest::addColumn<bool>("telephone");
    QTest::addColumn<int>("action");
    QTest::newRow("radio level") << false << 178;
    QTest::newRow("call level") << true << 179;
}

// Five moves within 100 ms: one store of "{MAINVOL}" and one report with one decimal.
void TestConferenceModes::volumeSliderStoredOnce()
{
    QFETCH(bool, telephone);
    QFETCH(int, action);
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    ui->btVolume->setCheckable(true);
    ui->btVolume->setChecked(telephone);
    QTest::qWait(150);
    const int from = Received();
    QElapsedTimer clock;
    clock.start();
    for (int value : {3, 6, 9, 12, -15})
        ui->sliderVolume->setValue(value);
    QVERIFY(QTest::qWaitFor([&] { return !Actions(from, action).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(clock.elapsed() >= 90);
    QTest::qWait(300);
    QCOMPARE(Actions(from, 178).size() + Actions(from, 179).size(), 1);
    QCOMPARE(Actions(from, action).first().called, QByteArray("-1.5"));
    // "{MAINVOL}" holds the radio level as its play value and the call level as its talk value;
    // the other is untouched.
    const ChannelDeviceSettings saved = m_window->channelManager()->readChannelDeviceSettings(QStringLiteral("{MAINVOL}"));
    QCOMPARE(double(telephone ? saved.talkValue : saved.playValue), -1.5);
    QCOMPARE(double(telephone ? saved.playValue : saved.talkValue), 0.0);
    // btVolume names the kind and level (queued); the slider shows them.
    const QString kind = telephone ? QStringLiteral("ГГС") : QStringLiteral("РАДИО");
    const QString other = telephone ? QStringLiteral("РАДИО") : QStringLiteral("ГГС");
    QTRY_COMPARE(ui->btVolume->text(), kind + QStringLiteral("\n-1.5 дБ"));
    QCOMPARE(ui->btVolume->accessibleName(), ui->btVolume->text());
    QCOMPARE(ui->sliderVolume->text(), kind);
    // The other kind keeps its own level, shown with a sign.
    const int stores = Actions(from, 178).size() + Actions(from, 179).size();
    ui->btVolume->setChecked(!telephone);
    QCOMPARE(ui->btVolume->text(), other + QStringLiteral("\n+0.0 дБ"));
    QCOMPARE(ui->sliderVolume->value(), 0);
    QCOMPARE(ui->sliderVolume->text(), other);
    ui->btVolume->setChecked(telephone);
    QCOMPARE(ui->sliderVolume->value(), -15);
    QTest::qWait(200);
    QCOMPARE(Actions(from, 178).size() + Actions(from, 179).size(), stores);

    // Started again, the window mixes and shows the stored levels.
    delete m_window;
    m_window = nullptr;
    QVERIFY(Open());
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ProgramStartMs));
    TerminalChannelManager* cm = m_window->channelManager();
    QTRY_COMPARE_WITH_TIMEOUT(double(telephone ? cm->telephoneVolumeOffset : cm->radioVolumeOffset), -1.5,
                              TestSupport::EventWaitMs);
    QCOMPARE(double(telephone ? cm->radioVolumeOffset : cm->telephoneVolumeOffset), 0.0);
    ui = m_window->conferForm();
    ui->btVolume->setCheckable(true);
    ui->btVolume->setChecked(telephone);
    QTRY_COMPARE(ui->btVolume->text(), kind + QStringLiteral("\n-1.5 дБ"));
    QCOMPARE(ui->sliderVolume->value(), -15);
}

void TestConferenceModes::deviceIndicators_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("small");
    QTest::newRow("duplicates and an empty entry") << QByteArray("3,5,3,,7")
                                                   << QStringList{"Канал 3", "Канал 5", "Канал 7"} << 100 << false;
    QStringList thirteen;
    QByteArray many;
    for (int i = 1; i <= 13; ++i) {
        thirteen << QStringLiteral("Канал %1").arg(i);
        many += (i > 1 ? "," : "") + QByteArray::number(i);
    }
    QTest::newRow("thirteen devices") << many << thirteen << 260 << true;
    QTest::newRow("six devices") << QByteArray("1,2,3,4,5,6") << QStringList(thirteen.mid(0, 6)) << 120 << false;
    QTest::newRow("not a number") << QByteArray("x") << QStringList{"Канал 0"} << 100 << false;
    QTest::newRow("none") << QByteArray() << QStringList() << 100 << false;
}

// "vexachannels": one indicator per device in one row, btVexas as wide as the row, disabled;
// without devices it keeps its icon.
void TestConferenceModes::deviceIndicators()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, tips);
    QFETCH(int, width);
    QFETCH(bool, small);
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", section}})));
    QPushButton* vexas = m_window->conferForm()->btVexas;
    QVERIFY(qobject_cast<QHBoxLayout*>(vexas->layout()));
    QCOMPARE(vexas->layout()->spacing(), 2);
    QCOMPARE(vexas->layout()->contentsMargins(), QMargins(2, 0, 2, 0));
    // The pressed look: the content moves 1 px down right while the key is held, and back.
    vexas->setDown(true);
    emit vexas->pressed();
    QCOMPARE(vexas->layout()->contentsMargins(), QMargins(3, 3, 1, 1));
    vexas->setDown(false);
    emit vexas->pressed();
    QCOMPARE(vexas->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    QStringList got;
    for (int i = 0; i < vexas->layout()->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(vexas->layout()->itemAt(i)->widget());
        QVERIFY(label);
        QVERIFY(label->property("vexa_indicator").toBool());
        QCOMPARE(label->property("vexa_indicator_small").toBool(), small);
        QCOMPARE(label->size(), QSize(18, 18));
        got << label->toolTip();
    }
    got.sort();
    QStringList expected = tips;
    expected.sort();
    QCOMPARE(got, expected);
    QCOMPARE(vexas->width(), width);
    QCOMPARE(vexas->minimumWidth(), width);
    QCOMPARE(vexas->maximumWidth(), width);
    QVERIFY(!vexas->isEnabled());
    QCOMPARE(vexas->icon().isNull(), !tips.isEmpty());
    QCOMPARE(m_window->channelManager()->deviceChannels(false).size(), tips.size());
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Shot(m_window, QStringLiteral("devices-%1.png").arg(tips.size()));
}

// Handsets before headsets before unknown names; equal priorities follow their tool tips as
// written, so a name in lower case goes after the same name capitalised.
void TestConferenceModes::deviceIndicatorOrder()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"vexachannels", "1"}})));
    QPushButton* vexas = m_window->conferForm()->btVexas;
    delete vexas->layout();
    auto* layout = new QHBoxLayout(vexas);
    for (const char* tip : {"Канал 9", "Гарнитура 1", "канал 3", "Канал 10", "Трубка 5", "Канал 2"}) {
        auto* label = new QLabel(vexas);
        label->setToolTip(QString::fromUtf8(tip));
        layout->addWidget(label);
    }
    m_window->sortVexaDeviceIndicators();
    QStringList order;
    for (int i = 0; i < layout->count(); ++i)
        order << layout->itemAt(i)->widget()->toolTip();
    QCOMPARE(order, QStringList({"Трубка 5", "Гарнитура 1", "Канал 10", "Канал 2", "Канал 9", "канал 3"}));
}

void TestConferenceModes::defaultDevices_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("conferencePlay");
    QTest::addColumn<int>("conferenceTalk");
    QTest::addColumn<bool>("split");
    QTest::newRow("none") << QByteArray() << -1 << -1 << false;
    QTest::newRow("two classes") << QByteArray("1,2,3,4") << 3 << 4 << false;
    QTest::newRow("radios in split") << QByteArray("1,2,3,4,x,x,9,10") << 3 << 4 << true;
}

// "defvexachannels": listener and talker per split class; a conference without devices of its
// own takes those of class 1.
void TestConferenceModes::defaultDevices()
{
    QFETCH(QByteArray, section);
    QFETCH(int, conferencePlay);
    QFETCH(int, conferenceTalk);
    QFETCH(bool, split);
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"defvexachannels", section}})));
    QCOMPARE(defaultPlayDeviceIds.value(0, -1), section.isEmpty() ? -1 : 1);
    QCOMPARE(defaultTalkDeviceIds.value(0, -1), section.isEmpty() ? -1 : 2);
    QCOMPARE(defaultPlayDeviceIds.value(2, -1), -1);
    QCOMPARE(defaultPlayDeviceIds.value(17, -1), -1);
    QCOMPARE(m_window->isSplitConfigured(), split);
    const ChannelDeviceSettings conference = m_window->channelManager()->readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
    QCOMPARE(conference.playDeviceId, conferencePlay);
    QCOMPARE(conference.talkDeviceId, conferenceTalk);
    if (section.isEmpty())
        return;
    // A conference's own devices are never replaced by the defaults.
    m_peer->ClearReceived();
    delete m_window;
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"defvexachannels", "1,2,5,6"}})));
    QCOMPARE(defaultPlayDeviceIds.value(1, -1), 5);
    const ChannelDeviceSettings kept = m_window->channelManager()->readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
    QCOMPARE(kept.playDeviceId, conferencePlay);
    QCOMPARE(kept.talkDeviceId, conferenceTalk);
}

// The device timer's first run (100 ms after the configuration) brings every device channel
// up, starts the radio restore, then checks every 5000 ms.
void TestConferenceModes::devicesActivatedByTimer()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "3,5"}})));
    QVERIFY(QTest::qWaitFor([&] {
        return std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith(QLatin1String("8:Activating vexa channel 5 ")); });
    }, TestSupport::EventWaitMs));
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith(QLatin1String("8:Activating vexa channel 3 ")); }));
    const auto activated = [&] {
        QList<quint32> ids;
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SA)) {
            P1ActivateChannel sa;
            if (P1ActivateChannel::Read(frame, sa))
                ids << sa.channel;
        }
        return ids;
    };
    QVERIFY(QTest::qWaitFor([&] { return activated().contains(3) && activated().contains(5); }, TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor([&] {
        return std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith(QLatin1String("8:CONFIG: Restoring active Radios BSS")); });
    }, TestSupport::EventWaitMs));

    // A device that goes while the walk runs (here: as the first one is logged) is skipped, not
    // touched (ASan watches).
    TerminalChannelManager* cm = m_window->channelManager();
    for (TerminalChannel* c : cm->deviceChannels(false))
        c->lastStatus.sigStatus = CS_DESTROYED;
    // The first activation takes the other device away.
    QMetaObject::Connection drop = connect(m_window, &TerminalMain::logWritten, this, [cm](const QString& line) {
        if (!line.startsWith(QLatin1String("Activating vexa channel ")))
            return;
        const uint first = line.section(QLatin1Char(' '), 3, 3).toUInt();
        for (TerminalChannel* c : cm->deviceChannels(false))
            if (c->channelId != first)
                cm->deleteChannel(c);
    });
    m_log.clear();
    const int from = Received();
    m_window->vexaDevicesTimer();
    disconnect(drop);
    const int lines = int(std::count_if(m_log.cbegin(), m_log.cend(),
                                        [](const QString& l) { return l.startsWith(QLatin1String("8:Activating vexa channel ")); }));
    QCOMPARE(lines, 1);
    QTest::qWait(100);
    QCOMPARE(ReceivedSince(from, P1_SA).size(), 1);
}

// Only in the 5000 ms phase: no talking device in session makes the position unattended
// (overlay, PING bit, action 181 "Да" once); a headset coming up ends it (181 "Нет").
void TestConferenceModes::unattendedPosition()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "3"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    // After the first run the timer is in its 5000 ms phase.
    QVERIFY(QTest::qWaitFor([&] {
        return std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.startsWith(QLatin1String("8:Activating vexa channel 3 ")); });
    }, TestSupport::EventWaitMs));
    QVERIFY(!p1->devicesAbsent);
    int from = Received();
    emit cm->vexaChannelInfoChanged();
    QVERIFY(p1->devicesAbsent);
    QVERIFY(m_window->unattendedOverlay()->isVisibleTo(m_window));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Shot(m_window, QStringLiteral("unattended.png"));
    // Still unattended: reported once.
    emit cm->vexaChannelInfoChanged();
    QTRY_COMPARE_WITH_TIMEOUT(Actions(from, 181).size(), 1, TestSupport::ScaledMs(3000));
    QCOMPARE(QString::fromUtf8(Actions(from, 181).first().button), QStringLiteral("Да"));
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x10, 0x10); }, TestSupport::EventWaitMs));

    // The headset is up: attended again.
    TerminalChannel* headset = nullptr;
    for (TerminalChannel* c : cm->deviceChannels(false))
        if (c->channelId == 3)
            headset = c;
    QVERIFY(headset);
    headset->lastStatus.sigStatus = CS_UP;
    headset->lastStatus.called = "Headset_#1";
    headset->lastStatus.caller = "Headset_#1";
    headset->setLogicState(ZURV::LogicS);
    QVERIFY(headset->isTalkerDevice());
    from = Received();
    emit cm->vexaChannelInfoChanged();
    QVERIFY(!p1->devicesAbsent);
    QVERIFY(!m_window->unattendedOverlay()->isVisibleTo(m_window));
    QTRY_COMPARE_WITH_TIMEOUT(Actions(from, 181).size(), 1, TestSupport::ScaledMs(3000));
    QCOMPARE(QString::fromUtf8(Actions(from, 181).first().button), QStringLiteral("Нет"));
}

// The device choice of a toolbar function runs on a temporary channel: when the selector lets
// go of it, everyone listening to that notice still finds it; it goes once the selector returned.
void TestConferenceModes::temporaryChannelOutlivesSelectorNotice()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "3"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    m_window->showDeviceSelectorFor(QStringLiteral("Конф"), QStringLiteral("{CONFERENCE}"), 0, false);
    QPointer<TerminalChannel> temporary = selector->channel();
    QVERIFY(temporary);
    QVERIFY(cm->containsChannel(temporary));
    bool heldDuringNotice = false;
    connect(selector, &cdeviceselector::channelConfigFinished, this, [&](TerminalChannel* done) {
        heldDuringNotice = done == temporary && cm->containsChannel(done) && !done->buttonID().isEmpty();
    });
    selector->setChannel(nullptr);
    QVERIFY(heldDuringNotice);
    QVERIFY(temporary);
    QTRY_VERIFY_WITH_TIMEOUT(!temporary, TestSupport::ScaledMs(2000));
}

// Devices chosen for the conference in the device selector show on btConf at once.
void TestConferenceModes::conferenceDevicesMarkedOnChoice()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "7"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* headset = cm->channelById(7);
    QVERIFY(headset);
    headset->lastStatus.called = "~audio-head~zedi_headset_#1";
    headset->lastStatus.sigStatus = P1Protocol::CS_UP;
    auto* talkMark = m_window->conferForm()->btConf->findChild<QLabel*>(QStringLiteral("t"));
    QVERIFY(talkMark);
    QVERIFY(!talkMark->pixmap() || talkMark->pixmap()->isNull());
    auto* selector = m_window->findChild<cdeviceselector*>();
    m_window->showDeviceSelectorFor(QStringLiteral("Конф"), QStringLiteral("{CONFERENCE}"), 0, false);
    TerminalChannel* temporary = selector->channel();
    QVERIFY(temporary);
    temporary->setVexaTalker(7);
    emit selector->TalkDeviceChanged(temporary, -1);
    QVERIFY(talkMark->pixmap() && !talkMark->pixmap()->isNull());
    // The tools panel as the operator opens it: no about key in the conference window.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseClick(m_window->conferForm()->btTools, Qt::LeftButton);
    QWidget* tools = m_window->conferForm()->widgetTools;
    QTRY_VERIFY(tools->isVisible());
    QVERIFY(!m_window->conferForm()->btAbout->isVisible());
    Shot(tools, QStringLiteral("tools-panel.png"));
}

// Auxiliary devices (kind 123) come after the device channels wherever devices are offered: the
// device selector when it opens and when the device information changes, and the device tester.
void TestConferenceModes::auxDevicesOffered()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "3,5"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* headset = cm->channelById(3);
    TerminalChannel* aux = cm->channelById(5);
    QVERIFY(headset && aux && headset != aux);
    headset->ownCalled = QStringLiteral("Headset_#1");
    headset->lastStatus.called = "Headset_#1";
    aux->ownCalled = QStringLiteral("Headset_#2");
    aux->lastStatus.called = "Headset_#2";
    aux->kind = CT_AUX_DEVICE;
    QCOMPARE(cm->deviceChannels(false), QList<TerminalChannel*>{headset});
    QCOMPARE(cm->extraDeviceChannels(), QList<TerminalChannel*>{aux});

    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    m_window->showDeviceSelector(ChannelOf(cm, QStringLiteral("t1")));
    QVERIFY(selector->isVisible());
    QCOMPARE(selector->talkDeviceList(), (QList<TerminalChannel*>{headset, aux}));
    QCOMPARE(selector->playDeviceList(), (QList<TerminalChannel*>{headset, aux}));

    // A device information change while the selector is open keeps the auxiliary device.
    selector->setVexaChannels({});
    m_window->chanManagerVexaChannelInfoChanged();
    QCOMPARE(selector->talkDeviceList(), (QList<TerminalChannel*>{headset, aux}));

    auto* tester = m_window->findChild<DeviceTester*>();
    QVERIFY(tester);
    tester->show();
    m_window->chanManagerVexaChannelInfoChanged();
    QCOMPARE(tester->deviceList(), (QList<TerminalChannel*>{headset, aux}));
    tester->hide();
    selector->hide();
}

// The device selector's opening and its closing by a second ask are journaled with the channel
// as the button and the device key as the address.
void TestConferenceModes::deviceSelectorReportsChannel()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}, {"vexachannels", "3"}})));
    TerminalChannel* call = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
    QVERIFY(call);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    const QByteArray title = call->title(true, true).toUtf8();
    const QByteArray key = m_window->conferForm()->btVexas->accessibleName().toUtf8();
    QVERIFY(!title.isEmpty() && !key.isEmpty());
    for (const int code : {176, 177}) {
        const int from = Received();
        m_window->showDeviceSelector(call);
        QCOMPARE(selector->isVisible(), code == 176);
        QTRY_COMPARE_WITH_TIMEOUT(Actions(from, code).size(), 1, TestSupport::ScaledMs(3000));
        QCOMPARE(Actions(from, code).first().button, title);
        QCOMPARE(Actions(from, code).first().called, key);
    }
}

// A stereo headset coming up offers split mode (only with split configured and btSplit in use);
// going away ends it.
void TestConferenceModes::stereoHeadsetOffersSplit()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"},
                                                {"vexachannels", "3,7"}, {"defvexachannels", "-1,-1,-1,-1,-1,-1,3"}})));
    QVERIFY(m_window->isSplitConfigured());
    TerminalChannelManager* cm = m_window->channelManager();
    // The two halves of a stereo headset, both up.
    TerminalChannel* headset = cm->channelById(3);
    TerminalChannel* second = cm->channelById(7);
    QVERIFY(headset && second);
    for (auto half : {qMakePair(headset, QByteArray("Headset_#1")), qMakePair(second, QByteArray("Headset_#5"))}) {
        half.first->ownCalled = QString::fromLatin1(half.second);
        half.first->lastStatus.called = half.second;
        half.first->lastStatus.sigStatus = CS_UP;
    }
    QVERIFY(cm->stereoHeadsetSecondChannel());
    QPushButton* split = m_window->conferForm()->btSplit;
    // The reload hides the toolbars; while btSplit is hidden the headset is ignored.
    QVERIFY(!split->isVisible());
    emit cm->vexaStereoHeadsetDied(headset, false);
    QVERIFY(!VisibleQuestion());

    m_window->show();
    for (QWidget* w = split; w && w != m_window; w = w->parentWidget())
        w->show();
    QVERIFY(split->isVisible() && !split->isChecked());
    emit cm->vexaStereoHeadsetDied(headset, false);
    QMessageBox* box = VisibleQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Подключена стереогарнитура"));
    QCOMPARE(box->informativeText(), QStringLiteral("Активировать режим СПЛИТ?"));
    box->button(QMessageBox::Cancel)->click();
    QTRY_VERIFY(!VisibleQuestion());
    QVERIFY(!split->isChecked());

    emit cm->vexaStereoHeadsetDied(headset, false);
    box = VisibleQuestion();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QVERIFY(split->isChecked());
    // Already in split mode: nothing asked.
    QTRY_VERIFY(!VisibleQuestion());
    emit cm->vexaStereoHeadsetDied(headset, false);
    QVERIFY(!VisibleQuestion());
    emit cm->vexaStereoHeadsetDied(headset, true);
    QVERIFY(!split->isChecked());
}

// A language change from the configuration is stored at once and asks for the restart without
// stopping the window (the panel keeps working meanwhile).
void TestConferenceModes::languageSwitchAsks()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}})));
    QSignalSpy restart(m_window.data(), &TerminalMain::restartRequested);
    const int from = Received();
    m_window->switchLanguage(QStringLiteral("en"));
    QMessageBox* box = VisibleQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Для применения новой конфигурации требуется перезапуск интерфейса."));
    QCOMPARE(box->informativeText(), QStringLiteral("Продолжить?"));
    QVERIFY(Logged(QStringLiteral("CONFIG: Reloading language...applying 'en'")));
    {
        std::unique_ptr<QSettings> settings(Settings());
        QCOMPARE(settings->value(QStringLiteral("Misc/Lang")).toString(), QStringLiteral("en"));
    }
    // The window still serves the server while the question waits.
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));

    // Refused: the language waits for the next start.
    box->button(QMessageBox::Cancel)->click();
    QTest::qWait(50);
    QCOMPARE(restart.count(), 0);
    QVERIFY(Actions(from, 176).isEmpty());

    // Accepted: reported, then restarted.
    m_window->switchLanguage(QStringLiteral("de"));
    box = VisibleQuestion();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(restart.count(), 1);
    QTRY_COMPARE(Actions(from, 176).size(), 1);
    QCOMPARE(QString::fromUtf8(Actions(from, 176).first().button), QStringLiteral("Смена языка интерфейса"));
    // The same language again asks nothing.
    m_window->switchLanguage(QStringLiteral("de"));
    QVERIFY(!VisibleQuestion());
}

// The voice selector's level changes: a non-ring signal is only stored; a ring signal made the
// preferred one is heard at once while a call rings with it, unless it is muted.
void TestConferenceModes::acousticSignalChanges()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}})));
    TerminalChannelManager* cm = m_window->channelManager();
    const auto voice = [cm](int id) {
        for (const CAcousticVoice& v : cm->acousticSignalList())
            if (v.eventId == id)
                return v;
        return CAcousticVoice{};
    };
    QCOMPARE(voice(4).eventId, 4);
    QCOMPARE(voice(14).eventId, 14);
    QSignalSpy played(cm, &TerminalChannelManager::acousticSignalRequested);

    CAcousticVoice press = voice(4);
    press.level = -6.0f;
    press.muted = true;
    m_window->OnAcousticLevelChanged(press);
    QCOMPARE(voice(4).level, -6.0f);
    QVERIFY(voice(4).muted);
    QCOMPARE(played.count(), 0);

    TerminalChannel* call = ChannelOf(cm, QStringLiteral("t1"));
    QVERIFY(call);
    call->setAlerting(true);
    QCOMPARE(cm->alertingCallCount(false, true, -1), 1);
    CAcousticVoice ring = voice(14);
    ring.preferred = true;
    ring.muted = false;
    m_window->OnAcousticLevelChanged(ring);
    QCOMPARE(cm->incomingCallEventId(nullptr), 14);
    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().first().toInt(), 14);

    // The incoming-call mute switched on while the call rings only silences the ring: the call
    // keeps its own switch and the stored signal stays unmuted; switched off, the ring replays.
    QPushButton* mute = m_window->conferForm()->btIncomingMute;
    mute->setChecked(true);
    QVERIFY(mute->isChecked());
    QVERIFY(!call->muteIncomingCall());
    QVERIFY(!voice(14).muted);
    played.clear();
    mute->setChecked(false);
    QVERIFY(!voice(14).muted);
    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().first().toInt(), 14);

    played.clear();
    ring.muted = true;
    m_window->OnAcousticLevelChanged(ring);
    QVERIFY(voice(14).muted);
    QCOMPARE(played.count(), 0);
    call->setAlerting(false);
}

// A role switch ends the conferences and rebuilds the sources from the new role's page.
void TestConferenceModes::roleSwitchRebuildsPanel()
{
    const QList<QByteArray> pages = {callButton("a1", "A", 10, 10) + callButton("a2", "A2", 200, 10),
                                     callButton("b1", "B", 10, 10)};
    QVERIFY(StartWithForm(roleForm({"A", "B"}, "B", 0, pages, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(ChannelOf(cm, QStringLiteral("a1")) && !ChannelOf(cm, QStringLiteral("b1")));
    // A call in no conference, up (the position has no operator device here).
    const bool ignoreDevices = terminalSettings.IgnoreHasVexas;
    const auto restore = qScopeGuard([ignoreDevices] { terminalSettings.IgnoreHasVexas = ignoreDevices; });
    terminalSettings.IgnoreHasVexas = true;
    TerminalChannel* call = ChannelOf(cm, QStringLiteral("a2"));
    const int sa = m_peer->ReceivedWithCode(P1Protocol::P1_SA).size();
    QTest::mouseClick(qobject_cast<ZURVButton*>(call->widget), Qt::LeftButton);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1Protocol::P1_SA).size() > sa);
    P1Protocol::P1ActivateChannel activation;
    QVERIFY(AnswerLastActivation(5601, activation));
    QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    ui->btConfCreate->setChecked(true);
    QVERIFY(m_window->addChannelToConference(ChannelOf(cm, QStringLiteral("a1"))));
    ConferenceManager* conferences = ConferenceManager::instance();
    QCOMPARE(conferences->conferences.size(), 1);
    QCOMPARE(ui->tableConfList->rowCount(), 1);

    // Asked first: refused, nothing changes.
    const auto question = VisibleQuestion;
    m_window->roleSelected(QStringLiteral("B"));
    QMessageBox* box = question();
    QVERIFY(box);
    // Two lines: in the marked-up text the line feed is a break.
    QVERIFY(box->text().contains(QStringLiteral("Выбрана роль <b>B</b>.<br>Интерфейс будет перезапущен.")));
    QCOMPARE(box->informativeText(), QStringLiteral("Продолжить?"));
    box->button(QMessageBox::Cancel)->click();
    QVERIFY(ChannelOf(cm, QStringLiteral("a1")));
    {
        std::unique_ptr<QSettings> settings(Settings());
        QVERIFY(!settings->contains(QStringLiteral("Misc/PrevRole")));
    }

    // A headset that is up, announced to nobody yet: the new role's keys learn it.
    TerminalChannel* headset = cm->createDeviceChannel(7, new QLabel(m_window));
    headset->lastStatus.called = "~audio-head~zedi_headset_#1";
    headset->lastStatus.sigStatus = P1Protocol::CS_UP;
    m_window->radioStatesRestored = true;

    // Accepted: the switch runs.
    m_log.clear();
    const int from = Received();
    m_window->roleSelected(QStringLiteral("B"));
    box = question();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QVERIFY(Logged(QStringLiteral("CONFIG: Role changed to 'B'")));
    QVERIFY(Logged(QStringLiteral("CONFIG: Default UI role 'A'")));
    QVERIFY(Logged(QStringLiteral("CONF: init")));
    // The call of the old role's button is ended, not left running out of reach.
    QList<quint32> ended;
    for (const QByteArray& frame : ReceivedSince(from, P1Protocol::P1_SD)) {
        P1Protocol::P1DeactivateChannel sd;
        if (P1Protocol::P1DeactivateChannel::Read(frame, sd))
            ended << sd.session;
    }
    QVERIFY(ended.contains(5601u));
    QVERIFY(conferences->conferences.isEmpty());
    QCOMPARE(conferences->lastId, 0);
    QCOMPARE(ui->tableConfList->rowCount(), 0);
    QCOMPARE(ui->tableConfContents->rowCount(), 0);
    QVERIFY(!ui->btConfCreate->isChecked());
    QVERIFY(!m_window->isConferenceCreateActive());
    QVERIFY(ChannelOf(cm, QStringLiteral("b1")) && !ChannelOf(cm, QStringLiteral("a1")));
    QVERIFY(qobject_cast<ZURVButton*>(ChannelOf(cm, QStringLiteral("b1"))->widget)->vexaChannelsInfo().contains(7));
    // Its radios are to be restored: nothing is saved until then.
    QVERIFY(!m_window->radioStatesRestored);
    QVERIFY(m_window->sourcesStack());
    QVERIFY(!m_window->isGuiLoading());
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("Misc/LastRole")).toString(), QStringLiteral("B"));
    QCOMPARE(settings->value(QStringLiteral("Misc/PrevRole")).toString(), QStringLiteral("A"));
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 176).isEmpty(), TestSupport::ScaledMs(3000));
    QCOMPARE(Actions(from, 176).first().called, QByteArray("B"));

    // The role in use again: nothing.
    m_log.clear();
    m_window->roleSelected(QStringLiteral("B"), true);
    QVERIFY(m_log.isEmpty());
}

// A login stores the operator and marks it present in the PING; asking for a new login
// clears both.
void TestConferenceModes::loginAndLogout()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", toolbar}, {"toolbar0", "btPassiveTerminal,btConf"}})));
    m_window->show();
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    int from = Received();
    m_window->requestOperatorLogin(1);
    QVERIFY(Logged(QStringLiteral("CONFIG: operator requestLogin")));
    {
        std::unique_ptr<QSettings> settings(Settings());
        QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), -1);
    }
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x02, 0x02); }, TestSupport::EventWaitMs));
    // A dialog of its own over the panel, which waits behind it.
    auto* login = m_window->findChild<OperatorLoginDialog*>();
    QVERIFY(login && login->isWindow() && login->isVisible());
    QVERIFY(m_window->sourcesStack());
    Shot(login, QStringLiteral("login-dialog.png"));

    ConferenceManager::instance()->setActiveConference(ConferenceManager::instance()->newConference({}));
    from = Received();
    OperatorInfo oper;
    oper.id = 5;
    oper.name = QStringLiteral("Иванов");
    oper.login = QStringLiteral("ivanov");
    emit login->authSuccess(oper);
    QVERIFY(Logged(QStringLiteral("CONFIG: Operator changed to Иванов/ivanov/5")));
    QVERIFY(ConferenceManager::instance()->conferences.isEmpty());
    QVERIFY(p1->operatorLoggedIn);
    QVERIFY(!login->isVisible());
    QVERIFY(!m_window->isGuiLoading());
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), 5);
    QVERIFY(QTest::qWaitFor([&] { return LastPing(from, 0x02, 0); }, TestSupport::EventWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!Actions(from, 176).isEmpty(), TestSupport::ScaledMs(3000));
    QCOMPARE(QString::fromUtf8(Actions(from, 176).first().called), QStringLiteral("Иванов"));
}

void TestConferenceModes::loginAskedOnEveryReload_data()
{
    QTest::addColumn<QByteArray>("opers");
    QTest::newRow("operators") << QByteArray("1|Operator|op|6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7|1");
    QTest::newRow("no operators") << QByteArray();
}

// With login in use every configuration asks for a login again, even after the last operator
// was valid; without operators login goes off and btLogin leaves the toolbar.
void TestConferenceModes::loginAskedOnEveryReload()
{
    QFETCH(QByteArray, opers);
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Misc/LastOper"), 1);
    }
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", "btLogin=2"}, {"opers", opers}})));
    const auto count = [this](const QString& line) { return int(m_log.count(QStringLiteral("8:") + line)); };
    QCOMPARE(count(QStringLiteral("CONFIG: Last active operator 1 -> %1").arg(opers.isEmpty() ? "invalid!" : "valid")), 1);
    auto* login = m_window->findChild<OperatorLoginDialog*>();
    QVERIFY(login);
    std::unique_ptr<QSettings> settings(Settings());
    if (opers.isEmpty()) {
        QCOMPARE(count(QStringLiteral("CONFIG: operator requestLogin")), 0);
        QCOMPARE(count(QStringLiteral("CONFIG: operator auth support OFF")), 1);
        QVERIFY(!m_window->conferForm()->btLogin->property("tbvis").toBool());
        QVERIFY(!login->isVisible());
        return;
    }
    QCOMPARE(count(QStringLiteral("CONFIG: operator requestLogin")), 1);
    QCOMPARE(count(QStringLiteral("CONFIG: operator auth support ON")), 1);
    QVERIFY(login->isVisible());
    QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), -1);
    OperatorInfo oper;
    oper.id = 1;
    oper.name = QStringLiteral("Operator");
    oper.login = QStringLiteral("op");
    emit login->authSuccess(oper);
    settings->sync();
    QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), 1);

    // The link comes back with the configuration: a valid last operator is asked again.
    m_peer->DropClients();
    QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("CONFIG: operator requestLogin")) == 2; }, TestSupport::ProgramStartMs));
    QCOMPARE(count(QStringLiteral("CONFIG: Last active operator 1 -> valid")), 2);
    QVERIFY(login->isVisible());
    settings->sync();
    QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), -1);
}

ZEDI_TEST_MAIN(TestConferenceModes)
#include "tst_conferencemodes.moc"
