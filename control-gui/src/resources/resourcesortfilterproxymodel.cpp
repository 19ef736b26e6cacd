#include "resourcesortfilterproxymodel.h"

#include "addressorder.h"

bool ResourceSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString l = sourceModel()->data(left, Qt::DisplayRole).toString();
    const QString r = sourceModel()->data(right, Qt::DisplayRole).toString();
    // Orders that sorting can rely on (strict weak orderings): numbered parts with zeros counted,
    // whole numbers before other texts.
    switch (left.column()) {
    case 2:
        return lessByNumberedSections(l, r, QLatin1Char('.'), 4);
    case 4:
        return lessByNumberedSections(l, r, QLatin1Char(':'), 2);
    case 5:
    case 6:
        return lessNumbersFirst(l, r);
    default:
        return QString::localeAwareCompare(l, r) < 0;
    }
}
