#include "modelqueries.h"

#include "queryrows.h"
#include "zurvdatabase.h"

#include <QStringList>

namespace MonitoringModelQueries {

QList<QVariantList> types(ZURVDatabase* database, const QList<int>& typeIds, bool accessNullAsZero)
{
    if (typeIds.isEmpty())
        return {};
    QStringList ids;
    for (int id : typeIds)
        ids << QString::number(id);
    const QString access = accessNullAsZero ? QStringLiteral("coalesce(v1.se_type_access,0) as se_type_access")
                                            : QStringLiteral("v1.se_type_access");
    return takeQueryRows(database->dbQuery(
        QStringLiteral("select v1.se_type_id,v1.se_type_desc,v1.se_type_icon,%1, v2.logic_text,v3.range_id,v3.min_ip,"
                       "v3.max_ip from tb_sys_element_types v1 left join tb_snmp_logic v2 on v1.se_type_id = "
                       "v2.se_type_id left join tb_se_type_ip_range v3 on v1.se_type_id = v3.se_type_id where "
                       "v1.se_type_id in (%2)")
            .arg(access, ids.join(QLatin1Char(',')))));
}

QList<QVariantList> modules(ZURVDatabase* database, int typeId)
{
    return takeQueryRows(database->dbQuery(
        QStringLiteral("select v2.se_type_id,v1.re_type_id,v1.re_type_desc,v1.signature,v2.amount,v2.place from "
                       "tb_removable_element_types v1 inner join tb_sys_element_complect v2 on "
                       "v1.re_type_id = v2.re_type_id where v2.se_type_id = %1")
            .arg(typeId)));
}

QList<QVariantList> params(ZURVDatabase* database, int typeId, int moduleTypeId)
{
    return takeQueryRows(database->dbQuery(
        QStringLiteral("select param_type_id,oid,se_type_id,re_type_id,oid_by_place, scan_step,is_trap_oid,method,"
                       "timeout,retry_count,description,method_param from tb_snmp_params where se_type_id = %1 and "
                       "re_type_id = %2")
            .arg(typeId)
            .arg(moduleTypeId)));
}

QList<QVariantList> indicators(ZURVDatabase* database, int typeId)
{
    return takeQueryRows(database->dbQuery(
        QStringLiteral("select distinct v1.ind_type_id,v1.name,v1.logic from tb_snmp_indicator_list v1 inner join "
                       "tb_snmp_indicator_params v2 on v1.ind_type_id=v2.ind_type_id inner join tb_snmp_params v3 on "
                       "v2.param_type_id=v3.param_type_id where v3.se_type_id = %1")
            .arg(typeId)));
}

QList<QVariantList> links(ZURVDatabase* database, int indicatorId)
{
    return takeQueryRows(database->dbQuery(
        QStringLiteral("select ind_type_id,param_type_id from tb_snmp_indicator_params where ind_type_id = %1")
            .arg(indicatorId)));
}

} // namespace MonitoringModelQueries
