#include "addressorder.h"

#include <QStringList>

bool lessByDottedAddress(const QString& a, const QString& b)
{
    const QStringList sa = a.split(QLatin1Char('.'));
    const QStringList sb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const uint na = i < sa.size() ? sa.at(i).toUInt() : 0;
        const uint nb = i < sb.size() ? sb.at(i).toUInt() : 0;
        if (na != nb)
            return na < nb;
    }
    return QString::localeAwareCompare(a, b) < 0;
}
