#pragma once

#include <QList>
#include <QVariant>

class ZURVDatabase;

// The reads that both export forms make of the chosen types, each row as its list of values.
namespace MonitoringModelQueries {
// Type, name, icon, access (0 for NULL when asked), logic, range id, min and max address: one row
// per address range of a type.
QList<QVariantList> types(ZURVDatabase* database, const QList<int>& typeIds, bool accessNullAsZero);
// Type, module type, name, signature, amount, place.
QList<QVariantList> modules(ZURVDatabase* database, int typeId);
// The twelve columns of a variable of the pair.
QList<QVariantList> params(ZURVDatabase* database, int typeId, int moduleTypeId);
// Indicator id, name, logic of the indicators built on the type's variables.
QList<QVariantList> indicators(ZURVDatabase* database, int typeId);
// Indicator id, variable id of each link of the indicator.
QList<QVariantList> links(ZURVDatabase* database, int indicatorId);
} // namespace MonitoringModelQueries
