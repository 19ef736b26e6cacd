/*
 * Turns database rows into delimited text records, id-keyed hashes or single values. Each method
 * builds its SQL and passes it, directly or through records() or idNames(), to forEachRow(), which
 * runs it, feeds the rows to a callback and frees the query. The arguments placed in the SQL are
 * integers, so they need no quoting. A statement that can't be run gives the same empty or default
 * result as one without rows, so callers must look at errorText to tell the two apart.
 */
#include "zurvdatabase.h"

#include <QSqlQuery>

#include <functional>

// Field texts are joined, never substituted one after another: a value holding "%1" must stay as it is.

namespace {

// A null column becomes an empty string, so the field keeps its place in the record and later
// fields don't shift.
QString text(const QSqlQuery& q, const char* column)
{
    return q.value(QLatin1String(column)).toString();
}

// Line breaks and runs of blanks shrink to one blank and the ends are trimmed, so "Gate\n  2 "
// gives "Gate 2" and the name can't split a record over two lines.
QString simplified(const QSqlQuery& q, const char* column)
{
    return q.value(QLatin1String(column)).toString().simplified();
}

// Going through a number means a null column yields "0" rather than an empty field.
QString integer(const QSqlQuery& q, const char* column)
{
    return QString::number(q.value(QLatin1String(column)).toLongLong());
}

// Null gives "0" here too, but the value is read as unsigned: an integer column holding -1 comes
// out as 18446744073709551615.
QString unsignedInteger(const QSqlQuery& q, const char* column)
{
    return QString::number(q.value(QLatin1String(column)).toULongLong());
}

// Runs the statement and calls onRow for every row; false (with errorText set) on failure.
bool forEachRow(ZURVDatabase& db, const QString& sql, QString& errorText, const std::function<void(QSqlQuery&)>& onRow)
{
    // Cleared first so that a message left from an earlier call isn't taken for a failure of this
    // one.
    errorText.clear();
    QSqlQuery* query = db.dbQuery(sql);
    // A null query is how dbQuery() reports failure; the reason must be taken from lastError
    // before another statement runs on the same object.
    if (!query) {
        errorText = db.lastError.text();
        return false;
    }
    while (query->next())
        onRow(*query);
    // The query belongs to this function from here on, so callbacks must not keep a pointer or
    // reference to it after they return.
    query->finish();
    delete query;
    return true;
}

// One record per row, the fields joined with the separator.
QStringList records(ZURVDatabase& db, const QString& sql, QString& errorText, QChar separator,
                    const std::function<QStringList(const QSqlQuery&)>& fields)
{
    QStringList result;
    // The order in which the callback lists its fields is the record layout: {"3", "12", "Ann",
    // "100"} with '|' becomes "3|12|Ann|100".
    if (!forEachRow(db, sql, errorText, [&](QSqlQuery& q) { result << fields(q).join(separator); }))
        result.clear();
    return result;
}

// Column 0 as an id to column 1 simplified.
QHash<int, QString> idNames(ZURVDatabase& db, const QString& sql, QString& errorText)
{
    QHash<int, QString> result;
    // Columns are read by position, so the statement must select the id first and the name second.
    // When an id repeats, the later row replaces the earlier one.
    if (!forEachRow(db, sql, errorText,
                    [&](QSqlQuery& q) { result.insert(q.value(0).toInt(), q.value(1).toString().simplified()); }))
        result.clear();
    return result;
}

} // namespace

QStringList ZURVDatabase::dbGetTerminalNotebook(int hostId, QString& errorText)
{
    return records(*this, QStringLiteral("select * from get_terminal_nb(%1)").arg(hostId), errorText, '|',
                   [](const QSqlQuery& q) {
                       return QStringList{text(q, "group_id"), text(q, "rec_id"), text(q, "rec_name"),
                                          text(q, "rec_dialstring")};
                   });
}

QStringList ZURVDatabase::dbGetTerminalNotebookGroups(int hostId, QString& errorText)
{
    return records(*this, QStringLiteral("select * from get_terminal_nb_groups(%1)").arg(hostId), errorText, '|',
                   [](const QSqlQuery& q) {
                       return QStringList{text(q, "group_id"), text(q, "group_name"), text(q, "group_dialstring")};
                   });
}

// The first row decides. Without a row the theme is empty and isSystemDefault keeps the caller's
// value, so set it before the call.
QString ZURVDatabase::dbGetColorTheme(int hostId, bool& isSystemDefault, QString& errorText)
{
    QString theme;
    bool first = true;
    forEachRow(*this, QStringLiteral("select * from get_colortheme(%1)").arg(hostId), errorText, [&](QSqlQuery& q) {
        // This return leaves just the callback; forEachRow() still steps through the remaining
        // rows, which are ignored.
        if (!first)
            return;
        first = false;
        theme = text(q, "theme_name");
        isSystemDefault = q.value(QStringLiteral("is_system_default")).toInt() == 1;
    });
    return theme;
}

// Works like dbGetColorTheme(): the first row counts, 0 means no menu was read, and
// isSystemDefault is written when a row arrives and not otherwise.
int ZURVDatabase::dbGetEmergencyMenuId(int hostId, bool& isSystemDefault, QString& errorText)
{
    int menuId = 0;
    bool first = true;
    forEachRow(*this, QStringLiteral("select * from emerg_get_terminal_menu(%1)").arg(hostId), errorText,
               [&](QSqlQuery& q) {
                   if (!first)
                       return;
                   first = false;
                   menuId = q.value(QStringLiteral("menu_id")).toInt();
                   isSystemDefault = q.value(QStringLiteral("is_system_default")).toInt() == 1;
               });
    return menuId;
}

QStringList ZURVDatabase::dbGetAlarmPaths(int hostId, QString& errorText)
{
    // The blanks after the first, second and sixth separator belong to the file format.
    return records(*this, QStringLiteral("select * from get_alarmpaths(%1)").arg(hostId), errorText, '|',
                   [](const QSqlQuery& q) {
                       // Host 5, name "Main", address "hall", path 2, timeout 30, options 0,
                       // caller "77" and repeat count 1 give "5| Main| hall|2|30|0| 77|1".
                       return QStringList{text(q, "host_id"),
                                          QLatin1Char(' ') + simplified(q, "name"),
                                          QLatin1Char(' ') + text(q, "address"),
                                          text(q, "path_id"),
                                          integer(q, "confirm_timeout"),
                                          unsignedInteger(q, "options"),
                                          QLatin1Char(' ') + text(q, "custom_caller"),
                                          unsignedInteger(q, "repeat_count")};
                   });
}

QStringList ZURVDatabase::dbGetRadioStations(QString& errorText)
{
    return records(*this,
                   QStringLiteral("select channel_id, channel_desc, remoteaddress, remoteport from get_radio_stations"),
                   errorText, '|', [](const QSqlQuery& q) {
                       return QStringList{integer(q, "channel_id"), simplified(q, "channel_desc"),
                                          simplified(q, "remoteaddress"), integer(q, "remoteport")};
                   });
}

QStringList ZURVDatabase::dbGetAgents(QString& errorText)
{
    return records(*this, QStringLiteral("select * from get_agents"), errorText, '|', [](const QSqlQuery& q) {
        // Commas in the resource list become underscores, so "4,7" is written as "4_7".
        // dbGetAgentResourceLists() returns the same column with its commas kept.
        return QStringList{integer(q, "agent_id"),
                           integer(q, "group_id"),
                           simplified(q, "agent_name"),
                           text(q, "agent_dialstring"),
                           text(q, "agent_description"),
                           text(q, "agent_resourcelist").replace(QLatin1Char(','), QLatin1Char('_'))};
    });
}

QStringList ZURVDatabase::dbGetTerminalAons(int hostId, QString& errorText)
{
    return records(*this, QStringLiteral("select aon_id, aon_data from tb_terminal_aons where host_id = %1").arg(hostId),
                   errorText, '|',
                   [](const QSqlQuery& q) { return QStringList{integer(q, "aon_id"), text(q, "aon_data")}; });
}

QStringList ZURVDatabase::dbGetResources(QString& errorText)
{
    return records(*this, QStringLiteral("select * from tb_resources"), errorText, '|', [](const QSqlQuery& q) {
        return QStringList{simplified(q, "res_name"), integer(q, "res_hostid"),  text(q, "res_hostip"),
                           integer(q, "res_type"),    text(q, "res_desc"),       text(q, "res_sipname"),
                           text(q, "res_shortnum"),   integer(q, "res_id")};
    });
}

QHash<int, QString> ZURVDatabase::dbGetResourceNames(QString& errorText, const QVector<int>& resourceTypes)
{
    QString filter;
    // An empty type list means no filter, because "in ()" would not be valid SQL. Types 1 and 4
    // give "where res_type in (1,4)".
    if (!resourceTypes.isEmpty()) {
        QStringList ids;
        for (int type : resourceTypes)
            ids << QString::number(type);
        filter = QStringLiteral("where res_type in (%1)").arg(ids.join(QLatin1Char(',')));
    }
    return idNames(*this, QStringLiteral("select res_id, res_name from tb_resources %1").arg(filter), errorText);
}

QHash<int, QString> ZURVDatabase::dbGetAgentNames(QString& errorText)
{
    return idNames(*this, QStringLiteral("select agent_id, agent_name from tb_agents"), errorText);
}

QHash<int, QString> ZURVDatabase::dbGetAgentResourceLists(QString& errorText)
{
    QHash<int, QString> lists;
    if (!forEachRow(*this, QStringLiteral("select agent_id, agent_resourcelist from get_agents"), errorText,
                    [&](QSqlQuery& q) {
                        const QString list = q.value(1).toString();
                        // Agents without resources get no entry, so a missing key and an empty
                        // list mean the same to the caller.
                        if (!list.isEmpty())
                            lists.insert(q.value(0).toInt(), list);
                    }))
        lists.clear();
    return lists;
}

QStringList ZURVDatabase::dbGetOperators(QString& errorText)
{
    return records(*this, QStringLiteral("select * from tb_operators"), errorText, '|', [](const QSqlQuery& q) {
        return QStringList{integer(q, "operator_id"), simplified(q, "operator_name"), text(q, "operator_login"),
                           text(q, "operator_password"), integer(q, "operator_options")};
    });
}

// Returns the channel_id of the first row whose first column isn't null, or -1 when there is none
// or the statement fails.
int ZURVDatabase::dbGetFirstSipEndpointChannel(int hostId, QString& errorText)
{
    int channel = -1;
    forEachRow(*this, QStringLiteral("select * from get_sip_endpoints(%1)").arg(hostId), errorText, [&](QSqlQuery& q) {
        // The value -1 doubles as the "nothing found yet" mark, which is why later rows can't
        // overwrite a channel already taken.
        if (channel == -1 && !q.value(0).isNull())
            channel = q.value(QStringLiteral("channel_id")).toInt();
    });
    return channel;
}

QStringList ZURVDatabase::dbGetSipEndpoints(int hostId, QString& errorText)
{
    // The colon makes each record read like a URI: "sip", "pbx" and 5060 become "sip:pbx:5060". A
    // null port shows as 0.
    return records(*this, QStringLiteral("select * from get_sip_endpoints(%1)").arg(hostId), errorText, ':',
                   [](const QSqlQuery& q) {
                       return QStringList{text(q, "urischeme"), text(q, "host_sip_ip"), integer(q, "port")};
                   });
}

// Gives at most one "group_id:prio" record, such as "4:2"; the list is empty when the host has no
// reserve row.
QStringList ZURVDatabase::dbGetTerminalReserveInfo(int hostId, QString& errorText)
{
    return records(*this,
                   QStringLiteral("select first 1 group_id, prio from tb_terminal_reserves where host_id = %1").arg(hostId),
                   errorText, ':', [](const QSqlQuery& q) { return QStringList{integer(q, "group_id"), integer(q, "prio")}; });
}

QStringList ZURVDatabase::dbGetTerminalReserves(int hostId, QString& errorText)
{
    return records(*this, QStringLiteral("select * from get_terminal_reserves(%1)").arg(hostId), errorText, '|',
                   [](const QSqlQuery& q) {
                       return QStringList{integer(q, "prio"), integer(q, "hostid"), text(q, "address")};
                   });
}
