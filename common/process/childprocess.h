#pragma once

#include <QProcess>

#include <sys/types.h>

// A child process that inherits no descriptor beyond stdin, stdout and stderr. An embedded
// database engine keeps its lock and log files open without close-on-exec; a tool started while it
// held such a lock kept the lock alive in the child, and every later engine process waited on it.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    using QProcess::QProcess;

    // A child started after this call gets the signal when the thread that starts it ends, that
    // is when this program ends however it ends (a crash, SIGTERM or SIGKILL included): a server
    // it runs for its own use cannot outlive it. 0 (the default) leaves the child alone.
    void setParentDeathSignal(int signal);

protected:
    void setupChildProcess() override;

private:
    int m_parentDeathSignal = 0;
    pid_t m_parent = 0;
};
