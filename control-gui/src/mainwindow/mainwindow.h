#pragma once

#include "eventlogpanel.h"

#include <QMainWindow>

#include <memory>

class ClockToolBar;
class CP3MonitoringClient;
class EventLanguageDictionary;
class MainWindowJournals;
class P1Manager;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QSplashScreen;
class QTimer;
class SNMPControlServer;
class Ui_MainWindow;
class ZURVDatabase;

namespace LogSubsystem {
class QLog;
}

// Values of the database that the window's load sets (program-wide, GUI thread only).
extern bool eventPrintingEnabled;
extern QString eventPrinterName;
extern int ownHostId;

// The control GUI's single main window: built once before any login, filled by loginAndLoad for
// the logged-in user, shows what the user's role allows, keeps its view settings and ends the
// program in order (appexit).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Logs the user in on the current profile and loads the window; a null string on success,
    // else the text to show.
    QString loginAndLoad(const QString& user, const QString& password);
    void loadSystemSettings();

    void restoreLocalSettings();
    void restoreAfterShow();
    void saveLocalSettings();

    // Ordered shutdown; a non-empty command also closes the window and starts the command detached.
    void appexit(const QString& command);

    // Program log only (file and UDP copy), with the short class prefix of the sender.
    void logMessage(const QString& text);
    // A line of the event list, also written to the program log.
    void addEventLogLine(const QString& text, int severity, quint8 usage = 0,
                         qulonglong logId = EventLogPanel::NoLogId);
    void showSplash(const QString& text);
    void hideSplash();

    void setCloseWithoutConfirmation(bool on) { m_closeWithoutConfirmation = on; }
    // Technician account of the main configuration ("Debug/AutoLoginUser", "Debug/AutoLoginPass").
    static QString technicianUser();
    static QString technicianPassword();

    Ui_MainWindow* form() const { return ui; }
    ZURVDatabase* database() const { return m_db; }
    CP3MonitoringClient* monitoringClient() const { return m_p3Client; }
    P1Manager* p1Manager() const { return m_p1Manager; }
    ClockToolBar* clockToolBar() const { return m_clockToolBar; }
    QGraphicsView* view() const { return m_view; }
    QLabel* userLabel() const { return m_userLabel; }
    QTimer* dbReconnectTimer() const { return m_dbReconnectTimer; }
    QLabel* dbStatusText() const { return m_dbStatusText; }
    QSplashScreen* splash() const { return m_splash; }
    quint8 logLevel() const { return m_logLevel; }
    QString logAddress() const { return m_logAddress; }
    quint16 logPort() const { return m_logPort; }
    bool exitDone() const { return m_exitDone; }
    MainWindowJournals* journals() const { return m_journals; }

public slots:
    void applyUserRole(bool userNameOnly = false);
    void singleappmessage(const QString& msg);
    void userIdle();
    void acPowerTriggered();
    void on_setClockClicked();
    void on_acUserChange_triggered();
    void on_acExitToTech_triggered();
    void on_acShemeHandPanning_toggled(bool on);
    void on_acSchemeItemsMovable_toggled(bool on);
    void on_btAlarmSound_toggled(bool) {}
    void on_sliderAlarmVolume_valueChanged(int) {}
    void dbLogMsg(const QString& msg);
    void monLogMsg(const QString& msg);
    void onDbReconnectTimer_Timeout();
    void onDbReconnected();
    void toolbar_visibilityChanged(bool visible);
    void onMonitoring_CollectorStatus(uchar status);
    void onP3ConnectionLost(bool);

signals:
    void screensaverRequested();
    void p3ConnectionLost(bool closeDb);
    void monitoringReconnected();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createLog();
    void initDbStatus();
    void updateDbConnectionStatus(bool reconnect);
    void startMonitoring();
    void stopMonitoring();
    void logoutCurrentUser();
    void setMainSetting(const QString& key, const QVariant& value);

    Ui_MainWindow* ui;
    std::unique_ptr<EventLogPanel> m_eventLog;
    quint8 m_logLevel = 8;
    QString m_logAddress;
    quint16 m_logPort = 0;
    bool m_closeWithoutConfirmation = false;
    bool m_exitDone = false;
    QSplashScreen* m_splash = nullptr;
    qint64 m_splashShownAt = 0;
    LogSubsystem::QLog* m_log = nullptr;
    SNMPControlServer* m_snmpServer = nullptr;
    P1Manager* m_p1Manager = nullptr;
    CP3MonitoringClient* m_p3Client = nullptr;
    ZURVDatabase* m_db = nullptr;
    EventLanguageDictionary* m_eventTexts = nullptr;
    QTimer* m_dbReconnectTimer = nullptr;
    QTimer* m_messageLogRefreshTimer = nullptr;
    ClockToolBar* m_clockToolBar = nullptr;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    QLabel* m_userLabel = nullptr;
    bool m_dbConnected = false;
    int m_dbPatchVersion = 0;
    QLabel* m_dbStatusIcon = nullptr;
    QLabel* m_dbStatusText = nullptr;
    uchar m_collectorStatus = 255;
    MainWindowJournals* m_journals = nullptr;
};
