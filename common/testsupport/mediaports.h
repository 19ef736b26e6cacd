#pragma once

#include <QDir>
#include <QHostAddress>
#include <QLockFile>
#include <QString>
#include <QUdpSocket>

#include <memory>
#include <vector>

// A block of UDP ports of 127.0.0.1 for the media ranges of a test's SIP points. A SIP point
// hands out the ports of its range in order without asking the host, so two tests running at
// once with the same range both take its first port. A block is made of units of 100 ports, each
// held by a lock file while the object lives; a block with a unit held by another test, or with
// a port in use by anyone, is passed over. The ports lie below the host's ephemeral ones (32768
// up), which other programs' sockets take, and below baresip's RTP range (32000 up).
class MediaPortBlock
{
public:
    explicit MediaPortBlock(int size)
    {
        const int units = (size + UnitSize - 1) / UnitSize;
        for (int first = FirstPort; m_first == 0 && first + units * UnitSize <= EndPort; first += UnitSize) {
            std::vector<std::unique_ptr<QLockFile>> locks;
            for (int unit = 0; unit < units; ++unit) {
                auto lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(
                    QStringLiteral("zedi-media-ports-%1.lock").arg(first + unit * UnitSize)));
                // Never stale by age: a lock whose process has ended is taken over all the same.
                lock->setStaleLockTime(0);
                if (!lock->tryLock(0))
                    break;
                locks.push_back(std::move(lock));
            }
            if (int(locks.size()) < units)
                continue;
            // Not shared: a socket that allows sharing would bind beside one in use.
            bool free = true;
            for (int port = first; free && port < first + size; ++port) {
                QUdpSocket probe;
                free = probe.bind(QHostAddress(QHostAddress::LocalHost), quint16(port), QAbstractSocket::DontShareAddress);
            }
            if (free) {
                m_first = quint16(first);
                m_size = size;
                m_locks = std::move(locks);
            }
        }
    }

    bool IsValid() const { return m_first != 0; }
    quint16 First() const { return m_first; }
    // The "first-last" text of count ports from offset on, as a point's "MediaPorts" takes it.
    QString Range(int offset, int count) const
    {
        return QStringLiteral("%1-%2").arg(m_first + offset).arg(m_first + offset + count - 1);
    }

private:
    static constexpr int UnitSize = 100;
    static constexpr int FirstPort = 20000;
    static constexpr int EndPort = 32000;

    quint16 m_first = 0;
    int m_size = 0;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};
