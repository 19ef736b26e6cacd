#pragma once

#include <QtGlobal>
#include <atomic>

namespace EngineNamespace {

// Numbers slot commands: incremented before each use, so a sequence starts with 1;
// -1 (0xFFFFFFFF) wraps to 0. The channel manager keeps one, the sessions share another.
class SlotCMDCounter
{
public:
    explicit SlotCMDCounter(int start = 0) : m_value(quint32(start)) {}
    int Next() { return int(m_value.fetch_add(1, std::memory_order_relaxed) + 1); }

private:
    std::atomic<quint32> m_value;
};

} // namespace EngineNamespace
