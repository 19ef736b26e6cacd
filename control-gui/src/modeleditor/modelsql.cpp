#include "modelsql.h"

#include "queryrows.h"
#include "zurvdatabase.h"

namespace {
// One binary literal holds at most 65,535 bytes; chunks stay well below.
const int kBlobChunk = 60000;

QString statement(const char* head, const QStringList& values, const char* tail)
{
    return QString::fromLatin1(head) + values.join(QLatin1Char(',')) + QString::fromLatin1(tail);
}
} // namespace

QString MonitoringModelSql::textLiteral(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString MonitoringModelSql::numberLiteral(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("NULL") : value.toString();
}

QString MonitoringModelSql::blobLiteral(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    if (value.isNull())
        return QStringLiteral("NULL");
    if (bytes.isEmpty())
        return QStringLiteral("''");
    QStringList chunks;
    for (int i = 0; i < bytes.size(); i += kBlobChunk)
        chunks << QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.mid(i, kBlobChunk).toHex()));
    if (chunks.size() == 1)
        return chunks.first();
    chunks.first() = QStringLiteral("cast(%1 as blob sub_type 0)").arg(chunks.first());
    return chunks.join(QStringLiteral(" || "));
}

QString MonitoringModelSql::write(ZURVDatabase* database, const QList<int>& typeIds, MonitoringModelXml::Content content)
{
    const QString br(QLatin1Char('\r'));
    QString structure;
    QString detail;
    QStringList ids;
    for (int id : typeIds)
        ids << QString::number(id);
    const QList<QVariantList> types =
        ids.isEmpty() ? QList<QVariantList>()
                      : takeQueryRows(database->dbQuery(
                            QStringLiteral("select v1.se_type_id,v1.se_type_desc,v1.se_type_icon,coalesce(v1.se_type_access,"
                                           "0) as se_type_access, v2.logic_text,v3.range_id,v3.min_ip,v3.max_ip from "
                                           "tb_sys_element_types v1 left join tb_snmp_logic v2 on v1.se_type_id = "
                                           "v2.se_type_id left join tb_se_type_ip_range v3 on v1.se_type_id = "
                                           "v3.se_type_id where v1.se_type_id in (%1)")
                                .arg(ids.join(QLatin1Char(',')))));
    auto addDetail = [&detail, &br](const QString& line) { detail += line + br + br; };
    for (const QVariantList& t : types) {
        const int typeId = t.value(0).toInt();
        if (content.logic)
            addDetail(statement("UPDATE OR INSERT INTO TB_SNMP_LOGIC (SE_TYPE_ID, LOGIC_TEXT) VALUES (",
                                {numberLiteral(t.value(0)), textLiteral(t.value(4))}, ") MATCHING (SE_TYPE_ID)^"));
        structure += statement("UPDATE OR INSERT INTO TB_SYS_ELEMENT_TYPES (SE_TYPE_ID,SE_TYPE_DESC,SE_TYPE_ICON,"
                               "SE_TYPE_ACCESS) VALUES (",
                               {numberLiteral(t.value(0)), textLiteral(t.value(1)), blobLiteral(t.value(2)),
                                numberLiteral(t.value(3))},
                               ") MATCHING (SE_TYPE_ID)^") +
                     br;
        QString moduleLines;
        QString complectLines;
        const auto modules = takeQueryRows(database->dbQuery(
            QStringLiteral("select v2.se_type_id,v1.re_type_id,v1.re_type_desc,v1.signature,v2.amount,v2.place from "
                           "tb_removable_element_types v1 inner join tb_sys_element_complect v2 on "
                           "v1.re_type_id = v2.re_type_id where v2.se_type_id = %1")
                .arg(typeId)));
        for (const QVariantList& m : modules) {
            moduleLines += statement("UPDATE OR INSERT INTO TB_REMOVABLE_ELEMENT_TYPES (RE_TYPE_ID,RE_TYPE_DESC,SIGNATURE) "
                                     "VALUES (",
                                     {numberLiteral(m.value(1)), textLiteral(m.value(2)), textLiteral(m.value(3))},
                                     ") MATCHING (RE_TYPE_ID)^") +
                           br;
            complectLines += statement("UPDATE OR INSERT INTO TB_SYS_ELEMENT_COMPLECT (SE_TYPE_ID, RE_TYPE_ID, AMOUNT, "
                                       "PLACE) VALUES (",
                                       {numberLiteral(m.value(0)), numberLiteral(m.value(1)), numberLiteral(m.value(4)),
                                        numberLiteral(m.value(5))},
                                       ") MATCHING (SE_TYPE_ID, RE_TYPE_ID)^") +
                             br;
            if (!content.params)
                continue;
            const auto params = takeQueryRows(database->dbQuery(
                QStringLiteral("select param_type_id,oid,se_type_id,re_type_id,oid_by_place, scan_step,is_trap_oid,"
                               "method,timeout,retry_count,description,method_param from tb_snmp_params where "
                               "se_type_id = %1 and re_type_id = %2")
                    .arg(typeId)
                    .arg(m.value(1).toInt())));
            for (const QVariantList& p : params)
                addDetail(statement(
                    "UPDATE OR INSERT INTO TB_SNMP_PARAMS (PARAM_TYPE_ID, OID, SE_TYPE_ID, RE_TYPE_ID, OID_BY_PLACE, "
                    "SCAN_STEP, IS_TRAP_OID, METHOD, TIMEOUT, RETRY_COUNT, DESCRIPTION, METHOD_PARAM) VALUES (",
                    {numberLiteral(p.value(0)), textLiteral(p.value(1)), numberLiteral(p.value(2)),
                     numberLiteral(p.value(3)), numberLiteral(p.value(4)), numberLiteral(p.value(5)),
                     numberLiteral(p.value(6)), textLiteral(p.value(7)), numberLiteral(p.value(8)),
                     numberLiteral(p.value(9)), textLiteral(p.value(10)), textLiteral(p.value(11))},
                    ") MATCHING (PARAM_TYPE_ID)^"));
        }
        structure += moduleLines + complectLines + br + br + br;
        if (!content.indicators)
            continue;
        const auto indicators = takeQueryRows(database->dbQuery(
            QStringLiteral("select distinct v1.ind_type_id,v1.name,v1.logic from tb_snmp_indicator_list v1 inner join "
                           "tb_snmp_indicator_params v2 on v1.ind_type_id=v2.ind_type_id inner join tb_snmp_params v3 "
                           "on v2.param_type_id=v3.param_type_id where v3.se_type_id = %1")
                .arg(typeId)));
        for (const QVariantList& i : indicators) {
            addDetail(statement("UPDATE OR INSERT INTO TB_SNMP_INDICATOR_LIST (IND_TYPE_ID, NAME, LOGIC) VALUES (",
                                {numberLiteral(i.value(0)), textLiteral(i.value(1)), textLiteral(i.value(2))},
                                ") MATCHING (IND_TYPE_ID)^"));
            const auto links = takeQueryRows(database->dbQuery(
                QStringLiteral("select ind_type_id,param_type_id from tb_snmp_indicator_params where ind_type_id = %1")
                    .arg(i.value(0).toInt())));
            for (const QVariantList& l : links)
                addDetail(statement("UPDATE OR INSERT INTO TB_SNMP_INDICATOR_PARAMS (IND_TYPE_ID, PARAM_TYPE_ID) VALUES (",
                                    {numberLiteral(l.value(0)), numberLiteral(l.value(1))},
                                    ") MATCHING (IND_TYPE_ID, PARAM_TYPE_ID)^"));
        }
    }
    return structure + br + br + detail;
}
