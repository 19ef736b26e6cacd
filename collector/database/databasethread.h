#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// A thread of the collector's own for the objects that run statements, beside a thread that
// serves peers: that thread hands work over and takes the results back as calls posted to it,
// so that a database that does not answer holds only this thread. At most limit pieces of work
// wait at a time; past it post() refuses and the caller counts and says so, so that a flood of
// requests gathers no memory while the database is slow.
class DatabaseThread : public QObject
{
    Q_OBJECT

public:
    DatabaseThread(const QString& name, int limit, QObject* parent = nullptr);
    // Ends the thread once the work given to it has run, and waits for that.
    ~DatabaseThread() override;

    void start();
    QString name() const { return objectName(); }
    int limit() const { return m_limit; }
    // Work posted and not yet begun.
    int waiting() const { return m_waiting.load(); }
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

    // Runs work on the thread after the work posted before it; false, and nothing runs, while
    // limit pieces wait or once the thread is finishing.
    bool post(std::function<void()> work);
    // Runs work on the thread, then done(result) on this object's thread unless receiver has
    // gone by then; false as post().
    template <typename Result>
    bool ask(std::function<Result()> work, QObject* receiver, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(receiver);
        return post([this, work = std::move(work), guard, done = std::move(done)] {
            Result result = work();
            answer([guard, done, result] {
                if (guard)
                    done(result);
            });
        });
    }
    // From work on the thread: posts a call to this object's thread. A receiver the call
    // names is guarded by a QPointer made on that thread, before the work was posted.
    void answer(std::function<void()> call);
    // Runs work on the thread and waits for it: only for the set-up of a thread that has
    // nothing else to do (a fresh one), never where the thread may wait on the database.
    void runAndWait(const std::function<void()>& work);

    // Lets the thread end once the work posted so far has run, and last after it (which the
    // limit does not refuse); finished() then comes on this object's thread. Nothing more is
    // taken.
    void finish(std::function<void()> last = {});
    bool isFinished() const { return m_thread.isFinished(); }
    bool wait(unsigned long ms = ULONG_MAX) { return m_thread.wait(ms); }

    // A thread whose owner goes while its last work may still wait on the database: it is
    // finished, kept until it has ended and deleted then, so that the owner's thread does not
    // wait for it.
    static void retire(DatabaseThread* thread);
    // Deletes the retired threads that have ended.
    static void reapRetired();
    // Waits until every retired thread has ended (the service's stop), and delivers what they
    // posted to this thread.
    static void waitRetired();
    // Retired threads that have not ended yet.
    static int retiredRunning();

signals:
    // The thread has ended (isFinished() holds when this arrives).
    void finished();

private:

    QThread m_thread;
    QObject* m_context = nullptr; // lives on the thread: work is posted to it
    const int m_limit;
    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_finishing{false};
};
