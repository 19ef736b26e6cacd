/*
 * Groups SNMP variables into requests per agent and drives them from a controller that owns a
 * queue. A request is created, filled through addOid and handed to startRequest, which queues and
 * starts it. For library requests a 50 ms timer polls the sockets and lets net-snmp read what has
 * arrived. When a request signals its end, the controller passes it on, deletes it and tries to
 * start a waiting one. The queue and the per-variable counters change together, so each removal
 * from the queue is paired with forgetVariables.
 */
#include "qsnmprequest.h"
#include "snmplibrarylock.h"

#include <chrono>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <QTimerEvent>

#include <cerrno>
#include <poll.h>

namespace {
const int PollBatch = 512;
}

QSnmpCustomRequest::QSnmpCustomRequest(QObject* parent, const QString& address_, const QString& method_,
                                       const QString& community_, const QString& password_, const QString& v3ext)
    : QObject(parent), address(address_), method(method_), community(community_), password(password_)
{
    setV3Extension(v3ext);
    // Taken at construction, not in start(), so time spent waiting in the queue lies after this
    // moment.
    madeAtUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QSnmpCustomRequest::~QSnmpCustomRequest()
{
    // The request owns its variables, so whoever needs a value afterwards has to copy it before
    // the request is deleted.
    qDeleteAll(variables);
}

// Fields are purely positional: "SHA,authPriv" sets authProtocol and securityLevel and empties the
// other four. Parts after the sixth are ignored.
void QSnmpCustomRequest::setV3Extension(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QString* fields[] = {&authProtocol, &securityLevel, &contextName, &privProtocol, &securityName, &privPassword};
    for (int i = 0; i < 6; ++i)
        *fields[i] = i < parts.size() ? parts.at(i) : QString();
}

bool QSnmpCustomRequest::canMerge(const QString& address_, const QString& method_, const QString& community_,
                                  int timeout_, int retries_) const
{
    if (address_ != address || method_ != method || community_ != community)
        return false;
    // An empty request accepts any time-out and retries, because its first addOid has yet to set
    // them.
    return variables.isEmpty() || (timeout_ == timeout && retries_ == retries);
}

void QSnmpCustomRequest::addOid(int varId, int reId, const QString& oid, int timeout_, int retries_,
                                const QString& setValue)
{
    // The largest value wins and the initial 1 is the floor: time-outs 3 and then 2 leave 3, a
    // lone 0 leaves 1.
    timeout = qMax(timeout, timeout_);
    retries = qMax(retries, retries_);
    auto* var = new QSnmpRequestVariable;
    var->varId = varId;
    var->reId = reId;
    var->oid = oid;
    var->setValue = setValue;
    variables.append(var);
}

// Only the first three letters choose the operation, in any case, and a version counts only when
// the underscore is at index 3: "GET_3" gives snmpget with version 3, plain "set" gives snmpset
// with 2c. Other text leaves method empty.
void QSnmpCustomRequest::parseMethod(const QString& text)
{
    method.clear();
    version = QStringLiteral("2c");
    if (text.startsWith(QLatin1String("get"), Qt::CaseInsensitive))
        method = QStringLiteral("snmpget");
    else if (text.startsWith(QLatin1String("set"), Qt::CaseInsensitive))
        method = QStringLiteral("snmpset");
    else
        return;
    if (text.indexOf(QLatin1Char('_')) == 3)
        version = text.mid(4);
    if (version != QLatin1String("1") && version != QLatin1String("3"))
        version = QStringLiteral("2c");
}

void QSnmpCustomRequest::log(int level, const QString& text)
{
    emit logSignal(level, QStringLiteral("SR: %1").arg(text));
}

QString QSnmpCustomRequest::label() const
{
    return QStringLiteral("ip=%1, m=%2-%3").arg(address, kind, method);
}

// ---------------------------------------------------------------------------------------------

QSnmpRequestController::QSnmpRequestController(QObject* parent) : QObject(parent)
{
    CReceiveMSGEvent::replyType();
    QSnmpRequestInt::initLibrary();
    m_timerId = startTimer(50, Qt::CoarseTimer);
    m_stopwatch.start();
}

QSnmpRequestController::~QSnmpRequestController()
{
    stopAll();
    if (m_timerId)
        killTimer(m_timerId);
}

QSnmpCustomRequest* QSnmpRequestController::createRequest(const QString& address, const QString& method,
                                                         const QString& community, const QString& password,
                                                         const QString& v3ext)
{
    QSnmpCustomRequest* request;
    // The switch is read for each new request; those already created keep their kind.
    if (m_useTools) {
        request = new QSnmpRequestExt(this, address, method, community, password, v3ext);
        request->kind = QStringLiteral("ext");
    } else {
        request = new QSnmpRequestInt(this, address, method, community, password, v3ext);
        request->kind = QStringLiteral("int");
    }
    // Copied once, so a later setLogLevel does not reach this request.
    request->logLevel = m_logLevel;
    return request;
}

// Takes over the request. On false it has already been deleted, and the caller must not touch the
// pointer again.
bool QSnmpRequestController::startRequest(QSnmpCustomRequest* request)
{
    connect(request, &QSnmpCustomRequest::RequestFinished, this, &QSnmpRequestController::OnRequestFinished,
            Qt::UniqueConnection);
    connect(request, &QSnmpCustomRequest::logSignal, this, &QSnmpRequestController::DoLogMsg,
            Qt::UniqueConnection);
    m_queue.append(request);
    for (const QSnmpRequestVariable* var : qAsConst(request->variables))
        ++m_queuedVariables[var->varId];
    const bool ok = request->start();
    if (ok) {
        if (logs(5))
            DoLogMsg(5, QStringLiteral("-dbg- req queue (start request) - %1").arg(m_queue.size()));
    } else {
        m_queue.removeLast();
        forgetVariables(request);
        delete request;
    }
    return ok;
}

bool QSnmpRequestController::hasVariable(int varId) const
{
    return m_queuedVariables.contains(varId);
}

void QSnmpRequestController::forgetVariables(const QSnmpCustomRequest* request)
{
    for (const QSnmpRequestVariable* var : request->variables) {
        auto it = m_queuedVariables.find(var->varId);
        // An id polled by two queued requests has count 2; when one leaves, 1 remains and
        // hasVariable stays true. The entry goes at zero, since hasVariable tests only for the
        // key.
        if (it != m_queuedVariables.end() && --it.value() <= 0)
            m_queuedVariables.erase(it);
    }
}

void QSnmpRequestController::stopRequest(QSnmpCustomRequest* request)
{
    // A request that was never queued skips stop() and the counters, but is deleted all the same.
    if (m_queue.removeOne(request)) {
        forgetVariables(request);
        request->stop();
    }
    delete request;
    if (logs(5))
        DoLogMsg(5, QStringLiteral("-dbg- req queue (stop request) - %1").arg(m_queue.size()));
}

void QSnmpRequestController::stopAll()
{
    while (!m_queue.isEmpty())
        stopRequest(m_queue.first());
}

void QSnmpRequestController::OnRequestFinished()
{
    auto* request = qobject_cast<QSnmpCustomRequest*>(sender());
    if (!request || !m_queue.contains(request))
        return;
    // Receivers must read the results during this emit, through a direct connection: the next call
    // deletes the request.
    emit RequestFinished(request);
    stopRequest(request);
    // Only the head of the queue is examined. A started head ends the search; one that fails to
    // start is dropped, which moves its successor to the same index, so i is not advanced.
    for (int i = 0; i < m_queue.size();) {
        QSnmpCustomRequest* next = m_queue.at(i);
        if (next->started)
            break;
        if (next->start())
            break;
        m_queue.removeAt(i);
        forgetVariables(next);
        delete next;
    }
}

void QSnmpRequestController::DoLogMsg(int LogLevel, QString MSG)
{
    emit logSignal(LogLevel, QStringLiteral("SRC: %1").arg(MSG));
}

void QSnmpRequestController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    // Held until the function returns, so it covers the reads of every batch and snmp_timeout.
    SnmpLibraryLock lock;

    m_lastBatches.clear();
    QVector<pollfd> fds;
    // Runs parallel to fds: entry i is the request whose socket is fds[i], so both are filled and
    // cleared together.
    QVector<QSnmpRequestInt*> owners;
    fds.reserve(PollBatch);
    owners.reserve(PollBatch);

    // Requests may finish while a batch is read: the library only posts events from inside
    // the read, so the pointers stay valid until this function returns.
    auto runBatch = [&]() {
        m_lastBatches.append(fds.size());
        int rc;
        for (;;) {
            // A zero time-out makes poll return at once, so a tick does not wait for slow agents.
            rc = ::poll(fds.data(), nfds_t(fds.size()), 0);
            if (rc < 0 && errno == EAGAIN) {
                DoLogMsg(5, QStringLiteral("EAGAIN POLL - timerEvent"));
                continue;
            }
            break;
        }
        if (rc < 0) {
            DoLogMsg(0, QStringLiteral("ERROR POLL [%1] - timerEvent").arg(errno));
        } else if (rc > 0) {
            for (int i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                QSnmpRequestInt* request = owners[i];
                // Looked up again for each read; null means the library no longer lists the
                // session.
                void* sessp = snmp_sess_pointer(request->session());
                if (!sessp)
                    continue;
                netsnmp_large_fd_set set;
                // The set starts small and grows to fit the descriptor, so numbers beyond
                // FD_SETSIZE work. The cleanup below frees its memory.
                netsnmp_large_fd_set_init(&set, 5);
                netsnmp_large_fd_setfd(fds[i].fd, &set);
                if (snmp_sess_read2(sessp, &set) != 0 && logs(5))
                    DoLogMsg(5, QStringLiteral("ERROR READ DATA %1 - timerEvent").arg(request->tag()));
                netsnmp_large_fd_set_cleanup(&set);
            }
        }
        fds.clear();
        owners.clear();
    };

    // Tool requests fail the cast and are skipped, as they have no library session. With 1100
    // usable sockets the batches are 512, 512 and, after the loop, 76.
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        auto* request = qobject_cast<QSnmpRequestInt*>(m_queue.at(i));
        if (!request || !request->started || request->isDone())
            continue;
        void* sessp = request->session() ? snmp_sess_pointer(request->session()) : nullptr;
        netsnmp_transport* transport = sessp ? snmp_sess_transport(sessp) : nullptr;
        if (!transport || transport->sock <= 0) {
            if (logs(5))
                DoLogMsg(5, QStringLiteral("ERROR ACCESS %1 - timerEvent").arg(request->tag()));
            continue;
        }
        fds.append(pollfd{transport->sock, POLLIN, 0});
        owners.append(request);
        if (fds.size() == PollBatch)
            runBatch();
    }
    if (!fds.isEmpty())
        runBatch();

    // snmp_timeout resends or expires overdue requests. It runs about once a second rather than on
    // each tick, so an expiry can be noticed up to about a second late.
    if (m_stopwatch.elapsed() > 999) {
        snmp_timeout();
        m_stopwatch.restart();
    }
}
