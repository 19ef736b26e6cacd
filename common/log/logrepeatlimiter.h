#pragma once

#include <QHash>
#include <QString>

namespace LogSubsystem {

// Keeps a flood of one error from one peer out of the log: a line with a given key (for example
// "<peer>|<error>") passes at most once per interval; the lines held back meanwhile are counted
// and handed to the next line that passes, so the log says how many were left out.
// Used from one thread.
class LogRepeatLimiter
{
public:
    static constexpr qint64 DefaultIntervalMs = 1000;
    // Bound on remembered keys, so a peer that varies the key cannot grow memory without limit.
    static constexpr int MaxKeys = 4096;

    explicit LogRepeatLimiter(qint64 intervalMs = DefaultIntervalMs);

    // True when the line may be written now (nowMs: a monotonic clock in ms). *suppressed gets
    // the number of lines of that key held back since the last one written.
    bool Allow(const QString& key, qint64 nowMs, int* suppressed = nullptr);

    // The line to write: the text, with ", N similar lines left out" when lines were held back.
    static QString Annotate(const QString& text, int suppressed);

    int KeyCount() const { return m_entries.size(); }

private:
    struct Entry {
        qint64 lastWrittenMs = 0;
        int held = 0;
    };
    void Prune(qint64 nowMs);

    qint64 m_intervalMs;
    QHash<QString, Entry> m_entries;
};

} // namespace LogSubsystem
