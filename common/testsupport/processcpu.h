#pragma once

// The CPU time a process (or its main thread) has used, from /proc, for benchmarks that weigh
// a program against its peers.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace TestSupport {

// Seconds of CPU the process (with mainThread its main thread alone) has used so far.
inline double CpuSeconds(qint64 pid, bool mainThread = false)
{
    QFile stat(mainThread ? QStringLiteral("/proc/%1/task/%1/stat").arg(pid) : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace TestSupport
