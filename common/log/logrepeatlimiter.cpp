/*
 * Passes a limited number of lines per site and interval to a sink and counts the rest. Write()
 * starts the timer when it holds a line back; the timer calls Flush(), which reports ended
 * intervals and prunes idle sites. The sink may log through the limiter again, so entries are
 * looked up anew after a report.
 */
#include "logrepeatlimiter.h"

#include <QAbstractEventDispatcher>
#include <QTimerEvent>

#include <climits>

namespace LogSubsystem {

namespace {
// Sites past the bound on keys share this one.
const char OverflowKey[] = "*";
} // namespace

LogRepeatLimiter::LogRepeatLimiter(Sink sink, QObject* parent) : QObject(parent), m_sink(std::move(sink))
{
    m_clock.start();
}

LogRepeatLimiter::~LogRepeatLimiter()
{
    // Moved out first, so a sink that logs again does not change the table being walked.
    QHash<const char*, Entry> entries;
    entries.swap(m_entries);
    for (Entry& e : entries)
        Report(e);
}

void LogRepeatLimiter::SetRate(int linesPerInterval, qint64 intervalMs)
{
    m_linesPerInterval = qMax(0, linesPerInterval);
    m_intervalMs = intervalMs > 0 ? intervalMs : DefaultIntervalMs;
}

qint64 LogRepeatLimiter::NowMs() const
{
    return m_clock.elapsed();
}

void LogRepeatLimiter::Write(const char* site, int level, const QString& text)
{
    const qint64 now = NowMs();
    const char* key = site;
    if (!m_entries.contains(key)) {
        // The last place is the shared one's.
        if (m_entries.size() >= MaxKeys - 1)
            Prune(now);
        // With 1023 busy sites, a new one counts under the shared key.
        if (m_entries.size() >= MaxKeys - 1)
            key = OverflowKey;
        if (!m_entries.contains(key)) {
            Entry e;
            e.windowStartMs = now;
            m_entries.insert(key, e);
        }
    }
    if (now - m_entries[key].windowStartMs >= m_intervalMs) {
        // The timer has not come round yet: the count goes out in front of the new line.
        Report(m_entries[key]);
        Entry& e = m_entries[key];
        e.windowStartMs = now;
        e.passed = 0;
    }
    Entry& e = m_entries[key];
    if (e.passed < m_linesPerInterval) {
        // Counted before the sink runs, so a sink logging to the same site reaches the limit
        // instead of recursing endlessly.
        ++e.passed;
        if (m_sink)
            m_sink(level, text);
        return;
    }
    // The count line gets the smallest level number among the held lines.
    if (e.held == 0 || level < e.heldLevel)
        e.heldLevel = level;
    if (e.held < INT_MAX)
        ++e.held;
    e.lastHeld = text;
    ArmTimer();
}

void LogRepeatLimiter::Report(Entry& entry)
{
    if (entry.held <= 0)
        return;
    // Copied and cleared before the sink runs, so a nested call cannot report the same lines
    // twice.
    const int count = entry.held;
    const QString last = entry.lastHeld;
    entry.held = 0;
    entry.lastHeld.clear();
    if (m_sink)
        m_sink(entry.heldLevel, FoldText(count, last));
}

void LogRepeatLimiter::Flush()
{
    const qint64 now = NowMs();
    // The sink may log through this limiter again: walk a copy of the keys.
    const QList<const char*> keys = m_entries.keys();
    for (const char* key : keys) {
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->held == 0 || now - it->windowStartMs < m_intervalMs)
            continue;
        Report(it.value());
    }
    Prune(now);
    if (HeldCount() == 0 && m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

// Counts sites with held lines, not the lines.
int LogRepeatLimiter::HeldCount() const
{
    int held = 0;
    for (const Entry& e : m_entries)
        held += e.held > 0 ? 1 : 0;
    return held;
}

QString LogRepeatLimiter::FoldText(int count, const QString& last)
{
    return QStringLiteral("%1 similar lines left out, the last: %2").arg(count).arg(last);
}

void LogRepeatLimiter::Prune(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Entries with a count stay, or it would be lost.
        if (it->held == 0 && nowMs - it->windowStartMs >= m_intervalMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void LogRepeatLimiter::ArmTimer()
{
    // A quarter of the interval within 10 to 1000 ms: 1000 gives 250, 10000 gives 1000.
    if (m_timerId == 0 && QAbstractEventDispatcher::instance(thread()))
        m_timerId = startTimer(int(qBound<qint64>(10, m_intervalMs / 4, 1000)));
}

void LogRepeatLimiter::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        Flush();
    else
        QObject::timerEvent(event);
}

} // namespace LogSubsystem
