#pragma once

#include <QMainWindow>

#include <memory>

class CP3MonitoringClient;
class EventLanguageDictionary;
class P1Manager;
class ZURVDatabase;
class QLabel;

// The control GUI's main window. For now a shell with the operations that start-up relies on:
// the database login, the view state, the user's role and the single-instance message.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connects to currentDbProfile and logs the user in; an empty text on success.
    QString loginAndLoad(const QString& user, const QString& password);
    void restoreViewState();
    void applyUserRole(bool userNameOnly);
    // Remembers the current profile for the next start ("MAIN/LastDbIndex").
    void storeLastDbIndex();

    ZURVDatabase* database() const { return m_db; }
    // The link to the profile's collector, dialled after the login.
    CP3MonitoringClient* monitoringClient() const { return m_monitoring; }
    // The local test terminal server of the diagnostic panels.
    P1Manager* p1Manager() const { return m_p1Manager; }

public slots:
    void singleappmessage(const QString& msg);
    void userIdle();

signals:
    void screensaverRequested();

private slots:
    void onDatabaseLog(const QString& msg);

private:
    void connectMonitoring();

    ZURVDatabase* m_db;
    std::unique_ptr<EventLanguageDictionary> m_dictionary;
    CP3MonitoringClient* m_monitoring = nullptr;
    QLabel* m_userLabel;
    P1Manager* m_p1Manager = nullptr;
};
