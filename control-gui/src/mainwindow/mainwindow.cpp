#include "mainwindow.h"

#include "journaloutput.h"
#include "journalpages.h"
#include "journalpagesform.h"
#include "log/onepassargs.h"

#include "mainwindowjournals.h"

#include "appstate.h"
#include "clocktoolbar.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "datetimedialog.h"
#include "newpassworddialog.h"
#include "rawprinter.h"
#include "dbtoolsremote.h"
#include "chalvomonitoring.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "elementtypes.h"
#include "eventlanguagedictionary.h"
#include "gui/idledetector.h"
#include "gui/singleinstance.h"
#include "gui/screensaverex.h"
#include "gui/versioninfo.h"
#include "log/qlog.h"
#include "log/qtmessagelog.h"
#include "logindialog.h"
#include "monitoringalerter.h"
#include "mainwindowform.h"
#include "prober.h"
#include "schemestore.h"
#include "snmpcontrolserver.h"
#include "systemsetupdialog.h"
#include "toolwindowfactory.h"
#include "terminallink/p1manager.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QFile>
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSplashScreen>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

bool eventPrintingEnabled = false;
QString eventPrinterName;
int ownHostId = -1;

namespace {

// Role names of tb_user_roles, read by each load.
QHash<int, QString> g_userRoleNames;

// A picture missing from the resources keeps the action's lettered tile.
void setIconIfPresent(QAction* action, const QString& path)
{
    if (QFile::exists(path))
        action->setIcon(QIcon(path));
}

bool feature(const char* name)
{
    return featureSettings.value(QString::fromLatin1(name)).toBool();
}

QList<QToolButton*> eventCountButtons(const Ui_MainWindow* ui)
{
    QList<QToolButton*> buttons;
    for (QToolButton* b : ui->pMessageLogCounters->findChildren<QToolButton*>())
        if (b->objectName().contains(QLatin1String("event"), Qt::CaseInsensitive))
            buttons << b;
    return buttons;
}

} // namespace

QString MainWindow::userRoleName(int role)
{
    return g_userRoleNames.value(role);
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    setObjectName(QStringLiteral("MainWindow"));
    ui->setupUi(this);
    m_messageLogRefreshTimer = new QTimer(this);
    m_messageLogRefreshTimer->setSingleShot(true);
    m_messageLogRefreshTimer->setInterval(600);
    connect(m_messageLogRefreshTimer, &QTimer::timeout, this, &MainWindow::onMessageLogRefreshTimer_Timeout);
    m_eventNotificationTimer = new QTimer(this);
    m_eventNotificationTimer->setInterval(10000);
    m_eventNotificationTimer->setProperty("severity", 5);
    connect(m_eventNotificationTimer, &QTimer::timeout, this, &MainWindow::onEventNotificationTimer_Timeout);
    m_eventLog = std::make_unique<EventLogPanel>(ui, m_messageLogRefreshTimer);
    m_eventLog->initCounters();
    m_eventLog->resetCounters();

    m_splash = new QSplashScreen(QPixmap(QStringLiteral(":/images/splash.png")));
    m_splash->setWindowFlags(m_splash->windowFlags() | Qt::WindowStaysOnTopHint);

    setupScreensaver();
    createLog();
    loadFeatureSettings();
    if (!feature("ShowBranding")) {
        applicationTitle = tr("RAVA");
        ui->mainTabs->setTabText(ui->mainTabs->indexOf(ui->tbStats), QStringLiteral("Статистика по Терминалам"));
        ui->mainTabs->setTabText(ui->mainTabs->indexOf(ui->tbOperatorActions), QStringLiteral("Журнал Терминалов"));
        ui->acTrainerUpdater->setText(QStringLiteral("Конфигурация терминалов Тренажера"));
        ui->acTrainerUpdater->setToolTip(QStringLiteral("Конфигурация терминалов Тренажера"));
    }
    setWindowTitle(applicationTitle);
    m_screensaver->setText(applicationTitle, true, true);

    // The user, then the database: each an icon and a text, a little room before the next.
    auto statusPair = [this](const char* iconName, const char* picture, const char* textName, const QString& text) {
        auto* box = new QWidget(this);
        auto* layout = new QHBoxLayout(box);
        layout->setSpacing(4);
        layout->setContentsMargins(0, 0, 10, 0);
        // The box grows with its text (the user and database texts are set later).
        layout->setSizeConstraint(QLayout::SetMinimumSize);
        auto* icon = new QLabel(box);
        icon->setObjectName(QLatin1String(iconName));
        icon->setPixmap(QPixmap(QLatin1String(picture)));
        auto* label = new QLabel(text, box);
        label->setObjectName(QLatin1String(textName));
        layout->addWidget(icon);
        layout->addWidget(label);
        statusBar()->addPermanentWidget(box);
        return std::make_pair(icon, label);
    };
    m_userLabel = statusPair("userIcon", ":/images/user.png", "userLabel", QStringLiteral("?")).second;
    std::tie(m_dbStatusIcon, m_dbStatusText) = statusPair("dbStatusIcon", ":/images/database-go.png", "dbStatusText", QString());

    setupElementActions();
    setupMenus();
    m_alerter = new MonitoringAlerter(this);
    m_alerter->hide();

    m_snmpServer = new SNMPControlServer(this);
    connect(m_snmpServer, &SNMPControlServer::logmsg, this, [this](uchar, const QString& msg) { logMessage(msg); });
    m_snmpServer->start(39041);
    m_p1Manager = new P1Manager(this);
    connect(m_p1Manager, &P1Manager::logMsg, this, &MainWindow::logMessage);
    m_p1Manager->createClient();
    // The technical control console: one at a time, only while the database is open.
    connect(ui->acProber, &QAction::triggered, this, [this] {
        if (!m_db || !m_db->db.isOpen())
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("Prober") && w->property("hostid").toInt() == -1)
                return w->show(), w->activateWindow(), w->raise();
        // The element groups take their names and icons from the database's element types.
        Prober::ElementTypeTable types;
        for (auto it = elementTypes.cbegin(); it != elementTypes.cend(); ++it)
            types.insert(it.key(), qMakePair(it->desc, it->icon));
        auto* prober = new Prober(m_p1Manager, m_db, this, types);
        connect(prober, &Prober::logMsg, this, &MainWindow::logMessage);
        connect(prober, &Prober::maintenanceRequired, this, &MainWindow::setMaintenanceFromProber);
        connect(prober, &QObject::destroyed, this, &MainWindow::editorDestroyed);
        prober->setAttribute(Qt::WA_DeleteOnClose);
        ToolWindowFactory::setToolWindowFlags(prober);
        prober->show(), prober->activateWindow(), prober->raise();
    });

    connect(ui->acMediaBroadcaster, &QAction::triggered, this, &MainWindow::acMediaBroadcasterTriggered);
    connect(this, &MainWindow::p3ConnectionLost, this, &MainWindow::onP3ConnectionLost, Qt::QueuedConnection);
    connect(this, &MainWindow::dbReconnectPending, this, &MainWindow::onDbReconnectPending, Qt::QueuedConnection);
    m_dbStatus.state = 255;

    // The automation-system link only where its servers are (a setting, off by default).
    m_halvo = CHalvoMonitoring::createIfEnabled(this);
    createScheme();
    setupElementCommands();
    setupMonitoringHandling();
    setupTrainerPresetMenu();
    registerEditorWindows();
    setupToolBars();
    registerToolWindows();
    m_flashTickTimer = new QTimer(this);
    m_flashTickTimer->setInterval(1000);
    connect(m_flashTickTimer, &QTimer::timeout, this, &MainWindow::monitoringFlashTimer);
    m_flashTickTimer->start();
    m_view = new DiagramView(m_scene);
    m_view->setObjectName(QStringLiteral("view"));
    connect(m_view, &DiagramView::scaleChanged, this, &MainWindow::viewScaleChanged);
    ui->splitterMainHorz->addWidget(m_view);
    // The element properties panel leaves the placeholder before it goes; it becomes a tool
    // window of its own with the scheme store.
    ui->pSystemElementProps->setParent(m_view);
    ui->pSystemElementProps->hide();
    delete ui->pScenePlaceholder;
    ui->pScenePlaceholder = nullptr;
    // Without stored splitter sizes the scheme takes the room, the event list a strip below it.
    ui->splitterMainVert->setStretchFactor(0, 4);
    ui->splitterMainVert->setStretchFactor(1, 1);
    ui->splitterMainHorz->setSizes({150, 500});
    ui->splitterMainVert->setSizes({500, 150});

    // The system setup dialog: one instance, brought to the front by a second command.
    connect(ui->miSetup, &QAction::triggered, this, [this] { SystemSetupDialog::openFor(this, m_db); });

    for (QAction* a : {ui->acPowerRestartApp, ui->acPowerCloseApp, ui->acPowerRestart, ui->acPowerShutdown})
        connect(a, &QAction::triggered, this, &MainWindow::acPowerTriggered);
    ui->acZURVControlConfig->setVisible(false);
    ui->acDBFileman->setVisible(false);
    {
        QSettings main(mainConfigFile, QSettings::IniFormat);
        if (main.value(QStringLiteral("Debug/CloseOnAltX"), false).toBool())
            ui->acPowerCloseApp->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    }

    m_db = new ZURVDatabase(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user,
                            currentDbProfile.password);
    connect(m_db, &ZURVDatabase::LogMsg, this, &MainWindow::dbLogMsg);
    setupSchemeStore();
    m_dbReconnectTimer = new QTimer(this);
    m_dbReconnectTimer->setInterval(5000);
    connect(m_dbReconnectTimer, &QTimer::timeout, this, &MainWindow::onDbReconnectTimer_Timeout);

    // Journal and statistics pages, flash drives, journal print and export.
    m_journals = new MainWindowJournals(ui, this);
    connect(m_journals, &MainWindowJournals::logMessage, this, &MainWindow::logMessage);
    connect(m_journals, &MainWindowJournals::eventLogLine, this, [this](const QString& text, int severity) { addEventLogLine(text, severity); });
    connect(m_journals, &MainWindowJournals::actionRecord, this,
            [this](const QString& record) { logAction(ownHostId, record); });
    connect(m_journals, &MainWindowJournals::printLine, this, &MainWindow::printRawLine);
    // The operator action page's cleanup button, totals group and counter bar are hidden. The
    // message groups' print and export panels ("pEventInfoTools", "pEventInfoTools_Statistics")
    // stay shown: they hold the only keys that print and export the selected message.
    for (const char* name : {"btEventLogCleanup_Actions", "gbEventInfo_Actions", "pEventLogCounters_Actions"})
        if (auto* widget = findChild<QWidget*>(QLatin1String(name)))
            widget->hide();
    // The journal pages' filter labels exist only from here on.
    if (!feature("ShowBranding")) {
        JournalPagesForm* pages = m_journals->pages()->form();
        pages->lEventFilterSeId_Stat->setText(QStringLiteral("Терминал"));
        pages->lEventFilterSeId_Actions->setText(QStringLiteral("Терминал"));
    }

    ui->mainTabs->setCurrentIndex(0);
    ui->miSchemePrint->setVisible(false);
    fillMissingToolBarIcons();
    connectEventLogCounters();
    addEventLogLine(QStringLiteral("%1 ").arg(applicationTitle) + tr("версия")
                        + QStringLiteral(" %1").arg(QCoreApplication::applicationVersion()),
                    4);
    restoreLocalSettings();
}

MainWindow::~MainWindow()
{
    LogSubsystem::QtMessageLog::Detach(this);
    // The scene dies with the window's children, after this class: its items' last reports
    // must not reach a half-destroyed window.
    if (m_scene)
        disconnect(m_scene, nullptr, this, nullptr);
    // Tool windows still open go with the window's children too; their end is no news then.
    for (QObject* child : children())
        disconnect(child, &QObject::destroyed, this, nullptr);
    deleteMediaBroadcasters();
    if (!m_exitDone)
        appexit(QString());
    delete ui;
}

void MainWindow::createLog()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    if (!main.contains(QStringLiteral("MAIN/LogLevel")))
        main.setValue(QStringLiteral("MAIN/LogLevel"), 8);
    if (!main.contains(QStringLiteral("MAIN/LogAddress")))
        main.setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("0.0.0.0:0"));
    m_logLevel = quint8(main.value(QStringLiteral("MAIN/LogLevel"), 8).toUInt());
    screensaverMinutes = main.value(QStringLiteral("MAIN/SSaver"), screensaverMinutes).toInt();
    if (idleDetector)
        idleDetector->setInactivityMinutes(screensaverMinutes);
    QString address = main.value(QStringLiteral("MAIN/LogAddress"), QStringLiteral("0.0.0.0:0")).toString();
    syncPrivateSettings(main);
    if (address.trimmed().isEmpty())
        address = QStringLiteral("0.0.0.0:0");
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon >= 7) {
        m_logPort = address.mid(colon + 1).toUShort();
        m_logAddress = address.left(colon);
    } else {
        m_logPort = 0;
        m_logAddress = address;
    }
    m_log = new LogSubsystem::QLog(QHostAddress(m_logAddress), m_logPort, this);
    LogSubsystem::QtMessageLog::Attach(this, [this](int level, const QString& text) {
        if (LogSubsystem::LogLevelPasses(m_logLevel, level))
            logMessage(QStringLiteral("QT: ") + text);
    });
    logMessage(OnePass(QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel %3, logAddr %4:%5]"),
                       QCoreApplication::applicationName(), buildInfoString(), m_logLevel, m_logAddress, m_logPort));
}

QString MainWindow::technicianUser()
{
    return technicianUserName();
}

QString MainWindow::technicianPassword()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    return main.value(QStringLiteral("Debug/AutoLoginPass"), QStringLiteral(ZEDI_DB_TECHNICIAN)).toString();
}

void MainWindow::logMessage(const QString& text)
{
    if (!m_log)
        return;
    QString prefix;
    if (QObject* s = sender())
        prefix = QStringLiteral("%1::").arg(QString::fromLatin1(s->metaObject()->className()));
    const int ns = prefix.indexOf(QLatin1String("Namespace::"));
    if (ns >= 0)
        prefix = prefix.mid(ns + 11);
    QString shortPrefix;
    for (QChar c : prefix)
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            shortPrefix += c;
    if (shortPrefix == QLatin1String("::"))
        shortPrefix = prefix.left(2) + QStringLiteral("::");
    m_log->WriteMSG(shortPrefix + text, QString(), (m_logLevel & 8) != 0);
}

void MainWindow::dbLogMsg(const QString& msg)
{
    logMessage(msg);
}

void MainWindow::monLogMsg(const QString& msg)
{
    logMessage(msg);
}


void MainWindow::showSplash(const QString& text)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    logMessage(OnePass(QStringLiteral("splash: %1, prev_op_dur: %2ms"), text,
                       m_splashShownAt > 0 ? now - m_splashShownAt : -1));
    if (!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::WaitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_splash->show();
    m_splash->showMessage(text, 196, Qt::white);
    m_splashShownAt = now;
    QCoreApplication::processEvents();
}

void MainWindow::hideSplash()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    logMessage(QStringLiteral("splash: OFF, prev_op_dur: %1ms").arg(m_splashShownAt > 0 ? now - m_splashShownAt : -1));
    m_splash->hide();
    m_splash->clearMessage();
    m_splashShownAt = 0;
    QCoreApplication::processEvents();
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
        QApplication::restoreOverrideCursor();
}

QString MainWindow::loginAndLoad(const QString& user, const QString& password)
{
    initDbStatus();
    if (!m_db->db.isOpen()) {
        const QString error = m_db->connectionError();
        logMessage(QStringLiteral("Authorization error: ") + error);
        return tr("Ошибка инициализации.\n") + error + QLatin1Char('.');
    }
    QString errorText;
    const UserLoginInfo info = m_db->userLogin(user, password, getLocalLanAddresses(false), 1, errorText);
    if (info.userId == -1)
        return tr("Неизвестное имя пользователя или неверный пароль.");
    // A user without a password (a fresh database's "root") sets one before anything opens.
    QString ownPassword = password;
    if (m_db->storedUserDigest(info.userId) == ZURVDatabase::userPasswordDigest(user, QString())) {
        hideSplash();
        QString passwordError;
        if (!NewPasswordDialog::ensurePassword(m_db, info.userId, user, &ownPassword, nullptr, &passwordError)) {
            m_db->userLogin(user, password, getLocalLanAddresses(false), 0, errorText);
            logMessage(QStringLiteral("Authorization error: ") + passwordError);
            return passwordError;
        }
    }
    currentUserId = info.userId;
    currentUserRole = info.role;
    currentUserOptions = info.options;
    currentUserName = user;
    currentUserPassword = ownPassword;

    const QString loading = tr("Загрузка....");
    showSplash(loading);
    m_dbReconnectTimer->stop();
    if (m_eventTexts)
        m_eventTexts->reload();
    else
        m_eventTexts = new EventLanguageDictionary(m_db);
    g_userRoleNames.clear();
    if (QSqlQuery* q = m_db->dbExec(QStringLiteral("select role_id, role_name from tb_user_roles"))) {
        while (q->next())
            g_userRoleNames.insert(q->value(0).toInt(), q->value(1).toString());
        delete q;
    }
    loadElementTypes();

    showSplash(loading + QStringLiteral("5%"));
    loadSystemSettings();
    m_journals->output()->setupPrintMenu(eventPrinterName);
    showSplash(loading + QStringLiteral("10%"));
    loadOldScheme();
    // Items loaded from their stored rows carry no address, MACs or maintenance state yet:
    // without this no operator position of the scheme would open its terminal link.
    showSplash(loading + QStringLiteral("20%"));
    m_schemeStore->refreshAllSchemeItemsFromDb();
    showSplash(loading + QStringLiteral("30%"));
    rebuildElementTree(-1);
    buildStatisticsElementModel();
    showSplash(loading + QStringLiteral("40%"));
    rebuildTrainerPresetMenu();
    m_journals->load(m_db, m_eventTexts, currentUserName, currentUserId,
                     [&](const char* step) { showSplash(loading + QLatin1String(step)); });
    showSplash(loading + QStringLiteral("83%"));
    applySnmpReceiverAddress();
    showSplash(loading + QStringLiteral("85%"));
    applyUserRole(false);
    showSplash(loading + QStringLiteral("90%"));
    startMonitoring();
    showSplash(loading + QStringLiteral("95%"));
    reloadMonitoringData(true);
    showSplash(loading + QStringLiteral("100%"));
    hideSplash();
    if (isVisible())
        saveLocalSettings();
    m_dbReconnectTimer->start();
    return QString();
}

void MainWindow::loadSystemSettings()
{
    auto single = [this](const QString& sql, QVariant& value) {
        QSqlQuery* q = m_db->dbExec(sql);
        const bool ok = q && q->next() && !q->value(0).isNull();
        if (ok)
            value = q->value(0);
        delete q;
        return ok;
    };
    QVariant v;
    const QString stm = QStringLiteral("select settings_data from tb_stm_settings where stm_settings_id=%1");
    if (single(stm.arg(101), v))
        eventPrintingEnabled = v.toInt() > 0;
    if (single(stm.arg(100), v)) {
        eventPrinterName = v.toString();
        // The printer's worker and the report tool read their own guarded copy of the setting.
        RawPrinter::setPrintDevice(eventPrinterName);
    }
    const QString option = QStringLiteral("select int_value from db_options where option_name='%1'");
    if (single(option.arg(QStringLiteral("TIMEZONE_DIFF")), v))
        timeZoneDiffHours = v.toInt();
    if (single(option.arg(QStringLiteral("TRAINER_ENABLED")), v))
        trainerEnabled = v.toInt() == 2;
    if (single(option.arg(QStringLiteral("ALERTER_ENABLED")), v))
        alerterEnabled = v.toInt() == 2;

    ownHostId = -1;
    const QHostAddress a192(QStringLiteral("192.168.0.0")), a10(QStringLiteral("10.0.0.0")),
        a172(QStringLiteral("172.16.0.0"));
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address == QHostAddress(QHostAddress::LocalHost))
            continue;
        if (!address.isInSubnet(a192, 16) && !address.isInSubnet(a10, 8) && !address.isInSubnet(a172, 12))
            continue;
        QString error;
        const int hostId = m_db->dbFindHostByIp(address.toString(), 2, error);
        if (hostId <= 0)
            continue;
        ownHostId = hostId;
        for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces())
            m_db->dbSetMacAddress(hostId, nif.hardwareAddress(), nif.humanReadableName(), error);
        break;
    }
    if (ownHostId != -1) {
        QString error;
        m_db->dbExecuteInTransaction(QStringLiteral("delete from tb_se_editors where editorhost_id=?"),
                                     QVariantList{ownHostId}, error);
    }
}

void MainWindow::applyUserRole(bool userNameOnly)
{
    const QString shownName =
        isTechnicianAccount(currentUserName) ? tr("ПО УМОЛЧАНИЮ") : currentUserName.toHtmlEscaped();
    m_userLabel->setText(QStringLiteral("%1 <b>%2</b>")
                             .arg(g_userRoleNames.value(currentUserRole).toHtmlEscaped(), shownName));
    if (m_snmpServer)
        m_snmpServer->sendStatusTrap(false);
    if (userNameOnly)
        return;
    const bool admin = currentUserRole == 1;
    const bool engineer = currentUserRole == 2;
    if (currentUserRole == 4)
        ui->acMediaBroadcaster->trigger();

    ui->miFileLoad->setVisible(feature("ShowSchemeFileOps"));
    ui->miFileSave->setVisible(ui->miFileLoad->isVisible());
    if (!feature("ShowStatistics")) {
        const int index = ui->mainTabs->indexOf(ui->tbStatistics);
        if (index >= 0)
            ui->mainTabs->removeTab(index);
    }
    if (feature("ShowGeoFeatures") && ui->tabsSchemeTrees->count() == 1)
        ui->tabsSchemeTrees->addTab(ui->tabTreeGeo, tr("По расположению"));
    else if (!feature("ShowGeoFeatures") && ui->tabsSchemeTrees->count() > 1)
        ui->tabsSchemeTrees->removeTab(1);
    const int sao = ui->mainTabs->indexOf(ui->tbSao);
    if (!feature("ShowSao") && sao > 0) {
        if (ui->mainTabs->currentIndex() == sao)
            ui->mainTabs->setCurrentIndex(0);
        ui->mainTabs->removeTab(sao);
    } else if (feature("ShowSao") && sao < 0) {
        ui->mainTabs->insertTab(ui->mainTabs->indexOf(ui->tbOperatorActions) + 1, ui->tbSao,
                                tr("Аварийное Оповещение"));
    }

    m_deleteElementAction->setVisible(admin);
    m_toolsMenu->menuAction()->setVisible(admin || engineer);
    m_createElementMenu->menuAction()->setVisible(admin);
    ui->acProber->setVisible(admin || engineer);
    m_powerMenu->menuAction()->setVisible(trainerEnabled && admin);
    m_elementMenu->menuAction()->setVisible(admin || engineer);
    ui->miDBTools->menuAction()->setVisible(admin);
    ui->menuPower->menuAction()->setVisible(admin);
    ui->miSetup->setVisible(admin);
    ui->miSystemAccessControl->setVisible(admin && feature("ShowAccessControl"));
    ui->acResources->setVisible(admin && feature("ShowResources"));
    ui->acDBParameterUpdate->setVisible(admin && feature("ShowDBEditor"));
    ui->acMonitoringComplect->setVisible(admin && feature("ShowMonitoringComplect"));
    ui->acTrainerUpdater->setVisible(trainerEnabled && (admin || engineer));
    ui->acTrainerUpdaterPresetMenu->setVisible(trainerEnabled && (admin || engineer));
    ui->acTrainerUpdaterPresetBtn->setVisible(trainerEnabled && (admin || engineer));
    bool optionsUsable = false;
    for (QAction* a : ui->miOptions->actions())
        optionsUsable = optionsUsable || (a->isVisible() && !a->isSeparator());
    ui->miOptions->menuAction()->setVisible((admin || engineer) && optionsUsable);
    // The scheme lock under the new rights: its drawing tools only for an administrator, and a
    // user who may not draw is put back to the pointer.
    on_LockScheme(ui->acSchemeItemsMovable->isChecked());

    // Text and colour tools: only an administrator draws, and only with the geo features.
    const bool drawing = admin && feature("ShowGeoFeatures");
    for (const char* name : {"textToolBar", "colorToolBar"}) {
        for (QAction* a : findChild<QToolBar*>(QLatin1String(name))->actions()) {
            a->setEnabled(drawing);
            a->setVisible(drawing);
        }
    }
    m_fillColorToolAction->setVisible(false);
    m_lineColorToolAction->setVisible(false);

    ui->acExitToTech->setVisible(admin || engineer);
    ui->acShemeHandPanning->setVisible(admin || engineer);
    ui->acSchemeItemsMovable->setVisible(admin || engineer);
    if (ui->acShemeHandPanning->isVisible())
        on_acShemeHandPanning_toggled(ui->acShemeHandPanning->isChecked());
    else
        m_view->setDragMode(QGraphicsView::ScrollHandDrag);
    if (ui->acSchemeItemsMovable->isVisible()) {
        on_acSchemeItemsMovable_toggled(ui->acSchemeItemsMovable->isChecked());
    } else {
        m_scene->setItemsMovable(false);
    }

    for (QToolBar* bar : findChildren<QToolBar*>()) {
        bool hasAction = false;
        for (QAction* a : bar->actions())
            hasAction = hasAction || (a->isVisible() && !a->isSeparator());
        // A tool bar of widgets only (the clock) counts as used.
        hasAction = hasAction || bar->actions().isEmpty();
        const QSignalBlocker block(bar);
        bar->setVisible(hasAction && bar->property("tbvisible").toBool());
    }
    // The element commands of the current selection under the new rights.
    applyElementCommandRules(false);
}

void MainWindow::on_acShemeHandPanning_toggled(bool on)
{
    if (!m_view)
        return;
    // Only those who may edit select with a rubber band; a technician always pans.
    const bool editor = currentUserRole == 1 || currentUserRole == 2;
    m_view->setDragMode(on || !editor ? QGraphicsView::ScrollHandDrag : QGraphicsView::RubberBandDrag);
    setIconIfPresent(ui->acShemeHandPanning, QStringLiteral(":/images/%1.png").arg(on ? "hand" : "select"));
}

void MainWindow::on_acSchemeItemsMovable_toggled(bool on)
{
    if (m_scene)
        m_scene->setItemsMovable(on && (currentUserRole == 1 || currentUserRole == 2));
    setIconIfPresent(ui->acSchemeItemsMovable, QStringLiteral(":/images/lock_%1.png").arg(on ? "off" : "on"));
    on_LockScheme(on);
}

void MainWindow::restoreLocalSettings()
{
    restoreSplitterSizes(this);
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    ui->tabsSchemeTrees->setCurrentIndex(main.value(QStringLiteral("Controls/schemeTree"), 0).toInt());
    ui->acShemeHandPanning->setChecked(main.value(QStringLiteral("Controls/schemeHandPanning"), true).toBool());
    on_acShemeHandPanning_toggled(ui->acShemeHandPanning->isChecked());
    ui->acSchemeItemsMovable->setChecked(main.value(QStringLiteral("Controls/schemeItemsMovable"), true).toBool());
    on_acSchemeItemsMovable_toggled(ui->acSchemeItemsMovable->isChecked());
    ui->acSchemeArrowView->setData(0);
    m_clockToolBar->utcButton()->setChecked(main.value(QStringLiteral("Controls/clockUTC"), false).toBool());
    ui->btAlarmSound->setChecked(main.value(QStringLiteral("Controls/eventSound"), false).toBool());
    ui->sliderAlarmVolume->setValue(
        main.value(QStringLiteral("Controls/eventSoundVol"), ui->sliderAlarmVolume->maximum()).toInt());
    for (QToolButton* b : eventCountButtons(ui))
        b->setChecked(main.value(QStringLiteral("Controls/") + b->objectName(), true).toBool());
    if (main.contains(QStringLiteral("Scheme/m11"))) {
        const QTransform t(main.value(QStringLiteral("Scheme/m11"), 1.0).toDouble(),
                           main.value(QStringLiteral("Scheme/m12"), 0.0).toDouble(),
                           main.value(QStringLiteral("Scheme/m21"), 0.0).toDouble(),
                           main.value(QStringLiteral("Scheme/m22"), 1.0).toDouble(),
                           main.value(QStringLiteral("Scheme/dx"), 0.0).toDouble(),
                           main.value(QStringLiteral("Scheme/dy"), 0.0).toDouble());
        m_view->setTransform(t);
        // The zoom slider and list show the restored scale (their signals blocked there), so
        // that their first move starts from it.
        viewScaleChanged();
    }
    if (main.contains(QStringLiteral("Scheme/hPos")))
        m_view->horizontalScrollBar()->setValue(main.value(QStringLiteral("Scheme/hPos")).toInt());
    if (main.contains(QStringLiteral("Scheme/vPos")))
        m_view->verticalScrollBar()->setValue(main.value(QStringLiteral("Scheme/vPos")).toInt());
    if (main.contains(QStringLiteral("Controls/MainWindow"))) {
        restoreState(main.value(QStringLiteral("Controls/MainWindow")).toByteArray());
    } else {
        ui->mainToolbar->show();
        for (const char* name : {"optionsToolBar", "pointerToolBar", "editToolBar"})
            findChild<QToolBar*>(QLatin1String(name))->show();
        m_clockToolBar->show();
        findChild<QToolBar*>(QStringLiteral("monToolBar"))->show();
    }
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        if (!bar->toggleViewAction()->isEnabled())
            bar->show();
        bar->setProperty("tbvisible", !bar->isHidden());
        connect(bar, &QToolBar::visibilityChanged, this, &MainWindow::toolbar_visibilityChanged,
                Qt::UniqueConnection);
    }
    for (QTableView* table : journalTables())
        restoreControlsState(table, QString());
}

QList<QTableView*> MainWindow::journalTables() const
{
    return findChildren<QTableView*>(QRegularExpression(QStringLiteral("^tableEventLog.*")));
}

void MainWindow::toolbar_visibilityChanged(bool visible)
{
    if (QObject* bar = sender())
        bar->setProperty("tbvisible", visible);
}

void MainWindow::restoreAfterShow()
{
    restoreLocalSettings();
    for (QTableView* table : findChildren<QTableView*>())
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindow::saveLocalSettings()
{
    if (!featureSettings.value(QStringLiteral("AlwaysMaximize"), true).toBool())
        saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    main.setValue(QStringLiteral("Controls/schemeTree"), ui->tabsSchemeTrees->currentIndex());
    main.setValue(QStringLiteral("Controls/schemeHandPanning"), ui->acShemeHandPanning->isChecked());
    main.setValue(QStringLiteral("Controls/schemeItemsMovable"), ui->acSchemeItemsMovable->isChecked());
    main.setValue(QStringLiteral("Controls/clockUTC"), m_clockToolBar->utcButton()->isChecked());
    main.setValue(QStringLiteral("Controls/eventSound"), ui->btAlarmSound->isChecked());
    main.setValue(QStringLiteral("Controls/eventSoundVol"), ui->sliderAlarmVolume->value());
    for (QToolButton* b : eventCountButtons(ui))
        main.setValue(QStringLiteral("Controls/") + b->objectName(), b->isChecked());
    const QTransform t = m_view->transform();
    main.setValue(QStringLiteral("Scheme/m11"), t.m11());
    main.setValue(QStringLiteral("Scheme/m12"), t.m12());
    main.setValue(QStringLiteral("Scheme/m21"), t.m21());
    main.setValue(QStringLiteral("Scheme/m22"), t.m22());
    main.setValue(QStringLiteral("Scheme/dx"), t.dx());
    main.setValue(QStringLiteral("Scheme/dy"), t.dy());
    main.setValue(QStringLiteral("Scheme/hPos"), m_view->horizontalScrollBar()->value());
    main.setValue(QStringLiteral("Scheme/vPos"), m_view->verticalScrollBar()->value());
    main.setValue(QStringLiteral("Controls/MainWindow"), saveState());
    // A write that failed shows in the status after the flush.
    const bool written = syncPrivateSettings(main) && main.status() == QSettings::NoError;
    if (!written) {
        if (m_exitDone)
            logMessage(tr("Ошибка сохранения локальных настроек"));
        else
            addEventLogLine(tr("Ошибка сохранения локальных настроек"), 0);
    }
    // The journals' column widths and order, in the geometry file.
    for (QTableView* table : journalTables())
        saveControlsState(table, QString());
}

void MainWindow::startMonitoring()
{
    // Asked for by an event the drop below lets run: the caller that drops the client decides
    // what follows, and a client made in between would be overwritten and linger.
    if (m_monitoringDrain) {
        logMessage(QStringLiteral("startMonitoring: skipped while the old client's events run"));
        return;
    }
    stopMonitoring();
    m_p3Client = new CP3MonitoringClient(this);
    // An open database tools dialog follows the new connection; the counters start again.
    if (auto* tools = qobject_cast<dbtoolsremote*>(m_dbTools))
        tools->setMonitoringClient(m_p3Client);
    m_eventLog->resetCounters();
    for (const char* name : {"btEventCountEmergency_Statistics", "btEventCountError_Statistics",
                             "btEventCountAlarm_Statistics", "btEventCountWarning_Statistics",
                             "btEventCountInfo_Statistics"})
        if (auto* counter = findChild<QToolButton*>(QLatin1String(name)))
            counter->setText(QStringLiteral("0"));
    if (m_monitoringTiming[0] > 0)
        m_p3Client->setTiming(m_monitoringTiming[0], m_monitoringTiming[1], m_monitoringTiming[2]);
    connect(m_p3Client, &CP3MonitoringClient::LogMsg, this, &MainWindow::monLogMsg);
    connect(m_p3Client, &CP3MonitoringClient::REMOTE_SEOperation, this, &MainWindow::onREMOTE_SEOperation);
    connect(m_p3Client, &CP3MonitoringClient::alarmSnoozed, this, &MainWindow::onMonitoring_AlarmSnoozed,
            Qt::QueuedConnection);
    QString hostPort = currentDbProfile.p3Host;
    if (hostPort.isEmpty())
        hostPort = QStringLiteral("127.0.0.1");
    if (currentDbProfile.p3Port)
        hostPort = CP3MonitoringClient::collectorHostPort(hostPort, currentDbProfile.p3Port);
    m_scene->monitoringClient = m_p3Client;
    m_dbStatus = P3Protocol::P3DBStatus();
    m_dbStatus.state = 255;
    m_collectorStatus = 1;
    m_currentDbOperation = 255;
    updateDatabaseInfoWindow(false);
    connect(m_p3Client, &CP3MonitoringClient::P3Connected, this, &MainWindow::onP3Connected);
    connect(m_p3Client, &CP3MonitoringClient::P3Disconnected, this, &MainWindow::onP3Disconnected);
    connect(m_p3Client, &CP3MonitoringClient::RE_StatusChanged, this, &MainWindow::onRE_StatusChanged);
    connect(m_p3Client, &CP3MonitoringClient::INDICATOR_StatusChanged, this, &MainWindow::onINDICATOR_StatusChanged);
    connect(m_p3Client, &CP3MonitoringClient::DB_StatusChanged, this, &MainWindow::onDB_StatusChanged);
    connect(m_p3Client, &CP3MonitoringClient::DB_BackupOperationStatus, this, &MainWindow::onDB_BackupOperationStatus);
    connect(m_p3Client, &CP3MonitoringClient::DB_BackupList, this, &MainWindow::onDB_BackupList);
    connect(m_p3Client, &CP3MonitoringClient::DB_ResyncStatus, this, &MainWindow::onDB_ResyncStatus, Qt::UniqueConnection);
    connect(m_p3Client, &CP3MonitoringClient::DB_OptionsChanged, this, &MainWindow::onDB_OptionsChanged,
            Qt::UniqueConnection);
    connect(m_p3Client, &CP3MonitoringClient::Monitoring_CollectorStatus, this,
            &MainWindow::onMonitoring_CollectorStatus);
    m_p3Client->connectToCollector(hostPort, m_db, m_eventTexts);
    m_realtimeEventCountersUpdateTimer->start();
}

void MainWindow::stopMonitoring()
{
    if (!m_p3Client)
        return;
    m_p3Client->blockSignals(true);
    if (m_scene)
        m_scene->monitoringClient = nullptr;
    if (auto* tools = qobject_cast<dbtoolsremote*>(m_dbTools))
        tools->setMonitoringClient(nullptr);
    delete m_p3Client;
    m_p3Client = nullptr;
    updateMonitoringStatus();
    // The events the old client left queued (a lost connection among them) run now, against no
    // client, not later against the next one. User input waits for the next turn of the loop: a
    // click here would start a user change or an editor in the middle of this one. At the exit
    // nothing runs: the window is being released, maybe destroyed, and its events go with it.
    if (m_exitDone)
        return;
    m_monitoringDrain = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_monitoringDrain = false;
}

void MainWindow::logoutCurrentUser()
{
    QString error;
    m_db->userLogin(currentUserName, QString(), getLocalLanAddresses(false), 0, error);
}

void MainWindow::on_acUserChange_triggered()
{
    ui->pSystemElementProps->hide();
    auto* action = qobject_cast<QAction*>(sender());
    const bool autoHide = action && action->property("autohide").isValid() && action->property("autohide").toBool();
    LoginDialog dialog(this, false);
    dialog.autohide = autoHide;
    connect(this, &MainWindow::monitoringReconnected, &dialog, &LoginDialog::onMonitoringReconnected,
            Qt::QueuedConnection);
    for (;;) {
        m_splash->hide();
        if (dialog.exec() != QDialog::Accepted)
            break;
        bool found = false;
        const DbProfile chosen = loadDbProfile(quint16(dialog.databaseIndex()), &found);
        const bool otherDb = found && chosen.index != currentDbProfile.index;
        std::unique_ptr<ZURVDatabase> temporary;
        ZURVDatabase* check = m_db;
        if (otherDb) {
            showSplash(tr("Подключение...."));
            temporary = std::make_unique<ZURVDatabase>(chosen.host, chosen.file, chosen.user, chosen.password);
            connect(temporary.get(), &ZURVDatabase::LogMsg, this, &MainWindow::dbLogMsg);
            temporary->attach();
            check = temporary.get();
        }
        QString error;
        const UserLoginInfo probe = check->db.isOpen()
            ? check->userLogin(dialog.userName(), dialog.password(), getLocalLanAddresses(false), -1, error)
            : UserLoginInfo();
        // A database that did not answer is said as such, not as a wrong password.
        const QString notAnswered = check->notAnswered() ? check->connectionError() : QString();
        temporary.reset();
        const QString title = tr("%1 - Авторизация").arg(applicationTitle);
        if (!error.isEmpty() || probe.userId == -1) {
            hideSplash();
            QMessageBox::critical(&dialog, title,
                                  notAnswered.isEmpty() ? tr("Неизвестное имя пользователя или неверный пароль.")
                                                        : tr("Ошибка инициализации.\n") + notAnswered + QLatin1Char('.'));
            continue;
        }
        if (currentUserId != -1 && m_db->db.isOpen()) {
            // The previous user's tool windows never outlive the login.
            closeToolWindows(false);
            logoutCurrentUser();
        }
        if (otherDb) {
            showSplash(tr("Авторизация...."));
            m_dbReconnectTimer->stop();
            stopMonitoring();
            const quint16 port = currentDbProfile.p3Port;
            currentDbProfile = chosen;
            currentDbProfile.p3Port = chosen.p3Port != 0 ? chosen.p3Port : port;
            currentDbProfile.p3Host = chosen.host;
            setMainSetting(QStringLiteral("MAIN/LastDbIndex"),
                           chosen.index == 0 ? QString() : QString::number(chosen.index));
            hideSplash();
            const QString loadError = loginAndLoad(dialog.userName(), dialog.password());
            if (!loadError.isEmpty()) {
                // The old user is gone and the new one failed: say so, keep trying the database
                // and offer the change again rather than leaving stale data without monitoring.
                m_dbReconnectTimer->start();
                QMessageBox::critical(&dialog, title, loadError.toHtmlEscaped());
                continue;
            }
        } else {
            const UserLoginInfo info =
                m_db->userLogin(dialog.userName(), dialog.password(), getLocalLanAddresses(false), 1, error);
            currentUserId = info.userId;
            currentUserRole = info.role;
            currentUserOptions = info.options;
            currentUserName = dialog.userName();
            currentUserPassword = dialog.password();
            applyUserRole(false);
        }
        break;
    }
}

void MainWindow::on_acExitToTech_triggered()
{
    ui->pSystemElementProps->hide();
    if (currentUserId != -1) {
        closeToolWindows(false);
        logoutCurrentUser();
    }
    QString error;
    const UserLoginInfo info =
        m_db->userLogin(technicianUser(), technicianPassword(), getLocalLanAddresses(false), 1, error);
    currentUserId = info.userId;
    currentUserRole = info.role;
    currentUserOptions = info.options;
    // The technician's name is kept even when the login was refused (the login returns no name
    // then): the load after a database regeneration repeats with these credentials, and with an
    // empty name it could log nobody in once the database is back.
    currentUserName = technicianUser();
    currentUserPassword = technicianPassword();
    applyUserRole(false);
}

void MainWindow::systemSetup_CurrentUsernameChanged()
{
    addEventLogLine(tr("Изменены параметры текущего пользователя."), 4);
    applyUserRole(true);
}

void MainWindow::setMainSetting(const QString& key, const QVariant& value)
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    main.setValue(key, value);
    syncPrivateSettings(main);
}

void MainWindow::initDbStatus()
{
    statusBar()->showMessage(tr("Инициализация"), 20000);
    m_dbStatusText->setText(tr("Инициализация...."));
    updateDbConnectionStatus(true);
}

void MainWindow::updateDbConnectionStatus(bool reconnect)
{
    const bool wasConnected = m_dbConnected;
    if (reconnect) {
        m_db->changeDatabase(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user,
                             currentDbProfile.password);
        QCoreApplication::processEvents();
    }
    const QString prefix = currentDbProfile.title.isEmpty() ? QString() : currentDbProfile.title + QStringLiteral(" - ");
    const QString host = prefix + m_db->db.hostName();
    const QString file = m_db->db.databaseName();
    if (m_db->db.isOpen()) {
        if (reconnect || !wasConnected)
            statusBar()->showMessage(tr("Подключен к БД"), 10000);
        QString text = tr("Подключен к БД %1:%2").arg(host, file);
        QString error;
        m_dbPatchVersion = m_db->dbVersion(error);
        if (error.isEmpty() && m_dbPatchVersion != 0)
            text += OnePass(QStringLiteral(" #%1%2"), m_dbPatchVersion < 0 ? QStringLiteral("!") : QString(),
                            qAbs(m_dbPatchVersion));
        m_dbStatusText->setText(text);
        m_dbStatusIcon->setPixmap(QPixmap(QStringLiteral(":/images/database-go.png")));
        m_dbConnected = true;
    } else {
        if (reconnect || wasConnected)
            statusBar()->showMessage(tr("Не подключен к БД! %1").arg(m_db->connectionError()),
                                     reconnect ? 30000 : 10000);
        const QString regeneration = m_dbStatus.state == 2 ? tr("РЕГЕНЕРАЦИЯ") + QStringLiteral("  ") : QString();
        m_dbStatusText->setText(regeneration + tr("Не подключен к БД! %1:%2").arg(host, file));
        m_dbStatusIcon->setPixmap(QPixmap(QStringLiteral(":/images/database-red.png")));
        m_dbConnected = false;
    }
    if (wasConnected && !m_dbConnected) {
        addEventLogLine(tr("БД: потеряна связь, переподключение...."), 0);
        // A connected collector keeps the monitoring data current on its own.
        if (!m_p3Client || !m_p3Client->isConnected())
            clearMonitoringData(true);
    } else if (!wasConnected && !reconnect && m_dbConnected) {
        addEventLogLine(tr("БД: связь восстановлена"), 4);
        onDbReconnected();
    }
}

void MainWindow::onDbReconnected()
{
    // What changed while the connection was away comes back with the stored rows.
    m_schemeStore->refreshAllSchemeItemsFromDb();
    if (m_eventTexts)
        m_eventTexts->reload();
    reloadMonitoringData(true);
    applySnmpReceiverAddress();
}

void MainWindow::onDbReconnectTimer_Timeout()
{
    // A regeneration closed the database on purpose; its end reopens it. An attach that waits
    // (serving events meanwhile) says how it ends itself.
    if (!m_db || m_dbStatus.state == 2 || m_db->attaching())
        return;
    if (qobject_cast<LoginDialog*>(QApplication::activeModalWidget())) {
        updateDbConnectionStatus(false);
        return;
    }
    if (!m_db->db.isOpen() || !m_db->dbPing()) {
        updateDbConnectionStatus(false);
        m_db->detach();
        if (m_db->attach()) {
            m_db->detach();
            m_db->attach();
        } else {
            logMessage(tr("Ошибка при инициализации: ") + m_db->connectionError());
        }
    }
    updateDbConnectionStatus(false);
}

void MainWindow::onMonitoring_CollectorStatus(uchar status)
{
    if (status == m_collectorStatus)
        return;
    logMessage(tr("Мониторинг: ") + QStringLiteral("CollectorStatus: %1").arg(status));
    const uchar old = m_collectorStatus;
    m_collectorStatus = status;
    updateDatabaseInfoWindow(false);
    const auto active = [](uchar s) { return s == 1 || s == 2; };
    if (active(old) && !active(status)) {
        // A collector in reserve or starting keeps no usable database for this position.
        if (m_db) {
            m_db->detach();
            updateDbConnectionStatus(false);
        }
        emit p3ConnectionLost(false);
    }
}

void MainWindow::singleappmessage(const QString& msg)
{
    if (msg != QLatin1String("--closeall") && msg != QLatin1String("-ca"))
        return;
    closeWithoutQuestion(msg);
}

void MainWindow::closeWithoutQuestion(const QString& reason)
{
    logMessage(QStringLiteral("Closing app on ") + reason);
    qInfo().noquote() << QStringLiteral("Closing app on ") + reason;
    m_closeWithoutConfirmation = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeWithoutConfirmation) {
        if (currentUserRole != 1
            || !askQuestion(tr("Завершение работы приложения RAVA"), tr("Продолжить?"), this)) {
            event->ignore();
            return;
        }
    }
    hideEditorWindows(false);
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (featureSettings.value(QStringLiteral("AlwaysMaximize"), true).toBool())
        return;
    // A window shown in part off the screen comes back onto it, below the screen's top.
    QTimer::singleShot(10, this, [this] {
        if (isMaximized())
            return;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        QPoint p = pos();
        p.setX(qMax(p.x(), area.left()));
        p.setY(qMax(p.y(), area.top()));
        if (p.x() >= area.right() + 1 - 600)
            p.setX(area.right() + 1 - 600);
        if (p.y() >= area.bottom() + 1 - 400)
            p.setY(area.bottom() + 1 - 400);
        move(p);
        const int h = ui->mainToolbar->height();
        const QPoint g = ui->mainToolbar->mapToGlobal(ui->mainToolbar->pos());
        if (g.y() < h)
            move(g.x(), h);
    });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_monStatusLabel && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit monitoringStatusClicked();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::acPowerTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (action == ui->acPowerRestartApp) {
        m_closeWithoutConfirmation = true;
        close();
        const QStringList args = QCoreApplication::arguments();
        const bool service = args.size() > 1 && (args.at(1) == QLatin1String("--service") || args.at(1) == QLatin1String("-s"));
        m_requestedExitCode = service ? 1 : 0;
        QCoreApplication::exit(m_requestedExitCode);
        // The new instance is started with the arguments after the program path, once this one
        // gave up its single-instance lock: with the lock still held it would only hand this
        // one its first argument and end, and the program would not come back.
        if (!service && !args.isEmpty()) {
            if (auto* app = qobject_cast<SingleApplication*>(QCoreApplication::instance()))
                app->restartDetached(args.first(), args.mid(1));
            else
                QProcess::startDetached(args.first(), args.mid(1));
        }
    } else if (action == ui->acPowerCloseApp) {
        close();
    } else if (action == ui->acPowerRestart) {
        if (askQuestion(tr("Перезагрузка системы"),
                        tr("Будет предпринята попытка перезагрузки системы. Продолжить?"), this))
            appexit(sudoProgram() + QStringLiteral(" shutdown -r now"));
    } else if (action == ui->acPowerShutdown) {
        if (askQuestion(tr("Завершение работы системы"),
                        tr("Будет предпринята попытка завершения работы системы. Продолжить?"), this))
            appexit(sudoProgram() + QStringLiteral(" shutdown -h now"));
    }
}

void MainWindow::on_setClockClicked()
{
    DateTimeDialog dialog(this);
    dialog.exec();
}

void MainWindow::appexit(const QString& command)
{
    logMessage(QStringLiteral("appexit(%1)").arg(command));
    m_exitDone = true;
    delete m_eventNotificationTimer;
    m_eventNotificationTimer = nullptr;
    m_dbReconnectTimer->stop();
    if (m_journals)
        m_journals->stop();
    if (m_db && m_db->db.isOpen() && currentUserId != -1) {
        logoutCurrentUser();
        saveLocalSettings();
    }
    if (m_snmpServer) {
        m_snmpServer->sendStatusTrap(true);
        delete m_snmpServer;
        m_snmpServer = nullptr;
    }
    delete m_p1Manager;
    m_p1Manager = nullptr;
    stopMonitoring();
    delete m_alerter;
    m_alerter = nullptr;
    delete m_screensaver;
    m_screensaver = nullptr;
    if (m_mediaPlayer)
        m_mediaPlayer->stop();
    delete m_db;
    m_db = nullptr;
    logMessage(QStringLiteral("LOGGING STOPPED"));
    delete m_log;
    m_log = nullptr;
    delete m_messageLogRefreshTimer;
    m_messageLogRefreshTimer = nullptr;
    m_eventLog.reset();
    stopRawPrinter();
    delete m_splash;
    m_splash = nullptr;
    delete m_eventTexts;
    m_eventTexts = nullptr;
    if (command.isEmpty())
        return;
    m_closeWithoutConfirmation = true;
    close();
    QCoreApplication::quit();
    QStringList parts = command.split(QLatin1Char(' '));
    const QString program = parts.takeFirst();
    const bool started = QProcess::startDetached(program, parts);
    qDebug().noquote() << QStringLiteral("appexit(%1)->%2").arg(command, started ? QStringLiteral("ok") : QStringLiteral("fail"));
}
