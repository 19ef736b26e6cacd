#pragma once

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLockFile>
#include <QMutex>
#include <QTcpServer>
#include <QUdpSocket>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Ports of 127.0.0.1 that a test hands to a program or a component to bind later. A port taken
// with bind(0) and closed again is an ephemeral one: any process on the host may be given it
// before the program binds it. These lie below the host's ephemeral ports (32768 up) and
// baresip's RTP range (32000 up), where no bind(0) and no outgoing connection lands, in units of
// 100 ports held by lock files that every test of the host shares (MediaPortBlock takes its
// ranges from the same units); a process keeps its units until it ends and hands out each port
// once, so two tests never get the same port and a program started again finds its own free.
namespace TestPorts {

constexpr int FirstPort = 20000;
constexpr int EndPort = 32000;
constexpr int UnitSize = 100;

// One folder for every test whatever its TMPDIR, or the locks would not meet.
inline QString UnitLockPath(int unitFirst)
{
    const QFileInfo shared(QStringLiteral("/tmp"));
    const QString folder = shared.isDir() && shared.isWritable() ? shared.filePath() : QDir::tempPath();
    return folder + QStringLiteral("/zedi-media-ports-%1.lock").arg(unitFirst);
}

// The unit's lock, or null while another process holds it.
inline std::unique_ptr<QLockFile> LockUnit(int unitFirst)
{
    auto lock = std::make_unique<QLockFile>(UnitLockPath(unitFirst));
    // Never stale by age: a lock whose process has ended is taken over all the same.
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

// No TCP socket of any state has the port: a plain bind, without the address reuse Qt's
// listeners ask for, also meets the TIME_WAIT left by an earlier test's connections, which
// would block a socket of the test that binds the port without reuse.
inline bool NoTcpSocketOn(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(port);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0;
    ::close(fd);
    return bound;
}

// Nobody binds it now, for UDP on 127.0.0.1 nor TCP on any address. Not shared: a socket that
// allows sharing would bind beside one in use.
inline bool PortFree(quint16 port)
{
    QUdpSocket udp;
    QTcpServer tcp;
    return udp.bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::DontShareAddress)
        && tcp.listen(QHostAddress(QHostAddress::AnyIPv4), port) && (tcp.close(), NoTcpSocketOn(port));
}

class PortPool
{
public:
    static PortPool& Instance()
    {
        static PortPool pool;
        return pool;
    }

    // The first of count consecutive free ports (even when asked), or 0 when none is left.
    quint16 Take(int count, bool even)
    {
        QMutexLocker locker(&m_mutex);
        for (;;) {
            if (even && (m_next & 1))
                ++m_next;
            if (m_next + count > m_end && !LockNextUnit())
                return 0;
            const int first = m_next;
            m_next += count;
            bool free = true;
            for (int i = 0; free && i < count; ++i)
                free = PortFree(quint16(first + i));
            if (free)
                return quint16(first);
        }
    }

private:
    bool LockNextUnit()
    {
        for (; m_scan + UnitSize <= EndPort; m_scan += UnitSize) {
            auto lock = LockUnit(m_scan);
            if (!lock)
                continue;
            m_units.push_back(std::move(lock));
            m_next = m_scan;
            m_end = m_scan + UnitSize;
            m_scan += UnitSize;
            return true;
        }
        return false;
    }

    QMutex m_mutex;
    std::vector<std::unique_ptr<QLockFile>> m_units;
    int m_scan = FirstPort;
    int m_next = 0;
    int m_end = 0;
};

} // namespace TestPorts

// A port for a TCP listener of 127.0.0.1 (or any address), or 0 when none was found.
inline quint16 FreeTcpPort()
{
    return TestPorts::PortPool::Instance().Take(1, false);
}

// A port for a UDP socket of 127.0.0.1, or 0 when none was found.
inline quint16 FreeUdpPort()
{
    return TestPorts::PortPool::Instance().Take(1, false);
}

// An even UDP port of 127.0.0.1 whose odd neighbour is free too (an RTP stream and its RTCP),
// or 0 when none was found.
inline quint16 FreePortPair()
{
    return TestPorts::PortPool::Instance().Take(2, true);
}
