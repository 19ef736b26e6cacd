#include "database/boundedattach.h"

#include "log/onepassargs.h"
#include "process/abandonedwork.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Names of connections given up on: the registry keeps them while the engine still works on
// them, and a new connection of the same name must not replace them (that would delete the
// driver under the thread that works on it).
QMutex g_abandonedMutex;
QSet<QString> g_abandonedNames;

} // namespace

std::shared_ptr<BoundedAttach> BoundedAttach::start(const QSqlDatabase& db, std::shared_ptr<std::atomic<int>> leftUnderWay)
{
    auto attach = std::make_shared<BoundedAttach>();
    attach->m_leftUnderWay = std::move(leftUnderWay);
    // A handle of its own for the thread: the registry holds the connection meanwhile.
    auto* handle = new QSqlDatabase(db);
    const QString name = db.connectionName();
    AbandonedWork::Begin();
    std::thread([handle, attach, name] {
        // The embedded engine retries its file calls while errno reads EINTR, whatever the call
        // returned: a stale EINTR of this thread would keep the attach spinning.
        errno = 0;
        const bool opened = handle->open();
        const QSqlError error = handle->lastError();
        bool abandoned = false;
        {
            std::lock_guard<std::mutex> lock(attach->m_mutex);
            attach->m_finished = true;
            attach->m_opened = opened;
            attach->m_error = error;
            abandoned = attach->m_abandoned;
            attach->m_done.notify_all();
        }
        // Nobody takes a connection that opened after its owner gave up.
        if (abandoned && opened)
            handle->close();
        delete handle;
        if (abandoned && attach->m_leftUnderWay) {
            // Its owner has let the name go (it is listed once the owner's handle is gone): the
            // registry lets it go too, so that a long silence of the server gathers no names.
            QMutexLocker names(&g_abandonedMutex);
            if (g_abandonedNames.remove(name))
                QSqlDatabase::removeDatabase(name);
            --*attach->m_leftUnderWay;
        }
        AbandonedWork::Finish();
    }).detach();
    return attach;
}

bool BoundedAttach::wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_done.wait_for(lock, std::chrono::milliseconds(qMax(0, ms)), [this] { return m_finished; });
}

bool BoundedAttach::finished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool BoundedAttach::abandon()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finished)
            return false;
        m_abandoned = true;
        if (m_leftUnderWay)
            ++*m_leftUnderWay;
    }
    // The client library's shutdown at exit would wait for this attach for good.
    AbandonedWork::GuardExit();
    return true;
}

QString BoundedAttach::registrationName(const QString& name)
{
    QMutexLocker lock(&g_abandonedMutex);
    QString registered = name;
    for (int n = 2; g_abandonedNames.contains(registered); ++n)
        registered = OnePass(QStringLiteral("%1#%2"), name, n);
    return registered;
}

void BoundedAttach::keepName(const QString& name)
{
    QMutexLocker lock(&g_abandonedMutex);
    g_abandonedNames.insert(name);
}
