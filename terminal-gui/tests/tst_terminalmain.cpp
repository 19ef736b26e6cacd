// The main window against the scripted P1 peer: first start, status events, network and
// power indicators, the configuration update with its bounded wait, and the link loss.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include "gui/flowlayout.h"
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include "testsupport/testmain.h"
#include <QDirIterator>
#include <memory>
#include <unistd.h>

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/freeports.h"
#include "testsupport/udploglistener.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/otheraccount.h"
#include "testsupport/xvfbrun.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "devices/devicetester.h"
#include "dialer/callhistorystore.h"
#include "dialer/dialer.h"
#include "conference/conferenceroom.h"
#include <QMenu>
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "core/generalsettings.h"
#include "manager/operativesetup.h"
#include "operators/operatorlogindialog.h"
#include "operators/reservemanager.h"
#include "operators/roleselector.h"
#include <QScopeGuard>
#include <QListWidget>
#include "radio/radiofreq.h"
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QSpacerItem>
#include <QLayout>
#include <QTabWidget>
#include <QUiLoader>
#include "core/agentdirectory.h"
#include "core/resourcedirectory.h"
#include "saoalarmlist.h"
#include "operators/operatormanager.h"
#include "p1settle.h"
#include "panelforms.h"
#include "windowtestfolder.h"
#include "widgets/textslider.h"
#include "widgets/loadingoverlay.h"
#include "gui/screensaverex.h"
#include "zurvbutton.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiostation.h"
#include "zurvradiobuttonbss.h"
#include "BSS/source/bssprocessor.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"
#include "xml/panelform.h"

using namespace P1Protocol;

namespace {

template <typename Record>
QByteArray Bytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QByteArray GuiStatus(quint8 kind, const QByteArray& text, const QByteArray& text2 = QByteArray())
{
    P1MSGGuiStatusIndicator rec;
    rec.head.cid = 77;
    rec.kind = kind;
    rec.text = text;
    rec.text2 = text2;
    return Bytes(rec);
}

QByteArray Network(const QByteArray& name, const QByteArray& mac, quint8 flags)
{
    P1MSGNetworkStatus rec;
    rec.head.cid = 78;
    rec.name = name;
    rec.hwAddress = mac;
    rec.flags = flags;
    return Bytes(rec);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Setup(quint8 type, quint8 status)
{
    return P1Records::setupNotice(type, status);
}

int PingFlags(const QByteArray& frame)
{
    return quint8(frame.at(P1HeaderSize + 2));
}

} // namespace

class TestTerminalMain : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartWritesDefaultsAndShowsLoading();
    void guiStatus_data();
    void guiStatus();
    void storedMaintenanceStartsPassive();
    void languageCode_data();
    void languageCode();
    void closeOnKindOne();
    void closeBeforeInitializationStaysClosed();
    void udpLogCarriesStartLine();
    void networkIndicators();
    void auxPower_data();
    void auxPower();
    void configUpdateWaitIsBounded();
    void updateWithoutAFormIsBounded();
    void updateEndsWithItsForm_data();
    void updateEndsWithItsForm();
    void formChecksAndTheLoader_data();
    void formChecksAndTheLoader();
    void manualUpdateWaitsForOperator();
    void lockDisablesToolbarButLockButton();
    void linkLossResetsAndRedials();
    void pingTimeoutSetting_data();
    void pingTimeoutSetting();
    void deviceOrder_data();
    void builtProgramAgainstPeer();
    void deviceOrder();
    void reserveManagerSignals();
    void referTargetReachesPing();
    void referCancelSignalsOnlyForManager();
    void dtmfPadStaysInPanel();
    void indicatorsAndScreens();
    void pttPanelAlongBottom();
    void screensaverWaitsForSessions();
    void radioFrequencyRequest();
    void incomingCallEndedAndRemoteQueues();
    void missedAndRejectedMarks_data();
    void missedAndRejectedMarks();
    void dialerThroughIndirectChannel();
    void gatewayStateInBothDialers();
    void incomingAlarmOnLargeButton();
    void outgoingAlarmButtonEnds();
    void alarmMicrophoneIsTheRecordersOwn();
    void builtProgramSetupsAndKindOne();
    void builtProgramRestart_data();
    void builtProgramRestart();
    void builtProgramAndServerWhileAnotherAccountHoldsThePort();
    void builtProgramAgainstRealServer();
    void builtProgramForwardingAcrossRestart_data();
    void builtProgramForwardingAcrossRestart();

    void panelReload_data();
    void panelReload();
    void serverRoleChange();
    void editorExportedPanel();
    void sectionTagInPhoneBookKeepsLogin();
    void loginThroughDialogKeys();
    void reserveGroupThroughPeer();
    void toolButtonReports_data();
    void toolButtonReports();
    void lockHeldForTenRepeats();
    void radioToTelHoldAndShortPresses();
    void vexasHeldOpensPositionSetup();
    void deviceFunctionsRefused();
    void alarmButtonCallsBack();
    void toolDeviceSelection_data();
    void toolDeviceSelection();
    void vexasReset_data();
    void vexasReset();
    void volumeButtonTarget_data();
    void volumeButtonTarget();
    void realServerInstalledPanel();
    void toolbarSections_data();
    void toolbarSections();
    void sectionReloaders();
    void themeAndLogReloads_data();
    void themeAndLogReloads();
    void radioGroupsNumbered();
    void generalSettingsReachWindow();
    void xmlPageChangeConnectedOnce();
    void roleSelectorAsksOnce_data();
    void roleSelectorAsksOnce();
    void roleSwitchKeepsSavedRadioStates();
    void panelSwitchEndsSessions_data();
    void panelSwitchEndsSessions();
    void vexasKeyShowsDevicesAndSelection();
    void signalSelectorTextsWhole_data();
    void signalSelectorTextsWhole();
    void radioStatesRestoredInPhases();
    void generatorStatesKept();
    void passivePositionSkipsRadioRestore();
    void radioBssSwitchesGroup();
    void radioParametersFromBssKey();
    void deviceMarksAndIndicatorOrder();
    void liftedHandsetEndsTelephoneDeviceChoice();
    void deviceIndicator_data();
    void deviceIndicator();
    void deviceSelectorReachesDialer();
    void eventPlayersAfterReload();
    void documentationRecordersAfterReload_data();
    void documentationRecordersAfterReload();
    void toolbarDeviceMarks();
    void toolbarMarksFollowDevices();
    void deviceFunctionsFollowDeviceSignalling();
    void indirectCallerNameRestsAfterPress();
    void functionCodesFromDialer();
    void powerSwitchRadiosActivated();
    void referGroupWithDestinationIsDone();
    void refusedChoicesSignalWrongAction();
    void closingTellsServerOperatorLeft();
private:
    // Serves the form and waits until the reload sent its last system message.
    bool StartWithForm(const QByteArray& served);
    QStringList PanelButtonIds() const;
    // A main window connected to the peer; PINGs flowing.
    bool Start();
    // The last PING the peer got after index from.
    QByteArray PingAfter(int from);
    // Shows the window with the second toolbar page and the key on it, repeating fast when held.
    bool ShowHoldKey(QPushButton* key);
    QSettings* Settings();
    // The built program copied with the widget plug-ins into the scratch folder, started as
    // user "op" on the given platform ("offscreen" or "xcb" with a display).
    bool Launch(QProcess& gui, const QString& platform, const QString& display = QString(),
                const QStringList& arguments = QStringList());

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<TerminalMain> m_window;
    QStringList m_log;
};

void TestTerminalMain::init()
{
    QVERIFY(PrepareWindowTest(m_dir, m_peer));
    m_log.clear();
}

void TestTerminalMain::cleanup()
{
    // The window goes first: taking the sheet away from a live window restyles every widget.
    delete m_window;
    qApp->setStyleSheet(QString());
    m_peer.reset();
    m_dir.reset();
}

QSettings* TestTerminalMain::Settings()
{
    auto* settings = new QSettings(settingsFilePath, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

bool TestTerminalMain::Start()
{
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    return m_peer->WaitFor(P1_PING, TestSupport::EventWaitMs) >= 0;
}

bool TestTerminalMain::ShowHoldKey(QPushButton* key)
{
    m_window->resize(1280, 1024);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    m_window->form()->wToolbars->setCurrentIndex(1);
    key->show();
    key->setAutoRepeatDelay(20);
    key->setAutoRepeatInterval(10);
    return key->isVisible();
}

QByteArray TestTerminalMain::PingAfter(int from)
{
    const QList<QByteArray> pings = m_peer->ReceivedWithCode(P1_PING);
    return pings.size() > from ? pings.last() : QByteArray();
}

void TestTerminalMain::firstStartWritesDefaultsAndShowsLoading()
{
    QVERIFY(Start());
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("MAIN/LogLevel")).toInt(), 8);
    QCOMPARE(settings->value(QStringLiteral("MAIN/LogAddress")).toString(), QStringLiteral("0.0.0.0:0"));
    QCOMPARE(m_window->logHost(), QHostAddress(QStringLiteral("0.0.0.0")));
    QCOMPARE(m_window->logPort(), quint16(0));
    // "Debug/ShowTitle" is on by default, and the channel manager's start leaves the title alone.
    QVERIFY(terminalSettings.ShowTitle);
    QCOMPARE(m_window->windowTitle(), applicationTitle);
    QVERIFY(m_window->isGuiLoading());
    QVERIFY(!m_window->loadingOverlay()->isHidden());
    QVERIFY(PingFlags(m_peer->ReceivedWithCode(P1_PING).last()) & 0x04);
    // The sub-windows are the tool windows, hidden, in their fixed order.
    QCOMPARE(m_window->subwindows().size(), 14);
    QCOMPARE(m_window->subwindows().first()->objectName(), QStringLiteral("shortDoc"));
    for (QWidget* window : m_window->subwindows())
        QVERIFY2(window->isHidden(), qPrintable(window->objectName()));

    // A look at the window in its loading state, for the developer.
    m_window->resize(1280, 1024);
    m_window->show();
    m_window->setGuiLoading(true);
    QTest::qWait(50);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-loading.png")));
    }
    // The locked position with the toolbar page that holds the lock button.
    m_window->setGuiLoading(false);
    m_window->form()->wToolbars->setCurrentIndex(1);
    m_window->setTerminalLock(true);
    QTest::qWait(50);
    if (!shots.isEmpty())
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-locked.png")));
}

void TestTerminalMain::guiStatus_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("maint");
    QTest::addColumn<int>("passive");
    QTest::newRow("maintenance on") << GuiStatus(6, "1") << true << 1;
    QTest::newRow("maintenance other text") << GuiStatus(6, "yes") << false << 2;
    QTest::newRow("reserve passive") << GuiStatus(4, "1") << false << 1;
    QTest::newRow("reserve active") << GuiStatus(4, "0") << false << 0;
    QTest::newRow("unknown kind ignored") << GuiStatus(9, "1") << false << 2;
}

void TestTerminalMain::guiStatus()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, maint);
    QFETCH(int, passive);
    QVERIFY(Start());
    // Unforced reserve changes apply only while the passive button is on the toolbar.
    m_window->form()->btPassiveTerminal->setProperty("tbvis", true);
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    p1->operatorLoggedIn = true;
    int pings = m_peer->ReceivedWithCode(P1_PING).size();
    m_window->setTerminalLock(false);
    QVERIFY(QTest::qWaitFor([&] { return !PingAfter(pings).isEmpty() && (PingFlags(PingAfter(pings)) & 0x03) == 0x01; },
                            TestSupport::EventWaitMs));
    pings = m_peer->ReceivedWithCode(P1_PING).size();
    QVERIFY(m_peer->Inject(frame));
    QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("< P1GuiStatus")).size() == 1; }, TestSupport::EventWaitMs));
    if (maint) {
        QVERIFY(QTest::qWaitFor([&] { return maintenanceModeOn; }, TestSupport::EventWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return !PingAfter(pings).isEmpty() && (PingFlags(PingAfter(pings)) & 0x03) == 0x03; },
                                TestSupport::EventWaitMs));
        std::unique_ptr<QSettings> settings(Settings());
        QVERIFY(settings->value(QStringLiteral("Misc/Maint")).toBool());
        QCOMPARE(p1->passiveStatus, passive);
        // Off again: bit 1 clears and the setting follows.
        const int before = m_peer->ReceivedWithCode(P1_PING).size();
        QVERIFY(m_peer->Inject(GuiStatus(6, "0")));
        QVERIFY(QTest::qWaitFor([&] { return !maintenanceModeOn; }, TestSupport::EventWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return !PingAfter(before).isEmpty() && (PingFlags(PingAfter(before)) & 0x03) == 0x01; },
                                TestSupport::EventWaitMs));
        settings->sync();
        QVERIFY(!settings->value(QStringLiteral("Misc/Maint")).toBool());
    } else {
        QTest::qWait(100);
        QVERIFY(!maintenanceModeOn);
        QCOMPARE(p1->passiveStatus, passive);
    }
}

void TestTerminalMain::storedMaintenanceStartsPassive()
{
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Misc/Maint"), true);
    }
    // The configuration kept from the last run puts the passive-terminal key on the toolbar.
    QFile stored(uiConfigFilePath);
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.write(PanelForms::plainForm(QByteArray(), {{"toolbar0", "btPassiveTerminal,btHold"}}));
    stored.close();
    QVERIFY(Start());
    // Maintenance restored at start makes the position passive, as switching it on does.
    QVERIFY(maintenanceModeOn);
    QVERIFY(QTest::qWaitFor([&] { return m_window->p1Processor()->passiveStatus == 1; }, TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return (PingFlags(m_peer->ReceivedWithCode(P1_PING).last()) & 0x02) != 0; },
                            TestSupport::EventWaitMs));
}

void TestTerminalMain::languageCode_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("en") << QByteArray("en") << true;
    QTest::newRow("pt_BR") << QByteArray("pt_BR") << true;
    QTest::newRow("path") << QByteArray("../x") << false;
    QTest::newRow("capitals") << QByteArray("EN") << false;
    QTest::newRow("long") << QByteArray("english") << false;
    QTest::newRow("current") << QByteArray("ru") << false;
}

void TestTerminalMain::languageCode()
{
    QFETCH(QByteArray, lang);
    QFETCH(bool, accepted);
    QVERIFY(Start());
    QSignalSpy restart(m_window.data(), &TerminalMain::restartRequested);
    m_peer->ClearReceived();
    QVERIFY(m_peer->Inject(GuiStatus(5, lang)));
    if (accepted) {
        QVERIFY(restart.wait(TestSupport::EventWaitMs));
        QVERIFY(m_peer->WaitFor(P1_STATS, TestSupport::EventWaitMs) >= 0);
        P1StatisticFix stats;
        QVERIFY(P1StatisticFix::Read(m_peer->ReceivedWithCode(P1_STATS).last(), stats));
        QCOMPARE(stats.flags, quint8(176));
        QCOMPARE(QString::fromUtf8(stats.button), QStringLiteral("Смена языка интерфейса"));
    } else {
        QTest::qWait(200);
        QCOMPARE(restart.count(), 0);
        QVERIFY(m_peer->ReceivedWithCode(P1_STATS).isEmpty());
    }
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("Misc/Lang"), QStringLiteral("ru")).toString(),
             accepted ? QString::fromUtf8(lang) : QStringLiteral("ru"));
}

void TestTerminalMain::closeOnKindOne()
{
    QVERIFY(Start());
    m_window->show();
    QVERIFY(m_peer->Inject(GuiStatus(1, "")));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isVisible(); }, TestSupport::EventWaitMs));
    QVERIFY(!m_window->logWindow());
}

void TestTerminalMain::closeBeforeInitializationStaysClosed()
{
    m_window = new TerminalMain;
    m_window->show();
    m_window->close();
    QTest::qWait(100);
    QVERIFY(!m_window->isVisible());
}

void TestTerminalMain::udpLogCarriesStartLine()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()));
    }
    m_window = new TerminalMain;
    QCOMPARE(m_window->logPort(), receiver.localPort());
    QByteArray all;
    QVERIFY(QTest::qWaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray datagram(int(receiver.pendingDatagramSize()), 0);
            receiver.readDatagram(datagram.data(), datagram.size());
            all += datagram + '\n';
        }
        return all.contains("SYSTEM STARTED [");
    }, TestSupport::EventWaitMs));
    QVERIFY2(all.contains("] APP MODE"), all.constData());
}

void TestTerminalMain::networkIndicators()
{
    // Styled from the start as the program is, for the picture.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start());
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QToolButton* button = m_window->form()->btNetworkStatus;
    auto indicators = [&] {
        QStringList states;
        for (QLabel* label : button->findChildren<QLabel*>())
            if (label->property("net_indicator").toBool())
                states << label->property("net_status").toString();
        return states;
    };
    QVERIFY(m_peer->Inject(Network("eth0", "aa:bb", 3)));
    QVERIFY(QTest::qWaitFor([&] { return indicators() == QStringList{"on"}; }, TestSupport::EventWaitMs));
    QVERIFY(m_peer->Inject(Network("eth1", "cc:dd", 1)));
    QVERIFY(QTest::qWaitFor([&] { return indicators() == QStringList({"on", "off"}); }, TestSupport::EventWaitMs));
    // Both lie whole and side by side inside the button.
    QTRY_COMPARE(button->width(), 60);
    QRect previous;
    for (QLabel* label : button->findChildren<QLabel*>()) {
        QTRY_VERIFY(label->isVisible());
        QVERIFY2(button->rect().contains(label->geometry()), qPrintable(QStringLiteral("%1,%2").arg(label->x()).arg(label->y())));
        QVERIFY(!label->geometry().intersects(previous));
        previous = label->geometry();
    }
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QWidget* bar = button->parentWidget();
        QVERIFY(bar->grab().scaled(bar->size() * 3).save(shots + QStringLiteral("/terminalmain-two-networks.png")));
    }
    QVERIFY(m_peer->Inject(Network("eth0", "ee:ff", 0)));
    QVERIFY(QTest::qWaitFor([&] { return indicators() == QStringList({"off", "off"}); }, TestSupport::EventWaitMs));
    QCOMPARE(button->actions().size(), 2);
    QCOMPARE(button->actions().first()->text(), QStringLiteral("eth0 (ee:ff)"));
    QCOMPARE(button->actions().first()->data().toString(), QStringLiteral("i0"));
    // An empty record clears everything.
    QVERIFY(m_peer->Inject(Network("", "", 0)));
    QVERIFY(QTest::qWaitFor([&] { return button->actions().isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(indicators().isEmpty());
    QVERIFY(m_window->networkList().isEmpty());
    // So does one whose texts are only their terminating zeros.
    QVERIFY(m_peer->Inject(Network(QByteArray("eth0\0", 5), QByteArray("aa:bb\0", 6), 3)));
    QVERIFY(QTest::qWaitFor([&] { return indicators() == QStringList{"on"}; }, TestSupport::EventWaitMs));
    QVERIFY(m_peer->Inject(Network(QByteArray(1, '\0'), QByteArray(1, '\0'), 0)));
    QVERIFY(QTest::qWaitFor([&] { return button->actions().isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(indicators().isEmpty());
    QVERIFY(m_window->networkList().isEmpty());
}

void TestTerminalMain::auxPower_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    for (int mode : {0, 1, 2, 3, 4, 7, 255})
        QTest::addRow("mode %d", mode) << mode << (mode >= 1 && mode <= 3);
}

void TestTerminalMain::auxPower()
{
    QFETCH(int, mode);
    QFETCH(bool, shown);
    m_window = new TerminalMain;
    QLabel* label = m_window->form()->lPowerStatus;
    QVERIFY(label->isHidden());
    // The control board's report reaches the window through the channel manager.
    emit m_window->channelManager()->auxPowerStatusChanged(P1Mode(mode));
    QCOMPARE(!label->isHidden(), shown);
    if (shown)
        QVERIFY(label->pixmap() && !label->pixmap()->isNull());
}

void TestTerminalMain::configUpdateWaitIsBounded()
{
    QVERIFY(Start());
    m_window->deviceShutdownLimitMs = 600;
    // A headset channel that never goes down.
    TerminalChannelManager* manager = m_window->channelManager();
    auto* stuck = new TerminalChannel(nullptr, 5, CT_VEXA, manager, 0);
    stuck->setLogicState(ZURV::LogicS);
    manager->channels.insert(5, stuck);
    manager->sessionChannels.insert(42, stuck);
    m_peer->ClearReceived();
    QElapsedTimer clock;
    clock.start();
    for (quint8 type : {0, 1, 2})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("8:CONFIG: Checking for all vexa channels down...")); }, TestSupport::EventWaitMs));
    QVERIFY(m_window->isGuiLoading());
    QVERIFY(m_window->p1Processor()->terminalLocked);
    // The acknowledgement of the voices comes only after the bounded wait.
    QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs) >= 0);
    QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_peer->ReceivedWithCode(P1_SETUP_APPLY).first().mid(P1HeaderSize), QByteArray::fromHex("02"));
    QStringList levelZero;
    for (const QString& line : qAsConst(m_log))
        if (line.startsWith(QStringLiteral("0:CONFIG: vexa channels still up")))
            levelZero << line;
    QCOMPARE(levelZero.size(), 1);
    QVERIFY2(levelZero.first().endsWith(QStringLiteral(": 5 ")), qPrintable(levelZero.first()));
    QVERIFY(!m_window->shutdownTimer()->isActive());
    // The server reports each type done; the GUI acknowledges the rest and asks for the form.
    // Counted from here: the form request of the start may come after the log was cleared.
    const int done = m_peer->Received().size();
    for (quint8 type : {2, 0, 1})
        QVERIFY(m_peer->Inject(Setup(type, 0)));
    QVERIFY(m_peer->WaitFor(P1_UI_SETUP, TestSupport::EventWaitMs, done) >= 0);
    QCOMPARE(m_peer->ReceivedWithCode(P1_SETUP_APPLY).size(), 3);
}

// An update the server never completes (its setups applied, no form coming) does not keep the
// position locked: past its limit it ends as a failed one, logged at level 0, the kept form is
// reloaded and the position unlocked; a second update after it runs and is bounded again.
void TestTerminalMain::updateWithoutAFormIsBounded()
{
    QVERIFY(Start());
    m_window->updateLimitMs = 1500;
    for (int round = 0; round < 2; ++round) {
        m_log.clear();
        for (quint8 type : {0, 1, 2})
            QVERIFY(m_peer->Inject(Setup(type, 1)));
        QVERIFY(QTest::qWaitFor([&] { return m_window->p1Processor()->terminalLocked; }, TestSupport::EventWaitMs));
        QVERIFY(m_window->updateLimitTimer()->isActive());
        QVERIFY(m_window->isGuiLoading());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QTest::qWaitFor([&] { return !m_window->p1Processor()->terminalLocked; }, TestSupport::EventWaitMs));
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m_window->isGuiLoading());
        QVERIFY(!m_window->p1Processor()->reloadPending);
        QVERIFY(m_window->form()->btConfigUpdate->isHidden());
        QCOMPARE(m_log.filter(QStringLiteral("0:CONFIG: Configuration update failed (no step of the update within "
                                             "1500 ms), reloading the configuration kept"))
                     .size(),
                 1);
        QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Configuration updated. Setting GUI ready.")));
        // The server forgets what it announced: the next update starts from nothing pending.
        for (quint8 type : {2, 0, 1})
            QVERIFY(m_peer->Inject(Setup(type, 2)));
        QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("Setup changed, type=1, status=2")).size() == 1; },
                                TestSupport::EventWaitMs));
    }
}

void TestTerminalMain::updateEndsWithItsForm_data()
{
    QTest::addColumn<QString>("serving");
    QTest::newRow("a form that keeps coming slowly") << QStringLiteral("slowly");
    QTest::newRow("a form that stops after its first frame") << QStringLiteral("stopping");
    QTest::newRow("the server answering the request with an error") << QStringLiteral("refusing");
    QTest::newRow("a form the loader cannot read") << QStringLiteral("unreadable");
}

// The update waits for its form as long as frames keep coming, each within the update's limit,
// however long the whole takes: the form is stored and shown once. A transfer that stops ends
// the update at its limit, and what comes of it later is passed over: the panel kept is not
// reloaded under the operator's calls. A server that answers the request with an error (no
// file, too many downloads) ends the update at once, not at the limit.
void TestTerminalMain::updateEndsWithItsForm()
{
    QFETCH(QString, serving);
    const QByteArray first = PanelForms::plainForm(PanelForms::callButton("c1", "Old", 10, 10));
    QVERIFY(StartWithForm(first));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading() && !m_window->p1Processor()->terminalLocked; },
                            TestSupport::EventWaitMs));
    if (serving != QLatin1String("refusing"))
        m_window->updateLimitMs = TestSupport::ScaledMs(1500);
    const int limit = m_window->updateLimitMs;
    // Four frames of the server's size; or a form that passes the server's check, with an element
    // the form loader does not know.
    const QByteArray next = serving == QLatin1String("unreadable")
        ? PanelForms::plainForm(PanelForms::callButton("c2", "New", 10, 10) + "<bogus/>")
        : PanelForms::plainForm(PanelForms::callButton("c2", "New", 10, 10),
                                {qMakePair(QByteArray("pb"), QByteArray(3 * P1ScriptedPeer::ChunkSize, 'p'))});
    m_peer->SetForm(QByteArray());
    m_log.clear();
    const int from = m_peer->Received().size();
    QVERIFY(m_peer->Inject(Setup(SETUP_UI_FORM, 1)));
    QVERIFY(m_peer->Inject(Setup(SETUP_CHANNELS, 1)));
    QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs, from) >= 0);
    QVERIFY(m_window->p1Processor()->terminalLocked);
    const int applied = m_peer->Received().size();
    QVERIFY(m_peer->Inject(Setup(SETUP_CHANNELS, 0)));
    QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs, applied) >= 0);
    const int asked = m_peer->Received().size();
    QVERIFY(m_peer->Inject(Setup(SETUP_UI_FORM, 0)));
    const int request = m_peer->WaitFor(P1_UI_SETUP, TestSupport::EventWaitMs, asked);
    QVERIFY(request >= 0);
    const quint32 cid = readUInt32LE(m_peer->Received().at(request), 2);
    const quint32 total = quint32(next.size());
    const quint32 count = (total + P1ScriptedPeer::ChunkSize - 1) / P1ScriptedPeer::ChunkSize;
    QCOMPARE(count, serving == QLatin1String("unreadable") ? 1u : 4u);
    const auto frame = [&](quint32 n) {
        return P1Records::formChunk(cid, n + 1, count, total,
                                    n < count ? next.mid(int(n) * P1ScriptedPeer::ChunkSize, P1ScriptedPeer::ChunkSize)
                                              : QByteArray());
    };
    const QString failed = QStringLiteral("0:CONFIG: Configuration update failed (");
    const QString ready = QStringLiteral("8:CONFIG: Configuration updated. Setting GUI ready.");
    const auto unlocked = [&] { return !m_window->isGuiLoading() && !m_window->p1Processor()->terminalLocked; };
    QElapsedTimer clock;
    clock.start();

    if (serving == QLatin1String("slowly")) {
        for (quint32 n = 0; n <= count; ++n) {
            QTest::qWait(limit * 6 / 10);
            QVERIFY(m_peer->Inject(frame(n)));
        }
        QVERIFY2(QTest::qWaitFor([&] { return m_log.contains(ready); }, TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
        QVERIFY2(clock.elapsed() > 2 * limit, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(m_log.filter(failed).isEmpty(), qPrintable(m_log.filter(failed).join('\n')));
        QCOMPARE(ReadAll(uiConfigFilePath), next);
        QVERIFY(unlocked());
        return;
    }
    if (serving == QLatin1String("unreadable")) {
        QVERIFY(m_peer->Inject(frame(0)));
        QVERIFY(m_peer->Inject(frame(1)));
    } else if (serving == QLatin1String("refusing")) {
        P1Result answer;
        answer.head.cid = cid;
        answer.result = P1R_USER_INTERFACE_NOT_ACCESSIBLE;
        answer.text = "File not found";
        QVERIFY(m_peer->Inject(P1Records::bytes(answer)));
    } else {
        QVERIFY(m_peer->Inject(frame(0)));
    }
    QVERIFY2(QTest::qWaitFor([&] { return m_log.contains(ready) && unlocked(); }, limit + TestSupport::EventWaitMs),
             qPrintable(m_log.join('\n')));
    const QStringList failures = m_log.filter(failed);
    QCOMPARE(failures.size(), 1);
    if (serving == QLatin1String("refusing")) {
        QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(failures.first().contains(QStringLiteral("the server sends no configuration (1: File not found)")),
                 qPrintable(failures.first()));
    } else if (serving == QLatin1String("unreadable")) {
        QVERIFY2(failures.first().contains(QStringLiteral("holds a form the form loader builds no panel from (")) &&
                     failures.first().contains(QStringLiteral("Unexpected element bogus")),
                 qPrintable(failures.first()));
    } else {
        // A coarse timer fires up to 5 % early.
        QVERIFY2(clock.elapsed() >= limit * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(failures.first().contains(QStringLiteral("no step of the update within")), qPrintable(failures.first()));
        // The rest of the transfer arrives late: passed over, the panel kept stays.
        for (quint32 n = 1; n <= count; ++n)
            QVERIFY(m_peer->Inject(frame(n)));
        QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("ignored, expected 0")).size() == int(count); },
                                TestSupport::EventWaitMs));
    }
    QCOMPARE(m_log.filter(ready).size(), 1);
    QCOMPARE(ReadAll(uiConfigFilePath), first);
    QCOMPARE(PanelButtonIds(), QStringList{QStringLiteral("c1")});
    QVERIFY(!m_window->p1Processor()->reloadPending);
    QVERIFY(unlocked());
}

void TestTerminalMain::formChecksAndTheLoader_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<bool>("serverTakes"); // the check the server and the GUI share
    QTest::addColumn<bool>("loaderBuilds");
    const QByteArray button = PanelForms::callButton("c1", "Key", 10, 10);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("a panel") << PanelForms::plainForm(button) << true << true;
    QTest::newRow("sections holding -- after the form")
        << PanelForms::plainForm(button) + "\n<!--\n<pb>a -- b</pb>\n-->\n" << true << true;
    QTest::newRow("a namespace prefix")
        << head + "<x:ui xmlns:x=\"u\" version=\"4.0\"><x:widget class=\"QWidget\" name=\"w\"/></x:ui>" << true << true;
    QTest::newRow("cut short") << head + "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"w\">" << false << false;
    QTest::newRow("no widget") << head + "<ui version=\"4.0\"><class>Panel</class></ui>" << false << false;
    // The loader's grammar, which the server cannot judge (it has no loader): the GUI does.
    QTest::newRow("an element the loader does not know") << PanelForms::plainForm(button + "<bogus/>") << true << false;
    QTest::newRow("an element of ui the loader does not know")
        << head + "<ui version=\"4.0\"><html/><widget class=\"QWidget\" name=\"w\"/></ui>" << true << false;
    QTest::newRow("an attribute the loader does not know")
        << head + "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"w\" junk=\"1\"/></ui>" << true << false;
    QTest::newRow("a class the loader cannot create")
        << head + "<ui version=\"4.0\"><widget class=\"NoSuchClass\" name=\"w\"/></ui>" << true << false;
    QTest::newRow("a property value of no type")
        << PanelForms::plainForm(button + "<property name=\"x\"><bogus>1</bogus></property>") << true << false;
}

// The server takes a form its GUI would store by the check they share; the GUI stores only what
// its form loader builds a panel from: never a form that leaves the position with an empty
// panel, which then stays, as the old one does, for the update to end as a failed one.
void TestTerminalMain::formChecksAndTheLoader()
{
    QFETCH(QByteArray, form);
    QFETCH(bool, serverTakes);
    QFETCH(bool, loaderBuilds);
    QVERIFY(Start());
    QBuffer buffer(&form);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> built(m_window->formLoader()->load(&buffer, nullptr));
    QCOMPARE(bool(built), loaderBuilds);
    QCOMPARE(PanelForm::Unpack(form, nullptr, nullptr) == PanelForm::Check::Ok, serverTakes);
    const QString refusal = m_window->p1Processor()->formRefusal(form);
    QCOMPARE(serverTakes && refusal.isEmpty(), serverTakes && loaderBuilds);
}

void TestTerminalMain::manualUpdateWaitsForOperator()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Start());
    m_window->setManualUpdateMode(true);
    m_peer->ClearReceived();
    for (quint8 type : {0, 1, 2})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    QPushButton* update = m_window->form()->btConfigUpdate;
    QVERIFY(QTest::qWaitFor([&] { return !update->isHidden(); }, TestSupport::EventWaitMs));
    QVERIFY(m_window->configFlashTimer()->isActive());
    // The button flashes: its state turns over and back, however late the ticks come.
    const bool before = update->property("alarmOn").toBool();
    QVERIFY(QTest::qWaitFor([&] { return update->property("alarmOn").toBool() != before; }, TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return update->property("alarmOn").toBool() == before; }, TestSupport::EventWaitMs));
    QVERIFY(!m_window->shutdownTimer()->isActive());
    QVERIFY(m_peer->ReceivedWithCode(P1_SETUP_APPLY).isEmpty());

    // The key carries no picture (its flashing tells that an update waits); the operator gets a
    // question that stands out from the panel.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(update->icon().isNull());
    QCOMPARE(update->iconSize(), QSize(64, 64));
    QTest::mouseClick(update, Qt::LeftButton);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = m_window->findChild<QMessageBox*>()) && box->isVisible(), TestSupport::EventWaitMs);
    QCOMPARE(box->text(), QStringLiteral("Обновление конфигурации."));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QImage question = box->grab().toImage();
    QImage screen = m_window->grab().toImage();
    const QPoint at = box->mapToGlobal(QPoint(0, 0)) - m_window->mapToGlobal(QPoint(0, 0));
    const QRgb panel = screen.pixel(at - QPoint(4, 4));
    const QRgb edge = question.pixel(0, question.height() / 2);
    const QRgb inside = question.pixel(4, question.height() / 2);
    QVERIFY2(edge != inside && inside != panel,
             qPrintable(QStringLiteral("%1 %2 %3").arg(edge, 0, 16).arg(inside, 0, 16).arg(panel, 0, 16)));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        {
            QPainter painter(&screen);
            painter.drawImage(at, question);
        }
        QVERIFY(screen.save(shots + QStringLiteral("/terminalmain-config-update-question.png")));
    }
    // Cancelled, the update goes on waiting.
    const QPointer<QMessageBox> asked = box;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Отмена"))
            QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!asked, TestSupport::EventWaitMs);
    QVERIFY(!update->isHidden());
    QVERIFY(m_peer->ReceivedWithCode(P1_SETUP_APPLY).isEmpty());
    // Kind 3 from the control position starts the waiting update; without device channels the
    // acknowledgement follows at the first check.
    QVERIFY(m_peer->Inject(GuiStatus(3, "")));
    QVERIFY(QTest::qWaitFor([&] { return update->isHidden(); }, TestSupport::EventWaitMs));
    QVERIFY(!m_window->configFlashTimer()->isActive());
    QVERIFY(!m_window->forcedUpdate());
    QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs) >= 0);
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: All vexa channels down. Proceeding with configuration update...")));
}

void TestTerminalMain::lockDisablesToolbarButLockButton()
{
    m_window = new TerminalMain;
    Ui_TerminalMain* ui = m_window->form();
    m_window->setTerminalLock(true);
    // The icon of each state is there (a missing resource gives no picture).
    QVERIFY(!ui->btLockTerminal->icon().pixmap(48).isNull());
    QVERIFY(!ui->guiContainer->isEnabled());
    QVERIFY(ui->btLockTerminal->isEnabled());
    QVERIFY(!ui->btVolume->isEnabled());
    int enabled = 0;
    for (QPushButton* button : ui->wToolbars->findChildren<QPushButton*>())
        enabled += button->isEnabled() && button != ui->btLockTerminal ? 1 : 0;
    QCOMPARE(enabled, 0);
    m_window->setTerminalLock(false);
    QVERIFY(!ui->btLockTerminal->icon().pixmap(48).isNull());
    QVERIFY(ui->guiContainer->isEnabled());
    QVERIFY(ui->btVolume->isEnabled());
}

void TestTerminalMain::deviceOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    QTest::newRow("speaker before handset") << "Speaker 2" << "Handset 1" << true;
    QTest::newRow("handset after speaker") << "Handset 1" << "Speaker 2" << false;
    QTest::newRow("longest text decides") << "Headset 1" << "Headset speaker 1" << true;
    QTest::newRow("same priority by name") << "Headset B" << "Headset a" << true;
    QTest::newRow("case-sensitive") << "Headset a" << "Headset B" << false;
    QTest::newRow("unknown last") << "zzz" << "Line 1" << false;
    QTest::newRow("equal") << "Line 1" << "Line 1" << false;
}

void TestTerminalMain::deviceOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    TerminalChannel a(nullptr, 1, CT_VEXA, nullptr, 0);
    TerminalChannel b(nullptr, 2, CT_VEXA, nullptr, 0);
    a.lastStatus.called = left.toUtf8();
    b.lastStatus.called = right.toUtf8();
    QCOMPARE(deviceChannelLessThan(&a, &b), less);
    QVERIFY(!deviceChannelLessThan(&a, nullptr));
    QVERIFY(!deviceChannelLessThan(nullptr, &b));
}

void TestTerminalMain::builtProgramAgainstPeer()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QProcess gui;
    QVERIFY(Launch(gui, QStringLiteral("offscreen")));
    const QString program = gui.program();
    const QProcessEnvironment env = gui.processEnvironment();
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    QVERIFY(PingFlags(m_peer->ReceivedWithCode(P1_PING).first()) & 0x04);
    {
        std::unique_ptr<QSettings> settings(Settings());
        QCOMPARE(settings->value(QStringLiteral("MAIN/LogLevel")).toInt(), 8);
        QCOMPARE(settings->value(QStringLiteral("MAIN/LogAddress")).toString(), QStringLiteral("0.0.0.0:0"));
    }
    // Maintenance on: both PING bits and the setting.
    const int pings = m_peer->ReceivedWithCode(P1_PING).size();
    QVERIFY(m_peer->Inject(GuiStatus(6, "1")));
    QVERIFY(QTest::qWaitFor([&] { return !PingAfter(pings).isEmpty() && (PingFlags(PingAfter(pings)) & 0x03) == 0x03; },
                            TestSupport::EventWaitMs));
    QVERIFY(QTest::qWaitFor([&] {
        std::unique_ptr<QSettings> settings(Settings());
        return settings->value(QStringLiteral("Misc/Maint")).toBool();
    }, TestSupport::EventWaitMs));
    // A second start with "--closeall" ends it.
    QProcess closer;
    closer.setProcessEnvironment(env);
    closer.start(program, {QStringLiteral("--closeall")});
    QVERIFY(QTest::qWaitFor([&] { return closer.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(gui.exitCode(), 0);
    const QByteArray output = gui.readAllStandardOutput() + gui.readAllStandardError();
    QVERIFY2(output.contains("SYSTEM STARTED [") && output.contains("] APP MODE"), output.left(2000).constData());
#endif
}

void TestTerminalMain::reserveManagerSignals()
{
    m_window = new TerminalMain;
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    emit reserveManager->selfStatusChanged(1, 2, true);
    QVERIFY(m_log.contains(QStringLiteral("8:ReserveMan: status ActiveNone -> Passive FORCED")));
    QCOMPARE(p1->passiveStatus, 1);
    // An unknown status has no name and is still passed on.
    emit reserveManager->selfStatusChanged(7, 1, false);
    QVERIFY(m_log.contains(QStringLiteral("8:ReserveMan: status Passive ->  ")));
    emit reserveManager->managerLogMsg(QStringLiteral("peer 10.0.0.2 lost"));
    QVERIFY(m_log.contains(QStringLiteral("8:ReserveMan: peer 10.0.0.2 lost")));
    // A group of two makes the position start as ActiveNone; no group changes nothing.
    p1->passiveStatus = 1;
    emit reserveManager->managerInitialized();
    QCOMPARE(p1->passiveStatus, 1);
    reserveManager->prio = 2;
    reserveManager->setReserveInfo(4, QStringLiteral("1|h|a,1|h|b"));
    QVERIFY(m_log.contains(QStringLiteral("8:ReserveMan: group 4, prio 2")));
    QCOMPARE(p1->passiveStatus, 2);
}

void TestTerminalMain::referTargetReachesPing()
{
    QVERIFY(Start());
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    // The toolbar set-up gives the refer button its address label.
    auto* label = ui->btRefer->findChild<QLabel*>(QStringLiteral("indReferAddr"));
    QVERIFY(label);
    cm->referName = QStringLiteral("r17");
    cm->referAddress = QStringLiteral("sip:2001@10.0.0.9");
    const int pings = m_peer->ReceivedWithCode(P1_PING).size();
    emit cm->referChannelChanged(QStringLiteral("SIP:2001@10.0.0.9"));
    QVERIFY(ui->btRefer->isChecked());
    QCOMPARE(label->text(), QStringLiteral("2001@10.0.0.9"));
    QVERIFY(label->property("hasText").toBool());
    QVERIFY(QTest::qWaitFor([&] { return PingAfter(pings).contains("r17|sip:2001@10.0.0.9"); }, TestSupport::EventWaitMs));
    QCOMPARE(m_window->screensaver()->forwardTarget, QStringLiteral("2001@10.0.0.9"));
    // Forwarding off: the next PING carries no refer data.
    cm->referAddress.clear();
    const int later = m_peer->ReceivedWithCode(P1_PING).size();
    emit cm->referChannelChanged(QString());
    QVERIFY(!ui->btRefer->isChecked());
    QVERIFY(!label->property("hasText").toBool());
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_PING).size() > later; }, TestSupport::EventWaitMs));
    // A PING already on its way may still carry it: the last one, sent after this, does not.
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    QVERIFY(!PingAfter(later).contains("r17"));
    QVERIFY(m_window->screensaver()->forwardTarget.isEmpty());

    // A refer group being chosen on the panel (the group key held) gives way to the refer state
    // the control position sets: the mode buttons are usable again.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    ui->wToolbars->setCurrentIndex(0);
    QPushButton* group = ui->btReferGroup;
    group->show();
    group->setAutoRepeatDelay(20);
    group->setAutoRepeatInterval(10);
    // The group's function is journaled as it switches on (176) and off (177), and only then: a
    // forwarding order that finds no group being chosen is no operator's action.
    const QString groupAction = ui->btRefer->accessibleName();
    const auto journaled = [&](int code) {
        int n = 0;
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_STATS)) {
            P1StatisticFix fix;
            if (P1StatisticFix::Read(frame, fix) && fix.flags == code && QString::fromUtf8(fix.button) == groupAction)
                ++n;
        }
        return n;
    };
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    m_peer->ClearReceived();
    QTest::mousePress(group, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(group->property("isActive").toBool(), TestSupport::ScaledMs(3000));
    QTest::mouseRelease(group, Qt::LeftButton);
    QVERIFY(!ui->btRefer->isEnabled());
    QVERIFY(m_peer->Inject(GuiStatus(2, "", "r18|sip:2002@10.0.0.9")));
    QTRY_VERIFY_WITH_TIMEOUT(ui->btRefer->isChecked(), TestSupport::EventWaitMs);
    QVERIFY(ui->btRefer->isEnabled());
    QVERIFY(!group->property("isActive").toBool());
    QCOMPARE(cm->referAddress, QStringLiteral("sip:2002@10.0.0.9"));
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    QCOMPARE(journaled(176), 1);
    QCOMPARE(journaled(177), 1);
    for (const QByteArray& order : {QByteArray("r19|sip:2003@10.0.0.9"), QByteArray()}) {
        QVERIFY(m_peer->Inject(GuiStatus(2, "", order)));
        QTRY_COMPARE_WITH_TIMEOUT(ui->btRefer->isChecked(), !order.isEmpty(), TestSupport::EventWaitMs);
        QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
        QCOMPARE(journaled(177), 1);
    }
    QCOMPARE(journaled(176), 1);
}

void TestTerminalMain::referCancelSignalsOnlyForManager()
{
    m_window = new TerminalMain;
    TerminalChannelManager* cm = m_window->channelManager();
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    m_window->chanManagerReferCancelRequired();
    QCOMPARE(sounds.size(), 0);
    emit cm->referCancelRequired();
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(sounds.at(0).at(0).toInt(), 4);
    QVERIFY(!m_window->form()->btRefer->isChecked());
}

void TestTerminalMain::dtmfPadStaysInPanel()
{
    m_window = new TerminalMain;
    m_window->setGeometry(0, 0, 1024, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* pad = m_window->findChild<DialerDTMF*>();
    QVERIFY(pad);
    pad->resize(300, 200);
    // No channel: the screen's centre, held inside the panel area.
    m_window->chanManagerChannelNeedDialer(nullptr);
    QVERIFY(pad->isVisible());
    QWidget* panel = m_window->form()->guiContainer;
    const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    QVERIFY2(area.contains(QRect(pad->pos(), pad->size())),
             qPrintable(QStringLiteral("%1,%2 in %3,%4 %5x%6").arg(pad->x()).arg(pad->y())
                            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    QCOMPARE(pad->channel(), static_cast<TerminalChannel*>(nullptr));
}

void TestTerminalMain::indicatorsAndScreens()
{
    // A screen number past the last screen leaves the window where it is.
    const int screens = QGuiApplication::screens().size();
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/ScreenNum"), screens);
    }
    m_window = new TerminalMain;
    QCOMPARE(m_window->screenNumber(), screens);
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    Ui_TerminalMain* ui = m_window->form();
    m_window->logScreens();
    QVERIFY(m_log.contains(QStringLiteral("8:Number of screens: %1").arg(QGuiApplication::screens().size())));
    QVERIFY(m_log.filter(QStringLiteral("8:  Geometry: ")).size() == QGuiApplication::screens().size());
    // Device indicators go with their layout.
    auto* layout = new QHBoxLayout(ui->btVexas);
    QPointer<QLabel> mark = new QLabel(QStringLiteral("1"));
    layout->addWidget(mark);
    m_window->clearVexaDeviceIndicators();
    QVERIFY(!ui->btVexas->layout());
    QVERIFY(mark.isNull());
    QVERIFY(!m_window->shutdownTimer()->isActive());
    // Short documentation: the button shows the channel up, the say-again is available with it.
    emit m_window->channelManager()->shortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus(2));
    QVERIFY(ui->btShortDoc->property("isActive").toBool());
    QVERIFY(ui->btSayAgain->property("isAvail").toBool());
    emit m_window->channelManager()->shortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus(1));
    QVERIFY(!ui->btShortDoc->property("isActive").toBool());
    QVERIFY(!ui->btSayAgain->property("isAvail").toBool());
    // Full screen all the same, with the button checked. (The offscreen screen is smaller than
    // the window's minimum size, so the state itself is not looked at here; the Xvfb run shows it.)
    m_window->setFullscreenDelayed();
    QVERIFY(ui->btFullscreen->isChecked());
    QVERIFY(m_window->isVisible());
}

void TestTerminalMain::pttPanelAlongBottom()
{
    m_window = new TerminalMain;
    m_window->setGeometry(0, 0, 1024, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* panel = m_window->findChild<PTTPanel*>();
    QVERIFY(panel);
    const QRect before = panel->geometry();
    generalSettings.PTTP = false;
    m_window->updatePttPanel(true);
    QCOMPARE(panel->geometry(), before);
    generalSettings.PTTP = true;
    m_window->updatePttPanel(true);
    generalSettings.PTTP = false;
    QWidget* container = m_window->form()->guiContainer;
    const QRect area(container->mapToGlobal(QPoint(0, 0)), container->size());
    QCOMPARE(panel->geometry(), QRect(QPoint(area.left() + 1, area.bottom() - 74), QPoint(area.right() - 1, area.bottom() - 1)));
}

void TestTerminalMain::screensaverWaitsForSessions()
{
    m_window = new TerminalMain;
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    m_window->resize(1024, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    generalSettings.SSVROG = true;
    // An incoming session in progress keeps the saver away.
    TerminalChannelManager* manager = m_window->channelManager();
    auto* session = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
    session->isSessionChannel = true;
    session->setLogicState(ZURV::LogicS);
    manager->channels.insert(900, session);
    m_window->userIdle();
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: saver time -> blocked by active calls")));
    QVERIFY(!m_window->screensaver()->isRunning());
    // Idle again: the saver starts.
    session->setLogicState(ZURV::LogicNone);
    m_log.clear();
    m_window->userIdle();
    QVERIFY(!m_log.contains(QStringLiteral("8:CONFIG: saver time -> blocked by active calls")));
    QVERIFY(m_window->screensaver()->isRunning());
    m_window->screensaver()->stopSaver(QEvent::MouseButtonPress);
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: saver stopped by gui event %1").arg(int(QEvent::MouseButtonPress))));
    // A call event of the channel manager ends a running saver too.
    m_window->userIdle();
    QVERIFY(m_window->screensaver()->isRunning());
    emit manager->cancelScreensaver();
    QVERIFY(!m_window->screensaver()->isRunning());
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: saver stopped by channel event")));
}

void TestTerminalMain::radioFrequencyRequest()
{
    QVERIFY(Start());
    auto* dialog = m_window->findChild<radioFreq*>();
    QVERIFY(dialog);
    const int before = m_peer->ReceivedWithCode(P1_SP).size();
    emit dialog->setFrequency(P1SessionID(31), P1RadioChanID(2), P1Frequency(118.25f));
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SP).size() > before; }, TestSupport::EventWaitMs));
    P1ControlChannel rec;
    QVERIFY(P1ControlChannel::Read(m_peer->ReceivedWithCode(P1_SP).last(), rec));
    QCOMPARE(rec.session, P1SessionID(31));
    QCOMPARE(int(rec.param), int(SP_RADIO_MODIFY));
    QCOMPARE(rec.radioChan, P1RadioChanID(2));
    QCOMPARE(rec.radioFreq, 118.25f);
}

void TestTerminalMain::incomingCallEndedAndRemoteQueues()
{
    m_window = new TerminalMain;
    TerminalChannelManager* manager = m_window->channelManager();
    // The indirect-call button of an ended call goes with its channel; a panel channel only
    // stops ringing.
    QPointer<QWidget> button = new QWidget;
    QPointer<TerminalChannel> dynamic = new TerminalChannel(button, 0, CT_SIP, manager, 0);
    dynamic->setProperty("dynamicChannel", true);
    manager->channels.insert(901, dynamic);
    QPointer<TerminalChannel> panel = new TerminalChannel(nullptr, 902, CT_SIP, manager, 0);
    manager->channels.insert(902, panel);
    panel->setAlerting(true);
    emit manager->incomingCallEnded(dynamic);
    emit manager->incomingCallEnded(panel);
    emit manager->incomingCallEnded(nullptr);
    QTRY_VERIFY(dynamic.isNull() && button.isNull());
    QVERIFY(!panel.isNull());
    QVERIFY(!panel->alerting());

    // Other positions' queues light the intercept button when it is on the toolbar.
    Ui_TerminalMain* ui = m_window->form();
    auto* list = m_window->findChild<interceptList*>();
    QVERIFY(list);
    // Off the toolbar whether or not the delayed start-up has placed the default toolbars yet.
    ui->btIntercept->setProperty("tbvis", false);
    manager->remoteQueues.insert(QStringLiteral("10.0.0.7"), {QStringLiteral("x")});
    emit manager->incomingQueueChangedRemote(QStringLiteral("10.0.0.7"));
    QVERIFY(!ui->btIntercept->property("isActive").toBool());
    QCOMPARE(list->refreshCount(), 0);
    ui->btIntercept->setProperty("tbvis", true);
    emit manager->incomingQueueChangedRemote(QStringLiteral("10.0.0.7"));
    QVERIFY(ui->btIntercept->property("isActive").toBool());
    QCOMPARE(list->refreshCount(), 1);
    manager->remoteQueues.clear();
    emit manager->incomingQueueChangedRemote(QStringLiteral("10.0.0.7"));
    QVERIFY(!ui->btIntercept->property("isActive").toBool());
}

void TestTerminalMain::missedAndRejectedMarks_data()
{
    QTest::addColumn<quint8>("mode"); // 0x21: a simplex call
    QTest::addColumn<QList<int>>("states"); // passed through before idle
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("indications"); // "d" missed duplex, "s" missed simplex, "r" rejected
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("result"); // 2 and 9 are both "Rejected": the mark tells them apart
    QTest::addColumn<bool>("missed");
    QTest::addColumn<bool>("rejected");
    const QList<int> ringing{ZURV::LogicWSA};
    const QList<int> refused{ZURV::LogicIN};
    QTest::newRow("missed") << quint8(0) << ringing << 0 << "dsr" << 0 << "Missed" << true << false;
    QTest::newRow("missed, time-out") << quint8(0) << ringing << 0 << "dsr" << 50 << "Missed" << true << false;
    QTest::newRow("missed, duplex mark off") << quint8(0) << ringing << 0 << "sr" << 0 << "Missed" << false << false;
    QTest::newRow("simplex missed, simplex mark") << quint8(0x21) << ringing << 0 << "s" << 0 << "Missed" << true
                                                  << false;
    QTest::newRow("taken elsewhere") << quint8(0) << ringing << 26 << "dsr" << 0 << "Missed" << false << false;
    QTest::newRow("refused") << quint8(0) << refused << 21 << "dsr" << 0 << "Rejected" << false << true;
    QTest::newRow("refused, time-out") << quint8(0) << refused << 21 << "r" << 50 << "Rejected" << false << true;
    QTest::newRow("refused, mark off") << quint8(0) << refused << 21 << "ds" << 0 << "Rejected" << false << false;
    QTest::newRow("cleared") << quint8(0) << refused << 16 << "dsr" << 0 << "Rejected" << false << false;
    QTest::newRow("answered") << quint8(0) << QList<int>{ZURV::LogicWSA, ZURV::LogicS} << 16 << "dsr" << 0 << "Answered"
                              << false << false;
}

// The end of an incoming call without a button of its own marks the indirect-call key missed or
// rejected as the settings ask; a positive time-out takes the mark away again.
void TestTerminalMain::missedAndRejectedMarks()
{
    QFETCH(quint8, mode);
    QFETCH(QList<int>, states);
    QFETCH(int, cause);
    QFETCH(QString, indications);
    QFETCH(int, timeout);
    QFETCH(QString, result);
    QFETCH(bool, missed);
    QFETCH(bool, rejected);
    const GeneralSettings saved = generalSettings;
    const auto restore = qScopeGuard([saved] { generalSettings = saved; });
    generalSettings.MissedDuplexIndication = indications.contains(QLatin1Char('d'));
    generalSettings.MissedSimplexIndication = indications.contains(QLatin1Char('s'));
    generalSettings.RejInd = indications.contains(QLatin1Char('r'));
    generalSettings.MissedIndicationTimeout = timeout;
    generalSettings.RejIndTO = timeout;
    QVERIFY(Start());
    TerminalChannelManager* manager = m_window->channelManager();
    QPushButton* key = m_window->form()->btIndirect;
    // Twice: a second call ends alike while the first one's mark is still shown (or gone).
    for (quint32 session : {4401u, 4402u}) {
        auto* call = new TerminalChannel(nullptr, 0, CT_SIP, manager, int(session));
        call->isSessionChannel = true;
        call->indirect = true;
        call->lastStatus.mode = mode;
        call->lastStatus.caller = "sip:2345@10.0.0.20";
        call->lastStatus.called = "sip:9000@10.0.0.2";
        call->lastStatus.cause = quint8(cause);
        manager->channels.insert(int(session), call);
        ZURV::ButtonLogicState previous = ZURV::LogicNone;
        for (int state : states) {
            emit manager->channelLogicStateChanged(call, ZURV::ButtonLogicState(state), previous);
            previous = ZURV::ButtonLogicState(state);
        }
        m_log.clear();
        emit manager->channelLogicStateChanged(call, ZURV::LogicNone, previous);
        QVERIFY2(m_log.contains(QStringLiteral("8:Incoming call result: ") + result), qPrintable(m_log.join(QLatin1Char('\n'))));
        QCOMPARE(key->property("missedcalls").toBool(), missed);
        QCOMPARE(key->property("rejectedcalls").toBool(), rejected);
        if (timeout > 0) {
            QTRY_VERIFY(!key->property("missedcalls").toBool());
            QTRY_VERIFY(!key->property("rejectedcalls").toBool());
        }
    }
}

void TestTerminalMain::incomingAlarmOnLargeButton()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    m_window = new TerminalMain;
    TerminalChannelManager* manager = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    auto incoming = [manager](int key, const QString& caller) {
        auto* channel = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
        channel->isSessionChannel = true;
        channel->alarmCall = true;
        channel->lastStatus.caller = caller.toUtf8();
        manager->channels.insert(key, channel);
        return channel;
    };
    // The alarm number rides in the caller's user part; no alarm of that number is configured,
    // so the name line is blank.
    TerminalChannel* first = incoming(951, QStringLiteral("sip:ALARM12_2001@10.0.0.5"));
    emit manager->incomingAlarmCall(first, QStringLiteral("  Tower  "));
    QCOMPARE(ui->btAlarmIn->property("alarmId").toInt(), 12);
    QCOMPARE(first->ownAlarmId, 12);
    QCOMPARE(ui->btAlarmIn->property("alarmAddr").toString(), QStringLiteral("sip:ALARM12_2001@10.0.0.5"));
    QVERIFY2(ui->btAlarmIn->text().startsWith(QStringLiteral("ТРЕВОГА!\n  \nTower")), qPrintable(ui->btAlarmIn->text()));
    QVERIFY(!ui->btAlarmInLarge->text().contains(QLatin1Char('\n')));
    QVERIFY(!ui->btAlarmInLarge->isHidden());
    QVERIFY(ui->btAlarmIn->isHidden());
    QVERIFY(!ui->btToolbarSwitcher->isEnabled());
    QCOMPARE(ui->wToolbars->currentIndex(), 2);
    QTRY_VERIFY(ui->btAlarmInLarge->property("alarmOn").toBool());
    // The flash is seen: the button's face changes colour with the alert timer.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const auto face = [&](bool on) {
        QImage image;
        if (QTest::qWaitFor([&] { return ui->btAlarmInLarge->property("alarmOn").toBool() == on; }, TestSupport::EventWaitMs))
            image = ui->btAlarmInLarge->grab().toImage();
        return image.isNull() ? QRgb(0) : image.pixel(6, image.height() / 2);
    };
    const QRgb lit = face(true);
    const QRgb dark = face(false);
    QVERIFY2(lit != 0 && dark != 0 && lit != dark, qPrintable(QStringLiteral("%1 %2").arg(lit, 0, 16).arg(dark, 0, 16)));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty() && face(true) == lit) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-alarm-flash.png")));
    }
    // The end of another call leaves the shown alarm; its own end takes it off the button.
    emit manager->incomingAlarmCallEnded(nullptr);
    QVERIFY(ui->btAlarmIn->property("alarmChanIn").isValid());
    emit manager->incomingAlarmCallEnded(first);
    QVERIFY(!ui->btAlarmIn->property("alarmChanIn").isValid());
    // Without the alarm word the number is -1.
    TerminalChannel* second = incoming(952, QStringLiteral("sip:2002@10.0.0.6"));
    emit manager->incomingAlarmCall(second, QStringLiteral("Apron"));
    QCOMPARE(ui->btAlarmIn->property("alarmId").toInt(), -1);
}

void TestTerminalMain::outgoingAlarmButtonEnds()
{
    m_window = new TerminalMain;
    TerminalChannelManager* manager = m_window->channelManager();
    QSignalSpy sounds(manager, &TerminalChannelManager::acousticSignalRequested);
    auto* widget = new ZURVButton(m_window->form()->guiContainer);
    widget->setAlarmMode(ZURVButton::AlarmModeTdo);
    widget->setAlarmId(7);
    auto* button = new TerminalChannel(widget, 960, CT_SIP, manager, 0);
    manager->channels.insert(960, button);
    auto* call = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
    manager->channels.insert(961, call);
    manager->setAlarmCallChannels(button, {call});
    // The recorder of a microphone alarm is ready: the starting button runs.
    button->setLogicState(ZURV::ButtonLogicState(5));
    auto* recorder = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
    recorder->ownAlarmId = 7;
    emit manager->outgoingAlarmRecorderReady(recorder);
    QCOMPARE(int(button->logicState()), 6);
    // A call still ringing keeps the button running after the repeats.
    call->setLogicState(ZURV::ButtonLogicState(2));
    emit manager->outgoingAlarmRepeatsCompleted(7);
    QTest::qWait(20);
    QCOMPARE(int(button->logicState()), 6);
    auto buzzers = [&sounds] {
        int count = 0;
        for (const QList<QVariant>& sound : qAsConst(sounds))
            count += sound.at(0).toInt() == 3 ? 1 : 0;
        return count;
    };
    QCOMPARE(buzzers(), 0);
    // All calls done: the button goes back and the finish buzzer sounds.
    call->setLogicState(ZURV::LogicNone);
    emit manager->outgoingAlarmRepeatsCompleted(7);
    QTRY_COMPARE(int(button->logicState()), 0);
    QCOMPARE(buzzers(), 1);
    delete recorder;
}

// The microphone taken out of a spoken alarm's recorder at the button's release is the one the
// recorder was given (the talker of the third default pair), not the desk's of the first.
void TestTerminalMain::alarmMicrophoneIsTheRecordersOwn()
{
    m_window = new TerminalMain;
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* desk = manager->createDeviceChannel(3, new QLabel(m_window));
    TerminalChannel* mic = manager->createDeviceChannel(9, new QLabel(m_window));
    desk->lastStatus.sigStatus = CS_UP;
    mic->lastStatus.sigStatus = CS_UP;
    const QVector<int> saved = defaultTalkDeviceIds;
    defaultTalkDeviceIds = QVector<int>(32, -1);
    defaultTalkDeviceIds[0] = 3;
    defaultTalkDeviceIds[2] = 9;
    QCOMPARE(manager->alarmMicrophone(), mic);
    QCOMPARE(m_window->alarmRecorderMicrophone(), mic);
    defaultTalkDeviceIds = saved;
}

bool TestTerminalMain::Launch(QProcess& gui, const QString& platform, const QString& display,
                              const QStringList& arguments)
{
#ifndef TERMINAL_GUI_PATH
    Q_UNUSED(gui) Q_UNUSED(platform) Q_UNUSED(display) Q_UNUSED(arguments)
    return false;
#else
    return StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), m_dir->path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                           platform, display, arguments);
#endif
}

void TestTerminalMain::builtProgramSetupsAndKindOne()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    UdpLogListener log;
    QVERIFY(log.Start());
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/LogAddress"), log.Address());
    }
    QProcess gui;
    QVERIFY(Launch(gui, QStringLiteral("offscreen")));
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    // A new setup of every type: acknowledged, then the panel form asked for.
    for (quint8 type : {0, 1, 2})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    // Each applied type reported done brings the acknowledgement of the next: voices, channels,
    // panel form; the last one is followed by the download request.
    int applied = 0;
    const int received = m_peer->Received().size();
    for (quint8 type : {2, 0, 1}) {
        QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, 10000, 0) >= 0);
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SETUP_APPLY).size() > applied; }, TestSupport::ScaledMs(5000)));
        QCOMPARE(m_peer->ReceivedWithCode(P1_SETUP_APPLY).at(applied).mid(P1HeaderSize), QByteArray(1, char(type)));
        ++applied;
        QVERIFY(m_peer->Inject(Setup(type, 0)));
    }
    QVERIFY(m_peer->WaitFor(P1_UI_SETUP, 5000, received) >= 0);
    // GUI status kind 1 with the link up ends the program.
    QVERIFY(m_peer->Inject(GuiStatus(1, "")));
    // The frame leaves the peer's socket only while the event loop runs.
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gui.exitCode(), 0);
#endif
}

void TestTerminalMain::builtProgramRestart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("newInstance");
    QTest::newRow("application") << QStringList() << 0 << true;
    QTest::newRow("service") << QStringList{"--service"} << 1 << false;
    QTest::newRow("service, short") << QStringList{"-s"} << 1 << false;
}

// A restart ordered by the server (GUI status kind 0 without a role): a service-mode program
// leaves its restart to the supervisor with exit code 1; otherwise it starts a new copy of itself
// and ends with 0, and the copy comes up on its own and connects.
void TestTerminalMain::builtProgramRestart()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, newInstance);
    GuiProgramProcess gui;
    QVERIFY(Launch(gui, QStringLiteral("offscreen"), QString(), arguments));
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    const int connections = m_peer->Connections();
    QVERIFY(m_peer->Inject(GuiStatus(0, "")));
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    const QByteArray output = gui.readAll();
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QVERIFY2(output.contains("CONFIG: Restarting app..."), output.right(2000).constData());
    QCOMPARE(gui.exitCode(), exitCode);
    // The copy finds the lock free and connects as a client of its own; it is closed the way an
    // operator's second start closes it.
    QProcess closer;
    closer.setProcessEnvironment(gui.processEnvironment());
    auto closeCopy = qScopeGuard([&] {
        closer.start(gui.program(), {QStringLiteral("--closeall")});
        closer.waitForFinished(TestSupport::ProgramStartMs);
        QTest::qWaitFor([&] { return m_peer->ClientCount() == 0; }, TestSupport::ProgramStartMs);
    });
    const bool copied = QTest::qWaitFor([&] { return m_peer->Connections() > connections; },
                                        newInstance ? TestSupport::ProgramStartMs : TestSupport::ScaledMs(3000));
    QCOMPARE(copied, newInstance);
    if (newInstance) {
        const int pings = m_peer->ReceivedWithCode(P1_PING).size();
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_PING).size() > pings; }, TestSupport::ProgramStartMs));
        closeCopy.dismiss();
        closer.start(gui.program(), {QStringLiteral("--closeall")});
        QVERIFY(closer.waitForFinished(TestSupport::ProgramStartMs));
        QCOMPARE(closer.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ClientCount() == 0; }, TestSupport::ProgramStartMs));
    }
#endif
}

void TestTerminalMain::builtProgramForwardingAcrossRestart_data()
{
    QTest::addColumn<QString>("seeded"); // the operator's own forwarding from an earlier run
    // Steps: "force:<name|address>", "clear" and "restore:<name|address the position forwards to
    // afterwards, empty for none>" as the control position sends them, "restart" of the program,
    // and "call:<address>" (empty: the call rings here) for where a new call goes.
    QTest::addColumn<QStringList>("steps");
    const QString own = QStringLiteral("sip:2002@10.0.0.2");
    const QString fire = QStringLiteral("Fire|") + own;
    QTest::newRow("cleared forwarding stays cleared")
        << own
        << QStringList{"call:" + own, "force:Dispatch|sip:3001@10.0.0.3", "call:sip:3001@10.0.0.3", "clear", "call:",
                       "restart", "call:", "force:Ops|sip:4001@10.0.0.4", "call:sip:4001@10.0.0.4", "restore:", "call:"};
    QTest::newRow("forced over no forwarding, restored after a restart")
        << QString()
        << QStringList{"force:Ops|sip:4001@10.0.0.4", "restart", "call:sip:4001@10.0.0.4", "restore:", "call:",
                       "restart", "call:"};
    QTest::newRow("the operator's forwarding comes back, twice")
        << own
        << QStringList{"force:Ops|sip:4001@10.0.0.4", "restart", "call:sip:4001@10.0.0.4", "restore:" + fire,
                       "call:" + own, "force:Night|sip:5001@10.0.0.5", "call:sip:5001@10.0.0.5", "restart",
                       "restore:" + fire, "call:" + own};
}

// Forwarding orders of the control position (GUI status kind 2) against the built program, with
// restarts between them: a cleared forwarding stays cleared, and a forced forwarding's restore
// goes back to what the operator had, whatever restarts came in between.
void TestTerminalMain::builtProgramForwardingAcrossRestart()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    using namespace PanelForms;
    QFETCH(QString, seeded);
    QFETCH(QStringList, steps);
    if (!seeded.isEmpty()) {
        QSettings state(referStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("Refer/Name"), QStringLiteral("Fire"));
        state.setValue(QStringLiteral("Refer/To"), seeded);
    }
    const QByteArray caller = "sip:7001@10.0.0.7";
    m_peer->SetForm(plainForm("<widget class=\"ZURVButton\" name=\"c1\">" + geometry(10, 10, 150, 70) +
                                  prop("buttonID", "string", "c1") + prop("text", "string", "Tower") +
                                  prop("called", "string", caller) + "</widget>\n",
                              {{"general", "DefaultAON=sip:9000@10.0.0.1"}}));
    QProcess gui;
    auto stop = qScopeGuard([&] {
        gui.kill();
        gui.waitForFinished();
    });
    const auto launch = [&] {
        m_peer->ClearReceived();
        // Ready once the panel is built: its last system messages follow the ready state.
        return Launch(gui, QStringLiteral("offscreen")) &&
               QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs);
    };
    QVERIFY(launch());
    quint32 session = 8100;
    // The forwarding the position's PINGs report ("name|address"), empty for none.
    QByteArray reported = seeded.isEmpty() ? QByteArray() : "Fire|" + seeded.toUtf8();
    for (const QString& step : qAsConst(steps)) {
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("force:")) || step == QLatin1String("clear") ||
            step.startsWith(QLatin1String("restore:"))) {
            const bool force = step.startsWith(QLatin1String("force:"));
            const QByteArray text = force ? arg.toUtf8() : step == QLatin1String("clear") ? QByteArray() : QByteArray("-");
            const QByteArray before = reported;
            reported = force ? arg.toUtf8() : step == QLatin1String("clear") ? QByteArray() : arg.toUtf8();
            const int pings = m_peer->ReceivedWithCode(P1_PING).size();
            QVERIFY(m_peer->Inject(GuiStatus(2, "", text)));
            // Applied once a PING of the program reports the new forwarding (or no longer the old).
            QVERIFY2(QTest::qWaitFor([&] {
                         for (const QByteArray& ping : m_peer->ReceivedWithCode(P1_PING).mid(pings))
                             if (reported.isEmpty() ? !ping.contains(before) : ping.contains(reported))
                                 return true;
                         return false;
                     }, TestSupport::EventWaitMs),
                     qPrintable(step));
        } else if (step == QLatin1String("restart")) {
            gui.terminate();
            QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
            QVERIFY2(launch(), qPrintable(step));
        } else if (step.startsWith(QLatin1String("call:"))) {
            const QString target = step.mid(5);
            const int from = m_peer->Received().size();
            P1StatusChannel call = P1Records::incomingCall(++session, caller, "sip:9000@10.0.0.1");
            QVERIFY(m_peer->Inject(Bytes(call)));
            QList<P1ControlChannel> refers;
            QList<P1ActivateChannel> rings;
            QVERIFY2(QTest::qWaitFor([&] {
                         refers.clear();
                         rings.clear();
                         const QList<QByteArray> frames = m_peer->Received().mid(from);
                         for (const QByteArray& frame : frames) {
                             P1ControlChannel sp;
                             if (P1ControlChannel::Read(frame, sp) && sp.head.code == P1_SP && sp.param == SP_REFER &&
                                 sp.session == session)
                                 refers << sp;
                             P1ActivateChannel sa;
                             if (P1ActivateChannel::Read(frame, sa) && sa.head.code == P1_SA && sa.session == session)
                                 rings << sa;
                         }
                         return !refers.isEmpty() || !rings.isEmpty();
                     }, TestSupport::EventWaitMs),
                     qPrintable(step));
            if (target.isEmpty()) {
                QVERIFY2(refers.isEmpty(), qPrintable(step + QStringLiteral(" referred to ") +
                                                      QString::fromUtf8(refers.value(0).forwardAddr)));
                QCOMPARE(int(rings.first().mode) & 1, 1);
                call.sigStatus = CS_DESTROYED;
                call.mediaStatus = CS_DESTROYED;
                call.cause = 16;
                call.head.cid = rings.first().head.cid;
                QVERIFY(m_peer->Inject(Bytes(call)));
            } else {
                QVERIFY2(!refers.isEmpty(), qPrintable(step + QStringLiteral(" rang here")));
                QCOMPARE(QString::fromUtf8(refers.first().forwardAddr), target);
            }
        }
    }
#endif
}

void TestTerminalMain::builtProgramAndServerWhileAnotherAccountHoldsThePort()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not built");
#else
    // Another local account holds the P1 port while the position starts: the server says so
    // once and listens as soon as the port is free; the GUI never speaks to the other program
    // and reaches its own server.
    if (::geteuid() != 0)
        QSKIP("a listener of another account needs root");
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    OtherAccountRun impostor;
    QVERIFY2(impostor.Listen(QHostAddress(QHostAddress::LocalHost), port), qPrintable(impostor.Error()));
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetP1Port(port);
    server.SetLogLevel(8);
    QVERIFY2(server.Launch(), qPrintable(server.Error()));
    const auto serverLines = [&](const QString& text) {
        int count = 0;
        QDirIterator files(server.Path(QStringLiteral("Logs")), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                count += QString::fromUtf8(file.readAll()).count(text);
        }
        return count;
    };
    const QString alarm = QStringLiteral("ALARM: P1 cannot listen on 0.0.0.0:%1").arg(port);
    QVERIFY2(QTest::qWaitFor([&] { return serverLines(alarm) > 0; }, TestSupport::ProgramStartMs), "no alarm line");

    UdpLogListener log;
    QVERIFY(log.Start());
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(port));
        settings->setValue(QStringLiteral("MAIN/LogAddress"), log.Address());
    }
    QProcess gui;
    QVERIFY(Launch(gui, QStringLiteral("offscreen")));
    // Its first dial and a redial reach the other account's program, which hears nothing.
    QVERIFY2(QTest::qWaitFor([&] { return impostor.Accepted() >= 2; }, TestSupport::ProgramStartMs + TestSupport::ScaledMs(10000)),
             qPrintable(QString::number(impostor.Accepted())));
    QCOMPARE(impostor.End(), qint64(0));
    QVERIFY(!log.Lines().join('\n').contains(QLatin1String("P1Processor connected")));

    QElapsedTimer freed;
    freed.start();
    QVERIFY2(server.WaitListening(2000), qPrintable(server.Error()));
    qInfo("the server listens %lld ms after the port came free", freed.elapsed());
    QVERIFY2(log.WaitFor(QStringLiteral("P1Processor connected to 127.0.0.1:%1").arg(port), TestSupport::ScaledMs(15000)), qPrintable(log.Tail()));
    QCOMPARE(serverLines(alarm), 1);
    QCOMPARE(serverLines(QStringLiteral("P1 listens on 0.0.0.0:%1").arg(port)), 1);
    gui.terminate();
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

void TestTerminalMain::builtProgramAgainstRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not built");
#else
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    UdpLogListener log;
    QVERIFY(log.Start());
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
        settings->setValue(QStringLiteral("MAIN/LogAddress"), log.Address());
        settings->remove(QStringLiteral("Misc/FullscreenOn"));
    }

    // A real X server when there is one: the screenshot and the window title come from it.
    XvfbRun xvfb;
    const QString display = xvfb.Start() ? xvfb.Display() : QString();
    QProcess gui;
    QVERIFY(Launch(gui, display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"), display));
    QVERIFY2(log.WaitFor(QStringLiteral("P1Processor connected to 127.0.0.1:%1").arg(server.P1Port()), TestSupport::ProgramStartMs),
             qPrintable(log.Tail()));
    const QString started = log.Lines().join('\n');
    QVERIFY(started.contains(QLatin1String("SYSTEM STARTED [")) && started.contains(QLatin1String("] APP MODE")));
    {
        std::unique_ptr<QSettings> settings(Settings());
        QCOMPARE(settings->value(QStringLiteral("MAIN/LogLevel")).toInt(), 8);
    }

    if (!display.isEmpty()) {
        // The window comes once the program's loop runs: look until it is there.
        if (!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
            const auto titled = [&] {
                QProcess tree;
                // Window names are printed in the tool's locale: without a UTF-8 one (env -i)
                // the Cyrillic title would not come out as text.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
                tree.setProcessEnvironment(environment);
                tree.start(QStringLiteral("xwininfo"),
                           {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
                return tree.waitForFinished(TestSupport::ScaledMs(5000)) && tree.exitCode() == 0 &&
                       QString::fromUtf8(tree.readAllStandardOutput()).contains(QStringLiteral("ВЕЛК"));
            };
            QVERIFY2(QTest::qWaitFor(titled, TestSupport::EventWaitMs), "no window titled ВЕЛК");
        }
        // Not one colour: the window is drawn.
        QImage screen;
        const auto drawn = [&] {
            screen = xvfb.Screen();
            return !screen.isNull() && !(screen.pixel(0, 0) == screen.pixel(screen.width() / 2, screen.height() / 2) &&
                                         screen.pixel(0, 0) == screen.pixel(screen.width() - 40, 30));
        };
        QVERIFY2(QTest::qWaitFor(drawn, TestSupport::EventWaitMs), "the screen stays one colour");
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(screen.save(shots + QStringLiteral("/terminal-gui-xvfb-start.png")));
        }
    }

    // The server goes away: the program dials again every 3 s; a listener on the same port that
    // drops each connection counts them.
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    QVERIFY2(log.WaitFor(QStringLiteral("P1Processor disconnected"), TestSupport::ScaledMs(10000)), qPrintable(log.Tail()));
    QTcpServer dropper;
    QVERIFY(dropper.listen(QHostAddress(QHostAddress::LocalHost), server.P1Port()));
    QList<qint64> moments;
    QElapsedTimer clock;
    clock.start();
    connect(&dropper, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = dropper.nextPendingConnection()) {
            moments << clock.elapsed();
            socket->abort();
            socket->deleteLater();
        }
    });
    QVERIFY2(QTest::qWaitFor([&] { return moments.size() >= 3; }, TestSupport::ProgramStartMs), qPrintable(QString::number(moments.size())));
    for (int i = 1; i < moments.size(); ++i) {
        const qint64 gap = moments.at(i) - moments.at(i - 1);
        QVERIFY2(gap >= 2500 && gap <= 4500, qPrintable(QString::number(gap)));
    }
    if (!display.isEmpty()) {
        const QImage screen = xvfb.Screen();
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && !screen.isNull())
            QVERIFY(screen.save(shots + QStringLiteral("/terminal-gui-xvfb-linklost.png")));
    }
    gui.terminate();
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
#endif
}


namespace {

using namespace PanelForms;

const QByteArray demoPages = tabs("tabs", {{"Radio", radio("r1", "TWR 118.1", 101, 10, 10) + radio("r2", "APP 121.3", 102, 260, 10)},
                                         {"Phone", callButton("c1", "Director", 10, 10) + callButton("c2", "Fire", 170, 10) +
                                                       alarmButton("a1", "ALARM", 1, 10, 100)}});

const Sections demoSections = {{"toolbar", "btHold=2|btConfigUpdate=0"},
                               {"general", "TT=" + QByteArray("Пост 1").toBase64() + "|MVOL=2"},
                               {"alarms", "1|Fire|5|0|#3060c0:#ffffff|0|1"},
                               {"logs", "LogLevel=8|LogAddress=0.0.0.0:0"}};

QByteArray rolePage(const QByteArray& role)
{
    return tabs("t" + role, {{"Page " + role, callButton(role + "1", "Call " + role, 10, 10)}});
}

int IndexOfMessage(const QList<QByteArray>& frames, const QByteArray& keyword)
{
    for (int i = 0; i < frames.size(); ++i)
        if (frames.at(i).contains(keyword + "|"))
            return i;
    return -1;
}

} // namespace

bool TestTerminalMain::StartWithForm(const QByteArray& served)
{
    m_peer->SetForm(served);
    if (!Start())
        return false;
    return QTest::qWaitFor([&] { return IndexOfMessage(m_peer->ReceivedWithCode(P1_SYS_MSG), "RETRST") >= 0; }, TestSupport::ProgramStartMs);
}

QStringList TestTerminalMain::PanelButtonIds() const
{
    QStringList ids;
    for (ZURVButton* button : m_window->form()->guiContainer->findChildren<ZURVButton*>())
        ids << button->buttonID();
    ids.sort();
    return ids;
}

void TestTerminalMain::linkLossResetsAndRedials()
{
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("vexachannels"), QByteArray("201,202"));
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    QPushButton* vexas = m_window->form()->btVexas;
    QCOMPARE(vexas->findChildren<QLabel*>().size(), 2);
    auto* room = m_window->findChild<ConferenceRoom*>();
    QVERIFY(room);
    const auto offered = [room] {
        int count = 0;
        for (QListWidget* list : room->findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                count += list->item(i)->data(ConferenceRoom::RoleKind).toInt() == ConferenceRoom::SourceButtons ? 1 : 0;
        return count;
    };
    QVERIFY(offered() > 0);
    QVERIFY(m_peer->Inject(Network("eth0", "aa:bb", 3)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->networkList().size() == 1; }, TestSupport::EventWaitMs));
    m_window->showAuxPowerStatus(2);
    m_window->setTerminalLock(false);
    const int connections = m_peer->Connections();
    m_peer->DropClients();
    QVERIFY(QTest::qWaitFor([&] { return m_window->networkList().isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(m_window->form()->lPowerStatus->isHidden());
    QVERIFY(m_window->p1Processor()->terminalLocked);
    // The devices' indicators and the conference room's panel sources went with the channels.
    QVERIFY(vexas->findChildren<QLabel*>().isEmpty());
    QVERIFY(!vexas->icon().isNull());
    QCOMPARE(offered(), 0);
    // The client dials again at its next keep-alive tick.
    QVERIFY(QTest::qWaitFor([&] { return m_peer->Connections() > connections; }, TestSupport::ScaledMs(13000)));
}

void TestTerminalMain::pingTimeoutSetting_data()
{
    QTest::addColumn<QVariant>("setting"); // "Debug/PingTimeout", none when invalid
    QTest::addColumn<int>("timeout");      // in the unlocked position's PINGs
    QTest::addColumn<bool>("refused");     // logged and the default taken
    QTest::newRow("default") << QVariant() << 30000 << false;
    QTest::newRow("shortest") << QVariant(3000) << 3000 << false;
    QTest::newRow("one below") << QVariant(2999) << 30000 << true;
    QTest::newRow("longest") << QVariant(65534) << 65534 << false;
    QTest::newRow("one above") << QVariant(65535) << 30000 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << 30000 << true;
}

// The liveness time-out the unlocked position's PINGs give the server, shortened for tests by a
// setting within its bounds; a value past them is logged and the default taken.
void TestTerminalMain::pingTimeoutSetting()
{
    QFETCH(QVariant, setting);
    QFETCH(int, timeout);
    QFETCH(bool, refused);
    // The value is read before the window's own log signal is connected: its UDP copy tells.
    UdpLogListener log;
    QVERIFY(log.Start());
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/LogAddress"), log.Address());
        if (setting.isValid())
            settings->setValue(QStringLiteral("Debug/PingTimeout"), setting);
    }
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    const int from = m_peer->ReceivedWithCode(P1_PING).size();
    QVERIFY(m_window->p1Processor()->sendPing(QStringLiteral("-")));
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_PING).size() > from; }, TestSupport::EventWaitMs));
    P1Ping ping;
    QVERIFY(P1Ping::Read(PingAfter(from), ping));
    QCOMPARE(int(ping.timeout), timeout);
    QVERIFY(log.WaitFor(QStringLiteral("CMD: PING"), TestSupport::EventWaitMs));
    QCOMPARE(!log.Lines().filter(QStringLiteral("Debug/PingTimeout")).isEmpty(), refused);
}

void TestTerminalMain::panelReload_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("lastRole");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("logLines");
    const QByteArray plain = plainForm(demoPages, demoSections);
    QTest::newRow("plain form, compressed") << plain << true << QString() << QStringList({"a1", "c1", "c2"})
                                            << QStringList({"CONFIG: reading toolbar....ok", "CONFIG: reading lang....no data",
                                                            "CONFIG: UI missing roles support"});
    const QByteArray roles = roleForm({"A", "B", "C"}, "C", 1, {rolePage("A"), rolePage("B"), rolePage("C")}, demoSections);
    QTest::newRow("rolestack, no stored role") << roles << false << QString() << QStringList({"B1"})
                                               << QStringList({"CONFIG: Default UI role 'B', reserve role 'C'",
                                                               "CONFIG: Last loaded role '' -> invalid!"});
    QTest::newRow("rolestack, stored role") << roles << false << QStringLiteral("C") << QStringList({"C1"})
                                            << QStringList({"CONFIG: Last loaded role 'C' -> valid",
                                                            "CONFIG: Loading role 'C'"});
    QTest::newRow("rolestack, stored role gone") << roles << false << QStringLiteral("D") << QStringList({"B1"})
                                                 << QStringList({"CONFIG: Last loaded role 'D' -> invalid!"});
    const QByteArray xml = xmlConfiguration("Main", {{"One", xmlButton("x1", "Call 1", 5, 5) + xmlButton("x2", "Call 2", 25, 5)}},
                                            {{"toolbar", "btHold=2"}});
    QTest::newRow("xml configuration") << xml << false << QString() << QStringList({"x1", "x2"})
                                       << QStringList({"CONFIG: reading toolbar....ok", "CONFIG: reading lang....no data",
                                                       "CONFIG: reading indirectchannels....no data",
                                                       "CONFIG: Loading role 'Main'"});
}

void TestTerminalMain::panelReload()
{
    QFETCH(QByteArray, form);
    QFETCH(bool, compressed);
    QFETCH(QString, lastRole);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, logLines);
    if (!lastRole.isEmpty()) {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Misc/LastRole"), lastRole);
    }
    QVERIFY(StartWithForm(compressed ? qCompress(form) : form));
    QFile stored(uiConfigFilePath);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), form);
    QCOMPARE(PanelButtonIds(), buttons);
    for (const QString& line : logLines)
        QVERIFY2(m_log.contains(QStringLiteral("8:") + line), qPrintable(line));
    // The reload ends with the two system messages in order, the busy flags and a ready GUI.
    const QList<QByteArray> messages = m_peer->ReceivedWithCode(P1_SYS_MSG);
    QVERIFY(IndexOfMessage(messages, "RXPRVNT") >= 0);
    QVERIFY(IndexOfMessage(messages, "RXPRVNT") < IndexOfMessage(messages, "RETRST"));
    QVERIFY(!m_peer->ReceivedWithCode(P1_CFG).isEmpty());
    QVERIFY(!m_window->isGuiLoading());
    // The reload's last PING: neither loading nor logged out.
    QCOMPARE(PingFlags(PingAfter(0)) & 0x06, 0x00);
    // The toolbar configuration took effect: btHold is on and nothing is left overlapping.
    QVERIFY(m_window->form()->btHold->property("tbvis").toBool());

    if (QByteArray(QTest::currentDataTag()).startsWith("plain")) {
        QCOMPARE(m_window->form()->lTerminalName->text(), QStringLiteral("Пост 1"));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        m_window->resize(1280, 1024);
        m_window->show();
        QTest::qWait(100);
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-panel.png")));
        }
    }
}

// The control GUI terminal editor's stored form, exactly as the editor exports it (escaped tab
// title included), builds the same roles, tab and widgets here.
void TestTerminalMain::editorExportedPanel()
{
    QFile fixture(QStringLiteral(ZEDI_TERMINAL_EDITOR_FIXTURE));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QVERIFY(StartWithForm(fixture.readAll()));
    QCOMPARE(m_window->roleNames, QStringList({"Роль 1", "Роль 2", "Роль 3"}));
    QCOMPARE(currentRoleName, QStringLiteral("Роль 1"));
    QCOMPARE(PanelButtonIds(), QStringList({"{call-1}", "{call-2}"}));
    QWidget* container = m_window->form()->guiContainer;
    const QList<ZURVTabWidget*> panels = container->findChildren<ZURVTabWidget*>();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first()->tabText(0), QStringLiteral("R&D <1>"));
    QCOMPARE(container->findChildren<ZURVRadioStation*>().size(), 1);
    QCOMPARE(container->findChildren<ZURVRadioStationGgs*>().size(), 1);
    QCOMPARE(container->findChildren<ZURVRadioStationEd137*>().size(), 1);
    QStringList texts;
    for (ZURVButton* button : container->findChildren<ZURVButton*>())
        texts << button->text();
    texts.sort();
    QCOMPARE(texts, QStringList({"Подход", "РЦ & <1>"}));
}

void TestTerminalMain::serverRoleChange()
{
    QVERIFY(StartWithForm(roleForm({"A", "B", "C"}, "C", 1, {rolePage("A"), rolePage("B"), rolePage("C")}, demoSections)));
    QCOMPARE(PanelButtonIds(), QStringList({"B1"}));
    // The role switch rebuilds the panel, which takes the main volumes saved under "{MAINVOL}".
    ChannelDeviceSettings volumes;
    volumes.playValue = 0.7f;
    volumes.talkValue = 0.4f;
    m_window->channelManager()->saveChannelDevices(QStringLiteral("{MAINVOL}"), volumes);
    QCOMPARE(m_window->channelManager()->readChannelDeviceSettings(QStringLiteral("{MAINVOL}")).playValue, 0.7f);
    mainPlayVolume = mainTalkVolume = 0;
    m_peer->ClearReceived();
    QVERIFY(m_peer->Inject(GuiStatus(0, "A")));
    QVERIFY(QTest::qWaitFor([&] { return PanelButtonIds() == QStringList({"A1"}); }, TestSupport::ScaledMs(5000)));
    QCOMPARE(mainPlayVolume, 0.7f);
    QCOMPARE(mainTalkVolume, 0.4f);
    QCOMPARE(currentRoleName, QStringLiteral("A"));
    // Only the new panel's buttons have channels.
    QTest::qWait(20);
    QStringList bound;
    for (TerminalChannel* channel : m_window->channelManager()->channelList())
        if (auto* button = qobject_cast<ZURVButton*>(channel->widget))
            if (button->buttonID() != QLatin1String("{INDIRECT_CALL_BUTTON}")) // the dialer's own
                bound << button->buttonID();
    QCOMPARE(bound, QStringList({"A1"}));
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("Misc/PrevRole")).toString(), QStringLiteral("B"));
    QCOMPARE(settings->value(QStringLiteral("Misc/LastRole")).toString(), QStringLiteral("A"));
    QVERIFY(m_peer->WaitFor(P1_STATS, TestSupport::EventWaitMs) >= 0);
    const QByteArray stats = m_peer->ReceivedWithCode(P1_STATS).first();
    // Action 176 with the role as the address.
    QVERIFY(stats.contains(char(176)));
    QVERIFY(stats.endsWith("A") || stats.contains(QByteArray("A\0", 2)));
    QVERIFY(!m_window->isGuiLoading());
    // Losing the link empties the panel area.
    m_peer->DropClients();
    QVERIFY(QTest::qWaitFor([&] { return m_window->form()->guiLayout->count() == 0; }, TestSupport::ScaledMs(5000)));
    QVERIFY(PanelButtonIds().isEmpty());
}

void TestTerminalMain::sectionTagInPhoneBookKeepsLogin()
{
    // A phone-book name carrying a toolbar block must not switch the configured login off.
    const Sections sections = {{"toolbar", "btLogin=2"},
                               {"opers", "1|Operator|op|6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7|1"},
                               {"pb", "Evil<toolbar>btLogin=0</toolbar>|201,Other|202"}};
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    QVERIFY(operatorManager->authSupport);
    QVERIFY(m_window->form()->btLogin->property("tbvis").toBool());
    QCOMPARE(m_window->form()->stackMain->currentWidget(), m_window->form()->pageLogin);
    // The reload's last PING keeps the logged-out bit, without the loading bit.
    QCOMPARE(PingFlags(PingAfter(0)) & 0x06, 0x02);
}

namespace {

QByteArray SystemMessage(const QByteArray& from, const QByteArray& text)
{
    P1StatusAddress rec;
    rec.head.cid = 0;
    rec.address = from;
    rec.status = AS_INCOMING_MSG;
    rec.texts[0] = text;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace

void TestTerminalMain::loginThroughDialogKeys()
{
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    const QByteArray digest = OperatorManager::passwordDigest(QStringLiteral("ab1")).toLatin1();
    const Sections sections = {{"toolbar", "btLogin=2"}, {"opers", "7|Смирнов|smirnov|" + digest + "|3"}};
    // The login page is pictured as the operator sees it: styled from the start, as the program
    // does (styling a live window restyles every widget).
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    Ui_TerminalMain* ui = m_window->form();
    QCOMPARE(ui->stackMain->currentWidget(), ui->pageLogin);
    QCOMPARE(PingFlags(PingAfter(0)) & 0x02, 0x02);
    auto* dialog = m_window->findChild<OperatorLoginDialog*>();
    QVERIFY(dialog);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lwLogins"));
    auto* authorize = dialog->findChild<QPushButton*>(QStringLiteral("btAuthorize"));
    QCOMPARE(list->count(), 1);
    // The login page as the operator sees it, for the developer.
    if (!shots.isEmpty()) {
        m_window->resize(1280, 1024);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-login.png")));
    }
    const auto type = [&](const QList<int>& codes) {
        for (int code : codes)
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->property("kbkey").toInt() == code)
                    button->click();
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());

    // A wrong password: the button flashes, only the press is reported.
    type({Qt::Key_A, Qt::Key_B, Qt::Key_2});
    int stats = m_peer->ReceivedWithCode(P1_STATS).size();
    const int received = m_peer->Received().size();
    authorize->click();
    QVERIFY(authorize->property("indicator_error").toBool());
    QVERIFY(m_peer->WaitFor(P1_STATS, TestSupport::EventWaitMs, received) >= 0);
    QTest::qWait(100);
    QList<QByteArray> frames = m_peer->ReceivedWithCode(P1_STATS).mid(stats);
    QCOMPARE(frames.size(), 1);
    P1StatisticFix fix;
    QVERIFY(P1StatisticFix::Read(frames.first(), fix));
    QCOMPARE(int(fix.flags), 162);
    QCOMPARE(ui->stackMain->currentWidget(), ui->pageLogin);

    type({Qt::Key_Clear, Qt::Key_A, Qt::Key_B, Qt::Key_1});
    stats = m_peer->ReceivedWithCode(P1_STATS).size();
    const int pings = m_peer->ReceivedWithCode(P1_PING).size();
    authorize->click();
    QCOMPARE(ui->stackMain->currentWidget(), ui->pageGui);
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_STATS).size() >= stats + 2; }, TestSupport::EventWaitMs));
    bool named = false;
    for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_STATS).mid(stats))
        if (P1StatisticFix::Read(frame, fix) && fix.flags == 176)
            named = QString::fromUtf8(fix.called) == QStringLiteral("Смирнов");
    QVERIFY(named);
    QVERIFY(QTest::qWaitFor([&] { return !PingAfter(pings).isEmpty() && !(PingFlags(PingAfter(pings)) & 0x02); }, TestSupport::EventWaitMs));
    std::unique_ptr<QSettings> settings(Settings());
    QCOMPARE(settings->value(QStringLiteral("Misc/LastOper")).toInt(), 7);

    // The operator's own settings file: a change reaches it once, shortly after.
    const QString file = m_dir->path() + QStringLiteral("/config/operative7.conf");
    m_window->channelManager()->operativeSetup->setValue(QStringLiteral("{CONFERENCE}"), QStringLiteral("talk-value"),
                                                         QStringLiteral("-3"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), TestSupport::EventWaitMs);
    COperativeSetup::directoryOverride.clear();

    // Neither the password nor its digest in any log line or in the settings file.
    for (const QString& line : qAsConst(m_log))
        QVERIFY2(!line.contains(QStringLiteral("ab1")) && !line.contains(QString::fromLatin1(digest)), qPrintable(line));
    QFile ini(settingsFilePath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray content = ini.readAll();
    QVERIFY(!content.contains("ab1") && !content.contains(digest));
}

void TestTerminalMain::reserveGroupThroughPeer()
{
    const Sections sections = {{"sips", "2001@10.0.0.2"},
                               {"reserveinfo", "5:1"},
                               {"reserves", "1|h1|2001@10.0.0.2,1|h2|2002@10.0.0.3"}};
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    QVERIFY(reserveManager->isConfigured());
    QCOMPARE(int(p1->passiveStatus), int(ActiveNone));
    // An unforced status change reaches a position whose passive button is on its toolbar.
    m_window->form()->btPassiveTerminal->setProperty("tbvis", true);

    // The right group number from a position outside the group: ignored and logged.
    const QByteArray later = QByteArray::number(ReserveManager::localMoment() + 60000);
    int messages = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    QVERIFY(m_peer->Inject(SystemMessage("sip:6666@10.0.0.9", "RESERVST|5,9,0," + later)));
    QVERIFY(QTest::qWaitFor([&] {
        for (const QString& line : qAsConst(m_log))
            if (line.contains(QStringLiteral("6666@10.0.0.9 ignored")))
                return true;
        return false;
    }, TestSupport::EventWaitMs));
    QCOMPARE(int(p1->passiveStatus), int(ActiveNone));
    QCOMPARE(IndexOfMessage(m_peer->ReceivedWithCode(P1_SYS_MSG).mid(messages), "RESERVST"), -1);

    // The partner active: this position goes passive, tells the group and sets the PING bit.
    const int pings = m_peer->ReceivedWithCode(P1_PING).size();
    QVERIFY(m_peer->Inject(SystemMessage("sip:2002@10.0.0.3", "RESERVST|5,1,0," + later)));
    QTRY_COMPARE_WITH_TIMEOUT(int(p1->passiveStatus), int(Passive), TestSupport::EventWaitMs);
    // (A PING already on its way when the status changed may come first.)
    QVERIFY(QTest::qWaitFor([&] { return !PingAfter(pings).isEmpty() && (PingFlags(PingAfter(pings)) & 0x20); },
                            TestSupport::EventWaitMs));
    bool told = false;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SYS_MSG).mid(messages))
            told = told || frame.contains("RESERVST|5,1,1,");
        return told;
    }, TestSupport::EventWaitMs));

    // Every network down while in maintenance: the position stays passive, and the line says so.
    maintenanceModeOn = true;
    QVERIFY(m_peer->Inject(Network("eth0", "aa:bb", 3)));
    QVERIFY(m_peer->Inject(Network("eth0", "aa:bb", 0)));
    const QString line = QStringLiteral("CONFIG: all networks down, reserve status Passive -> Passive");
    QVERIFY(QTest::qWaitFor([&] {
        for (const QString& l : qAsConst(m_log))
            if (l.contains(line))
                return true;
        return false;
    }, TestSupport::EventWaitMs));
    QCOMPARE(int(p1->passiveStatus), int(Passive));
    maintenanceModeOn = false;
}

void TestTerminalMain::toolButtonReports_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("logLine");
    // Press, release and the click of a push: pressed/released reports only for buttons outside
    // the mode list, switch-on/off reports where the function says so.
    QTest::newRow("extra volume") << "btExtraVol" << QList<int>{160, 176, 161, 177, 162} << "GUI: ExtraVol OFF";
    QTest::newRow("toolbar page") << "btToolbarSwitcher" << QList<int>{176, 162} << "GUI: toggled";
    QTest::newRow("hold with nothing held") << "btHold" << QList<int>{176, 162} << "GUI: toggled";
    QTest::newRow("calibrator missing") << "btCalibrate" << QList<int>{162, 176}
                                        << "CONFIG: Starting calibrator gCal 9: FAIL";
    QTest::newRow("global hangup") << "btGlobalHangup" << QList<int>{176, 162} << "globalHangup: affected sessions: 0";
    QTest::newRow("global answer") << "btGlobalAnswer" << QList<int>{176, 162} << "globalAnswer: affected sessions: 0";
    QTest::newRow("role selector") << "btSelectRole" << QList<int>{162, 162} << "CONFIG: Reloading toolbar settings...";
}

void TestTerminalMain::toolButtonReports()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, codes);
    QFETCH(QString, logLine);
    QVERIFY(StartWithForm(plainForm(demoPages, {{"toolbar", "btExtraVol=2|btHold=2|btCalibrate=2|btGlobalHangup=2"}})));
    auto* target = m_window->findChild<QPushButton*>(button);
    QVERIFY(target);
    // Keep the calibrators from being found on this machine.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const int from = m_peer->ReceivedWithCode(P1_STATS).size();
    target->click();
    qputenv("PATH", path);
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_STATS).size() >= from + codes.size(); }, TestSupport::EventWaitMs));
    QTest::qWait(50);
    QList<int> got;
    for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_STATS).mid(from)) {
        P1StatisticFix fix;
        if (P1StatisticFix::Read(frame, fix))
            got << fix.flags;
    }
    QCOMPARE(got, codes);
    bool logged = false;
    for (const QString& line : qAsConst(m_log))
        logged = logged || line.contains(logLine);
    QVERIFY2(logged, qPrintable(logLine));
    if (button == QLatin1String("btHold"))
        QVERIFY(!target->isChecked());
    // Without a calibrator the operator is told so.
    if (button == QLatin1String("btCalibrate")) {
        QMessageBox* told = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                told = box;
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Калибровка экрана недоступна."));
        told->close();
    }
}

void TestTerminalMain::lockHeldForTenRepeats()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    QPushButton* lock = m_window->form()->btLockTerminal;
    QVERIFY(ShowHoldKey(lock));
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    const bool before = p1->terminalLocked;

    // A short hold changes nothing.
    QTest::mousePress(lock, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(lock->property("clicks").toInt() >= 3, TestSupport::ScaledMs(3000));
    QTest::mouseRelease(lock, Qt::LeftButton);
    QCOMPARE(lock->property("clicks").toInt(), 0);
    QCOMPARE(p1->terminalLocked, before);

    // Ten repeats: the release toggles the lock and reports it.
    const int from = m_peer->ReceivedWithCode(P1_STATS).size();
    QTest::mousePress(lock, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(lock->property("clicks").toInt() >= 10, TestSupport::ScaledMs(3000));
    QTest::mouseRelease(lock, Qt::LeftButton);
    QCOMPARE(p1->terminalLocked, !before);
    QCOMPARE(lock->property("clicks").toInt(), 0);
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_STATS).mid(from)) {
            P1StatisticFix fix;
            if (P1StatisticFix::Read(frame, fix) && fix.flags == (before ? 177 : 176))
                return true;
        }
        return false;
    }, TestSupport::EventWaitMs));
}

void TestTerminalMain::radioToTelHoldAndShortPresses()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    QPushButton* key = m_window->form()->btRadioToTel;
    QVERIFY(ShowHoldKey(key));
    TerminalChannelManager* manager = m_window->channelManager();
    auto hold = [&] {
        QTest::mousePress(key, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(key->property("clicks").toInt() >= 10, TestSupport::ScaledMs(3000));
        QTest::mouseRelease(key, Qt::LeftButton);
    };
    auto shortPress = [&] {
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    };
    // A long hold switches the add mode on; short presses then turn only its indication off and
    // on again; a second long hold switches the mode off even while the indication is off.
    hold();
    QVERIFY(manager->radioToTelAddMode);
    QVERIFY(key->property("add2r2t").toBool());
    shortPress();
    QVERIFY(!key->property("add2r2t").toBool());
    QVERIFY(manager->radioToTelAddMode);
    shortPress();
    QVERIFY(key->property("add2r2t").toBool());
    shortPress();
    QVERIFY(!key->property("add2r2t").toBool());
    hold();
    QVERIFY(!manager->radioToTelAddMode);
    QVERIFY(!key->property("add2r2t").toBool());
    QVERIFY(!key->property("isActive").toBool());
}

// Without any "Debug" setting a long hold of btVexas opens the position set-up "Настройка РП";
// the setting switched off keeps it closed.
void TestTerminalMain::vexasHeldOpensPositionSetup()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    Ui_TerminalMain* ui = m_window->form();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QPushButton* vexas = ui->btVexas;
    vexas->show();
    QVERIFY(vexas->isVisible() && vexas->isEnabled());
    vexas->setAutoRepeatDelay(20);
    vexas->setAutoRepeatInterval(10);
    auto* tester = m_window->findChild<DeviceTester*>();
    QVERIFY(tester);
    QVERIFY(!tester->isVisible());
    QTest::mousePress(vexas, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(vexas->property("clicks").toInt() >= 10, TestSupport::ScaledMs(3000));
    QTest::mouseRelease(vexas, Qt::LeftButton);
    QTRY_VERIFY(tester->isVisible());
    QCOMPARE(tester->windowTitle(), QStringLiteral("Настройка РП"));
    tester->hide();
    delete m_window;
    m_peer->ClearReceived();

    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/ShowVexaTester"), false);
    }
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    vexas = m_window->form()->btVexas;
    vexas->show();
    vexas->setAutoRepeatDelay(20);
    vexas->setAutoRepeatInterval(10);
    QTest::mousePress(vexas, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(vexas->property("clicks").toInt() >= 10, TestSupport::ScaledMs(3000));
    QTest::mouseRelease(vexas, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!m_window->findChild<DeviceTester*>()->isVisible());
}

void TestTerminalMain::deviceFunctionsRefused()
{
    QVERIFY(StartWithForm(plainForm(demoPages, {{"toolbar", "btGlobalHandset=2|btSplit=2|btIncomingMute=2"}})));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannelManager* cm = m_window->channelManager();
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // No handset on this position: the handset function does not stay on and signal 4 sounds.
    ui->btGlobalHandset->setCheckable(true);
    ui->btGlobalHandset->click();
    QVERIFY(!ui->btGlobalHandset->isChecked());
    QVERIFY(!sounds.isEmpty());
    QCOMPARE(sounds.last().first().toInt(), 4);

    // Split without configured split devices: off, and the box tells why.
    ui->btSplit->setCheckable(true);
    ui->btSplit->click();
    QVERIFY(!ui->btSplit->isChecked());
    QVERIFY(!cm->splitMode);
    QVERIFY(ui->btVexas->isEnabled());
    bool told = false;
    for (QMessageBox* box : m_window->findChildren<QMessageBox*>())
        told = told || box->informativeText().contains(QStringLiteral("Требуется настройка на СТКУ"));
    QVERIFY(told);

    // No call rings: the incoming-call signals are muted and the button stays on.
    ui->btIncomingMute->setCheckable(true);
    ui->btIncomingMute->click();
    QVERIFY(ui->btIncomingMute->isChecked());
    int incoming = 0;
    for (const CAcousticVoice& voice : cm->acousticSignalList())
        if (voice.eventId == 6 || (voice.eventId >= 12 && voice.eventId <= 25)) {
            ++incoming;
            QVERIFY2(voice.muted, qPrintable(QString::number(voice.eventId)));
        }
    QVERIFY(incoming > 0);
    ui->btIncomingMute->click();
    for (const CAcousticVoice& voice : cm->acousticSignalList())
        QVERIFY(!(voice.eventId == 6 && voice.muted));

    // While a button rings the same key silences that call only, and does not stay on.
    TerminalChannel* ringing = nullptr;
    for (TerminalChannel* c : cm->channelList())
        if (!ringing && c->kind == CT_SIP && qobject_cast<ZURVButton*>(c->widget) && !c->handsetWaiting &&
            !c->alarmCall)
            ringing = c;
    QVERIFY(ringing);
    ringing->setMuteIncomingCall(false);
    ringing->setAlerting(true);
    ui->btIncomingMute->click();
    QVERIFY(ringing->muteIncomingCall());
    QVERIFY(!ui->btIncomingMute->isChecked());
    for (const CAcousticVoice& voice : cm->acousticSignalList())
        QVERIFY(!(voice.eventId == 6 && voice.muted));
    ringing->setAlerting(false);

    // Switching the mute off while a call rings plays the signal that rings for it: a configured
    // signal without a player gives way to the default one, and is not asked for itself.
    ui->btIncomingMute->click();
    QVERIFY(ui->btIncomingMute->isChecked());
    ringing->setMuteIncomingCall(false);
    int silent = 0;
    for (int event = 12; event <= 25 && !silent; ++event) {
        TerminalChannel* player = cm->eventPlayerChannel(event);
        if (!player || cm->channelSessionId(player, false, false) == 0)
            silent = event;
    }
    QVERIFY(silent);
    ringing->incomingVoiceEvent = silent;
    ringing->setAlerting(true);
    sounds.clear();
    ui->btIncomingMute->click();
    QVERIFY(!ui->btIncomingMute->isChecked());
    QList<int> played;
    for (const QList<QVariant>& sound : qAsConst(sounds))
        played << sound.first().toInt();
    QVERIFY2(played.contains(cm->incomingCallEventId(ringing)), qPrintable(QString::number(played.size())));
    QVERIFY(!played.contains(silent));
    ringing->setAlerting(false);
    ringing->incomingVoiceEvent = 0;
}

void TestTerminalMain::alarmButtonCallsBack()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    QPushButton* alarm = m_window->form()->btAlarmIn;
    alarm->setProperty("alarmAddr", QStringLiteral("7001@10.0.0.70"));
    alarm->setProperty("alarmId", 4);
    // A short press with neither call: a call-back call to the alarm's source.
    int from = m_peer->ReceivedWithCode(P1_SA).size();
    alarm->click();
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SA).size() > from; }, TestSupport::EventWaitMs));
    QVERIFY(m_peer->ReceivedWithCode(P1_SA).last().contains("7001@10.0.0.70"));
    QVERIFY(alarm->property("alarmChanOut").isValid());
    QVERIFY(alarm->property("alarmOn").toBool());
    bool logged = false;
    for (const QString& line : qAsConst(m_log))
        logged = logged || line.contains(QStringLiteral("INALARM_NEW_PHASE_4: alarm gui button pressed short"));
    QVERIFY(logged);
    // A second short press ends it.
    from = m_log.size();
    alarm->click();
    logged = false;
    for (const QString& line : m_log.mid(from))
        logged = logged || line.contains(QStringLiteral("outgoing callback channel exists"));
    QVERIFY(logged);
    // Filed here as the outgoing call it was.
    const QList<CallHistoryRecord>& records = m_window->findChild<Dialer*>()->history()->records;
    QVERIFY(QTest::qWaitFor([&] { return !records.isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY2(!isIncomingCallResult(records.first().status), qPrintable(QString::number(records.first().status)));
    QCOMPARE(records.first().called, QStringLiteral("sip:7001@10.0.0.70"));
}

void TestTerminalMain::toolDeviceSelection_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("function");
    QTest::newRow("indirect calls") << "btIndirect" << "{INDIRECT_CALL_BUTTON}";
    QTest::newRow("conference") << "btConf" << "{CONFERENCE}";
    QTest::newRow("conference room") << "btConfRoom" << "{CONFERENCE}";
    QTest::newRow("short documentation") << "btShortDoc" << "{SHORTDOC}";
}

void TestTerminalMain::toolDeviceSelection()
{
    QFETCH(QString, button);
    QFETCH(QString, function);
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    auto* target = m_window->findChild<QPushButton*>(button);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(target && selector);
    // In the device-selector mode the tool button opens its function's device selection.
    m_window->setDeviceSelectorActive(true);
    target->click();
    QVERIFY(selector->isVisible());
    QVERIFY(selector->channel());
    QCOMPARE(selector->channel()->buttonID(), function);
    QVERIFY(!m_window->isDeviceSelectorActive());
    // A second one replaces the first configuration channel, which goes once the selector has
    // returned from letting it go.
    QPointer<TerminalChannel> first = selector->channel();
    m_window->setDeviceSelectorActive(true);
    target->click();
    QVERIFY(selector->channel() && selector->channel() != first);
    QVERIFY(m_window->channelManager()->containsChannel(first));
    QTRY_VERIFY(first.isNull());
    // Closing the selector ends the second one the same way; nothing waits for a next selection.
    QPointer<TerminalChannel> second = selector->channel();
    selector->hide();
    QVERIFY(m_window->channelManager()->containsChannel(second));
    QTRY_VERIFY(second.isNull());
    QVERIFY(!selector->channel());
}

void TestTerminalMain::vexasReset_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// "Сброс РП": after the confirmation the operator's device choices are gone and every channel has
// the devices its panel configuration gave it again, the selector is closed and the
// device-selector mode is off; cancelled, nothing changes.
void TestTerminalMain::vexasReset()
{
    QFETCH(bool, accept);
    // r1 is configured to talk on device 9 with PTT device 7.
    const QByteArray configured = radio("r1", "TWR 118.1", 101, 10, 10)
                                      .replace("</widget>", prop("vexaTalker", "number", "9")
                                                                + "<property name=\"vexaPttList\"><stringlist>"
                                                                  "<string>7</string></stringlist></property></widget>");
    QVERIFY(StartWithForm(plainForm(tabs("tabs", {{"Radio", configured + radio("r2", "APP 121.3", 102, 260, 10)}}),
                                    demoSections)));
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(cm->operativeSetup);
    cm->operativeSetup->setValue(QStringLiteral("r1"), QStringLiteral("talk-device-id"), QStringLiteral("7"));
    auto* selector = m_window->findChild<cdeviceselector*>();
    TerminalChannel* r1 = cm->channelForRadioStation(
        m_window->form()->guiContainer->findChild<ZURVRadioStation*>(QStringLiteral("r1")));
    QVERIFY(r1);
    QCOMPARE(r1->vexaTalker(), 9);
    // The operator's own choices.
    r1->setVexaTalker(5);
    r1->setVexaPttList({QStringLiteral("5")});
    m_window->showDeviceSelector(r1);
    QVERIFY(selector->isVisible());
    m_window->setDeviceSelectorActive(true);
    const int from = m_peer->ReceivedWithCode(P1_STATS).size();

    QTest::mouseClick(m_window->form()->btVexasReset, Qt::LeftButton);
    QMessageBox* box = nullptr;
    for (QMessageBox* b : m_window->findChildren<QMessageBox*>())
        if (b->isVisible())
            box = b;
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Сброс назначенных на кнопки разговорных приборов."));
    QTest::mouseClick(box->button(accept ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
    QTest::qWait(50);

    bool stored = false;
    cm->operativeSetup->value(QStringLiteral("r1"), QStringLiteral("talk-device-id"), &stored);
    QCOMPARE(stored, !accept);
    QCOMPARE(selector->isVisible(), !accept);
    QCOMPARE(m_window->isDeviceSelectorActive(), !accept);
    QCOMPARE(r1->vexaTalker(), accept ? 9 : 5);
    QCOMPARE(r1->vexaPttList(), QStringList{accept ? QStringLiteral("7") : QStringLiteral("5")});
    bool logged = false;
    for (const QString& line : qAsConst(m_log))
        logged = logged || line.contains(QStringLiteral("CONFIG: resetOperativeSettings -> "));
    QCOMPARE(logged, accept);
    QList<QByteArray> reported;
    QVERIFY(QTest::qWaitFor([&] {
        reported.clear();
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_STATS).mid(from)) {
            P1StatisticFix fix;
            if (P1StatisticFix::Read(frame, fix) && fix.flags == 176)
                reported << fix.button;
        }
        return !accept || !reported.isEmpty();
    }, TestSupport::EventWaitMs));
    QCOMPARE(reported.contains(QStringLiteral("Сброс РП").toUtf8()), accept);
    if (!accept)
        selector->hide();
}

void TestTerminalMain::volumeButtonTarget_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<float>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slider");
    QTest::newRow("training intercom, negative") << true << -1.5f << QStringLiteral("ГГС\n-1.5 дБ") << -15;
    QTest::newRow("radio, positive") << false << 2.0f << QStringLiteral("РАДИО\n+2.0 дБ") << 20;
    QTest::newRow("radio, zero") << false << 0.0f << QStringLiteral("РАДИО\n+0.0 дБ") << 0;
}

// The volume button chooses what the slider sets and shows that offset; moving the slider
// there applies nothing.
void TestTerminalMain::volumeButtonTarget()
{
    QFETCH(bool, checked);
    QFETCH(float, offset);
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    if (checked) {
        cm->telephoneVolumeOffset = offset;
        cm->radioVolumeOffset = 9.0f;
    } else {
        cm->radioVolumeOffset = offset;
        cm->telephoneVolumeOffset = 9.0f;
    }
    QSignalSpy moved(ui->sliderVolume, &QSlider::valueChanged);
    ui->btVolume->setChecked(!checked);
    ui->btVolume->setChecked(checked);
    QTEST(ui->btVolume->text(), "text");
    QTEST(ui->btVolume->accessibleName(), "text");
    QTEST(ui->sliderVolume->value(), "slider");
    QCOMPARE(ui->sliderVolume->text(), checked ? QStringLiteral("ГГС") : QStringLiteral("РАДИО"));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(checked ? cm->telephoneVolumeOffset : cm->radioVolumeOffset, offset);
}

void TestTerminalMain::realServerInstalledPanel()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    // The panel form installed on the real terminal server reaches the panel.
    // The demo form of the README's run command, installed on the real terminal server.
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QFile demo(QStringLiteral(ZEDI_DEMO_PANEL));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    // The title is the position's name, as the demo's run gives it.
    const QByteArray form = demo.readAll()
                                .replace("@TITLE@", QByteArray("Позиция 1").toBase64())
                                .replace("@PEER_NAME@", QByteArray("Позиция 2"));
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), form));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    m_window = new TerminalMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("8:CONFIG: Reloading UI...done")); }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ScaledMs(5000)));
    QFile stored(uiConfigFilePath);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), form);
    QCOMPARE(PanelButtonIds(), QStringList({"a1", "c1"}));
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: reading general....ok")));
    QCOMPARE(m_window->form()->lTerminalName->text(), QStringLiteral("Позиция 1"));
    // On the demo's screen the panel fills the panel area, as it did with a layout: the form has
    // none, as the terminal editor saves it, so an editor save keeps this size.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* tabs = m_window->form()->guiContainer->findChild<QTabWidget*>();
    QVERIFY(tabs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->form()->guiContainer->size(), QSize(1194, 948), TestSupport::EventWaitMs);
    QCOMPARE(QRect(tabs->mapTo(m_window->form()->guiContainer, QPoint()), tabs->size()), QRect(9, 9, 1176, 930));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QTest::qWait(50);
            QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-demo-%1.png").arg(page)));
        }
    }
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

namespace {

bool WriteConfig(const QByteArray& bytes)
{
    QFile file(uiConfigFilePath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A page's layout as text: button names, "gap" for a fixed 84-pixel spacer, "stretch" for the
// expanding one.
QString LayoutText(QWidget* page)
{
    QStringList items;
    QLayout* layout = page->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            items << item->widget()->objectName();
        else if (QSpacerItem* spacer = item->spacerItem())
            items << (spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding
                          ? QStringLiteral("stretch")
                          : QStringLiteral("gap%1").arg(spacer->sizeHint().width()));
    }
    return items.join(QLatin1Char(','));
}

} // namespace

void TestTerminalMain::toolbarSections_data()
{
    QTest::addColumn<QByteArray>("toolbar");
    QTest::addColumn<QByteArray>("toolbar0");
    QTest::addColumn<QString>("page0");
    QTest::addColumn<QString>("page1");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("manual");
    const QString defaults0 = QStringLiteral("btHold,btIntrusion,btEavesdrop,btConf,btRefer,stretch");
    const QString defaults1 = QStringLiteral("btAutoRedial,btIntercept,btRetrans,btRadioToTel,btShortDoc,btAcoustics,btTools,btLockTerminal,stretch");
    QTest::newRow("empty sections give the defaults") << QByteArray() << QByteArray() << defaults0 << defaults1 << false << false;
    QTest::newRow("gap and unknown name") << QByteArray("btHold=2") << QByteArray("btHold,,btNothing,btConf") << "btHold,gap84,btConf,stretch"
                                          << defaults1 << false << false;
    QTest::newRow("hidden by toolbar, named on a page") << QByteArray("btHold=0") << QByteArray("btHold") << "btHold,stretch"
                                                        << defaults1 << false << false;
    QTest::newRow("login and manual update") << QByteArray("btLogin=2|btConfigUpdate=2") << QByteArray("btConf")
                                             << "btConf,stretch" << defaults1 << true << true;
    QTest::newRow("login partly checked is off") << QByteArray("btLogin=1|btConfigUpdate=1") << QByteArray("btConf")
                                                 << "btConf,stretch" << defaults1 << false << false;
}

void TestTerminalMain::toolbarSections()
{
    QFETCH(QByteArray, toolbar);
    QFETCH(QByteArray, toolbar0);
    QFETCH(bool, login);
    QFETCH(bool, manual);
    QVERIFY(WriteConfig(plainForm(QByteArray(), {{"toolbar", toolbar}, {"toolbar0", toolbar0}})));
    m_window = new TerminalMain;
    m_window->reloadToolbarSettings();
    Ui_TerminalMain* ui = m_window->form();
    QTEST(LayoutText(ui->toolbar0), "page0");
    QTEST(LayoutText(ui->toolbar1), "page1");
    QCOMPARE(operatorManager->authSupport, login);
    QCOMPARE(!ui->btLogin->isHidden(), login);
    QCOMPARE(ui->btLogin->property("tbvis").toBool(), login);
    QCOMPARE(m_window->manualUpdateMode(), manual);
    // Page buttons that no list names stay hidden; a named one is shown.
    QCOMPARE(ui->btPriority->isHidden(), true);
    QCOMPARE(ui->btPriority->property("tbvis").toBool(), false);
    QVERIFY(!ui->btToolbarSwitcher->isHidden());
    // Pressing moves a button's indicator labels one pixel right and down; releasing moves them back.
    auto* strip = ui->btRefer->findChild<QLabel*>(QStringLiteral("indReferAddr"));
    QVERIFY(strip);
    const QPoint rest = strip->pos();
    QTest::mousePress(ui->btRefer, Qt::LeftButton);
    QCOMPARE(strip->pos(), rest + QPoint(1, 1));
    QTest::mouseRelease(ui->btRefer, Qt::LeftButton);
    QCOMPARE(strip->pos(), rest);
    QVERIFY(m_window->toolbarModeButtons().first() == ui->btToolbarSwitcher);
    QCOMPARE(m_window->toolbarModeButtons().count(ui->btLockTerminal), 1);
}

void TestTerminalMain::sectionReloaders()
{
    const QByteArray form = plainForm(QByteArray(), {{"codecs", "Audio=8,0,x,101|Video="},
                                                     {"aons", "5|Five,0|Zero,x|Bad,-3|Minus,7"},
                                                     {"sips", "sip:a@h,,sip:b@h"},
                                                     {"alarms", "3|Fire|5,x|Bad|1,4|Flood|2|9|#00ff00:#000000|1|2"},
                                                     {"alarmpaths", "3=garbage||12345678901=x"},
                                                     {"vexachannels", "3,1,3,2"},
                                                     {"defvexachannels", "1,2,3,4,5,6"},
                                                     {"indirectchannels", "20,21"},
                                                     {"resources", "Tower|1|10.0.0.9|0||tower|201|7"},
                                                     {"agents", "1|0|Chief|100|desc|7"}});
    QVERIFY(WriteConfig(form));
    m_window = new TerminalMain;
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    m_window->reloadAudioCodecsInfo();
    QCOMPARE(m_window->audioPayloadTypes, QVector<uchar>({8, 0, 101}));
    m_window->reloadAonsInfo();
    QCOMPARE(aonsTable.keys(), QList<int>({-3, 5}));
    m_window->reloadSipsInfo();
    QCOMPARE(m_window->ownSipAddresses, QStringList({"sip:a@h", "sip:b@h", ""}));
    m_window->reloadSaoConfig();
    QCOMPARE(m_window->alarmList()->size(), 2);
    QCOMPARE(m_window->alarmList()->alarm(3)->signalDuration, 5);
    QCOMPARE(m_window->alarmList()->alarm(4)->buttonColor, QStringLiteral("#00ff00:#000000"));
    m_window->reloadVexaChannels();
    QStringList tips;
    for (int i = 0; i < m_window->form()->btVexas->layout()->count(); ++i)
        tips << m_window->form()->btVexas->layout()->itemAt(i)->widget()->toolTip();
    QCOMPARE(tips.size(), 3);
    QVERIFY(tips.first().endsWith(QLatin1String(" 3")) && tips.last().endsWith(QLatin1String(" 2")));
    m_window->loadDefaultVexaChannels();
    QCOMPARE(defaultPlayDeviceIds.mid(0, 4), QVector<int>({1, 3, 5, -1}));
    QCOMPARE(defaultTalkDeviceIds.mid(0, 4), QVector<int>({2, 4, 6, -1}));
    m_window->reloadIndirectChannels();
    QCOMPARE(m_window->indirectChannelId, 20u);
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Creating indirect channel 20")));
    m_window->reloadResourcesInfo();
    m_window->reloadAgentsInfo();
    QCOMPARE(resourceDirectory->addressList(QStringLiteral("Tower")), QStringLiteral("sip:tower@10.0.0.9"));
    QCOMPARE(agentDirectory->nameForAddress(QStringLiteral("sip:100@10.0.0.9")), QStringLiteral("Chief"));
    // The reader's line for every section.
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: reading codecs....ok")));
}

void TestTerminalMain::themeAndLogReloads_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("text"); // "%port": the log listener's
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("line");
    QTest::newRow("theme") << QByteArray("theme") << QByteArray("green") << "Misc/Theme" << "" << "green"
                           << "CONFIG: Reloading theme...applying 'green'";
    QTest::newRow("theme back to the default") << QByteArray("theme") << QByteArray() << "Misc/Theme" << "green" << ""
                                               << "CONFIG: Reloading theme...applying ''";
    QTest::newRow("theme kept") << QByteArray("theme") << QByteArray("green") << "Misc/Theme" << "green" << "green"
                                << "CONFIG: Reloading theme...not needed";
    QTest::newRow("log level, low 8 bits") << QByteArray("logs") << QByteArray("x|LogLevel = 261|=") << "MAIN/LogLevel"
                                           << "8" << "5" << "CONFIG: Reloading log settings...level 5, addr ";
    QTest::newRow("log level not a number") << QByteArray("logs") << QByteArray("LogLevel=x") << "MAIN/LogLevel" << "8"
                                            << "0" << "CONFIG: Reloading log settings...level 0, addr ";
    QTest::newRow("log address") << QByteArray("logs") << QByteArray("LogLevel=8|LogAddress=127.0.0.1:%port")
                                 << "MAIN/LogAddress" << "0.0.0.0:0" << "127.0.0.1:%port"
                                 << "CONFIG: Reloading log settings...level 8, addr 127.0.0.1:%port";
    QTest::newRow("logs kept") << QByteArray("logs") << QByteArray("LogLevel=8|Other=1") << "MAIN/LogLevel" << "8" << "8"
                               << "CONFIG: Reloading log settings...not needed";
}

// The sections "theme" and "logs" of a reload: stored for the next start, applied at once (the
// style sheets, the log level, the log's network copy), and a second reload of the same
// section changes nothing.
void TestTerminalMain::themeAndLogReloads()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(QString, line);
    UdpLogListener listener;
    QVERIFY(listener.Start());
    const QString port = QString::number(listener.Port());
    text.replace("%port", port.toLatin1());
    expected.replace(QLatin1String("%port"), port);
    line.replace(QLatin1String("%port"), port);
    const int level = terminalLogLevel;
    const auto restore = qScopeGuard([level] { terminalLogLevel = level; });
    terminalLogLevel = 8;
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(key, stored);
    }
    QVERIFY(WriteConfig(plainForm(QByteArray(), {{section, text}})));
    m_window = new TerminalMain;
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& written, int lvl) { m_log << QStringLiteral("%1:%2").arg(lvl).arg(written); });
    QString sheet = qApp->styleSheet();
    for (int pass = 1; pass <= 2; ++pass) {
        m_log.clear();
        if (section == "theme")
            m_window->reloadTheme();
        else
            m_window->reloadLogSettings();
        QVERIFY2(m_log.contains(QStringLiteral("8:") +
                                (pass == 1 ? line
                                           : section == "theme" ? QStringLiteral("CONFIG: Reloading theme...not needed")
                                                                : QStringLiteral("CONFIG: Reloading log settings...not needed"))),
                 qPrintable(m_log.join(QLatin1Char('\n'))));
        std::unique_ptr<QSettings> settings(Settings());
        QCOMPARE(settings->value(key).toString(), expected);
        if (section == "theme") {
            // Applied at once when it changed; the sheet in use stays otherwise.
            QCOMPARE(qApp->styleSheet(), pass == 1 && line.contains(QLatin1String("applying")) ? themeStyleSheet(expected) : sheet);
            sheet = qApp->styleSheet();
        } else if (key == QLatin1String("MAIN/LogLevel")) {
            QCOMPARE(terminalLogLevel, expected.toInt());
        } else {
            QCOMPARE(m_window->logPort(), listener.Port());
            m_window->writeLog(QStringLiteral("after the reload %1").arg(pass), 8);
            QVERIFY2(listener.WaitFor(QStringLiteral("after the reload %1").arg(pass), TestSupport::EventWaitMs),
                     qPrintable(listener.Tail()));
        }
    }
}

void TestTerminalMain::radioGroupsNumbered()
{
    // Own best-signal groups start above the largest configured radio group.
    auto grouped = [](const QByteArray& id, uint channel, int group, int x) {
        QByteArray xml = radio(id, id, channel, x, 10);
        xml.insert(xml.indexOf("</widget>"), prop("radioGroupID", "number", QByteArray::number(group)));
        return xml;
    };
    QVERIFY(StartWithForm(plainForm(tabs("tabs", {{"Radio", grouped("g3", 101, 3, 10) + grouped("g7", 102, 7, 260)}}))));
    TerminalChannelManager* manager = m_window->channelManager();
    QCOMPARE(manager->bssGroupLimit, 1007);
    QList<uint> groups;
    for (TerminalChannel* channel : manager->radioChannels(false, false))
        groups << channel->bssGroupId;
    std::sort(groups.begin(), groups.end());
    QCOMPARE(groups, QList<uint>({1008, 1009}));
}

void TestTerminalMain::generalSettingsReachWindow()
{
    // Before any configuration: the preset values and empty function tables.
    generalSettings.load(QStringLiteral("IntrusionAllowed=0|VADV=40|TM=1"));
    toolbarFunctionTables[0] = {5};
    m_window = new TerminalMain;
    QVERIFY(generalSettings.IntrusionAllowed);
    QCOMPARE(generalSettings.VADV, quint16(0));
    QCOMPARE(generalSettings.TM, -1);
    QCOMPARE(toolbarFunctionTables[0], QVector<int>(32, -1));
    QCOMPARE(toolbarFunctionTables[1], QVector<int>(32, -1));
    delete m_window;

    // A two-line title, no volume control, idle checks off.
    const QByteArray title = QByteArray("Пост 7\nЗал 2").toBase64();
    QVERIFY(WriteConfig(plainForm(QByteArray(), {{"general", "TT=" + title + "|MVOL=0|WndTO=0|SSVR=0|BSS_ALH=37|BSS_VT=12"}})));
    m_window = new TerminalMain;
    Ui_TerminalMain* ui = m_window->form();
    ui->btVolume->setChecked(true);
    // A best-signal group built before the reload takes its values.
    BssProcessor* bss = BssProcessor::instance();
    bss->setGroupConfig(77, QStringLiteral("r77"));
    m_window->reloadGeneralSettings();
    QCOMPARE(bss->groupConfig(77).activityLostHyst, 37);
    QCOMPARE(bss->groupConfig(77).voicedThreshold, 12u);
    QCOMPARE(ui->lTerminalName->text(), QStringLiteral("Пост 7"));
    QCOMPARE(ui->lTerminalNameEx->text(), QStringLiteral("Зал 2"));
    QVERIFY(!ui->lTerminalName->isHidden() && !ui->lTerminalNameEx->isHidden());
    QCOMPARE(ui->lTerminalName->property("plaintitle").toBool(), false);
    QVERIFY(!ui->btVolume->isEnabled() && !ui->sliderVolume->isEnabled());
    QVERIFY(!ui->btVolume->isChecked());
    QCOMPARE(ui->sliderVolume->value(), 0);
    QCOMPARE(generalSettings.MVOL, false);

    // An empty section: every default, both title labels hidden, a plain title.
    QVERIFY(WriteConfig(plainForm(QByteArray(), {{"general", ""}})));
    m_window->reloadGeneralSettings();
    QVERIFY(ui->lTerminalName->isHidden() && ui->lTerminalNameEx->isHidden());
    QCOMPARE(ui->lTerminalName->property("plaintitle").toBool(), true);
    QVERIFY(ui->btVolume->isEnabled());
    QCOMPARE(generalSettings.RadioPttSt, 60000000);
    QCOMPARE(bss->groupConfig(77).activityLostHyst, 25);
    QCOMPARE(bss->groupConfig(77).voicedThreshold, 30u);
    bss->init();
}

void TestTerminalMain::xmlPageChangeConnectedOnce()
{
    QVERIFY(StartWithForm(xmlConfiguration("Main", {{"One", xmlButton("x1", "Call 1", 5, 5)}, {"Two", QByteArray()}})));
    auto* tabs = m_window->form()->guiContainer->findChild<QTabWidget*>();
    QVERIFY(tabs);
    m_log.clear();
    tabs->setCurrentIndex(1);
    QCOMPARE(m_log.filter(QStringLiteral("GUI: page 1 'Two'")).size(), 1);
}

void TestTerminalMain::roleSelectorAsksOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("role");
    QTest::newRow("yes") << QStringLiteral("Да") << QStringLiteral("A");
    QTest::newRow("cancel") << QStringLiteral("Отмена") << QStringLiteral("B");
}

void TestTerminalMain::roleSelectorAsksOnce()
{
    QFETCH(QString, answer);
    QVERIFY(StartWithForm(roleForm({"A", "B", "C"}, "C", 1, {rolePage("A"), rolePage("B"), rolePage("C")}, demoSections)));
    int asked = 0;
    // The loaded role asks nothing; another one asks once.
    m_window->roleSelected(QStringLiteral("B"));
    m_window->roleSelected(QStringLiteral("A"));
    // The question does not block; the answer runs the switch.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        ++asked;
        QVERIFY(box->text().contains(QStringLiteral("<b>A</b>")));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
    }
    QCOMPARE(asked, 1);
    QTEST(currentRoleName, "role");
    QCOMPARE(PanelButtonIds(), QStringList({currentRoleName + QStringLiteral("1")}));
    QVERIFY(!m_window->isGuiLoading());
}

void TestTerminalMain::roleSwitchKeepsSavedRadioStates()
{
    {
        QSettings state(radioStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("r1/Rx"), true);
    }
    const QByteArray radios = tabs("tB", {{"Radio", radio("r1", "TWR 118.1", 101, 10, 10) + radio("r2", "APP 121.3", 102, 260, 10) +
                                                        callButton("B1", "Call B1", 10, 200) + callButton("B2", "Call B2", 170, 200)}});
    QVERIFY(StartWithForm(roleForm({"A", "B"}, "", 0, {rolePage("A"), radios}, demoSections)));
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* headset = manager->createDeviceChannel(7, new QLabel(m_window));
    headset->lastStatus.sigStatus = CS_UP;
    headset->setLogicState(ZURV::LogicS);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->radioStatesRestored, TestSupport::ScaledMs(8000));

    m_window->roleSelected(QStringLiteral("B"), true);
    QCOMPARE(currentRoleName, QStringLiteral("B"));
    QWidget* panel = m_window->form()->guiContainer;
    QSignalSpy rx1(panel->findChild<QWidget*>(QStringLiteral("r1")), SIGNAL(clickedRadioRx()));
    QVERIFY(rx1.isValid());
    // A radio of the new role changes before the restore has run: the stored states are not
    // overwritten by the still idle radios, and the restore brings them back.
    TerminalChannel* r2 = manager->channelsByButtonId({QStringLiteral("r2")}, true).value(0);
    QVERIFY(r2);
    r2->setLogicStateRx(ZURV::LogicM);
    QVERIFY(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("r1/Rx")).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(rx1.count(), 1, TestSupport::ScaledMs(8000));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->radioStatesRestored, TestSupport::EventWaitMs);

    // A button marked invalid is offered to the conference room no more.
    auto sourceTexts = [this] {
        QStringList texts;
        for (QListWidget* list : m_window->findChild<ConferenceRoom*>()->findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        return texts.join(QLatin1Char('\n'));
    };
    QVERIFY2(sourceTexts().contains(QStringLiteral("Call B2")), qPrintable(sourceTexts()));
    panel->findChild<ZURVButton*>(QStringLiteral("B2"))->setInvalid(true);
    m_window->reloadConferenceRoomSources();
    QVERIFY2(!sourceTexts().contains(QStringLiteral("Call B2")), qPrintable(sourceTexts()));
    QVERIFY(sourceTexts().contains(QStringLiteral("Call B1")));
    // A locked terminal (the whole panel area disabled) still offers its keys.
    m_window->setTerminalLock(true);
    m_window->reloadConferenceRoomSources();
    QVERIFY2(sourceTexts().contains(QStringLiteral("Call B1")), qPrintable(sourceTexts()));
    m_window->setTerminalLock(false);
}

void TestTerminalMain::panelSwitchEndsSessions_data()
{
    QTest::addColumn<bool>("login");
    QTest::newRow("role switch by the role selector") << false;
    QTest::newRow("operator login after a reload") << true;
}

// A call up and a radio being activated when the panel is replaced: both sessions end on the
// server, none is left running out of the operator's reach.
void TestTerminalMain::panelSwitchEndsSessions()
{
    QFETCH(bool, login);
    // No operator devices in a test: calls need none.
    std::unique_ptr<QSettings>(Settings())->setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    const auto cleanupOverride = qScopeGuard([] { COperativeSetup::directoryOverride.clear(); });
    const QByteArray digest = OperatorManager::passwordDigest(QStringLiteral("ab1")).toLatin1();
    const QByteArray page = tabs("tA", {{"Page A", callButton("A1", "Call A", 10, 10) + radio("r1", "TWR 118.1", 101, 10, 100)}});
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("toolbar"), QByteArray(login ? "btHold=2|btLogin=2" : "btHold=2|btSelectRole=2"));
    sections.removeAt(0);
    if (login)
        sections << qMakePair(QByteArray("opers"), "7|Смирнов|smirnov|" + digest + "|3");
    QVERIFY(StartWithForm(roleForm({"A", "B"}, "", 0, {page, rolePage("B")}, sections)));
    Ui_TerminalMain* ui = m_window->form();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* dialog = m_window->findChild<OperatorLoginDialog*>();
    const auto logIn = [&] {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lwLogins"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        for (int code : {int(Qt::Key_Clear), int(Qt::Key_A), int(Qt::Key_B), int(Qt::Key_1)})
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->property("kbkey").toInt() == code)
                    QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btAuthorize")), Qt::LeftButton);
    };
    if (login) {
        QCOMPARE(ui->stackMain->currentWidget(), ui->pageLogin);
        logIn();
    }
    QTRY_COMPARE_WITH_TIMEOUT(ui->stackMain->currentWidget(), ui->pageGui, TestSupport::EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(PanelButtonIds().contains(QStringLiteral("A1")), TestSupport::EventWaitMs);
    terminalSettings.IgnoreHasVexas = true;

    ZURVButton* a1 = nullptr;
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>())
        if (button->buttonID() == QLatin1String("A1"))
            a1 = button;
    auto* station = ui->guiContainer->findChild<ZURVRadioStation*>(QStringLiteral("r1"));
    QVERIFY(a1 && station);
    const auto lastSa = [&](int from) {
        P1ActivateChannel sa;
        const QList<QByteArray> frames = m_peer->ReceivedWithCode(P1_SA);
        return frames.size() > from && P1ActivateChannel::Read(frames.last(), sa) ? sa : P1ActivateChannel();
    };
    const auto status = [&](const P1ActivateChannel& sa, quint32 session, quint8 sig) {
        P1StatusChannel rec;
        rec.head.cid = sa.head.cid;
        rec.session = session;
        rec.channel = sa.channel;
        rec.sigStatus = sig;
        rec.mediaStatus = sig;
        rec.caller = sa.caller;
        rec.called = sa.called;
        QByteArray packet;
        rec.Write(packet);
        return m_peer->Inject(packet);
    };
    // The call: pressed and answered.
    int sas = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(a1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_peer->ReceivedWithCode(P1_SA).size() > sas, TestSupport::EventWaitMs);
    QVERIFY(status(lastSa(sas), 501, CS_UP));
    TerminalChannel* call = m_window->channelManager()->channelForButton(a1);
    QTRY_COMPARE_WITH_TIMEOUT(call->logicState(), ZURV::LogicS, TestSupport::EventWaitMs);
    // The radio: its receiver switched on, its session not answered yet.
    sas = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(station->rxButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_peer->ReceivedWithCode(P1_SA).size() > sas, TestSupport::EventWaitMs);
    const P1ActivateChannel radioSa = lastSa(sas);

    const int from = m_peer->Received().size();
    if (login) {
        // The server pushes a configuration without the logged-in operator: after the reload
        // the login page asks for another one.
        sections.removeLast();
        sections << qMakePair(QByteArray("opers"), "8|Петров|petrov|" + digest + "|4");
        m_peer->SetForm(roleForm({"A", "B"}, "", 0, {page, rolePage("B")}, sections));
        for (quint8 type : {0, 1, 2})
            QVERIFY(m_peer->Inject(Setup(type, 1)));
        // The server reports the types done only once the position asked to apply them.
        QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs, from) >= 0);
        for (quint8 type : {0, 1, 2})
            QVERIFY(m_peer->Inject(Setup(type, 0)));
    } else {
        QTest::mouseClick(ui->btSelectRole, Qt::LeftButton);
        auto* selector = m_window->findChild<roleSelector*>();
        QTRY_VERIFY_WITH_TIMEOUT(selector && selector->isVisible(), TestSupport::EventWaitMs);
        auto* list = selector->findChild<QListWidget*>();
        QListWidgetItem* b = list->findItems(QStringLiteral("B"), Qt::MatchExactly).value(0);
        QVERIFY(b);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(b).center());
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMessageBox*>(widget); m && m->isVisible())
                    return m;
            return static_cast<QMessageBox*>(nullptr);
        }()) != nullptr, TestSupport::EventWaitMs);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Да"))
                QTest::mouseClick(button, Qt::LeftButton);
    }
    if (login) {
        QTRY_COMPARE_WITH_TIMEOUT(ui->stackMain->currentWidget(), ui->pageLogin, TestSupport::EventWaitMs);
        logIn();
    }
    QTRY_VERIFY_WITH_TIMEOUT(PanelButtonIds().contains(login ? QStringLiteral("A1") : QStringLiteral("B1")), TestSupport::EventWaitMs);
    // The radio's late answer finds no channel any more and is ended on arrival.
    QVERIFY(status(radioSa, 502, CS_UP));
    const auto ended = [&](quint32 session) {
        for (const QByteArray& frame : m_peer->Received().mid(from)) {
            P1DeactivateChannel sd;
            if (frame.size() > 1 && uchar(frame.at(0)) == P1_SD && P1DeactivateChannel::Read(frame, sd) &&
                sd.session == session)
                return sd.releaseCause == 16;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(501), TestSupport::EventWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ended(502), TestSupport::EventWaitMs);
    if (login) {
        // On a configuration push the call ends while the position goes down, before the
        // server is told to apply the new set-up.
        int callEnd = -1;
        int firstApply = -1;
        const QList<QByteArray> frames = m_peer->Received().mid(from);
        for (int i = 0; i < frames.size(); ++i) {
            P1DeactivateChannel sd;
            if (callEnd < 0 && uchar(frames.at(i).at(0)) == P1_SD && P1DeactivateChannel::Read(frames.at(i), sd) &&
                sd.session == 501)
                callEnd = i;
            if (firstApply < 0 && uchar(frames.at(i).at(0)) == P1_SETUP_APPLY)
                firstApply = i;
        }
        QVERIFY(firstApply >= 0);
        QVERIFY2(callEnd >= 0 && callEnd < firstApply, qPrintable(QStringLiteral("%1 %2").arg(callEnd).arg(firstApply)));
    }
}

// "Выбор РП" as the operator sees it: the headset's indicator shows the device and its session,
// and a touch of the key visibly switches the device selection on.
void TestTerminalMain::vexasKeyShowsDevicesAndSelection()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("vexachannels"), QByteArray("201,202"));
    const int from = m_peer->Received().size();
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QPushButton* key = m_window->form()->btVexas;
    QLabel* headset = nullptr;
    for (QLabel* label : key->findChildren<QLabel*>())
        if (label->property("vexa_indicator").toBool() && label->toolTip().contains(QStringLiteral("201")))
            headset = label;
    QVERIFY(headset);
    // The server brings the headset's session up.
    P1ActivateChannel sa;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->Received().mid(from))
            if (uchar(frame.at(0)) == P1_SA && P1ActivateChannel::Read(frame, sa) && sa.channel == 201)
                return true;
        return false;
    }, TestSupport::EventWaitMs));
    P1StatusChannel up;
    up.head.cid = sa.head.cid;
    up.session = 7201;
    up.channel = 201;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    up.caller = "Headset_#1";
    up.called = "Headset_#1";
    QByteArray packet;
    up.Write(packet);
    QVERIFY(m_peer->Inject(packet));
    QTRY_COMPARE_WITH_TIMEOUT(headset->property("vexa_devicetype").toString(), QStringLiteral("headset-green"), TestSupport::EventWaitMs);
    // The indicator is drawn: its session colour and the device's picture, not an empty label.
    const QImage shown = headset->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    QVERIFY2(colours.size() > 4, qPrintable(QString::number(colours.size())));
    QVERIFY(colours.contains(QColor(0x3a, 0x8a, 0x3a).rgb()));
    const QImage idle = key->grab().toImage();
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(key->grab().scaled(key->size() * 4).save(shots + QStringLiteral("/terminalmain-vexas-headset.png")));
    }
    // One touch: the selection mode is on, and the key shows it.
    QTest::mouseClick(key, Qt::LeftButton);
    QTRY_VERIFY(m_window->isDeviceSelectorActive());
    QTRY_VERIFY(key->grab().toImage() != idle);
    if (!shots.isEmpty())
        QVERIFY(key->grab().scaled(key->size() * 4).save(shots + QStringLiteral("/terminalmain-vexas-selection-mode.png")));
    QTest::mouseClick(key, Qt::LeftButton);
    QTRY_VERIFY(!m_window->isDeviceSelectorActive());
}

// The acoustic signal selector opened from its tool button on a position without signals: the
// notice of the empty list is read whole, not cut at the list's edge.
void TestTerminalMain::signalSelectorTextsWhole_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("grey") << QString();
    QTest::newRow("green") << QStringLiteral("green");
    QTest::newRow("quorvel") << QStringLiteral("quorvel");
}

void TestTerminalMain::signalSelectorTextsWhole()
{
    QFETCH(QString, theme);
    qApp->setStyleSheet(themeStyleSheet(theme));
    Sections sections = demoSections;
    sections[0].second += "|btAcoustics=2";
    // Headset and speakers: their buttons share the dialog's width with the list.
    sections << qMakePair(QByteArray("vexachannels"), QByteArray("201,202,203,204"));
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Ui_TerminalMain* ui = m_window->form();
    for (int page = 0; page < 4 && !ui->btAcoustics->isVisible(); ++page)
        QTest::mouseClick(ui->btToolbarSwitcher, Qt::LeftButton);
    QVERIFY(ui->btAcoustics->isVisible());
    QTest::mouseClick(ui->btAcoustics, Qt::LeftButton);
    auto* selector = m_window->findChild<cvoiceselector*>();
    QTRY_VERIFY(selector && selector->isVisible());
    QListWidget* list = selector->list();
    QCOMPARE(list->count(), 1);
    QListWidgetItem* notice = list->item(0);
    QCOMPARE(notice->text(), QStringLiteral("СОБЫТИЯ НЕ НАСТРОЕНЫ"));
    const QRect cell = list->visualItemRect(notice);
    const QRect needed = QFontMetrics(list->font()).boundingRect(QRect(0, 0, cell.width() - 4, 1000), Qt::TextWordWrap,
                                                                  notice->text());
    QVERIFY2(needed.width() <= cell.width() && needed.height() <= cell.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(needed.width()).arg(needed.height()).arg(cell.width()).arg(cell.height())));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(selector->grab().save(shots + QStringLiteral("/terminalmain-signal-selector-empty%1.png").arg(theme)));
    }
}

// The dialer bound by the reload to the indirect channel dials through the configured gateway.
void TestTerminalMain::dialerThroughIndirectChannel()
{
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("indirectchannels"), QByteArray("60"))
             << qMakePair(QByteArray("outergws"), QByteArray("1|ГТС|9%num%|5551234|123|1"));
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer && dialer->channel());
    QCOMPARE(dialer->channel()->channelId, 60u);
    dialer->show();
    QTest::qWait(150); // showing clears the number with a 100 ms click
    dialer->findChild<QPushButton*>(QStringLiteral("btOpenDialer"))->click();
    m_peer->ClearReceived();
    for (const char* name : {"bt1", "bt2", "bt3"})
        dialer->findChild<QPushButton*>(QLatin1String(name))->click();
    dialer->dialButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return !m_peer->ReceivedWithCode(P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(m_peer->ReceivedWithCode(P1_SA).size(), 1);
    P1ActivateChannel sa;
    QVERIFY(P1ActivateChannel::Read(m_peer->ReceivedWithCode(P1_SA).first(), sa));
    QCOMPARE(sa.channel, 60u);
    QVERIFY2(sa.called.contains("9123"), sa.called.constData());
    QCOMPARE(sa.caller, QByteArray("5551234"));
}

// A gateway that goes down can be chosen in neither dialer: the dialer window's nor the one the
// conference room holds.
void TestTerminalMain::gatewayStateInBothDialers()
{
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("indirectchannels"), QByteArray("60"))
             << qMakePair(QByteArray("outergws"), QByteArray("1|ГТС|9%num%@10.0.0.9|5551234|123|1"));
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    auto* room = m_window->findChild<ConferenceRoom*>();
    QVERIFY(room && room->dialer());
    QList<Dialer*> dialers;
    for (Dialer* dialer : m_window->findChildren<Dialer*>())
        dialers << dialer;
    QCOMPARE(dialers.size(), 2);
    QVERIFY(dialers.contains(room->dialer()));
    const auto entry = [](Dialer* dialer) -> QAction* {
        for (QMenu* menu : dialer->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("ГТС"))
                    return action;
        return nullptr;
    };
    for (Dialer* dialer : qAsConst(dialers))
        QVERIFY(entry(dialer) && entry(dialer)->isEnabled());
    P1StatusAddress down;
    down.head.cid = 80;
    down.address = "sip:gw@10.0.0.9";
    down.status = 1;
    QByteArray packet;
    down.Write(packet);
    QVERIFY(m_peer->Inject(packet));
    for (Dialer* dialer : qAsConst(dialers))
        QTRY_VERIFY_WITH_TIMEOUT(entry(dialer) && !entry(dialer)->isEnabled(), TestSupport::EventWaitMs);
}

// The receive side saved as active comes back in the third phase once an operator device is
// in session; a later change of the side rewrites the file.
void TestTerminalMain::radioStatesRestoredInPhases()
{
    {
        QSettings state(radioStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("r1/Rx"), true);
        state.setValue(QStringLiteral("r2/Rx"), false);
    }
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* r1 = manager->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    TerminalChannel* r2 = manager->channelsByButtonId({QStringLiteral("r2")}, true).value(0);
    QVERIFY(r1 && r2);
    // The Rx sub-button's click is what the restore does; the window's own handler acts on it.
    QWidget* panel = m_window->form()->guiContainer;
    QSignalSpy rx1(panel->findChild<QWidget*>(QStringLiteral("r1")), SIGNAL(clickedRadioRx()));
    QSignalSpy rx2(panel->findChild<QWidget*>(QStringLiteral("r2")), SIGNAL(clickedRadioRx()));
    QSignalSpy tx1(panel->findChild<QWidget*>(QStringLiteral("r1")), SIGNAL(clickedRadioTx()));
    QVERIFY(rx1.isValid() && rx2.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("8:CONFIG: Restoring active Radios BSS...skipping, no vexas!")),
                             TestSupport::ScaledMs(5000));
    QCOMPARE(int(r1->logicStateRx()), int(ZURV::LogicNone));

    auto* label = new QLabel(m_window);
    TerminalChannel* headset = manager->createDeviceChannel(7, label);
    headset->lastStatus.sigStatus = CS_UP;
    headset->setLogicState(ZURV::LogicS);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("8:CONFIG: Restoring active Radios Rx...")), TestSupport::ScaledMs(8000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 2400 && elapsed <= 4400 + 600, qPrintable(QString::number(elapsed)));
    const int bss = m_log.lastIndexOf(QStringLiteral("8:CONFIG: Restoring active Radios BSS..."));
    const int tx = m_log.indexOf(QStringLiteral("8:CONFIG: Restoring active Radios Tx..."));
    QVERIFY(bss >= 0 && tx > bss && m_log.indexOf(QStringLiteral("8:CONFIG: Restoring active Radios Rx...")) > tx);
    QVERIFY(m_window->radioStatesRestored);
    QCOMPARE(rx1.count(), 1);
    QCOMPARE(rx2.count(), 0);
    QCOMPARE(tx1.count(), 0); // no "Tx" key
    m_log.clear();
    QTest::qWait(1500);
    QVERIFY2(m_log.filter(QStringLiteral("Restoring active Radios")).isEmpty(), qPrintable(m_log.join(QLatin1Char('\n')))); // done once

    // A configuration update rebuilds the panel: its radios come back as they were.
    const int from = m_peer->Received().size();
    for (quint8 type : {0, 1})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    QVERIFY(m_peer->WaitFor(P1_SETUP_APPLY, TestSupport::EventWaitMs, from) >= 0);
    for (quint8 type : {0, 1})
        QVERIFY(m_peer->Inject(Setup(type, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("8:CONFIG: Configuration updated. Setting GUI ready.")),
                             TestSupport::EventWaitMs);
    QWidget* newR1 = panel->findChild<QWidget*>(QStringLiteral("r1"));
    QVERIFY(newR1);
    QSignalSpy rxAgain(newR1, SIGNAL(clickedRadioRx()));
    TerminalChannel* again = manager->createDeviceChannel(7, new QLabel(m_window));
    again->lastStatus.sigStatus = CS_UP;
    again->setLogicState(ZURV::LogicS);
    QTRY_COMPARE_WITH_TIMEOUT(rxAgain.count(), 1, TestSupport::ScaledMs(8000));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->radioStatesRestored, TestSupport::EventWaitMs);
    r1 = manager->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    QVERIFY(r1);

    // Switching the side off rewrites the file.
    manager->setGuiReady(true);
    r1->setLogicStateRx(ZURV::LogicM);
    QVERIFY(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("r1/Rx")).toBool());
    r1->setLogicStateRx(ZURV::LogicNone);
    QCOMPARE(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("r1/Rx")).toString(),
             QStringLiteral("false"));
}

// With "SaveGeneratorState" on and the generator button on the toolbar, a generator switched on
// is written to "genstate.conf", switched off removed, and restored silently.
void TestTerminalMain::generatorStatesKept()
{
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/SaveGeneratorState"), true);
    }
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* r1 = manager->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    TerminalChannel* r2 = manager->channelsByButtonId({QStringLiteral("r2")}, true).value(0);
    QVERIFY(r1 && r2);
    const auto stored = [] { return QSettings(generatorStateFilePath, QSettings::IniFormat).allKeys(); };

    m_window->form()->btGenerator->setProperty("tbvis", false);
    manager->setGuiReady(true);
    m_window->saveGeneratorState(r1, true);
    QVERIFY(stored().isEmpty()); // not on the toolbar: the file is not touched

    m_window->form()->btGenerator->setProperty("tbvis", true);
    r1->setGeneratorState(true, false);
    QCOMPARE(stored(), QStringList{"r1/gen"});
    m_window->saveGeneratorState(r2, true);
    m_window->saveGeneratorState(r1, false);
    QCOMPARE(stored(), QStringList{"r2/gen"});

    r1->setGeneratorState(false, true);
    r2->setGeneratorState(false, true);
    QCOMPARE(stored(), QStringList{"r2/gen"}); // silent changes are not saved
    QVERIFY(!r2->generatorState());
    m_window->restoreGeneratorStates();
    QVERIFY(r2->generatorState());
    QVERIFY(!r1->generatorState());
}

// A passive position marks the restore done at once and never writes the radio state file.
void TestTerminalMain::passivePositionSkipsRadioRestore()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    // Going passive ends a pending restore at once as done.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("8:CONFIG: Restoring active Radios BSS...skipping, no vexas!")),
                             TestSupport::ScaledMs(5000));
    m_window->setTerminalPassiveMode(1, true);
    QVERIFY(m_window->radioStatesRestored);
    m_log.clear();
    QTest::qWait(1600);
    QVERIFY(m_log.filter(QStringLiteral("Restoring active Radios")).isEmpty());
    // A restore started while passive logs the skip, marks itself done and reports the receive-prevent list.
    m_window->radioStatesRestored = false;
    const int sysMessages = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    m_window->loadRadioButtonStates();
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Restoring active Radios BSS...skipping, terminal in passive mode!")));
    QVERIFY(m_window->radioStatesRestored);
    QTRY_VERIFY(IndexOfMessage(m_peer->ReceivedWithCode(P1_SYS_MSG).mid(sysMessages), "RXPRVNT") >= 0);

    TerminalChannel* r1 = m_window->channelManager()->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    QVERIFY(r1);
    m_window->channelManager()->setGuiReady(true);
    r1->setLogicStateRx(ZURV::LogicM);
    m_window->saveRadioButtonStates();
    QVERIFY(!QFile::exists(radioStateFilePath));
    m_window->setTerminalPassiveMode(0, true);
    // Active again: nothing is saved until the restore has run.
    QVERIFY(!m_window->radioStatesRestored);
    m_window->saveRadioButtonStates();
    QVERIFY(!QFile::exists(radioStateFilePath));
    m_window->radioStatesRestored = true;
    r1->setLogicStateRx(ZURV::LogicM);
    m_window->saveRadioButtonStates();
    QVERIFY(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("r1/Rx")).toBool());
    // All radios switched off at once (role switch, login): the file keeps the states for the restore.
    m_window->skipRxTxStateSaving = true;
    r1->setLogicStateRx(ZURV::LogicNone);
    m_window->saveRadioButtonStates();
    m_window->skipRxTxStateSaving = false;
    QVERIFY(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("r1/Rx")).toBool());
    // Leaving the passive state starts the restore again.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("8:CONFIG: Restoring active Radios BSS...skipping, no vexas!")),
                             TestSupport::ScaledMs(3000));
}

// A BSS switch for a radio group: the powered group radio takes the switched radio's devices, the
// unpowered one stays off, the group is activated in two phases and a second switch before that is refused.
// With "РАДИО ПАРАМ" on, the best-signal key of a group's switch radio opens that radio's
// parameters, as its other keys do, and switches nothing.
void TestTerminalMain::radioParametersFromBssKey()
{
    QByteArray master = radio("b5", "b5", 100, 10, 10);
    master.insert(master.indexOf("</widget>"), prop("radioGroupID", "number", "5") + prop("bssSwitch", "bool", "true"));
    QByteArray member = radio("gA", "gA", 101, 260, 10);
    member.insert(member.indexOf("</widget>"), prop("radioGroupID", "number", "5"));
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("toolbar1"), QByteArray("btFreqRadio"));
    QVERIFY(StartWithForm(plainForm(tabs("tabs", {{"Radio", master + member}}), sections)));
    Ui_TerminalMain* ui = m_window->form();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->setTerminalLock(false);
    ui->wToolbars->setCurrentIndex(1);
    QVERIFY(ui->btFreqRadio->isVisible());
    QTest::mouseClick(ui->btFreqRadio, Qt::LeftButton);
    QVERIFY(ui->btFreqRadio->isChecked());
    auto* station = ui->guiContainer->findChild<ZURVRadioStation*>(QStringLiteral("b5"));
    QVERIFY(station && station->bssButton() && station->bssButton()->isVisible());
    auto* parameters = m_window->findChild<radioFreq*>();
    QVERIFY(parameters && !parameters->isVisible());
    QTest::mouseClick(station->bssButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(parameters->isVisible(), TestSupport::EventWaitMs);
    QVERIFY(!ui->btFreqRadio->isChecked());
    QVERIFY(!m_log.contains(QStringLiteral("8:GUI: RADIO bss switched ON for group #5")));
}

void TestTerminalMain::radioBssSwitchesGroup()
{
    auto grouped = [](const QByteArray& id, uint channel, int x, bool bssSwitch) {
        QByteArray xml = radio(id, id, channel, x, 10);
        QByteArray extra = prop("radioGroupID", "number", "5");
        if (bssSwitch)
            extra += prop("bssSwitch", "bool", "true");
        xml.insert(xml.indexOf("</widget>"), extra);
        return xml;
    };
    QByteArray powered = radio("p9", "p9", 103, 760, 10);
    powered.insert(powered.indexOf("</widget>"), prop("powerSwitch", "bool", "true"));
    QVERIFY(StartWithForm(plainForm(tabs(
        "tabs", {{"Radio", grouped("b5", 100, 10, true) + grouped("gA", 101, 260, false) + grouped("gB", 102, 510, false) +
                               powered}}))));
    // The reload powers the power-switch radio on and ties the group radios to their BSS switch.
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Activating radio power switch channel 103")));
    QCOMPARE(m_log.filter(QStringLiteral("Activating radio power switch channel")).size(), 1);
    TerminalChannelManager* manager = m_window->channelManager();
    const auto byId = [manager](const char* id) {
        return manager->channelsByButtonId({QString::fromLatin1(id)}, true).value(0);
    };
    TerminalChannel* master = byId("b5");
    TerminalChannel* a = byId("gA");
    TerminalChannel* b = byId("gB");
    QVERIFY(master && a && b);
    QVERIFY(master->bssSwitch());
    QCOMPARE(a->bssGroupSwitchRadio, master);
    QCOMPARE(b->bssGroupSwitchRadio, master);
    QVERIFY(!master->bssGroupSwitchRadio);
    QWidget* panel = m_window->form()->guiContainer;
    panel->findChild<QWidget*>(QStringLiteral("gB"))->setEnabled(false); // not powered
    QVERIFY(a->isPowerOn(0) && !b->isPowerOn(0));
    master->setVexaListener(11);
    master->setVexaTalker(12);
    a->setVexaListener(21);
    a->setVexaTalker(22);
    m_window->radioStatesRestored = true;
    manager->setGuiReady(true);
    QSignalSpy rxA(panel->findChild<QWidget*>(QStringLiteral("gA")), SIGNAL(clickedRadioRx()));
    QSignalSpy rxB(panel->findChild<QWidget*>(QStringLiteral("gB")), SIGNAL(clickedRadioRx()));
    QObject* masterWidget = panel->findChild<QWidget*>(QStringLiteral("b5"));
    const auto switchBss = [masterWidget](bool on) {
        QVERIFY(QMetaObject::invokeMethod(masterWidget, "radioBssSwitched", Qt::DirectConnection, Q_ARG(bool, on)));
    };

    switchBss(true);
    QVERIFY(m_log.contains(QStringLiteral("8:GUI: RADIO bss switched ON for group #5")));
    QVERIFY(m_log.contains(QStringLiteral("8:GUI: BSS RADIO group #5 btn count is 1")));
    QCOMPARE(a->vexaListener(), 11);
    QCOMPARE(a->vexaTalker(), 12);
    QVERIFY(b->vexaListener() != 11);
    QVERIFY(master->isBssOn());
    QCOMPARE(m_window->pendingBssGroups, QList<int>{5});
    QVERIFY(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("b5/BSS")).toBool());

    switchBss(false); // still being activated
    QVERIFY(m_log.contains(
        QStringLiteral("8:GUI: RADIO bss NOT switched OFF for group #5 -> group activation in progress")));
    QVERIFY(master->isBssOn());

    // 100 ms: the powered radio is switched on; 250 ms later the group is done.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->pendingBssGroups.isEmpty(), TestSupport::EventWaitMs);
    QVERIFY(a->isBssOn());
    QVERIFY(!b->isBssOn());
    QCOMPARE(rxA.count(), 1);
    QCOMPARE(rxB.count(), 0);

    // With press confirmation on, the terminal window confirms the switch-off with signal 3,
    // not forced: the operator's mute holds.
    const bool nacr = generalSettings.NACR;
    const auto restore = qScopeGuard([nacr] { generalSettings.NACR = nacr; });
    generalSettings.NACR = true;
    QSignalSpy tones(manager, &TerminalChannelManager::acousticSignalRequested);
    switchBss(false);
    QCOMPARE(tones.size(), 1);
    QCOMPARE(tones.first(), (QVariantList{3, false}));
    QVERIFY(m_log.contains(QStringLiteral("8:GUI: RADIO bss switched OFF for group #5")));
    QVERIFY(!a->isBssOn());
    QVERIFY(!master->isBssOn());
    QVERIFY(m_window->pendingBssGroups.isEmpty());
    QCOMPARE(QSettings(radioStateFilePath, QSettings::IniFormat).value(QStringLiteral("b5/BSS")).toString(),
             QStringLiteral("false"));
}

// The toolbar device marks (count shown for speakers from 1, for others from 2; red icons give a red
// count) and the order of the device indicators by display-name priority, then tool tip.
void TestTerminalMain::deviceMarksAndIndicatorOrder()
{
    QVERIFY(Start());
    QPushButton button;
    auto* mark = new QLabel(&button);
    mark->setObjectName(QStringLiteral("l"));
    auto* number = new QLabel(&button);
    number->setObjectName(QStringLiteral("lp"));
    struct Case {
        const char* icon;
        int count;
        const char* text;
        bool red;
    };
    const Case cases[] = {
        {":/images/~audio-speaker~.png", 1, "1", false}, {":/images/Speaker_red.png", 1, "1", true},
        {":/images/headset.png", 1, "", false},          {":/images/headset_red.png", 2, "2", true},
        {":/images/headset.png", 0, "", false},          {":/images/speaker.png", -1, "", false},
        {":/images/RED.png", 3, "3", false},
    };
    for (const Case& c : cases) {
        m_window->setDeviceIndicator(&button, QStringLiteral("l"), QString::fromLatin1(c.icon), c.count);
        QCOMPARE(number->text(), QString::fromLatin1(c.text));
        const QColor expected = c.red ? QColor(Qt::red) : QColor(88, 88, 88);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(number->palette().color(group, QPalette::ButtonText), expected);
    }

    // Handsets before headsets before unknown names; equal priorities follow their tool tips,
    // whatever their letter case.
    QWidget* vexas = m_window->form()->btVexas;
    delete vexas->layout();
    auto* layout = new FlowLayout(vexas, 1, 0, -1);
    for (const char* tip : {"Канал 9", "Гарнитура 1", "канал 3", "Канал 10", "Трубка 5", "Канал 2"}) {
        auto* label = new QLabel(vexas);
        label->setToolTip(QString::fromUtf8(tip));
        layout->addWidget(label);
    }
    m_window->sortVexaDeviceIndicators();
    QStringList order;
    for (int i = 0; i < layout->count(); ++i)
        order << layout->itemAt(i)->widget()->toolTip();
    QCOMPARE(order, QStringList({"Трубка 5", "Гарнитура 1", "Канал 10", "Канал 2", "канал 3", "Канал 9"}));
}

// With "HSASS" on, lifting the handset closes the device choice of a telephone channel; a lowered
// handset, the setting off or a radio in the dialog leave it open.
void TestTerminalMain::liftedHandsetEndsTelephoneDeviceChoice()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* phone = manager->channelsByButtonId({QStringLiteral("c1")}, true).value(0);
    TerminalChannel* radio1 = manager->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    QVERIFY(phone && radio1);
    QCOMPARE(int(phone->kind), int(CT_SIP));
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    TerminalChannel handset(nullptr, 7, CT_VEXA, nullptr, 0);
    const bool hsass = generalSettings.HSASS;
    const auto run = [&](TerminalChannel* shown, bool lifted, bool setting) {
        selector->setChannel(shown);
        selector->show();
        m_window->setDeviceSelectorActive(true);
        handset.setProperty("lastPlaceInd", lifted ? 1u : 0u);
        generalSettings.HSASS = setting;
        m_window->chanManagerVexaHandsetStateChanged(&handset);
        generalSettings.HSASS = hsass;
        return !selector->isVisible() && !selector->channel() && !m_window->isDeviceSelectorActive();
    };
    QVERIFY(!run(phone, false, true));
    QVERIFY(!run(phone, true, false));
    QVERIFY(!run(radio1, true, true));
    QVERIFY(selector->isVisible() && selector->channel() == radio1);
    QVERIFY(run(phone, true, true));
}

ZEDI_TEST_MAIN(TestTerminalMain)
void TestTerminalMain::deviceIndicator_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::newRow("several headsets") << ":/images/headset.png" << 3 << "3" << false;
    QTest::newRow("one headset") << ":/images/headset.png" << 1 << "" << false;
    QTest::newRow("one speaker") << ":/images/~audio-speaker~.png" << 1 << "1" << false;
    QTest::newRow("one loudspeaker, any case") << ":/images/LOUDSPEAKER.png" << 1 << "1" << false;
    QTest::newRow("none") << ":/images/speaker.png" << 0 << "" << false;
    QTest::newRow("negative") << "" << -1 << "" << false;
    QTest::newRow("red icon") << ":/images/headset_red.png" << 2 << "2" << true;
    QTest::newRow("Red is not red") << ":/images/headset_Red.png" << 2 << "2" << false;
}

void TestTerminalMain::deviceIndicator()
{
    QFETCH(QString, icon);
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(bool, red);
    QPushButton button;
    auto* mark = new QLabel(&button);
    mark->setObjectName(QStringLiteral("l"));
    auto* number = new QLabel(&button);
    number->setObjectName(QStringLiteral("lp"));
    number->setText(QStringLiteral("old"));
    // The talker's labels stay untouched by a listener mark.
    auto* talker = new QLabel(QStringLiteral("t"), &button);
    talker->setObjectName(QStringLiteral("tp"));
    TerminalMain::setDeviceIndicator(&button, QStringLiteral("l"), icon, count);
    QCOMPARE(number->text(), text);
    QCOMPARE(talker->text(), QStringLiteral("t"));
    const QColor expected = red ? QColor(Qt::red) : QColor(88, 88, 88);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(number->palette().color(group, QPalette::ButtonText), expected);
    // A button without marks and no button at all are left alone.
    QPushButton bare;
    TerminalMain::setDeviceIndicator(&bare, QStringLiteral("l"), icon, count);
    TerminalMain::setDeviceIndicator(nullptr, QStringLiteral("l"), icon, count);
}

void TestTerminalMain::deviceSelectorReachesDialer()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);
    m_window->setDeviceSelectorActive(true);
    QVERIFY(dialer->deviceSelection);
    QVERIFY(m_window->form()->btVexas->property("isActive").toBool());
    m_window->setDeviceSelectorActive(false);
    QVERIFY(!dialer->deviceSelection);
    // The single radio-to-telephone mode diverts the dial key the same way.
    m_window->setRadioToTelSingleMode(true);
    QVERIFY(dialer->radioToTelephone);
    m_window->setRadioToTelSingleMode(false);
    QVERIFY(!dialer->radioToTelephone);
    // While the radio and then the telephone are chosen; the chosen pair ends the selection and
    // the dial key dials again at once.
    TerminalChannelManager* manager = m_window->channelManager();
    TerminalChannel* radio = manager->channelForRadioStation(m_window->findChild<ZURVRadioStation*>("r1"));
    TerminalChannel* tel = manager->channelForButton(m_window->findChild<ZURVButton*>("c1"));
    QVERIFY(radio && tel);
    m_window->setRadioToTelSingleMode(true);
    m_window->selectRadioToTelSingleChannel(radio);
    QVERIFY(dialer->radioToTelephone);
    m_window->selectRadioToTelSingleChannel(tel);
    QCOMPARE(radio->radioToTelParty, tel);
    QVERIFY(!dialer->radioToTelephone);
}

void TestTerminalMain::eventPlayersAfterReload()
{
    // Every configured acoustic event gets its player, once, also after a second reload.
    const QByteArray form = plainForm(demoPages, demoSections);
    QVERIFY(StartWithForm(form));
    TerminalChannelManager* manager = m_window->channelManager();
    QVERIFY(!manager->acousticSignalList().isEmpty());
    const auto players = [manager](int eventId) {
        int count = 0;
        for (TerminalChannel* c : manager->fileChannels(false))
            count += c->fileName == QStringLiteral("event%1").arg(eventId) ? 1 : 0;
        return count;
    };
    const auto generators = [manager] {
        int count = 0;
        for (TerminalChannel* c : manager->fileChannels(false))
            count += c->fileName == QLatin1String("gen") ? 1 : 0;
        return count;
    };
    for (const CAcousticVoice& voice : manager->acousticSignalList())
        QCOMPARE(players(voice.eventId), 1);
    // The tone generator's player is up before its first use, once.
    QCOMPARE(generators(), 1);
    QVERIFY(manager->generatorChannel);
    m_window->P1GuiReloadRequiredEvent();
    QCOMPARE(players(6), 1);
    QCOMPARE(players(11), 1);
    QCOMPARE(generators(), 1);
}

void TestTerminalMain::documentationRecordersAfterReload_data()
{
    QTest::addColumn<QByteArray>("longDoc"); // minutes
    QTest::addColumn<bool>("recorders");
    QTest::newRow("long documentation") << QByteArray("6") << true;
    QTest::newRow("none") << QByteArray("0") << false;
}

// With "LongDoc" set, a reload starts the telephone and the radio documentation recorders after
// the configured delay, one of each, again after a second reload.
void TestTerminalMain::documentationRecordersAfterReload()
{
    QFETCH(QByteArray, longDoc);
    QFETCH(bool, recorders);
    const int delay = 300;
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/ShortdocDelay"), delay);
    }
    m_peer->SetAnswerActivations(true);
    // Both recorders record into the map of the "LongDoc" length, as "recorder".
    const QByteArray map = QByteArray::number(longDoc.toInt() * 60000) + ":map";
    const auto activations = [&] {
        int count = 0;
        for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SA))
            count += frame.contains(map) && frame.contains("recorder") ? 1 : 0;
        return count;
    };
    QVERIFY(StartWithForm(plainForm(QByteArray(), {{"general", "LongDoc=" + longDoc}})));
    QElapsedTimer clock;
    TerminalChannelManager* manager = m_window->channelManager();
    if (!recorders) {
        QTest::qWait(TestSupport::ScaledMs(delay + 500));
        QVERIFY(!manager->docChannel1 && !manager->docChannel2);
        QCOMPARE(activations(), 0);
        return;
    }
    QVERIFY(!manager->docChannel1 && !manager->docChannel2);
    const auto recordersNamed = [manager](const QString& name) {
        int count = 0;
        for (TerminalChannel* c : manager->fileChannels(false))
            count += c->fileName == name ? 1 : 0;
        return count;
    };
    // A reload's channel reset drops the recorders with every other channel: the next one starts
    // them again, one of each, once.
    for (int reload = 1; reload <= 2; ++reload) {
        if (reload == 2)
            QVERIFY(!manager->docChannel1 && !manager->docChannel2);
        QVERIFY(QTest::qWaitFor([&] { return activations() == 2 * reload; }, TestSupport::EventWaitMs));
        // A coarse timer may fire up to 5 % early.
        if (reload == 2)
            QVERIFY(clock.elapsed() >= delay - delay / 20);
        TerminalChannel* tel = manager->docChannel1;
        TerminalChannel* rad = manager->docChannel2;
        QVERIFY(tel && rad);
        QCOMPARE(tel->fileName, QStringLiteral("shortdoc_rec_tel"));
        QCOMPARE(rad->fileName, QStringLiteral("shortdoc_rec_rad"));
        QCOMPARE(recordersNamed(QStringLiteral("shortdoc_rec_tel")), 1);
        QCOMPARE(recordersNamed(QStringLiteral("shortdoc_rec_rad")), 1);
        QCOMPARE(m_log.filter(QStringLiteral("DOC: creating doc file channel")).size(), 2 * reload);
        QVERIFY(QTest::qWaitFor([&] { return tel->lastStatus.sigStatus == CS_UP && rad->lastStatus.sigStatus == CS_UP; },
                                TestSupport::EventWaitMs));
        if (reload == 1) {
            // The delay is a start-up setting: a value written while the program runs waits
            // for the next start.
            {
                std::unique_ptr<QSettings> settings(Settings());
                settings->setValue(QStringLiteral("Debug/ShortdocDelay"), 3600000);
            }
            clock.restart();
            m_window->P1GuiReloadRequiredEvent();
        }
    }
}

void TestTerminalMain::toolbarDeviceMarks()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    Ui_TerminalMain* ui = m_window->form();
    // The toolbar gave both buttons their corner marks (the short documentation only a listener's).
    for (QLabel* number : {ui->btConf->findChild<QLabel*>(QStringLiteral("lp")),
                           ui->btConf->findChild<QLabel*>(QStringLiteral("tp")),
                           ui->btShortDoc->findChild<QLabel*>(QStringLiteral("lp"))}) {
        QVERIFY(number);
        number->setText(QStringLiteral("old"));
    }
    ui->btConf->setProperty("tbvis", true);
    ui->btShortDoc->setProperty("tbvis", false);
    m_window->updateToolbarDeviceIndicators();
    // No device is up: the conference shows the no-device mark on both sides, without a number.
    for (const char* name : {"l", "t"}) {
        const QLabel* mark = ui->btConf->findChild<QLabel*>(QLatin1String(name));
        QVERIFY(mark->pixmap() && !mark->pixmap()->isNull());
        QCOMPARE(ui->btConf->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("p"))->text(), QString());
    }
    // A tool function the toolbar hides keeps its marks.
    QCOMPARE(ui->btShortDoc->findChild<QLabel*>(QStringLiteral("lp"))->text(), QStringLiteral("old"));
}

// The conference's device is the headset: its toolbar mark follows the headset coming up on the
// server, without anything else asking for it.
void TestTerminalMain::toolbarMarksFollowDevices()
{
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("vexachannels"), QByteArray("201"))
             << qMakePair(QByteArray("defvexachannels"), QByteArray("0,0,201,201"));
    const int from = m_peer->Received().size();
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    Ui_TerminalMain* ui = m_window->form();
    ui->btConf->setProperty("tbvis", true);
    QLabel* mark = ui->btConf->findChild<QLabel*>(QStringLiteral("l"));
    QVERIFY(mark);
    m_window->updateToolbarDeviceIndicators();
    QVERIFY(mark->pixmap());
    const QImage absent = mark->pixmap()->toImage();
    P1ActivateChannel sa;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->Received().mid(from))
            if (uchar(frame.at(0)) == P1_SA && P1ActivateChannel::Read(frame, sa) && sa.channel == 201)
                return true;
        return false;
    }, TestSupport::EventWaitMs));
    P1StatusChannel up;
    up.head.cid = sa.head.cid;
    up.session = 7201;
    up.channel = 201;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    up.caller = "Headset_#1";
    up.called = "Headset_#1";
    QByteArray packet;
    up.Write(packet);
    QVERIFY(m_peer->Inject(packet));
    QTRY_VERIFY_WITH_TIMEOUT(mark->pixmap() && mark->pixmap()->toImage() != absent, TestSupport::EventWaitMs);
}

// The global device keys tell whether their devices are there by the devices' signalling: an
// unplugged headset keeps its session (and its channel logic state 3) but is no split half.
// There and back, twice.
void TestTerminalMain::deviceFunctionsFollowDeviceSignalling()
{
    Sections sections = demoSections;
    sections << qMakePair(QByteArray("vexachannels"), QByteArray("201,205"));
    const int from = m_peer->Received().size();
    QVERIFY(StartWithForm(plainForm(demoPages, sections)));
    Ui_TerminalMain* ui = m_window->form();
    for (QPushButton* key : {ui->btSplit, ui->btGlobalHeadset})
        key->setProperty("tbvis", true);
    QHash<uint, uint> commandOf;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QByteArray& frame : m_peer->Received().mid(from)) {
            P1ActivateChannel sa;
            if (uchar(frame.at(0)) == P1_SA && P1ActivateChannel::Read(frame, sa))
                commandOf.insert(sa.channel, sa.head.cid);
        }
        return commandOf.contains(201) && commandOf.contains(205);
    }, TestSupport::EventWaitMs));
    const auto report = [&](uint channel, const QByteArray& name, quint8 signalling) {
        P1StatusChannel rec;
        rec.head.cid = commandOf.value(channel);
        rec.session = 7000 + channel;
        rec.channel = channel;
        rec.sigStatus = signalling;
        rec.mediaStatus = signalling;
        rec.caller = name;
        rec.called = name;
        QByteArray packet;
        rec.Write(packet);
        return m_peer->Inject(packet);
    };
    TerminalChannelManager* cm = m_window->channelManager();
    const auto signalling = [cm](uint channel) {
        for (TerminalChannel* c : cm->channelList())
            if (c->channelId == channel)
                return int(c->lastStatus.sigStatus);
        return -1;
    };
    const auto active = [&](QPushButton* key) {
        m_window->updateGlobalVexaFunctions();
        return key->property("isActive").toBool();
    };
    QVERIFY(report(201, "Headset_#1", CS_UP));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(report(205, "Headset_#5", CS_UP));
        QTRY_COMPARE_WITH_TIMEOUT(signalling(205), int(CS_UP), TestSupport::EventWaitMs);
        QVERIFY(active(ui->btSplit));
        QVERIFY(report(205, "Headset_#5", CS_DOWN));
        QTRY_COMPARE_WITH_TIMEOUT(signalling(205), int(CS_DOWN), TestSupport::EventWaitMs);
        QVERIFY2(!active(ui->btSplit), "an unplugged second half still counts for the split");
        QVERIFY(active(ui->btGlobalHeadset));
    }
}

// The caller's name over the indirect key moves with the key's pressed look and comes back to the
// same place: its rest position is the one of the key up, also when the name came while held.
void TestTerminalMain::indirectCallerNameRestsAfterPress()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    QPushButton* key = m_window->form()->btIndirect;
    auto* name = key->findChild<QLabel*>(QStringLiteral("indAddr"));
    QVERIFY(name);
    TerminalChannelManager* manager = m_window->channelManager();
    auto* incoming = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
    incoming->isSessionChannel = true;
    incoming->lastStatus.caller = "sip:2345@127.0.0.1:5060";
    manager->channels.insert(970, incoming);
    emit manager->incomingCall(incoming);
    QTRY_VERIFY_WITH_TIMEOUT(!name->text().isEmpty(), TestSupport::EventWaitMs);
    m_window->updateIndirectDisplayName();
    const QPoint rest = name->pos();
    for (int round = 0; round < 2; ++round) {
        key->setDown(true);
        m_window->updateIndirectDisplayName();
        QCOMPARE(name->pos(), rest + QPoint(1, 1));
        key->setDown(false);
        m_window->updateToolbarButtonIndicators(key);
        QCOMPARE(name->pos(), rest);
    }
}

void TestTerminalMain::functionCodesFromDialer()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    Ui_TerminalMain* ui = m_window->form();
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);
    // A function the toolbar hides comes into the function panel, through the dialer's signal.
    ui->btShortDoc->setProperty("tbvis", false);
    ui->btShortDoc->hide();
    emit dialer->functionCodeEntered(23);
    QCOMPARE(ui->btShortDoc->parentWidget(), ui->pFnButton);
    QVERIFY(ui->btShortDoc->property("tbvis").toBool());
    QVERIFY(ui->pFnButton->isVisibleTo(m_window));
    QVERIFY(ui->btShortDoc->isVisibleTo(m_window));
    // A shown function only brings its toolbar page into view; the called one goes back.
    QVERIFY(ui->btHold->property("tbvis").toBool());
    ui->btToolbarSwitcher->setChecked(true);
    emit dialer->functionCodeEntered(1);
    QVERIFY(!ui->btToolbarSwitcher->isChecked());
    QCOMPARE(ui->btHold->parentWidget(), ui->toolbar0);
    QCOMPARE(ui->btShortDoc->parentWidget(), ui->toolbar1);
    QVERIFY(!ui->btShortDoc->property("tbvis").toBool());
    QVERIFY(!ui->btShortDoc->isVisibleTo(m_window));
    QVERIFY(!ui->pFnButton->isVisibleTo(m_window));
    // An unknown code only clears the panel; the reload clears it too.
    emit dialer->functionCodeEntered(23);
    emit dialer->functionCodeEntered(99);
    QVERIFY(!ui->pFnButton->isVisibleTo(m_window));
    emit dialer->functionCodeEntered(23);
    m_window->P1GuiReloadRequiredEvent();
    QCOMPARE(ui->btShortDoc->parentWidget(), ui->toolbar1);
    QVERIFY(!ui->pFnButton->isVisibleTo(m_window));
}

void TestTerminalMain::powerSwitchRadiosActivated()
{
    // Only the power-switch radio is started by the reload; the plain one waits for the operator.
    QByteArray powerRadio = radio("p1", "PWR", 103, 10, 200);
    powerRadio.replace("</widget>", prop("powerSwitch", "bool", "true") + "</widget>");
    const QByteArray pages = tabs("tabs", {{"Radio", radio("r1", "TWR 118.1", 101, 10, 10) + powerRadio}});
    QVERIFY(StartWithForm(plainForm(pages, demoSections)));
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Activating radio power switches...")));
    QCOMPARE(m_log.filter(QStringLiteral("CONFIG: Activating radio power switch channel")).size(), 1);
}

// A refer group whose destination is known (here restored from the position's refer state at
// start) is a finished group: the other toolbar modes work again, and one click on the group key
// goes on to choosing a new destination.
void TestTerminalMain::referGroupWithDestinationIsDone()
{
    {
        QSettings state(referStateFilePath, QSettings::IniFormat);
        state.setValue(QStringLiteral("Refer/Name"), QStringLiteral("Fire"));
        state.setValue(QStringLiteral("Refer/To"), QStringLiteral("sip:2002@10.0.0.2"));
        state.setValue(QStringLiteral("Refer/Mode"), 1);
        state.setValue(QStringLiteral("ReferGroup/c1"), QStringLiteral("sip:2001@10.0.0.1"));
    }
    QVERIFY(StartWithForm(plainForm(demoPages, {{"toolbar", "btRefer=2|btReferGroup=2|btIntrusion=2|btEavesdrop=2"},
                                                {"toolbar0", "btRefer,btReferGroup,btIntrusion,btEavesdrop"}})));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannelManager* cm = m_window->channelManager();
    QTRY_VERIFY(!cm->referAddress.isEmpty());
    QCOMPARE(cm->referGroup.size(), 1);
    QVERIFY(ui->btReferGroup->property("isActive").toBool());
    QVERIFY(!ui->btReferGroup->property("refergrcre").toBool());
    QVERIFY(!ui->btReferGroup->property("refergrdest").toBool());
    QVERIFY(ui->btIntrusion->isEnabled() && ui->btEavesdrop->isEnabled());
    auto* label = ui->btReferGroup->findChild<QLabel*>(QStringLiteral("indReferGroupAddr"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Fire"));
    QCOMPARE(m_window->currentButtonMode(), QString());

    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(ui->btReferGroup->isVisible());
    QTest::mouseClick(ui->btReferGroup, Qt::LeftButton);
    QVERIFY(ui->btReferGroup->property("refergrdest").toBool());
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("REFERGROUP"));
    QVERIFY(cm->referAddress.isEmpty());
    QVERIFY(!ui->btIntrusion->isEnabled());
}

// A choice the position cannot make is answered with the wrong-action signal: device selection on
// a call in a single radio-to-telephone patch (the patch key flashes) or while a lifted handset
// takes the calls (the device key flashes), and selective calling switched in the radio dialog
// for a radio that is not in session.
void TestTerminalMain::refusedChoicesSignalWrongAction()
{
    QVERIFY(StartWithForm(plainForm(demoPages, {{"toolbar", "btVexas=2|btRadioToTelSingle=2"},
                                                {"toolbar0", "btVexas,btRadioToTelSingle"}})));
    qApp->setStyleSheet(themeStyleSheet(QString()));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannelManager* cm = m_window->channelManager();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* tabs = ui->guiContainer->findChild<QTabWidget*>();
    QVERIFY(tabs);
    tabs->setCurrentIndex(1);
    ZURVButton* director = nullptr;
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>())
        if (button->buttonID() == QLatin1String("c1"))
            director = button;
    QVERIFY(director && director->isVisible());
    TerminalChannel* phone = cm->channelForButton(director);
    QVERIFY(phone);
    phone->setRadioToTelSingle(true);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    m_window->setDeviceSelectorActive(true);
    QTest::mouseClick(director, Qt::LeftButton);
    QVERIFY(!selector->isVisible());
    QVERIFY(!sounds.isEmpty());
    QCOMPARE(sounds.last().first().toInt(), 4);
    QVERIFY(ui->btRadioToTelSingle->property("indicator_error").toBool());
    phone->setRadioToTelSingle(false);

    // A lifted handset takes the telephone calls: the mode ends and the device key flashes.
    TerminalChannel* handset = cm->createDeviceChannel(5, new QLabel(m_window));
    handset->lastStatus.sigStatus = CS_UP;
    handset->lastStatus.called = "Handset_#1";
    handset->lastStatus.caller = "Handset_#1";
    handset->setSessionInfo(P1Records::devicePlaceInfo(0, true), false, 0);
    QCOMPARE(cm->handsetChannel(), handset);
    const bool hsass = generalSettings.HSASS;
    generalSettings.HSASS = true;
    sounds.clear();
    m_window->setDeviceSelectorActive(true);
    QTest::mouseClick(director, Qt::LeftButton);
    generalSettings.HSASS = hsass;
    QVERIFY(!selector->isVisible());
    QVERIFY(!m_window->isDeviceSelectorActive());
    QVERIFY(!sounds.isEmpty());
    QCOMPARE(sounds.last().first().toInt(), 4);
    QVERIFY(ui->btVexas->property("indicator_error").toBool());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    QVERIFY(ui->btVexas->isVisible());
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminalmain-device-choice-refused.png")));
    }

    // The radio dialog's selective-call key for a radio without its session.
    TerminalChannel* radio = cm->channelsByButtonId({QStringLiteral("r1")}, true).value(0);
    QVERIFY(radio && radio->logicState() == ZURV::LogicNone);
    auto* dialog = m_window->findChild<radioFreq*>();
    QVERIFY(dialog);
    dialog->setChannels({radio});
    dialog->show();
    auto* selcal = dialog->findChild<QPushButton*>(QStringLiteral("btSelcal"));
    QVERIFY(selcal);
    sounds.clear();
    selcal->setEnabled(true);
    selcal->setVisible(true);
    QTest::mouseClick(selcal, Qt::LeftButton);
    QVERIFY(!sounds.isEmpty());
    QCOMPARE(sounds.last().first().toInt(), 4);
    dialog->hide();
}

// Closing the window tells the server that nobody works at the position any more: a last PING
// without the operator's text, before the link goes; the log says so and ends.
void TestTerminalMain::closingTellsServerOperatorLeft()
{
    QVERIFY(StartWithForm(plainForm(demoPages, demoSections)));
    TerminalP1Namespace::TerminalP1Processor* p1 = m_window->p1Processor();
    QVERIFY(p1);
    const QByteArray name = QStringLiteral("Петров").toUtf8();
    int from = m_peer->ReceivedWithCode(P1_PING).size();
    // Forwarding to the tower: gone with the program that referred the calls.
    p1->referText = QStringLiteral("Tower");
    p1->referAddress = QStringLiteral("sip:100@10.0.0.1");
    QVERIFY(p1->sendPing(QString::fromUtf8(name)));
    QVERIFY(QTest::qWaitFor([&] { return PingAfter(from).contains(name); }, TestSupport::EventWaitMs));
    from = m_peer->ReceivedWithCode(P1_PING).size();
    delete m_window;
    // The farewell is the last frame before the link goes; a PING on its way before it may still
    // come first with the name.
    QVERIFY(QTest::qWaitFor([&] {
        P1Ping last;
        return m_peer->ReceivedWithCode(P1_PING).size() > from && P1Ping::Read(m_peer->ReceivedWithCode(P1_PING).last(), last) &&
               last.oper.isEmpty() && last.roles.isEmpty() && !(last.flags & 0x08);
    }, TestSupport::EventWaitMs));
    QVERIFY(m_log.contains(QStringLiteral("8:Stopping P1 processor")));
    QCOMPARE(m_log.last(), QStringLiteral("0:LOGGING STOPPED"));
}

#include "tst_terminalmain.moc"
