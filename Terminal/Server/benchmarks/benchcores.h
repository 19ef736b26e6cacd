// Cores for a benchmark's parts: the program measured on cores of its own, its peers apart.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <unistd.h>

// The cores the process was given, as it found them the first time it asked (before it pinned
// itself).
inline QList<int> GivenCores()
{
    static const QList<int> given = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        QList<int> cores;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores << c;
        return cores;
    }();
    return given;
}

// The cores named by the variable, else count cores of those the benchmark was given, skipping
// the last skip of them.
inline QList<int> Cores(const char* variable, int skip, int count)
{
    QList<int> cores;
    for (const QByteArray& c : qgetenv(variable).split(','))
        if (!c.trimmed().isEmpty())
            cores << c.trimmed().toInt();
    if (!cores.isEmpty())
        return cores;
    const QList<int> allowed = GivenCores();
    const int at = allowed.size() - skip - count;
    return at >= 0 ? allowed.mid(at, count) : QList<int>();
}

inline QString CoreText(const QList<int>& cores)
{
    QStringList parts;
    for (int c : cores)
        parts << QString::number(c);
    return parts.join(',');
}

inline cpu_set_t CoreSet(const QList<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    return set;
}

// Every thread of the process; threads started later inherit it from their pinned parent.
inline void Pin(qint64 pid, const QList<int>& cores)
{
    const cpu_set_t set = CoreSet(cores);
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof set, &set);
}


// The program measured on cores of its own and its far end (this process and the peers it
// starts) on others: the variables name them, else the first two cores given and the rest, from
// three cores on. Apart() is false where they would share a core: nothing is pinned then.
struct ProgramAndFarEnd
{
    QList<int> program;
    QList<int> farEnd;
    bool Apart() const
    {
        if (program.isEmpty() || farEnd.isEmpty())
            return false;
        for (int c : farEnd)
            if (program.contains(c))
                return false;
        return true;
    }
    // Pins the program's process and this one (every thread so far; later ones inherit it).
    void Pin(qint64 programPid) const
    {
        if (!Apart())
            return;
        ::Pin(programPid, program);
        ::Pin(qint64(::getpid()), farEnd);
    }
    // This process back on every core it was given.
    static void Unpin() { ::Pin(qint64(::getpid()), GivenCores()); }
};

inline ProgramAndFarEnd PlaceProgramApart(const char* programVariable, const char* farEndVariable)
{
    const QList<int> given = GivenCores();
    ProgramAndFarEnd placed;
    placed.program = Cores(programVariable, qMax(0, given.size() - 2), 2);
    placed.farEnd = Cores(farEndVariable, 0, qMax(0, given.size() - 2));
    if (!qEnvironmentVariableIsSet(programVariable) && given.size() < 3)
        placed.farEnd.clear();
    return placed;
}
