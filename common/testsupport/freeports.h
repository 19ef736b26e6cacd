#pragma once

#include <QHostAddress>
#include <QUdpSocket>

// An even UDP port of 127.0.0.1 whose odd neighbour is free too (an RTP stream and its RTCP),
// or 0 when none was found.
inline quint16 FreePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        const quint16 port = quint16(probe.localPort() & ~1);
        probe.close();
        QUdpSocket a;
        QUdpSocket b;
        if (a.bind(QHostAddress(QHostAddress::LocalHost), port) && b.bind(QHostAddress(QHostAddress::LocalHost), port + 1))
            return port;
    }
    return 0;
}
