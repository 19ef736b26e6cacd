/*
 * Measures one connection's deadline on a timer started in the constructor: deadline and elapsed()
 * both count milliseconds from that start, so the methods compare them directly.
 */
#include "p1/p1clientinfo.h"

namespace P1ProtocolNamespace {

P1ClientInfo::P1ClientInfo(QTcpSocket* s, qint64 firstDeadline) : deadline(firstDeadline), socket(s)
{
    alive.start();
}

quint32 P1ClientInfo::NextMessageId()
{
    // The counter is 0 only after a wrap: 0xFFFFFFFF is handed out, the increment leaves 0, and
    // the next call answers 1.
    if (nextMessageId == 0)
        nextMessageId = 1;
    return nextMessageId++;
}

void P1ClientInfo::SetDeadline(qint64 t) { deadline = alive.elapsed() + t; }

void P1ClientInfo::ExtendDeadline(qint64 step)
{
    if (deadline - alive.elapsed() <= 29999)
        deadline += step;
}

bool P1ClientInfo::IsExpired(qint64 grace) const { return alive.elapsed() > deadline + grace; }

QString P1ClientInfo::KindText(uint kind)
{
    switch (kind) {
    case GuiTerminal: return QStringLiteral("GUI Terminal");
    case ControlTerminal: return QStringLiteral("Control Terminal");
    default: return QStringLiteral("Unregistered");
    }
}

} // namespace P1ProtocolNamespace
