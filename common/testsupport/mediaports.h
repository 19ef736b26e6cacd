#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "testsupport/freeports.h"

// A block of UDP ports of 127.0.0.1 for the media ranges of a test's SIP points. A SIP point
// hands out the ports of its range in order without asking the host, so two tests running at
// once with the same range both take its first port. A block is made of the test ports' units of
// 100 (freeports.h), each held by its lock file while the object lives; a block with a unit held
// by another test, or with a port in use by anyone, is passed over.
class MediaPortBlock
{
public:
    explicit MediaPortBlock(int size)
    {
        using namespace TestPorts;
        const int units = (size + UnitSize - 1) / UnitSize;
        for (int first = FirstPort; m_first == 0 && first + units * UnitSize <= EndPort; first += UnitSize) {
            std::vector<std::unique_ptr<QLockFile>> locks;
            for (int unit = 0; unit < units; ++unit) {
                auto lock = LockUnit(first + unit * UnitSize);
                if (!lock)
                    break;
                locks.push_back(std::move(lock));
            }
            if (int(locks.size()) < units)
                continue;
            bool free = true;
            for (int port = first; free && port < first + size; ++port)
                free = PortFree(quint16(port));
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
    quint16 m_first = 0;
    int m_size = 0;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};
