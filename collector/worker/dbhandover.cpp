/*
 * Passes writes to a DBManager only as fast as it has room and keeps the rest waiting in order.
 * m_credit is what remains of the last room() answer, so an answer of 3 covers three writes. When
 * it runs out, the manager is asked to report room, and its signal or a zero timer runs feed().
 */
#include "dbhandover.h"

#include "dbmanager.h"

#include <QTimer>

#include <algorithm>

DBHandOver::DBHandOver(QObject* parent) : QObject(parent)
{
}

DBHandOver::~DBHandOver()
{
    drop();
}

void DBHandOver::setManager(DBManager* manager)
{
    if (manager == m_manager)
        return;
    // Dropping comes first, so the lost writes are counted with the old manager.
    drop();
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    m_credit = 0;
    m_mostWaiting = 0;
    // Emitted on the worker's thread: the feed runs here, queued.
    if (m_manager)
        connect(m_manager, &DBManager::roomAvailable, this, &DBHandOver::feed);
}

bool DBHandOver::refuse(bool value)
{
    ++m_refused;
    m_manager->countLostWrites(1, value ? 1 : 0);
    return false;
}

bool DBHandOver::post(Post post, bool value)
{
    if (!m_manager)
        return false;
    // A direct hand-over is allowed only when nothing waits and no feed runs; otherwise it would
    // overtake older writes.
    if (m_waiting.empty() && !m_feeding) {
        if (m_credit <= 0)
            m_credit = m_manager->room();
        if (m_credit > 0) {
            --m_credit;
            post();
            return true;
        }
    }
    if (int(m_waiting.size()) >= m_limit)
        return refuse(value);
    m_waiting.push_back(Entry{std::move(post), value});
    if (value)
        ++m_waitingValues;
    m_mostWaiting = std::max(m_mostWaiting, int(m_waiting.size()));
    // Only the first waiting entry asks; the request covers those behind it.
    if (m_waiting.size() == 1 && !m_feeding)
        askForRoom();
    return true;
}

bool DBHandOver::postFirst(Post post)
{
    if (!m_manager)
        return false;
    if (m_waiting.empty() && !m_feeding)
        return this->post(std::move(post), false);
    if (int(m_waiting.size()) >= m_limit)
        return refuse(false);
    m_waiting.push_front(Entry{std::move(post), false});
    m_mostWaiting = std::max(m_mostWaiting, int(m_waiting.size()));
    return true;
}

void DBHandOver::askForRoom()
{
    m_manager->wantRoom();
    // The worker may have drained the queue before it saw the request: then it says nothing.
    if (m_manager->room() > 0 && !m_feedPosted) {
        m_feedPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_feedPosted = false;
            feed();
        });
    }
}

void DBHandOver::feed()
{
    if (!m_manager || m_feeding || m_waiting.empty())
        return;
    m_feeding = true;
    while (!m_waiting.empty()) {
        if (m_credit <= 0) {
            m_credit = m_manager->room();
            if (m_credit <= 0)
                break;
        }
        // The entry leaves the queue before it runs, because its call may post again and change
        // the queue.
        Entry entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (entry.value)
            --m_waitingValues;
        --m_credit;
        entry.post();
    }
    m_feeding = false;
    if (m_waiting.empty())
        emit drained();
    else
        askForRoom();
}

int DBHandOver::drop()
{
    const int count = int(m_waiting.size());
    // The counts are reported before they are cleared.
    if (count > 0 && m_manager)
        m_manager->countLostWrites(count, m_waitingValues);
    m_waiting.clear();
    m_waitingValues = 0;
    m_credit = 0;
    return count;
}
