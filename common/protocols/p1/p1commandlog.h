#pragma once

#include <QString>
#include <QVector>

#include "protocols/p1/p1clientcommands.h"

// The "CMD:" log lines of the P1 commands that both GUIs' clients send, so that their logs
// read the same.
namespace P1Protocol {

// The SP line for the kinds 0 to 9 and 11 to 16; empty for every other kind (each client
// has its own line for those).
QString ControlChannelLogLine(quint32 cid, quint32 session, quint16 kind, const P1ControlChannel& value);
// "CMD: SP ... p=MSG, sz=..., d=..." of a session message.
QString ChannelMessageLogLine(quint32 cid, quint32 session, const QByteArray& data);
// "CMD: MUX ..." with " BAD SESSION!" for session 0 (which is then not sent).
QString MuxLogLine(quint32 cid, quint32 session, const QVector<P1MuxEntry>& list, quint8 op);

} // namespace P1Protocol
