/*
 * Polls SNMP variables on a timer, takes in traps, stores the values through a database worker and
 * has a PHP processor work out the statuses that follow from them. A polled or trapped value
 * passes m_order, which judges its age, then saveVar and m_handOver; the worker's answer comes
 * back to onDbAsyncTaskComplete, which queues the elements and indicators it touches. dispatch
 * sends one queued item at a time to the evaluator, and the statuses that come back are written
 * the same way and may queue further evaluations. Reads go through m_database on this object's own
 * thread, writes through m_dbManager. startScanning builds both, the first good tick does the
 * setup that traps and polls wait for, and stopScanning takes everything down in a fixed order.
 */
#include "csnmpscanner.h"

#include "log/onepassargs.h"

#include "database/czurvdatabase.h"
#include "database/slogicvarlist.h"
#include "qphprequester.h"
#include "snmptrapreceivers.h"
#include "snmptrap/snmptrapsender.h"
#include "worker/dbmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

namespace {

// A trap with this OID skips the matching against the element's variables: applyTrap passes it to
// handleTalkStatistic.
const QString TalkStatisticTrapOid = QStringLiteral(".1.3.6.1.4.1.120312.3.10.4");
// Compared with startsWith, so a longer OID that begins with this one matches too.
const QString TalkStatisticVarOid = QStringLiteral(".1.3.6.1.4.1.120312.3.1.11.0");

// Where a column sits in the answers of a task type: each type runs one statement, so its
// answers share a layout and the name is looked up once, not for every value.
int columnOf(const DBDataAnswer* answer, const char* name)
{
    // The name is kept as a bare pointer, so callers must pass text that lives as long as the
    // process, as the string literals here do.
    struct Entry
    {
        int type;
        const char* name;
        int count;
        int column;
    };
    // One cache for all scanners and without a lock, so the calls must stay on one thread.
    static QVector<Entry> cache;
    const int count = answer->record.count();
    for (const Entry& e : qAsConst(cache)) {
        // The names are compared as pointers, not as text: the same name at another address merely
        // gets an entry of its own and is looked up once more.
        if (e.type != int(answer->taskType) || e.name != name || e.count != count)
            continue;
        // The cached column is checked against the record's own field name, so a layout with the
        // same number of columns in another order is noticed. A cached -1 has no field to check
        // and stands until the column count changes.
        if (e.column < 0 || answer->record.fieldName(e.column) == QLatin1String(name))
            return e.column;
        break;
    }
    const int column = answer->record.indexOf(QLatin1String(name));
    // A stale entry is overwritten in place, which keeps one entry for a type and name instead of
    // a growing list with the old one found first.
    for (Entry& e : cache)
        if (e.type == int(answer->taskType) && e.name == name) {
            e.count = count;
            e.column = column;
            return column;
        }
    cache.append(Entry{int(answer->taskType), name, count, column});
    return column;
}

// A result column of the first row, else the value the task was posted with.
QVariant answerValue(const DBDataAnswer* answer, const char* name)
{
    // A column missing from the result gives -1 and sends the caller to the task's own context. So
    // PARAM_ID can be asked for in the same way whether the statement returns it or the task was
    // merely posted with it; a name found in neither gives an invalid QVariant, which reads as 0
    // or as empty text.
    const int column = columnOf(answer, name);
    if (column >= 0 && !answer->rows.isEmpty())
        return answer->rows.first().value(column);
    return answer->context.value(QLatin1String(name));
}

// A flag column is set only when it holds exactly 1: a model variable may carry any other number
// in IS_TRAP_OID, and such a variable is polled like any other.
bool flagSet(const DBDataAnswer* answer, const char* name)
{
    // Null, missing and non-numeric values convert to 0 and so count as not set, as does a 5.
    return answerValue(answer, name).toInt() == 1;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

CSNMPScanner::CSNMPScanner(QObject* parent) : QObject(parent)
{
    // Connected once, since m_handOver lives as long as this object; the worker's own signals are
    // connected anew at each start.
    connect(&m_handOver, &DBHandOver::drained, this, &CSNMPScanner::onHandOverDrained);
    DBManager::registerMetaTypes();
    // Queued signals carry their arguments by registered type name, and names are matched as text,
    // so the short spellings used in signal signatures are registered as well.
    qRegisterMetaType<P3Protocol::DbOperationType>("DbOperationType");
    qRegisterMetaType<P3Protocol::DbOperationStatus>("DbOperationStatus");
    qRegisterMetaType<DBDataAnswer>("DBDataAnswer");
    qRegisterMetaType<P3Protocol::P3DBStatus>("P3Protocol::P3DBStatus");
}

CSNMPScanner::~CSNMPScanner()
{
    // The owner stops first; a forgotten stop must not leave the worker thread running.
    if (m_database || m_dbManager)
        stopScanning();
}

void CSNMPScanner::setLogLevel(int level)
{
    m_logLevel = level;
    m_controller.setLogLevel(level);
    if (m_database)
        m_database->setLogLevel(level);
}

bool CSNMPScanner::scannerDbOpen() const
{
    // m_database is null before the start and after the stop, so this also answers whether
    // scanning runs at all.
    return m_database && m_database->isOpen();
}

bool CSNMPScanner::workerDbOpen() const
{
    // The worker's database lives on its thread: only its published state is read here.
    return m_dbManager && m_dbManager->workerState() == 0;
}

// Returns true when the database is open, still attaching, or about to be created by the worker.
// On false the objects and the timer exist all the same, and the tick goes on trying to connect.
bool CSNMPScanner::startScanning(QString host, QString file, QString user, QString password)
{
    // A start while running is a full restart: the old worker, evaluator and connection go first.
    if (m_database)
        stopScanning();
    // Zero means not set up: traps are kept and no deferred step runs until the first good tick
    // has loaded settings and polled.
    m_tickCounter = 0;
    emit DoLog(0, QStringLiteral("%1. Thread %2.").arg(QStringLiteral("Start"), currentThreadIdText()));

    m_database = new CZURVDatabase(host, file, user, password, QStringLiteral("REZE_DATABASE"), this);
    m_database->setLogLevel(m_logLevel);
    // Polls, traps and the requests of control programs go on while an attach waits.
    m_database->setAttachWait(0);
    connect(m_database, &CZURVDatabase::attachEnded, this, &CSNMPScanner::onAttachEnded);
    connect(m_database, &CZURVDatabase::logmsg, this, &CSNMPScanner::DoLogMsg);
    connect(m_database, &CZURVDatabase::DBOptionsChange, this, &CSNMPScanner::onDBOptionsChange);

    m_dbManager = new DBManager(host, file, user, password, m_logLevel & 7);
    // Zero or less leaves the manager's own limit in force.
    if (m_workerQueueLimit > 0)
        m_dbManager->setQueueLimit(m_workerQueueLimit);
    // Done before the polls start, since saveVar and the status writes reach the worker through
    // the hand-over.
    m_handOver.setManager(m_dbManager);
    m_valuesWaiting.clear();
    m_stepDeferred = false;
    connect(m_dbManager, &DBManager::logmsg, this, &CSNMPScanner::DoLogMsg);
    connect(m_dbManager, &DBManager::statusChanged, this, &CSNMPScanner::onDbStatusChanged);
    connect(m_dbManager, &DBManager::sqlQueriesCompleted, this, &CSNMPScanner::onDbAsyncTasksComplete);
    connect(m_dbManager, &DBManager::simpleTaskCompleted, this, &CSNMPScanner::onDbAsyncSimpleTaskComplete);
    connect(m_dbManager, &DBManager::serviceProcessStatus, this, &CSNMPScanner::onDbServiceProcessStatus);
    connect(m_dbManager, &DBManager::backupProcessStatus, this, &CSNMPScanner::onDbBackupProcessStatus);
    connect(m_dbManager, &DBManager::restoreProcessStatus, this, &CSNMPScanner::onDbRestoreProcessStatus);
    connect(m_dbManager, &DBManager::backupListStatus, this, &CSNMPScanner::onDbBackupListStatus);
    // Joined signal to signal, unlike the one of m_database above: a change the worker reports
    // itself is announced but not sent back to it as a reload, which onDBOptionsChange would do.
    connect(m_dbManager, &DBManager::optionChanged, this, &CSNMPScanner::DBOptionsChange);
    // Asked before the thread runs: its first step creates the missing file.
    const bool creatingDatabase = m_dbManager->willCreateDatabase();
    m_dbManager->startThread();

    connect(&m_controller, &QSnmpRequestController::RequestFinished, this, &CSNMPScanner::OnRequestFinished);
    // stopScanning leaves this connection in place, so without UniqueConnection a restart would
    // make every log line of the controller appear twice.
    connect(&m_controller, SIGNAL(logSignal(int, QString)), this, SLOT(DoLogMsg(int, QString)), Qt::UniqueConnection);

    m_evaluator = new QPhpRequester(this);
    if (!m_phpProgram.isEmpty())
        m_evaluator->setPhpProgram(m_phpProgram);
    if (!m_phpUser.isEmpty())
        m_evaluator->setRunAsUser(m_phpUser);
    connect(m_evaluator, &QPhpRequester::logSignal, this, &CSNMPScanner::DoLogMsg);
    connect(m_evaluator, &QPhpRequester::RElementStatusChanged, this, &CSNMPScanner::OnRElementStatusChanged);
    connect(m_evaluator, &QPhpRequester::IndicatorChanged, this, &CSNMPScanner::OnIndicatorChanged);
    connect(m_evaluator, &QPhpRequester::Ready2Process, this, &CSNMPScanner::OnPHPReady);
    m_evaluator->startProcessor();

    // The setup period serves until the first good tick, which replaces this timer with one of the
    // run period.
    m_timerId = startTimer(m_setupPeriod, Qt::CoarseTimer);
    // A database the worker is still creating is no failure: the tick opens it once it exists.
    const bool opened = m_database->open() || m_database->attaching();
    return opened || creatingDatabase;
}

void CSNMPScanner::forgetOrder()
{
    // Order, pending statuses and held failures describe one spell of work with the database, so
    // they are dropped at the stop and again at each setup tick. The evaluation queue is left as
    // it is: its items name elements and indicators to be read afresh.
    m_order.Clear();
    m_recalcAfterWrite.clear();
    m_pendingRE.clear();
    m_pendingIndicators.clear();
    m_heldFailures.clear();
    m_evaluatedSE = -1;
    m_evaluatedStatuses.clear();
    m_evaluatedReported.clear();
}

// Remembers a status that is posted but not yet answered, so that evaluations in between see it
// instead of the older one in the database. The count tracks writes on their way: after posting 3
// and then 0 for one unit it is 2 with status 0; the first answer leaves 1, still showing 0, and
// the second removes the entry.
void CSNMPScanner::notePending(QHash<int, PendingStatus>& pending, int id, int status, const QString& value)
{
    PendingStatus& p = pending[id];
    // A lost entry whose writes are long answered (one of them was the failed task) starts over.
    if (p.lost && CValueOrder::NowUs() - p.sinceUs > PendingStatusLimitUs)
        p = PendingStatus();
    p.status = status;
    p.value = value;
    ++p.count;
    p.sinceUs = CValueOrder::NowUs();
}

// Called once for each answered or refused write. An id without an entry is ignored, as happens
// when forgetOrder cleared the table while answers were on their way.
void CSNMPScanner::settlePending(QHash<int, PendingStatus>& pending, int id)
{
    auto it = pending.find(id);
    if (it != pending.end() && --it->count <= 0)
        pending.erase(it);
}

// Null means the stored status is to be used: no write is on its way, one of them failed, or the
// answer has been out longer than the limit. The pointer leads into the hash, so it must be used
// before the hash is changed.
const CSNMPScanner::PendingStatus* CSNMPScanner::pendingOf(const QHash<int, PendingStatus>& pending, int id) const
{
    const auto it = pending.constFind(id);
    if (it == pending.constEnd() || it->lost || CValueOrder::NowUs() - it->sinceUs > PendingStatusLimitUs)
        return nullptr;
    return &it.value();
}

void CSNMPScanner::losePending(QHash<int, PendingStatus>& pending)
{
    // Entries are marked, not removed, so that answers still to come have a count to take down.
    for (PendingStatus& p : pending)
        p.lost = true;
}

// The order matters: kept traps are reported lost, the timer stops, the worker ends and its last
// answers are taken in, and the evaluator and the scanner's connection go last. Both pointers are
// null afterwards, which is what the slots test. Calling it when nothing runs does no harm.
void CSNMPScanner::stopScanning()
{
    dropKeptTraps(QStringLiteral("the scanner stopped"));
    forgetOrder();
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (m_stretching)
        endStretch(QStringLiteral("scanner stopped"));
    m_stepDeferred = false;
    if (m_dbManager) {
        // Writes still kept here are not stored, as the tasks left in the worker's queue: counted
        // and said.
        const int values = m_handOver.waitingValues();
        // The number of values is read just before, because drop() empties the hand-over.
        const int dropped = m_handOver.drop();
        if (dropped > 0)
            DoLogMsg(1, QStringLiteral("%1 writes (%2 values) kept for the database worker not stored").arg(dropped).arg(values));
        m_handOver.setManager(nullptr);
        m_valuesWaiting.clear();
        m_dbManager->stopThread();
        DBManager* manager = m_dbManager;
        // Cleared before the posted answers are delivered below, so that the slots see a stopped
        // scanner. onDbAsyncTaskComplete takes ownership of its answer before it tests this
        // pointer, and so the memory is released even then.
        m_dbManager = nullptr;
        // Answers the worker posted before it stopped belong to this object: take them now (the
        // slots drop them while stopped) so that none is lost with its memory.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // Must come after the delivery above: disconnecting first would leave the queued answers
        // undelivered and their memory unowned.
        disconnect(manager, nullptr, this, nullptr);
        disconnect(this, nullptr, manager, nullptr);
        delete manager;
    }
    if (m_database) {
        // Bounded, and while its log still reaches the owner.
        m_database->closeWithin(CZURVDatabase::DetachBoundMs);
        disconnect(m_database, nullptr, this, nullptr);
        disconnect(this, nullptr, m_database, nullptr);
        // The controller is a member and outlives the stop, so answers to requests still under way
        // would otherwise arrive here with no database behind them.
        disconnect(&m_controller, &QSnmpRequestController::RequestFinished, this, &CSNMPScanner::OnRequestFinished);
        if (m_evaluator) {
            // Disconnected before the processor is stopped, so that signals sent while it ends
            // cannot start another dispatch or a status write.
            disconnect(m_evaluator, nullptr, this, nullptr);
            m_evaluator->stopProcessor();
            delete m_evaluator;
            m_evaluator = nullptr;
        }
        delete m_database;
        m_database = nullptr;
    }
}

void CSNMPScanner::DoLogMsg(int LogLevel, QString MSG)
{
    if (logs(LogLevel))
        emit DoLog(LogLevel, MSG);
}

// ---- tick -------------------------------------------------------------------------------------

void CSNMPScanner::timerEvent(QTimerEvent* event)
{
    // State 0 is the worker's ready state. Polling waits for it as well as for the scanner's own
    // connection, since a polled value could not be stored otherwise.
    const bool workerReady = m_dbManager && !m_dbManager->emptyRestoreRunning() && m_dbManager->workerState() == 0;
    if (event->timerId() == m_timerId && scannerDbOpen() && m_database->status().state == 0 && workerReady) {
        // The counter goes back to zero on a start, on a reconnect and at the last stage of a
        // regeneration, so each of these runs the full setup again.
        if (m_tickCounter == 0) {
            // The worker has patched the schema before it reported itself ready.
            m_database->resetAllVars();
            forgetOrder();
            m_database->loadMaintenanceSettings();
            m_database->loadHostId();
            pollStep(true);
            // The id changes with the period, and the test above compares with the new one, so a
            // late event of the setup timer starts no step.
            killTimer(m_timerId);
            m_timerId = startTimer(m_runPeriod, Qt::CoarseTimer);
        } else {
            pollStep(false);
        }
        ++m_tickCounter;
        // A counter that wrapped round to zero would be taken for a scanner not set up, and the
        // whole setup would run again.
        if (m_tickCounter == 0)
            m_tickCounter = 1;
        // What waited for the database: an evaluation that could not be read, and the traps
        // that came while it was away.
        if (workerDbOpen())
            dispatch();
        // Called on each good tick; it does nothing when no trap is kept, when a call is already
        // posted, or when the worker is not ready.
        scheduleKeptTraps();
    }

    // A worker that has not started yet may be about to restore the missing file: wait for it.
    if (!m_database || scannerDbOpen() || m_database->attaching() || m_database->status().state == 2 || !m_dbManager
        || m_dbManager->emptyRestoreRunning() || m_dbManager->workerState() == 2 || m_dbManager->workerState() < 0)
        return;
    emit DoLog(1, QStringLiteral("TRY RECONNECT TO THE DATABASE.."));
    // May return while the attach is still going on; the result then comes through the attachEnded
    // signal to the same slot that is called directly below.
    const bool opened = m_database->open();
    // Still attaching: attachEnded says how it ended.
    if (!m_database->attaching())
        onAttachEnded(opened);
}

// Reached from the signal and directly from the tick. Success only resets the counter and leaves
// the setup to the next tick, which also waits for the worker to be ready.
void CSNMPScanner::onAttachEnded(bool opened)
{
    if (!m_database)
        return;
    if (opened) {
        // One attach is enough: a close and a second open would load the settings, the host id
        // and the statistics twice.
        m_tickCounter = 0;
        emit DoLog(0, QStringLiteral("RECONNECTED TO THE DATABASE - SUCCESSFULLY"));
        return;
    }
    QSqlDatabase* db = m_database->connection();
    emit DoLog(1, QStringLiteral("RECONNECT TO THE DATABASE FAILED [%1]").arg(m_database->lastError().text()));
    // The check below needs the connection for its host and file name, and the worker for its
    // state. The file test looks at this machine's disk, so it says something about a local server
    // only.
    if (!db || !m_dbManager)
        return;
    // A missing local file is rebuilt from the built-in empty database; an empty host is the
    // embedded engine, which is local too. Not before the worker exists: its start's check may
    // still be putting a restore's file in place.
    if (CZURVDatabase::isLocalServer(db->hostName()) && !QFileInfo::exists(db->databaseName()) && m_database->status().state != 2
        && !m_dbManager->emptyRestoreRunning() && m_dbManager->workerState() >= 0 && m_dbManager->workerState() != 2)
        m_database->regenerateDatabase();
}

void CSNMPScanner::pollStep(bool justStarted)
{
    // The worker never gets more than its queue takes: a step's writes are handed over in parts
    // as the queue drains (m_handOver), and no step starts before the last one's are all handed
    // over; a step leaves out the variables whose last value is not stored yet. So when more is
    // due than the worker stores, the periods stretch instead of values being refused.
    if (!justStarted && !m_handOver.isEmpty()) {
        // The tick counts as late and the step is remembered; onHandOverDrained runs it once the
        // kept writes are gone.
        stepLate(true, 0);
        m_stepDeferred = true;
        return;
    }
    // Read and cleared before the step runs, yet still used below: a step that had to wait counts
    // as late even if it left nothing out.
    const bool deferred = m_stepDeferred;
    m_stepDeferred = false;
    if (!scannerDbOpen())
        return;
    int skipped = 0;
    // The callback tells which variables still have a polled value unanswered. Polling them again
    // would only pile up writes, so they are left out and counted in skipped.
    m_database->getVarsToScan(&m_controller, justStarted, [this](int varId) { return m_valuesWaiting.contains(varId); },
                              &skipped);
    // The first step is no measure of pace: nothing was due before it, so it neither starts nor
    // ends a stretch.
    if (justStarted)
        return;
    if (deferred || skipped > 0)
        stepLate(false, skipped);
    else
        stepOnTime();
}

void CSNMPScanner::onHandOverDrained()
{
    // The deferred step runs as soon as the last writes are handed over, not a tick later.
    if (m_stepDeferred && m_tickCounter != 0 && scannerDbOpen())
        pollStep(false);
}

// countTick is true when a tick passed without a step, false when a step ran but came late or left
// variables out. A tick that is deferred and then made up for on draining thus calls this twice
// and counts as one late tick, not two.
void CSNMPScanner::stepLate(bool countTick, int skipped)
{
    m_onTimeSteps = 0;
    if (countTick) {
        ++m_lateSteps;
        ++m_stretchLateSteps;
    }
    m_stretchSkipped += skipped;
    // Inside a stretch only the counters move; the log gets one line when it starts and one when
    // it ends.
    if (m_stretching)
        return;
    m_stretching = true;
    ++m_stretches;
    m_stretchSinceMs = QDateTime::currentMSecsSinceEpoch();
    DoLogMsg(1, QStringLiteral("POLL STRETCHED: more is due than the database worker stores; polls wait for it "
                               "[%1 writes kept, %2 queued, %3 due variables left out; stretch %4 since start]")
                    .arg(m_handOver.waiting())
                    .arg(m_dbManager ? m_dbManager->queueLength() : 0)
                    .arg(skipped)
                    .arg(m_stretches));
}

void CSNMPScanner::stepOnTime()
{
    // The steps must be on time in a row, as stepLate sets the count back to zero. This keeps a
    // load near the limit from filling the log with stretches that start and end at every other
    // step. Outside a stretch nothing is counted.
    if (m_stretching && ++m_onTimeSteps >= OnTimeStepsToEnd)
        endStretch(QStringLiteral("%1 steps on time").arg(m_onTimeSteps));
}

void CSNMPScanner::endStretch(const QString& why)
{
    DoLogMsg(1,
             OnePass(QStringLiteral(
                         "POLL ON TIME again (%1): the stretch lasted %2 ms, %3 ticks late, %4 due variables left out"),
                     why, QDateTime::currentMSecsSinceEpoch() - m_stretchSinceMs, m_stretchLateSteps,
                     m_stretchSkipped));
    // Only the figures of this stretch are cleared, after the line above has used them;
    // m_lateSteps and m_stretches run on as totals.
    m_stretching = false;
    m_onTimeSteps = 0;
    m_stretchLateSteps = 0;
    m_stretchSkipped = 0;
}

void CSNMPScanner::valueAnswered(int paramId)
{
    // saveVar raises the count for a polled value and this takes it down, on an answer or on a
    // refusal. A variable without an entry is passed over, as after a start or stop cleared the
    // table.
    auto it = m_valuesWaiting.find(paramId);
    if (it == m_valuesWaiting.end())
        return;
    if (--it.value() <= 0)
        m_valuesWaiting.erase(it);
}

// ---- results ----------------------------------------------------------------------------------

void CSNMPScanner::OnRequestFinished(QSnmpCustomRequest* request)
{
    if (!request)
        return;
    if (!m_dbManager || !workerDbOpen()) {
        // Polled values that cannot be stored are counted as lost, never dropped unnoticed.
        if (m_dbManager)
            m_dbManager->countLostWrites(request->variables.size());
        return;
    }
    QString text;
    switch (request->result) {
    case 0: text = QStringLiteral("Finished"); break;
    case 1: text = QStringLiteral("Timeout"); break;
    case 2: text = QStringLiteral("Failed"); break;
    default: text = QStringLiteral("Unknown (%1)").arg(request->result); break;
    }
    if (logs(3))
        DoLogMsg(3, QStringLiteral("REQUEST %1 [%2]").arg(text.toUpper(), request->address));
    // One moment for the whole request, so its variables are judged against traps on the same
    // footing.
    const qint64 now = CValueOrder::NowUs();
    for (const QSnmpRequestVariable* var : qAsConst(request->variables)) {
        // The value is void if the request failed as a whole or the agent's answer for this
        // variable carries an error state; it is then ordered and stored as null.
        const bool setNull = request->result != 0 || var->state != 0;
        switch (m_order.Poll(var->varId, setNull ? CValueOrder::NullValue : var->value, request->madeAtUs, now)) {
        case CValueOrder::Stale:
            if (logs(4))
                DoLogMsg(4, QStringLiteral("IGNORE POLLED VAR [ID=%1, OID=%2, OID_VALUE=%3] - older than the value stored")
                                .arg(var->varId)
                                .arg(var->oid, setNull ? QStringLiteral("null") : var->value));
            continue;
        case CValueOrder::Racing:
            // The request left before the trap stored since arrived: its answer may be older.
            DoLogMsg(3, QStringLiteral("RESCAN VAR [ID=%1] - TRAP RACING!").arg(var->varId));
            // This answer is discarded and a new poll is asked for, whose request is made after
            // the trap arrived and so can settle which value holds.
            if (scannerDbOpen())
                m_database->getVarsForVar(&m_controller, var->varId);
            continue;
        case CValueOrder::ApplyAndConfirm:
            m_trapLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("CONFIRM TRAP VAR[PARAM_ID=%1, OID=%2] - a later trap says otherwise, polled again")
                            .arg(var->varId)
                            .arg(var->oid));
            // The polled value is stored below in any case. If no second poll could be asked for,
            // the confirmation is withdrawn, or the order would go on waiting for an answer that
            // does not come.
            if (!scannerDbOpen() || !m_database->getVarsForVar(&m_controller, var->varId))
                m_order.CancelConfirm(var->varId);
            break;
        default:
            break;
        }
        // The mark is kept until the write is answered, and onDbAsyncTaskComplete then evaluates
        // the element even if the stored value did not change.
        if (m_order.TakeRecalc(var->varId))
            m_recalcAfterWrite.insert(var->varId);
        switch (request->result) {
        case 0:
            // An error state of a single variable makes its value null but leaves the unit's
            // status alone; only a request that failed as a whole reports a status, 4 for a
            // timeout and 3 otherwise.
            saveVar(var->varId, QString(), var->oid, var->value, var->state != 0, false, var->scanMoment, true);
            break;
        case 1:
            saveVar(var->varId, QString(), var->oid, var->value, true, false, var->scanMoment, true);
            // Runs for each variable, so three variables of one unit in a request that timed out
            // post the same status three times. The pending entry then counts 3 and goes with the
            // third answer.
            saveREStatus(var->reId, 4, tr("Request timed out"));
            break;
        default:
            saveVar(var->varId, QString(), var->oid, var->value, true, false, var->scanMoment, true);
            saveREStatus(var->reId, 3, tr("Request failed"));
            break;
        }
    }
}

void CSNMPScanner::saveVar(int paramId, const QString& address, const QString& oid, const QString& value,
                           bool setNull, bool fromTrap, const QDateTime& scanMoment, bool polled)
{
    if (!m_dbManager) {
        emit DoLog(0, QStringLiteral("SaveOIDValue ASYNC FAIL [PARAM_ID=%1]!").arg(paramId));
        return;
    }
    // Shared by two ways to fail: the hand-over refusing the write, and the worker refusing it
    // when it is passed on later. Either must release the variable, or the poll steps would go on
    // leaving it out.
    const auto failed = [this, paramId, polled] {
        if (polled)
            valueAnswered(paramId);
        emit DoLog(0, QStringLiteral("SaveOIDValue ASYNC FAIL [PARAM_ID=%1]!").arg(paramId));
    };
    // Counted before the post, as failed() takes it off again. Trap values are not counted: they
    // do not hold back the next poll.
    if (polled)
        ++m_valuesWaiting[paramId];
    // The task may run after this call has returned, so it captures its arguments by copy; the
    // references passed in would be gone by then.
    const bool kept = m_handOver.post(
        [=] {
            if (!m_dbManager->setVarAsync(paramId, address, oid, value, setNull, fromTrap, scanMoment))
                failed();
        },
        true);
    if (!kept)
        failed();
}

void CSNMPScanner::saveREStatus(int reId, int status, const QString& desc)
{
    // Tested before the status is noted as pending: an entry for a write that was not even posted
    // would hide the stored status from evaluations.
    if (!workerDbOpen())
        return;
    // Noted at once: an evaluation before the write compares with it.
    notePending(m_pendingRE, reId, status, desc);
    // A refused write gets no answer, so its pending entry has to be settled here.
    const auto failed = [this, reId] {
        settlePending(m_pendingRE, reId);
        emit DoLog(0, QStringLiteral("SaveREStatus ASYNC FAIL [RE_ID=%1]!").arg(reId));
    };
    const bool kept = m_handOver.post(
        [=] {
            if (!m_dbManager->setREStatusAsync(reId, status, desc))
                failed();
        },
        false);
    if (!kept)
        failed();
}

void CSNMPScanner::OnRElementStatusChanged(int RE_ID, int RE_STATUS, QString RE_STATUS_DESC)
{
    if (!holdFailure(RE_ID, RE_STATUS, RE_STATUS_DESC))
        saveREStatus(RE_ID, RE_STATUS, RE_STATUS_DESC);
}

// Returns true when the status must not be written yet. With a hold of 3000 ms, a unit that worked
// and fails at 0 ms is entered and a timer set; the evaluation at 3000 ms finds it still failed,
// removes the entry and returns false, so it is filed. If status 0 comes at 1000 ms instead, the
// failure is logged as not filed and the return is passed on.
bool CSNMPScanner::holdFailure(int reId, int status, const QString& desc)
{
    // No element is under evaluation, so there are no earlier statuses to compare with and no
    // element to evaluate again: the status is filed at once.
    if (m_evaluatedSE < 0)
        return false;
    // endEvaluation uses this to tell units that were reported from those the evaluation had
    // nothing new to say about.
    m_evaluatedReported.insert(reId);
    // Only a unit that worked, or whose state is not known yet (4: new, reset, or first seen
    // while its position is still starting, as after a restart): a change between failures,
    // and a return, are filed at once.
    const int before = m_evaluatedStatuses.value(reId, -1);
    // A unit that was not among the inputs gives -1, which is neither 0 nor 4, so its status is
    // filed without a hold.
    if (m_statusHoldMs <= 0 || status == 0 || (before != 0 && before != 4)) {
        const auto held = m_heldFailures.find(reId);
        if (held != m_heldFailures.end()) {
            // A unit not known before files its return: the failure it ends was not filed.
            if (status == 0)
                failureNotFiled(reId, *held);
            m_heldFailures.erase(held);
        }
        return false;
    }
    const qint64 now = CValueOrder::NowUs();
    // The hold is set in milliseconds while the moments here are microseconds; widening to 64 bits
    // first keeps a long hold from overflowing.
    const qint64 boundUs = qint64(m_statusHoldMs) * 1000;
    auto it = m_heldFailures.find(reId);
    if (it == m_heldFailures.end()) {
        it = m_heldFailures.insert(reId, HeldFailure{status, desc, now});
        DoLogMsg(2, QStringLiteral("STATUS HELD [RE_ID=%1, status=%2]: filed if it lasts %3 ms").arg(reId).arg(status).arg(m_statusHoldMs));
    } else {
        // The latest status is the one reported later, but sinceUs stays: a change from one
        // failure to another does not start the hold again.
        it->status = status;
        it->desc = desc;
    }
    const qint64 held = now - it->sinceUs;
    if (held >= boundUs) {
        DoLogMsg(2, QStringLiteral("STATUS FILED [RE_ID=%1, status=%2]: failed for %3 ms").arg(reId).arg(status).arg(held / 1000));
        m_heldFailures.erase(it);
        return false;
    }
    // Evaluated again once the bound has passed, with what is stored then.
    const int seId = m_evaluatedSE;
    // Rounded up to whole milliseconds: with 1234567 of 3000000 us gone, 1765433 are left and the
    // timer gets 1766 ms. Rounding down would evaluate just short of the bound and hold once more.
    // The element's id is copied because m_evaluatedSE will have changed when the timer fires.
    QTimer::singleShot(int((boundUs - held + 999) / 1000), Qt::PreciseTimer, this, [this, seId] { queueSE(seId); });
    return true;
}

void CSNMPScanner::failureNotFiled(int reId, const HeldFailure& held)
{
    // Only counts and logs; the callers remove the held entry afterwards, as the reference passed
    // in leads into the table.
    ++m_failuresNotFiled;
    DoLogMsg(1, QStringLiteral("STATUS NOT FILED [RE_ID=%1, status=%2, desc=%3]: over after %4 ms, within the hold of %5 ms "
                               "(%6 such failures not filed)")
                    .arg(reId)
                    .arg(held.status)
                    .arg(held.desc)
                    .arg((CValueOrder::NowUs() - held.sinceUs) / 1000)
                    .arg(m_statusHoldMs)
                    .arg(m_failuresNotFiled));
}

// Runs when the processor is ready again. A held unit that was among the inputs but was not
// reported has gone back to the status evaluated before, so its failure ended within the hold.
void CSNMPScanner::endEvaluation()
{
    if (m_evaluatedSE < 0)
        return;
    for (auto it = m_evaluatedStatuses.constBegin(); it != m_evaluatedStatuses.constEnd(); ++it) {
        const auto held = m_heldFailures.find(it.key());
        if (held == m_heldFailures.end() || m_evaluatedReported.contains(it.key()))
            continue;
        failureNotFiled(it.key(), *held);
        m_heldFailures.erase(held);
    }
    // With -1 a second call returns at once, and a status that arrives outside an evaluation is
    // filed without a hold.
    m_evaluatedSE = -1;
    m_evaluatedStatuses.clear();
    m_evaluatedReported.clear();
}

void CSNMPScanner::OnIndicatorChanged(int INDICATOR_ID, int IND_STATUS, QString INDICATOR_VALUE)
{
    if (!workerDbOpen())
        return;
    // Same path as a unit's status in saveREStatus, but without a hold: an indicator's new value
    // is written at once.
    notePending(m_pendingIndicators, INDICATOR_ID, IND_STATUS, INDICATOR_VALUE);
    const auto failed = [this, INDICATOR_ID] {
        settlePending(m_pendingIndicators, INDICATOR_ID);
        emit DoLog(0, QStringLiteral("SaveINDStatus ASYNC FAIL [IND_ID=%1]!").arg(INDICATOR_ID));
    };
    const bool kept = m_handOver.post(
        [=] {
            if (!m_dbManager->setIndicatorAsync(INDICATOR_ID, IND_STATUS, INDICATOR_VALUE))
                failed();
        },
        false);
    if (!kept)
        failed();
}

void CSNMPScanner::onDbAsyncTasksComplete(DBTaskResults results)
{
    for (const DBTaskResult& result : qAsConst(results)) {
        // Failed or not, the value no longer waits: its variable may be polled again.
        if (result.type == DBTaskSetVar && m_dbManager && !result.context.value(QStringLiteral("fromTrap")).toBool())
            valueAnswered(result.context.value(QStringLiteral("PARAM_ID")).toInt());
        onDbAsyncTaskComplete(result.requester, result.success, result.answer);
    }
}

void CSNMPScanner::onDbAsyncTaskComplete(QObject*, bool res, PDBDataAnswer answer)
{
    // The answer arrives as a raw pointer and belongs to this slot; held here, it is freed on all
    // the returns below, including those for a failure or a stopped scanner.
    std::unique_ptr<DBDataAnswer> owned(answer);
    if (!res) {
        // A failed write carries no answer to tell which it was: the database holds again, and
        // the writes still on their way have each element evaluated again once answered.
        losePending(m_pendingRE);
        losePending(m_pendingIndicators);
    }
    if (!res || !answer || !m_dbManager)
        return;
    switch (answer->taskType) {
    case DBTaskSetVar: {
        ++m_variableWritesDone;
        const int paramId = answerValue(answer, "PARAM_ID").toInt();
        const QString oid = answerValue(answer, "OID").toString();
        const bool fromTrap = answerValue(answer, "fromTrap").toBool();
        const bool found = flagSet(answer, "VAR_FOUND");
        const bool changed = flagSet(answer, "VAR_CHANGED");
        const int seId = answerValue(answer, "SYS_ELEMENT_ID").toInt();
        const QString indicators = answerValue(answer, "INDICATOR_ID").toString();
        const bool isTrapOid = flagSet(answer, "IS_TRAP_OID");
        const int reId = answerValue(answer, "RE_ID").toInt();
        if (logs(4)) {
            const QString ip = answerValue(answer, "IP_ADDR").toString();
            const bool setNull = answerValue(answer, "isSET_NULL").toBool();
            const QString value = setNull ? QStringLiteral("null") : answerValue(answer, "OID_VALUE").toString();
            QString line = QStringLiteral("SAVE VAR [id=%1, ip=%2, oid=%3, oid_val=%4, set_null=%5]->")
                               .arg(paramId).arg(ip, oid, value, flag(setNull));
            if (found)
                line += OnePass(QStringLiteral("[changed=%1, se_id=%2, ind_id=%3, is_trap_oid=%4]"), flag(changed),
                                seId, indicators, flag(isTrapOid));
            else
                line += QStringLiteral("NOT FOUND");
            DoLogMsg(4, line);
        }
        // The variable is no longer in the database, so there is no element to evaluate.
        if (!found)
            return;
        // The value of such a variable only says that something happened to the unit. Its
        // variables are polled instead, and their answers lead to the evaluation.
        if (isTrapOid) {
            if (scannerDbOpen())
                m_database->getVarsForRE(&m_controller, reId);
            return;
        }
        // A poll after a trap evaluates the element again: the status the trap left may not be
        // what this value gives.
        const bool again = !fromTrap && m_recalcAfterWrite.remove(paramId);
        // An unchanged value normally ends here, which spares the evaluator most of the work of a
        // quiet network. The mark is taken off only by a write that did not come from a trap, so
        // it waits for the poll it was set for.
        if (changed || again) {
            queueSE(seId);
            if (!indicators.isEmpty())
                queueIndicators(indicators);
        }
        return;
    }
    case DBTaskSetREStatus: {
        const int reId = answerValue(answer, "RE_ID").toInt();
        const int reStatus = answerValue(answer, "RE_STATUS").toInt();
        const QString desc = answerValue(answer, "RE_STATUS_DESC").toString();
        QString line = QStringLiteral("SAVE RE [id=%1, st=%2, desc=%3]->").arg(reId).arg(reStatus).arg(desc);
        const bool found = flagSet(answer, "RE_FOUND");
        const qulonglong logId = answerValue(answer, "LOG_ID").toULongLong();
        const int seId = answerValue(answer, "SE_ID").toInt();
        const bool seChanged = flagSet(answer, "SE_STATUS_CHANGED");
        const int seStatus = answerValue(answer, "SE_STATUS").toInt();
        // Two flags in one number: bit 0 says the unit's status changed, bit 1 asks for the
        // element's variables to be reset. A 3 means both, a 2 only the reset.
        const int bits = answerValue(answer, "RE_STATUS_CHANGED").toInt();
        // Whether evaluations since the post compared with this status, or with the one it replaced.
        const bool overlaid = pendingOf(m_pendingRE, reId) != nullptr;
        // Must follow the look-up above: settling may erase the entry, and the status would then
        // seem not to have been in view.
        settlePending(m_pendingRE, reId);
        if (found)
            line += OnePass(QStringLiteral("[re_st_chng=%1, se_st_chng=%2, se_id=%3, se_st=%4, re_a_unavl=%5]"),
                            flag(bits & 1), flag(seChanged), seId, seStatus, flag(bits & 2));
        else
            line += QStringLiteral("RE NOT FOUND");
        DoLogMsg(4, line);
        if (!found)
            return;
        // Sent only for a real change; a write that repeats the stored status is logged and goes
        // no further.
        if (bits & 1)
            emit REStatusChanged(seId, reId, seStatus, reStatus, desc, seChanged, logId);
        if ((bits & 2) && m_dbManager) {
            // Answers of many elements arrive at once when a site goes down: handed over too.
            const auto failed = [this, seId] {
                emit DoLog(0, QStringLiteral("ResetSEVars ASYNC FAIL [SE_ID=%1]!").arg(seId));
            };
            // The worker's answer to this reset arrives in onDbAsyncSimpleTaskComplete, which
            // polls the element's variables again.
            if (!m_handOver.postFirst([this, seId, failed] {
                    if (!m_dbManager->postResetSEVars(uint(seId)))
                        failed();
                }))
                failed();
        }
        // An evaluation that ran while this write was on its way without it in view may have
        // found nothing to change: the element's status would stay with an older value.
        if ((bits & 1) && !overlaid)
            queueSE(seId);
        return;
    }
    case DBTaskSetIndicator: {
        const int indId = answerValue(answer, "IND_ID").toInt();
        const int indStatus = answerValue(answer, "IND_STATUS").toInt();
        const QString indValue = answerValue(answer, "IND_VALUE").toString();
        QString line = QStringLiteral("SAVE IND [id=%1, st=%2, val=%3]->").arg(indId).arg(indStatus).arg(indValue);
        const qlonglong logId = answerValue(answer, "LOG_ID").toLongLong();
        const int seId = answerValue(answer, "SYS_ELEMENT_ID").toInt();
        const bool overlaid = pendingOf(m_pendingIndicators, indId) != nullptr;
        settlePending(m_pendingIndicators, indId);
        // A log id of 0 or less means the write found the same status and value already stored; no
        // signal and no new evaluation follow.
        if (logId < 1)
            line += QStringLiteral("NOT CHANGED");
        else
            line += QStringLiteral("[se_id=%1, log_id=%2]").arg(seId).arg(logId);
        DoLogMsg(4, line);
        if (logId > 0)
            emit IndicatorStatusChanged(indId, indStatus, indValue, seId, qulonglong(logId));
        // As for a unit's status: an evaluation made while this write was out of view may have
        // compared with the older value, so the indicator is evaluated once more. The queue takes
        // a list as text, hence the conversion.
        if (logId > 0 && !overlaid)
            queueIndicators(QString::number(indId));
        return;
    }
    case DBTaskTerminalStat:
        DoLogMsg(4, QStringLiteral("SAVE TERM STAT [se_id=%1]->OK").arg(answerValue(answer, "SE_ID").toInt()));
        return;
    default:
        emit DoLog(0, QStringLiteral("DbAsyncTaskComplete: unhandled task type %1").arg(int(answer->taskType)));
        return;
    }
}

// Simple tasks answer with their parameter as text instead of a result set; for a reset this is
// the element's id.
void CSNMPScanner::onDbAsyncSimpleTaskComplete(QObject*, bool res, DBTaskType taskType, QString taskParam)
{
    if (!res)
        return;
    if (taskType == DBTaskResetSEVars) {
        const uint seId = taskParam.toUInt();
        DoLogMsg(4, QStringLiteral("RESET SE VARS [%1] -> rebuild SE").arg(seId));
        rebuildSE(int(seId));
        return;
    }
    emit DoLog(0, QStringLiteral("DbAsyncSimpleTaskComplete: unhandled task type %1").arg(int(taskType)));
}

void CSNMPScanner::rebuildSE(int seId)
{
    if (!scannerDbOpen())
        return;
    // The element itself is not queued here: the answers to these polls do that when their writes
    // change something. Indicators are queued directly, as they may need a new value even if no
    // variable changes.
    m_database->getVarsForSERemovables(&m_controller, seId);
    QString indicators;
    if (m_database->GetSEIndList2Recalc(seId, &indicators) && !indicators.isEmpty())
        queueIndicators(indicators);
}

void CSNMPScanner::OnSEMustRebuild(uint se, uchar op, QTcpSocket* client)
{
    // Operation 4 skips the rebuild but is still announced, as are the others; the socket is only
    // passed along.
    if (op != 4)
        rebuildSE(int(se));
    emit IndicateConfigChanged(int(se), op, client);
}

// ---- recalculation queue ----------------------------------------------------------------------

void CSNMPScanner::queueSE(int seId)
{
    // Nothing is queued while the worker is away, as a result could not be stored.
    if (!workerDbOpen())
        return;
    // Units of work are kept as text with a prefix, so element 17 (\"ID 17\") and indicator 17
    // (\"IND 17\") share one queue without being mistaken for each other.
    const QString item = QStringLiteral("ID %1").arg(seId);
    // The set keeps an item from being queued twice, however many values of one element change at
    // once; the list keeps the order in which they came.
    if (!m_recalcQueued.contains(item)) {
        m_recalcQueued.insert(item);
        m_recalcQueue.append(item);
    }
    dispatch();
}

void CSNMPScanner::queueIndicators(const QString& list)
{
    if (!workerDbOpen())
        return;
    // Takes the comma-separated text the database returns. From \"12, 15,,x\" it queues 12 and 15
    // and passes over the empty and the non-numeric piece.
    for (const QString& piece : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (!ok)
            continue;
        const QString item = QStringLiteral("IND %1").arg(id);
        if (!m_recalcQueued.contains(item)) {
            m_recalcQueued.insert(item);
            m_recalcQueue.append(item);
        }
        // With an idle evaluator the first indicator may leave at once; the others wait in the
        // queue until OnPHPReady.
        dispatch();
    }
}

QByteArray CSNMPScanner::buildSEInput(int seId, const QByteArray& logic, bool* read)
{
    SLogicVarList list;
    list.id = seId;
    *read = m_database->getSEVars(&list);
    if (!*read)
        return QByteArray();
    // These are the statuses holdFailure compares with and endEvaluation goes through. They
    // include writes still on their way, so a status posted a moment ago already counts as the one
    // before.
    m_evaluatedStatuses.clear();
    for (QSnmpTrapVariable* var : qAsConst(list.vars)) {
        if (const PendingStatus* pending = pendingOf(m_pendingRE, var->reId))
            var->status = pending->status;
        m_evaluatedStatuses.insert(var->reId, var->status);
    }
    QString text;
    const QByteArray code = QPhpRequester::buildSEInput(list.vars, logic, &text);
    // Tested here although DoLogMsg tests it as well, so that a long text is not put together for
    // nothing.
    if (logs(3))
        DoLogMsg(3, QStringLiteral("Recalc status for SE=%1:\n%2").arg(seId).arg(text));
    return code;
}

QByteArray CSNMPScanner::buildIndicatorInput(int indicatorId, const QByteArray& logic, bool* read)
{
    SLogicVarList list;
    list.id = indicatorId;
    *read = m_database->getIndicatorVars(&list);
    if (!*read)
        return QByteArray();
    // All rows read here belong to the one indicator, so its pending status and value are put on
    // each of them.
    if (const PendingStatus* pending = pendingOf(m_pendingIndicators, indicatorId)) {
        for (QSnmpTrapVariable* var : qAsConst(list.vars)) {
            var->status = pending->status;
            var->indValue = pending->value;
        }
    }
    QString text;
    const QByteArray code = QPhpRequester::buildIndicatorInput(indicatorId, list.vars, logic, &text);
    if (logs(3))
        DoLogMsg(3, QStringLiteral("Recalc status for IND=%1:\n%2").arg(indicatorId).arg(text));
    return code;
}

// Starts at most one evaluation and does not loop: the next item goes out when the processor
// reports ready, when something is queued, or on the next tick. An item with empty logic is used
// up without starting anything.
void CSNMPScanner::dispatch()
{
    if (!m_evaluator || m_evaluator->isBusy() || m_recalcQueue.isEmpty() || !scannerDbOpen())
        return;
    const QString item = m_recalcQueue.first();
    bool ok = false;
    // An item whose logic or variables could not be read (a statement error, a link the answer
    // bound cut) stays queued, behind the others, and is tried again; an empty logic is consumed.
    bool read = true;
    QByteArray code;
    // The space after the prefix matters: \"IND 17\" does not start with \"ID \", so the two tests
    // cannot both match.
    if (item.startsWith(QLatin1String("ID "))) {
        const int seId = item.mid(3).toInt(&ok);
        if (ok) {
            const QByteArray logic = m_database->getSELogic(seId, QString(), &read);
            if (read && !logic.isEmpty())
                code = buildSEInput(seId, logic, &read);
        }
    } else if (item.startsWith(QLatin1String("IND "))) {
        const int indId = item.mid(4).trimmed().toInt(&ok);
        if (ok) {
            const QByteArray logic = m_database->getIndicatorLogic(indId, &read);
            if (read && !logic.isEmpty())
                code = buildIndicatorInput(indId, logic, &read);
        }
    }
    m_recalcQueue.removeFirst();
    if (ok && !read) {
        // The item stays in m_recalcQueued as well, so a new request for it does not add a second
        // copy.
        m_recalcQueue.append(item);
        ++m_evaluationsDeferred;
        m_evaluationLog.Write(ZEDI_LOG_SITE, 1,
                              QStringLiteral("EVALUATION DEFERRED [%1]: its logic or variables could not be read; "
                                             "it stays queued and is tried again").arg(item));
        // The next item is not tried here: with a broken connection the whole queue would be read
        // in vain in one go.
        return;
    }
    // Taken out before the evaluation starts, so that a value changing while it runs can queue the
    // same item again.
    m_recalcQueued.remove(item);
    if (!code.isEmpty()) {
        ++m_evaluationsStarted;
        // Set before sendCode, because the results that follow are matched to this element. An
        // indicator gives -1, which turns the holding of failures off while it is evaluated.
        m_evaluatedSE = item.startsWith(QLatin1String("ID ")) ? item.mid(3).toInt() : -1;
        m_evaluatedReported.clear();
        // buildSEInput has just filled the statuses for an element, so they are cleared for an
        // indicator only.
        if (m_evaluatedSE < 0)
            m_evaluatedStatuses.clear();
        m_evaluator->sendCode(code);
    }
}

void CSNMPScanner::OnPHPReady()
{
    // Must come before dispatch, which overwrites the id and statuses of the evaluation that has
    // just ended.
    endEvaluation();
    if (workerDbOpen())
        dispatch();
}

// ---- traps ------------------------------------------------------------------------------------

bool CSNMPScanner::trapsApplicable() const
{
    // The setup tick clears the order of values, so a trap applied before it would lose its place
    // against later polls; hence the counter is tested along with both connections.
    return m_tickCounter != 0 && scannerDbOpen() && workerDbOpen();
}

void CSNMPScanner::SNMPTrapReceived(QSnmpTrapVariableContainer* trap)
{
    if (!trap)
        return;
    if (!m_database) {
        m_trapLog.Write(ZEDI_LOG_SITE, 2, QStringLiteral("RECEIVE TRAP [IP=%1, OID=%2, MOMENT=%3] -> IGNORE (NOT SCANNING)")
                                              .arg(trap->source, trap->trapOid, trap->moment));
        return;
    }
    // The moment of receipt travels with the trap. One kept for a minute is still compared with
    // polls by when it came, not by when it is applied.
    const qint64 now = CValueOrder::NowUs();
    // Behind the traps kept before it, so that one sender's traps are applied in the order
    // they came.
    if (!trapsApplicable() || !m_keptTraps.empty()) {
        keepTrap(*trap, now);
        scheduleKeptTraps();
        return;
    }
    // A refusal means the connection went away during the work; the trap is then the first to be
    // kept.
    if (!applyTrap(*trap, now))
        keepTrap(*trap, now);
}

void CSNMPScanner::keepTrap(const QSnmpTrapVariableContainer& trap, qint64 receivedUs)
{
    // The first kept trap opens a new spell, with its own counts for the closing log line.
    if (m_keptTraps.empty()) {
        m_keptApplied = 0;
        m_keptLost = 0;
        DoLogMsg(1, QStringLiteral("TRAPS KEPT: the database is away; traps are kept in order (at most %1) and applied "
                                   "when it is back").arg(m_keptTrapLimit));
    }
    m_trapLog.Write(ZEDI_LOG_SITE, 2, QStringLiteral("RECEIVE TRAP [IP=%1, OID=%2, MOMENT=%3] -> KEPT (%4)")
                                          .arg(trap.source, trap.trapOid, trap.moment,
                                               m_tickCounter == 0                      ? QStringLiteral("NOT SET UP")
                                               : !scannerDbOpen() || !workerDbOpen() ? QStringLiteral("DATABASE CLOSED")
                                                                                       : QStringLiteral("BEHIND KEPT TRAPS")));
    if (int(m_keptTraps.size()) >= m_keptTrapLimit) {
        // The oldest goes: a newer trap of the same variable says more about now.
        const QSnmpTrapVariableContainer& lost = *m_keptTraps.front().trap;
        ++m_trapsLost;
        ++m_keptLost;
        m_trapLog.Write(ZEDI_LOG_SITE, 1,
                        OnePass(QStringLiteral("TRAP LOST [IP=%1, OID=%2, MOMENT=%3]: %4 traps kept already, the "
                                               "oldest dropped (%5 lost while the database is away)"),
                                lost.source, lost.trapOid, lost.moment, m_keptTraps.size(), m_keptLost));
        // Done after the log line, which reads the trap through a reference into the queue.
        m_keptTraps.pop_front();
    }
    KeptTrap kept;
    // The trap passed in belongs to the caller, so a copy is kept.
    kept.trap.reset(trap.clone());
    kept.receivedUs = receivedUs;
    m_keptTraps.push_back(std::move(kept));
}

void CSNMPScanner::scheduleKeptTraps()
{
    if (m_keptTraps.empty() || m_keptApplyPosted || !trapsApplicable())
        return;
    // One call is posted at a time; without the flag, each trap that arrives and each tick would
    // add another to the event queue.
    m_keptApplyPosted = true;
    QMetaObject::invokeMethod(this, [this] { applyKeptTraps(); }, Qt::QueuedConnection);
}

void CSNMPScanner::applyKeptTraps()
{
    // Cleared first, or scheduleKeptTraps below could not post the next batch. With 70 traps kept,
    // three calls apply 32, 32 and 6.
    m_keptApplyPosted = false;
    // A few at a time: polls, evaluations and the requests of control programs go on between.
    static constexpr int Batch = 32;
    for (int n = 0; n < Batch && !m_keptTraps.empty() && trapsApplicable(); ++n) {
        KeptTrap kept = std::move(m_keptTraps.front());
        m_keptTraps.pop_front();
        if (!applyTrap(*kept.trap, kept.receivedUs)) {
            // Put back at the front, so the order holds. No new call is posted here; the next good
            // tick does that.
            m_keptTraps.push_front(std::move(kept));
            return;
        }
        ++m_keptApplied;
    }
    if (!m_keptTraps.empty()) {
        scheduleKeptTraps();
        return;
    }
    DoLogMsg(1, QStringLiteral("TRAPS APPLIED: %1 traps kept while the database was away applied, %2 lost past the bound "
                               "of %3").arg(m_keptApplied).arg(m_keptLost).arg(m_keptTrapLimit));
    m_keptApplied = 0;
    m_keptLost = 0;
}

void CSNMPScanner::dropKeptTraps(const QString& why)
{
    if (m_keptTraps.empty())
        return;
    const qint64 dropped = qint64(m_keptTraps.size());
    // m_trapsLost is a running total, while the kept counts below belong to this spell only.
    m_trapsLost += dropped;
    DoLogMsg(1,
             OnePass(QStringLiteral("%1 traps kept for the database not applied (%2); %3 lost past the bound before"),
                     dropped, why, m_keptLost));
    m_keptTraps.clear();
    m_keptApplied = 0;
    m_keptLost = 0;
}

namespace {

bool IsSequenceOid(const QString& oid)
{
    const QLatin1String sequence(SnmpTrapSender::SequenceOid);
    // Senders write OIDs with or without the leading dot. Text without one is compared with the
    // constant from its second character on, so \"1.3\" would match \".1.3\".
    return oid == sequence || (!oid.startsWith(QLatin1Char('.')) && QStringRef(&oid) == QLatin1String(sequence.data() + 1));
}

} // namespace

// False means keep the trap and try again later; true means it is dealt with, which includes
// ignoring it. Each variable is matched by OID with the element's own, and one that matches passes
// orderTrapVar before it is stored.
bool CSNMPScanner::applyTrap(const QSnmpTrapVariableContainer& trapRef, qint64 receivedUs)
{
    const QSnmpTrapVariableContainer* trap = &trapRef;
    int seId = -1;
    if (!m_database->getSEByIP(&seId, trap->source) || seId < 0) {
        // A link cut meanwhile: the trap waits for the next connection.
        if (!scannerDbOpen())
            return false;
        m_trapLog.Write(ZEDI_LOG_SITE, 3,
                        QStringLiteral("RECEIVE TRAP [IP=%1, OID=%2, MOMENT=%3] -> IGNORE (SE NOT FOUND)")
                            .arg(trap->source, trap->trapOid, trap->moment));
        return true;
    }
    m_trapLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("RECEIVE TRAP [IP=%1, OID=%2, MOMENT=%3] -> APPLY (SE=%4)")
                      .arg(trap->source, trap->trapOid, trap->moment, QString::number(seId)));
    if (trap->trapOid == TalkStatisticTrapOid) {
        handleTalkStatistic(seId, trap);
        return true;
    }
    SLogicVarList list;
    list.id = seId;
    // A failed read with the connection still open uses the trap up, as repeating it would block
    // the traps behind it. With the connection gone it returns false and the trap is kept.
    if (!m_database->getSEVars(&list))
        return scannerDbOpen();
    const qint64 now = receivedUs;
    const qint64 uptime = CValueOrder::ParseUptime(trap->moment);
    // Looked for in a pass of its own, since the sequence may stand after the values it applies
    // to.
    CValueOrder::Sequence sequence;
    for (const QSnmpTrapVariable* tv : qAsConst(trap->variables))
        if (IsSequenceOid(tv->oid))
            sequence = CValueOrder::ParseSequence(tv->value);
    bool carriesOwnOid = false;
    for (const QSnmpTrapVariable* tv : qAsConst(trap->variables)) {
        // The sender's order, no value of the element.
        if (IsSequenceOid(tv->oid))
            continue;
        if (tv->oid == trap->trapOid)
            carriesOwnOid = true;
        bool matched = false;
        // Several variables of an element may share an OID, so the search goes on after a match
        // and each is ordered and stored on its own.
        for (const QSnmpTrapVariable* rec : qAsConst(list.vars)) {
            if (rec->oid != tv->oid)
                continue;
            matched = true;
            if (!orderTrapVar(rec->paramId, tv->oid, tv->value, trap, uptime, now, sequence))
                continue;
            m_trapLog.Write(ZEDI_LOG_SITE, 3,
                            QStringLiteral("SAVE TRAP VAR[PARAM_ID=%1, RE_ID=%2, OID=%3, OID_VALUE=%4]")
                                .arg(rec->paramId).arg(rec->reId).arg(tv->oid, tv->value));
            saveVar(rec->paramId, QString(), tv->oid, tv->value, false, true);
        }
        if (!matched)
            m_trapLog.Write(ZEDI_LOG_SITE, 3,
                            QStringLiteral("IGNORE TRAP VAR[OID=%1, OID_VALUE=%2]").arg(tv->oid, tv->value));
    }
    // The trap's own OID was among its variables and has been handled above. Otherwise the OID
    // itself is matched below, and the trap's moment is stored as the value.
    if (carriesOwnOid)
        return true;
    bool matched = false;
    for (const QSnmpTrapVariable* rec : qAsConst(list.vars)) {
        if (rec->oid != trap->trapOid)
            continue;
        matched = true;
        m_trapLog.Write(ZEDI_LOG_SITE, 3,
                        QStringLiteral("SAVE SELF TRAP VAR[PARAM_ID=%1, RE_ID=%2, OID=%3, OID_VALUE=%4]")
                            .arg(rec->paramId).arg(rec->reId).arg(trap->trapOid, trap->moment));
        saveVar(rec->paramId, QString(), trap->trapOid, trap->moment, false, false);
    }
    if (!matched)
        m_trapLog.Write(ZEDI_LOG_SITE, 3,
                        QStringLiteral("IGNORE SELF TRAP VAR[OID=%1, OID_VALUE=%2]").arg(trap->trapOid, trap->moment));
    return true;
}

// True means store the value now. False means it is older than what is stored, or that a poll
// asked for now or earlier will decide in its place.
bool CSNMPScanner::orderTrapVar(int paramId, const QString& oid, const QString& value,
                                const QSnmpTrapVariableContainer* trap, qint64 uptime, qint64 now,
                                const CValueOrder::Sequence& sequence)
{
    switch (m_order.Trap(paramId, value, trap->source, uptime, now, sequence)) {
    case CValueOrder::Apply:
        return true;
    case CValueOrder::Stale:
        m_trapLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("IGNORE OLD TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=%3, MOMENT=%4] - sent before the "
                                   "trap stored last")
                        .arg(paramId)
                        .arg(oid, value, trap->moment));
        return false;
    case CValueOrder::Waiting:
        m_trapLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("HOLD TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=%3] - a confirming poll is on its way")
                        .arg(paramId)
                        .arg(oid, value));
        return false;
    default:
        break;
    }
    // The trap contradicts a polled value and may be the older of the two: a poll made now says.
    if (scannerDbOpen() && m_database->getVarsForVar(&m_controller, paramId)) {
        m_trapLog.Write(ZEDI_LOG_SITE, 3, QStringLiteral("CONFIRM TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=%3] - polled again")
                        .arg(paramId)
                        .arg(oid, value));
        // The trap's value is not stored: the answer to the poll brings the current one.
        return false;
    }
    // No poll could be asked for, so the trap is the best knowledge there is; the order is told
    // and the value is stored.
    m_order.ConfirmUnavailable(paramId, value, now);
    return true;
}

QString CSNMPScanner::decodeTalkStatistic(const QString& hexValue)
{
    // A record sent as its own bytes (type "x") arrives as its text, however the trap was read;
    // the agent's hexadecimal text never starts so.
    if (hexValue.startsWith(QLatin1String("op=0,"))) {
        const int zero = hexValue.indexOf(QChar(0));
        return zero >= 0 ? hexValue.left(zero) : hexValue;
    }
    // Separators between the bytes are dropped before decoding: \"6F 70 3D 30 2C\" becomes
    // \"6F703D302C\" and decodes to \"op=0,\".
    QString digits;
    for (const QChar c : hexValue)
        if (c.isLetterOrNumber())
            digits += c;
    QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    const int zero = bytes.indexOf('\0');
    // The text ends at the first zero byte; whatever follows it is padding to this reader and
    // would end up in the stored record.
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void CSNMPScanner::handleTalkStatistic(int seId, const QSnmpTrapVariableContainer* trap)
{
    for (const QSnmpTrapVariable* tv : qAsConst(trap->variables)) {
        if (!tv->oid.startsWith(TalkStatisticVarOid))
            continue;
        const QString text = decodeTalkStatistic(tv->value);
        // The first variable with the expected OID decides. If its text has another form, the trap
        // is dropped without a look at the rest.
        if (!text.startsWith(QLatin1String("op=0,")))
            return;
        if (!m_dbManager) {
            emit DoLog(0, QStringLiteral("SaveTerminalStat ASYNC FAIL [SE_ID=%1]!").arg(seId));
            return;
        }
        // Cuts off the five characters of \"op=0,\" and keeps the record itself, so \"op=0,a=1\"
        // is stored as \"a=1\".
        const QString record = text.mid(5);
        const auto failed = [this, seId] {
            emit DoLog(0, QStringLiteral("SaveTerminalStat ASYNC FAIL [SE_ID=%1]!").arg(seId));
        };
        const bool kept = m_handOver.post(
            [=] {
                if (!m_dbManager->SaveTerminalStat(seId, record))
                    failed();
            },
            false);
        if (!kept)
            failed();
        return;
    }
}

// ---- database status and operations ------------------------------------------------------------

P3Protocol::P3DBStatus CSNMPScanner::buildP3DBStatus(const SDatabaseStatus& status)
{
    P3Protocol::P3DBStatus rec;
    rec.code = 0;
    rec.cmdID = 0;
    rec.counter = 0;
    rec.detail = 0;
    switch (status.state) {
    case 0:
        rec.state = 0;
        rec.creationTime = quint64(status.creationMoment);
        rec.pageSize = status.pageSize;
        rec.pages = status.pages;
        rec.newestBackupTime = quint64(status.newestBackupMoment);
        rec.oldestTransaction = status.oldestTransaction;
        rec.oldestActiveTransaction = status.oldestActive;
        rec.nextTransaction = status.nextTransaction;
        // The flags start from zero here, with bit 0 as the only one in use.
        rec.flags = status.transactionLimitNear ? 1 : 0;
        rec.reserved = 0;
        break;
    case 1:
        rec.state = 1;
        rec.detail = 0;
        break;
    case 2:
        rec.state = 2;
        rec.detail = status.regenerationStage;
        break;
    // A state of 7 is passed on as 7; 300 and -1 do not fit and become 1.
    default:
        // Passed on as it is (nothing follows it on the wire), never as open; one that does not
        // fit the byte is a failure.
        rec.state = status.state > 2 && status.state < 256 ? quint8(status.state) : quint8(1);
        break;
    }
    return rec;
}

void CSNMPScanner::onDbStatusChanged(SDatabaseStatus dbstatus)
{
    if (!m_dbManager)
        return;
    emit DbStatus(buildP3DBStatus(dbstatus));
    // Sent only with an open database, since the communities are read through the scanner's own
    // connection.
    if (dbstatus.state == 0 && m_reportsReadCommunities && scannerDbOpen())
        emit ReadCommunities(m_database->snmpReadCommunities());
    if (dbstatus.state != 2)
        return;
    // At stage 1 the scanner lets go of its connection, as the file is about to be replaced. At
    // stage 4 the counter goes to zero, so the next good tick runs the setup against the new
    // database.
    if (dbstatus.regenerationStage == 1 && m_database)
        m_database->closeConnection();
    else if (dbstatus.regenerationStage == 4)
        m_tickCounter = 0;
}

// A refusal is reported as a backup whatever operation was asked for.
P3Protocol::DbOperationType CSNMPScanner::RefusedBackupOperation(uchar)
{
    return P3Protocol::dbOpBackup;
}

void CSNMPScanner::onDBBackupRequested(uchar op, QString client)
{
    // Other operation codes are refused here and do not reach the worker. An accepted request gets
    // no answer from this slot; its progress comes through onDbBackupProcessStatus.
    const bool known = op == 0 || op == 2 || op == 3;
    if (!m_dbManager || !known || !m_dbManager->postBackup(op, client))
        emit DbBackupProcessStatus(QString(), RefusedBackupOperation(op), P3Protocol::dbStStartFailed);
}

void CSNMPScanner::onDBRestoreRequested(QString filename, QString client)
{
    if (!m_dbManager || !m_dbManager->postRestore(filename, client))
        emit DbRestoreProcessStatus(QString(), P3Protocol::dbStStartFailed);
}

void CSNMPScanner::onDBBackupListRequested()
{
    if (!m_dbManager || !m_dbManager->requestBackupList())
        emit DbBackupListStatus(QString());
}

void CSNMPScanner::onSaveDBOptions(QString op_name, QString op_val, QString op_type)
{
    // Made by the worker: no statement of a peer's request runs on the scanner's thread,
    // and one that meets a lock is made later there.
    if (!m_dbManager || !m_dbManager->postOptionWrite(op_name, op_val, op_type))
        DoLogMsg(0, QStringLiteral("option write of \"%1\" not stored: the database worker takes no task").arg(op_name));
}

void CSNMPScanner::onDBOptionsChange(QString op_name, QString op_val, QString op_type)
{
    emit DBOptionsChange(op_name, op_val, op_type);
    // The worker keeps its own view of the options, so it is told to load them again after the
    // change has been announced.
    if (m_dbManager)
        m_dbManager->postOptionsReload();
}

// This and the three slots below pass the worker's reports on unchanged. They do not test
// m_dbManager, so reports delivered during the stop still reach the listeners.
void CSNMPScanner::onDbBackupProcessStatus(QString filename, P3Protocol::DbOperationType op,
                                           P3Protocol::DbOperationStatus status)
{
    emit DbBackupProcessStatus(filename, op, status);
}

void CSNMPScanner::onDbRestoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status)
{
    emit DbRestoreProcessStatus(filename, status);
}

void CSNMPScanner::onDbBackupListStatus(QString filelist)
{
    emit DbBackupListStatus(filelist);
}

void CSNMPScanner::onDbServiceProcessStatus(QString info, P3Protocol::DbOperationType op,
                                            P3Protocol::DbOperationStatus status)
{
    emit DbServiceProcessStatus(info, op, status);
}
