#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

#include "testsupport/messagetail.h"

// The UDP copy of a program's log ("MAIN/LogAddress") on a port of 127.0.0.1, a line per
// datagram, gathered while the test's event loop runs.
class UdpLogListener : public QObject
{
public:
    // False when no port can be bound.
    bool Start();
    quint16 Port() const { return m_socket.localPort(); }
    // "127.0.0.1:<port>", for the program's settings.
    QString Address() const;
    const QStringList& Lines() const { return m_lines; }
    // Waits, with the event loop running, until a line from the index on holds the text.
    bool WaitFor(const QString& text, int timeoutMs, int from = 0) const;
    // Datagrams the socket's buffer had no room for (-1: unknown).
    qint64 Dropped() const;
    // The last lines, for a failure's message, with the count of lines lost if any were.
    QString Tail(int characters = TestSupport::MessageTailChars) const;

private:
    QUdpSocket m_socket;
    QStringList m_lines;
};
