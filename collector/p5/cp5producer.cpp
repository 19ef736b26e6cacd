/*
 * Elects one MAIN in a redundancy group over signed UDP datagrams and drives the database copy to
 * the standbys. Start checks the settings and binds the port, and Begin opens a run with a new
 * nonce and enters psINIT. From there hello answers and time-outs decide the status: a MAIN that
 * answers leads to psSYNC and then psSTANDBY, while none leads to psMAIN. The synchronizer moves
 * the files and reports by signals, which are turned into notices to the points. The point list,
 * filled once by the constructor, holds what each peer last said, and both the election and the
 * notices read it.
 */
#include "cp5producer.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTimerEvent>

#include "cp5dbsynchronizer.h"
#include "transport/qudptransport.h"

using namespace P5Protocol;

const char* const cp5producer::DefaultRsyncUser = "collector";
const char* const cp5producer::DefaultRsyncPassword = "907318";

cp5producer::cp5producer(QObject* parent, quint16 port, const QString& points, quint16 group, quint8 priority,
                         quint32 keepAliveInterval, quint32 keepAliveTimeOut, quint8 keepAliveRepeat,
                         quint8 syncMethod, const QString& workDir, const QString& dbFile, const QString& dbLogin,
                         const QString& dbPassword, const QString& dbServer, const QString& networkList)
    : QObject(parent), m_port(port), m_group(group), m_priority(priority), m_keepAliveInterval(keepAliveInterval),
      m_keepAliveTimeOut(keepAliveTimeOut), m_keepAliveRepeat(keepAliveRepeat), m_syncMethod(syncMethod),
      m_dbServer(dbServer)
{
    // Clamps the value in place and keeps a note instead of logging it, because nobody can be
    // connected to logmsg while the constructor runs. Start logs the notes later.
    const auto bounded = [this](quint32& value, const char* key) {
        const quint32 taken = qBound<quint32>(MinKeepAliveMs, value, MaxKeepAliveMs);
        if (taken != value)
            m_boundNotes << QStringLiteral("%1 %2 ms is out of [%3, %4]: %5 ms used")
                                .arg(QLatin1String(key))
                                .arg(value)
                                .arg(int(MinKeepAliveMs))
                                .arg(int(MaxKeepAliveMs))
                                .arg(taken);
        value = taken;
    };
    bounded(m_keepAliveInterval, "KeepAliveInterval");
    bounded(m_keepAliveTimeOut, "KeepAliveTimeOut");
    // A point must be allowed at least one hello period plus one time-out, or it would be given up
    // between two hellos. Taking values within the bounds, repeat 2, time-out 1000 and interval
    // 5000 give 3 x 1000 = 3000 ms, which is less than 6000, so 6000 ms is used. The sum is made
    // in 64 bits, so it can't overflow.
    const qint64 repeats = qint64(m_keepAliveRepeat + 1) * m_keepAliveTimeOut;
    m_silenceMs = qMax(repeats, qint64(m_keepAliveInterval) + m_keepAliveTimeOut);
    if (m_silenceMs != repeats)
        m_boundNotes << QStringLiteral("KeepAliveRepeat %1 x KeepAliveTimeOut %2 ms is shorter than a hello period: "
                                       "a point is silent after %3 ms")
                            .arg(int(m_keepAliveRepeat) + 1)
                            .arg(m_keepAliveTimeOut)
                            .arg(m_silenceMs);
    m_transport = new QUDPTransport(this);
    m_transport->SetLog(QStringLiteral("the redundancy port"), [this](int level, const QString& line) { doLogMsg(level, line); });
    // A collector that found its port taken works alone until the port is free, then pairs.
    connect(m_transport, &QUDPTransport::BindResumed, this, [this] {
        // The flag is set only by a Start that failed on a busy port, and Stop clears it, so a
        // bind that resumes at another moment starts nothing.
        if (!m_waitingForPort)
            return;
        m_waitingForPort = false;
        Begin(false);
    });
    m_sync = new cp5DBSynchronizer(this, workDir, dbFile, dbLogin, dbPassword);
    // The backup and the restore go to the server the collector works on: a local server on a
    // port of its own is reached only there.
    m_sync->setDatabaseHost(dbServer.trimmed());
    m_sync->setRsyncCredentials(m_rsyncUser, m_rsyncPassword);
    connect(m_sync, &cp5DBSynchronizer::logmsg, this, &cp5producer::doLogMsg);
    connect(m_sync, &cp5DBSynchronizer::NewBKGenerated, this, &cp5producer::OnNewBKGenerated);
    connect(m_sync, &cp5DBSynchronizer::NewDBSyncronized, this, &cp5producer::OnNewDBSyncronized);
    connect(m_sync, &cp5DBSynchronizer::NewStatus, this, &cp5producer::OnNewSyncStatus);
    m_points = parsePoints(points);
    m_clock.start();
    if (!networkList.isEmpty()) {
        m_networks = networkList.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // A list of commas only leaves no names, and then no timer runs. This timer is apart from
        // the keep-alive pair: killTimers leaves it alone, so it goes on through each restart
        // until the destructor.
        if (!m_networks.isEmpty())
            m_networkTimerId = startTimer(NetworkCheckMs);
    }
}

cp5producer::~cp5producer()
{
    killTimers();
    if (m_networkTimerId)
        killTimer(m_networkTimerId);
}

// The user name is kept here as well for the backup notices and the log, while the synchronizer
// needs both values for its pulls.
void cp5producer::setRsyncCredentials(const QString& user, const QString& password)
{
    m_rsyncUser = user;
    m_rsyncPassword = password;
    m_sync->setRsyncCredentials(user, password);
}

QString cp5producer::p5StatusName(quint8 status)
{
    switch (status) {
    case psINIT: return QStringLiteral("psINIT");
    case psMAIN: return QStringLiteral("psMAIN");
    case psSYNC: return QStringLiteral("psSYNC");
    case psSTANDBY: return QStringLiteral("psSTANDBY");
    case psSTANDALONE: return QStringLiteral("psSTANDALONE");
    case psNONE: return QStringLiteral("psNONE");
    default: return QStringLiteral("psUNKNOWN");
    }
}

QList<P5Point> cp5producer::parsePoints(const QString& text)
{
    QList<P5Point> points;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QHostAddress address(item.left(colon).trimmed());
        if (address.isNull())
            continue;
        bool ok = false;
        // Read as a wide number and compared before narrowing: 70000 cast straight to quint16
        // would become port 4464.
        const uint port = item.mid(colon + 1).trimmed().toUInt(&ok, 10);
        if (!ok || port > 65535)
            continue;
        P5Point p;
        p.address = address;
        p.port = quint16(port);
        points << p;
    }
    return points;
}

void cp5producer::doLogMsg(int EventLogLevel, QString EventMsg)
{
    emit logmsg(EventLogLevel, QStringLiteral("P5: ") + EventMsg);
}

bool cp5producer::databaseSwapping() const
{
    return m_sync && m_sync->swapping();
}

// Either begins the election or settles in psSTANDALONE with the first reason found. The checks
// run in order and the bind is one of them, so the port is touched only when the key, the database
// server and the method have passed.
void cp5producer::Start()
{
    if (m_port != 0) {
        for (const QString& note : qAsConst(m_boundNotes))
            doLogMsg(0, note);
    }
    QString reason;
    if (m_port == 0)
        reason = QStringLiteral("P5 server port is empty!");
    else if (m_sharedKey.isEmpty())
        reason = QStringLiteral("P5 shared key \"P5/SharedKey\" is empty: redundancy is not started!");
    // A local server on a port of its own ("127.0.0.1/3051") is local as well.
    else if (QHostAddress(m_dbServer.section(QLatin1Char('/'), 0, 0).trimmed()) != QHostAddress(QHostAddress::LocalHost))
        reason = QStringLiteral("P5 server can not be started on remote DB server!");
    else if (m_syncMethod != 0)
        reason = QStringLiteral("SYNC method %1 is not supported!").arg(m_syncMethod);
    else if (m_transport->state() != QAbstractSocket::BoundState
             && !m_transport->Bind(QHostAddress(QHostAddress::AnyIPv4), m_port)) {
        reason = QStringLiteral("Port %1 is not accessible!").arg(m_port);
        // Waiting makes sense only while the transport goes on trying and there is somebody to
        // pair with. Otherwise the transport is closed, and the collector stays alone until the
        // next Start.
        m_waitingForPort = m_transport->BindPending() && !m_points.isEmpty();
        if (!m_waitingForPort)
            m_transport->Close();
    }
    else if (m_points.isEmpty()) {
        // The port is already bound by the condition before this one, so it has to be given back.
        reason = QStringLiteral("Empty group");
        m_transport->Close();
    }
    if (!reason.isEmpty()) {
        // A start-up line like the other parts' start lines: shown at every log level.
        doLogMsg(0, reason);
        // Set silently: NewP5Status is not emitted, so a caller of Start has to read the status
        // itself.
        setStatus(psSTANDALONE, true);
        return;
    }
    Begin(true);
}

void cp5producer::Begin(bool silent)
{
    // Names this run. Hellos carry it, peers send it back, and DataReceived drops answers and
    // notices with another value, so replies to an earlier run can't change the state of this one.
    m_nonce = QRandomGenerator::system()->generate64();
    // Begin can run more than once for the same object, and a second plain connection would handle
    // each datagram twice.
    connect(m_transport, &QUDPTransport::DataReceived, this, &cp5producer::DataReceived, Qt::UniqueConnection);
    doLogMsg(1, QStringLiteral("Start (port %1)").arg(m_port));
    setStatus(psINIT, silent);
    restart();
}

void cp5producer::Stop()
{
    m_waitingForPort = false;
    killTimers();
    m_transport->Close();
}

// The ids are zeroed because Qt may give a freed id to a later timer, which timerEvent would then
// take for one of these two.
void cp5producer::killTimers()
{
    if (m_keepAliveTimerId)
        killTimer(m_keepAliveTimerId);
    if (m_timeoutTimerId)
        killTimer(m_timeoutTimerId);
    m_keepAliveTimerId = 0;
    m_timeoutTimerId = 0;
}

// The new status is stored before the signal goes out, so a directly connected slot already reads
// it. Setting the current status again neither logs nor signals.
void cp5producer::setStatus(quint8 status, bool silent)
{
    if (status == m_status)
        return;
    doLogMsg(1, QStringLiteral("CHANGE STATUS [%1->%2]").arg(p5StatusName(m_status), p5StatusName(status)));
    m_status = status;
    if (!silent)
        emit NewP5Status();
}

// Begins a listening round. Each point gets a full silence period from now, but its last known
// status is kept, so a point remembered as psMAIN holds back the election until it answers or
// falls silent. With no such point, the first tick of the time-out timer makes this host MAIN, so
// answers have m_keepAliveTimeOut to arrive.
void cp5producer::restart()
{
    killTimers();
    const qint64 now = m_clock.elapsed();
    for (P5Point& p : m_points)
        p.lastAnswerMs = now;
    sendHello();
    m_keepAliveTimerId = startTimer(int(m_keepAliveInterval), Qt::CoarseTimer);
    m_timeoutTimerId = startTimer(int(m_keepAliveTimeOut), Qt::CoarseTimer);
}

// Peers compare this time with their own clocks, so it must be calendar time. m_clock counts from
// the construction of this object and means nothing to another host.
qint64 cp5producer::wallClockMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_wallOffsetMs;
}

// The freshness is appended before signing so that the signature covers it, and DataReceived
// undoes the steps in reverse. The nonce is this host's own for a hello and the receiver's for the
// other datagrams.
void cp5producer::send(const QByteArray& datagram, const P5Point& point, quint64 nonce)
{
    QByteArray d = datagram;
    Freshness f;
    f.nonce = nonce;
    f.timeMs = wallClockMs();
    AppendFreshness(d, f);
    Sign(d, m_sharedKey);
    m_transport->Send(d, point.address, point.port);
}

void cp5producer::sendHello()
{
    // The counter wraps from 0xFFFFFFFF to 1, leaving out 0. The points share one value, and
    // onHelloAnswer takes only an answer to the latest hello, so one that arrives after the next
    // hello was sent is dropped.
    m_helloCounter = m_helloCounter == 0xFFFFFFFFu ? 1 : m_helloCounter + 1;
    const QByteArray hello = WriteHello(m_helloCounter);
    for (P5Point& p : m_points) {
        p.lastHelloCounter = m_helloCounter;
        send(hello, p, m_nonce);
    }
}

void cp5producer::sendBackupNotice(const P5Point& point)
{
    BackupNoticeRecord rec;
    rec.backupId = m_backupId;
    rec.method = m_syncMethod;
    rec.user = m_rsyncUser.toLatin1();
    // The password stays on this host: each standby pulls with its own configured login.
    rec.compression = 5;
    rec.module = QByteArrayLiteral("bk");
    rec.file = QByteArray(cp5DBSynchronizer::BackupName);
    // Uses the nonce from the point's last hello, since its DataReceived discards a notice with
    // any other.
    send(WriteBackupNotice(rec), point, point.nonce);
}

void cp5producer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_keepAliveTimerId)
        sendHello();
    else if (event->timerId() == m_timeoutTimerId)
        checkTimeouts();
    else if (event->timerId() == m_networkTimerId)
        checkNetwork();
}

P5Point* cp5producer::findPoint(const QHostAddress& address, quint16 port)
{
    for (P5Point& p : m_points)
        if (p.port == port && p.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return &p;
    return nullptr;
}

void cp5producer::DataReceived(QByteArray data, QHostAddress Addr, ushort Port)
{
    if (m_status == psSTANDALONE)
        return;
    // Only signed, fresh datagrams of the group count.
    if (m_sharedKey.isEmpty() || !Verify(data, m_sharedKey))
        return;
    Freshness f;
    if (!TakeFreshness(data, &f))
        return;
    quint8 code = 0;
    QByteArray payload;
    if (!Split(data, &code, &payload))
        return;
    P5Point* point = findPoint(Addr, Port);
    // The difference counts in both directions, so a peer whose clock runs ahead is refused like
    // one that lags. The line is logged once per point, and again only after a datagram inside the
    // window has reset the flag.
    if (qAbs(wallClockMs() - f.timeMs) > TimeWindowMs) {
        if (point && !point->outsideWindowLogged) {
            point->outsideWindowLogged = true;
            doLogMsg(1, QStringLiteral("host [%1:%2] -> datagrams outside the time window of %3 ms ignored (clocks apart?)")
                            .arg(Addr.toString())
                            .arg(Port)
                            .arg(int(TimeWindowMs)));
        }
        return;
    }
    if (point)
        point->outsideWindowLogged = false;
    // A hello opens the exchange and can't know our nonce yet, so the time window is its only test
    // of freshness. Everything else must carry the nonce of our current run.
    if (code == Hello) {
        // The sender's run: what it expects back in our answers and notices.
        if (point)
            point->nonce = f.nonce;
    } else if (f.nonce != m_nonce) {
        // An answer or notice meant for another run of this peer: a replay.
        return;
    }
    switch (code) {
    case Hello:
        // onHello reads four bytes without checking the size itself, so this test must stay ahead
        // of the call.
        if (payload.size() >= 4)
            onHello(payload, Addr, Port);
        break;
    case BackupNotice:
        if (payload.size() >= 5)
            onBackupNotice(payload, Addr, Port);
        break;
    case HelloAnswer:
        if (payload.size() >= 8)
            onHelloAnswer(payload, Addr, Port);
        break;
    case SyncComplete:
        if (payload.size() >= 5) {
            // The id comes lowest byte first: 2C 01 00 00 is 300. Each byte goes through quint8
            // because char may be signed, and a byte from 0x80 up would otherwise set all the
            // higher bits.
            const quint32 id = quint8(payload[0]) | quint32(quint8(payload[1])) << 8 | quint32(quint8(payload[2])) << 16
                | quint32(quint8(payload[3])) << 24;
            // The report is only logged; neither the point nor this host changes state by it.
            doLogMsg(2, QStringLiteral("STANDBY HOST [%1:%2] complete synchronization [id=%3, err=%4]")
                            .arg(Addr.toString())
                            .arg(Port)
                            .arg(id)
                            .arg(quint8(payload[4])));
        }
        break;
    default:
        break;
    }
}

// Answers a listed point with the counter it sent and our present status, from which the peer
// works out its own next step.
void cp5producer::onHello(const QByteArray& payload, const QHostAddress& from, quint16 port)
{
    P5Point* point = findPoint(from, port);
    if (!point)
        return;
    HelloAnswerRecord ans;
    ans.counter = quint8(payload[0]) | quint32(quint8(payload[1])) << 8 | quint32(quint8(payload[2])) << 16
        | quint32(quint8(payload[3])) << 24;
    ans.status = m_status;
    ans.group = m_group;
    ans.priority = m_priority;
    send(WriteHelloAnswer(ans), *point, point->nonce);
    // A point given up earlier is back, so the backup is offered at once. The answer has to go out
    // first: the peer takes a notice only from a point it already knows as psMAIN, and it learns
    // that from the answer.
    if (point->status == psNONE && m_status == psMAIN)
        sendBackupNotice(*point);
}

QHostAddress cp5producer::ownAddressToward(const QHostAddress& peer) const
{
    bool ok = false;
    const quint32 p = peer.toIPv4Address(&ok);
    if (!ok)
        return QHostAddress();
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            bool v4 = false;
            const quint32 a = e.ip().toIPv4Address(&v4);
            const quint32 mask = e.netmask().toIPv4Address();
            if (v4 && mask != 0 && (a & mask) == (p & mask))
                return e.ip();
        }
    }
    return QHostAddress();
}

bool cp5producer::remoteWinsTie(const P5Point& point) const
{
    if (point.priority != m_priority)
        return point.priority < m_priority;
    const quint32 own = ownAddressToward(point.address).toIPv4Address();
    const quint32 remote = point.address.toIPv4Address();
    if (own != remote)
        return remote < own;
    return point.port < m_port;
}

// An answer with an old counter or another group is dropped before lastAnswerMs is touched, so it
// doesn't count as a sign of life.
void cp5producer::onHelloAnswer(const QByteArray& payload, const QHostAddress& from, quint16 port)
{
    P5Point* point = findPoint(from, port);
    HelloAnswerRecord ans;
    if (!point || !ReadHelloAnswer(payload, &ans) || ans.counter != point->lastHelloCounter || ans.group != m_group)
        return;
    // Stored before the branches below, because the tie-break in onOtherMain reads the priority
    // from the point.
    point->status = ans.status;
    point->priority = ans.priority;
    point->lastAnswerMs = m_clock.elapsed();
    if (m_status == psINIT && ans.status == psMAIN) {
        doLogMsg(1, QStringLiteral("Main detected as (%1:%2) on our group(%3) with prio(%4)")
                        .arg(point->address.toString())
                        .arg(point->port)
                        .arg(m_group)
                        .arg(point->priority));
        // The synchronizer is switched and the silence restarted before setStatus, whose signal
        // may run slots at once.
        m_sync->setMode(cp5DBSynchronizer::smStandby);
        m_syncActivityMs = m_clock.elapsed();
        setStatus(psSYNC);
    } else if (m_status == psMAIN && ans.status == psMAIN) {
        onOtherMain(*point, QStringLiteral("Hello answer"), QString());
    } else if (m_status == psMAIN && (ans.status == psINIT || ans.status == psSYNC)) {
        // This also serves as the retry for a lost notice: a peer still in psINIT or psSYNC gets
        // another one after each hello it answers, and ignores it while its synchronizer is busy.
        sendBackupNotice(*point);
    }
}

// Settles two MAINs. The winner only logs and keeps its status, while the loser returns to psINIT.
// The loser still remembers the other as psMAIN, so it doesn't elect itself again but moves to
// psSYNC on the next answer.
void cp5producer::onOtherMain(const P5Point& point, const QString& source, const QString& reinitTail)
{
    const QString head
        = OnePass(QStringLiteral("Main detected (%1) from (%2:%3) on our group(%4) with prio(%5) - but WE MAIN too"),
                  source, point.address.toString(), point.port, m_group, point.priority);
    if (!remoteWinsTie(point)) {
        doLogMsg(1, head + QStringLiteral(" with prio(%1)!!! -> WAIT REMOTE REINIT").arg(m_priority));
        return;
    }
    doLogMsg(1, head + QStringLiteral("!!! -> REINIT") + reinitTail);
    setStatus(psINIT);
    restart();
}

// Takes a notice only from a point whose last answer said psMAIN. In psINIT it is ignored, as the
// hello answer has to bring this host to psSYNC first.
void cp5producer::onBackupNotice(const QByteArray& payload, const QHostAddress& from, quint16 port)
{
    P5Point* point = findPoint(from, port);
    if (!point || point->status != psMAIN)
        return;
    BackupNoticeRecord notice;
    if (!ReadBackupNotice(payload, &notice))
        return;
    // The name becomes a path on this host: only the one file the MAIN places is taken.
    if (notice.file != QByteArray(cp5DBSynchronizer::BackupName)) {
        doLogMsg(1, QStringLiteral("Ignore backup notice from [%1:%2] - file name refused").arg(from.toString()).arg(port));
        return;
    }
    switch (m_status) {
    case psSYNC:
        if (m_sync->subState() != cp5DBSynchronizer::sssIdle) {
            doLogMsg(5, QStringLiteral("Ignore Resync MSG from [%1:%2] - Synchronizer is not ready [%3]")
                            .arg(from.toString())
                            .arg(port)
                            .arg(cp5DBSynchronizer::subStateText(cp5DBSynchronizer::smStandby, m_sync->subState())));
            return;
        }
        // The id is not compared in this state, so a repeated notice with the same id can start
        // the pull again once the synchronizer is idle.
        point->backupId = notice.backupId;
        syncFromMain(*point, notice);
        break;
    case psSTANDBY:
        // Notices repeat, and the id tells whether there is anything new: a standby that took
        // backup 7 ignores another 7 and synchronises again on 8.
        if (notice.backupId == point->backupId)
            return;
        point->backupId = notice.backupId;
        m_syncActivityMs = m_clock.elapsed();
        // The status changes before the pull starts, because OnNewDBSyncronized accepts the result
        // only in psSYNC.
        setStatus(psSYNC);
        syncFromMain(*point, notice);
        break;
    case psMAIN:
        onOtherMain(*point, QStringLiteral("On RESYNC"), QStringLiteral(" "));
        break;
    default:
        break;
    }
}

void cp5producer::syncFromMain(P5Point& point, const BackupNoticeRecord& notice)
{
    if (notice.method != 0)
        return;
    doLogMsg(1, QStringLiteral("start DB RSYNC with MAIN [%1:%2] -> {unit=%3,file=%4,user=%5,psswd=%6,compress=%7} id(%8)")
                    .arg(point.address.toString())
                    .arg(point.port)
                    .arg(QString::fromLatin1(notice.module), QString::fromLatin1(notice.file), m_rsyncUser,
                         QStringLiteral("******"), QString::number(notice.compression), QString::number(point.backupId)));
    m_sync->startRsync(point.address, notice);
}

// Gives up silent points and elects this host when no MAIN is left. MAIN and standalone hosts skip
// it. In psINIT it also waits for the network, or a host cut off from its group would make itself
// MAIN merely because it hears nobody.
void cp5producer::checkTimeouts()
{
    if (!(m_status == psSTANDBY || m_status == psSYNC || (m_status == psINIT && networkUp())))
        return;
    // While the synchronizer pulls or restores, its tools end the work one way or the other;
    // the silence counts again from its last change (a tool's start may hold this thread).
    if (m_status == psSYNC && m_sync->subState() != cp5DBSynchronizer::sssIdle)
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 threshold = now - m_silenceMs;
    bool mainLeft = false;
    for (P5Point& p : m_points) {
        // With a silence of 6000 ms at now = 20000 the threshold is 14000. A point last heard at
        // 13000 is given up on a standby, but in psSYNC with synchronizer activity at 15000 it is
        // kept.
        const qint64 heard = m_status == psSYNC ? qMax(p.lastAnswerMs, m_syncActivityMs) : p.lastAnswerMs;
        if (p.status != psNONE && heard < threshold) {
            doLogMsg(1,
                     OnePass(QStringLiteral("host [%1:%2] -> do not answer [state=%3,lst=%4,now=%5]"),
                             p.address.toString(), p.port, p5StatusName(p.status), p.lastAnswerMs, now));
            p.status = psNONE;
        }
        // Tested after the silence check, so a MAIN given up in this same pass no longer counts.
        if (p.status == psMAIN)
            mainLeft = true;
    }
    if (mainLeft)
        return;
    if (m_status == psSYNC) {
        // The MAIN being synchronised from is gone: elect again rather than wait for ever.
        doLogMsg(1, QStringLiteral("SYNC - no MAIN left in the group -> REINIT"));
        setStatus(psINIT);
        restart();
        return;
    }
    setStatus(psMAIN);
}

// One listed interface that is up and running is enough, matched by system name or readable name.
// With no list the network counts as up.
bool cp5producer::networkUp() const
{
    if (m_networks.isEmpty())
        return true;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!m_networks.contains(i.name()) && !m_networks.contains(i.humanReadableName()))
            continue;
        if ((i.flags() & QNetworkInterface::IsUp) && (i.flags() & QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

// psINIT is left out because each tick would otherwise restart the round. The host then stays in
// psINIT, where checkTimeouts elects nobody until networkUp is true again.
void cp5producer::checkNetwork()
{
    // A standalone collector has no group to return to.
    if (m_status == psSTANDALONE || m_status == psINIT || networkUp())
        return;
    doLogMsg(1, QStringLiteral("Network [%1] - LOST -> REINIT").arg(m_networks.join(QLatin1Char(','))));
    setStatus(psINIT);
    restart();
}

void cp5producer::onDbStatus(P3Protocol::P3DBStatus dbstatus)
{
    m_dbStatus = dbstatus;
    // The synchronizer gets the new status before OnDBConnect may tell it that the database is
    // connected.
    m_sync->setDbStatus(dbstatus);
    OnDBConnect(dbstatus.state == P3Protocol::dbsConnected);
}

void cp5producer::OnDBConnect(bool isOn)
{
    if (m_status == psMAIN && isOn)
        m_sync->onDBConnected();
}

void cp5producer::OnNewBKGenerated()
{
    if (m_status != psMAIN)
        return;
    // A new id for each backup is what makes a standby pull again. It wraps to 1, leaving out 0.
    m_backupId = m_backupId == 0xFFFFFFFFu ? 1 : m_backupId + 1;
    for (const P5Point& p : m_points) {
        doLogMsg(1, QStringLiteral("Send to %1:%2 about new BK (method=%3)").arg(p.address.toString()).arg(p.port).arg(m_syncMethod));
        sendBackupNotice(p);
    }
    emit BKComplete(3, 0);
}

// A result that comes after the host has left psSYNC, for example through a re-election, is
// ignored. Otherwise each point is told with its own nonce and the host becomes a standby.
void cp5producer::OnNewDBSyncronized()
{
    if (m_status != psSYNC)
        return;
    const QByteArray notice = WriteSyncComplete(m_sync->syncedBackupId(), m_sync->errorByte());
    for (const P5Point& p : m_points)
        send(notice, p, p.nonce);
    setStatus(psSTANDBY);
}

// Each status change of the synchronizer restarts the silence count, so a long restore isn't
// followed at once by giving up the MAIN.
void cp5producer::OnNewSyncStatus()
{
    m_syncActivityMs = m_clock.elapsed();
}

// Sets res to 0 when a resync was started, 1 when it was put off because the synchronizer is busy,
// and 2 when it was refused. With 2, err tells why: 1 the synchronizer declined, 2 this host is
// not MAIN, 3 it is standalone.
void cp5producer::ManualResync(quint8& res, quint8& err)
{
    err = 0;
    if (m_status != psMAIN) {
        res = 2;
        err = m_status == psSTANDALONE ? 3 : 2;
        return;
    }
    if (m_sync->subState() != 0) {
        m_sync->markResyncPending();
        res = 1;
        return;
    }
    if (m_sync->requestResync()) {
        res = 0;
    } else {
        res = 2;
        err = 1;
    }
}
