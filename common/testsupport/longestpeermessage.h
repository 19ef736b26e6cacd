#pragma once

#include <QString>

#include "protocols/p1/p1operatorcommands.h"

namespace TestSupport {

// The longest text the positions count as fitting a message to another position
// (P1Protocol::PeerMessageRoom): head, then unit as often as it fits, the rest filled with "x".
// Counted piece by piece: measuring the whole text again at each step takes seconds in a
// sanitizer build, and a SIP stack whose event loop stalls past its transaction time-out fails a
// request whose answer is already waiting in its socket.
inline QString LongestPeerMessage(const QString& head, const QString& unit)
{
    QString text = head;
    int bytes = P1Protocol::PeerMessageBytes(head);
    const int unitBytes = P1Protocol::PeerMessageBytes(unit);
    while (unitBytes > 0 && bytes + unitBytes <= P1Protocol::PeerMessageRoom) {
        text += unit;
        bytes += unitBytes;
    }
    if (bytes < P1Protocol::PeerMessageRoom)
        text += QString(P1Protocol::PeerMessageRoom - bytes, QLatin1Char('x'));
    return text;
}

} // namespace TestSupport
