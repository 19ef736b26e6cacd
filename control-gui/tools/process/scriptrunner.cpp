/*
 * Wraps a QProcess and passes its events on as signals. The constructor wires the process, start()
 * launches the command set last, and standard output is either passed on as it arrives or, with
 * collectOutput, gathered for the finish signal. Standard error is passed on as it arrives in both
 * modes.
 */
#include "scriptrunner.h"

QString processBytesToText(const QByteArray& bytes)
{
    // indexOf gives -1 when there is no NUL, and the full length is used. The bytes "ab\0cd"
    // become "ab".
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

ScriptRunner::ScriptRunner(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                           QObject* parent)
    : QObject(parent)
    , m_program(program)
    , m_arguments(arguments)
    , m_workingDirectory(workingDirectory)
{
    // Keeps error text out of m_outputData, so collected output holds standard output alone.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    connectProcess();
}

ScriptRunner::~ScriptRunner()
{
    stop();
}

void ScriptRunner::connectProcess()
{
    connect(&process, &QProcess::started, this, &ScriptRunner::script_started);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ScriptRunner::script_finished);
    connect(&process, &QProcess::errorOccurred, this, &ScriptRunner::script_error);
    connect(&process, &QProcess::readyReadStandardOutput, this, &ScriptRunner::script_readyReadStandardOutput);
    connect(&process, &QProcess::readyReadStandardError, this, &ScriptRunner::script_readyReadStandardError);
}

void ScriptRunner::setCommand(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    m_program = program;
    m_arguments = arguments;
    m_workingDirectory = workingDirectory;
}

void ScriptRunner::start()
{
    if (!m_workingDirectory.isEmpty())
        process.setWorkingDirectory(m_workingDirectory);
    // No write channel: the child reads an empty standard input, so one that asks a question (a
    // sudo wanting its password) is told nothing and fails instead of waiting unseen.
    process.start(m_program, m_arguments, QIODevice::ReadOnly);
    // The result is not needed: a failed start is reported through script_error, and a slow one
    // goes on after the wait.
    process.waitForStarted(m_startTimeout);
}

void ScriptRunner::stop()
{
    // Both sides are cut first, the process from this object and this object from its listeners,
    // because the waits below can still deliver the child's end. Only the constructor connects the
    // process, so a stopped runner reports nothing if it is started again.
    process.disconnect();
    disconnect();
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (process.waitForFinished(m_finishTimeout))
        return;
    // If both waits run out, the calling thread is held for twice m_finishTimeout, 6 seconds with
    // the default.
    process.kill();
    process.waitForFinished(m_finishTimeout);
}

bool ScriptRunner::isRunning() const
{
    return process.state() != QProcess::NotRunning;
}

void ScriptRunner::script_started()
{
    // Without this a second run would hand over the first run's output as well.
    m_outputData.clear();
    emit scriptStarted();
}

void ScriptRunner::script_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Just one of the two overloads is emitted, so a listener must connect to the one that matches
    // collectOutput.
    if (collectOutput)
        emit scriptFinished(exitCode, exitStatus, m_outputData);
    else
        emit scriptFinished(exitCode, exitStatus);
}

void ScriptRunner::script_error(QProcess::ProcessError error)
{
    // A child that never ran gets no other finish signal.
    if (error == QProcess::FailedToStart)
        emit scriptFinished(-1, QProcess::CrashExit);
    // A failed start thus gives two signals, scriptFinished with -1 and then scriptError.
    emit scriptError(error);
}

void ScriptRunner::script_readyReadStandardOutput()
{
    const QByteArray bytes = process.readAllStandardOutput();
    if (collectOutput)
        m_outputData += bytes;
    else
        emit outputDataAvailable(processBytesToText(bytes));
}

void ScriptRunner::script_readyReadStandardError()
{
    emit errorDataAvailable(processBytesToText(process.readAllStandardError()));
}
