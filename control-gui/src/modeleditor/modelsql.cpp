#include "modelsql.h"

#include "modelqueries.h"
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
    const auto types = MonitoringModelQueries::types(database, typeIds, true);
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
        const auto modules = MonitoringModelQueries::modules(database, typeId);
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
            const auto params = MonitoringModelQueries::params(database, typeId, m.value(1).toInt());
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
        const auto indicators = MonitoringModelQueries::indicators(database, typeId);
        for (const QVariantList& i : indicators) {
            addDetail(statement("UPDATE OR INSERT INTO TB_SNMP_INDICATOR_LIST (IND_TYPE_ID, NAME, LOGIC) VALUES (",
                                {numberLiteral(i.value(0)), textLiteral(i.value(1)), textLiteral(i.value(2))},
                                ") MATCHING (IND_TYPE_ID)^"));
            const auto links = MonitoringModelQueries::links(database, i.value(0).toInt());
            for (const QVariantList& l : links)
                addDetail(statement("UPDATE OR INSERT INTO TB_SNMP_INDICATOR_PARAMS (IND_TYPE_ID, PARAM_TYPE_ID) VALUES (",
                                    {numberLiteral(l.value(0)), numberLiteral(l.value(1))},
                                    ") MATCHING (IND_TYPE_ID, PARAM_TYPE_ID)^"));
        }
    }
    return structure + br + br + detail;
}
