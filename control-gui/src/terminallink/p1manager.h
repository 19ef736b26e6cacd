#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include "p1client.h"

class QProcess;
class QTimer;

// Runs the local test terminal server (program folder "server/") for the diagnostic panels:
// writes its minimal settings from ":/files/server_min.conf", keeps it running while a panel
// is registered and owns the P1 client that talks to it over the loopback interface.
class P1Manager : public QObject
{
    Q_OBJECT
public:
    static constexpr int StopGraceMs = 5000;
    // While a server it started has not been reached yet, the client dials this often, for at
    // most the window; the client's own 10 s redial goes on after it.
    static constexpr int StartDialStepMs = 300;
    static constexpr int StartDialWindowMs = 120000;

    // programDir empty: the folder above the main settings file's, else the application's.
    explicit P1Manager(QObject* parent, const QString& programDir = QString());
    ~P1Manager() override;

    P1Client* client() const { return m_client; }
    int channel() const { return m_channel; }
    QString server() const { return m_server; }
    QString serverDir() const { return m_serverDir; }
    QString confPath() const { return m_confPath; }
    // The local test server's program: "zqv-terminal-server" in serverDir (the build puts it there).
    QString serverProgram() const;
    // True while a server process (running or stopping) exists.
    bool serverRunning() const;
    // True while the client dials a server just started, every StartDialStepMs.
    bool dialling() const;
    // Tests: a shorter dialling window.
    void setStartDialWindow(int ms) { m_dialWindowMs = ms; }

    void createClient();
    void startClient(bool fullRestart);
    void stopClient(bool destroy);
    void startServer();
    void stopServer();
    void restartServer();
    bool addClient(QObject* panel);
    bool removeClient(QObject* panel);
    QString channelAudioDevice(int channel) const;
    void setChannelAudioDevice(int channel, const QString& device, bool microphone);

    // The smallest SIP point number of the settings file, 0 when none.
    int smallestSipPoint() const;
    // The first private IPv4 address of the host in the system's order; empty when none.
    static QString localPrivateAddress();

signals:
    void logMsg(QString msg);
    // The server process has ended (the stopped one included); for the owner's log and tests.
    void serverFinished(int exitCode);
    // The server program is not there (or not executable): nothing was started.
    void serverMissing(QString program);

private slots:
    void P1NetDisconnected();
    void P1ConnectionStateChanged(bool is_connected);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void P1SessionStatusLog(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfoLog(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);

private:
    void generateConfiguration();
    void launch();
    void dialWhileStarting();
    void onProcessFinished(QProcess* process);

    P1Client* m_client = nullptr;
    int m_channel = -1;
    QString m_server;
    QString m_serverDir;
    QString m_confPath;
    QProcess* m_process = nullptr;
    QVector<QObject*> m_clients;
    // Processes sent SIGINT and not yet ended; a new start waits for them.
    QVector<QProcess*> m_stopping;
    bool m_startPending = false;
    QTimer* m_dialTimer = nullptr;
    QElapsedTimer m_dialClock;
    int m_dialWindowMs = StartDialWindowMs;
};
