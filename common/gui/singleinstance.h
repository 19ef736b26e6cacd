#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

class QLocalServer;
class QLocalSocket;

// One running instance per program and user: the first start holds a lock (flock on a file) and
// listens on a local socket that only its user may open; later starts hand it a text message.
// The lock goes with the process that held it, however it ended.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Longest message accepted; a peer sending more is dropped.
    static constexpr int MaxMessageBytes = 64 * 1024;
    // A peer that has not completed its message by then is dropped.
    static constexpr int PeerTimeoutMs = 10000;
    void setPeerTimeout(int ms) { m_peerTimeoutMs = ms; }

    explicit SingleInstance(const QString& id, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Identity of a program file for the current user: two starts of the same installed
    // program meet, different programs or users do not.
    static QString idForProgram(const QString& programPath);
    // Where the lock file and the socket of an identity live: a folder only this user can
    // enter ($XDG_RUNTIME_DIR, else "zedi-gui-<uid>" in the temporary folder or, where another
    // account has taken that name, one recorded for this user, PrivateFolder::Prepare). Empty,
    // with *error set, when there is none.
    static QString runtimeDirectory(QString* error = nullptr);
    // Empty when there is no such folder.
    static QString socketPath(const QString& id);

    bool isPrimary() const { return m_primary; }
    // Why this start can neither hold the lock nor reach the running instance (no private
    // folder, the lock cannot be opened); empty otherwise.
    QString startError() const { return m_error; }
    QString serverName() const { return m_serverName; }
    // Stops listening and lets go of the lock, so that a new start can become the primary
    // while this process is still ending.
    void release();

    // True only when a running instance accepted the message within the time-out.
    bool sendMessage(const QString& message, int timeoutMs);
    // After this every received message un-minimises, raises and activates the window.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_window; }
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private:
    void acceptConnection();
    void readPeer(QLocalSocket* socket);
    // Listens on the socket; a failure is tried again every second while this is the primary.
    void listen();

    QString m_serverName;
    int m_lockFd = -1;
    QString m_error;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
    int m_peerTimeoutMs = PeerTimeoutMs;
    bool m_listenFailing = false;
};

// QApplication with the single-instance operations start-up uses.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int& argc, char** argv);

    bool sendMessage(const QString& message, int timeoutMs = 5000) { return m_instance->sendMessage(message, timeoutMs); }
    void setActivationWindow(QWidget* window, bool activateOnMessage = true)
    {
        m_instance->setActivationWindow(window, activateOnMessage);
    }
    bool isPrimary() const { return m_instance->isPrimary(); }
    QString startError() const { return m_instance->startError(); }
    // Starts the program again, detached, after this instance gave up its lock; the arguments
    // are those after the program path. The caller ends the event loop.
    bool restartDetached(const QStringList& arguments);
    // The same with the program path the caller names (the one the program was started by).
    bool restartDetached(const QString& program, const QStringList& arguments);

signals:
    void messageReceived(const QString& message);

private:
    SingleInstance* m_instance;
};
