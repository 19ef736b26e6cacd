// Poll lists of the monitoring model: due variables merged into SNMP requests, the inputs of
// the status logic, and the resets of stored values.
#include "czurvdatabase.h"

#include "log/onepassargs.h"
#include "slogicvarlist.h"

#include "qsnmprequest.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

// Turns rows of the database's stored procedures into SNMP requests for a controller, loads the
// variables and logic blobs used for status calculation, and resets stored values. The poll path
// runs through buildRequests, which adds rows to the open request kept in this struct and hands it
// to startPollRequest once a row no longer fits. The last request is still open when buildRequests
// returns, so its callers must call startPollRequest once more. Database work starts only after
// tr_st succeeds, and the query object is deleted before tr_co ends the work.
struct CZURVDatabase::PollBuild
{
    // The request still being filled, or null. It is not yet known to the controller as started,
    // so dropping a build while this is set would lose its variables.
    QSnmpCustomRequest* current = nullptr;
    int count = 0;        // variables in the current request
    // Both ids describe the variable added last and serve the log line only; a request that merged
    // several elements is logged under the last one.
    int lastVarId = -1;
    int lastReId = -1;
    // Set by getVarsToScan only: the periodic poll passes over variables the controller already
    // has, while the polls on demand ask for them again.
    bool skipQueued = false;
    int fixedReId = -1;   // the queried RE, or -1 when the rows carry RE_ID
    int seId = -1;        // set: request lines name the element
    std::function<bool(int)> waiting; // due variables left out
    int skipped = 0;      // of them, how many were due
};

namespace {

// Column indexes of a poll row, looked up once per statement on upper-cased names.
struct PollColumns
{
    // An index is -1 when the statement has no such column. buildRequests skips rows without the
    // columns it must have, but methodParam and scanMoment may be missing.
    int varId, reId, ip, oid, method, methodParam, timeout, retries, community, password, v3, scanMoment;

    explicit PollColumns(const QSqlRecord& record)
    {
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toUpper();
        varId = names.indexOf(QStringLiteral("VAR_ID"));
        reId = names.indexOf(QStringLiteral("RE_ID"));
        ip = names.indexOf(QStringLiteral("IP_ADDR"));
        oid = names.indexOf(QStringLiteral("OID"));
        method = names.indexOf(QStringLiteral("METHOD"));
        methodParam = names.indexOf(QStringLiteral("METHOD_PARAM"));
        timeout = names.indexOf(QStringLiteral("TIMEOUT"));
        retries = names.indexOf(QStringLiteral("RETRY_COUNT"));
        community = names.indexOf(QStringLiteral("COMUNITY"));
        password = names.indexOf(QStringLiteral("PASSWD"));
        v3 = names.indexOf(QStringLiteral("V3EXTENSION"));
        scanMoment = names.indexOf(QStringLiteral("SCAN_MOMENT"));
    }
};

// Makes an absent column read as an empty string, so optional columns need no test at the call.
QString textOf(const QSqlQuery* q, int index)
{
    return index < 0 ? QString() : q->value(index).toString();
}

} // namespace

// Closes the open request and hands it to the controller. With no open request it does nothing, so
// it can be called before the first row and after an empty result alike.
void CZURVDatabase::startPollRequest(QSnmpRequestController* controller, PollBuild* build)
{
    QSnmpCustomRequest* request = build->current;
    if (!request)
        return;
    // Cleared before the start, so that the build never keeps a pointer to a request the
    // controller has deleted or taken over.
    build->current = nullptr;
    // Read what the line needs first: a request that fails to start is deleted.
    const QString ip = request->address;
    const QString method = request->method;
    const int timeout = request->timeout;
    const int retries = request->retries;
    const bool ok = controller->startRequest(request);
    const int count = build->count;
    // Reset ahead of the log level test: returning early with the old count would make the next
    // request look full too soon.
    build->count = 0;
    if (!logs(3))
        return;
    const QString items = OnePass(QStringLiteral("ID=%1, IP=%2, METHOD=%3, OIDs=%4, T=%5, R=%6"), build->lastVarId, ip,
                                  method, count, timeout, retries);
    // The items text goes in as the last argument in both branches; a later arg() call would take
    // a percent sequence inside an address or method for a place marker.
    if (build->seId >= 0)
        doLogMsg(3, QStringLiteral("snmp request start %1 for SE %2 [RE=%3, %4]")
                        .arg(ok ? QStringLiteral("OK") : QStringLiteral("FAIL"))
                        .arg(build->seId).arg(build->lastReId).arg(items));
    else
        doLogMsg(3, QStringLiteral("snmp request start %1 for RE %2 [%3]")
                        .arg(ok ? QStringLiteral("OK") : QStringLiteral("FAIL"))
                        .arg(build->lastReId).arg(items));
}

// Runs one statement and spreads its rows over requests, merging neighbours that agree on address,
// method, community, timeout and retries. Only the open request is compared, so row order decides
// how well rows merge. On failure the requests already started stay started, and the open one is
// left in the build for the caller.
bool CZURVDatabase::buildRequests(QSnmpRequestController* controller, const QString& sql, PollBuild* build)
{
    if (!tr_st()) {
        m_lastError = m_db->lastError();
        return false;
    }
    QSqlQuery* query = execQuery(sql);
    if (!query) {
        doLogMsg(0, build->skipQueued ? QStringLiteral("Error while get list of snmp request [%1][%2]")
                                            .arg(m_lastError.text(), QString::number(int(m_lastError.type())))
                                      : QStringLiteral("Error while get list of snmp request [%1]")
                                            .arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    const PollColumns c(query->record());
    const int limit = m_requestLimit;
    while (query->next()) {
        // Incomplete rows are passed over one by one and do not fail the poll. RE_ID is demanded
        // only when the caller has not fixed the element, since the fixed id replaces it.
        if (c.varId < 0 || query->isNull(c.varId))
            continue;
        if (build->fixedReId < 0 && c.reId < 0)
            continue;
        if (c.ip < 0 || c.oid < 0 || c.method < 0 || c.timeout < 0 || c.retries < 0 || c.community < 0
            || c.password < 0 || c.v3 < 0)
            continue;
        const int varId = query->value(c.varId).toInt();
        const int reId = build->fixedReId >= 0 ? build->fixedReId : query->value(c.reId).toInt();
        const QString ip = textOf(query, c.ip);
        const QString oid = textOf(query, c.oid);
        const QString method = textOf(query, c.method);
        const QString methodParam = textOf(query, c.methodParam);
        const int timeout = query->value(c.timeout).toInt();
        const int retries = query->value(c.retries).toInt();
        const QString community = textOf(query, c.community);
        // Tested before the waiting callback, so a variable already with the controller is not
        // counted in skipped.
        if (build->skipQueued && controller->hasVariable(varId))
            continue;
        if (build->waiting && build->waiting(varId)) {
            ++build->skipped;
            continue;
        }
        // With a limit of 3 and seven rows that can merge, rows 1 to 3 and 4 to 6 go out from
        // here, when rows 4 and 7 arrive; row 7 stays open until the caller's final
        // startPollRequest.
        if (!build->current || !build->current->canMerge(ip, method, community, timeout, retries)
            || build->count >= limit) {
            // Must run before lastVarId and lastReId take the new row's values, because its log
            // line describes the request being closed.
            startPollRequest(controller, build);
            build->current = controller->createRequest(ip, method, community, textOf(query, c.password),
                                                       textOf(query, c.v3));
        }
        build->current->addOid(varId, reId, oid, timeout, retries, methodParam);
        // The tick's moment goes back with the value: the schedule counts from it.
        if (c.scanMoment >= 0)
            build->current->variables.last()->scanMoment = query->value(c.scanMoment).toDateTime();
        ++build->count;
        build->lastVarId = varId;
        build->lastReId = reId;
    }
    // next() returns false both at the end of the rows and on a fetch error; only lastError tells
    // them apart. It is read here because the query is deleted before the transaction is ended.
    const bool fetchFailed = query->lastError().type() != QSqlError::NoError;
    if (fetchFailed)
        doLogMsg(0, QStringLiteral("Error while get list of snmp request [%1]").arg(query->lastError().text()));
    delete query;
    if (fetchFailed) {
        tr_ro();
        return false;
    }
    tr_co();
    return true;
}

// Polls the variables that are due. The skipped output is zeroed first, so it is valid on the
// early return too, and afterwards holds how many due variables the waiting callback held back.
bool CZURVDatabase::getVarsToScan(QSnmpRequestController* controller, bool justStarted,
                                  const std::function<bool(int)>& waiting, int* skipped)
{
    if (skipped)
        *skipped = 0;
    // While a restore is running no poll touches the database; the caller gets false, and the
    // connection state is left alone.
    if (!m_db->isOpen() || m_restoreRunning)
        return false;
    doLogMsg(4, QStringLiteral("Start get ready var request"));
    PollBuild build;
    build.skipQueued = true;
    build.waiting = waiting;
    // The error type decides below whether to disconnect, so an error left from an earlier call
    // must not be seen there.
    m_lastError = QSqlError();
    const bool ok = buildRequests(controller, QStringLiteral("select * from SNMP_GET_VAR2SCAN(%1)").arg(justStarted ? 1 : 0),
                                  &build);
    // Called even when buildRequests failed: the variables collected before the error are still
    // asked for.
    startPollRequest(controller, &build);
    if (skipped)
        *skipped = build.skipped;
    if (!ok) {
        // Only a connection or transaction error gives up the connection. After another kind of
        // error, such as a rejected statement, it stays open and the call just returns false.
        if (m_lastError.type() == QSqlError::ConnectionError || m_lastError.type() == QSqlError::TransactionError) {
            closeConnection();
            setDisconnected();
        }
        return false;
    }
    doLogMsg(4, QStringLiteral("Get ready var request completed"));
    return true;
}

// Polls one element on demand. The id comes from the argument, so the rows need no RE_ID column.
bool CZURVDatabase::getVarsForRE(QSnmpRequestController* controller, int reId)
{
    PollBuild build;
    build.fixedReId = reId;
    const bool ok = buildRequests(controller, QStringLiteral("select * from SNMP_GET_VAR4RE(%1)").arg(reId), &build);
    startPollRequest(controller, &build);
    return ok;
}

bool CZURVDatabase::getVarsForSERemovables(QSnmpRequestController* controller, int seId)
{
    // An empty list stands for no visible removables as well as for a failed query; both end here
    // without a request.
    const QList<int> removables = getRemovables(seId);
    if (removables.isEmpty())
        return false;
    PollBuild build;
    build.seId = seId;
    bool ok = false;
    // One build serves the whole loop, so variables of different elements behind the same address
    // can share a request. That is why the final start comes after the loop and not inside it.
    for (int reId : removables) {
        build.fixedReId = reId;
        ok = buildRequests(controller, QStringLiteral("select * from SNMP_GET_VAR4RE(%1)").arg(reId), &build);
    }
    startPollRequest(controller, &build);
    return ok;
}

bool CZURVDatabase::getVarsForVar(QSnmpRequestController* controller, int varId)
{
    if (!tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select * from SNMP_GET_VAR4VAR(%1)").arg(varId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get list of snmp request [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    const PollColumns c(query->record());
    // next() has to come first: the null test reads the row it moves to. No row, a null RE_ID or a
    // missing column all make the answer unusable.
    const bool usable = query->next() && c.reId >= 0 && !query->isNull(c.reId) && c.ip >= 0 && c.oid >= 0
        && c.method >= 0 && c.timeout >= 0 && c.retries >= 0 && c.community >= 0 && c.password >= 0 && c.v3 >= 0;
    if (!usable) {
        delete query;
        tr_co();
        return false;
    }
    const int reId = query->value(c.reId).toInt();
    const QString ip = textOf(query, c.ip);
    const QString method = textOf(query, c.method);
    const QString oid = textOf(query, c.oid);
    QSnmpCustomRequest* request = controller->createRequest(ip, method, textOf(query, c.community),
                                                            textOf(query, c.password), textOf(query, c.v3));
    request->addOid(varId, reId, oid, query->value(c.timeout).toInt(), query->value(c.retries).toInt(),
                    textOf(query, c.methodParam));
    // The log line below uses the local copies, since the request may be gone once this call has
    // failed.
    const bool ok = controller->startRequest(request);
    doLogMsg(3,
             OnePass(QStringLiteral("snmp single request start %6 for RE %5 [ID=%1, IP=%2, METHOD=%3, OID=%4]"), varId,
                     ip, method, oid, reId, ok ? QStringLiteral("OK") : QStringLiteral("FAIL")));
    delete query;
    tr_co();
    return ok;
}

QList<int> CZURVDatabase::getRemovables(int seId)
{
    QList<int> ids;
    if (!tr_st())
        return ids;
    // In SQL a comparison with NULL is not true, so the explicit null test is what keeps elements
    // whose re_hidden was never set.
    QSqlQuery* query = execQuery(QStringLiteral("select RE_ELEMENT_ID from sys_get_removables(%1) "
                                                "where re_hidden is null or re_hidden <> 1").arg(seId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get list of removable elements request [%1]").arg(m_lastError.text()));
        tr_ro();
        return ids;
    }
    while (query->next())
        if (!query->isNull(0))
            ids.append(query->value(0).toInt());
    delete query;
    tr_co();
    return ids;
}

// Appends the element's variables to the list, whose id selects the element. Entries already in
// the list stay, so a caller wanting a fresh set must pass an empty one.
bool CZURVDatabase::getSEVars(SLogicVarList* list)
{
    doLogMsg(4, QStringLiteral("Start get SE request"));
    if (!tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select * from SNMP_GET_VAR4SE(%1)").arg(list->id));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error getting SE snmp vars [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    const QSqlRecord record = query->record();
    const int oid = record.indexOf(QStringLiteral("OID"));
    const int value = record.indexOf(QStringLiteral("OID_VALUE"));
    const int reId = record.indexOf(QStringLiteral("RE_ID"));
    const int reStatus = record.indexOf(QStringLiteral("RE_STATUS"));
    const int paramId = record.indexOf(QStringLiteral("PARAM_ID"));
    while (query->next()) {
        if (oid < 0 || value < 0 || reId < 0 || reStatus < 0)
            continue;
        auto* var = new QSnmpTrapVariable;
        var->oid = query->value(oid).toString();
        var->value = query->value(value).toString();
        var->reId = query->value(reId).toInt();
        var->status = query->value(reStatus).toInt();
        // A missing PARAM_ID column gives -1, while a NULL in an existing column gives 0 through
        // toInt().
        var->paramId = paramId < 0 ? -1 : query->value(paramId).toInt();
        list->vars.append(var);
        if (logs(3))
            doLogMsg(3, QStringLiteral("snmp SE %1 var [RE_ID=%2, RE_STATUS=%3, OID=%4, OID_VALUE=%5, PARAM_ID=%6]")
                        .arg(QString::number(list->id), QString::number(var->reId), QString::number(var->status), var->oid,
                             var->value, QString::number(var->paramId)));
    }
    delete query;
    tr_co();
    doLogMsg(4, QStringLiteral("Get SE request completed"));
    return true;
}

bool CZURVDatabase::getIndicatorVars(SLogicVarList* list)
{
    doLogMsg(4, QStringLiteral("Start get indicator vars request"));
    if (!tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select * from SNMP_GET_VAR4IND(%1)").arg(list->id));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get list of indicator snmp vars [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    const QSqlRecord record = query->record();
    const int oid = record.indexOf(QStringLiteral("OID"));
    const int value = record.indexOf(QStringLiteral("OID_VALUE"));
    const int status = record.indexOf(QStringLiteral("IND_STATUS"));
    const int indValue = record.indexOf(QStringLiteral("IND_VALUE"));
    while (query->next()) {
        if (oid < 0 || value < 0 || status < 0 || indValue < 0)
            continue;
        auto* var = new QSnmpTrapVariable;
        var->oid = query->value(oid).toString();
        var->value = query->value(value).toString();
        var->reId = 0;
        var->paramId = 0;
        // A NULL status becomes 0, and text that is not a number becomes 4: " 2 " is read as 2,
        // "abc" and an empty string as 4.
        if (query->isNull(status)) {
            var->status = 0;
        } else {
            bool ok = false;
            var->status = query->value(status).toString().trimmed().toInt(&ok);
            if (!ok)
                var->status = 4;
        }
        var->indValue = query->value(indValue).toString();
        list->vars.append(var);
        if (logs(3))
            doLogMsg(3, QStringLiteral("snmp indicator <%1> variable [OID=%2, OID_VALUE=%3, IND_STATUS=%4, IND_VALUE=%5]")
                        .arg(QString::number(list->id), var->oid, var->value, QString::number(var->status), var->indValue));
    }
    delete query;
    tr_co();
    doLogMsg(4, QStringLiteral("Get indicator vars request completed"));
    return true;
}

// Collects the visible indicators of an element that have no status yet, as comma-separated ids:
// rows 12, NULL and 15 give "12,15". False means either a failure or nothing to recalculate.
bool CZURVDatabase::GetSEIndList2Recalc(int seId, QString* list)
{
    if (!tr_st())
        return false;
    QSqlQuery* query = execQuery(QStringLiteral("select IND_ID from tb_snmp_indicators_value where (ind_status is null) "
                                                "and ((ind_hidden is null)or(ind_hidden<>1)) and (se_id=%1)").arg(seId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while GetSEIndList2Recalc [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    // Cleared only after the query has succeeded; on the failure returns above the caller's text
    // is unchanged.
    list->clear();
    const int column = query->record().indexOf(QStringLiteral("IND_ID"));
    while (query->next()) {
        if (column < 0 || query->isNull(column))
            continue;
        if (!list->isEmpty())
            list->append(QLatin1Char(','));
        list->append(QString::number(query->value(column).toInt()));
    }
    delete query;
    tr_co();
    return !list->isEmpty();
}

namespace {

// fetched: false when the fetch failed (no row is a result too).
QByteArray firstColumnBytes(QSqlQuery* query, bool* fetched)
{
    // Only the first row and its first column count. No row without an error still sets fetched,
    // so an empty result can mean that there is no logic.
    if (query->next()) {
        *fetched = true;
        return query->value(0).toByteArray();
    }
    *fetched = query->lastError().type() == QSqlError::NoError;
    return QByteArray();
}

} // namespace

QByteArray CZURVDatabase::getSELogic(int elementId, const QString& address, bool* read)
{
    // Set to false up front, so that the early returns report the logic as not read.
    if (read)
        *read = false;
    doLogMsg(4, QStringLiteral("Start get SE logic request"));
    if (!tr_st())
        return QByteArray();
    // An elementId of -1 is bound as a NULL integer. The values are positional and must keep the
    // order of the two question marks.
    QVector<QVariant> binds{elementId == -1 ? QVariant(QVariant::Int) : QVariant(elementId), address};
    QSqlQuery* query = execQuery(QStringLiteral("select * from SNMP_GET_LOGIC(?, ?)"), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error getting snmp logic [%1]").arg(m_lastError.text()));
        tr_ro();
        return QByteArray();
    }
    bool fetched = false;
    const QByteArray logic = firstColumnBytes(query, &fetched);
    delete query;
    tr_co();
    // The bytes are returned even when the answer was cut, so a caller must check read before
    // relying on them.
    if (read)
        *read = fetched && !m_answer.cut;
    doLogMsg(4, QStringLiteral("Get SE logic request completed"));
    return logic;
}

// Follows the same contract as getSELogic: the bytes alone do not tell an indicator without logic
// from a failed read, only the read flag does.
QByteArray CZURVDatabase::getIndicatorLogic(int indicatorId, bool* read)
{
    if (read)
        *read = false;
    doLogMsg(4, QStringLiteral("Start get indicator logic request"));
    if (!tr_st())
        return QByteArray();
    QSqlQuery* query = execQuery(QStringLiteral("execute procedure SNMP_GET_LOGIC_IND(%1)").arg(indicatorId));
    if (!query) {
        doLogMsg(0, QStringLiteral("Error while get snmp indicator logic [%1]").arg(m_lastError.text()));
        tr_ro();
        return QByteArray();
    }
    bool fetched = false;
    const QByteArray logic = firstColumnBytes(query, &fetched);
    delete query;
    tr_co();
    if (read)
        *read = fetched && !m_answer.cut;
    doLogMsg(4, QStringLiteral("Get indicator logic request completed"));
    return logic;
}

// Resets the stored variables of one element inside the procedure; a failed statement is rolled
// into tr_ro and reported as false.
bool CZURVDatabase::resetSEVars(int seId)
{
    doLogMsg(4, QStringLiteral("Start reset vars for SE %1").arg(seId));
    if (!tr_st())
        return false;
    if (!execStatement(QStringLiteral("execute procedure SNMP_RESET_SE_VARS(%1)").arg(seId), nullptr)) {
        doLogMsg(0, QStringLiteral("Error resetting vars for se %2 [%1]").arg(m_lastError.text(), QString::number(seId)));
        tr_ro();
        return false;
    }
    tr_co();
    doLogMsg(4, QStringLiteral("Reset vars for SE %1 completed").arg(seId));
    return true;
}

bool CZURVDatabase::resetAllVars()
{
    emit serviceProcessStatus(QString(), P3Protocol::dbOpDataInit, P3Protocol::dbStStarted);
    doLogMsg(4, QStringLiteral("Start reset all vars"));
    if (!tr_st())
        return false;
    if (!execStatement(QStringLiteral("execute procedure SNMP_RESET_ALL_VARS"), nullptr)) {
        doLogMsg(0, QStringLiteral("Error resetting list of snmp vars [%1]").arg(m_lastError.text()));
        tr_ro();
        emit serviceProcessStatus(QString(), P3Protocol::dbOpDataInit, P3Protocol::dbStFinishedWithErrors);
        return false;
    }
    tr_co();
    // Sent after tr_co, so a listener that reads the database on this signal does not run ahead of
    // the end of the transaction.
    emit serviceProcessStatus(QString(), P3Protocol::dbOpDataInit, P3Protocol::dbStFinishedOk);
    doLogMsg(4, QStringLiteral("Reset all vars completed"));
    return true;
}
