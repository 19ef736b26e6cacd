#pragma once

#include <QObject>

#include <deque>
#include <functional>

class DBManager;

// The writes of one producer (the scanner's values, statuses and talk statistics), handed to the
// worker's queue no faster than it drains: what finds no room waits here, in order, and moves on
// at the worker's next word of room. A burst larger than the queue is taken in parts, not refused.
// Lives on the producer's thread.
class DBHandOver : public QObject
{
    Q_OBJECT

public:
    // Queues one write through the manager and logs its own failure.
    using Post = std::function<void()>;

    explicit DBHandOver(QObject* parent = nullptr);
    ~DBHandOver() override;

    // The manager the writes go to; what waits for an earlier one is dropped (see drop()).
    void setManager(DBManager* manager);
    DBManager* manager() const { return m_manager; }
    // Posts now when nothing waits and the queue has room, else keeps the write behind the others.
    // value: the write is a variable value (counted apart when lost). Needs a manager. False when
    // the write is refused because limit() writes wait already: counted by the manager as lost.
    bool post(Post post, bool value);
    // The same for a task of the types that go to the front of the worker's queue: kept, it goes
    // before the writes that wait, newest first, as the queue would run it.
    bool postFirst(Post post);
    // Most writes kept at once. A step keeps one value at most per variable; the bound is for
    // traps and statuses that keep coming while the worker is stuck.
    enum { DefaultLimit = 262144 };
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }
    // Writes refused at the limit since construction.
    qint64 refused() const { return m_refused; }
    // Writes kept for want of room, and of them variable values.
    int waiting() const { return int(m_waiting.size()); }
    int waitingValues() const { return m_waitingValues; }
    bool isEmpty() const { return m_waiting.empty(); }
    // Most writes kept at once since the manager was set.
    int mostWaiting() const { return m_mostWaiting; }
    // Forgets what waits (the worker is about to stop), counted by the manager as lost writes;
    // returns how many.
    int drop();

signals:
    // The last kept write went to the queue.
    void drained();

public slots:
    void feed();

private:
    void askForRoom();

    struct Entry
    {
        Post post;
        bool value;
    };
    DBManager* m_manager = nullptr;
    std::deque<Entry> m_waiting;
    int m_waitingValues = 0;
    int m_mostWaiting = 0;
    // Room seen at the last look, less what was posted since: one look at the queue per burst.
    // Only this producer fills the queue that fast, so the room seen is never too large.
    int m_credit = 0;
    bool m_feeding = false;
    int m_limit = DefaultLimit;
    qint64 m_refused = 0;
    bool refuse(bool value);
    bool m_feedPosted = false;
};
