#include "agentstableaddressitem.h"

#include "sipuri.h"

#include <QStringList>

bool AgentsTableAddressItem::operator<(const QTableWidgetItem& other) const
{
    const QString l = data(Qt::DisplayRole).toString();
    const QString r = other.data(Qt::DisplayRole).toString();
    bool okL = false, okR = false;
    const qlonglong a = l.toLongLong(&okL);
    const qlonglong b = r.toLongLong(&okR);
    if (okL && okR)
        return a < b;
    if (l.startsWith(QLatin1String("sip:")) && r.startsWith(QLatin1String("sip:"))) {
        const QStringList sipL = splitSipUri(l);
        const QStringList sipR = splitSipUri(r);
        const QString userL = sipL.at(0), hostL = sipL.at(1), userR = sipR.at(0), hostR = sipR.at(1);
        const QStringList partsL = hostL.split(QLatin1Char('.'));
        const QStringList partsR = hostR.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i) {
            const int x = partsL.value(i).toInt();
            const int y = partsR.value(i).toInt();
            if (x > 0 && y > 0 && x != y)
                return x < y;
        }
        if (userL.isEmpty() || userR.isEmpty())
            return QString::localeAwareCompare(l, r) < 0;
        const qlonglong ua = userL.toLongLong(&okL);
        const qlonglong ub = userR.toLongLong(&okR);
        if (okL && okR)
            return ua < ub;
        return QString::localeAwareCompare(userL, userR) < 0;
    }
    return QString::localeAwareCompare(l, r) < 0;
}
