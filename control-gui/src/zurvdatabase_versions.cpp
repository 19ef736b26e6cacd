/*
 * Reads, creates, assigns, protects and deletes the versioned terminal configurations. The reading
 * members return a default value and set errorText when a query fails. The changing members start
 * a transaction, run one statement and commit only once its outcome is accepted, rolling back
 * otherwise. runResultProcedure holds this sequence for procedures that answer with a plain
 * SUCCESS text; the other members spell it out because they judge or report the outcome
 * differently.
 */
#include "appstate.h"
#include "zurvdatabase.h"
#include "zurvdatabase_cleanup.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// The macro only marks the text for the translation tools. dbCreateUIConfVersion translates it
// when it is needed, with the same "QObject" context; a different context there would not find the
// translation.
const char* const kMissingChannel =
    QT_TRANSLATE_NOOP("QObject", "Проверьте у всех ли кнопок настроен параметр 'Канальное оборудование'.");
const char* const kMissingVoice = QT_TRANSLATE_NOOP("QObject", "Проверьте настройки голосовых файлов.");

// Null is sent as a typed integer null, so the parameter keeps its type although it has no value.
QVariant nullableInt(int value, bool isNull)
{
    return isNull ? QVariant(QVariant::Int) : QVariant(value);
}

} // namespace

// Gives -1 both for a failed query and for a host without a matching row; only the failure sets
// errorText.
int ZURVDatabase::dbGetActualUIVersionNumber(int hostId, QString& errorText)
{
    errorText.clear();
    // The descending order with "first 1" picks the row with the highest load_id, which need not
    // hold the highest conf_version.
    QSqlQuery* query = dbExec(QStringLiteral("select first 1 conf_version from tb_terminal_loading where host_id = ? "
                                             "and conf_type = ? order by load_id desc"),
                              QVariantList{hostId, 1});
    if (!query) {
        errorText = QStringLiteral("dbGetActualUIVersionNumber. ") + errQueryExec + lastError.text();
        return -1;
    }
    const int version = query->next() ? query->value(0).toInt() : -1;
    query->finish();
    delete query;
    return version;
}

// The keys are 0 for the system configuration, 1 for the UI configuration and 2 for the voice
// files; -1 means that the number is not known. All three keys are present on every return, so
// callers may look them up without a test.
QHash<int, int> ZURVDatabase::dbGetActualVersionNumbers(int hostId, QString& errorText)
{
    QHash<int, int> versions{{0, -1}, {2, -1}};
    versions.insert(1, dbGetActualUIVersionNumber(hostId, errorText));
    // The query below needs the UI version as input, so without one the other two numbers stay at
    // -1.
    if (versions.value(1) == -1)
        return versions;
    QSqlQuery* query =
        dbExec(QStringLiteral("select system_conf_version, voice_version, result from load_terminal_conf(?,?,?)"),
               QVariantList{hostId, versions.value(1), -1});
    if (!query) {
        errorText = QStringLiteral("dbGetActualVersionNumbers. ") + errQueryExec + lastError.text();
        return versions;
    }
    if (query->next()) {
        // A null column converts to 0, so after a row has come 0 can replace the initial -1.
        versions.insert(0, query->value(QStringLiteral("system_conf_version")).toInt());
        versions.insert(2, query->value(QStringLiteral("voice_version")).toInt());
    }
    query->finish();
    delete query;
    return versions;
}

// A null array means that nothing was delivered, while an empty but non-null array is a valid
// empty form. Callers have to test isNull() and not isEmpty() to tell them apart.
QByteArray ZURVDatabase::dbGetUIConfig(int hostId, QString& errorText, int& voiceVersion, uint version)
{
    errorText.clear();
    // Reset first, so that a failed call cannot leave the number of an earlier call in the
    // caller's variable.
    voiceVersion = 0;
    QSqlQuery* query =
        dbExec(QStringLiteral("select terminal_conf_cfg, voice_version, result from load_terminal_conf(?,?,?)"),
               QVariantList{hostId, version, 1});
    if (!query) {
        errorText = QStringLiteral("dbGetUIConfig. ") + errQueryExec + lastError.text();
        return QByteArray();
    }
    QByteArray config;
    if (query->next()) {
        const QString result = query->value(QStringLiteral("result")).toString();
        if (result == QLatin1String("SUCCESS")) {
            config = query->value(QStringLiteral("terminal_conf_cfg")).toByteArray();
            if (config.isNull()) // an empty stored form is still a delivered form
                config = QByteArray("");
            voiceVersion = query->value(QStringLiteral("voice_version")).toInt();
        } else {
            errorText = QStringLiteral("dbGetUIConfig. ") + errInternal + result;
        }
    }
    query->finish();
    delete query;
    return config;
}

// Returns the new version, or -1 with everything rolled back when the procedure does not accept
// the form. The answer SUCCESS with a version below 1 is refused as well, and so is a failed
// commit; in these two cases this method adds no text of its own.
int ZURVDatabase::dbCreateUIConfVersion(const QByteArray& uiConfig, const QString& uiName, const QString& channelList,
                                        const QString& addInfo, uint voiceVersion, uint parentVersion,
                                        QString& errorText)
{
    errorText.clear();
    const QString prefix = QStringLiteral("dbCreateUIConfVersion. ");
    if (!dbBeginTransaction()) {
        errorText = prefix + errTransactionStart + db.lastError().text();
        return -1;
    }
    QSqlQuery* query = dbExec(QStringLiteral("execute procedure save_ui_conf(?, ?, ?, ?, ?, ?, ?)"),
                              QVariantList{uiConfig, uiName, channelList, uint(currentUserId), addInfo, voiceVersion,
                                           parentVersion});
    if (!query) {
        errorText = prefix + errQueryExec + lastError.text();
        dbRollback();
        return -1;
    }
    // Both values are copied out before the query is deleted, and the query is finished before the
    // transaction ends.
    const bool hasRow = query->next();
    const QString result = hasRow ? query->value(QStringLiteral("result")).toString() : QString();
    const int version = hasRow ? query->value(QStringLiteral("ui_conf_version")).toInt() : -1;
    query->finish();
    delete query;
    bool accepted = false;
    // An answer starting with "ERROR:" gives the channel hint, a line break and the raw answer;
    // one starting with "FAIL" gives the voice file hint alone. Any other text, including the
    // empty one of a missing row, is reported as an internal error.
    if (result == QLatin1String("SUCCESS"))
        accepted = version >= 1;
    else if (result.startsWith(QLatin1String("ERROR:")))
        errorText = QCoreApplication::translate("QObject", kMissingChannel) + QLatin1Char('\n') + result;
    else if (result.startsWith(QLatin1String("FAIL")))
        errorText = QCoreApplication::translate("QObject", kMissingVoice);
    else
        errorText = prefix + errInternal + result;
    if (!accepted) {
        dbRollback();
        return -1;
    }
    if (!dbCommit())
        return -1;
    return version;
}

namespace {

// The frame of the members whose procedure answers "SUCCESS" in its result column.
bool runResultProcedure(ZURVDatabase& zdb, const QString& member, const QString& sql, const QVariantList& values,
                        QString& errorText)
{
    // Returns true only after SUCCESS and a successful commit. The member name passed in becomes
    // the prefix of each error text, so messages still name the method that was called.
    errorText.clear();
    const QString prefix = member + QStringLiteral(". ");
    if (!zdb.dbBeginTransaction()) {
        errorText = prefix + ZURVDatabase::errTransactionStart + zdb.db.lastError().text();
        return false;
    }
    QSqlQuery* query = zdb.dbExec(sql, values);
    if (!query) {
        errorText = prefix + ZURVDatabase::errQueryExec + zdb.lastError.text();
        zdb.dbRollback();
        return false;
    }
    // next() has to run before value(); a missing row ends the test there and counts as a refusal.
    const bool success = query->next() && query->value(QStringLiteral("result")).toString() == QLatin1String("SUCCESS");
    query->finish();
    delete query;
    if (!success) {
        errorText = prefix + ZURVDatabase::errInternal;
        zdb.dbRollback();
        return false;
    }
    if (!zdb.dbCommit()) {
        errorText = prefix + ZURVDatabase::errInternal;
        return false;
    }
    return true;
}

} // namespace

// A userId of -1 means that no user is named, and it is sent as an unsigned null.
bool ZURVDatabase::dbSetTerminalConfVersions(int hostId, uint version, uint confType, int userId, QString& errorText)
{
    return runResultProcedure(*this, QStringLiteral("dbSetTerminalConfVersions"),
                              QStringLiteral("execute procedure set_terminal_conf(?, ?, ?, ?)"),
                              QVariantList{hostId, version, confType,
                                           userId == -1 ? QVariant(QVariant::UInt) : QVariant(uint(userId))},
                              errorText);
}

// Any customVersion below 1 is sent as null, so 0 and -1 mean the same here.
bool ZURVDatabase::dbTriggerUIConfVersion(int hostId, int customVersion, QString& errorText)
{
    return runResultProcedure(*this, QStringLiteral("dbTriggerUIConfVersion"),
                              QStringLiteral("execute procedure int_trigger_ui_conf(?,?)"),
                              QVariantList{hostId, nullableInt(customVersion, customVersion < 1)}, errorText);
}

// The procedure's answer is not read: success means only that the statement ran and the commit
// went through. That is why runResultProcedure, which insists on SUCCESS, does not fit.
bool ZURVDatabase::dbApplyUploadedTerminalConfigs(int hostId, QString& errorText)
{
    errorText.clear();
    const QString prefix = QStringLiteral("dbApplyUploadedTerminalConfigs. ");
    if (!dbBeginTransaction()) {
        errorText = prefix + errTransactionStart + db.lastError().text();
        return false;
    }
    QSqlQuery* query = dbExec(QStringLiteral("execute procedure apply_terminal_conf(?)"), QVariantList{hostId});
    if (!query) {
        errorText = prefix + errQueryExec + lastError.text();
        dbRollback();
        return false;
    }
    query->finish();
    delete query;
    if (!dbCommit()) {
        errorText = prefix + errInternal;
        return false;
    }
    return true;
}

bool ZURVDatabase::dbSetUIVersionProtectionStatus(uint version, bool protect, QString& errorText)
{
    errorText.clear();
    const QString prefix = QStringLiteral("dbSetUIVersionProtectionStatus. ");
    if (!dbBeginTransaction()) {
        errorText = prefix + errTransactionStart + db.lastError().text();
        return false;
    }
    // A version is protected by a row in the options table, and protection is lifted by deleting
    // that row. The matching clause lets a repeated protect update the same row instead of adding
    // another. Both statements take the version as their single parameter.
    const QString sql = protect ? QStringLiteral("update or insert into tb_ui_conf_options (ui_conf_version, protect) "
                                                 "values (?, 1) matching (ui_conf_version)")
                                : QStringLiteral("delete from tb_ui_conf_options where ui_conf_version = ?");
    if (!dbExecute(sql, QVariantList{version})) {
        errorText = prefix + lastError.text();
        dbRollback();
        return false;
    }
    if (!dbCommit()) {
        errorText = prefix + db.lastError().text();
        return false;
    }
    return true;
}

// Reports through its return value, unlike its neighbours: an empty string is success and any
// other text is the error.
QString ZURVDatabase::dbDeleteUIConfig(uint version)
{
    if (!dbBeginTransaction())
        return errTransactionStart + db.lastError().text();
    if (!dbExecute(QStringLiteral("delete from tb_ui_conf where ui_conf_version=%1").arg(version))) {
        // The text is taken before the rollback, so that it belongs to the failed delete.
        const QString error = lastError.text();
        dbRollback();
        // A failure never reads as success, even when the driver gave no text.
        return error.isEmpty() ? errQueryExec : error;
    }
    if (!dbCommit()) {
        const QString error = db.lastError().text();
        return error.isEmpty() ? errInternal : error;
    }
    return QString();
}

// Passes both procedure calls on as a list, the protection one first, and leaves the reporting in
// errorText to the helper.
void ZURVDatabase::dbUIConfCleanup(QString& errorText)
{
    zurvRunCleanupProcedures(*this,
                             {QStringLiteral("execute procedure srv_ui_conf_prot"),
                              QStringLiteral("execute procedure srv_ui_conf_cleanup(null)")},
                             errorText);
}
