#ifndef SAOALARMLIST_H
#define SAOALARMLIST_H

#include "saoalarm.h"
#include "zurvbutton_global.h"

#include <QList>

#include <map>

// The alarms of a position by id. The list holds its alarms by value: copying the list
// copies them, and an alarm replaced or removed is released at once.
class ZURVBUTTON_EXPORT SaoAlarmList
{
public:
    using const_iterator = std::map<qint32, SaoAlarm>::const_iterator;

    // Stores a copy of the alarm under its id, replacing one stored there; returns the stored alarm.
    SaoAlarm &insert(const SaoAlarm &alarm);
    // The alarm with the id, or nullptr. The pointer stays valid until that alarm is replaced or removed.
    SaoAlarm *alarm(qint32 id);
    const SaoAlarm *alarm(qint32 id) const;
    bool contains(qint32 id) const;
    bool remove(qint32 id);
    // Removes every alarm (a configuration reload fills the list again).
    void clear();

    int size() const { return int(m_alarms.size()); }
    bool isEmpty() const { return m_alarms.empty(); }
    // Ids in ascending order.
    QList<qint32> ids() const;

    const_iterator begin() const { return m_alarms.begin(); }
    const_iterator end() const { return m_alarms.end(); }

private:
    std::map<qint32, SaoAlarm> m_alarms;
};

#endif // SAOALARMLIST_H
