#include "databasethread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace {

QMutex g_retiredMutex;
std::vector<DatabaseThread*> g_retired;

} // namespace

DatabaseThread::DatabaseThread(const QString& name, int limit, QObject* parent)
    : QObject(parent), m_limit(qMax(1, limit))
{
    setObjectName(name);
    m_thread.setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Queued to this object's thread, where the end is waited for: the thread itself signals
    // just before it has ended.
    connect(&m_thread, &QThread::finished, this, [this] {
        m_thread.wait();
        emit finished();
    });
}

DatabaseThread::~DatabaseThread()
{
    finish();
    if (m_thread.isRunning())
        m_thread.wait();
    delete m_context;
}

void DatabaseThread::start()
{
    if (!m_thread.isRunning() && !m_finishing)
        m_thread.start();
}

bool DatabaseThread::post(std::function<void()> work)
{
    if (m_finishing || !m_thread.isRunning())
        return false;
    if (m_waiting.fetch_add(1) >= m_limit) {
        --m_waiting;
        return false;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, work = std::move(work)] {
            --m_waiting;
            work();
        },
        Qt::QueuedConnection);
    return true;
}

void DatabaseThread::runAndWait(const std::function<void()>& work)
{
    if (isCurrent() || !m_thread.isRunning()) {
        work();
        return;
    }
    // A finishing thread may have ended its loop: the call would never come back.
    if (m_finishing)
        return;
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

void DatabaseThread::finish(std::function<void()> last)
{
    if (m_finishing.exchange(true))
        return;
    if (!m_thread.isRunning()) {
        if (last)
            last();
        return;
    }
    // Behind the work posted so far: all of it runs before the thread ends.
    QMetaObject::invokeMethod(
        m_context,
        [this, last = std::move(last)] {
            if (last)
                last();
            m_thread.quit();
        },
        Qt::QueuedConnection);
}

void DatabaseThread::answer(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void DatabaseThread::retire(DatabaseThread* thread)
{
    if (!thread)
        return;
    thread->setParent(nullptr);
    thread->finish();
    QMutexLocker lock(&g_retiredMutex);
    g_retired.push_back(thread);
}

void DatabaseThread::reapRetired()
{
    std::vector<DatabaseThread*> ended;
    {
        QMutexLocker lock(&g_retiredMutex);
        const auto running = std::stable_partition(g_retired.begin(), g_retired.end(),
                                                   [](DatabaseThread* t) { return !t->isFinished(); });
        ended.assign(running, g_retired.end());
        g_retired.erase(running, g_retired.end());
    }
    for (DatabaseThread* thread : ended)
        delete thread;
}

void DatabaseThread::waitRetired()
{
    std::vector<DatabaseThread*> retired;
    {
        QMutexLocker lock(&g_retiredMutex);
        retired = g_retired;
    }
    for (DatabaseThread* thread : retired) {
        thread->wait();
        // Their answers and their end are told now, on this thread.
        if (thread->thread() == QThread::currentThread())
            QCoreApplication::sendPostedEvents(thread, QEvent::MetaCall);
    }
}

int DatabaseThread::retiredRunning()
{
    QMutexLocker lock(&g_retiredMutex);
    return int(std::count_if(g_retired.begin(), g_retired.end(), [](DatabaseThread* t) { return !t->isFinished(); }));
}
