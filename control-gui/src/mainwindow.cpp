/*
 * Owns the long-lived objects of a session, namely the database, the event dictionary, the
 * monitoring client and the P1 manager, and brings them up in order. The constructor needs
 * currentDbProfile to be filled already; loginAndLoad() switches the database to that profile,
 * checks the user and, on success, calls connectMonitoring(). The user's data lives in globals
 * such as currentUserName, from which the label and the title are drawn. Log lines of the
 * database, the client and the manager meet in onDatabaseLog().
 */
#include "mainwindow.h"

#include "appstate.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "eventlanguagedictionary.h"
#include "terminallink/p1manager.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(applicationTitle);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_userLabel = new QLabel(central);
    m_userLabel->setObjectName(QStringLiteral("userLabel"));
    m_userLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_userLabel);
    setCentralWidget(central);
    // The first call creates the bar, so it is there before the first message.
    statusBar();

    loadFeatureSettings();
    m_db = new ZURVDatabase(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user,
                            currentDbProfile.password, this);
    connect(m_db, &ZURVDatabase::LogMsg, this, &MainWindow::onDatabaseLog);

    m_p1Manager = new P1Manager(this);
    // Connected before createClient(), so that lines logged while the client is made are not lost.
    connect(m_p1Manager, &P1Manager::logMsg, this, &MainWindow::onDatabaseLog);
    m_p1Manager->createClient();
}

MainWindow::~MainWindow()
{
    // Their last log lines reach this window's slot: they go while the window is still whole;
    // the monitoring client uses the dictionary and the database until it is gone.
    delete m_p1Manager;
    // The dictionary, a member, goes after this body, and the database, a child of the window,
    // goes after the members, so each outlives what uses it.
    delete m_monitoring;
}

// Runs at each successful login. A later login reloads the dictionary in place, so the pointer the
// client was given stays valid, and reuses the client; connecting its log signal again would print
// each line twice.
void MainWindow::connectMonitoring()
{
    if (!m_dictionary)
        m_dictionary = std::make_unique<EventLanguageDictionary>(m_db);
    else
        m_dictionary->reload();
    if (!m_monitoring) {
        m_monitoring = new CP3MonitoringClient(this);
        connect(m_monitoring, &CP3MonitoringClient::LogMsg, this, &MainWindow::onDatabaseLog);
    }
    // Port 0 counts as not set and is left off: host "collector" with port 39001 gives
    // "collector:39001", with port 0 just "collector". With neither host nor port the local
    // machine is used.
    QString hostPort = currentDbProfile.p3Host;
    if (currentDbProfile.p3Port)
        hostPort += QStringLiteral(":%1").arg(currentDbProfile.p3Port);
    if (hostPort.isEmpty())
        hostPort = QStringLiteral("127.0.0.1");
    m_monitoring->connectToCollector(hostPort, m_db, m_dictionary.get());
}

void MainWindow::onDatabaseLog(const QString& msg)
{
    qInfo().noquote() << msg;
}

// A failed step returns its text before the user globals are changed, so an earlier user's name
// and role stay, although the database has already been switched to the current profile.
QString MainWindow::loginAndLoad(const QString& user, const QString& password)
{
    statusBar()->showMessage(tr("Инициализация"), 20000);
    m_db->changeDatabase(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user,
                         currentDbProfile.password);
    if (!m_db->db.isOpen()) {
        const QString error = m_db->db.lastError().text();
        qInfo().noquote() << QStringLiteral("Authorization error: ") + error;
        return tr("Ошибка инициализации.\n") + error + QLatin1Char('.');
    }
    QString errorText;
    const UserLoginInfo info = m_db->userLogin(user, password, getLocalLanAddresses(false), 1, errorText);
    if (info.userId == -1)
        return tr("Неизвестное имя пользователя или неверный пароль.");
    currentUserId = info.userId;
    currentUserRole = info.role;
    currentUserName = user;
    currentUserPassword = password;
    statusBar()->showMessage(tr("Загрузка...."));
    const char* const steps[] = {"5%",  "10%", "20%", "30%", "40%", "50%", "60%", "70%",
                                 "75%", "80%", "83%", "85%", "90%", "95%", "100%"};
    for (const char* step : steps)
        statusBar()->showMessage(tr("Загрузка....") + QLatin1String(step));
    // The loading texts are shown without a time limit and would stay in the bar without this.
    statusBar()->clearMessage();
    m_userLabel->setText(currentUserName);
    connectMonitoring();
    return QString();
}

// Reaches the headers that exist at the call, at any depth; a table made later keeps its own
// alignment.
void MainWindow::restoreViewState()
{
    restoreSplitterSizes(this);
    const auto headers = findChildren<QHeaderView*>();
    for (QHeaderView* header : headers)
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The label is refreshed in both modes, the title only in the full one. Without a user name the
// title has no trailing dash.
void MainWindow::applyUserRole(bool userNameOnly)
{
    m_userLabel->setText(currentUserName);
    if (userNameOnly)
        return;
    setWindowTitle(currentUserName.isEmpty() ? applicationTitle : applicationTitle + QStringLiteral(" - ") + currentUserName);
}

// Profile 0 is written as an empty text, in line with its group name DB, which has no number;
// profile 2 is written as "2".
void MainWindow::storeLastDbIndex()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    main.setValue(QStringLiteral("MAIN/LastDbIndex"),
                  currentDbProfile.index == 0 ? QString() : QString::number(currentDbProfile.index));
    syncPrivateSettings(main);
}

// Texts other than these two are ignored. close() sends the usual close event, so a handler can
// still refuse it.
void MainWindow::singleappmessage(const QString& msg)
{
    if (msg != QLatin1String("--closeall") && msg != QLatin1String("-ca"))
        return;
    qInfo().noquote() << QStringLiteral("Closing app on ") + msg;
    close();
}

void MainWindow::userIdle()
{
    emit screensaverRequested();
}
