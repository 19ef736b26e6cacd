/*
 * Runs database work on a thread of its own: producers hand over tasks under a mutex, and the
 * worker's event loop takes them off the list and executes them through one CZURVDatabase
 * connection. postTask() lists a task, releases one semaphore permit and posts an event; event()
 * then calls processTasks(), which runs neighbouring statements as one transaction and other tasks
 * singly. Results go out as signals. onThreadStarted() creates the connection and the timers, and
 * onThreadFinished() destroys them, so they belong to that thread. checkdb() must come before
 * createControlDB(): while it has an empty database being restored, the first opening and the
 * reconnect timer both hold back.
 */
#include "dbmanager.h"

#include "database/databasefiles.h"

#include "log/onepassargs.h"

#include "database/czurvdatabase.h"
#include "database/fbrequests.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace {

// 1000 is QEvent::User, the first number Qt leaves to applications. event() knows the run request
// by it alone, so another custom event sent to this object needs a different number.
const QEvent::Type RunQueueEvent = QEvent::Type(1000);
// Status writes committed together; bounds the time one transaction holds its rows.
const int WriteBatchLimit = 500;
// The select form is what a queued task carries, and runWriteBatch() recognises variable writes by
// comparing with this exact text. It then binds the same values to the call form below, so both
// must keep the same parameters in the same order.
const QString SetVarSql = QStringLiteral("select * from SNMP_SET_VAR(?, ?, ?, ?, ?)");
const QString SetVarCall = QStringLiteral("execute procedure SNMP_SET_VAR(?, ?, ?, ?, ?)");

// Depends on the order of the enum: a type declared between DBTaskBackup and
// DBTaskFixServiceMoment goes to the front of the queue without being named here.
bool isFrontType(DBTaskType type)
{
    return type == DBTaskResetSEVars || (type >= DBTaskBackup && type <= DBTaskFixServiceMoment);
}

// Tasks whose parameter is a statement run with the bind values.
bool isQueryType(DBTaskType type)
{
    // Works by exclusion: a new task type counts as a statement, and may join a transaction batch,
    // until it is named here or falls in the front range. It must agree with the switch in
    // runTask(), whose default branch executes the parameter as SQL.
    return type != DBTaskResetSEVars && type != DBTaskCleanup && type != DBTaskSaveOption && !isFrontType(type);
}

// Cuts a value before its first NUL character and to the width of the procedure's parameter, in
// characters as the database counts them (a character past the 16-bit range is one), never inside
// one.
QString cutText(const QString& text, int width)
{
    const int nul = text.indexOf(QChar(0));
    const int end = nul >= 0 ? nul : text.size();
    int at = 0;
    // Each turn steps over one character, which is two units for a surrogate pair and one for
    // anything else, a lone surrogate included. For "a", a pair and "b" with width 2, at goes 0,
    // 1, 3, so the pair is kept whole and "b" is left out.
    for (int characters = 0; at < end && characters < width; ++characters)
        at += text.at(at).isHighSurrogate() && at + 1 < end && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    return text.left(at);
}

// Counts a surrogate pair as one, as cutText() does, so the lengths in the log use the same
// measure as the width.
int Characters(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

// A QObject that has a parent cannot be moved to another thread, so the parent has to be null for
// moveToThread() to work. QThread emits started and finished from the new thread, and the direct
// connections make both handlers run there, finished after its event loop has ended.
DBManager::DBManager(QString host, QString file, QString user, QString password, int logLevel, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_file(file)
    , m_user(user)
    , m_password(password)
    , m_logLevel(logLevel)
{
    qDebug().noquote() << QStringLiteral("%1. Thread %2.").arg(QStringLiteral("DBManager"), currentThreadIdText());
    registerMetaTypes();
    moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, this, &DBManager::onThreadStarted, Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, this, &DBManager::onThreadFinished, Qt::DirectConnection);
}

void DBManager::registerMetaTypes()
{
    // Queued calls on the worker carry these; registering twice is harmless.
    qRegisterMetaType<P3Protocol::DbOperationType>("P3Protocol::DbOperationType");
    qRegisterMetaType<P3Protocol::DbOperationStatus>("P3Protocol::DbOperationStatus");
    qRegisterMetaType<SDatabaseStatus>("SDatabaseStatus");
    qRegisterMetaType<PDBDataAnswer>("PDBDataAnswer");
    qRegisterMetaType<DBTaskType>("DBTaskType");
    qRegisterMetaType<DBTaskResults>("DBTaskResults");
}

// The thread is joined before the list is freed, so no run can still hold or take a task. What the
// stop left unrun is deleted here, with one permit taken back for each task.
DBManager::~DBManager()
{
    if (m_thread.isRunning())
        stopThread();
    QMutexLocker lock(&m_queueMutex);
    for (DBTask* task : qAsConst(m_tasks)) {
        m_queueSemaphore.tryAcquire();
        delete task;
    }
    m_tasks.clear();
}

void DBManager::logThread(const char* name)
{
    doLogMsg(0, QStringLiteral("%1. Thread %2.").arg(QLatin1String(name), currentThreadIdText()));
}

void DBManager::startThread()
{
    m_thread.start(QThread::InheritPriority);
}

// Blocks the caller until the batch in progress and onThreadFinished() are done, so it must be
// called from another thread. The interruption request comes first because quit() alone takes
// effect only when control returns to the event loop, and processTasks() would empty the whole
// queue before that.
void DBManager::stopThread()
{
    // A long queue is not worked off first: the stop leaves it between two batches.
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

// Counts only what is still listed; a batch already taken off by processTasks() is not included.
int DBManager::queueLength()
{
    QMutexLocker lock(&m_queueMutex);
    return m_tasks.size();
}

// Can be called from any thread. True means the task is queued, not that it was executed; its
// outcome comes later by signal. False means the queue was full and the task has been deleted and
// counted as lost. Front types are refused by the same test as the others.
bool DBManager::postTask(QObject* requester, QString parameter, QVector<QVariant> binds, DBTaskType type,
                         QHash<QString, QVariant> context)
{
    auto* task = new DBTask{requester, parameter, binds, type, context};
    bool logLine = false;
    int length;
    {
        QMutexLocker lock(&m_queueMutex);
        // The size is tested before the insertion, so a list of exactly m_queueLimit tasks still
        // takes one more. With a limit of 1000 the list can reach 1001, and the next post is
        // refused.
        if (m_tasks.size() > m_queueLimit) {
            const bool first = !m_refusing;
            m_refusing = true;
            ++m_lostUnreported;
            ++m_lostTotal;
            ++m_refusedTotal;
            if (type == DBTaskSetVar) {
                ++m_lostValues;
                ++m_refusedValues;
            }
            // Unlocked before the log line goes out: a directly connected receiver of logmsg may
            // call back into a method that takes this mutex.
            lock.unlock();
            delete task;
            // A refused write is lost: say so at once for the first of a run of refusals; the
            // minute's report gives the count.
            if (first)
                doLogMsg(0, QStringLiteral("async q full [%1]: task %2 refused").arg(m_queueLimit).arg(int(type)));
            return false;
        }
        // One accepted task ends the run of refusals, so the next refusal is logged at once again.
        m_refusing = false;
        if (isFrontType(type))
            m_tasks.prepend(task);
        else
            m_tasks.append(task);
        length = m_tasks.size();
        // Logs when the length enters another hundred, not at each post. Going from 99 to 100
        // gives a line and 101 to 199 give none. If the queue has drained and the next post makes
        // it 40, the mark falls back to 0 silently, and reaching 100 is reported again.
        if (length / 100 != m_reportedHundreds) {
            m_reportedHundreds = length / 100;
            logLine = length >= 100;
        }
    }
    // Released only after the task is in the list, so a permit stands for a task that can already
    // be taken.
    m_queueSemaphore.release();
    if (logLine)
        doLogMsg(4, QStringLiteral("async q %1").arg(length));
    // The run takes every task queued before it begins; it clears the flag first, so a task
    // queued after that posts the next run.
    if (!m_runPosted.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(RunQueueEvent));
    return true;
}

// Keeps a quarter of the queue out of what it offers, leaving space for tasks posted without
// asking. With a limit of 1000 and 600 tasks queued it gives 1000 - 250 - 600 = 150; from 750
// tasks on it gives 0.
int DBManager::room()
{
    QMutexLocker lock(&m_queueMutex);
    return std::max(0, m_queueLimit - m_queueLimit / 4 - int(m_tasks.size()));
}

// The request is cleared only when there is room, so one made while the queue is full stays for a
// later batch. The exchange makes one request yield one signal, even if another thread touches the
// flag between the two tests.
void DBManager::announceRoom()
{
    // The flag is read after the run took its tasks off the list: a producer that asked before
    // that hears of it here, one that asked later sees the room itself (see wantRoom()).
    if (m_roomWanted.load() && room() > 0 && m_roomWanted.exchange(false))
        emit roomAvailable();
}

// For writes given up before they reached this queue. A negative values means that all of them
// were variable values; otherwise the number is held to count. For example, count 5 with values -1
// or 9 adds 5 to m_lostValues, and with values 2 adds 2.
void DBManager::countLostWrites(int count, int values)
{
    if (count <= 0)
        return;
    QMutexLocker lock(&m_queueMutex);
    m_lostUnreported += count;
    m_lostTotal += count;
    m_lostValues += values < 0 ? count : std::min(values, count);
}

// For a task that was accepted and taken off the list but found no connection. It leaves the
// refusal counters alone, which are for tasks turned away in postTask().
void DBManager::countLostTask(DBTaskType type)
{
    QMutexLocker lock(&m_queueMutex);
    ++m_lostUnreported;
    ++m_lostTotal;
    if (type == DBTaskSetVar)
        ++m_lostValues;
}

// Reads and clears the unreported count under one lock, so a loss counted meanwhile goes into the
// next report instead of vanishing. Runs from the timer and once more when the thread ends, and
// says nothing when nothing was lost.
void DBManager::reportLostWrites()
{
    qint64 lost;
    {
        QMutexLocker lock(&m_queueMutex);
        lost = m_lostUnreported;
        m_lostUnreported = 0;
    }
    if (lost > 0)
        doLogMsg(0, QStringLiteral("LOST WRITES: %1 values and statuses not stored since the last report (%2 since start)")
                        .arg(lost).arg(m_lostTotal.load()));
}

bool DBManager::postSimpleTask(DBTaskType type, QString parameter)
{
    return postTask(this, parameter, {}, type, {});
}

bool DBManager::postResetSEVars(uint seId)
{
    return postSimpleTask(DBTaskResetSEVars, QString::number(seId));
}

bool DBManager::postBackup(uchar op, const QString& client)
{
    // The code goes through signed text and back. 200 becomes -56, is queued as "-56", and the
    // quint8 cast in runTask() makes it 200 again, so the two casts belong together.
    return postTask(this, QString::number(qint8(op)), {}, DBTaskBackup, {{QStringLiteral("client"), client}});
}

bool DBManager::postRestore(QString filename, const QString& client)
{
    return postTask(this, filename, {}, DBTaskRestore, {{QStringLiteral("client"), client}});
}

bool DBManager::postOptionsReload()
{
    return postSimpleTask(DBTaskReloadOptions, QString());
}

bool DBManager::postOptionWrite(const QString& name, const QString& value, const QString& type)
{
    // The binds here are only a carrier: runTask() reads value at index 0 and type at index 1 and
    // passes them to saveOption(). No statement is bound with them, and the name travels as the
    // parameter.
    return postTask(this, name, {value, type}, DBTaskSaveOption, {});
}

void DBManager::saveOption(const QString& name, const QString& value, const QString& type)
{
    // A newer write of the option takes the place of one still waiting for its row.
    if (m_lockedOptions.remove(name) > 0)
        doLogMsg(1, QStringLiteral("option write of \"%1\" waiting for a lock replaced by a newer one").arg(name));
    LockedOption option{value, type, {}};
    // Started once for each write requested. Retries carry a copy of the running timer, so the
    // time allowed for waiting counts from here and not from the latest attempt.
    option.since.start();
    tryOption(name, option);
}

// Makes one attempt and returns true only when the option was stored. A locked row or an absent
// connection keeps the write in m_lockedOptions for the retry timer; any other failure, or a wait
// that has lasted too long, drops it with a log line.
bool DBManager::tryOption(const QString& name, const LockedOption& option)
{
    if (!m_worker)
        return false;
    // Looked up before the attempt changes the map. It tells a first attempt from a retry, so that
    // the wait is logged once and not at every turn of the timer.
    const bool waiting = m_lockedOptions.contains(name);
    NoWaitStatement::Result result = m_worker->saveDBOption(name, option.value, option.type);
    // A write the control program was not told about waits for the connection to come back as
    // for a lock: it reached the worker while the database did not answer.
    const bool connectionGone = result == NoWaitStatement::Result::Failed && m_worker->status().state != 0;
    if (connectionGone)
        result = NoWaitStatement::Result::Locked;
    switch (result) {
    case NoWaitStatement::Result::Done:
        m_lockedOptions.remove(name);
        if (waiting)
            doLogMsg(1, QStringLiteral("option write of \"%1\" made once the lock went").arg(name));
        return true;
    case NoWaitStatement::Result::Locked:
        // Checked after the attempt, so a write whose time is up still gets a last try, and is
        // dropped only if that one meets the lock too.
        if (option.since.elapsed() >= m_optionLockKeepMs) {
            m_lockedOptions.remove(name);
            doLogMsg(0,
                     OnePass(QStringLiteral("option write of \"%1\" dropped: its row stayed locked for %2 ms"), name,
                             m_optionLockKeepMs));
            return false;
        }
        if (!waiting)
            doLogMsg(1, connectionGone ? QStringLiteral("option write of \"%1\" finds no connection: made once it is back").arg(name)
                                       : QStringLiteral("option write of \"%1\" meets a lock: made once the lock goes").arg(name));
        m_lockedOptions.insert(name, option);
        // A timer that already runs is left alone. Restarting it for each newly locked option
        // would push back the retry of those already waiting.
        if (m_optionRetryTimer && !m_optionRetryTimer->isActive())
            m_optionRetryTimer->start();
        return false;
    case NoWaitStatement::Result::Failed:
        break;
    }
    m_lockedOptions.remove(name);
    doLogMsg(0, QStringLiteral("option write of \"%1\" not stored: %2").arg(name, m_worker->lastError().text()));
    return false;
}

// Walks over a copy of the names because tryOption() removes and inserts entries of the map. The
// entry is looked up again and passed as a copy for the same reason: a reference into the map
// would dangle once tryOption() removes the entry.
void DBManager::retryLockedOptions()
{
    const QStringList names = m_lockedOptions.keys();
    for (const QString& name : names) {
        const auto it = m_lockedOptions.constFind(name);
        if (it != m_lockedOptions.constEnd())
            tryOption(name, LockedOption(it.value()));
    }
    // The timer runs only while something waits; tryOption() starts it again at the next lock.
    if (m_lockedOptions.isEmpty() && m_optionRetryTimer)
        m_optionRetryTimer->stop();
}

bool DBManager::event(QEvent* e)
{
    if (e->type() == RunQueueEvent) {
        // Cleared before the run, not after. A task posted just after the last look at the queue
        // would otherwise find the flag set, post no event and stay until some later post. The
        // cost is at most a run that finds nothing to do.
        m_runPosted = false;
        processTasks();
        return true;
    }
    return QObject::event(e);
}

void DBManager::processTasks()
{
    // The interruption is tested first, so a stop takes no permit for a task it leaves in the
    // list.
    while (!m_thread.isInterruptionRequested() && m_queueSemaphore.tryAcquire()) {
        // One task, or a run of status writes that share one transaction.
        QList<DBTask*> batch;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_tasks.isEmpty())
                return;
            batch.append(m_tasks.takeFirst());
            // Gathers only neighbours at the head of the list, so execution keeps the queue's
            // order. With writes A, B, an option write and then C, the batch is A and B; the
            // option write runs alone, and C comes after it. The permit is asked for last, when a
            // task is sure to be taken for it.
            if (isQueryType(batch.first()->type)) {
                while (batch.size() < WriteBatchLimit && !m_tasks.isEmpty() && isQueryType(m_tasks.first()->type)
                       && m_queueSemaphore.tryAcquire())
                    batch.append(m_tasks.takeFirst());
            }
        }
        // Said before the batch runs: a waiting producer refills the queue meanwhile.
        announceRoom();
        if (batch.size() > 1)
            runWriteBatch(batch);
        else
            runTask(batch.first());
        // The tasks belong to this loop until here. runTask() and runWriteBatch() use them without
        // freeing them, so nothing may keep a pointer to one afterwards.
        qDeleteAll(batch);
    }
}

// Runs one task on the worker's thread. The named types act on the worker directly; all others are
// statements, whose outcome goes through finishQueryTask(). It is also the fallback for each task
// of a batch that was rolled back, so it must not rely on an open transaction.
void DBManager::runTask(DBTask* task)
{
    switch (task->type) {
    case DBTaskResetSEVars:
        if (m_worker) {
            // Completion is announced only when there is a worker; without one the requester gets
            // no signal for this task.
            const bool ok = m_worker->resetSEVars(task->parameter.toInt());
            emit simpleTaskCompleted(task->requester, ok, task->type, task->parameter);
        }
        return;
    case DBTaskCleanup:
        // A direct call: the cleanup request has been made when this returns, before the next task
        // is taken.
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, "StartCleanupRequest", Qt::DirectConnection);
        return;
    case DBTaskBackup:
        // Queued, unlike the cleanup above: the backup request is handled when the event loop gets
        // control again, after the current run over the queue has ended.
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, "StartBackupRequest", Qt::QueuedConnection,
                                      Q_ARG(P3Protocol::DbOperationType,
                                            P3Protocol::DbOperationType(quint8(task->parameter.toInt()))),
                                      Q_ARG(bool, false), Q_ARG(QString, task->context.value(QStringLiteral("client")).toString()));
        return;
    case DBTaskRestore:
        // A client names a listed backup: a path would skip the checks and the safety backup
        // that the collector's own full-path restores do without.
        if (task->parameter.contains(QLatin1Char('/'))) {
            emit restoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
            return;
        }
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, "StartRestoreRequest", Qt::QueuedConnection,
                                      Q_ARG(QString, task->parameter),
                                      Q_ARG(QString, task->context.value(QStringLiteral("client")).toString()));
        return;
    case DBTaskReloadOptions:
        if (m_worker)
            m_worker->loadMaintenanceSettings();
        return;
    case DBTaskFixServiceMoment:
        if (m_worker)
            m_worker->setDateOption(task->parameter, QDateTime::currentDateTime());
        return;
    case DBTaskSaveOption:
        saveOption(task->parameter, task->binds.value(0).toString(), task->binds.value(1).toString());
        return;
    default:
        break;
    }
    bool success = false;
    PDBDataAnswer answer = nullptr;
    executeSqlQuery(task->parameter, task->binds, &success, &answer);
    // Counts a loss only when the connection is missing or not in state 0. A statement that the
    // database itself rejected is reported as failed, but is not added to the lost writes.
    if (!success && (!m_worker || m_worker->status().state != 0))
        countLostTask(task->type);
    finishQueryTask(task, success, answer);
}

// Passes one outcome on, and with it the ownership of the answer. If anyone is connected to
// sqlQueriesCompleted, the result goes into a list: the batch's own when collected is given, else
// a list of one sent at once. The single signal is then not emitted at all. Otherwise each task is
// told through sqlQueryCompleted. A failed task arrives with a null answer.
void DBManager::finishQueryTask(DBTask* task, bool success, PDBDataAnswer answer, DBTaskResults* collected)
{
    if (answer) {
        answer->taskType = task->type;
        answer->context = task->context;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&DBManager::sqlQueriesCompleted))) {
        DBTaskResults one;
        DBTaskResults* into = collected ? collected : &one;
        into->append(DBTaskResult{task->requester, success, answer, task->type, task->context});
        if (!collected)
            deliverResults(&one);
        return;
    }
    // The receiver owns the answer; nobody listening means nobody would free it.
    if (answer && !isSignalConnected(QMetaMethod::fromSignal(&DBManager::sqlQueryCompleted))) {
        delete answer;
        answer = nullptr;
    }
    emit sqlQueryCompleted(task->requester, success, answer);
}

// The results are swapped out before the signal, so the caller's list is already empty when
// receivers run and the same answers cannot be sent twice. An empty list gives no signal.
void DBManager::deliverResults(DBTaskResults* collected)
{
    if (collected->isEmpty())
        return;
    DBTaskResults results;
    results.swap(*collected);
    emit sqlQueriesCompleted(results);
}

void DBManager::runWriteBatch(const QList<DBTask*>& batch)
{
    // Many writes, one commit: the statements run in one transaction. A statement that fails on its own (its savepoint is undone) fails only its
    // task; a lost connection, a deadlock or a failed commit rolls the batch back and runs its
    // tasks one by one through the path that reconnects and retries.
    QVector<PDBDataAnswer> answers(batch.size(), nullptr);
    // The order of the tests matters: the transaction is begun only on a connection in state 0. If
    // it cannot begin, the whole block is skipped, so there is nothing to roll back, and the tasks
    // run singly.
    bool oneByOne = !m_worker || m_worker->status().state != 0 || !m_worker->tr_st();
    if (!oneByOne) {
        QSqlDatabase* db = m_worker->connection();
        // Variable writes, the bulk of a batch, share one prepared call: the procedure returns
        // exactly one row, so it runs as an executed procedure, without a cursor to reopen.
        QSqlQuery setVarCall(*db);
        // Prepared when the first variable write turns up, so a batch without one costs no
        // preparation. If preparing fails, that write runs through a query of its own with the
        // select text, and the next one tries the preparation again.
        bool setVarPrepared = false;
        for (int i = 0; i < batch.size() && !oneByOne; ++i) {
            const DBTask* task = batch.at(i);
            m_worker->awaitAnswer();
            const bool setVar = task->parameter == SetVarSql;
            if (setVar && !setVarPrepared)
                setVarPrepared = setVarCall.prepare(SetVarCall);
            // Other statements get one of their own: the driver cannot run a prepared selectable
            // procedure again while its earlier cursor is open.
            QSqlQuery own(*db);
            QSqlQuery& query = setVar && setVarPrepared ? setVarCall : own;
            bool executed = &query == &setVarCall || query.prepare(task->parameter);
            if (executed) {
                // Values are bound by position, so the order in which the posting method built
                // them must be that of the question marks in its statement.
                for (int b = 0; b < task->binds.size(); ++b)
                    query.bindValue(b, task->binds.at(b));
                executed = query.exec();
            }
            QSqlError error = query.lastError();
            if (executed) {
                auto* result = new DBDataAnswer;
                result->record = query.record();
                const int columns = result->record.count();
                // The rows are read to the end even for writes. Firebird runs a selectable
                // procedure as its rows are fetched, so an error can first appear here, after
                // exec() has succeeded; hence the second look at lastError() below.
                while (query.next()) {
                    QList<QVariant> row;
                    row.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        row.append(query.value(c));
                    result->rows.append(row);
                }
                error = query.lastError();
                if (error.type() == QSqlError::NoError) {
                    // Kept under the task's own index. An entry that stays null marks a statement
                    // that failed, and the final loop reports it so.
                    answers[i] = result;
                    continue;
                }
                delete result;
            }
            doLogMsg(0, QStringLiteral("Error executing query [%1]->[%2]. Thread %3.")
                            .arg(task->parameter, error.text(), currentThreadIdText()));
            const QString text = error.text();
            // Separates errors that end the whole transaction from those of one statement. A
            // constraint error, for instance, leaves oneByOne false and the loop goes on with the
            // next task, while a deadlock stops the loop. Deadlocks and invalid transactions are
            // recognised by the message text, as in executeSqlQuery().
            if (error.type() == QSqlError::ConnectionError || error.type() == QSqlError::TransactionError
                || text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
                || text.contains(QLatin1String("invalid transaction"), Qt::CaseInsensitive)
                || m_worker->answerCut())
                oneByOne = true;
        }
        // Released before the transaction ends: its end may drop a cut connection.
        setVarCall.clear();
        // The rollback also undoes the statements that had succeeded. That is what allows every
        // task of the batch to run again below without its write being made twice.
        if (oneByOne)
            m_worker->tr_ro();
        else if (!m_worker->tr_co())
            oneByOne = true;
    }
    if (oneByOne) {
        // Answers gathered before the rollback describe work that no longer stands, so they are
        // freed and the new runs produce their own. Deleting the null entries does nothing.
        qDeleteAll(answers);
        for (DBTask* task : batch)
            runTask(task);
        return;
    }
    // Filled and delivered only after the commit, so no receiver hears of a success that could
    // still be undone.
    DBTaskResults collected;
    collected.reserve(batch.size());
    for (int i = 0; i < batch.size(); ++i)
        finishQueryTask(batch.at(i), answers.at(i) != nullptr, answers.at(i), &collected);
    deliverResults(&collected);
}

// Runs one statement and, if it failed with a deadlock or an invalid transaction, renews the
// connection and tries it once more. Other errors go straight back to the caller, as does a
// failure in state 2, where the database is regenerating. When there is no worker, success stays
// false and the answer null.
void DBManager::executeSqlQuery(QString sql, QVector<QVariant> binds, bool* success, PDBDataAnswer* answer)
{
    *answer = nullptr;
    *success = false;
    if (!m_worker)
        return;
    QString errorText;
    m_worker->selectToAnswer(sql, &binds, success, answer, &errorText);
    if (*success || m_worker->status().state == 2)
        return;
    if (!errorText.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
        && !errorText.contains(QLatin1String("invalid transaction"), Qt::CaseInsensitive))
        return;
    doLogMsg(0, QStringLiteral("deadlock: trying to reconnect to db"));
    logThread("executeSqlQuery");
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    // Bounded: a connection the engine does not let go is left to it and a new one opens.
    if (!m_worker->closeConnection())
        doLogMsg(0, QStringLiteral("reconnect: immediate disconnect failed!"));
    if (!m_worker->open()) {
        doLogMsg(0, QStringLiteral("reconnect: fail: %1").arg(m_worker->lastError().text()));
    } else {
        m_worker->closeConnection();
        if (!m_worker->open()) {
            doLogMsg(0, QStringLiteral("reconnect: fail2: %1").arg(m_worker->lastError().text()));
        } else {
            doLogMsg(0, QStringLiteral("reconnect: ok"));
            // The only repeat: there is no loop, so a second deadlock goes back to the caller as
            // the result.
            m_worker->selectToAnswer(sql, &binds, success, answer, &errorText);
        }
    }
    publishWorkerState();
    // Started afresh whether or not the reconnection worked, so the next automatic attempt comes a
    // full interval from now.
    if (m_reconnectTimer)
        m_reconnectTimer->start(m_reconnectInterval);
}

// The first code to run on the new thread. checkdb() goes first because createControlDB() opens
// the database, and must find the file in place or see in m_emptyDbRestore that it is still being
// made.
void DBManager::onThreadStarted()
{
    doLogMsg(0, QStringLiteral("STARTED"));
    logThread("operator()");
    checkdb();
    createControlDB();
    // Created here and not in the constructor: a Qt timer has to be started and stopped on the
    // thread it belongs to.
    m_lossReportTimer = new QTimer;
    connect(m_lossReportTimer, &QTimer::timeout, this, &DBManager::reportLostWrites);
    m_lossReportTimer->start(m_lossReportInterval);
    // Tasks posted before the thread ran wait for the first turn of the event loop.
    if (queueLength() > 0)
        QCoreApplication::postEvent(this, new QEvent(RunQueueEvent));
}

void DBManager::createControlDB()
{
    logThread("createControlDB");
    // A fixed word stands in the password's place, so this line does not carry the password into
    // the log.
    doLogMsg(1, QStringLiteral("db [host=%1,file=%2,user=%3,pwd=%4]").arg(m_host, m_file, m_user, QStringLiteral("SEX")));
    // Built on the worker's thread because Qt lets a database connection be used only from the
    // thread that created it.
    m_worker = new CZURVDatabase(m_host, m_file, m_user, m_password, QStringLiteral("REZE_DATABASE_ASYNC"));
    m_worker->setSchedulerEnabled(true);
    // A negative value means that nothing was set: the worker then keeps its own default. Zero is
    // passed on as a real setting. The two limits that follow work the same way.
    if (m_restoreInterval >= 0)
        m_worker->setRestoreInterval(m_restoreInterval);
    if (m_answerBound >= 0)
        m_worker->setAnswerBound(m_answerBound);
    if (m_safetyDiskLimit >= 0)
        m_worker->setSafetyBackupDiskLimit(m_safetyDiskLimit);
    // The schema patches run here, on the worker's thread, whenever its connection opens: the
    // main thread keeps answering P3 meanwhile, and the worker's state (which lets the scanner
    // start) is published only once the schema is current.
    m_worker->setPatchingOnOpen(true);
    connect(m_worker, &CZURVDatabase::logmsg, this, &DBManager::doLogMsg);
    connect(m_worker, &CZURVDatabase::statusChanged, this, &DBManager::doStatusChanged);
    connect(m_worker, &CZURVDatabase::serviceProcessStatus, this, &DBManager::serviceProcessStatus);
    // Posted as a task instead of being done inside the worker's signal. The cleanup waits its
    // turn behind the queued writes, while the service moment below is a front type and goes ahead
    // of them.
    connect(m_worker, &CZURVDatabase::serviceRequired_Cleanup, this,
            [this]() { postSimpleTask(DBTaskCleanup, QString()); });
    connect(m_worker, &CZURVDatabase::serviceRequired_FixServiceMoment, this,
            [this](QString opname) { postSimpleTask(DBTaskFixServiceMoment, opname); });
    connect(m_worker, &CZURVDatabase::backupProcessStatus, this, &DBManager::backupProcessStatus);
    connect(m_worker, &CZURVDatabase::restoreProcessStatus, this, &DBManager::restoreProcessStatus);
    connect(m_worker, &CZURVDatabase::backupListStatus, this, &DBManager::backupListStatus);
    connect(m_worker, &CZURVDatabase::DBOptionsChange, this, &DBManager::optionChanged);
    m_optionRetryTimer = new QTimer;
    m_optionRetryTimer->setInterval(m_optionRetryMs);
    connect(m_optionRetryTimer, &QTimer::timeout, this, &DBManager::retryLockedOptions);
    // A connection the server stopped answering is given up: a new one at once, not at the
    // next turn of the reconnection timer.
    connect(m_worker, &CZURVDatabase::connectionCut, this, [this] { QTimer::singleShot(0, this, &DBManager::onReconnectTimer); });
    // While an empty database is being restored the file is not ready, so nothing is opened here.
    // The reconnect timer started below opens it once the restore has ended.
    if (!m_emptyDbRestore && !m_worker->open())
        doLogMsg(1, QStringLiteral("db open error [%1]").arg(m_worker->lastError().text()));
    fileStartAlarm();
    publishWorkerState();
    m_reconnectTimer = new QTimer;
    m_reconnectTimer->setInterval(m_reconnectInterval);
    connect(m_reconnectTimer, &QTimer::timeout, this, &DBManager::onReconnectTimer);
    m_reconnectTimer->start();
}

void DBManager::onReconnectTimer()
{
    // Keeps off a connection that is already open, a database in state 2 and a file still being
    // created. The same test lets connectionCut call this method at any moment without disturbing
    // a connection that is already back.
    if (!m_worker || m_worker->isOpen() || m_worker->status().state == 2 || m_emptyDbRestore)
        return;
    doLogMsg(1, QStringLiteral("TRY RECONNECT TO THE DATABASE.."));
    if (!m_worker->open()) {
        doLogMsg(1, QStringLiteral("RECONNECT TO THE DATABASE FAILED [%1]").arg(m_worker->lastError().text()));
        return;
    }
    m_worker->closeConnection();
    if (m_worker->open())
        doLogMsg(0, QStringLiteral("RECONNECTED TO THE DATABASE - SUCCESSFULLY"));
    fileStartAlarm();
    publishWorkerState();
}

void DBManager::raiseStartAlarm(const QString& line, const QString& file)
{
    // checkdb() runs before there is a worker, so the alarm can only be logged for now. The file's
    // name is kept until fileStartAlarm() has an open database to write the event to; a later
    // alarm replaces an earlier one.
    doLogMsg(0, QStringLiteral("ALARM: checkdb: ") + line);
    m_startAlarmFile = file;
}

void DBManager::fileStartAlarm()
{
    // Called after the first opening and after each reconnection. Until the database is open the
    // alarm stays pending, and clearing the name below makes it a single event.
    if (m_startAlarmFile.isEmpty() || !m_worker || !m_worker->isOpen())
        return;
    // As the event log tells a restore that ended with errors, with the file concerned.
    m_worker->logEvent(CZURVDatabase::eventText(P3Protocol::dbOpRestore, P3Protocol::dbStFinishedWithErrors,
                                                QStringLiteral(" (%1)").arg(CZURVDatabase::baseName(m_startAlarmFile))),
                       1);
    m_startAlarmFile.clear();
}

// Copies the state into an atomic, so that other threads can read it without touching the worker.
// -1 means that there is no worker.
void DBManager::publishWorkerState()
{
    m_workerState.store(m_worker ? m_worker->status().state : -1);
}

// Undoes onThreadStarted() on the same thread, after its event loop has ended. The timers go
// before the worker that their handlers use, and the pointers are set to null so that code testing
// them sees them gone.
void DBManager::onThreadFinished()
{
    delete m_emptyDbRestore;
    m_emptyDbRestore = nullptr;
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
    delete m_lossReportTimer;
    m_lossReportTimer = nullptr;
    delete m_optionRetryTimer;
    m_optionRetryTimer = nullptr;
    for (auto it = m_lockedOptions.constBegin(); it != m_lockedOptions.constEnd(); ++it)
        doLogMsg(0, QStringLiteral("option write of \"%1\" dropped: its row was still locked at the stop").arg(it.key()));
    m_lockedOptions.clear();
    reportLostWrites();
    if (m_worker) {
        m_worker->closeWithin(CZURVDatabase::DetachBoundMs);
        // Called directly to pass on the state reached by closing. It must precede the deletion,
        // because doStatusChanged() does nothing without a worker; the signals are cut after it,
        // so the destructor's own do not come back here.
        doStatusChanged(m_worker->status());
        disconnect(m_worker, nullptr, this, nullptr);
        delete m_worker;
        m_worker = nullptr;
        publishWorkerState();
    }
    // Tasks left by the stop are only counted here; they stay in the list and the destructor frees
    // them.
    const int left = queueLength();
    if (left > 0)
        doLogMsg(1, QStringLiteral("%1 queued tasks not run").arg(left));
    doLogMsg(0, QStringLiteral("STOPPED"));
}

void DBManager::doLogMsg(int level, QString MSG)
{
    // Lower levels are more important, and level 0 passes whenever m_logLevel is 0 or more. The
    // text has already been built when this test is made, so methods called for every value ask
    // logs() first.
    if (level <= m_logLevel)
        emit logmsg(level, QStringLiteral("DBM: ") + MSG);
}

void DBManager::doStatusChanged(SDatabaseStatus status)
{
    if (!m_worker)
        return;
    publishWorkerState();
    doLogMsg(1,
             OnePass(QStringLiteral("Status [%1+%2,reg=%3]"), statusText(status.state), status.activityFlags,
                     status.regenerationStage));
    emit statusChanged(status);
}

QString DBManager::statusText(int state)
{
    // The same numbers steer the code elsewhere: batches run only in state 0, and state 2 holds
    // back reconnecting and repeated statements.
    switch (state) {
    case 0: m_statusText = QStringLiteral("connected"); break;
    case 1: m_statusText = QStringLiteral("disconnected"); break;
    case 2: m_statusText = QStringLiteral("regenerating"); break;
    default: m_statusText = QStringLiteral("unknown"); break;
    }
    return m_statusText;
}

void DBManager::setFirebirdOwnership(QDir dir)
{
    const struct passwd* user = getpwnam("firebird");
    const struct group* group = getgrnam("firebird");
    if (!user || !group)
        return;
    // canonicalPath() is empty for a folder that does not exist, so the folder has to be created
    // before this is called. On a host without the firebird user or group it is left as it is.
    const QByteArray path = QFile::encodeName(dir.canonicalPath());
    if (chown(path.constData(), user->pw_uid, group->gr_gid) != 0) {
        // refused: silent, as the database server may not need the folder
    }
}

bool DBManager::requestBackupList()
{
    // Runs on the caller's thread: the worker's backup folder is read under its own lock.
    if (!m_worker)
        return false;
    m_worker->sendBackupList();
    return true;
}

// True does not promise an empty database: checkdb() first tries to recover what a restore left
// beside the missing file, and makes a new one only when that gives nothing.
bool DBManager::willCreateDatabase() const
{
    return !QFileInfo::exists(m_file) && m_file.contains(QLatin1Char('/'));
}

// Goes from what preserves data to what creates anew: an existing file is used, then a restore's
// leftover is put in place, and only then is an empty database restored from the built-in backup.
// True in the last case means that the restore has started, not that it is finished;
// m_emptyDbRestore stays set until then.
bool DBManager::checkdb()
{
    const QString old = CZURVDatabase::restoreOldName(m_file);
    if (QFileInfo::exists(m_file)) {
        // A restore's swap keeps the old copy until the restored database is in place and open.
        if (!old.isEmpty() && QFileInfo(old).isFile())
            raiseStartAlarm(QStringLiteral("[%1] found beside the database [%2]: a restore's swap did not finish; the "
                                           "database is used as it is, and [%1], the database as it was before that "
                                           "restore, is kept")
                                .arg(old, m_file),
                            old);
        return true;
    }
    if (!willCreateDatabase()) {
        // Without a folder the extracted backup would land at the file-system root.
        doLogMsg(0, QStringLiteral("checkdb: database path [%1] names no directory - no regeneration").arg(m_file));
        return false;
    }
    // What a restore left beside a missing database holds its data: an empty one would not.
    const DatabaseFiles::Recovery recovery = DatabaseFiles::recoverMissing(m_host, m_file, m_user, m_password);
    if (!recovery.used.isEmpty()) {
        raiseStartAlarm(QStringLiteral("the database [%1] is missing: [%2], left by a restore that did not finish, "
                                       "is put in its place%3")
                            .arg(m_file, recovery.used,
                                 recovery.problems.isEmpty() ? QString() : QStringLiteral(" (not taken: %1)").arg(recovery.problems)),
                        recovery.used);
        return true;
    }
    if (!recovery.problems.isEmpty())
        raiseStartAlarm(QStringLiteral("the database [%1] is missing and what a restore left beside it does not open "
                                       "(%2): an empty database is made")
                            .arg(m_file, recovery.problems),
                        m_file);
    QDir dir = QFileInfo(m_file).absoluteDir();
    if (!dir.exists()) {
        QDir().mkpath(dir.absolutePath());
        setFirebirdOwnership(dir);
    }
    // Built after mkpath(), as the canonical path of a missing folder would be empty and the file
    // would land at the root. A copy left by an earlier start is removed first.
    const QString path = dir.canonicalPath() + QStringLiteral("/REZE.fbk");
    QFile in(QStringLiteral(":/DB/REZE.fbk"));
    QFile out(path);
    QFile::remove(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        doLogMsg(0, QStringLiteral("checkdb: Extract database backup from resource to file [%1] - FAIL").arg(path));
        return false;
    }
    out.write(in.readAll());
    // Closed before the request starts, so that buffered data is written out and the restoring
    // process reads a complete file.
    out.close();
    doLogMsg(0, QStringLiteral("checkdb: Extract database backup from resource to file [%1] - OK").arg(path));
    auto* request = new QFBRestoreRequestExt(nullptr, m_host, m_file, m_user, m_password);
    request->backupFile = path;
    request->removeBackupFile = true;
    request->replaceDatabase = false;
    // Set before start(), so that the finish handler finds the request even if it ends at once.
    // While it is set, neither createControlDB() nor the reconnect timer opens the database.
    m_emptyDbRestore = request;
    connect(request, &QFBCustomRequestExt::logmsg, this, &DBManager::doLogMsg);
    connect(request, &QFBCustomRequestExt::RequestFinished, this, [this]() {
        // Reads the member instead of capturing the pointer, so a signal that arrives after the
        // member was set to null does nothing.
        auto* r = static_cast<QFBRestoreRequestExt*>(m_emptyDbRestore.load());
        if (!r)
            return;
        // Both tests are needed: the exit code has no meaning when the process crashed.
        const bool ok = r->process.exitStatus() == QProcess::NormalExit && r->process.exitCode() == 0;
        doLogMsg(0, QStringLiteral("Database restore from [%1] to [%2] - ").arg(r->backupFile, r->databaseFile)
                        + (ok ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(r->process.exitCode())));
        if (ok) {
            QString reason;
            const bool zoned = CZURVDatabase::setCreatedDatabaseTimeZone(m_host, m_file, m_user, m_password, &reason);
            doLogMsg(0, QStringLiteral("Set TIMEZONE_DIFF of the new database to %1 - %2")
                            .arg(CZURVDatabase::hostTimeZoneHours())
                            .arg(zoned ? QStringLiteral("OK") : QStringLiteral("FAIL[%1]").arg(reason)));
        }
        // Not deleted at once, because this runs inside a signal of that same object.
        r->deleteLater();
        // Lets onReconnectTimer() open the new database at its next turn, with the time zone step
        // above already done.
        m_emptyDbRestore = nullptr;
    });
    const bool started = request->start(1000);
    doLogMsg(0, QStringLiteral("checkdb: Start database restore empty from file [%1] - %2")
                    .arg(path, started ? QStringLiteral("OK") : QStringLiteral("FAIL")));
    if (!started) {
        delete request;
        m_emptyDbRestore = nullptr;
    }
    return started;
}

// ---- queued status writes --------------------------------------------------------------------

bool DBManager::setVarAsync(int paramId, QString ipAddr, QString oid, QString oidValue, bool isSetNull, bool fromTrap,
                            QDateTime scanMoment)
{
    // Asked before the text is put together: this runs for every value, and the formatting would
    // be wasted when level 4 is off.
    if (logs(4))
        doLogMsg(4, QStringLiteral("ASYNC start set VAR [param_id=%1, ip_addr=%2, oid=%3, oid_value=%4]")
                        .arg(paramId).arg(ipAddr, oid, oidValue));
    const QString stored = isSetNull ? QString() : storedText("SAVE VAR", paramId, oidValue, OidValueChars);
    // The five values follow the procedure's parameters. A paramId of -1, a value to be set to
    // null and an invalid moment become nulls that still carry their type. For instance, -1 with
    // value "7" and no moment binds null, the address, the oid, "7" and null.
    const QVector<QVariant> binds{paramId == -1 ? QVariant(QVariant::Int) : QVariant(paramId), ipAddr, oid,
                                  isSetNull ? QVariant(QVariant::String) : QVariant(stored),
                                  scanMoment.isValid() ? QVariant(scanMoment) : QVariant(QVariant::DateTime)};
    QHash<QString, QVariant> context;
    context.insert(QStringLiteral("PARAM_ID"), paramId);
    context.insert(QStringLiteral("IP_ADDR"), ipAddr);
    context.insert(QStringLiteral("OID"), oid);
    // The context keeps the value as it was received, not the cut text that is stored, so whoever
    // gets the result sees it whole.
    context.insert(QStringLiteral("OID_VALUE"), oidValue);
    context.insert(QStringLiteral("isSET_NULL"), isSetNull);
    context.insert(QStringLiteral("fromTrap"), fromTrap);
    return postTask(this, SetVarSql, binds, DBTaskSetVar, context);
}

// Returns the text that fits the column, and logs a cut once for each value of an item instead of
// at every scan. what and id together name the item, so a status and a variable with the same id
// are remembered apart.
QString DBManager::storedText(const char* what, int id, const QString& value, int width)
{
    const QString stored = cutText(value, width);
    const int nul = value.indexOf(QChar(0));
    // Losing only what follows a NUL does not count as a cut. "ab", a NUL and "cd" with width 10
    // is stored as "ab", whose size 2 equals the NUL's position, so nothing is logged.
    if (stored.size() == (nul >= 0 ? nul : value.size()))
        return stored;
    const qint64 count = ++m_valuesCut;
    {
        QMutexLocker lock(&m_cutMutex);
        // Only a hash is remembered, which keeps long values out of the map. The same value again
        // is silent, while a changed one replaces the hash and is logged. The total above counts
        // the silent cuts too.
        const uint seen = qHash(value);
        const QPair<QString, int> key(QLatin1String(what), id);
        const auto it = m_cutValues.constFind(key);
        if (it != m_cutValues.constEnd() && *it == seen)
            return stored;
        m_cutValues.insert(key, seen);
    }
    doLogMsg(1, QStringLiteral("%1 [id=%2] - a value of %3 characters is stored as its first %4, the width of its "
                               "column (%5 values cut so far)")
                    .arg(QLatin1String(what))
                    .arg(id)
                    .arg(Characters(value.left(nul >= 0 ? nul : value.size())))
                    .arg(Characters(stored))
                    .arg(count));
    return stored;
}

bool DBManager::setREStatusAsync(int reId, int reStatus, QString reStatusDesc)
{
    if (logs(4))
        doLogMsg(4, QStringLiteral("ASYNC start set RE status [re_id=%1, re_status=%2, re_status_desc=%3]")
                        .arg(reId).arg(reStatus).arg(reStatusDesc));
    const QVector<QVariant> binds{reId, reStatus, storedText("SAVE RE STATUS", reId, reStatusDesc, REStatusDescChars)};
    QHash<QString, QVariant> context;
    context.insert(QStringLiteral("RE_ID"), reId);
    context.insert(QStringLiteral("RE_STATUS"), reStatus);
    context.insert(QStringLiteral("RE_STATUS_DESC"), reStatusDesc);
    // This text is not SetVarSql, so in a batch the statement is prepared on a query of its own,
    // though it shares the transaction.
    return postTask(this, QStringLiteral("select * from SNMP_SET_REMOVABLE_STATUS(?, ?, ?)"), binds,
                    DBTaskSetREStatus, context);
}

bool DBManager::setIndicatorAsync(int indId, int indStatus, QString indValue)
{
    if (logs(4))
        doLogMsg(4, QStringLiteral("ASYNC start set IND status [ind_id=%1, ind_status=%2, ind_value=%3]")
                        .arg(indId).arg(indStatus).arg(indValue));
    // The procedure's value parameter holds 2048 characters; a longer value would fail the write.
    const QVector<QVariant> binds{indId, indStatus, storedText("SAVE IND", indId, indValue, IndValueChars)};
    QHash<QString, QVariant> context;
    context.insert(QStringLiteral("IND_ID"), indId);
    context.insert(QStringLiteral("IND_STATUS"), indStatus);
    context.insert(QStringLiteral("IND_VALUE"), indValue);
    return postTask(this, QStringLiteral("select * from SNMP_SET_IND(?, ?, ?)"), binds, DBTaskSetIndicator, context);
}

// Parses one line of text and queues it as a row. For example
// "chan_id=3,flags=257,start=1700000000000,dur=42,button=5,called=100" gives channel 3, flags 257,
// the start in milliseconds, duration 42, button "5" and called "100". The fields must come in
// this order; the first error stops the parsing, and nothing is queued.
bool DBManager::SaveTerminalStat(int seId, QString text)
{
    QString rest = text;
    // Takes the part before the separator; it must not be empty.
    auto field = [&rest](const QString& separator, QString* out) {
        // Below 1 covers both a missing separator (-1) and an empty field (0). On failure rest and
        // out are left unchanged.
        const int at = rest.indexOf(separator);
        if (at < 1)
            return false;
        *out = rest.left(at);
        rest = rest.mid(at + separator.size());
        return true;
    };
    bool ok = rest.startsWith(QLatin1String("chan_id="));
    QString part;
    uint channel = 0, flags = 0, duration = 0;
    qint64 start = 0;
    QString button, called;
    if (ok) {
        // 8 is the length of "chan_id=", and also that of ",called=" further down. Each call of
        // field() then cuts at the name of the next field, so the part it returns is the value of
        // the one before.
        rest = rest.mid(8);
        ok = field(QStringLiteral(",flags="), &part);
    }
    if (ok)
        channel = part.toUInt(&ok);
    if (ok)
        ok = field(QStringLiteral(",start="), &part);
    if (ok)
        flags = part.toUInt(&ok);
    if (ok)
        ok = field(QStringLiteral(",dur="), &part);
    if (ok)
        start = part.toLongLong(&ok);
    if (ok)
        ok = field(QStringLiteral(",button="), &part);
    if (ok)
        duration = part.toUInt(&ok);
    if (ok) {
        // Unlike the numbers, both texts may be empty, so position 0 is accepted. The button ends
        // at the first ",called=", and everything after that belongs to called, commas included.
        const int at = rest.indexOf(QLatin1String(",called="));
        ok = at >= 0;
        if (ok) {
            button = rest.left(at);
            called = rest.mid(at + 8);
        }
    }
    if (!ok) {
        doLogMsg(0, QStringLiteral("SaveTerminalStat se_id=%1 FAIL: %2, %3").arg(seId).arg(QStringLiteral("BAD FORMAT"), text));
        return false;
    }
    // The procedure's texts hold 512 characters each; a longer one would fail the whole row.
    constexpr int TextChars = 512;
    if (button.size() > TextChars || called.size() > TextChars)
        doLogMsg(0, QStringLiteral("SaveTerminalStat se_id=%1: texts cut to %2 characters [button=%3, called=%4 characters]")
                        .arg(seId)
                        .arg(TextChars)
                        .arg(button.size())
                        .arg(called.size()));
    // Only the low byte of the flags is stored, so 257 becomes 1. The start counts milliseconds
    // since 1970 in UTC and is converted to the host's local time.
    const QVector<QVariant> binds{seId, channel, int(flags & 0xFF), QDateTime::fromMSecsSinceEpoch(start).toLocalTime(),
                                  duration, button.left(TextChars), called.left(TextChars)};
    QHash<QString, QVariant> context;
    context.insert(QStringLiteral("SE_ID"), seId);
    return postTask(this, QStringLiteral("execute procedure SAVE_TERMINAL_TALK_STATISTIC(?,?,?,?,?,?,?)"), binds,
                    DBTaskTerminalStat, context);
}
