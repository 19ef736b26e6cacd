#pragma once

#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

#include <sys/socket.h>

namespace TestSupport {

// Binds a socket on 127.0.0.1 for the UDP copy of a program's log. A program starting up sends
// its log in bursts of hundreds of lines; while the test's thread is busy (a loaded machine, a
// long check of the lines) they wait in the socket, whose default buffer holds a few hundred
// datagrams and drops the rest without a word. The buffer is raised past the system's cap as
// root, otherwise as far as the cap allows.
inline bool BindLogReceiver(QUdpSocket& socket)
{
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    const int size = 16 * 1024 * 1024;
    if (setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, size);
    return true;
}

// The datagrams a socket on 127.0.0.1:port had no room for, as the kernel counts them: the last
// field of the socket's line in /proc/net/udp (-1: unknown).
inline qint64 DatagramsDropped(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray local = QByteArrayLiteral("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields.at(1) == local)
            return fields.last().toLongLong();
    }
    return -1;
}

} // namespace TestSupport
