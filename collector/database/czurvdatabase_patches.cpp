// Schema patches and database options of CZURVDatabase.
#include "czurvdatabase.h"
#include "nowaitstatement.h"

#include <QHash>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QResource>
#include <QSqlQuery>
#include <QSqlRecord>

QString CZURVDatabase::patchResourceName(int number)
{
    return QStringLiteral(":/patches/patch%1.sql").arg(number, 8, 10, QLatin1Char('0'));
}

// The language patches translate the reference rows the built-in database carries (element and
// part types, roles, voice events, the default channel names): 120 statements each. A database
// with a monitoring model of its own (indicator types, templates) keeps that model's texts as
// its editor wrote them.
QString CZURVDatabase::languagePatchResourceName(const QString& code)
{
    return QStringLiteral(":/patches/patch%1.sql").arg(QStringLiteral("_lang_%1").arg(code));
}

QVector<int> CZURVDatabase::languageSensitivePatches()
{
    // Patch 198 of the patch history rewrote the reference texts in Russian. The list is
    // compared with the level a complete run reaches, so while later patches are carried it
    // does not fire; the language patch then runs only when a client saves LANGUAGE.
    return {198};
}

QStringList CZURVDatabase::splitPatchStatements(const QString& text)
{
    static const QRegularExpression separator(QStringLiteral("\\^(?:[\\r\\n\\x20]+|$)"));
    QStringList statements;
    const QStringList parts = text.split(separator);
    for (const QString& part : parts) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

void CZURVDatabase::checkPatches()
{
    QVector<QResource*> patches;
    for (int n = 2;; ++n) {
        QResource* resource = new QResource(patchResourceName(n));
        if (!resource->isValid()) {
            delete resource;
            break;
        }
        patches.append(resource);
    }
    const int last = patches.size() + 1;
    const int level = getPatchRelease();

    if (level > 1 && level < BaselinePatchLevel && last > BaselinePatchLevel) {
        // The placeholders below the baseline would record the level without its changes: a
        // schema older than the built-in database is left as it is, not marked as raised.
        doLogMsg(0, QStringLiteral("Info: database patch is older than the oldest this collector raises "
                                   "[%1, required %2 to %3]: not patched")
                        .arg(level).arg(BaselinePatchLevel).arg(last));
    } else if (level < last && level > 1) {
        doLogMsg(0, QStringLiteral("Info: trying to patch database from %1 to %2").arg(level).arg(last));
        applyPatches(patches, level - 1, false, false);
        const int reached = getPatchRelease();
        if (reached == last && languageSensitivePatches().contains(reached)) {
            doLogMsg(0, QStringLiteral("Info: reapplying language patch"));
            QString language;
            if (getStrOption(QStringLiteral("LANGUAGE"), &language))
                applyLanguagePatch(language);
        }
    } else if (level == last) {
        doLogMsg(1, QStringLiteral("Info: database patch is correct [%1]").arg(level));
    } else {
        doLogMsg(0, QStringLiteral("Info: database patch is incorrect [%1, required %2]").arg(level).arg(last));
    }
    qDeleteAll(patches);
}

void CZURVDatabase::applyPatches(QVector<QResource*> patches, int first, bool languageMode, bool ignoreErrors)
{
    // A patch may rebuild an index of a large table: its statements are not cut short.
    Unbounded unbounded(this);
    for (int i = first; i < patches.size(); ++i) {
        QResource* patch = patches.at(i);
        const int number = i + 2;
        const bool compressed = patch->compressionAlgorithm() != QResource::NoCompression;
        doLogMsg(0, QStringLiteral("Start patch %1 [size=%2, compressed=%3]->")
                        .arg(number).arg(patch->size())
                        .arg(compressed ? QStringLiteral("yes") : QStringLiteral("no")));
        if (!applyPatch(patch, number, languageMode, ignoreErrors)) {
            doLogMsg(0, QStringLiteral("Error while making patch %1 - exit incomplete").arg(number));
            return;
        }
        doLogMsg(0, QStringLiteral("Patch %1 successfully applied").arg(number));
    }
}

bool CZURVDatabase::applyPatch(QResource* patch, int number, bool noVersionRecord, bool ignoreErrors)
{
    QByteArray bytes = patch->uncompressedData();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QStringList statements = splitPatchStatements(QString::fromUtf8(bytes));
    doLogMsg(0, QStringLiteral("Found %1 sql requests").arg(statements.size()));

    bool result = true;
    int failedAt = 0;
    for (int k = 1; k <= statements.size(); ++k) {
        doLogMsg(0, QStringLiteral("Running sql %1").arg(k));
        if (!runPatchStatement(statements.at(k - 1), ignoreErrors)) {
            doLogMsg(0, QStringLiteral("Sql %1 - failed [patch %2 - interrupted]").arg(k).arg(number));
            result = false;
            failedAt = k;
            break;
        }
        doLogMsg(0, QStringLiteral("Sql %1 - completed").arg(k));
    }

    if (noVersionRecord)
        return result;

    if (!tr_st())
        return false;
    // Only numbers made here and fixed texts go into this statement.
    const QString sql = result
        ? QStringLiteral("update or insert into db_options (option_name, int_value, date_value, description)"
                         " values ('DB_PATCH_RELEASE', %1, 'NOW', 'Successfully patched with %2 changes')"
                         " matching (option_name)").arg(number).arg(statements.size())
        : QStringLiteral("update or insert into db_options (option_name, date_value, description)"
                         " values ('DB_PATCH_RELEASE', 'NOW', 'Patch %1 failed on %2 change')"
                         " matching (option_name)").arg(number).arg(failedAt);
    if (execStatement(sql, nullptr)) {
        tr_co();
    } else {
        doLogMsg(0, QStringLiteral("Error setting DB_OPTIONS [%1]").arg(m_lastError.text()));
        tr_ro();
        result = false;
    }
    return result;
}

bool CZURVDatabase::runPatchStatement(const QString& statement, bool ignoreAllErrors)
{
    static const QRegularExpression alreadyExists(QStringLiteral(" \\w+ already exists"),
                                                  QRegularExpression::CaseInsensitiveOption);
    doLogMsg(0, QStringLiteral("sql:\n%1\n").arg(statement));
    if (!tr_st())
        return false;
    if (execStatement(statement, nullptr)) {
        tr_co();
        return true;
    }
    const QString error = m_lastError.text();
    doLogMsg(0, QStringLiteral("Error patching [%1]").arg(error));
    tr_ro();
    if (ignoreAllErrors || alreadyExists.match(error).hasMatch()) {
        doLogMsg(0, QStringLiteral("Error IGNORED"));
        return true;
    }
    return false;
}

void CZURVDatabase::applyLanguagePatch(const QString& code)
{
    QResource* patch = new QResource(languagePatchResourceName(code));
    if (patch->isValid())
        applyPatches(QVector<QResource*>{patch}, 0, true, true);
    delete patch;
}

int CZURVDatabase::getPatchRelease()
{
    int level = -1;
    if (!getIntOption(QStringLiteral("DB_PATCH_RELEASE"), &level))
        return -1;
    return level;
}

bool CZURVDatabase::readOption(const QString& name, const char* column, QVariant* value)
{
    if (!tr_st())
        return false;
    QVector<QVariant> binds{name};
    QSqlQuery* query = execQuery(QStringLiteral("select %1 from db_options where option_name = ?")
                                     .arg(QLatin1String(column)), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error getting option %1: %2").arg(name, m_lastError.text()));
        tr_ro();
        return false;
    }
    const QString field = QString::fromLatin1(column).toUpper();
    bool found = false;
    while (query->next()) {
        const QVariant v = query->record().value(field);
        if (!v.isNull()) {
            *value = v;
            found = true;
            break;
        }
    }
    query->finish();
    delete query;
    tr_co();
    return found;
}

bool CZURVDatabase::getIntOption(const QString& name, int* value)
{
    QVariant v;
    if (!readOption(name, "int_value", &v))
        return false;
    *value = v.toInt();
    return true;
}

namespace {

// The editable options of each database, as the connection that opened last read them: the
// collector's worker connection opens before its scanner's and tells the control GUI that the
// database is connected, so a write it then sends is judged by the worker's reading.
struct EditableOptionsRegistry
{
    QMutex mutex;
    QHash<QString, QSet<QString>> byDatabase;
};

EditableOptionsRegistry& editableOptionsRegistry()
{
    static EditableOptionsRegistry registry;
    return registry;
}

} // namespace

void CZURVDatabase::loadEditableOptions()
{
    QSet<QString> names;
    bool read = false;
    if (tr_st()) {
        if (QSqlQuery* q = execQuery(QStringLiteral("select option_name from db_options where param_type > 0"))) {
            while (q->next())
                names.insert(q->value(0).toString().trimmed());
            q->finish();
            delete q;
            read = true;
        }
        tr_co();
    }
    if (!read)
        return;
    EditableOptionsRegistry& registry = editableOptionsRegistry();
    QMutexLocker shared(&registry.mutex);
    registry.byDatabase.insert(m_host + QLatin1Char('|') + m_file, names);
}

bool CZURVDatabase::isEditableOption(const QString& name) const
{
    EditableOptionsRegistry& registry = editableOptionsRegistry();
    QMutexLocker shared(&registry.mutex);
    return registry.byDatabase.value(m_host + QLatin1Char('|') + m_file).contains(name);
}

bool CZURVDatabase::getStrOption(const QString& name, QString* value)
{
    QVariant v;
    if (!readOption(name, "str_value", &v))
        return false;
    *value = v.toString();
    return true;
}

bool CZURVDatabase::getDateOption(const QString& name, QDateTime* value)
{
    QVariant v;
    if (!readOption(name, "date_value", &v))
        return false;
    *value = v.toDateTime();
    return true;
}

void CZURVDatabase::setDateOption(const QString& name, const QDateTime& moment)
{
    if (!tr_st()) {
        doLogMsg(0, QStringLiteral("Error setting option %1: transaction fail: %2").arg(name, m_lastError.text()));
        return;
    }
    QVector<QVariant> binds{moment.isValid() ? QVariant(moment) : QVariant(QVariant::DateTime), name};
    if (execStatement(QStringLiteral("update db_options set date_value = ? where option_name = ?"), &binds)) {
        tr_co();
    } else {
        doLogMsg(0, QStringLiteral("Error setting option %1: %2").arg(name, m_lastError.text()));
        tr_ro();
    }
}

NoWaitStatement::Result CZURVDatabase::runWithoutLockWait(const QString& sql)
{
    if (refusedWhileAttaching() || !m_db->isOpen())
        return NoWaitStatement::Result::Failed;
    emit queryStart();
    awaitAnswer();
    QString error;
    const NoWaitStatement::Result result = NoWaitStatement::Run(*m_db, sql, &error);
    m_lastError = result == NoWaitStatement::Result::Done ? QSqlError()
                                                          : QSqlError(error, QString(), QSqlError::StatementError);
    emit queryStop();
    answered();
    return result;
}

NoWaitStatement::Result CZURVDatabase::saveDBOption(const QString& name, const QString& value, const QString& type)
{
    QString column;
    if (type == QLatin1String("int"))
        column = QStringLiteral("int_value");
    else if (type == QLatin1String("string"))
        column = QStringLiteral("str_value");
    else if (type == QLatin1String("date"))
        column = QStringLiteral("date_value");
    else if (type == QLatin1String("float"))
        column = QStringLiteral("float_value");

    doLogMsg(4, QStringLiteral("START set database option"));
    QString nameLiteral;
    QString valueLiteral;
    if (column.isEmpty() || !NoWaitStatement::Literal(name, &nameLiteral) || !NoWaitStatement::Literal(value, &valueLiteral)) {
        doLogMsg(0, QStringLiteral("Error setting option %1: no such type or a NUL in the text").arg(name));
        return NoWaitStatement::Result::Failed;
    }
    // The value travels as text and the database converts it to the column's type, so a value
    // that does not fit fails instead of being turned into 0. A row locked by another client is
    // not waited for: the caller makes the write again later.
    const NoWaitStatement::Result result = runWithoutLockWait(
        QStringLiteral("update db_options set %1 = cast(%2 as varchar(128)) where option_name = %3").arg(column, valueLiteral, nameLiteral));
    if (result != NoWaitStatement::Result::Done) {
        // A write that is lost is said (a locked row is tried again by the worker).
        if (result == NoWaitStatement::Result::Failed)
            doLogMsg(0, QStringLiteral("Error setting option %1: %2").arg(name, m_lastError.text()));
        return result;
    }
    doLogMsg(4, QStringLiteral("STOP set database option"));

    // A new period starts its schedule afresh.
    if (name == QLatin1String("DB_BACKUP_PERIOD") || name == QLatin1String("DB_SWEEP_PERIOD")) {
        if (runWithoutLockWait(QStringLiteral("update db_options set date_value = null where option_name = %1").arg(nameLiteral))
            != NoWaitStatement::Result::Done)
            doLogMsg(0, QStringLiteral("Error setting option %1: %2").arg(name, m_lastError.text()));
    } else if (name == QLatin1String("LANGUAGE")) {
        applyLanguagePatch(value);
    }

    loadMaintenanceSettings();
    emit DBOptionsChange(name, value, type);
    return NoWaitStatement::Result::Done;
}
