#pragma once

// What a built terminal GUI's log says of its PINGs.
#include <QRegularExpression>
#include <QStringList>

// The time-out of the last PING the program logged from line from on (65535 while locked); -1
// for none.
inline int LastPingTimeout(const QStringList& lines, int from)
{
    static const QRegularExpression ping(QStringLiteral("CMD: PING c=\\d+ s=\\d+, n=(\\d+),"));
    for (int i = lines.size() - 1; i >= from; --i) {
        const QRegularExpressionMatch m = ping.match(lines.at(i));
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    return -1;
}
