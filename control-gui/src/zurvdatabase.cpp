#include "zurvdatabase.h"

#include "database/boundedattach.h"
#include "database/fbcommit.h"
#include "log/onepassargs.h"

#include <cerrno>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include "zurvidentifiers.h"

QString ZURVDatabase::errTransactionStart;
QString ZURVDatabase::errQueryExec;
QString ZURVDatabase::errInternal;

namespace {

const char* const ConnectOptions = "ISC_DPB_LC_CTYPE=UTF-8";
// How often the wait for an attach looks at it between serving events.
const int AttachPollMs = 20;

bool isSecret(const QVariant& v)
{
    return v.userType() == qMetaTypeId<SecretBindValue>();
}

QVariant plainValue(const QVariant& v)
{
    return isSecret(v) ? v.value<SecretBindValue>().value : v;
}

// Prepared with positional markers when values are given; executed directly otherwise.
bool runStatement(QSqlQuery& query, const QString& sql, const std::optional<QVariantList>& bindValues)
{
    if (!bindValues)
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& v : *bindValues)
        query.addBindValue(plainValue(v));
    return query.exec();
}

} // namespace

ZURVDatabase::ZURVDatabase(const QString& host, const QString& file, const QString& user, const QString& password,
                           QObject* parent)
    : QObject(parent)
{
    // The shared texts are written on the application's thread only: a connection made on a
    // worker thread would race the GUI's reads of them.
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread()) {
        errTransactionStart = QCoreApplication::translate("QObject", "Неудачный старт транзакции. ");
        errQueryExec = QCoreApplication::translate("QObject", "Ошибка выполнения запроса. ");
        errInternal = QCoreApplication::translate("QObject", "Внутренняя ошибка БД. ");
    }

    registerConnection(host, file, user, password, QString());
    // Stays on the creating thread: every call is synchronous and the connection may only be used
    // from the thread that made it (an attach runs on a thread of its own and hands it back).
}

ZURVDatabase::~ZURVDatabase()
{
    // Gone while its attach waited up the stack: the attach's thread keeps the connection.
    if (m_attach && m_attach->abandon()) {
        db = QSqlDatabase();
        BoundedAttach::keepName(m_connectionName);
        return;
    }
    m_attach.reset();
    detach();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ZURVDatabase::registerConnection(const QString& host, const QString& file, const QString& user,
                                      const QString& password, const QString& options)
{
    m_connectionName = QStringLiteral("REZE_DATABASE") + createUuid(true);
    db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    db.setHostName(host);
    db.setDatabaseName(file);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(options);
}

QString ZURVDatabase::notAnsweredText()
{
    return tr("База данных не ответила за %1 с").arg(AttachBoundMs / 1000);
}

QString ZURVDatabase::connectionError() const
{
    return m_attachFailure.isEmpty() ? db.lastError().text() : m_attachFailure;
}

QVariant ZURVDatabase::secret(const QVariant& value)
{
    return QVariant::fromValue(SecretBindValue{value});
}

QString ZURVDatabase::secretMask()
{
    return QStringLiteral("'*****'");
}

// The embedded Firebird engine retries its file calls while errno reads EINTR, whatever the call
// returned: an EINTR left in this thread (a child's SIGCHLD during a wait) made a detach spin for
// ever. Every attach and detach starts with errno cleared.
void ZURVDatabase::detach()
{
    // The connection belongs to the attach that waits up the stack until it ends.
    if (m_attach)
        return;
    errno = 0;
    db.close();
}

bool ZURVDatabase::openDb()
{
    // What the wait below serves may call again: it does not open the connection a second time.
    if (m_attach)
        return false;
    if (m_attachesLeft->load() >= MaxAttachesLeft) {
        m_attachFailure = notAnsweredText();
        emit LogMsg(QStringLiteral("attach: %1 earlier attaches still wait for the server").arg(m_attachesLeft->load()));
        return false;
    }
    m_attachFailure.clear();
    const std::shared_ptr<BoundedAttach> attach = BoundedAttach::start(db, m_attachesLeft);
    m_attach = attach;
    const QPointer<ZURVDatabase> self(this);
    QElapsedTimer clock;
    clock.start();
    bool ended = attach->wait(AttachPollMs);
    while (!ended && clock.elapsed() < AttachBoundMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The wrapper went meanwhile (its destructor left the attach to its thread).
        if (!self)
            return false;
        ended = attach->wait(AttachPollMs);
    }
    m_attach.reset();
    if (ended || !attach->abandon())
        return attach->opened();
    leaveAttach();
    return false;
}

void ZURVDatabase::leaveAttach()
{
    const QString left = m_connectionName;
    const QString host = db.hostName(), file = db.databaseName(), user = db.userName(), password = db.password();
    const QString options = db.connectOptions();
    db = QSqlDatabase();
    BoundedAttach::keepName(left);
    registerConnection(host, file, user, password, options);
    m_attachFailure = notAnsweredText();
    emit LogMsg(QStringLiteral("attach: the database did not answer within %1 ms: left to the engine; the connection goes on as [%2]")
                    .arg(AttachBoundMs)
                    .arg(m_connectionName));
}

bool ZURVDatabase::attach()
{
    db.setConnectOptions(QString::fromLatin1(ConnectOptions));
    return openDb();
}

bool ZURVDatabase::checkConnection()
{
    if (m_attach)
        return false;
    if (db.isOpen())
        return true;
    if (!attach()) {
        emit LogMsg(QStringLiteral("checkConnection: %1").arg(connectionError()));
        return false;
    }
    detach();
    if (!attach()) {
        emit LogMsg(QStringLiteral("checkConnection2: %1").arg(connectionError()));
        return false;
    }
    return true;
}

bool ZURVDatabase::changeDatabase(const QString& host, const QString& file, const QString& user,
                                  const QString& password)
{
    // Its connection belongs to the attach that waits up the stack.
    if (m_attach)
        return false;
    if (db.isOpen())
        detach();
    m_stepBaseline = -1;
    const QString old = db.hostName() + QLatin1Char(':') + db.databaseName();
    db.setHostName(host);
    db.setDatabaseName(file);
    db.setUserName(user);
    db.setPassword(password);
    emit LogMsg(QStringLiteral("changeDatabase: %1 -> %2:%3").arg(old, host, file));
    if (attach())
        detach();
    else if (!m_attachFailure.isEmpty())
        return false; // a host that did not answer is not asked a second time at once
    return openDb();
}

bool ZURVDatabase::dbBeginTransaction()
{
    // A connection closed after a connection error is re-opened here too, as before a statement.
    if (!checkConnection())
        return false;
    db.commit();
    return db.transaction();
}

bool ZURVDatabase::dbCommit()
{
    QSqlError error;
    if (fbCommitOrRollBack(db, &error))
        return true;
    // Callers that show the last error after a failed step then show why the commit failed.
    lastError = error;
    emit LogMsg(QStringLiteral("dbCommit: rolled back: %1").arg(error.text()));
    return false;
}

bool ZURVDatabase::dbRollback()
{
    return db.rollback();
}

void ZURVDatabase::closeAfterConnectionError(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError || error.type() == QSqlError::TransactionError) {
        detach();
        m_stepBaseline = -1;
    }
}

int ZURVDatabase::liveQueryCount()
{
    if (!db.isOpen())
        return -1;
    // Runs in a transaction of its own, or in the one dbBeginTransaction opened: neither is a
    // query's.
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = current_connection "
                                   "and mon$transaction_id <> current_transaction"))
        || !count.next())
        return -1;
    const int live = count.value(0).toInt();
    count.finish();
    return live;
}

void ZURVDatabase::noteHandedOut(const QString& statement)
{
    ++m_stepHandedOut;
    if (m_stepCheckPending)
        return;
    m_stepCheckPending = true;
    m_stepFirstStatement = statement;
    QTimer::singleShot(0, this, &ZURVDatabase::checkStepQueries);
}

void ZURVDatabase::checkStepQueries()
{
    m_stepCheckPending = false;
    const int handedOut = m_stepHandedOut;
    m_stepHandedOut = 0;
    const int live = liveQueryCount();
    if (live > m_stepBaseline && m_stepBaseline >= 0)
        emit LogMsg(QStringLiteral("Database: %1 of the %2 queries of the last step still open (%3 in all), the first: %4")
                        .arg(live - m_stepBaseline)
                        .arg(handedOut)
                        .arg(live)
                        .arg(m_stepFirstStatement.simplified().left(200)));
    m_stepBaseline = live;
}

QString ZURVDatabase::statementText(const QSqlQuery& query) const
{
    const QString executed = query.executedQuery();
    return executed.isEmpty() ? query.lastQuery() : executed;
}

QString ZURVDatabase::statementLogText(const QString& statement, const QVariantList& bindValues) const
{
    QString text = statement;
    const int n = bindValues.size();
    int pos = 0;
    for (int index = 0; index < n;) {
        const int quote = text.indexOf(QLatin1Char('\''), pos);
        const int mark = text.indexOf(QLatin1Char('?'), pos);
        if (mark <= 0)
            break;
        if (quote >= 0 && quote < mark && quote > 0) {
            const int closing = text.indexOf(QLatin1Char('\''), quote + 1);
            if (closing < 0)
                break;
            pos = closing + 1;
            continue;
        }
        const QVariant& v = bindValues.at(index);
        QString literal;
        if (isSecret(v)) {
            literal = secretMask();
        } else {
            QSqlField field(QString(), v.type());
            field.setValue(v);
            literal = db.driver() ? db.driver()->formatValue(field) : v.toString();
            if (literal.size() > 264) {
                const bool quoted = literal.startsWith(QLatin1Char('\''));
                literal = literal.left(250) + QStringLiteral("....") + (quoted ? QStringLiteral("'") : QString());
            }
        }
        text.replace(mark, 1, literal);
        pos = mark + literal.size();
        ++index;
    }
    return text.trimmed();
}

QSqlQuery* ZURVDatabase::dbQuery(const QString& sql)
{
    if (!checkConnection())
        return nullptr;
    // The count before the first step that takes queries; later steps start from the last check.
    if (m_stepBaseline < 0 && !m_stepCheckPending)
        m_stepBaseline = liveQueryCount();
    emit queryStart();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    auto* query = new QSqlQuery(sql, db);
    emit queryStop();
    lastError = query->lastError();
    emit LogMsg(OnePass(QStringLiteral("q(%1) %2 %3"), statementLogText(statementText(*query), {}), lastError.text(),
                        QDateTime::currentMSecsSinceEpoch() - started));
    if (lastError.type() == QSqlError::NoError) {
        noteHandedOut(sql);
        return query;
    }
    delete query;
    closeAfterConnectionError(lastError);
    return nullptr;
}

QSqlQuery* ZURVDatabase::dbExec(const QString& sql, const std::optional<QVariantList>& bindValues, bool skipCheck,
                                bool forwardOnly)
{
    if (!skipCheck && !checkConnection())
        return nullptr;
    if (m_stepBaseline < 0 && !m_stepCheckPending)
        m_stepBaseline = liveQueryCount();
    emit queryStart();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    auto* query = new QSqlQuery(db);
    query->setForwardOnly(forwardOnly);
    const bool ok = runStatement(*query, sql, bindValues);
    emit queryStop();
    lastError = query->lastError();
    emit LogMsg(OnePass(QStringLiteral("p(%1) %2 %3"),
                        statementLogText(statementText(*query), bindValues.value_or(QVariantList())), lastError.text(),
                        QDateTime::currentMSecsSinceEpoch() - started));
    if (ok && lastError.type() == QSqlError::NoError) {
        noteHandedOut(sql);
        return query;
    }
    delete query;
    closeAfterConnectionError(lastError);
    return nullptr;
}

bool ZURVDatabase::dbExecute(const QString& sql, const std::optional<QVariantList>& bindValues)
{
    if (!checkConnection())
        return false;
    emit queryStart();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    bool ok;
    QString statement;
    {
        QSqlQuery query(db);
        ok = runStatement(query, sql, bindValues);
        emit queryStop();
        lastError = query.lastError();
        statement = statementText(query);
    }
    emit LogMsg(OnePass(QStringLiteral("e(%1) %2 %3"), statementLogText(statement, bindValues.value_or(QVariantList())),
                        lastError.text(), QDateTime::currentMSecsSinceEpoch() - started));
    closeAfterConnectionError(lastError);
    return ok;
}

bool ZURVDatabase::dbExecuteInTransaction(const QString& sql, const std::optional<QVariantList>& bindValues,
                                          QString& errorText)
{
    errorText.clear();
    if (!dbBeginTransaction()) {
        errorText = errTransactionStart + db.lastError().text();
        return false;
    }
    if (dbExecute(sql, bindValues))
        return dbCommit();
    errorText = lastError.text();
    // The failed statement may have closed the connection, which already ended the transaction.
    if (db.isOpen())
        dbRollback();
    return false;
}

bool ZURVDatabase::dbPing()
{
    if (QSqlQuery* query = dbQuery(QStringLiteral("select 1 from rdb$database"))) {
        query->finish();
        delete query;
    }
    return checkConnection();
}

QString ZURVDatabase::userPasswordDigest(const QString& userName, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((userName + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha3_224)
            .toHex());
}
