/*
 * Loads terminal configuration, statistics, alarms, emergency menus, gateway resources and caller
 * data, mostly through table functions in the database. Most reads hand a fresh query to
 * readRows(), which reports failure, feeds the rows to a lambda and deletes the query. The
 * configuration and statistics reads handle their query themselves, since they add the method name
 * to errors or need extra steps. For emergency menus, dbGetEmergencyMenuContents() collects the
 * button ids by which dbGetEmergencyButtons() then picks its records.
 */
#include "zurvdatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The Base64 alphabet has no '|' and no line break here, so free text can't disturb the record it
// is joined into. "Hi" becomes "SGk=", and a null column gives an empty field.
QString base64Field(const QVariant& column)
{
    return QString::fromLatin1(column.toString().toUtf8().toBase64());
}

// Every value goes into its own field once: no value can be read as a placeholder of another.
QString joinFields(const QStringList& fields)
{
    return fields.join(QLatin1Char('|'));
}

// Keeps the first occurrence of each value and the order, so {3, 5, 3} becomes {3, 5}. Each value
// is compared with those already kept, which suits short lists.
template <typename T>
void removeRepeats(QVector<T>& values)
{
    QVector<T> kept;
    for (const T& value : values)
        if (!kept.contains(value))
            kept.append(value);
    values = kept;
}

// Hands every row of a read to the reader; false, with the driver's text, when the read failed.
template <typename Reader>
bool readRows(const ZURVDatabase& db, QSqlQuery* query, QString& errorText, Reader&& reader)
{
    errorText.clear();
    // The caller's dbQuery() or dbExec() has already run as an argument or just before, so
    // lastError still describes it as long as no other statement comes between.
    if (!query) {
        errorText = db.lastError.text();
        return false;
    }
    while (query->next())
        reader(*query);
    // Takes over the query: callers must neither delete it nor use it after this call.
    query->finish();
    delete query;
    return true;
}

} // namespace

// A returned configuration can come together with a non-empty errorText, so callers shouldn't
// treat every message as a failed load. No row gives an empty result and no message.
QByteArray ZURVDatabase::dbGetTerminalSystemConfig(int hostId, uint version, int& systemConfVersion,
                                                   QString& errorText)
{
    errorText.clear();
    systemConfVersion = 0;
    const QString name = QStringLiteral("dbGetTerminalSystemConfig. ");
    QSqlQuery* query = dbExec(
        QStringLiteral("select terminal_conf_cfg, system_conf_version, result from load_terminal_conf(?,?,?)"),
        QVariantList{hostId, version, 0});
    if (!query) {
        errorText = name + errQueryExec + lastError.text();
        return QByteArray();
    }
    QByteArray config;
    if (query->next()) {
        const QString result = query->value(QStringLiteral("result")).toString();
        // Three outcomes follow: "SUCCESS" returns the data silently, "ERROR: x" returns the data
        // with that text as a warning, and any other result returns no data and an internal error.
        const bool warning = result.startsWith(QLatin1String("ERROR:"));
        if (result != QLatin1String("SUCCESS") && !warning) {
            errorText = name + errInternal + result;
        } else {
            config = query->value(QStringLiteral("terminal_conf_cfg")).toByteArray();
            systemConfVersion = query->value(QStringLiteral("system_conf_version")).toInt();
            if (warning)
                errorText = result;
        }
    }
    query->finish();
    delete query;
    return config;
}

// Supplies the SQL and, through values, what to bind, in the order of the four placeholders. The
// pointer must not be null, and its previous content is replaced.
QString ZURVDatabase::statsSummariesQuery(const QDateTime& startTime, const QDateTime& endTime,
                                         const QVector<int>& kinds, const QVector<int>& hostIds, QVariantList* values)
{
    // A list is bound as one comma-separated text, since a placeholder takes a single value: kinds
    // {1, 4} are passed as "1,4".
    const auto joined = [](const QVector<int>& numbers) {
        QStringList texts;
        for (int n : numbers)
            texts << QString::number(n);
        return texts.join(QLatin1Char(','));
    };
    *values = QVariantList{startTime, endTime, joined(kinds), joined(hostIds)};
    return QStringLiteral("select flags, channel_id, channel_desc, total_count, total_dur "
                          "from stats_getsummaries_bykind(?,?,?,?)");
}

// Expects each row in the column order selected by statsSummariesQuery(); change the two together.
// Needs no database, just the row values.
QVector<StatsSummary> ZURVDatabase::statsSummaries(const QVector<QVector<QVariant>>& rows)
{
    QVector<StatsSummary> summaries;
    summaries.reserve(rows.size());
    for (const QVector<QVariant>& row : rows) {
        StatsSummary s;
        // QVector::value() returns an invalid QVariant past the end, so a short row yields zeros
        // and empty text instead of an out-of-range access.
        s.flags = row.value(0).toInt();
        // Kept apart from channelId because a null channel also converts to 0.
        s.hasChannel = !row.value(1).isNull();
        s.channelId = row.value(1).toInt();
        s.channelDesc = row.value(2).toString();
        s.totalCount = row.value(3).toLongLong();
        s.totalDuration = row.value(4).toLongLong();
        summaries.append(s);
    }
    return summaries;
}

QVector<StatsSummary> ZURVDatabase::dbStatsGetSummaries(const QDateTime& startTime, const QDateTime& endTime,
                                                      const QVector<int>& kinds, const QVector<int>& hostIds,
                                                      QString& errorText)
{
    errorText.clear();
    QVariantList values;
    const QString sql = statsSummariesQuery(startTime, endTime, kinds, hostIds, &values);
    QSqlQuery* query = dbExec(sql, values);
    if (!query) {
        errorText = QStringLiteral("dbStatsGetSummaries. ") + errQueryExec + lastError.text();
        return {};
    }
    QVector<QVector<QVariant>> rows;
    // Rows are copied into plain vectors so that the query can be released before they are
    // converted.
    while (query->next())
        rows.append({query->value(0), query->value(1), query->value(2), query->value(3), query->value(4)});
    query->finish();
    delete query;
    return statsSummaries(rows);
}

QVector<int> ZURVDatabase::dbGetAlarmIds(QString& errorText)
{
    QVector<int> ids;
    readRows(*this, dbQuery(QStringLiteral("select out_alarm_id from get_alarms(null)")), errorText,
             [&](const QSqlQuery& q) { ids.append(q.value(0).toInt()); });
    return ids;
}

QStringList ZURVDatabase::dbGetAlarms(int alarmId, QString& errorText)
{
    QStringList records;
    // An id below 1 is bound as a null integer, the same argument dbGetAlarmIds() uses to read its
    // ids; other ids are passed as they are.
    QSqlQuery* query = dbExec(QStringLiteral("select * from get_alarms(?)"),
                              QVariantList{alarmId < 1 ? QVariant(QVariant::Int) : QVariant(alarmId)});
    readRows(*this, query, errorText, [&](const QSqlQuery& q) {
        const QSqlRecord row = q.record();
        records << joinFields({row.value(QStringLiteral("out_alarm_id")).toString(),
                               row.value(QStringLiteral("name")).toString().simplified(),
                               QString::number(row.value(QStringLiteral("signaldur")).toInt()),
                               QString::number(row.value(QStringLiteral("signal_fileid")).toInt()),
                               row.value(QStringLiteral("button_color")).toString(),
                               QString::number(row.value(QStringLiteral("voice_fileid")).toInt()),
                               QString::number(row.value(QStringLiteral("voice_selfplay")).toInt())});
    });
    return records;
}

// Returns one record per scenario and gathers the button ids of all scenarios in buttonIds, which
// is emptied first and so stays empty after a failed read.
QStringList ZURVDatabase::dbGetEmergencyMenuContents(int hostId, QVector<int>& buttonIds, QString& errorText)
{
    buttonIds.clear();
    QStringList records;
    QSqlQuery* query = dbQuery(QStringLiteral("select * from emerg_get_menu_contents(%1)").arg(hostId));
    readRows(*this, query, errorText, [&](const QSqlQuery& q) {
        const QSqlRecord row = q.record();
        const QVariant buttons = row.value(QStringLiteral("scenario_buttons"));
        records << joinFields({QString::number(row.value(QStringLiteral("scenario_id")).toInt()),
                               base64Field(row.value(QStringLiteral("scenario_name"))),
                               base64Field(row.value(QStringLiteral("scenario_text"))), base64Field(buttons)});
        // The record has already been added; a scenario without buttons just contributes no ids.
        if (buttons.isNull())
            return;
        for (const QString& part : buttons.toString().split(QLatin1Char(',')))
            buttonIds.append(part.toInt());
    });
    // Parts that aren't numbers, such as an empty one, convert to 0 and are dropped here. Buttons
    // "3,5,,3" first give 3, 5, 0, 3 and end as 3, 5.
    buttonIds.removeAll(0);
    removeRepeats(buttonIds);
    return records;
}

// Reads the whole button table and filters it here, so records follow the table's row order, not
// that of buttonIds. Ids without a row are passed over silently.
QStringList ZURVDatabase::dbGetEmergencyButtons(const QVector<int>& buttonIds, QString& errorText)
{
    QStringList records;
    readRows(*this, dbQuery(QStringLiteral("select * from tb_emerg_buttons")), errorText, [&](const QSqlQuery& q) {
        const QSqlRecord row = q.record();
        const int id = row.value(QStringLiteral("btn_id")).toInt();
        if (buttonIds.contains(id))
            records << joinFields({QString::number(id), base64Field(row.value(QStringLiteral("btn_name"))),
                                   base64Field(row.value(QStringLiteral("btn_address")))});
    });
    return records;
}

QList<GatewayResource> ZURVDatabase::dbGetGatewayResources(int hostId, QString& errorText)
{
    QList<GatewayResource> resources;
    // The line number and channel are selected along with the sort but not stored; the list order
    // is what remains of them.
    QSqlQuery* query = dbQuery(QStringLiteral("select li_type, resource_desc, li_number, li_channel from "
                                              "get_gw_resources(%1) order by li_type, li_number, li_channel, "
                                              "resource_desc")
                                   .arg(hostId));
    readRows(*this, query, errorText, [&](const QSqlQuery& q) {
        resources.append(GatewayResource{qint16(q.value(0).toInt()), q.value(1).toString()});
    });
    return resources;
}

// QMap iterates by ascending aon_id, so the statement needs no order. If an id came twice, the
// later row would replace the earlier.
QMap<int, AonRecord> ZURVDatabase::dbGetTerminalAonMap(int hostId, QString& errorText)
{
    QMap<int, AonRecord> records;
    QSqlQuery* query = dbQuery(
        QStringLiteral("select aon_id, aon_name, aon_data from tb_terminal_aons where host_id = %1").arg(hostId));
    readRows(*this, query, errorText, [&](const QSqlQuery& q) {
        const int id = q.value(0).toInt();
        records.insert(id, AonRecord{id, q.value(1).toString(), q.value(2).toString()});
    });
    return records;
}

QStringList ZURVDatabase::dbGetOuterGatewayTerminals(int gwId, QString& errorText)
{
    QStringList names;
    QSqlQuery* query = dbQuery(QStringLiteral("select * from get_list_outer_gw_terminals(%1)").arg(gwId));
    readRows(*this, query, errorText,
             [&](const QSqlQuery& q) { names << q.value(QStringLiteral("host_desc")).toString(); });
    // Terminals that share a description are listed once, at the place of the first.
    names.removeDuplicates();
    return names;
}
