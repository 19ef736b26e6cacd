#include "answerwatch.h"

#include "database/fbsignals.h"

#include <QLibrary>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// fb_cancel_operation(status vector, attachment handle, option); resolved at run time as the
// shutdown hook is, so that the collector does not build against the Firebird headers.
typedef intptr_t (*FbCancelOperation)(intptr_t* status, unsigned* handle, unsigned short option);
const unsigned short FbCancelAbort = 4;

FbCancelOperation cancelOperation()
{
    static const FbCancelOperation entry = [] {
        return reinterpret_cast<FbCancelOperation>(AnswerWatch::clientSymbol("fb_cancel_operation"));
    }();
    return entry;
}

class AnswerWatcher
{
public:
    static AnswerWatcher& instance()
    {
        static AnswerWatcher watcher;
        return watcher;
    }

    void arm(AnswerWatch::Deadline* deadline, unsigned handle, int ms)
    {
        bool sooner;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            m_entries[deadline] = Entry{due, handle};
            // A deadline moved on needs no wake-up: the watcher finds it when it looks next.
            sooner = due < m_wakeAt;
        }
        if (sooner)
            m_changed.notify_all();
    }

    void disarm(AnswerWatch::Deadline* deadline)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.erase(deadline);
    }

private:
    struct Entry
    {
        std::chrono::steady_clock::time_point due;
        unsigned handle;
    };

    ~AnswerWatcher()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            const auto now = std::chrono::steady_clock::now();
            auto next = now + std::chrono::hours(1);
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->second.due > now) {
                    next = std::min(next, it->second.due);
                    ++it;
                    continue;
                }
                // Under the lock: an owner that disarmed has its handle no longer cut.
                AnswerWatch::cut(it->second.handle);
                it->first->cut = true;
                it = m_entries.erase(it);
            }
            m_wakeAt = next;
            m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<AnswerWatch::Deadline*, Entry> m_entries;
    std::thread m_thread;
    std::chrono::steady_clock::time_point m_wakeAt = std::chrono::steady_clock::time_point::min();
    bool m_stop = false;
};

} // namespace

QFunctionPointer AnswerWatch::clientSymbol(const char* name)
{
    return fbClientSymbol(name);
}

unsigned AnswerWatch::handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant handle = db.driver()->handle();
    // The driver registers the client library's handle type under this name (an alias of an
    // unsigned integer on 64-bit hosts) when it hands out the first handle.
    static const int type = QMetaType::type("isc_db_handle");
    if (type == QMetaType::UnknownType || !handle.isValid() || handle.userType() != type
        || QMetaType::sizeOf(type) != int(sizeof(unsigned)))
        return 0;
    return *static_cast<const unsigned*>(handle.constData());
}

bool AnswerWatch::cut(unsigned handle)
{
    const FbCancelOperation cancel = cancelOperation();
    if (!cancel || !handle)
        return false;
    intptr_t status[20] = {};
    unsigned h = handle;
    return cancel(status, &h, FbCancelAbort) == 0;
}

bool AnswerWatch::arm(Deadline* deadline, const QSqlDatabase& db, int ms)
{
    const unsigned handle = handleOf(db);
    if (!handle || !cancelOperation())
        return false;
    AnswerWatcher::instance().arm(deadline, handle, ms);
    return true;
}

void AnswerWatch::disarm(Deadline* deadline)
{
    AnswerWatcher::instance().disarm(deadline);
}
