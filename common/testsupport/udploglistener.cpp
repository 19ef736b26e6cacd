/*
 * Gathers datagrams into a list of lines through the socket's signal, which the waiting and the
 * tail for failure messages then read.
 */
#include "testsupport/udploglistener.h"

#include <QNetworkDatagram>
#include <QtTest>

#include "testsupport/logreceiver.h"

bool UdpLogListener::Start()
{
    if (!TestSupport::BindLogReceiver(m_socket))
        return false;
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        // Takes all that is pending, as one signal may stand for several datagrams.
        while (m_socket.hasPendingDatagrams())
            m_lines << QString::fromUtf8(m_socket.receiveDatagram().data());
    });
    return true;
}

QString UdpLogListener::Address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

bool UdpLogListener::WaitFor(const QString& text, int timeoutMs, int from) const
{
    return QTest::qWaitFor([&] { return !m_lines.mid(from).filter(text).isEmpty(); }, timeoutMs);
}

qint64 UdpLogListener::Dropped() const
{
    return TestSupport::DatagramsDropped(Port());
}

QString UdpLogListener::Tail(int characters) const
{
    const QString tail = m_lines.join(QLatin1Char('\n')).right(characters);
    const qint64 dropped = Dropped();
    // Covers -1 as well: an unknown count adds no heading to the tail.
    if (dropped <= 0)
        return tail;
    return QStringLiteral("[%1 lines of this log were dropped by the receive buffer]\n").arg(dropped) + tail;
}
