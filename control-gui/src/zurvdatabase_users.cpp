/*
 * Wraps the database calls for accounts, host settings, voice files, trainer presets, log entries
 * and resources as members of ZURVDatabase. Most changes run one stored procedure through
 * ZurvProcedureCall, or through zurvIdCall built on it: start a transaction, execute, judge the
 * single row, then commit or roll back. Plain table writes go through dbExecuteInTransaction, and
 * the reads finish and delete the query object they receive. Errors travel in the errorText
 * reference, while the return value carries an id, a path or a success flag. Passwords become
 * digests before they are bound, and those values are wrapped in secret().
 */
#include "zurvdatabase.h"
#include "zurvprocedurecall.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>

// Returns a default UserLoginInfo unless the procedure answers OK. A failed statement or another
// answer sets errorText; a query without a row leaves it empty, so the returned info has to be
// looked at as well as the text.
UserLoginInfo ZURVDatabase::userLogin(const QString& userName, const QString& password, const QString& loginSource,
                                      int loginOp, QString& errorText)
{
    errorText.clear();
    UserLoginInfo info;
    if (loginOp == 1)
        dbPing();
    // The database keeps digests only; the password itself never leaves the program.
    const QVariant digest = password.isNull() ? QVariant(QVariant::String)
                                              : QVariant(userPasswordDigest(userName, password));
    QSqlQuery* query = dbExec(QStringLiteral("select * from user_login(?,?,?,?)"),
                              QVariantList{userName, secret(digest), loginSource, loginOp}, loginOp == 0);
    if (!query) {
        errorText = QStringLiteral("userLogin. ") + errQueryExec + lastError.text();
        return info;
    }
    if (query->next()) {
        const QString result = query->value(QStringLiteral("result")).toString();
        // The out_ columns are read only after OK, so a refused login cannot carry a half-filled
        // id, role or option set.
        if (result != QLatin1String("OK")) {
            errorText = QStringLiteral("userLogin. ") + errInternal + result;
        } else {
            info.userId = int(query->value(QStringLiteral("out_user_id")).toUInt());
            info.role = int(query->value(QStringLiteral("out_user_role")).toUInt());
            info.options = int(query->value(QStringLiteral("out_user_options")).toUInt());
            info.userName = userName;
        }
    }
    query->finish();
    delete query;
    return info;
}

// Gives an empty string both for a failed query and for an unknown user. Trimming drops padding
// around the stored text, so that dbAddUser compares bare digests.
QString ZURVDatabase::storedUserDigest(int userId)
{
    QString digest;
    if (QSqlQuery* query = dbExec(QStringLiteral("select user_password from tb_users where user_id=?"), QVariantList{userId})) {
        if (query->next())
            digest = query->value(0).toString().trimmed();
        query->finish();
        delete query;
    }
    return digest;
}

// Stores the digest exactly as given and hashes nothing; a caller holding a plain password has to
// digest it first.
bool ZURVDatabase::setUserDigest(int userId, const QString& digest, QString& errorText)
{
    return dbExecuteInTransaction(QStringLiteral("update tb_users set user_password=? where user_id=?"),
                                  QVariantList{secret(digest), userId}, errorText);
}

namespace {

// Whether an update of a stored setting column is allowed: the column name enters the SQL text.
bool isElementSettingColumn(const QString& column)
{
    // The comparison is case-sensitive, so "log_level" is refused although "LOG_LEVEL" is
    // accepted. A new setting column has to be listed here before dbSetElementSetting will write
    // it.
    static const QStringList columns{QStringLiteral("SYSLOG_ADDRESS"), QStringLiteral("TERMINAL_IFACES"),
                                     QStringLiteral("LOG_LEVEL"), QStringLiteral("LOG_LEVEL_GUI"),
                                     QStringLiteral("PAYLOADS_AUDIO")};
    return columns.contains(column);
}

// Results answered as a small integer, 0 for done; the call always commits (a refusing
// procedure changed nothing). 1 means the host does not exist, which is no success either.
bool smallResultCall(ZURVDatabase& db, const QString& sql, const QVariantList& values, QString& errorText)
{
    ZurvProcedureCall call(db, errorText);
    if (!call.begin() || !call.exec(sql, values))
        return false;
    // A missing row becomes -1, which counts as a failure in the test below.
    const int result = call.hasRow() ? call.value("result").toInt() : -1;
    // The commit stands first on purpose: with the operands swapped, a nonzero result would skip
    // it and leave the transaction open. A nonzero result returns false without setting errorText.
    return call.commit() && result == 0;
}

} // namespace

// Depends on the password alone, with no login name mixed in, unlike userPasswordDigest. SHA3-224
// yields 28 bytes, so the text has 56 hexadecimal characters.
QString ZURVDatabase::operatorPasswordDigest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha3_224).toHex());
}

// Returns the user's id, -1 when the database call fails or brings no row, and -2 when the
// procedure refuses. The limit of 0 means that an id of 0 still counts as success.
int ZURVDatabase::dbAddUser(int userId, const QString& userName, const QString& password, int role, int creatorId,
                            int options, bool editing, QString& errorText)
{
    // The typed password is digested once here; a null one, or the stored digest handed back by
    // an editor, keeps the stored digest.
    QVariant digest = ZurvProcedureCall::nullText();
    // The stored digest is fetched only while editing with a non-null password, and before
    // zurvIdCall opens its transaction.
    if (!password.isNull() && !(editing && password == storedUserDigest(userId)))
        digest = userPasswordDigest(userName, password);
    return zurvIdCall(*this, QStringLiteral("execute procedure user_add(?,?,?,?,?,?)"),
                      QVariantList{editing ? QVariant(userId) : ZurvProcedureCall::nullInt(), userName, secret(digest),
                                   role, creatorId, options},
                      "out_user_id", 0, errorText);
}

// With the limit of 1 and the last argument true, an id below 1 is returned as it came: an answer
// of -3 gives -3. A FAIL text beside a valid id still gives -2.
int ZURVDatabase::dbDeleteUser(int userId, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure user_del(?)"), QVariantList{userId}, "out_user_id", 1,
                      errorText, true);
}

// Here only a null password is sent as null. Any other text, even an empty one, is digested, so a
// digest handed back by an editor would be digested a second time.
int ZURVDatabase::dbAddOperator(int operatorId, const QString& operatorName, const QString& operatorLogin,
                                const QString& password, int creatorId, int options, bool editing,
                                QString& errorText)
{
    const QVariant digest = password.isNull() ? ZurvProcedureCall::nullText()
                                              : QVariant(operatorPasswordDigest(password));
    return zurvIdCall(*this, QStringLiteral("execute procedure operator_add(?,?,?,?,?,?)"),
                      QVariantList{editing ? QVariant(operatorId) : ZurvProcedureCall::nullInt(), operatorName,
                                   operatorLogin, secret(digest), creatorId, options},
                      "out_operator_id", 0, errorText);
}

int ZURVDatabase::dbDeleteOperator(int operatorId, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure operator_del(?)"), QVariantList{operatorId},
                      "out_operator_id", 1, errorText, true);
}

// useDefault wins over themeName: the procedure then receives null and the name is ignored.
bool ZURVDatabase::dbSetColorTheme(int hostId, const QString& themeName, bool useDefault, QString& errorText)
{
    return smallResultCall(*this, QStringLiteral("execute procedure set_colortheme(?,?)"),
                           QVariantList{hostId, useDefault ? ZurvProcedureCall::nullText() : QVariant(themeName)},
                           errorText);
}

bool ZURVDatabase::dbSetEmergencyMenu(int hostId, int menuId, bool useDefault, QString& errorText)
{
    return smallResultCall(*this, QStringLiteral("execute procedure emerg_set_terminal_menu(?,?)"),
                           QVariantList{hostId, useDefault ? ZurvProcedureCall::nullInt() : QVariant(menuId)},
                           errorText);
}

// A column name cannot be bound as a parameter, so it is pasted into the statement. The check
// against the fixed list therefore has to stay ahead of the arg() call.
bool ZURVDatabase::dbSetElementSetting(int hostId, const QString& column, const QVariant& value, QString& errorText)
{
    errorText.clear();
    if (!isElementSettingColumn(column)) {
        errorText = QStringLiteral("dbSetElementSetting. ") + errInternal + column;
        return false;
    }
    // A host without a row gets one; otherwise only the named column changes, because
    // matching(host_id) finds the existing row.
    return dbExecuteInTransaction(
        QStringLiteral("update or insert into tb_se_settings(host_id, %1) values(?, ?) matching(host_id)").arg(column),
        QVariantList{hostId, value}, errorText);
}

int ZURVDatabase::dbSaveVoiceConf(int versionId, const QString& eventFileList, const QString& versionInfo,
                                  QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    // A versionId of -1 stands for no version and is sent as a typed null; the cast to uint
    // applies to the other values only.
    const QVariant version = versionId == -1 ? ZurvProcedureCall::nullInt() : QVariant(uint(versionId));
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure save_voice_conf(?, ?, ?)"),
                      QVariantList{version, eventFileList, versionInfo}))
        return -1;
    // exec() succeeded, so the transaction is still open and has to be ended here before leaving.
    if (!call.hasRow()) {
        call.rollback();
        return -1;
    }
    // The procedure's own negative answers pass through: it changed nothing then.
    const int id = call.value("out_version_id").toInt();
    return call.commit() ? id : -1;
}

// The file is read completely before the transaction starts. A file that cannot be opened
// therefore leaves nothing to roll back, and the transaction does not stay open during the disk
// access.
int ZURVDatabase::dbAddVoiceFile(const QString& filePath, const QString& fileInfo, QString& errorText)
{
    errorText.clear();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = file.errorString();
        return -1;
    }
    const QByteArray content = file.readAll();
    file.close();
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure add_voice_file(?, ?, ?)"),
                      QVariantList{QFileInfo(filePath).fileName(), fileInfo, content}))
        return -1;
    // A missing row becomes 0 and shares the refusal path: every id below 1 is rolled back and
    // reported as -1.
    const int id = call.hasRow() ? call.value("file_id").toInt() : 0;
    if (id <= 0) {
        call.rollback();
        return -1;
    }
    return call.commit() ? id : -1;
}

// Returns the path of a new file that is left on disk for the caller to remove. An empty path with
// an empty errorText means that there was no content and skipEmpty was set.
QString ZURVDatabase::dbExtractVoiceFile(int fileId, const QString& directory, bool skipEmpty, QString& errorText)
{
    errorText.clear();
    QSqlQuery* query =
        dbQuery(QStringLiteral("select vc_file_content from tb_voice_files where vc_file_id=%1").arg(fileId));
    if (!query) {
        errorText = lastError.text();
        return QString();
    }
    QByteArray content;
    if (query->next())
        content = query->value(0).toByteArray();
    query->finish();
    delete query;
    if (content.isEmpty() && skipEmpty)
        return QString();

    QString fileName;
    {
        // The six X characters are replaced to form an unused name, such as voice_12_ plus six
        // characters for file 12. Writing four bytes tests the folder, and the end of the block
        // deletes the probe and frees its name.
        QTemporaryFile probe(directory + QStringLiteral("/voice_%1_XXXXXX.tmp").arg(fileId));
        if (!probe.open() || probe.write("test") != 4) {
            errorText = probe.errorString();
            return QString();
        }
        fileName = probe.fileName();
    }
    QFile out(fileName);
    // NewOnly: another process may have taken the freed name in the meantime.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        errorText = QCoreApplication::translate("QObject", "Ошибка при создании временного файла %1!\n%2")
                        .arg(fileName, out.errorString());
        return QString();
    }
    // A short write or an error (-1) differs from the content size, and flush() brings out
    // failures that buffering would hide, such as a full disk. The partial file is then removed.
    if (out.write(content) != content.size() || !out.flush()) {
        errorText = QCoreApplication::translate("QObject", "Ошибка при записи во временный файл %1!\n%2")
                        .arg(fileName, out.errorString());
        out.close();
        out.remove();
        return QString();
    }
    out.close();
    return fileName;
}

// A presetId below 1 asks for a new preset and is sent as null. A returned id below 1 is a refusal
// and becomes -2.
int ZURVDatabase::dbSaveTrainerPreset(int presetId, const QString& presetName, const QString& presetData,
                                      int presetMode, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure trainer_preset_add(?,?,?,?)"),
                      QVariantList{presetId < 1 ? ZurvProcedureCall::nullInt() : QVariant(presetId), presetName,
                                   presetData, presetMode},
                      "out_preset_id", 1, errorText);
}

int ZURVDatabase::dbDeleteTrainerPreset(int presetId, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure trainer_preset_del(?)"), QVariantList{presetId},
                      "out_preset_id", 1, errorText);
}

// There is no return value, so an empty errorText is the only sign of success.
void ZURVDatabase::dbLogAction(int hostId, const QString& logText, QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure int_logmsg(?,NULL,0,?)"), QVariantList{hostId, logText}))
        return;
    if (!call.commit()) {
        call.rollback();
        errorText = errInternal + db.lastError().text();
    }
}

int ZURVDatabase::dbCreateResource(const QString& resName, int resHostId, const QString& resHostIp, int resType,
                                   const QString& resDesc, const QString& resSipName, const QString& resShortNum,
                                   QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure int_create_resource(?,?,?,?,?,?,?)"),
                      QVariantList{resName, resHostId == -1 ? ZurvProcedureCall::nullInt() : QVariant(resHostId),
                                   resHostIp, resType, resDesc, resSipName, resShortNum}))
        return 0;
    if (!call.hasRow()) {
        call.rollback();
        return 0;
    }
    // The text is filled on success too, so callers have to judge by the returned id and not by
    // errorText.
    errorText = call.value("out_res_name_dup").toString();
    const int id = call.value("out_res_id").toInt();
    // A negative id reaches the caller unchanged, while 0 also stands for a failed call, a missing
    // row or a failed commit.
    if (id <= 0) {
        call.rollback();
        return id;
    }
    return call.commit() ? id : 0;
}
