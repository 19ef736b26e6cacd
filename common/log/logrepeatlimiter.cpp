#include "logrepeatlimiter.h"

#include <climits>

namespace LogSubsystem {

LogRepeatLimiter::LogRepeatLimiter(qint64 intervalMs)
    : m_intervalMs(intervalMs > 0 ? intervalMs : DefaultIntervalMs)
{
}

bool LogRepeatLimiter::Allow(const QString& key, qint64 nowMs, int* suppressed)
{
    if (suppressed)
        *suppressed = 0;
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= MaxKeys)
            Prune(nowMs);
        if (m_entries.size() >= MaxKeys) {
            // Every remembered key is still recent: a key flood. Let nothing new through until
            // the old ones age out; the next line of an existing key reports its own count.
            return false;
        }
        Entry e;
        e.lastWrittenMs = nowMs;
        m_entries.insert(key, e);
        return true;
    }
    if (nowMs - it->lastWrittenMs >= m_intervalMs) {
        if (suppressed)
            *suppressed = it->held;
        it->held = 0;
        it->lastWrittenMs = nowMs;
        return true;
    }
    if (it->held < INT_MAX)
        ++it->held;
    return false;
}

QString LogRepeatLimiter::Annotate(const QString& text, int suppressed)
{
    if (suppressed <= 0)
        return text;
    return QStringLiteral("%1, %2 similar lines left out").arg(text, QString::number(suppressed));
}

void LogRepeatLimiter::Prune(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const qint64 age = nowMs - it->lastWrittenMs;
        // A key with held lines keeps its count a while, so its next line can report it.
        if ((age >= m_intervalMs && it->held == 0) || age >= 60 * m_intervalMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

} // namespace LogSubsystem
