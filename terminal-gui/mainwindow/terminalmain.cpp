#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include "alarms/alarmerincoming.h"
#include "alarms/emergencymenu.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/radioinfolist.h"
#include "core/resourcedirectory.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "gui/versioninfo.h"
#include "gui/idledetector.h"
#include "core/widgetgeometry.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "devices/devicetester.h"
#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "gui/aboutdialog.h"
#include "dialogs/logwindow.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatorlogindialog.h"
#include "settings/settingstext.h"
#include "operators/operatormanager.h"
#include "operators/reservemanager.h"
#include "operators/roleselector.h"
#include "BSS/source/bssprocessor.h"
#include "radio/radiofreq.h"
#include "radio/selcaller.h"
#include "radio/shortdoc.h"
#include "widgets/hideeventdetector.h"
#include "widgets/loadingoverlay.h"
#include "widgets/pinchgesturedetector.h"
#include "gui/screensaverex.h"
#include "widgets/showeventdetector.h"
#include "widgets/styletester.h"
#include "widgets/unattendedoverlay.h"
#include "saoalarmlist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGestureEvent>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUiLoader>
#include <QVBoxLayout>

bool maintenanceModeOn = false;
int terminalLogLevel = 8;

namespace {

constexpr Qt::WindowFlags toolFlags = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

QSettings* openSettings()
{
    auto* settings = new QSettings(settingsFilePath, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

// The start-up switches of the "Debug" group that this window reads itself.
struct DebugSwitches
{
    bool newReserveManager = true;
    bool showStyleTester = false;
    bool showVexaTester = true;
    bool showTitle = true;
    bool showTitleSet = false;
    int screenNum = 0;
    bool saveGeneratorState = false;
    int shortdocDelay = 2000;
};

DebugSwitches readDebugSwitches(QSettings& settings)
{
    DebugSwitches d;
    settings.beginGroup(QStringLiteral("Debug"));
    d.newReserveManager = settings.value(QStringLiteral("NewReserveManager"), true).toBool();
    d.showStyleTester = settings.value(QStringLiteral("ShowStyleTester"), false).toBool();
    d.showVexaTester = settings.value(QStringLiteral("ShowVexaTester"), true).toBool();
    d.screenNum = settings.value(QStringLiteral("ScreenNum"), 0).toInt();
    d.showTitle = settings.value(QStringLiteral("ShowTitle"), true).toBool();
    d.showTitleSet = settings.contains(QStringLiteral("ShowTitle"));
    d.saveGeneratorState = settings.value(QStringLiteral("SaveGeneratorState"), false).toBool();
    d.shortdocDelay = settings.value(QStringLiteral("ShortdocDelay"), 2000).toInt();
    // Lets a position without operator devices key radios and place calls (bench and test set-ups).
    terminalSettings.IgnoreHasVexas = settings.value(QStringLiteral("IgnoreHasVexas"), false).toBool();
    // The switches the channel objects follow; unread, each would keep its default whatever the file says.
    TerminalSettingsValues& t = terminalSettings;
    t.ForceSimCal = settings.value(QStringLiteral("ForceSimCal"), false).toBool();
    t.RadioTransferBroadcast = settings.value(QStringLiteral("RadioTransferBroadcast"), false).toBool();
    t.VexaListenerName = settings.value(QStringLiteral("VexaListenerName")).toString();
    t.VexaTalkerName = settings.value(QStringLiteral("VexaTalkerName")).toString();
    t.RadioReserveRS = settings.value(QStringLiteral("RadioReserveRS"), true).toBool();
    t.InspectionMode = settings.value(QStringLiteral("InspectionMode"), 2).toInt();
    t.DtmfPttOn = settings.value(QStringLiteral("DtmfPttOn"), 14).toInt();
    t.DtmfPttOff = settings.value(QStringLiteral("DtmfPttOff"), 15).toInt();
    t.ShowTitle = d.showTitle;
    Selcaller::selcal32 = settings.value(QStringLiteral("Selcal32"), true).toBool();
    AboutDialog::setShowBranding(settings.value(QStringLiteral("ShowBranding"), true).toBool());
    BssProcessor::instance()->ignoreDelayedGroupConfigUpdate =
        settings.value(QStringLiteral("BssIgnoreDelayedGroupConfigUpdate"), false).toBool();
    settings.endGroup();
    return d;
}

void makeOverlay(QWidget* overlay)
{
    QPalette palette = overlay->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    overlay->setPalette(palette);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setWindowOpacity(0.7);
    overlay->setWindowFlags(overlay->windowFlags() | Qt::WindowTransparentForInput);
}

} // namespace

TerminalMain::TerminalMain(QWidget* parent)
    : TerminalMain(new Ui_TerminalMain, QStringLiteral("TerminalMain"), parent)
{
}

TerminalMain::TerminalMain(Ui_TerminalMain* form, const QString& name, QWidget* parent)
    : QMainWindow(parent)
    , ui(form)
{
    setObjectName(name);
    m_alarms = new SaoAlarmList;
    m_screensaver = new ScreensaverEx(applicationLocale, this);
    m_unattendedOverlay = new UnattendedOverlay(tr("РАБОЧЕЕ\n\nМЕСТО\n\nОСТАВЛЕНО"), Qt::red, this);
    makeOverlay(m_unattendedOverlay);
    // Shown only while the position is left unattended.
    m_unattendedOverlay->hide();
    m_loadingOverlay = new LoadingOverlay(QString(), Qt::green, QStringLiteral(":/images/loading.png"), this);
    makeOverlay(m_loadingOverlay);
    ui->setupUi(this);
    grabGesture(Qt::PinchGesture, Qt::IgnoredGesturesPropagateToParent);
    m_loader = new QUiLoader(this);
    m_loader->addPluginPath(QCoreApplication::applicationDirPath());

    // Values other parts read before any configuration arrives.
    maintenanceModeOn = false;
    currentRoleName.clear();
    generalSettings.presetBeforeConfiguration();
    for (QVector<int>& table : toolbarFunctionTables)
        table = QVector<int>(32, -1);

    std::unique_ptr<QSettings> settings(openSettings());
    terminalLogLevel = 8;
    if (settings->contains(QStringLiteral("MAIN/LogLevel")))
        terminalLogLevel = settings->value(QStringLiteral("MAIN/LogLevel"), 8).toUInt() & 0xFF;
    else
        settings->setValue(QStringLiteral("MAIN/LogLevel"), 8);
    if (!settings->contains(QStringLiteral("MAIN/LogAddress")))
        settings->setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("0.0.0.0:0"));
    const DebugSwitches debug = readDebugSwitches(*settings);
    m_screenNum = debug.screenNum;
    m_newReserveManager = debug.newReserveManager;
    m_showStyleTester = debug.showStyleTester;
    m_showVexaTester = debug.showVexaTester;
    m_saveGeneratorState = debug.saveGeneratorState;
    m_shortdocDelay = debug.shortdocDelay;
    // The window and panel sizes are a set-up aid: only a "ShowTitle" written into the settings
    // brings them into the title, never the default.
    m_showSizesInTitle = debug.showTitle && debug.showTitleSet;
    if (!debug.showTitle)
        applicationTitle = QStringLiteral(" ");
    setWindowTitle(applicationTitle);
    if (!settings->value(QStringLiteral("Misc/FullscreenOn"), false).toBool())
        restoreWidgetGeometry(this, QString(), false);

    QString logAddress = settings->value(QStringLiteral("MAIN/LogAddress"), QStringLiteral("0.0.0.0:0")).toString();
    settings->sync();
    settings.reset();
    if (logAddress.trimmed().isEmpty())
        logAddress = QStringLiteral("0.0.0.0:0");
    QString host = logAddress;
    const int colon = logAddress.indexOf(QLatin1Char(':'));
    if (colon >= 7) {
        host = logAddress.left(colon);
        bool ok = false;
        m_logPort = logAddress.mid(colon + 1).toUShort(&ok);
        if (!ok)
            m_logPort = 0;
    }
    m_logHost = QHostAddress(host);
    m_log = new LogSubsystem::QLog(m_logHost, m_logPort, this);
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        writeLog(QStringLiteral("QT: ") + text, level);
    });

    m_logWindow = new LogWindow(this);
    m_logWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_logWindow->setWindowFlags(toolFlags | Qt::WindowCloseButtonHint);
    if (QScreen* screen = m_logWindow->screen()) {
        const QRect area = screen->geometry();
        m_logWindow->setGeometry(QRect(QPoint(0, area.bottom() - 250), QPoint(area.width() - 91, area.bottom() - 1)));
        m_logWindow->setMaximumHeight(area.height() - 100);
    }
    connect(m_logWindow, &LogWindow::windowMoved, this, &TerminalMain::subwindowMoved);
    connect(m_logWindow, &LogWindow::closed, this, &TerminalMain::logWnd_close);

    writeLog(OnePass(QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4:%5] %6"),
                     QCoreApplication::applicationName(), buildInfoString(), terminalLogLevel, host, m_logPort,
                     isServiceMode() ? QStringLiteral("SERVICE MODE") : QStringLiteral("APP MODE")),
             0);

    logScreens();
    // The tools column becomes a window of its own, shown without taking the focus.
    ui->widgetTools->setParent(this, toolFlags);
    ui->widgetTools->setWindowTitle(tr("Инструменты"));
    ui->widgetTools->setAttribute(Qt::WA_ShowWithoutActivating);
    if (QLayout* tools = ui->widgetTools->layout()) {
        tools->setContentsMargins(4, 4, 4, 4);
        tools->setSpacing(4);
    }
    ui->widgetTools->hide();
    showAuxPowerStatus(0);

    m_pinch = new PinchGestureDetector(this);
    connect(m_pinch, &PinchGestureDetector::gestureDetected, m_pinch,
            [this](Qt::GestureState state) { onPinchGesture(state); }, Qt::DirectConnection);

    // Best signal selection and the conferences are the program-wide instances the channel
    // manager uses as well.
    BssProcessor::instance()->init();
    resourceDirectory = new ResourceDirectory;
    agentDirectory = new AgentDirectory;
    operatorManager = new OperatorManager(this);
    connect(operatorManager, &OperatorManager::operatorChanged, this, [this] {
        writeLog(QStringLiteral("operatorChanged: %1").arg(operatorManager->currentId), 8);
        // The operator's own settings file follows the operator.
        if (m_chanManager)
            m_chanManager->currentOperatorId = operatorManager->currentId;
        ui->btLogin->setText(QStringLiteral("\n\n") + operatorManager->currentOperatorName());
    });
    reserveManager = new ReserveManager;
    connectReserveManager();
    ConferenceManager::instance()->reset();
    radioInfoList = new RadioInfoList;

    createP1Processor();
    m_chanManager = new TerminalChannelManager(m_p1, m_alarms, &roleNames, this);
    connectChannelManager();
    createTimers();
    connectRadioStates();
    createDialogs();
    connectDeviceSignals();
    connectToolbarButtons();
    ui->centralWidget->setMinimumSize(1024, 768);
    clockTimer();
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(100);
    connect(m_clockTimer, &QTimer::timeout, this, &TerminalMain::clockTimer);
    m_clockTimer->start();
    ui->btAlarmIn->hide();
    ui->btAlarmInLarge->hide();
    m_alertTimer = new QTimer(this);
    m_alertTimer->setInterval(300);
    connect(m_alertTimer, &QTimer::timeout, this, &TerminalMain::alertTimer);
    m_missedCallsTimer = new QTimer(this);
    m_missedCallsTimer->setSingleShot(true);
    m_missedCallsTimer->setInterval(2147483647);
    m_rejectedCallsTimer = new QTimer(this);
    m_rejectedCallsTimer->setSingleShot(true);
    m_rejectedCallsTimer->setInterval(2147483647);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(150);
    connect(m_idleTimer, &QTimer::timeout, this, &TerminalMain::idleTimer);
    ui->btConfigUpdate->hide();
    m_configTimer = new QTimer(this);
    m_configTimer->setInterval(300);
    connect(m_configTimer, &QTimer::timeout, this, &TerminalMain::configTimer);

    connect(m_screensaver, &ScreensaverEx::logMsg, this, &TerminalMain::logMessage);
    connect(m_screensaver, &ScreensaverEx::saverStarted, this, &TerminalMain::screensaverStarted);
    connect(m_screensaver, &ScreensaverEx::saverStopped, this, &TerminalMain::screensaverStopped);

    m_showDetector = new ShowEventDetector(this);
    m_hideDetector = new HideEventDetector(this);
    connect(m_showDetector, &ShowEventDetector::showEventDetected, m_showDetector,
            [this](QObject* object) { keepInPanelArea(object); }, Qt::DirectConnection);
    connect(m_hideDetector, &HideEventDetector::hideEventDetected, m_hideDetector,
            [this](QObject*) { updatePttPanelVisibility(); }, Qt::DirectConnection);
    connectSubwindows();
    connectWindowTimers();
    installEventFilter(m_pinch);
    QTimer::singleShot(10, this, &TerminalMain::initializeGui);
}

TerminalMain::~TerminalMain()
{
    LogSubsystem::QtMessageLog::Detach(this);
    // The sub-windows hide while they are deleted below: nothing may call back into this window then.
    m_showDetector->blockSignals(true);
    m_hideDetector->blockSignals(true);
    for (QTimer* timer : findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        timer->stop();
    // Sub-windows go one by one below: none may look at the others while hiding.
    disconnect(m_hideDetector, nullptr, this, nullptr);
    m_subwindows.clear();
    // The channel manager still talks to the P1 client while it goes down.
    delete m_chanManager;
    m_chanManager = nullptr;
    stopP1Processor(1);
    writeLog(QStringLiteral("LOGGING STOPPED"), 0);
    delete ui;
    delete m_alarms;
    delete resourceDirectory;
    resourceDirectory = nullptr;
    delete agentDirectory;
    agentDirectory = nullptr;
    delete reserveManager;
    reserveManager = nullptr;
    delete radioInfoList;
    radioInfoList = nullptr;
    operatorManager = nullptr;
}

void TerminalMain::createTimers()
{
    auto make = [this](QTimer*& timer, bool single, void (TerminalMain::*slot)()) {
        timer = new QTimer(this);
        timer->setSingleShot(single);
        if (slot)
            connect(timer, &QTimer::timeout, this, slot);
    };
    make(m_uiSaverTimer, true, &TerminalMain::uiSaverTimer);
    make(m_volumeDelayTimer, true, nullptr);
    make(m_radioStatesTimer, true, nullptr);
    make(m_pendingBssTimer, true, nullptr);
    make(m_vexaDevicesTimer, false, nullptr);
    make(m_vexaShutdownTimer, true, &TerminalMain::vexaDevicesShutdownTimer);
    make(m_updateLimitTimer, true, nullptr);
    connect(m_updateLimitTimer, &QTimer::timeout, this, [this] {
        if (m_p1)
            m_p1->abandonUpdate();
        P1GuiReloadFailedEvent(QStringLiteral("no step of the update within %1 ms").arg(updateLimitMs));
    });
    make(m_hangupAnswerTimer, true, &TerminalMain::updateGlobalHangupAndAnswer);
    make(m_indirectAlertTimer, false, &TerminalMain::incomingIndirectCallAlertTimer);
    m_indirectAlertTimer->setInterval(500);
}

void TerminalMain::createDialogs()
{
    TerminalChannelManager* cm = m_chanManager;
    m_about = new AboutDialog(this);
    m_about->setWindowFlags(toolFlags);

    m_login = new OperatorLoginDialog(cm, this);
    m_login->setMaximumSize(16777215, 16777215);
    connect(m_login, &OperatorLoginDialog::authSuccess, this, &TerminalMain::loginAuthSuccess);
    ui->layoutLogin->addWidget(m_login);
    m_login->setVisible(true);

    m_confRoom = new ConferenceRoom(cm, this);
    m_confRoom->setWindowFlags(toolFlags);
    connect(m_confRoom, &ConferenceRoom::roomLogMsg, this,
            [this](const QString& msg) { writeLog(QStringLiteral("CONF: ") + msg, 8); });
    connect(m_confRoom, &ConferenceRoom::visibilityChanged, this, [this] {
        setPropertyAndPolish(ui->btConfRoom, "isActive", m_confRoom->isVisible());
        ui->btConfRoom->update();
    });
    m_confRoom->hide();

    m_dialer = new Dialer(cm, this);
    m_dialer->setWindowFlags(toolFlags);
    m_dialer->hide();
    connectDialer();

    m_dtmf = new DialerDTMF(cm, this);
    m_dtmf->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_dtmf->setFixedSize(m_dtmf->size());
    m_dtmf->setWindowOpacity(0.9);
    m_dtmf->hide();

    m_pttPanel = new PTTPanel(cm, this);
    m_pttPanel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint);
    m_pttPanel->setWindowOpacity(0.9);
    m_pttPanel->hide();
    connect(m_pttPanel, &PTTPanel::buttonsNeedEvents, this, &TerminalMain::connectPttPanelButtons);

    m_alarmer = new alarmerIncoming(cm, m_alarms, this);
    m_alarmer->setWindowFlags(toolFlags);
    m_alarmer->setFixedSize(m_alarmer->size());
    connect(m_alarmer, &alarmerIncoming::logMsg, this, &TerminalMain::logMessage);
    connect(cm, &TerminalChannelManager::incomingTextMessage, m_alarmer,
            &alarmerIncoming::chanManagerIncomingTextMessage);
    m_alarmer->hide();

    m_emergency = new emergencyMenu(cm, this);
    m_emergency->setWindowFlags(toolFlags);
    m_emergency->setFixedSize(m_emergency->size());
    connect(m_emergency, &emergencyMenu::logMsg, this, &TerminalMain::logMessage);
    connect(m_emergency, &emergencyMenu::visibilityChanged, this, [this] {
        setPropertyAndPolish(ui->btEmergencyMenu, "isActive", m_emergency->isVisible());
        ui->btEmergencyMenu->update();
    });
    connect(m_emergency, &emergencyMenu::scenarioButtonsNeedEvents, this, &TerminalMain::connectEmergencyButtons);
    m_emergency->hide();

    m_deviceSelector = new cdeviceselector(cm, this);
    m_deviceSelector->setWindowFlags(toolFlags);
    connect(m_deviceSelector, &cdeviceselector::PlayDeviceChanged, this, &TerminalMain::OnPlayDeviceChanged);
    connect(m_deviceSelector, &cdeviceselector::TalkDeviceChanged, this, &TerminalMain::OnTalkDeviceChanged);
    connect(m_deviceSelector, &cdeviceselector::PttListChanged, this, &TerminalMain::OnPttListChanged);
    connect(m_deviceSelector, &cdeviceselector::PttButtonListChanged, this, &TerminalMain::OnPttButtonListChanged);
    connect(m_deviceSelector, &cdeviceselector::PlayVolumeChanged, this, &TerminalMain::OnPlayVolumeChanged);
    connect(m_deviceSelector, &cdeviceselector::TalkVolumeChanged, this, &TerminalMain::OnTalkVolumeChanged);
    connect(m_deviceSelector, &cdeviceselector::MuteIncomingChanged, this, &TerminalMain::OnMuteIncomingChanged);
    connect(m_deviceSelector, &cdeviceselector::IncomingVoiceEventChanged, this,
            &TerminalMain::OnIncomingVoiceEventChanged);
    connect(m_deviceSelector, &cdeviceselector::channelConfigFinished, this, &TerminalMain::OnChannelConfigFinished);
    m_deviceSelector->hide();

    m_deviceTester = new DeviceTester(cm, this);
    m_deviceTester->setWindowFlags(toolFlags);
    m_deviceTester->hide();

    m_voiceSelector = new cvoiceselector(cm, this);
    m_voiceSelector->setWindowFlags(toolFlags);
    m_voiceSelector->setFixedSize(m_voiceSelector->size());
    m_voiceSelector->hide();

    m_radioFreq = new radioFreq(cm, this);
    m_radioFreq->setWindowFlags(toolFlags);
    m_radioFreq->setFixedSize(m_radioFreq->size());
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, m_radioFreq, &radioFreq::P1SessionInfo);
    connect(m_radioFreq, &radioFreq::selflistenVolumeChanged, this, &TerminalMain::onSelflistenVolumeChanged);
    connect(m_radioFreq, &radioFreq::setFrequency, this, &TerminalMain::OnChangeRadioFrequency);
    m_radioFreq->hide();

    m_intercept = new interceptList(cm, this);
    m_intercept->setWindowFlags(toolFlags);
    m_intercept->setFixedSize(m_intercept->size());
    m_intercept->hide();

    m_selcaller = new Selcaller(cm, this);
    m_selcaller->setWindowFlags(toolFlags | Qt::WindowCloseButtonHint);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, m_selcaller, &Selcaller::P1SessionInfo);
    m_selcaller->hide();

    m_shortDoc = new shortDoc(cm, this);
    m_shortDoc->setWindowFlags(toolFlags);
    connect(m_shortDoc, &shortDoc::logMsg, this,
            [this](const QString& msg) { writeLog(QStringLiteral("DOC: ") + msg, 8); });
    connect(m_shortDoc, &shortDoc::playerStarted, this, &TerminalMain::shortdocPlayerStarted);
    connect(m_shortDoc, &shortDoc::playerStopped, this, &TerminalMain::shortdocPlayerStopped);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, m_shortDoc, &shortDoc::P1SessionInfo);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, m_shortDoc, &shortDoc::P1SessionStatus);
    connect(cm, &TerminalChannelManager::shortdocChannelSignallingChanged, m_shortDoc,
            &shortDoc::chanManagerShortdocChannelSignallingChanged);
    m_shortDoc->hide();

    m_roleSelector = new roleSelector(&currentRoleName, &roleNames, this);
    m_roleSelector->setWindowFlags(toolFlags);
    m_roleSelector->setFixedSize(m_roleSelector->size());
    connect(m_roleSelector, &roleSelector::roleSelected, this, qOverload<QString, bool>(&TerminalMain::roleSelected));
    m_roleSelector->hide();
}

void TerminalMain::connectSubwindows()
{
    m_subwindows = {m_shortDoc, m_radioFreq, m_intercept, m_selcaller, m_roleSelector, m_about, m_dialer,
                    m_confRoom,  m_alarmer,   m_emergency, m_voiceSelector, m_deviceSelector, m_deviceTester,
                    ui->widgetTools};
    const int moved = metaObject()->indexOfSlot("subwindowMoved()");
    for (QWidget* window : qAsConst(m_subwindows)) {
        const int signal = window->metaObject()->indexOfSignal("windowMoved()");
        if (signal >= 0)
            connect(window, window->metaObject()->method(signal), this, metaObject()->method(moved));
        window->installEventFilter(m_showDetector);
        window->installEventFilter(m_hideDetector);
        window->grabGesture(Qt::PinchGesture, Qt::IgnoredGesturesPropagateToParent);
        window->installEventFilter(m_pinch);
    }
}

void TerminalMain::removeFromSubwindows(QWidget* window)
{
    if (!window || !m_subwindows.removeAll(window))
        return;
    // A widget embedded in the panel would otherwise be pushed about as if it were a window.
    const int signal = window->metaObject()->indexOfSignal("windowMoved()");
    if (signal >= 0)
        disconnect(window, window->metaObject()->method(signal), this,
                   metaObject()->method(metaObject()->indexOfSlot("subwindowMoved()")));
    window->removeEventFilter(m_showDetector);
    window->removeEventFilter(m_hideDetector);
    window->removeEventFilter(m_pinch);
    window->ungrabGesture(Qt::PinchGesture);
}

void TerminalMain::onPinchGesture(Qt::GestureState state)
{
    if (state == Qt::GestureStarted) {
        writeLog(QStringLiteral("DBG: PinchGestureDetector: GestureStarted"), 8);
        if (m_p1 && !m_p1->terminalLocked && m_chanManager)
            m_chanManager->playAcousticSignal(4, false);
    } else if (state == Qt::GestureFinished) {
        // No button may stay pressed when a gesture swallows its release.
        QList<QAbstractButton*> down;
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->isDown())
                down << button;
        for (QToolButton* button : findChildren<QToolButton*>())
            if (button->isDown())
                down << button;
        for (QAbstractButton* button : qAsConst(down)) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(button, &release);
        }
    }
}

void TerminalMain::initializeGui()
{
    // A close that came before the first initialisation (a "--closeall" right after start)
    // must not be undone by showing the window again.
    if (m_closed)
        return;
    if (m_showStyleTester) {
        auto* tester = new StyleTester(this);
        tester->setWindowFlags(toolFlags);
        tester->show();
    }
    // The toolbar comes first: a stored maintenance mode turns the position passive only
    // through a passive-terminal key the toolbar has made known.
    reloadToolbarSettings();
    restoreMainWindowState();
    updatePttPanel(true);
    writeLog(QStringLiteral("CONFIG: Initializing GUI..., config update mode is %1")
                 .arg(m_manualUpdate ? QStringLiteral("MANUAL") : QStringLiteral("AUTO")),
             8);
    startP1Processor(true);
}

void TerminalMain::restoreMainWindowState()
{
    std::unique_ptr<QSettings> settings(openSettings());
    settings->beginGroup(QStringLiteral("Geometry"));
    QStringList keys;
    for (QString key : settings->childKeys()) {
        if (key.endsWith(QLatin1String("_P")))
            key.chop(2);
        keys << key;
    }
    keys.removeAll(m_screensaver->objectName());
    settings->endGroup();
    auto restore = [this](QWidget* widget) {
        restoreWidgetGeometry(widget, QString(), widget != this && widget != m_logWindow);
    };
    QList<QWidget*> done;
    for (const QString& key : qAsConst(keys)) {
        QWidget* widget = objectName() == key ? this : findChild<QWidget*>(key);
        if (!widget || done.contains(widget))
            continue;
        restore(widget);
        done << widget;
    }
    for (QWidget* widget : qAsConst(m_subwindows))
        if (!keys.contains(widget->objectName()))
            restore(widget);

    settings->beginGroup(QStringLiteral("Misc"));
    if (m_logWindow) {
        m_logWindow->setPaused(settings->value(QStringLiteral("LogPaused"), false).toBool());
        m_logWindow->setFilterText(settingsText(settings->value(QStringLiteral("LogFilter"))));
    }
    ui->btLog->setChecked(settings->value(QStringLiteral("LogOn"), false).toBool());
    if (m_newReserveManager)
        setTerminalPassiveMode(2, true);
    else
        setTerminalPassiveMode(int(settings->value(QStringLiteral("PassiveMode"), 2).toUInt()), true);
    setMaintenanceMode(settings->value(QStringLiteral("Maint"), false).toBool());
    if (settings->value(QStringLiteral("FullscreenOn"), true).toBool())
        QTimer::singleShot(1, this, &TerminalMain::setFullscreenDelayed);
    if (settings->contains(QStringLiteral("ToolsOpacity"))) {
        bool ok = false;
        uint opacity = settings->value(QStringLiteral("ToolsOpacity"), 100).toUInt(&ok);
        if (!ok)
            opacity = 100;
        for (QWidget* widget : qAsConst(m_subwindows))
            widget->setWindowOpacity(opacity / 100.0);
    }
    settings->endGroup();
}

void TerminalMain::saveMainWindowState()
{
    {
        std::unique_ptr<QSettings> settings(openSettings());
        settings->beginGroup(QStringLiteral("Misc"));
        if (m_logWindow) {
            settings->setValue(QStringLiteral("LogFilter"), m_logWindow->filterText());
            settings->setValue(QStringLiteral("LogPaused"), m_logWindow->isPaused());
        }
        settings->setValue(QStringLiteral("LogOn"), ui->btLog->isChecked());
        settings->setValue(QStringLiteral("PassiveMode"), m_p1 ? m_p1->passiveStatus : 2);
        settings->setValue(QStringLiteral("FullscreenOn"), ui->btFullscreen->isChecked());
        settings->endGroup();
        settings->sync();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == m_screensaver)
            continue;
        const auto flags = uint(widget->windowFlags());
        if ((flags & 0xB) && (flags & 0x1000) && (flags & 0x2000000))
            saveWidgetGeometry(widget, QString(), widget != m_logWindow && widget != this);
    }
}

void TerminalMain::uiSaverTimer()
{
    saveMainWindowState();
}

void TerminalMain::closeEvent(QCloseEvent* event)
{
    m_closed = true;
    saveMainWindowState();
    hideSubwindows();
    delete m_logWindow;
    m_logWindow = nullptr;
    event->accept();
}

void TerminalMain::hideSubwindows()
{
    if (m_pttPanel) {
        m_pttPanel->requested = false;
        m_pttPanel->hide();
    }
    for (QWidget* widget : qAsConst(m_subwindows))
        widget->hide();
}

void TerminalMain::clockTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    ui->lClockTime->setText(now.toString(QStringLiteral("hh:mm:ss")));
    ui->lClockDate->setText(applicationLocale.toString(now.date(), QStringLiteral("ddd dd.MM.yyyy")));
}

void TerminalMain::configTimer()
{
    setPropertyAndPolish(ui->btConfigUpdate, "alarmOn", !ui->btConfigUpdate->property("alarmOn").toBool());
}

void TerminalMain::writeLog(const QString& text, int level)
{
    const bool passes = LogSubsystem::LogLevelPasses(terminalLogLevel, level);
    const bool windowShown = m_logWindow && m_logWindow->isVisible();
    if (!passes && !windowShown)
        return;
    emit logWritten(text, level);
    if (passes && m_log)
        m_log->WriteMSG(senderLogPrefix() + text, QString(), LogSubsystem::LogToFile(terminalLogLevel));
    // One line in the window as in the file (a Qt message comes whole); the window stamps the
    // time itself.
    if (windowShown)
        m_logWindow->appendLogLine(LogSubsystem::QLog::BoundedText(text));
}

QString TerminalMain::senderLogPrefix() const
{
    const QObject* source = sender();
    if (!source || !source->metaObject())
        return QString();
    QString prefix = QString::fromLatin1(source->metaObject()->className()) + QStringLiteral("::");
    const int ns = prefix.indexOf(QLatin1String("Namespace::"));
    if (ns >= 0)
        prefix = prefix.mid(ns + int(qstrlen("Namespace::")));
    // The capitals and digits of the class name: TerminalChannelManager gives TCM.
    QString shortName;
    for (const QChar c : qAsConst(prefix))
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            shortName += c;
    return shortName == QLatin1String("::") ? prefix.left(2) + QStringLiteral("::") : shortName;
}

void TerminalMain::logMessage(QString message)
{
    writeLog(message, 8);
}

void TerminalMain::logWnd_close()
{
    ui->btLog->setChecked(false);
    m_uiSaverTimer->start(200);
}

void TerminalMain::subwindowMoved()
{
    m_uiSaverTimer->start(3000);
}

void TerminalMain::singleappmessage(QString message)
{
    if (message == QLatin1String("--closeall") || message == QLatin1String("-ca")) {
        writeLog(QStringLiteral("CONFIG: closing app on ") + message, 8);
        close();
    }
}

void TerminalMain::setGuiLoading(bool loading)
{
    m_guiLoading = loading;
    if (m_p1) {
        m_p1->guiNotReady = loading;
        if (loading)
            m_p1->operatorStatusText.clear();
        m_p1->sendPing(QStringLiteral("-"));
    }
    m_loadingOverlay->setGeometry(rect());
    m_loadingOverlay->setVisible(loading);
    if (loading)
        m_loadingOverlay->raise();
    // The manager admits incoming calls only into a ready panel.
    if (m_chanManager)
        m_chanManager->setGuiReady(!loading);
    // The loading overlay is painted at once, before the long work behind it.
    if (!updateReserveGuiReady(!loading) && loading)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

bool TerminalMain::restartIdleDetector()
{
    if (idleDetector)
        idleDetector->restart();
    const bool wasRunning = m_screensaver->isRunning();
    if (wasRunning)
        m_screensaver->stopSaver(QEvent::None);
    return wasRunning;
}

void TerminalMain::screensaverStarted()
{
    updatePttPanelVisibility();
}

void TerminalMain::screensaverStopped(QEvent::Type type)
{
    if (idleDetector)
        idleDetector->restart();
    writeLog(QStringLiteral("CONFIG: saver stopped by gui event %1").arg(int(type)), 8);
    updatePttPanelVisibility();
}
