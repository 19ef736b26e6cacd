#pragma once

#include "process/childprocess.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class EvaluatorFolder;
class QTimer;
class QSnmpTrapVariable;

// Runs the status logic of the monitoring model in one long-lived php child.
class QPhpRequester : public QObject
{
    Q_OBJECT
public:
    explicit QPhpRequester(QObject* parent = nullptr);
    ~QPhpRequester() override;

    void startProcessor();
    void sendCode(const QByteArray& code);
    void stopProcessor();
    bool isBusy() const { return m_busy; }
    QString scriptPath() const { return m_scriptPath; }
    qint64 processId() const { return m_process.processId(); }

    // The interpreter (setting "PHP/Program", default "php") and, when the collector runs as
    // root, the user it runs as (setting "PHP/User", default "nobody").
    void setPhpProgram(const QString& program) { m_program = program; }
    void setRunAsUser(const QString& user) { m_user = user; }
    // The program and arguments the child is started with.
    QStringList command() const;

    // A single-quoted PHP string holding the text exactly; it never holds a line break or "?>".
    static QString phpString(const QString& text);
    // Input programs: $IN_DATA from the variables, then the logic, then the end of the block.
    static QByteArray buildSEInput(const QList<QSnmpTrapVariable*>& vars, const QByteArray& logic,
                                   QString* dataText = nullptr);
    static QByteArray buildIndicatorInput(int indicatorId, const QList<QSnmpTrapVariable*>& vars,
                                          const QByteArray& logic, QString* dataText = nullptr);

signals:
    void RElementStatusChanged(int RE_ID, int RE_STATUS, QString RE_STATUS_DESC);
    void IndicatorChanged(int IND_ID, int IND_STATUS, QString IND_DESC);
    void Ready2Process();
    void logSignal(int LogLevel, QString MSG);

public slots:
    void request_started();
    void request_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void request_error(QProcess::ProcessError error);
    void request_readyReadStandardError();
    void request_readyReadStandardOutput();

private:
    void log(int level, const QString& text);
    void launch();
    void handleLine(const QString& line);

    ChildProcess m_process;
    bool m_restart = false;
    bool m_busy = true;
    QString m_buffer;
    QString m_scriptPath;
    QString m_program = QStringLiteral("php");
    QString m_user = QStringLiteral("nobody");
    std::unique_ptr<EvaluatorFolder> m_folder;
    QTimer* m_restartTimer = nullptr;
    QElapsedTimer m_runTime;
    int m_backoffMs = 0;
    bool m_connected = false;
    bool m_startFailing = false;
    // Set (on the main thread) once the program's event loop has ended: a child that ends now
    // ended with the program's stop, and one started now would only wait to be killed by it.
    std::atomic<bool> m_programStopping{false};
};
