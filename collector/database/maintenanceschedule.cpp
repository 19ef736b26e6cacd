/*
 * Turns schedule texts such as 02:30|24|127 into entries and decides whether an entry, or the
 * periodic statistic, is due at a given time. parseScheduleEntry sets lastRun so that a fresh
 * entry can still fall due today; isEntryDue measures the period from it and moves it on only when
 * asked to record. scheduleEntryText writes the same form back.
 */
#include "dbtypes.h"

#include <QStringList>

void parseScheduleEntry(const QString& text, ScheduleEntry& entry)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    entry.enabled = parts.size() == 3;
    if (!entry.enabled)
        return;
    const QString& time = parts[0];
    const int colon = time.indexOf(QLatin1Char(':'));
    if (colon >= 1) {
        entry.hour = quint8(time.left(colon).toUInt());
        entry.minute = quint8(time.mid(colon + 1).toUInt());
    } else {
        entry.hour = 0;
        entry.minute = 0;
    }
    bool ok = false;
    // A number past 16 bits is no period either: it would wrap to 0 and never fall due.
    const ushort period = parts[1].toUShort(&ok);
    entry.periodHours = quint16(!ok ? 24 : (period == 0 ? 1 : period));
    const uint mask = parts[2].toUInt(&ok);
    if (ok) {
        entry.weekdayMask = quint8(mask);
    } else {
        // No weekday bit is set: the entry stays enabled but is never due.
        entry.weekdayMask = 0;
        entry.minute = 0;
    }
    const QDateTime today(QDate::currentDate(), QTime(entry.hour % 24, entry.minute % 60));
    // For 02:30|24|127 this is yesterday 02:30:01, so the period is over one second past 02:30
    // today.
    entry.lastRun = today.toMSecsSinceEpoch() - qint64(entry.periodHours) * 3600000 + 1000;
}

QString scheduleEntryText(const ScheduleEntry& entry)
{
    if (!entry.enabled)
        return QStringLiteral("disabled");
    return QStringLiteral("%1:%2|%3|%4")
        .arg(entry.hour, 2, 10, QLatin1Char('0'))
        .arg(entry.minute, 2, 10, QLatin1Char('0'))
        .arg(entry.periodHours)
        .arg(entry.weekdayMask);
}

bool MaintenanceSchedule::isEntryDue(ScheduleEntry& entry, bool record, const QDateTime& now) const
{
    if (!entry.enabled)
        return false;
    const int weekday = now.date().dayOfWeek() - 1; // Monday 0
    if (!(entry.weekdayMask & (1 << weekday)))
        return false;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 period = qint64(entry.periodHours) * 3600000;
    const qint64 elapsed = nowMs - entry.lastRun;
    const QTime t = now.time();
    if (periodVersion == 1) {
        if (t < QTime(entry.hour % 24, entry.minute % 60))
            return false;
        if (elapsed < period)
            return false;
    } else {
        if (elapsed < period)
            return false;
        if (t.hour() < entry.hour)
            return false;
        // Hour 2 with period 6 runs at 2, 8, 14 and 20 o'clock, in the four minutes from the
        // entry's minute on.
        if (entry.periodHours == 0 || (t.hour() - entry.hour) % entry.periodHours != 0)
            return false;
        if (t.minute() < entry.minute || t.minute() > entry.minute + 3)
            return false;
    }
    if (record)
        entry.lastRun = nowMs;
    return true;
}

bool MaintenanceSchedule::isStatisticDue(const QDateTime& now)
{
    if (statisticPeriod == 0)
        return false;
    // A clock set back makes the difference negative, which as unsigned is huge: the statistic
    // falls due at once and counts on from the new time.
    const quint64 elapsed = quint64(now.toMSecsSinceEpoch() - lastStatistic);
    if (elapsed < quint64(statisticPeriod) * 60000)
        return false;
    lastStatistic = now.toMSecsSinceEpoch();
    return true;
}
