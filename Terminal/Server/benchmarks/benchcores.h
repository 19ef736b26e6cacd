// Cores for a benchmark's parts: the program measured on cores of its own, its peers apart.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <sched.h>

// The cores named by the variable, else count cores of those the benchmark may use, skipping
// the last skip of them.
inline QList<int> Cores(const char* variable, int skip, int count)
{
    QList<int> cores;
    for (const QByteArray& c : qgetenv(variable).split(','))
        if (!c.trimmed().isEmpty())
            cores << c.trimmed().toInt();
    if (!cores.isEmpty())
        return cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    QList<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            allowed << c;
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

