#pragma once

#include <QHostAddress>

// Another collector of the redundancy group, as the P5 peer last heard of it.
struct P5Point
{
    QHostAddress address;
    quint16 port = 0;
    quint8 status = 255;
    quint8 priority = 0;
    qint64 lastAnswerMs = 0;   // on the peer's monotonic clock
    quint32 lastHelloCounter = 0;
    quint32 backupId = 0;
    // The nonce of the point's current run, from its last accepted hello; echoed in every
    // answer and notice to it.
    quint64 nonce = 0;
    bool outsideWindowLogged = false;
};
