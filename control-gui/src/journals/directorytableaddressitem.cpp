#include "directorytableaddressitem.h"

#include <QStringList>

bool DirectoryTableAddressItem::operator<(const QTableWidgetItem& other) const
{
    const QString a = text();
    const QString b = other.text();
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int x = pa.value(i).toInt();
        const int y = pb.value(i).toInt();
        // A part that is 0 (or no number) on either side does not decide.
        if (x > 0 && y > 0 && x != y)
            return x < y;
    }
    return QString::localeAwareCompare(a, b) < 0;
}
