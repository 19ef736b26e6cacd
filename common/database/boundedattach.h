#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The open of a database connection on a thread of its own, which its owner waits for only so
// long: the Firebird client waits for the server's answer without any limit of its own, and a
// server that takes the connection and never answers would hold the owner's thread for good.
// An attach given up on is left to its thread, which closes the connection should it open
// later. Its registered name goes with it: the owner goes on with a new connection under a name
// of registrationName(), and keepName() lists the old one until the thread lets it go.
class BoundedAttach
{
public:
    // leftUnderWay: the owner's count of its attaches given up on and still under way (none for
    // a handle of no owner object: its name then stays registered).
    static std::shared_ptr<BoundedAttach> start(const QSqlDatabase& db,
                                                std::shared_ptr<std::atomic<int>> leftUnderWay = {});
    // True once it has ended, waiting at most ms.
    bool wait(int ms);
    bool finished();
    // False when it ended meanwhile; otherwise it is left to its thread.
    bool abandon();
    bool opened() const { return m_opened; }
    QSqlError error() const { return m_error; }

    // A name for a connection: the given one, or name#2, #3 ... while a connection left to the
    // engine holds it.
    static QString registrationName(const QString& name);
    // A connection given up on whose owner has let its handle go: its name stays registered
    // while the engine works on it, and the attach that ends later lets it go.
    static void keepName(const QString& name);

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_opened = false;
    bool m_abandoned = false;
    QSqlError m_error;
    std::shared_ptr<std::atomic<int>> m_leftUnderWay;
};
