#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestSupport {

// A process that is gone, or only a zombie no one has reaped yet.
inline bool ProcessGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

} // namespace TestSupport
