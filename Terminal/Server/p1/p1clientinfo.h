#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

class QTcpSocket;

namespace P1ProtocolNamespace {

// What the P1 server keeps about one accepted connection: its kind, its message id counter
// and the deadline by which it must show life.
class P1ClientInfo
{
public:
    enum Kind : uint {
        Unregistered = 0,
        GuiTerminal = 1,     // level 0, registered with PING 0
        ControlTerminal = 2  // level 1, registered with PING 0x8000
    };

    P1ClientInfo(QTcpSocket* socket, qint64 firstDeadline);

    // The MID of the next packet addressed to this connection: starts at 1, never 0.
    quint32 NextMessageId();
    // Deadline = now + t (t the PING's time-out).
    void SetDeadline(qint64 t);
    // Moves the deadline on by step while it lies at most 29999 ms ahead, so commands keep a
    // connection alive for at most about 35 s beyond the present.
    void ExtendDeadline(qint64 step = 5000);
    // More than grace ms past the deadline.
    bool IsExpired(qint64 grace) const;
    qint64 Elapsed() const { return alive.elapsed(); }

    static QString KindText(uint kind);

    qint64 deadline = 0;
    QElapsedTimer alive;
    quint32 nextMessageId = 1;
    uint kind = Unregistered;
    bool controlRefused = false; // its control registration was refused and logged once
    bool guiRefused = false;     // its GUI registration was refused and logged once
    QTcpSocket* socket = nullptr; // owned by the transport
    quint64 serial = 0;           // tells this connection from a later one on a reused socket address
};

} // namespace P1ProtocolNamespace
