#include "agentstableaddressitem.h"

#include <QStringList>

namespace {
// "sip:user@host:port" into user and host; the port is not compared.
void splitSip(const QString& uri, QString& user, QString& host)
{
    QString rest = uri.mid(4);
    const int at = rest.indexOf(QLatin1Char('@'));
    user = at >= 0 ? rest.left(at) : QString();
    host = at >= 0 ? rest.mid(at + 1) : rest;
    const int colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host = host.left(colon);
}
} // namespace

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
        QString userL, hostL, userR, hostR;
        splitSip(l, userL, hostL);
        splitSip(r, userR, hostR);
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
