/*
 * Turns board notifications from any thread into at most one Changed per settling: listener,
 * queued post, timer, then a comparison with the list last told.
 */
#include "alarm/alarmwatcher.h"

AlarmWatcher::AlarmWatcher(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &AlarmWatcher::Settle);
    m_subscription = AlarmBoard::Subscribe([this] {
        // Called on the raising thread under the board's lock: one post until it is handled.
        if (m_posted.exchange(true))
            return;
        // A running timer is not restarted, so a steady stream of changes cannot put the telling
        // off.
        QMetaObject::invokeMethod(this, [this] {
            m_posted = false;
            if (!m_settle.isActive())
                m_settle.start();
        }, Qt::QueuedConnection);
    });
    // What was raised before.
    m_settle.start();
}

// Waits for the board's lock, so no listener still uses this object afterwards.
AlarmWatcher::~AlarmWatcher() { AlarmBoard::Unsubscribe(m_subscription); }

QStringList AlarmWatcher::Texts() const
{
    QStringList texts;
    for (const AlarmBoard::Entry& entry : m_told)
        texts << entry.text;
    return texts;
}

void AlarmWatcher::Settle()
{
    const QList<AlarmBoard::Entry> raised = AlarmBoard::Raised();
    if (raised == m_told)
        return;
    m_told = raised;
    emit Changed(Texts());
}
