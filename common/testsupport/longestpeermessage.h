#pragma once

#include <QString>

#include "protocols/p1/p1operatorcommands.h"

namespace TestSupport {

// A text of exactly `bytes` as the positions count a message to another position
// (P1Protocol::PeerMessageBytes; UTF-8 bytes for text without XML escapes): head, then unit as
// often as it fits, the rest filled with "x". Counted piece by piece: measuring the whole text
// again at each step takes seconds and a gigabyte in a sanitizer build, and a SIP stack whose
// event loop stalls past its transaction time-out fails a request whose answer already waits in
// its socket.
inline QString PeerMessageOfBytes(const QString& head, const QString& unit, int bytes)
{
    QString text = head;
    int counted = P1Protocol::PeerMessageBytes(head);
    const int unitBytes = P1Protocol::PeerMessageBytes(unit);
    while (unitBytes > 0 && counted + unitBytes <= bytes) {
        text += unit;
        counted += unitBytes;
    }
    if (counted < bytes)
        text += QString(bytes - counted, QLatin1Char('x'));
    return text;
}

// The longest text the positions count as fitting a message to another position.
inline QString LongestPeerMessage(const QString& head, const QString& unit)
{
    return PeerMessageOfBytes(head, unit, P1Protocol::PeerMessageRoom);
}

} // namespace TestSupport
