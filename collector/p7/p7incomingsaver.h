#pragma once

#include <QByteArray>
#include <QHostAddress>

// One upload in progress: the bytes received so far and what the sender said about them.
class p7IncomingTR
{
public:
    virtual ~p7IncomingTR() = default;

    qint32 received = 0;
    QByteArray data;
    // Full size announced by the first chunk (-1 before it); every chunk must repeat it and carry
    // the number after the previous one (senders start at 0 or 1), else the commit is refused.
    qint64 fullSize = -1;
    qint64 lastNo = -1;
    bool consistent = true;
};

// An element whose configuration the server is ready to receive from one terminal.
class p7IncomingSaver
{
public:
    p7IncomingSaver(const QHostAddress& address, int seId, int reqId, int userId)
        : terminalAddress(address), seId(seId), reqId(reqId), userId(userId)
    {
    }
    virtual ~p7IncomingSaver() { delete transfer; }
    p7IncomingSaver(const p7IncomingSaver&) = delete;
    p7IncomingSaver& operator=(const p7IncomingSaver&) = delete;

    QHostAddress terminalAddress;
    int seId = -1;
    int reqId = -1;
    int userId = -1;
    p7IncomingTR* transfer = nullptr;
};
