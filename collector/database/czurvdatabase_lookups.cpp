// Device lookups, P7 autoconfiguration, gateway configurations and the event log.
#include "czurvdatabase.h"

#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Column value when the column exists and is not NULL.
bool present(const QSqlQuery* query, const char* name, QVariant* value)
{
    // indexOf gives -1 for a column the result set lacks, so that test has to come before isNull.
    // On false *value is left alone, which lets callers set a default first and overwrite it only
    // when the database really delivered something.
    const int index = query->record().indexOf(QLatin1String(name));
    if (index < 0 || query->isNull(index))
        return false;
    *value = query->value(index);
    return true;
}

// Addresses that can never be a device's own: unspecified, loopback and anything not unicast.
// This is wider than a list of the few special addresses: 0.0.0.0, the rest of 127/8 and
// multicast groups are refused here too, rather than handed to the database to create an
// element no poll or configuration push could reach.
bool isUsableDeviceAddress(const QHostAddress& address)
{
    if (address.isNull() || address.isLoopback() || address.isMulticast() || address.isBroadcast())
        return false;
    // In Qt the dual-stack Any is a separate value from the IPv4 and IPv6 wildcards, hence three
    // comparisons.
    if (address == QHostAddress(QHostAddress::Any) || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6))
        return false;
    return true;
}

} // namespace

// Returns false both when the query fails and when no row matches; only the failure is logged
// here. *hostId is written only on a match, so callers must test the return value before using it.
// Once tr_st has succeeded, each way out has to pass through tr_co or tr_ro, otherwise the
// transaction stays open.
bool CZURVDatabase::getSEByIP(int* hostId, const QString& address)
{
    if (!tr_st())
        return false;
    QVector<QVariant> binds{address};
    QSqlQuery* query = execQuery(QStringLiteral("select HOST_ID from tb_ip_address where host_ip = ?"), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get SE by IP [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    bool found = false;
    QVariant v;
    // Testing found first stops the loop before another fetch, so the first row with a non-NULL
    // HOST_ID wins.
    while (!found && query->next())
        if (present(query, "HOST_ID", &v)) {
            *hostId = v.toInt();
            found = true;
        }
    // The caller owns the query that execQuery returns. It is deleted before tr_co so that no open
    // result set outlives its transaction.
    delete query;
    tr_co();
    return found;
}

// Same contract as getSEByIP: false covers failure and no match, and *seTypeId changes only on
// true. The id is an int, so it can be formatted straight into the SQL without a bind.
bool CZURVDatabase::getSETypeByHostId(int hostId, int* seTypeId)
{
    if (!tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select SE_TYPE_ID from tb_sys_elements where host_id=%1").arg(hostId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get SE type [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    bool found = false;
    QVariant v;
    while (!found && query->next())
        if (present(query, "SE_TYPE_ID", &v)) {
            *seTypeId = v.toInt();
            found = true;
        }
    delete query;
    tr_co();
    return found;
}

// *address is both input and output: it is passed to the procedure, then replaced by the IP
// column, or left empty when that column is absent or NULL. The return value is the procedure's
// RESULT, or -3 if the transaction or query failed, no row came back, or RESULT was missing. When
// the transaction or query fails, the outputs keep their old values.
int CZURVDatabase::p7GetHardHost(uint hardwareType, uint crossId, QString* address, int* seId, int* seTypeId,
                                 QString* seTypeDesc, int* confVersion, quint64* confHash)
{
    if (!tr_st())
        return -3;
    const QString sql = QStringLiteral("select * from INT_P7_GET_HARDHOST(?, ?, ?)");
    // Only the low 8 bits of the hardware type and the low 16 bits of the cross id reach the
    // procedure: a type of 0x1234 is sent as 0x34, that is 52. The bind takes its own copy of
    // *address, so clearing the string further down does not affect the query.
    QVector<QVariant> binds{int(hardwareType & 0xFF), *address, int(crossId & 0xFFFF)};
    QSqlQuery* query = execQuery(sql, &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while INT_P7_GET_HARDHOST request [%1]: [%2]").arg(sql, m_lastError.text()));
        tr_ro();
        return -3;
    }
    address->clear();
    seTypeDesc->clear();
    *seId = -1;
    *seTypeId = -1;
    *confVersion = -1;
    *confHash = 0;
    int result = -3;
    if (query->next()) {
        QVariant v;
        if (!present(query, "RESULT", &v)) {
            doLogMsg(0, QStringLiteral("Error while INT_P7_GET_HARDHOST request : RESULT not found or not defined"));
        } else {
            result = v.toInt();
            if (present(query, "SE_TYPE_ID", &v))
                *seTypeId = v.toInt();
            if (present(query, "SE_TYPE_DESC", &v))
                *seTypeDesc = v.toString();
            if (present(query, "SE_ID", &v))
                *seId = v.toInt();
            if (present(query, "IP", &v))
                *address = v.toString();
            if (present(query, "CONF_VERSION", &v))
                *confVersion = v.toInt();
            // The hash is handled as an unsigned 64-bit pattern, so a column value of -1 would
            // become 18446744073709551615. Comparisons must use the same unsigned form.
            if (present(query, "CONF_HASH", &v))
                *confHash = v.toULongLong();
        }
    }
    delete query;
    tr_co();
    return result;
}

// *address carries the proposed address in and the one chosen by the database out. Success means
// *hostId >= 0; negative values are refusal codes. If the address is rejected or the query fails,
// *hostId and *result are not touched.
bool CZURVDatabase::autocreateSE(QHostAddress* address, int seTypeId, const QString& name, int crossId, int* hostId,
                                 QString* result)
{
    if (!m_db->isOpen())
        return false;
    if (!isUsableDeviceAddress(*address)) {
        doLogMsg(0, QStringLiteral("Error while autocreate SE [%1, %2]")
                        .arg(QStringLiteral("invalid ip address"), address->toString()));
        return false;
    }
    if (!tr_st())
        return false;
    QVector<QVariant> binds{address->toString(), seTypeId, name, crossId};
    QSqlQuery* query = execQuery(QStringLiteral("select * from ADD_SYS_ELEMENT_AUTOCONF(?, ?, ?, ?)"), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while autocreate SE [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    *hostId = -1;
    *result = QStringLiteral("FAIL");
    QString typeDesc;
    QVariant v;
    // A row without HOST_IP_OUT still sets *hostId, but the scan goes on. A single row with
    // HOST_ID -2 and a NULL address therefore ends the loop with *hostId at -2, *result still
    // "FAIL" and *address unchanged, and the -2 message below is logged.
    while (query->next()) {
        if (present(query, "HOST_ID", &v))
            *hostId = v.toInt();
        if (!present(query, "HOST_IP_OUT", &v))
            continue;
        address->setAddress(v.toString());
        if (present(query, "RESULT", &v))
            *result = v.toString();
        if (present(query, "SE_TYPE_DESC", &v))
            typeDesc = v.toString();
        break;
    }
    // -1 is also the preset, so a result with no rows is reported through this branch too.
    if (*hostId == -1)
        doLogMsg(1, QStringLiteral("New SE auto-create [unsupported hardware type=%1] - FAIL").arg(seTypeId));
    else if (*hostId == -2)
        doLogMsg(1, QStringLiteral("New SE auto-create [cannot find ip for hardware type=%1] - FAIL [add or extend ip range]")
                        .arg(seTypeId));
    else if (*hostId < 0)
        doLogMsg(1, QStringLiteral("New SE auto-create [unknown DB error=%1] - FAIL").arg(*hostId));
    else
        doLogMsg(1, QStringLiteral("New SE auto-create [se_id=%1,ip=%2,res=%3,desc=%4] - OK")
                        .arg(*hostId).arg(address->toString(), *result, typeDesc));
    delete query;
    tr_co();
    return *hostId >= 0;
}

// Returns the type id, or 0 when the database is not open, -2 when the transaction or query fails,
// and -1 when no row holds a type id. Callers have to tell these apart from real ids.
int CZURVDatabase::getSETypeByP7HardId(int hardwareType, QString* seTypeDesc)
{
    if (!m_db->isOpen())
        return 0;
    if (!tr_st())
        return -2;
    QSqlQuery* query = execQuery(QStringLiteral("select SE_TYPE_ID, SE_TYPE_DESC from INT_FIND_SE_TYPE_BY_P7_HARD_ID(%1)")
                                     .arg(hardwareType));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get SE type by HW_TYPE_ID request [%1]").arg(m_lastError.text()));
        tr_ro();
        return -2;
    }
    int result = -1;
    QVariant v;
    // The description is rewritten for each row read, so on success it belongs to the same row as
    // the returned id. With no rows *seTypeDesc keeps its old content.
    while (query->next()) {
        *seTypeDesc = present(query, "SE_TYPE_DESC", &v) ? v.toString() : QString();
        if (present(query, "SE_TYPE_ID", &v)) {
            result = v.toInt();
            break;
        }
    }
    delete query;
    tr_co();
    return result;
}

int CZURVDatabase::getSEByHwId(int crossId, int seTypeId, QString* hostIp)
{
    // Short-circuit evaluation keeps tr_st from being called on a closed database.
    if (!m_db->isOpen() || !tr_st())
        return -2;
    QSqlQuery* query = execQuery(QStringLiteral("select HOST_ID, HOST_IP from GET_LIST_GW_CONFIGS(%1) where SE_TYPE_ID=%2")
                                     .arg(crossId).arg(seTypeId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get SE by HW_ID request [%1]").arg(m_lastError.text()));
        tr_ro();
        return -2;
    }
    int result = -1;
    QVariant v;
    // Prefers the first host that has an address, but falls back to one without. Rows (5, NULL)
    // and (7, address) give 7; (5, NULL) alone gives 5 with *hostIp untouched, so a non-negative
    // result does not guarantee an address.
    while (query->next()) {
        if (!present(query, "HOST_ID", &v))
            continue;
        result = v.toInt();
        if (present(query, "HOST_IP", &v)) {
            *hostIp = v.toString();
            break;
        }
    }
    delete query;
    tr_co();
    return result;
}

// True means a version was found, not that a hash was: with a NULL CONF_HASH, *confHash keeps the
// caller's value. Initialise it before the call, as saveGWConfig does.
bool CZURVDatabase::GetConfVersionBySE(int hostId, int* confVersion, quint64* confHash)
{
    if (!m_db->isOpen() || !tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select CONF_VERSION, HASH(CONF_CFG) as CONF_HASH from tb_gw_configs where HOST_ID=%1")
                                     .arg(hostId));
    if (!query) {
        // Both texts go into one arg call, which substitutes in a single pass, so a percent
        // sequence inside the error text is not mistaken for a placeholder.
        doLogMsg(0, QStringLiteral("Error while check autoconfig [se_id=%2,err=%1]").arg(m_lastError.text(), QString::number(hostId)));
        tr_ro();
        return false;
    }
    *confVersion = -1;
    QVariant v;
    while (query->next()) {
        if (!present(query, "CONF_VERSION", &v))
            continue;
        *confVersion = int(v.toUInt());
        if (present(query, "CONF_HASH", &v)) {
            *confHash = v.toULongLong();
            break;
        }
    }
    delete query;
    tr_co();
    return *confVersion != -1;
}

bool CZURVDatabase::getConfData(int hostId, int* confVersion, quint64* confHash, QByteArray* confCfg)
{
    if (!m_db->isOpen() || !tr_st())
        return false;
    QSqlQuery* query = execQuery(
        QStringLiteral("select CONF_CFG, CONF_VERSION, HASH(CONF_CFG) as CONF_HASH from tb_gw_configs where HOST_ID=%1")
            .arg(hostId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get conf data [se_id=%2,err=%1]").arg(m_lastError.text(), QString::number(hostId)));
        tr_ro();
        return false;
    }
    *confVersion = -1;
    confCfg->clear();
    QVariant v;
    // Stops at the first row with both version and hash. A row lacking the hash is passed over,
    // though its version stays in *confVersion unless a later row replaces it.
    while (query->next()) {
        if (!present(query, "CONF_VERSION", &v))
            continue;
        *confVersion = v.toInt();
        if (!present(query, "CONF_HASH", &v))
            continue;
        *confHash = v.toULongLong();
        if (present(query, "CONF_CFG", &v))
            *confCfg = v.toByteArray();
        break;
    }
    delete query;
    tr_co();
    return *confVersion >= 0;
}

// Stores the configuration in one transaction, then reads the hash back in a second through
// GetConfVersionBySE. The returned version comes from the procedure, the hash from the stored row.
bool CZURVDatabase::saveGWConfig(const QByteArray& confCfg, uint hostId, int userId, int* confVersion,
                                 quint64* confHash)
{
    if (!m_db->isOpen()) {
        doLogMsg(0, QStringLiteral("Error while saveGWConfig [DB is unaccessible]"));
        return false;
    }
    if (!tr_st())
        return false;
    QVector<QVariant> binds{hostId, confCfg, uint(userId)};
    QSqlQuery* query = execQuery(QStringLiteral("execute procedure save_gw_configs(?, NULL, ?, ?)"), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("save_gw_configs FAIL - ") + m_lastError.text());
        tr_ro();
        return false;
    }
    bool versionRead = false;
    QVariant v;
    if (!query->next())
        doLogMsg(0, QStringLiteral("Error while saveGWConfig [procedure do not return some values]"));
    else if (!present(query, "CONF_VERSION", &v))
        doLogMsg(0, QStringLiteral("Error while saveGWConfig [procedure do not return CONF_VERSION value]"));
    else {
        *confVersion = v.toInt();
        versionRead = true;
    }
    delete query;
    // Ends this transaction before GetConfVersionBySE starts its own. From here on the save is
    // committed, so a false return means that version or hash could not be obtained, not that the
    // save was rolled back.
    tr_co();
    int storedVersion = -1;
    quint64 hash = 0;
    if (versionRead && GetConfVersionBySE(int(hostId), &storedVersion, &hash)) {
        *confHash = hash;
        // Runs only after the hash was read. Its failure is logged but does not change the result
        // of the save.
        cleanupGWConfigs(hostId);
        return true;
    }
    doLogMsg(0, QStringLiteral("Error while saveGWConfig [procedure GetConfVersionBySE FAILED - HASH not received]"));
    return false;
}

void CZURVDatabase::cleanupGWConfigs(uint hostId)
{
    if (!tr_st())
        return;
    const QString sql = QStringLiteral("execute procedure srv_conf_gw_limit(?)");
    QVector<QVariant> binds{hostId};
    if (!execStatement(sql, &binds)) {
        doLogMsg(0, QStringLiteral("Error cleanupGWConfigs <%2> [%1]").arg(m_lastError.text(), sql));
        tr_ro();
        return;
    }
    tr_co();
}

void CZURVDatabase::logEvent(const QString& text, uint kind)
{
    if (m_hostId <= 0)
        return;
    // Inside a transaction opened by a caller, the event joins it and is committed or rolled back
    // with the caller's work. Ending it here would cut that work short, so tr_co and tr_ro are
    // used only when this method opened the transaction itself.
    const bool own = !m_inTransaction;
    if (own && !tr_st())
        return;
    QVector<QVariant> binds{m_hostId, kind, text};
    const bool ok = execStatement(QStringLiteral("execute procedure int_logmsg(?,NULL,?,?)"), &binds);
    if (!ok)
        doLogMsg(0, QStringLiteral("Error in logmsg [%1]").arg(m_lastError.text()));
    if (own) {
        if (ok)
            tr_co();
        else
            tr_ro();
    }
}
