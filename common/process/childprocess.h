#pragma once

#include <QProcess>
#include <QTimer>

#include <sys/types.h>

// A child process that inherits no descriptor beyond stdin, stdout and stderr. An embedded
// database engine keeps its lock and log files open without close-on-exec; a tool started while it
// held such a lock kept the lock alive in the child, and every later engine process waited on it.
//
// Its standard input is empty unless the owner asks for a pipe (setInputFromOwner): a tool that
// asks a question there (gbak out of room asks for another volume) reads the end of its input and
// gives up, rather than waiting for ever on a pipe nobody writes.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    explicit ChildProcess(QObject* parent = nullptr);

    // A child started after this call gets the signal when the thread that starts it ends, that
    // is when this program ends however it ends (a crash, SIGTERM or SIGKILL included): a server
    // it runs for its own use cannot outlive it. 0 (the default) leaves the child alone.
    void setParentDeathSignal(int signal);

    // For an owner that writes to the child (before start): its standard input is a pipe.
    void setInputFromOwner(bool on);

    // A child still running this long after its start is killed (0, the default: no bound). It
    // then ends as a crash; runLimitPassed() tells the owner why, until the next start. A full
    // disconnect() of this object's signals cuts the bound too (the owners that do so kill it).
    void setRunLimit(int ms) { m_runLimitMs = ms; }
    int runLimit() const { return m_runLimitMs; }
    bool runLimitPassed() const { return m_runLimitPassed; }

    // QProcess::execute without input and with a bound: the child's output goes to this
    // program's, and one still running after limitMs is killed. The exit code; -1 for a crash or
    // the bound passed, -2 when it did not start.
    static int execute(const QString& program, const QStringList& arguments, int limitMs);

signals:
    // The bound has passed and the child is being killed.
    void runLimitReached();

protected:
    void setupChildProcess() override;

private:
    int m_parentDeathSignal = 0;
    pid_t m_parent = 0;
    int m_runLimitMs = 0;
    bool m_runLimitPassed = false;
    QTimer m_runClock;
};
