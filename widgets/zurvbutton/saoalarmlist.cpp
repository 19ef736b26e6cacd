/*
 * Stores alarms in a std::map keyed by each alarm's own id, which gives insert, lookup and removal
 * one shared key and makes ids() come out ascending.
 */
#include "saoalarmlist.h"

SaoAlarm &SaoAlarmList::insert(const SaoAlarm &alarm)
{
    // operator[] creates a default alarm for a new id, so the assignment below covers both a first
    // insert and a replacement.
    SaoAlarm &stored = m_alarms[alarm.id];
    stored = alarm;
    return stored;
}

SaoAlarm *SaoAlarmList::alarm(qint32 id)
{
    const auto it = m_alarms.find(id);
    return it == m_alarms.end() ? nullptr : &it->second;
}

const SaoAlarm *SaoAlarmList::alarm(qint32 id) const
{
    const auto it = m_alarms.find(id);
    return it == m_alarms.end() ? nullptr : &it->second;
}

bool SaoAlarmList::contains(qint32 id) const
{
    return m_alarms.count(id) != 0;
}

bool SaoAlarmList::remove(qint32 id)
{
    return m_alarms.erase(id) != 0;
}

void SaoAlarmList::clear()
{
    m_alarms.clear();
}

QList<qint32> SaoAlarmList::ids() const
{
    QList<qint32> result;
    result.reserve(int(m_alarms.size()));
    for (const auto &entry : m_alarms)
        result.append(entry.first);
    return result;
}
