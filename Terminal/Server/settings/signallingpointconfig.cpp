/*
 * Keeps one group's keys as "key=value" texts and finds a value by scanning for "key=", so
 * "UACRegister" misses "UACRegister0=" and further "=" signs stay in the value.
 */
#include "settings/signallingpointconfig.h"

CSignallingPointConfig::CSignallingPointConfig(const QString& name, int kind, const QStringList& entries)
    : m_name(name), m_kind(kind), m_entries(entries)
{
}

QString CSignallingPointConfig::Value(const QString& key) const
{
    const QString head = key + QLatin1Char('=');
    for (const QString& entry : m_entries) {
        if (entry.startsWith(head, Qt::CaseInsensitive))
            return entry.mid(head.size()).trimmed();
    }
    return QString();
}
