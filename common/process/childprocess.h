#pragma once

#include <QProcess>

// A child process that inherits no descriptor beyond stdin, stdout and stderr. An embedded
// database engine keeps its lock and log files open without close-on-exec; a tool started while it
// held such a lock kept the lock alive in the child, and every later engine process waited on it.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};
