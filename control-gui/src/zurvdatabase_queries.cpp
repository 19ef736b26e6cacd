/*
 * Looks up options, element data, addresses, users, channels and gateways, and returns them as
 * single values, lists, hashes or a struct. Lookups of one column go through firstValue(); the
 * others run their own query, copy what they need and then finish and delete it. Each path clears
 * errorText before running its statement and fills it when dbQuery() or dbExec() returns null.
 * Default results such as 0, -1 or an empty string can also mean that no row matched, so errorText
 * has to be checked first.
 */
#include "zurvdatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The first column of the first row of a statement without bound values. Null on failure or
// without a row; errorText tells the two apart.
QVariant firstValue(ZURVDatabase& db, const QString& sql, QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = db.dbQuery(sql);
    if (!query) {
        errorText = db.lastError.text();
        return QVariant();
    }
    // Stays an invalid QVariant when there is no row, which callers can test with isValid() or let
    // convert to 0 or an empty string.
    QVariant value;
    if (query->next())
        value = query->value(0);
    query->finish();
    delete query;
    return value;
}

} // namespace

// Builds one text per option name from either the integer or the string column, so callers needn't
// know which of the two an option uses.
QHash<QString, QString> ZURVDatabase::dbGetOptions(QString& errorText)
{
    errorText.clear();
    QHash<QString, QString> options;
    QSqlQuery* query = dbQuery(QStringLiteral("select option_name, str_value, int_value from db_options"));
    if (!query) {
        errorText = errQueryExec + lastError.text();
        return options;
    }
    while (query->next()) {
        // A row without a name would otherwise be stored under an empty key.
        if (query->value(0).isNull())
            continue;
        const QVariant intValue = query->value(2);
        // The integer wins whenever it isn't null, even if it is 0: int_value 0 with str_value
        // "abc" gives "0". The string is used when int_value is null.
        options.insert(query->value(0).toString(),
                       intValue.isNull() ? query->value(1).toString() : QString::number(intValue.toLongLong()));
    }
    query->finish();
    delete query;
    return options;
}

// Turns the first matching row into a hash from column name to text. Since the statement selects
// every column, a new column in the table shows up here without a code change.
QHash<QString, QString> ZURVDatabase::dbGetElementSettings(int hostId, QString& errorText)
{
    errorText.clear();
    QHash<QString, QString> settings;
    QSqlQuery* query = dbQuery(QStringLiteral("select * from tb_se_settings where host_id = %1").arg(hostId));
    if (!query) {
        errorText = errQueryExec + lastError.text();
        return settings;
    }
    if (query->next() && !query->value(0).isNull()) {
        const QSqlRecord record = query->record();
        // Keys are put in upper case, so lookups must use upper-case names whatever case the
        // driver reports. Null columns get no key, which lets a caller tell "not set" from an
        // empty text.
        for (int i = 0; i < record.count(); ++i) {
            if (!query->value(i).isNull())
                settings.insert(record.fieldName(i).toUpper(), query->value(i).toString());
        }
    }
    query->finish();
    delete query;
    return settings;
}

QByteArray ZURVDatabase::dbGetStmSettings(QString& errorText)
{
    const QVariant v = firstValue(*this, QStringLiteral("select settings_data from tb_stm_settings where stm_settings_id=%1").arg(1),
                                  errorText);
    return v.isNull() ? QByteArray() : v.toByteArray();
}

// Returns 0 for an unknown version as well as for a stored 0; a failed read also gives 0, but with
// errorText set.
int ZURVDatabase::dbGetUIVersionProtection(uint uiVersion, QString& errorText)
{
    return firstValue(*this,
                      QStringLiteral("select protect from tb_ui_conf_options where ui_conf_version = %1").arg(uiVersion),
                      errorText)
        .toInt();
}

int ZURVDatabase::dbGetElementTypeId(int hostId, QString& errorText)
{
    const QVariant v = firstValue(
        *this, QStringLiteral("select se_type_id from tb_sys_elements where host_id = %1").arg(hostId), errorText);
    // An invalid value means no row or a failed statement, and becomes -1 so that it can't be
    // mistaken for type 0.
    return v.isValid() ? v.toInt() : -1;
}

QString ZURVDatabase::dbGetElementTypeDesc(int hostId, QString& errorText)
{
    return firstValue(*this,
                      QStringLiteral("select et.se_type_desc from tb_sys_elements se join tb_sys_element_types et "
                                     "on et.se_type_id = se.se_type_id where se.host_id = %1")
                          .arg(hostId),
                      errorText)
        .toString();
}

QString ZURVDatabase::dbGetHostIp(int hostId, QString& errorText)
{
    return firstValue(*this, QStringLiteral("select host_ip from tb_ip_address where host_id=%1").arg(hostId), errorText)
        .toString();
}

// Returns a flat list with named addresses in descending order of name; equal names are ordered by
// address.
QStringList ZURVDatabase::dbGetHostMacsSorted(int hostId, QString& errorText)
{
    errorText.clear();
    QStringList macs;
    QSqlQuery* query = dbQuery(QStringLiteral("select host_macname, host_mac from tb_mac_address where host_id=%1 "
                                              "order by host_macname desc, host_mac asc")
                                   .arg(hostId));
    if (!query) {
        errorText = lastError.text();
        return macs;
    }
    // A named row adds its address unchanged. An unnamed row holding "A,,B" adds "A" and "B", the
    // empty part being skipped, and the parts keep their stored order.
    while (query->next()) {
        const QString mac = query->value(1).toString();
        if (!query->value(0).toString().isEmpty())
            macs << mac;
        else // an unnamed row carries a list of its own
            macs << mac.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    query->finish();
    delete query;
    return macs;
}

// Keyed by address name, so rows sharing a name, unnamed ones included, collapse to the last one
// read. Unlike dbGetHostMacsSorted(), a comma-separated list is left in one piece.
QHash<QString, QString> ZURVDatabase::dbGetHostMacs(int hostId, QString& errorText)
{
    errorText.clear();
    QHash<QString, QString> macs;
    QSqlQuery* query =
        dbQuery(QStringLiteral("select host_macname, host_mac from tb_mac_address where host_id=%1").arg(hostId));
    if (!query) {
        errorText = lastError.text();
        return macs;
    }
    while (query->next())
        macs.insert(query->value(0).toString(), query->value(1).toString());
    query->finish();
    delete query;
    return macs;
}

QString ZURVDatabase::dbGetSnmpPort(int hostId, QString& errorText)
{
    return firstValue(*this, QStringLiteral("select port from tb_snmp_comunity where se_id=%1").arg(hostId), errorText)
        .toString();
}

QString ZURVDatabase::dbGetElementDesc(int hostId, QString& errorText)
{
    return firstValue(*this, QStringLiteral("select se_desc from tb_sys_elements where host_id=%1").arg(hostId),
                      errorText)
        .toString();
}

QString ZURVDatabase::dbGetElementDesc2(int hostId, QString& errorText)
{
    return firstValue(*this, QStringLiteral("select se_desc2 from tb_sys_elements where host_id=%1").arg(hostId),
                      errorText)
        .toString();
}

int ZURVDatabase::dbGetElementTechStatus(int hostId, bool backup, QString& errorText)
{
    // arg() fills the lowest-numbered marker first, so hostId goes to %1 although %2 stands
    // earlier in the text. Host 7 with backup set reads tech_status_bak where host_id=7.
    return firstValue(*this,
                      QStringLiteral("select tech_status%2 from tb_sys_elements where host_id=%1")
                          .arg(hostId)
                          .arg(backup ? QStringLiteral("_bak") : QString()),
                      errorText)
        .toInt();
}

bool ZURVDatabase::dbGetEditorLock(int hostId, int& editorHostId, int& editorUserId, QDateTime& editStart,
                                   QString& errorText)
{
    errorText.clear();
    // The outputs are reset before the query, so after a false return they hold -1, -1 and an
    // invalid time instead of old values. False covers both "no editor row" and a failed read;
    // errorText separates them.
    editorHostId = -1;
    editorUserId = -1;
    editStart = QDateTime();
    QSqlQuery* query = dbQuery(QStringLiteral("select * from tb_se_editors where host_id=%1").arg(hostId));
    if (!query) {
        errorText = lastError.text();
        return false;
    }
    const bool found = query->next();
    if (found) {
        editorHostId = query->value(QStringLiteral("editorhost_id")).toInt();
        editorUserId = query->value(QStringLiteral("editoruser_id")).toInt();
        editStart = query->value(QStringLiteral("edit_starttime")).toDateTime();
    }
    query->finish();
    delete query;
    return found;
}

int ZURVDatabase::dbFindHostByIp(const QString& ip, int typeId, QString& errorText)
{
    errorText.clear();
    QString sql = QStringLiteral("select ip.host_id from tb_ip_address ip");
    // Type -1 means any type and leaves the join out. The type is an integer and goes into the
    // text, while the address is free text and is bound to the placeholder.
    if (typeId != -1)
        sql += QStringLiteral(" join tb_sys_elements se on se.host_id = ip.host_id and se.se_type_id = %1").arg(typeId);
    sql += QStringLiteral(" where ip.host_ip = ?");
    QSqlQuery* query = dbExec(sql, QVariantList{ip});
    if (!query) {
        errorText = lastError.text();
        return -1;
    }
    // If several hosts share the address, the first row returned is taken; the statement sets no
    // order.
    const int hostId = query->next() ? query->value(0).toInt() : -1;
    query->finish();
    delete query;
    return hostId;
}

UserLoginInfo ZURVDatabase::dbGetUser(int userId, QString& errorText)
{
    errorText.clear();
    UserLoginInfo info;
    QSqlQuery* query = dbQuery(QStringLiteral("select * from tb_users where user_id=%1").arg(userId));
    if (!query) {
        errorText = lastError.text();
        return info;
    }
    if (query->next()) {
        // Read as unsigned and then stored as int, so a column value of 4294967295 arrives as -1
        // with its bits kept. Without a matching row the struct keeps its initial state.
        info.userId = int(query->value(QStringLiteral("user_id")).toUInt());
        info.role = int(query->value(QStringLiteral("user_role")).toUInt());
        info.options = int(query->value(QStringLiteral("user_options")).toUInt());
        info.userName = query->value(QStringLiteral("user_name")).toString();
    }
    query->finish();
    delete query;
    return info;
}

int ZURVDatabase::dbGetFirstVoiceVersion(QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = dbQuery(QStringLiteral("select min(vc_version_id) from tb_voice_version"));
    if (!query) {
        errorText = lastError.text();
        return -1;
    }
    // min() returns a row even for an empty table, holding null, which toInt() turns into 0. So 0
    // means no versions and -1 a failed statement.
    const int version = query->next() ? query->value(0).toInt() : 0;
    query->finish();
    delete query;
    return version;
}

// Maps channel ids to descriptions. With devicesOnly set, it limits the rows by their section_ini
// prefix and appends the location found in that text.
QHash<int, QString> ZURVDatabase::dbGetTerminalChannels(int hostId, QString& errorText, bool devicesOnly)
{
    errorText.clear();
    QHash<int, QString> channels;
    const QString filter = devicesOnly
        ? QStringLiteral(" where (section_ini like '[VEXA.%') or (section_ini like '[AUDIO.%') ")
        : QString();
    // The filter is inserted last, because its own percent signs would otherwise be part of the
    // text that a later arg() call scans.
    QSqlQuery* query = dbQuery(
        QStringLiteral("select channel_id, channel_desc, section_ini from get_list_channels(%1) %2").arg(hostId).arg(filter));
    if (!query) {
        errorText = lastError.text();
        return channels;
    }
    // Captures up to the next whitespace, in any letter case: "Speaker" with "location=room5
    // gain=2" becomes "Speaker (room5)". Being static, the pattern is built once and reused.
    static const QRegularExpression location(QStringLiteral("Location=(\\S+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    while (query->next()) {
        QString text = query->value(1).toString();
        if (devicesOnly) {
            const QRegularExpressionMatch match = location.match(query->value(2).toString());
            if (match.hasMatch())
                text += QStringLiteral(" (%1)").arg(match.captured(1));
        }
        channels.insert(query->value(0).toInt(), text);
    }
    query->finish();
    delete query;
    return channels;
}

QHash<int, QString> ZURVDatabase::dbGetOuterGateways(int hostId, bool allGateways, QString& errorText)
{
    errorText.clear();
    QHash<int, QString> gateways;
    // Host -1 is passed as SQL null. With allGateways false, rows whose ui_access is 0 or null are
    // dropped by the where clause.
    const QString host = hostId == -1 ? QStringLiteral("null") : QString::number(uint(hostId));
    QSqlQuery* query = dbQuery(QStringLiteral("select * from get_list_outer_gw(%1) %2")
                                   .arg(host, allGateways ? QString() : QStringLiteral(" where ui_access<>0 ")));
    if (!query) {
        errorText = lastError.text();
        return gateways;
    }
    while (query->next()) {
        const auto field = [query](const char* name) { return query->value(QLatin1String(name)).toString(); };
        gateways.insert(query->value(QStringLiteral("outer_gw_id")).toInt(),
                        QStringList{field("gw_name"), field("gw_dialstring"), field("caller_id"), field("gw_code"),
                                    field("ui_access")}
                            .join(QLatin1Char('|')));
    }
    query->finish();
    delete query;
    return gateways;
}
