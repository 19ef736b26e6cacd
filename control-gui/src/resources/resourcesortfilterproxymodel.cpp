#include "resourcesortfilterproxymodel.h"

#include <QStringList>

namespace {
// The decision of the first numbered part where both sides are positive and differ, if any.
int comparePartwise(const QString& left, const QString& right, QChar separator, int parts)
{
    const QStringList l = left.split(separator);
    const QStringList r = right.split(separator);
    for (int i = 0; i < parts; ++i) {
        const int a = l.value(i).toInt();
        const int b = r.value(i).toInt();
        if (a > 0 && b > 0 && a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}
} // namespace

bool ResourceSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString l = sourceModel()->data(left, Qt::DisplayRole).toString();
    const QString r = sourceModel()->data(right, Qt::DisplayRole).toString();
    int decided = 0;
    switch (left.column()) {
    case 2:
        decided = comparePartwise(l, r, QLatin1Char('.'), 4);
        break;
    case 4:
        decided = comparePartwise(l, r, QLatin1Char(':'), 2);
        break;
    case 5:
    case 6: {
        bool okLeft = false, okRight = false;
        const qlonglong a = l.toLongLong(&okLeft);
        const qlonglong b = r.toLongLong(&okRight);
        if (okLeft && okRight)
            return a < b;
        break;
    }
    default:
        break;
    }
    if (decided != 0)
        return decided < 0;
    return QString::localeAwareCompare(l, r) < 0;
}
