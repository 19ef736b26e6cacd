#pragma once

#include "process/childprocess.h"
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one outside program as a child process and turns its start, output, errors and end into
// signals. The one way in which the control GUI runs outside programs.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    ScriptRunner(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                 QObject* parent = nullptr);
    ~ScriptRunner() override;

    // Takes effect at the next start().
    void setCommand(const QString& program, const QStringList& arguments, const QString& workingDirectory);
    // Blocks until the child runs or startTimeout has passed; results arrive as signals.
    void start();
    // Cuts every connection, then ends a running child: SIGTERM, and SIGKILL after finishTimeout.
    void stop();
    bool isRunning() const;

    QString program() const { return m_program; }
    QStringList arguments() const { return m_arguments; }
    QString workingDirectory() const { return m_workingDirectory; }

    // Set before start() to gather stdout and hand it over with the finish signal.
    bool collectOutput = false;

signals:
    void scriptStarted();
    void scriptFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void scriptFinished(int exitCode, QProcess::ExitStatus exitStatus, QByteArray outputData);
    void scriptError(QProcess::ProcessError error);
    void outputDataAvailable(QString data);
    void errorDataAvailable(QString data);

private slots:
    void script_started();
    void script_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void script_error(QProcess::ProcessError error);
    void script_readyReadStandardOutput();
    void script_readyReadStandardError();

protected:
    // Its standard input is empty (ChildProcess): a script or a sudo that asks a question there
    // reads the end of its input and fails, rather than waiting for ever on a pipe nobody writes.
    ChildProcess process;

private:
    void connectProcess();

    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    int m_startTimeout = 1000;
    int m_finishTimeout = 3000;
    QByteArray m_outputData;
};

// One notification's bytes as text: UTF-8 up to the first NUL byte.
QString processBytesToText(const QByteArray& bytes);
