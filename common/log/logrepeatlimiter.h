#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

#define ZEDI_LOG_SITE_TEXT(x) #x
#define ZEDI_LOG_SITE_LINE(x) ZEDI_LOG_SITE_TEXT(x)
// The key of a log call site: its file and line.
#define ZEDI_LOG_SITE (__FILE__ ":" ZEDI_LOG_SITE_LINE(__LINE__))

namespace LogSubsystem {

// Keeps a flood of one kind of line out of the log: the lines of one call site pass up to
// so many per interval; the rest are folded into a count, written as one line when the
// interval has ended ("N similar lines left out, the last: ..."), so the log says how many
// were left out even when the flood stops. The next flood passes its first lines again and
// folds the rest. For every line that carries outside input (peers, datagrams, traps).
// Used from the thread that created it.
class LogRepeatLimiter : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(int level, const QString& text)>;
    static constexpr int DefaultLinesPerInterval = 10;
    static constexpr qint64 DefaultIntervalMs = 1000;
    // For lines each request of a flood can cause at many sites at once (a refused call writes
    // several, the stack some more): ten every ten seconds per site keeps their sum small.
    static constexpr qint64 FloodIntervalMs = 10000;
    // Bound on remembered call sites; sites beyond it share one count.
    static constexpr int MaxKeys = 1024;

    explicit LogRepeatLimiter(Sink sink, QObject* parent = nullptr);
    // Writes the counts still held.
    ~LogRepeatLimiter() override;

    void SetRate(int linesPerInterval, qint64 intervalMs);
    int LinesPerInterval() const { return m_linesPerInterval; }
    qint64 IntervalMs() const { return m_intervalMs; }

    // Hands the line to the sink now, or counts it for its site: a string literal, told apart
    // by its address (ZEDI_LOG_SITE gives one for each call site).
    void Write(const char* site, int level, const QString& text);
    // Writes the counts of the sites whose interval has ended; the limiter's timer calls it.
    void Flush();

    // The line that reports a fold: the count first, so that cutting a long line keeps it.
    static QString FoldText(int count, const QString& last);

    int KeyCount() const { return m_entries.size(); }
    int HeldCount() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    // A monotonic clock in ms; tests replace it.
    virtual qint64 NowMs() const;
    // Starts the timer that writes the counts once a site's interval has ended; on a thread
    // without an event loop the counts go out with the site's next line instead.
    virtual void ArmTimer();

private:
    struct Entry {
        qint64 windowStartMs = 0;
        int passed = 0;
        int held = 0;
        int heldLevel = 0;
        QString lastHeld;
    };
    void Report(Entry& entry);
    void Prune(qint64 nowMs);

    Sink m_sink;
    int m_linesPerInterval = DefaultLinesPerInterval;
    qint64 m_intervalMs = DefaultIntervalMs;
    QHash<const char*, Entry> m_entries;
    QElapsedTimer m_clock;
    int m_timerId = 0;
};

} // namespace LogSubsystem
