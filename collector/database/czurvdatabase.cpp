#include "czurvdatabase.h"

#include "database/boundedattach.h"
#include "database/fbcommit.h"
#include "database/fbsignals.h"
#include "log/onepassargs.h"
#include "answerwatch.h"

#include "process/abandonedwork.h"
#include "settings/qinifile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QLibrary>
#include <QNetworkInterface>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimerEvent>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace {

bool isPrivateIPv4(const QHostAddress& address)
{
    return address.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16)
        || address.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
        || address.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12);
}

// No server in between: no host, and no "host:" before the file's path.
bool isEmbedded(const QSqlDatabase& db)
{
    if (!db.hostName().isEmpty())
        return false;
    const QString file = db.databaseName();
    const int colon = file.indexOf(QLatin1Char(':'));
    const int slash = file.indexOf(QLatin1Char('/'));
    return colon <= 0 || (slash >= 0 && slash < colon);
}

// Interface names and hardware addresses as 8-bit text up to the first NUL.
QString eightBitText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

} // namespace

QString currentThreadIdText()
{
    return QStringLiteral("%1").arg(quint64(quintptr(QThread::currentThreadId())), 16, 16, QLatin1Char('0'));
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

QString CZURVDatabase::programSettingsPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".conf");
}

CZURVDatabase::CZURVDatabase(QString host, QString file, QString user, QString password,
                             QString connectionName, QObject* parent)
    : QObject(parent)
    , m_connectionName(connectionName)
{
    qDebug().noquote() << QStringLiteral("%1. %2. Thread %3.")
                              .arg(QStringLiteral("CZURVDatabase"), m_connectionName, currentThreadIdText());

    QIniFile settings(programSettingsPath());
    settings.Load();
    bool ok = false;
    const uint period = settings.Value(QStringLiteral("MAIN"), QStringLiteral("PeriodVer")).toUInt(&ok);
    m_schedule.periodVersion = quint8(ok ? period : 2u);
    const int limit = settings.Value(QStringLiteral("MAIN"), QStringLiteral("RequestLimit")).toInt(&ok);
    m_requestLimit = (ok && limit >= 1) ? limit : 20;
    m_archiveRoot = settings.Value(QStringLiteral("MAIN"), QStringLiteral("ArchiveRoot")).trimmed();
    const int interval = settings.Value(QStringLiteral("MAIN"), QStringLiteral("RestoreIntervalMs")).toInt(&ok);
    if (ok)
        m_restoreIntervalMs = qMax(int(MinRestoreIntervalMs), interval);
    const int answerBound = settings.Value(QStringLiteral("MAIN"), QStringLiteral("DatabaseAnswerMs")).toInt(&ok);
    if (ok)
        m_answerBoundMs = qMax(int(MinAnswerBoundMs), answerBound);

    m_host = host;
    m_file = file;
    m_user = user;
    m_password = password;
    registerConnection();

    // Every maintenance report also becomes an event-log line.
    connect(this, &CZURVDatabase::backupProcessStatus, this, &CZURVDatabase::int_on_backupProcessStatus);
    connect(this, &CZURVDatabase::restoreProcessStatus, this, &CZURVDatabase::int_on_restoreProcessStatus);
    connect(this, &CZURVDatabase::serviceProcessStatus, this, &CZURVDatabase::int_on_serviceProcessStatus);

    setDisconnected();
    // The service frame handles SIGINT/SIGTERM and stops the collector in order: the client
    // library must not shut itself down underneath it.
    keepDatabaseOnSignals();
}

CZURVDatabase::~CZURVDatabase()
{
    AnswerWatch::disarm(&m_answer);
    if (m_schedulerTimerId)
        killTimer(m_schedulerTimerId);
    if (!closeWithin(DetachBoundMs))
        return;
    delete m_db;
    m_db = nullptr;
    QSqlDatabase::removeDatabase(m_registeredName);
}

bool CZURVDatabase::detachBounded(const QSqlDatabase& db, int ms)
{
    // Under CPU load the embedded engine has been seen to stay in the detach for good, busy
    // inside it with no lock to wait for: the detach runs on a thread of its own, so that the
    // owner goes on after the bound.
    struct Detach
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto detach = std::make_shared<Detach>();
    const unsigned link = AnswerWatch::handleOf(db);
    // A handle of its own for the thread: the registry holds the connection meanwhile.
    auto* handle = new QSqlDatabase(db);
    AbandonedWork::Begin();
    std::thread([handle, detach] {
        handle->close();
        delete handle;
        {
            std::lock_guard<std::mutex> lock(detach->mutex);
            detach->finished = true;
            detach->done.notify_all();
        }
        AbandonedWork::Finish();
    }).detach();
    std::unique_lock<std::mutex> lock(detach->mutex);
    if (detach->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return detach->finished; }))
        return true;
    lock.unlock();
    // The embedded engine is told to give the attachment up (its own spin may keep the thread
    // regardless). A server's link is left as it is: cutting it closes the descriptor under the
    // detaching thread, which then waits on, or reads, whatever later takes that number (seen:
    // for good, and the process's exit with it). It ends when the server answers or the link
    // fails.
    if (isEmbedded(db))
        AnswerWatch::cut(link);
    return false;
}

bool CZURVDatabase::attachBounded(const QSqlDatabase& db, int ms, QString* error, bool* leftToEngine)
{
    const std::shared_ptr<BoundedAttach> attach = BoundedAttach::start(db);
    if (!attach->wait(ms) && attach->abandon()) {
        *error = QStringLiteral("the database did not answer the attach within %1 ms").arg(ms);
        if (leftToEngine)
            *leftToEngine = true;
        return false;
    }
    if (!attach->opened())
        *error = attach->error().text();
    return attach->opened();
}

bool CZURVDatabase::isOpen() const
{
    return !m_attach && m_db && m_db->isOpen();
}

void CZURVDatabase::leaveToEngine(const QString& line)
{
    // The connection now belongs to the thread that works on it: this object never touches it
    // again (its own handle goes; the registry and the thread keep theirs).
    m_detachAbandoned = true;
    // The client library's shutdown at exit would wait for that thread for good.
    AbandonedWork::GuardExit();
    delete m_db;
    m_db = nullptr;
    BoundedAttach::keepName(m_registeredName);
    doLogMsg(0, line);
    setDisconnected();
}

void CZURVDatabase::renewConnection()
{
    registerConnection();
    doLogMsg(0, QStringLiteral("the database connection goes on as [%1]").arg(m_registeredName));
}

void CZURVDatabase::registerConnection()
{
    m_registeredName = BoundedAttach::registrationName(m_connectionName);
    m_db = new QSqlDatabase(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_registeredName));
    m_db->setHostName(m_host);
    m_db->setDatabaseName(m_file);
    m_db->setUserName(m_user);
    m_db->setPassword(m_password);
    m_db->setConnectOptions(m_options);
    m_detachAbandoned = false;
}

bool CZURVDatabase::closeWithin(int ms)
{
    AnswerWatch::disarm(&m_answer);
    if (m_attachTimerId) {
        killTimer(m_attachTimerId);
        m_attachTimerId = 0;
    }
    if (m_attach) {
        // An attach under way is not waited for: what it opens, its thread lets go.
        const std::shared_ptr<BoundedAttach> attach = std::move(m_attach);
        if (attach->abandon()) {
            leaveToEngine(QStringLiteral("the database attach under way is left to the engine"));
            return false;
        }
    }
    if (!m_db)
        return !m_detachAbandoned;
    if (!m_db->isOpen())
        return true;
    if (detachBounded(*m_db, ms))
        return true;
    leaveToEngine(QStringLiteral("the database connection did not close within %1 ms: left to the engine").arg(ms));
    return false;
}

bool CZURVDatabase::closeConnection(int ms)
{
    if (!m_db)
        return false;
    if (closeWithin(ms))
        return true;
    renewConnection();
    return false;
}

void CZURVDatabase::doLogMsg(int level, QString MSG)
{
    if (!logs(level))
        return;
    const QString tag = m_connectionName == QLatin1String("REZE_DATABASE_ASYNC") ? QStringLiteral("A") : QString();
    emit logmsg(level, QStringLiteral("DB%1: %2").arg(tag, MSG));
}

bool CZURVDatabase::open()
{
    if (!m_db)
        return false;
    if (!m_attach) {
        if (m_db->isOpen())
            return true;
        // A server that takes attaches and never answers would otherwise gather threads.
        if (m_attachesLeft->load() >= MaxAttachesLeft) {
            m_lastError = QSqlError(QStringLiteral("%1 earlier attaches still wait for the server").arg(m_attachesLeft->load()),
                                    QString(), QSqlError::ConnectionError);
            return false;
        }
        // Written when an attach begins, not on every call: the owners poll a running attach
        // through open(), and an open connection needs no line.
        doLogMsg(0, QStringLiteral("%1. Thread %2.").arg(QStringLiteral("open"), currentThreadIdText()));
        m_db->setConnectOptions(m_options);
        m_attach = BoundedAttach::start(*m_db, m_attachesLeft);
        m_attachClock.start();
    }
    const int bound = qMax(int(MinAnswerBoundMs), m_answerBoundMs);
    const int left = int(qMax<qint64>(0, bound - m_attachClock.elapsed()));
    if (!m_attach->wait(m_attachWaitMs < 0 ? left : qMin(left, m_attachWaitMs))) {
        if (m_attachClock.elapsed() < bound) {
            // The owner goes on; the attach's end is looked for on this thread.
            if (!m_attachTimerId)
                m_attachTimerId = startTimer(AttachPollMs);
            return false;
        }
        if (m_attach->abandon()) {
            m_attach.reset();
            if (m_attachTimerId) {
                killTimer(m_attachTimerId);
                m_attachTimerId = 0;
            }
            const QString line = QStringLiteral("the database did not answer the attach within %1 ms").arg(bound);
            m_lastError = QSqlError(line, QString(), QSqlError::ConnectionError);
            leaveToEngine(line + QStringLiteral(": left to the engine"));
            renewConnection();
            return false;
        }
    }
    if (m_attachTimerId) {
        killTimer(m_attachTimerId);
        m_attachTimerId = 0;
    }
    const std::shared_ptr<BoundedAttach> attach = std::move(m_attach);
    return finishOpen(*attach);
}

void CZURVDatabase::attachTick()
{
    if (!m_attach)
        return;
    if (!m_attach->finished() && m_attachClock.elapsed() < qMax(int(MinAnswerBoundMs), m_answerBoundMs))
        return;
    const bool opened = open();
    if (!m_attach)
        emit attachEnded(opened);
}

bool CZURVDatabase::finishOpen(const BoundedAttach& attach)
{
    if (!attach.opened()) {
        m_lastError = attach.error();
        return false;
    }
    // An attach may load parts of the client library that add exit handlers of their own: the
    // guard goes ahead of them too while a detach is still left to the engine.
    AbandonedWork::RenewGuard();
    m_answer.cut = false;
    m_inTransaction = false;
    m_status.state = 0;
    if (m_patchOnOpen)
        checkPatches();
    loadEditableOptions();
    loadMaintenanceSettings();
    loadHostId();
    StartStatisticRequest();
    // A connection cut on the way is closed again.
    return m_db && m_db->isOpen();
}

void CZURVDatabase::awaitAnswer()
{
    if (m_db && m_unbounded == 0 && m_answerBoundMs > 0)
        AnswerWatch::arm(&m_answer, *m_db, m_answerBoundMs);
}

void CZURVDatabase::answered()
{
    if (m_inTransaction)
        return;
    AnswerWatch::disarm(&m_answer);
    if (m_answer.cut)
        dropCutConnection();
}

void CZURVDatabase::dropCutConnection()
{
    AnswerWatch::disarm(&m_answer);
    m_answer.cut = false;
    m_inTransaction = false;
    doLogMsg(0, QStringLiteral("the database did not answer within %1 ms: its connection is cut").arg(m_answerBoundMs));
    // A cut link lets go at once.
    closeConnection();
    // A restore under way keeps its state: it reopens the connection itself.
    if (m_status.state != 2)
        setDisconnected();
    emit connectionCut();
}

void CZURVDatabase::loadHostId()
{
    QIniFile settings(programSettingsPath());
    settings.Load();
    bool ok = false;
    int configured = settings.Value(QStringLiteral("MAIN"), QStringLiteral("HostId")).toInt(&ok);
    if (!ok)
        configured = -2;

    if (configured != -2) {
        m_hostId = configured;
    } else {
        m_hostId = -1;
        const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
        for (const QHostAddress& address : addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address == QHostAddress(QHostAddress::LocalHost))
                continue;
            if (!isPrivateIPv4(address))
                continue;
            const QString text = address.toString();
            int id = findHostIdByAddress(text, 14);
            if (id != -1) {
                m_hostId = id;
                const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
                for (const QNetworkInterface& iface : interfaces)
                    setHostMacAddress(uint(id), eightBitText(iface.hardwareAddress()),
                                      eightBitText(iface.humanReadableName()));
                break;
            }
            id = findHostIdByAddress(text, 108);
            if (id != -1) {
                m_hostId = id;
                break;
            }
        }
    }
    doLogMsg(0, QStringLiteral("HostId is %1").arg(m_hostId));
}

QSqlQuery* CZURVDatabase::finishQuery(QSqlQuery* query, bool executed)
{
    emit queryStop();
    m_lastError = query->lastError();
    if (!executed || m_lastError.type() != QSqlError::NoError) {
        delete query;
        answered();
        return nullptr;
    }
    // Outside a transaction the caller's fetches are not bounded; every caller starts one.
    answered();
    return query;
}

bool CZURVDatabase::refusedWhileAttaching()
{
    if (m_db && !m_attach)
        return false;
    // The attach's thread works on the connection meanwhile.
    m_lastError = QSqlError(QStringLiteral("the database connection is not open"), QString(), QSqlError::ConnectionError);
    return true;
}

QSqlQuery* CZURVDatabase::execQuery(const QString& sql)
{
    if (refusedWhileAttaching())
        return nullptr;
    emit queryStart();
    awaitAnswer();
    QSqlQuery* query = new QSqlQuery(sql, *m_db);
    return finishQuery(query, query->isActive());
}

QSqlQuery* CZURVDatabase::execQuery(const QString& sql, QVector<QVariant>* binds)
{
    if (refusedWhileAttaching())
        return nullptr;
    emit queryStart();
    awaitAnswer();
    QSqlQuery* query = new QSqlQuery(*m_db);
    bool executed;
    if (binds && !binds->isEmpty()) {
        executed = query->prepare(sql);
        if (executed) {
            for (const QVariant& value : *binds)
                query->addBindValue(value);
            executed = query->exec();
        }
    } else {
        executed = query->exec(sql);
    }
    return finishQuery(query, executed);
}

bool CZURVDatabase::execStatement(const QString& sql, QVector<QVariant>* binds)
{
    if (refusedWhileAttaching())
        return false;
    emit queryStart();
    awaitAnswer();
    bool executed;
    {
        QSqlQuery query(*m_db);
        if (binds) {
            executed = query.prepare(sql);
            if (executed) {
                for (const QVariant& value : *binds)
                    query.addBindValue(value);
                executed = query.exec();
            }
        } else {
            executed = query.exec(sql);
        }
        m_lastError = query.lastError();
    }
    emit queryStop();
    answered();
    return executed;
}

void CZURVDatabase::selectToAnswer(const QString& sql, QVector<QVariant>* binds, bool* success,
                                   PDBDataAnswer* answer, QString* errorText)
{
    *success = false;
    *answer = nullptr;
    errorText->clear();
    if (m_status.state != 0)
        return;
    if (!tr_st())
        return;
    QSqlQuery* query = execQuery(sql, binds);
    if (query) {
        DBDataAnswer* result = new DBDataAnswer;
        result->record = query->record();
        const int columns = result->record.count();
        while (query->next()) {
            QList<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(query->value(c));
            result->rows.append(row);
        }
        // A fetch can fail after a good execute (a lock conflict inside a selectable procedure).
        const QSqlError fetchError = query->lastError();
        query->finish();
        delete query;
        if (fetchError.type() == QSqlError::NoError) {
            tr_co();
            *answer = result;
            *success = true;
            return;
        }
        delete result;
        m_lastError = fetchError;
        *errorText = fetchError.text();
        doLogMsg(0, QStringLiteral("Error executing query [%1]->[%2]. Thread %3.")
                        .arg(sql, *errorText, currentThreadIdText()));
        tr_ro();
    } else {
        *errorText = m_lastError.text();
        doLogMsg(0, QStringLiteral("Error executing query [%1]->[%2]. Thread %3.")
                        .arg(sql, *errorText, currentThreadIdText()));
        tr_ro();
    }
}

bool CZURVDatabase::tr_st()
{
    if (m_inTransaction)
        return true;
    if (refusedWhileAttaching())
        return false;
    // A cut that the operation before did not see to.
    if (m_answer.cut)
        dropCutConnection();
    awaitAnswer();
    m_inTransaction = m_db->transaction();
    if (!m_inTransaction) {
        answered();
        doLogMsg(0, QStringLiteral("tr_st: %1").arg(m_lastError.text()));
    }
    return m_inTransaction;
}

bool CZURVDatabase::tr_co()
{
    if (!m_inTransaction) {
        doLogMsg(0, QStringLiteral("tr_co: not started"));
        return true;
    }
    awaitAnswer();
    m_inTransaction = false;
    // A transaction whose commit failed is rolled back there, so that the next operation starts
    // a fresh one without its locks.
    QSqlError error;
    const bool ok = fbCommitOrRollBack(*m_db, &error);
    if (!ok) {
        m_lastError = error;
        if (!m_lastError.text().trimmed().isEmpty())
            doLogMsg(0, QStringLiteral("tr_co: %1").arg(m_lastError.text()));
    }
    answered();
    return ok;
}

bool CZURVDatabase::tr_ro()
{
    if (!m_inTransaction) {
        doLogMsg(0, QStringLiteral("tr_ro: not started"));
        return true;
    }
    awaitAnswer();
    m_inTransaction = false;
    const bool ok = m_db->rollback();
    if (!ok && !m_lastError.text().trimmed().isEmpty())
        doLogMsg(0, QStringLiteral("tr_ro: %1").arg(m_lastError.text()));
    answered();
    return ok;
}

void CZURVDatabase::setStatusFlag(uchar bits, bool set)
{
    if (set)
        m_status.activityFlags |= bits;
    else
        m_status.activityFlags &= uchar(~bits);
    emit statusChanged(m_status);
}

void CZURVDatabase::setDisconnected()
{
    m_status.state = 1;
    m_status.regenerationStage = 0;
    emit statusChanged(m_status);
}

void CZURVDatabase::setSchedulerEnabled(bool on)
{
    if (m_schedulerOn == on)
        return;
    m_schedulerOn = on;
    if (on) {
        m_schedulerTimerId = startTimer(30000, Qt::CoarseTimer);
    } else if (m_schedulerTimerId) {
        killTimer(m_schedulerTimerId);
        m_schedulerTimerId = 0;
    }
}



int CZURVDatabase::findHostIdByAddress(const QString& address, int seTypeId)
{
    if (!tr_st())
        return -1;
    QVector<QVariant> binds{address};
    QString sql = QStringLiteral("select host_id from tb_ip_address where host_ip = ?");
    if (seTypeId != -1) {
        sql = QStringLiteral("select a.host_id from tb_ip_address a join tb_sys_elements e on e.host_id = a.host_id"
                             " where a.host_ip = ? and e.se_type_id = ?");
        binds.append(seTypeId);
    }
    QSqlQuery* query = execQuery(sql, &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error getting host id for %1: %2").arg(address, m_lastError.text()));
        tr_ro();
        return -1;
    }
    int id = -1;
    if (query->next())
        id = query->value(0).toInt();
    delete query;
    tr_co();
    return id;
}

bool CZURVDatabase::setHostMacAddress(uint hostId, const QString& mac, const QString& interfaceName)
{
    if (!tr_st())
        return false;
    QVector<QVariant> binds{hostId, interfaceName, mac};
    QSqlQuery* query = execQuery(QStringLiteral("execute procedure set_mac_address(?,?,?)"), &binds);
    if (!query) {
        doLogMsg(0, QStringLiteral("Error in setHostMacAddress [%1]").arg(m_lastError.text()));
        tr_ro();
        return false;
    }
    delete query;
    tr_co();
    return true;
}
