#pragma once

#include <QSortFilterProxyModel>

// Sorts the resource table: addresses by their octets, hardware descriptions by their numbered
// parts, numeric SIP names and short numbers as numbers, everything else by locale.
class ResourceSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
