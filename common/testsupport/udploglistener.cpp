#include "testsupport/udploglistener.h"

#include <QNetworkDatagram>
#include <QtTest>

bool UdpLogListener::Start()
{
    if (!m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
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
