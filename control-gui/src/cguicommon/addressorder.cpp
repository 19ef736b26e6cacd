#include "addressorder.h"

#include <QStringList>

bool lessByNumberedSections(const QString& a, const QString& b, QChar separator, int sections)
{
    const QStringList sa = a.split(separator);
    const QStringList sb = b.split(separator);
    for (int i = 0; i < sections; ++i) {
        const uint na = i < sa.size() ? sa.at(i).toUInt() : 0;
        const uint nb = i < sb.size() ? sb.at(i).toUInt() : 0;
        if (na != nb)
            return na < nb;
    }
    return QString::localeAwareCompare(a, b) < 0;
}

bool lessByDottedAddress(const QString& a, const QString& b)
{
    return lessByNumberedSections(a, b, QLatin1Char('.'), 4);
}

bool lessNumbersFirst(const QString& a, const QString& b)
{
    bool numberA = false, numberB = false;
    const qlonglong na = a.toLongLong(&numberA);
    const qlonglong nb = b.toLongLong(&numberB);
    if (numberA != numberB)
        return numberA;
    if (numberA && na != nb)
        return na < nb;
    return QString::localeAwareCompare(a, b) < 0;
}
