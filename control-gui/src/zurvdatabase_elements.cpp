/*
 * Reads and writes the options table, registers, removes and re-addresses system elements, and
 * deletes scheme items. The reads call dbExec without beginning a transaction, copy the value out,
 * then finish and delete the query, which they own. The writes begin a transaction, run one
 * statement and commit, and roll back when the statement fails or its answer is a refusal.
 * dbSetHostIp also looks for another owner of the address before it begins.
 */
#include "zurvdatabase.h"
#include "zurvdatabase_cleanup.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// These texts are only marked for translation here and are translated where they are used. The
// context "QObject" must be the same in both places, or the lookup finds no translation.
const char* const kAddFailed = QT_TRANSLATE_NOOP("QObject", "Ошибка добавления устройства!");
const char* const kAddressInUse =
    QT_TRANSLATE_NOOP("QObject", "В системе уже зарегистрировано устройство с IP адресом %1.");
const char* const kAddressInUseBy =
    QT_TRANSLATE_NOOP("QObject", "В системе уже зарегистрировано устройство с IP адресом %1: '%2'.");

// For failures to begin or commit, whose text is read from the connection. A failed statement
// leaves its text in the lastError member instead.
QString connectionErrorText(const QSqlDatabase& db)
{
    return db.lastError().text();
}

} // namespace

QString ZURVDatabase::dbGetStrOption(const QString& optionName, QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = dbExec(QStringLiteral("select str_value from db_options where option_name=?"),
                              QVariantList{optionName});
    if (!query) {
        errorText = lastError.text();
        return QString();
    }
    // A missing option and a stored null both give an empty string; only errorText tells a failed
    // read apart.
    const QString value = query->next() ? query->value(0).toString() : QString();
    query->finish();
    delete query;
    return value;
}

int ZURVDatabase::dbGetIntOption(const QString& optionName, QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = dbExec(QStringLiteral("select int_value from db_options where option_name=?"),
                              QVariantList{optionName});
    if (!query) {
        errorText = lastError.text();
        return -1;
    }
    // A missing row gives -1, as a failed query does, but a stored null converts to 0. An option
    // that can really hold -1 looks the same as a missing one.
    const int value = query->next() ? query->value(0).toInt() : -1;
    query->finish();
    delete query;
    return value;
}

// Answers with the owner's description rather than a flag, so that the caller can name the device
// in its message.
QString ZURVDatabase::dbCheckIfSystemElementExist(const QString& ip, int excludeHostId, QString& errorText)
{
    errorText.clear();
    QString sql = QStringLiteral(
        "select se.se_desc from tb_sys_elements se  join tb_ip_address ip on (host_ip = ? and ip.host_id = se.host_id) ");
    QVariantList values{ip};
    // Leaves the element itself out of the search. Without this, host 7 saved again with its
    // present address would be reported as its own conflict. The clause and its value are added
    // together, so markers and values stay in step.
    if (excludeHostId > 0) {
        sql += QStringLiteral(" where not se.host_id=? ");
        values << excludeHostId;
    }
    QSqlQuery* query = dbExec(sql, values);
    if (!query) {
        errorText = QStringLiteral("dbCheckIfSystemElementExist. ") + errQueryExec + lastError.text();
        return QString();
    }
    const QString description = query->next() ? query->value(0).toString() : QString();
    query->finish();
    delete query;
    return description;
}

bool ZURVDatabase::dbSetStrOption(const QString& optionName, const QString& value, QString& errorText)
{
    // The matching clause lets one statement create the option or change it. An existing row keeps
    // its int_value, since only the listed columns are written.
    return dbExecuteInTransaction(
        QStringLiteral("update or insert into db_options(option_name, str_value) values(?, ?) matching(option_name)"),
        QVariantList{optionName, value}, errorText);
}

bool ZURVDatabase::dbSetIntOption(const QString& optionName, int value, QString& errorText)
{
    return dbExecuteInTransaction(
        QStringLiteral("update or insert into db_options(option_name, int_value) values(?, ?) matching(option_name)"),
        QVariantList{optionName, value}, errorText);
}

void ZURVDatabase::dbStatsCleanup(QString& errorText)
{
    zurvRunCleanupProcedures(*this, {QStringLiteral("execute procedure stats_cleanup_terminal")}, errorText);
}

int ZURVDatabase::dbAddSystemElement(int typeId, const QString& ip, const QString& description, QString& errorText)
{
    errorText.clear();
    const QString failed = QCoreApplication::translate("QObject", kAddFailed) + QLatin1Char('\n');
    if (!dbBeginTransaction()) {
        errorText = failed + errTransactionStart + connectionErrorText(db);
        return -1;
    }
    // The procedure takes the address before the type, unlike this method's parameters.
    QSqlQuery* query = dbExec(QStringLiteral("execute procedure add_sys_element(?, ?, ?)"),
                              QVariantList{ip, typeId, description});
    if (!query) {
        errorText = failed + lastError.text();
        dbRollback();
        return -1;
    }
    const bool hasRow = query->next();
    // No row leaves the result empty, which the test below treats as a refusal.
    const QString result = hasRow ? query->value(QStringLiteral("result")).toString() : QString();
    const int hostId = hasRow ? query->value(QStringLiteral("host_id")).toInt() : -1;
    // The query is finished and deleted before the commit or rollback, because a query handed out
    // by dbExec holds a transaction of the connection until then.
    query->finish();
    delete query;
    // "UDT_DESCRIPTION" means the address already belonged to an element that the procedure has
    // just renamed: adding a device must not touch another one, so that is refused as well.
    if (result.isEmpty() || result == QLatin1String("FAIL") || result == QLatin1String("UDT_DESCRIPTION")) {
        errorText = failed + QCoreApplication::translate("QObject", kAddressInUse).arg(ip);
        // This rollback is what undoes the renaming of the other element.
        dbRollback();
        return -1;
    }
    if (hostId <= 0) {
        dbRollback();
        return -1;
    }
    if (!dbCommit())
        return -1;
    return hostId;
}

int ZURVDatabase::dbDeleteSystemElement(int hostId, QString& errorText)
{
    errorText.clear();
    if (!dbBeginTransaction()) {
        errorText = errTransactionStart + connectionErrorText(db);
        return -1;
    }
    QSqlQuery* query = dbExec(QStringLiteral("execute procedure del_sys_element(?, 1)"), QVariantList{hostId});
    if (!query) {
        errorText = lastError.text();
        dbRollback();
        return -1;
    }
    const bool hasRow = query->next();
    // A null out_host_id converts to 0 and so counts as a refusal below.
    const int deleted = hasRow ? query->value(QStringLiteral("out_host_id")).toInt() : -1;
    const QString result = hasRow ? query->value(QStringLiteral("result")).toString() : QString();
    query->finish();
    delete query;
    if (!hasRow) {
        dbRollback();
        return -1;
    }
    // An answer of 42 is returned as 42 once committed. An answer of 0 gives -2 with the
    // procedure's text in errorText, which keeps a refusal apart from the -1 of a call that did
    // not complete.
    if (deleted < 1) {
        errorText = errInternal + result;
        dbRollback();
        return -2;
    }
    if (!dbCommit())
        return -1;
    return deleted;
}

bool ZURVDatabase::dbSetHostIp(int hostId, const QString& ip, QString& errorText)
{
    errorText.clear();
    QString checkError;
    const QString owner = dbCheckIfSystemElementExist(ip, hostId, checkError);
    if (!owner.isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside a description is
        // not replaced by mistake. simplified() turns line breaks in the description into spaces,
        // which keeps the message on one line.
        errorText = QCoreApplication::translate("QObject", kAddressInUseBy).arg(ip, owner.simplified());
        return false;
    }
    if (!dbBeginTransaction()) {
        errorText = errTransactionStart + connectionErrorText(db);
        return false;
    }
    if (!dbExecute(QStringLiteral("update tb_ip_address set host_ip=? where host_id=?"), QVariantList{ip, hostId})) {
        errorText = lastError.text();
        dbRollback();
        return false;
    }
    if (!dbCommit())
        return false;
    // Emitted only after the commit, so a receiver that reads the database finds the new address
    // there. A failed or refused change emits nothing.
    emit hostAddressChanged(hostId, ip);
    return true;
}

bool ZURVDatabase::dbDeleteSchemeItem(int itemId, QString& errorText)
{
    errorText.clear();
    // Put before every error text of this method, so that a message shows which operation failed.
    const QString prefix = QStringLiteral("dbDeleteSchemeItem. ");
    if (!dbBeginTransaction()) {
        errorText = prefix + errTransactionStart + connectionErrorText(db);
        return false;
    }
    if (!dbExecute(QStringLiteral("delete from tb_scheme_items where item_id = ?"), QVariantList{itemId})) {
        errorText = prefix + lastError.text();
        dbRollback();
        return false;
    }
    if (!dbCommit()) {
        errorText = prefix + connectionErrorText(db);
        return false;
    }
    return true;
}
