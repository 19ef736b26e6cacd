#include "modelimport.h"

#include "zurvdatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// An absent field binds NULL; a present one its text, also when empty.
QVariant textValue(const QString& text) { return text.isNull() ? QVariant(QVariant::String) : QVariant(text); }
// A numeric parameter takes the text's integer value (0 for an empty text or no number).
QVariant intValue(const QString& text) { return text.isNull() ? QVariant(QVariant::Int) : QVariant(text.toInt()); }

// Runs one loading procedure; on success the named output column, else an invalid value.
bool call(ZURVDatabase* database, const QString& sql, const QVariantList& values, const QString& column,
          QVariant* result)
{
    QSqlQuery* q = database->dbExec(sql, values);
    if (!q)
        return false;
    const bool row = q->next();
    if (row && result)
        *result = q->record().value(column);
    q->finish();
    delete q;
    return row;
}
} // namespace

int MonitoringModelImport::load(ZURVDatabase* database, QList<SSysElementTypeData>& types, const QList<int>& actions)
{
    int failures = 0;
    for (int i = 0; i < types.size(); ++i) {
        SSysElementTypeData& type = types[i];
        const int action = actions.value(i, CreateFree);
        const bool create = action == CreateFree || action == CreateTaken;
        if (create) {
            QVariant id;
            const QVariant icon = type.SE_TYPE_ICON.isNull() ? QVariant(QVariant::ByteArray)
                                                             : QVariant(QByteArray::fromHex(type.SE_TYPE_ICON.toLatin1()));
            if (call(database, QStringLiteral("execute procedure ME_LOAD_SYS_ELEMENT_TYPES(?,?,?,?,?,?)"),
                     {textValue(type.SE_TYPE_DESC), icon, intValue(type.SE_TYPE_ACCESS), textValue(type.LOGIC_TEXT),
                      textValue(type.MIN_IP), textValue(type.MAX_IP)},
                     QStringLiteral("se_type_id"), &id))
                type.SE_TYPE_ID = id.toString();
            else
                ++failures;
        }
        // Each link is replaced at most once, by the new id of the variable its document id named.
        QList<QList<bool>> replaced;
        for (const SIndicatorData& indicator : type.indicators)
            replaced << QVector<bool>(indicator.params.size(), false).toList();
        for (SRemElementTypeData& module : type.modules) {
            module.SE_TYPE_ID = type.SE_TYPE_ID;
            QVariant moduleId;
            if (call(database, QStringLiteral("execute procedure ME_LOAD_REMOVABLE_ELEMENT_TYPES(?,?,?,?,?,?)"),
                     {intValue(module.SE_TYPE_ID), intValue(module.RE_TYPE_ID), textValue(module.RE_TYPE_DESC),
                      textValue(module.SIGNATURE), intValue(module.AMOUNT), intValue(module.PLACE)},
                     QStringLiteral("re_type_id"), &moduleId))
                module.RE_TYPE_ID = moduleId.toString();
            else
                ++failures;
            for (SSnmpParamData& p : module.params) {
                p.SE_TYPE_ID = type.SE_TYPE_ID;
                p.RE_TYPE_ID = module.RE_TYPE_ID;
                QVariant newId;
                if (!call(database, QStringLiteral("execute procedure ME_LOAD_SNMP_PARAMS(?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {intValue(p.PARAM_TYPE_ID), textValue(p.OID), intValue(p.SE_TYPE_ID), intValue(p.RE_TYPE_ID),
                           intValue(p.OID_BY_PLACE), intValue(p.SCAN_STEP), intValue(p.IS_TRAP_OID),
                           textValue(p.METHOD), intValue(p.TIMEOUT), intValue(p.RETRY_COUNT), textValue(p.DESCRIPTION),
                           textValue(p.METHOD_PARAM)},
                          QStringLiteral("param_type_id"), &newId)) {
                    ++failures;
                    continue;
                }
                const QString old = p.PARAM_TYPE_ID;
                const QString now = newId.isNull() ? QString(QLatin1String("")) : newId.toString();
                for (int n = 0; n < type.indicators.size(); ++n)
                    for (int l = 0; l < type.indicators[n].params.size(); ++l)
                        if (!replaced[n][l] && type.indicators[n].params[l].PARAM_TYPE_ID == old) {
                            type.indicators[n].params[l].PARAM_TYPE_ID = now;
                            replaced[n][l] = true;
                        }
                p.PARAM_TYPE_ID = now;
            }
            for (SIndicatorData& indicator : type.indicators) {
                indicator.PARAM_LIST = QLatin1String("");
                for (const SIndicatorParamData& link : indicator.params)
                    indicator.PARAM_LIST += link.PARAM_TYPE_ID + QLatin1Char(',');
            }
        }
        if (!create)
            continue;
        for (const SIndicatorData& indicator : type.indicators)
            if (!call(database, QStringLiteral("execute procedure ME_SNMP_INDICATOR_ADD(?,?,?)"),
                      {textValue(indicator.NAME), textValue(indicator.LOGIC), textValue(indicator.PARAM_LIST)},
                      QStringLiteral("ind_type_id"), nullptr))
                ++failures;
    }
    return failures;
}
