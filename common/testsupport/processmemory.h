#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident memory of a process in KiB ("VmRSS" of /proc/<pid>/status), -1 when unknown.
inline qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
