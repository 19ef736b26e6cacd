/*
 * Answers UDP announcements of terminals, telling each one to upload its configuration, download
 * the stored one, or that both agree. An announcement passes the network check, then the cache,
 * then a lookup on a separate database thread, whose answer continues in a callback of this object
 * and may create an element or prepare a push first. Start builds the database thread, the TCP
 * transport and the UDP socket, and Stop takes them down. Database answers are dropped when the
 * server was stopped or restarted since the question. Keys of running lookups and tickets of
 * prepared pushes keep repeated announcements from queueing the same work twice.
 */
#include "cp7server.h"

#include "log/onepassargs.h"

#include <QSqlDatabase>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

#include "database/czurvdatabase.h"
#include "database/databasethread.h"
#include "p7outgoingsaver.h"
#include "transport/listenerguard.h"
#include "transport/peernetworks.h"
#include "transport/qtpktservertransport.h"
#include "transport/qudptransport.h"

using namespace P7Protocol;

// Link-local and the three private IPv4 ranges. The constructor installs them, so the filter has a
// list before any caller sets one.
const char* const cp7server::DefaultAllowedNetworks = "169.254.0.0/16, 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16";

namespace {

QString ipText(quint32 ip)
{
    return QHostAddress(ip).toString();
}

} // namespace

cp7server::cp7server(QObject* parent) : QObject(parent)
{
    connect(&m_zcSelection, &ZeroConfigSelection::Selected, this, &cp7server::onZeroConfigSelected);
    setAllowedNetworks(QLatin1String(DefaultAllowedNetworks));
    // Client budgets and the creation limits compare readings of this clock, so it has to run
    // before the first client or announcement.
    m_clock.start();
}

cp7server::~cp7server()
{
    Stop();
    m_zcSelection.Cancel(); // also one begun by a check without a start
    // Stop leaves both registries filled, so the savers still held are freed here.
    qDeleteAll(m_incoming);
    m_incoming.clear();
    qDeleteAll(m_outgoing);
    m_outgoing.clear();
    // m_zcSetuper removes the address it set.
}

// Datagrams are checked against this list as they arrive. The TCP guard is handed it in Start, so
// it is best set before that.
void cp7server::setAllowedNetworks(const QString& text)
{
    m_allowedNetworks = PeerNetworks::Parse(text);
}

// Start listens and binds on these ports. The transfer port is also written into every
// announcement answer, as the port the terminal is to connect to.
void cp7server::setPorts(quint16 announcePort, quint16 transferPort, quint16 terminalPort)
{
    m_announcePort = announcePort;
    m_transferPort = transferPort;
    m_terminalPort = terminalPort;
}

// The budget counts for clients that connect afterwards; the tick takes effect at the next Start,
// which creates the timer.
void cp7server::setClientTiming(int budgetMs, int tickMs)
{
    m_clientBudgetMs = budgetMs;
    m_clientTickMs = tickMs;
}

bool cp7server::allowed(const QHostAddress& peer) const
{
    return PeerNetworks::Contains(m_allowedNetworks, peer);
}

void cp7server::LogMsg(int logLevel, QString msg)
{
    emit doLogMsg(logLevel, QStringLiteral("P7S: ") + msg);
}

void cp7server::PeerLog(const char* site, int logLevel, const QString& msg)
{
    m_peerLog.Write(site, logLevel, msg);
}

// Runs work on the database thread; the function that work returns is then called for this object.
// False means nothing was queued and no answer will come, so callers may note a request as pending
// only on true.
bool cp7server::runOnDatabase(const QString& what, std::function<std::function<void()>(CZURVDatabase*)> work)
{
    CZURVDatabase* db = m_db;
    if (!db || !m_dbThread)
        return false;
    // The object is deleted only by the work posted last, at the stop. An answer that comes
    // after a stop, to a server started again, is not for it.
    const int generation = m_startGeneration;
    // Two checks guard the answer: m_started drops one that arrives after a plain stop, the
    // generation one that arrives after a stop and a new start. Asked under generation 4 and
    // answered under 5, it is ignored.
    if (m_dbThread->ask<std::function<void()>>([db, work = std::move(work)] { return work(db); }, this,
                                               [this, generation](std::function<void()> then) {
                                                   if (generation == m_startGeneration && m_started && then)
                                                       then();
                                               }))
        return true;
    ++m_statementsRefused;
    PeerLog(ZEDI_LOG_SITE, 1,
            OnePass(QStringLiteral("%1 -> IGNORE [%2 statements wait for the database already; %3 refused since start]"),
                    what, m_dbThread->waiting(), m_statementsRefused));
    return false;
}

// Reads only the settings and the state from db, and the server opens a connection of its own with
// them. A null db gives empty settings and the failure state, so announcements are ignored until
// onDbStatus reports a connection.
bool cp7server::Start(CZURVDatabase* db, quint16 priority, quint8 zcStartSubnet)
{
    QSqlDatabase* c = db ? db->connection() : nullptr;
    return Start(c ? c->hostName() : QString(), c ? c->databaseName() : QString(), c ? c->userName() : QString(),
                 c ? c->password() : QString(), db ? quint8(db->status().state) : quint8(P3Protocol::dbsFailure),
                 priority, zcStartSubnet);
}

// A start of a running server stops it first. The result tells only whether the transfer port is
// listening; on false the server is started all the same and needs a Stop.
bool cp7server::Start(const QString& host, const QString& file, const QString& user, const QString& password,
                      quint8 dbState, quint16 priority, quint8 zcStartSubnet)
{
    if (m_started)
        Stop();
    // Raised before any work is queued, so whatever was asked before this start no longer matches.
    ++m_startGeneration;
    m_priority = priority;
    // 0 and 255 cannot serve as the start subnet and become 1; 1 to 254 are taken as given.
    m_zcStartSubnet = (zcStartSubnet == 0 || zcStartSubnet == 255) ? 1 : zcStartSubnet;
    m_started = true;
    startZeroConfig();

    m_dbThread = new DatabaseThread(QStringLiteral("P7 database"), MaxStatementsWaiting, this);
    m_dbThread->start();
    // Constructed on the database thread because Qt allows an SQL connection to be used only in
    // the thread that created it. The lambda writes to this local by reference, so the call has to
    // wait for it.
    CZURVDatabase* db = nullptr;
    // A new thread with nothing to do; the construction runs no statement.
    m_dbThread->runAndWait(
        [&] { db = new CZURVDatabase(host, file, user, password, QStringLiteral("REZE_DATABASE_P7")); });
    m_db = db;
    m_dbStatus.state = dbState;
    // With this object as the context, the line is logged in its own thread although the signal
    // comes from the database thread.
    connect(db, &CZURVDatabase::logmsg, this, [this](int, QString line) { LogMsg(3, QStringLiteral("DB7: ") + line); });
    // The thread's other work goes on while an attach waits for the server.
    const auto reconnecting = std::make_shared<bool>(false);
    DatabaseThread* thread = m_dbThread;
    // The closures below run on the database thread and a queued one can outlast this object. They
    // therefore look at self only inside thread->answer, never directly.
    const QPointer<cp7server> self(this);
    // Can be reached twice for one attempt, from attachEnded and from the end of m_reconnect. The
    // shared flag is cleared by the first call, so the outcome is reported once.
    const auto reconnected = [db, thread, self, reconnecting](bool opened) {
        // The start's own attach says nothing.
        if (!*reconnecting)
            return;
        *reconnecting = false;
        const QString line = opened ? QStringLiteral("RECONNECTED TO THE DATABASE - SUCCESSFULLY")
                                    : QStringLiteral("RECONNECT TO THE DATABASE FAILED [%1]").arg(db->lastError().text());
        thread->answer([self, opened, line] {
            if (!self)
                return;
            // Frees the slot taken in reconnect(); the next timer tick may post another look.
            self->m_reconnectPosted = false;
            self->LogMsg(opened ? 0 : 1, line);
        });
    };
    // db is the context here, so this runs where m_reconnect runs and the shared flag needs no
    // lock.
    connect(db, &CZURVDatabase::attachEnded, db, reconnected);
    // Does nothing while the connection is open or an attach is still going. Even then it has to
    // give back m_reconnectPosted, or reconnect() would never post again.
    m_reconnect = [db, thread, self, reconnecting, reconnected] {
        if (!db->connection() || db->isOpen() || db->attaching()) {
            thread->answer([self] {
                if (self)
                    self->m_reconnectPosted = false;
            });
            return;
        }
        thread->answer([self] {
            if (self)
                self->LogMsg(1, QStringLiteral("TRY RECONNECT TO THE DATABASE.."));
        });
        *reconnecting = true;
        // One open: older servers closed a fresh connection and opened it a second time before
        // they said it was back, which only doubled the attach.
        const bool opened = db->open();
        // Still attaching: attachEnded says how it ended.
        if (!db->attaching())
            reconnected(opened);
    };
    // Posted and not waited for, so a slow database server does not hold up the start.
    m_dbThread->post([db] {
        db->setAttachWait(0);
        db->open();
    });

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setInterval(ReconnectMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &cp7server::reconnect);
    m_reconnectTimer->start();

    m_tcp = new QTPKTServerTransport(this);
    m_guard = m_tcp->Guard();
    m_guard->setLog(QStringLiteral("P7S"), [this](int level, const QString& line) { emit doLogMsg(level, line); });
    // Networks and limits are set before Listen, so the guard already has them when the first
    // connection comes in.
    m_guard->setAllowedNetworks(m_allowedNetworks);
    m_guard->setLimits(MaxTransfersPerSource, MaxTransfers);
    connect(m_tcp, &QTPKTServerTransport::ClientConnected, this, &cp7server::onTCPClientConnected);
    connect(m_tcp, &QTPKTServerTransport::ClientDisconnected, this, &cp7server::onTCPClientDisconnected);
    connect(m_tcp, &QTPKTServerTransport::DataReceived, this, &cp7server::onTCPClientDataReceived);
    m_lastError.clear();
    // A transfer port held by another program is tried again every second (the transport's
    // own alarm line): the server runs on and serves once it has the port.
    const bool listening = m_tcp->Listen(m_listenAddress, m_transferPort, false);
    if (!listening)
        m_lastError = m_tcp->errorString();
    // Drives clientTick. The id is kept because timerEvent tells this timer from the
    // zero-configuration one by it.
    m_clientTimerId = startTimer(m_clientTickMs, Qt::CoarseTimer);

    m_udp = new QUDPTransport(this);
    m_udp->SetLog(QStringLiteral("P7S announcements"), [this](int level, const QString& line) { emit doLogMsg(level, line); });
    connect(m_udp, &QUDPTransport::DataReceived, this, &cp7server::onP7DataReceived);
    const bool bound = m_udp->Bind(m_listenAddress, m_announcePort);
    // A failed bind shows only in this line and does not change the result of the start.
    LogMsg(bound ? 3 : 1, QStringLiteral("P7 open stream - %1 [lAddr=%2, lPort=%3]")
                              .arg(bound ? QStringLiteral("OK") : QStringLiteral("FAIL"), m_listenAddress.toString())
                              .arg(m_announcePort));
    return listening;
}

void cp7server::Stop()
{
    if (!m_started)
        return;
    // Cleared first: a second call returns at once, and answers still on their way are dropped by
    // runOnDatabase.
    m_started = false;
    if (m_clientTimerId) {
        killTimer(m_clientTimerId);
        m_clientTimerId = 0;
    }
    if (m_zcTimerId) {
        killTimer(m_zcTimerId);
        m_zcTimerId = 0;
    }
    m_zcSelection.Cancel();
    if (m_tcp) {
        // Disconnected before closing, so that CloseAll does not call back into the handlers in
        // the middle of the stop.
        disconnect(m_tcp, nullptr, this, nullptr);
        m_tcp->CloseAll();
        delete m_tcp; // and its guard
        m_tcp = nullptr;
        m_guard = nullptr;
    }
    // The keys are sockets of the transport just deleted and must not be looked at again.
    m_clientBudgets.clear();
    if (m_udp) {
        disconnect(m_udp, nullptr, this, nullptr);
        m_udp->Close();
        delete m_udp;
        m_udp = nullptr;
    }
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
    m_reconnect = nullptr;
    m_reconnectPosted = false;
    // The answers that would have removed these entries are now dropped. Left in place, they would
    // keep the same devices and elements ignored after the next start.
    m_lookupsUnderWay.clear();
    m_outgoingPending.clear();
    if (m_dbThread) {
        // Bounded as every stop of a collector connection (the engine may not let go), and on
        // its own thread behind what waits there: this thread does not wait for it.
        CZURVDatabase* db = m_db;
        // Work queued earlier holds db as a plain pointer, so the deletion has to be the last
        // thing posted. The lambda has its own copy because m_db is nulled below.
        m_dbThread->finish([db] {
            db->closeWithin(CZURVDatabase::DetachBoundMs);
            delete db;
        });
        DatabaseThread::retire(m_dbThread);
        m_dbThread = nullptr;
        m_db = nullptr;
    }
}

void cp7server::closeP7Connection()
{
    // Posted, since the connection belongs to the database thread; it closes after the statements
    // already waiting there.
    if (m_db && m_dbThread)
        m_dbThread->post([db = m_db] { db->closeConnection(); });
}

void cp7server::onDbStatus(P3Protocol::P3DBStatus dbStatus)
{
    m_dbStatus = dbStatus;
    // Configurations may have changed while the database was away, so the next announcement of
    // each device is read from it again.
    if (dbStatus.state == P3Protocol::dbsConnected)
        m_cache.clear();
    else if (dbStatus.state == P3Protocol::dbsRegeneration && dbStatus.detail == 1)
        closeP7Connection();
}

void cp7server::reconnect()
{
    // One look at a time: a thread that waits on the database gathers no more of them.
    if (m_dbStatus.state != P3Protocol::dbsConnected || !m_dbThread || !m_reconnect || m_reconnectPosted)
        return;
    // Takes the result of the post: if the queue refuses the look, the flag stays false and the
    // next timer tick tries again.
    m_reconnectPosted = m_dbThread->post(m_reconnect);
}

void cp7server::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_clientTimerId)
        clientTick();
    else if (event->timerId() == m_zcTimerId)
        checkZeroConfig();
}

// ---- TCP clients ---------------------------------------------------------------------------------

void cp7server::onTCPClientConnected(QTcpSocket* client)
{
    // Only terminal networks, and few connections per terminal, were let in by the guard: an
    // outsider's flood must not use up the descriptors the other servers of the collector need.
    m_clientBudgets.insert(client, m_clock.elapsed() + m_clientBudgetMs);
}

// Keeps clientTick from reaching a socket that is gone.
void cp7server::onTCPClientDisconnected(QTcpSocket* client)
{
    m_clientBudgets.remove(client);
}

void cp7server::clientTick()
{
    // Measured on the clock: counted down by ticks, a tick just after the last traffic took a
    // whole tick off the budget.
    const qint64 now = m_clock.elapsed();
    // Collected first and closed afterwards: disconnectFromHost can signal the disconnect at once,
    // and onTCPClientDisconnected would then change the table during the walk.
    QList<QTcpSocket*> expired;
    for (auto it = m_clientBudgets.constBegin(); it != m_clientBudgets.constEnd(); ++it) {
        // The stored value is a deadline, not a remaining time. A client connected at 10000 with a
        // budget of 30000 is closed by the first tick at or after 40000.
        if (it.value() <= now)
            expired << it.key();
    }
    for (QTcpSocket* client : expired)
        client->disconnectFromHost();
}

// ---- datagrams ------------------------------------------------------------------------------------

void cp7server::onP7DataReceived(QByteArray data, QHostAddress Addr, ushort Port)
{
    QByteArray payload;
    if (!SplitDatagram(data, payload))
        return;
    // Announcements carry a push of the configuration (SIP passwords among it) and create
    // elements: only the terminal networks may send them.
    if (!allowed(Addr)) {
        PeerLog(ZEDI_LOG_SITE, 1,
                QStringLiteral("receive [from=%1:%2] -> IGNORE [network not allowed]").arg(Addr.toString()).arg(Port));
        return;
    }
    // The first byte is the packet type. Each type has a least length, below which it is dropped
    // without an answer, as unknown types are.
    switch (quint8(payload.at(0))) {
    case P7_ANONCE: {
        if (payload.size() < 8)
            return;
        Announcement a;
        a.from = Addr;
        a.port = Port;
        if (!P7_ANONCE_PACKET::Read(payload, a.rec))
            return;
        checkP7Anonce(a);
        break;
    }
    case P7_RECEIVE_READY:
        if (payload.size() >= 11)
            onReceiveReady(payload, Addr, Port);
        break;
    case P7_SEND_READY:
        if (payload.size() >= 13)
            onSendReady(payload, Addr, Port);
        break;
    default:
        break;
    }
}

// Completes the announcement in place with address and log text, then tries the cache, a lookup
// already running and at last a new lookup. Exactly one of these handles it.
void cp7server::checkP7Anonce(Announcement& a)
{
    P7_ANONCE_PACKET& r = a.rec;
    // A terminal without an address of its own announces 0: it is the sender's address (the
    // database refuses to create an element at 0.0.0.0).
    if (r.seIP == 0) {
        bool ok = false;
        // Fails for a pure IPv6 sender, and the announced 0 then stays.
        const quint32 source = a.from.toIPv4Address(&ok);
        if (ok)
            r.seIP = source;
    }
    a.text = OnePass(QStringLiteral("[from=%1:%2,reqid=%3,hrdtype=%4,hrdid=%5,seip=%6,ver=%7,hash=%8]"),
                     a.from.toString(), a.port, r.reqID, r.hrdtype, r.hID, ipText(r.seIP), r.confVer, r.confHash);
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("receive %1 -> Anonce").arg(a.text));
    // Stands before the cache on purpose: while the database is away, cached devices get no answer
    // either.
    if (!m_db || m_dbStatus.state != P3Protocol::dbsConnected) {
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("checkP7Anonce %1 -> IGNORE [DB is unaccessible]").arg(a.text));
        return;
    }
    // Type 2 with id 5 gives 2 * 65536 + 5 = 131077, so ids of different types cannot collide.
    const int key = cp7hash::hardwareKey(r.hrdtype, r.hID);
    if (SP7SEConf* rec = m_cache.find(key)) {
        PeerLog(ZEDI_LOG_SITE, 3,
                OnePass(QStringLiteral(
                            "checkP7Anonce %1 -> SE EXISTS IN HASH WITH CONF [se_id=%2, conf_ver=%3, conf_hash=%4]"),
                        a.text, rec->seId, rec->confVersion, rec->confHash));
        sendAnonceAnswer(a, rec->seId, r.seIP, rec->confVersion, rec->confHash);
        return;
    }
    // One lookup of a device at a time: a device that announces again while its lookup waits on
    // the database is answered by that lookup.
    if (m_lookupsUnderWay.contains(key)) {
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("checkP7Anonce %1 -> IGNORE [its lookup is under way]").arg(a.text));
        return;
    }
    // The lookup runs after this call has returned, when the caller's announcement is gone. The
    // closures therefore take copies.
    const quint32 hrdtype = r.hrdtype, hID = r.hID;
    const QString address = ipText(r.seIP);
    const Announcement announced = a;
    // The key is marked only if the lookup was queued; after a refusal the next announcement may
    // ask again. onHardHost takes the mark away.
    if (askDatabase<HardHost>(
            QStringLiteral("checkP7Anonce %1").arg(a.text),
            [hrdtype, hID, address](CZURVDatabase* db) {
                HardHost h;
                // Goes in as the announced address and may come back as the stored one, which case
                // 2 of onHardHost answers with.
                h.address = address;
                h.result = db->p7GetHardHost(hrdtype, hID, &h.address, &h.seId, &h.seTypeId, &h.seTypeDesc, &h.version, &h.hash);
                return h;
            },
            [this, announced, key](HardHost h) { onHardHost(announced, key, h); }))
        m_lookupsUnderWay.insert(key);
}

void cp7server::onHardHost(const Announcement& a, int key, const HardHost& h)
{
    // Removed before the result is judged, so every outcome frees the device. Only a queued
    // creation marks it again, at the end.
    m_lookupsUnderWay.remove(key);
    if (!m_started)
        return;
    const QString confText = QStringLiteral("se_id=%1, conf_ver=%2, conf_hash=%3").arg(h.seId).arg(h.version).arg(h.hash);
    bool creating = false;
    switch (h.result) {
    // The one result that is cached; after the others the next announcement goes to the database
    // again.
    case 0: {
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("checkP7Anonce %1 -> SE EXISTS WITH CONF [%2]").arg(a.text, confText));
        auto* rec = new SP7SEConf;
        rec->seId = h.seId;
        rec->confVersion = h.version;
        rec->confHash = h.hash;
        rec->seAddress = h.address;
        rec->seTypeId = h.seTypeId;
        rec->seTypeDesc = h.seTypeDesc;
        // The cache owns the record from here on.
        m_cache.insert(key, rec);
        sendAnonceAnswer(a, h.seId, a.rec.seIP, h.version, h.hash);
        break;
    }
    case 2:
        PeerLog(ZEDI_LOG_SITE, 3,
                QStringLiteral("checkP7Anonce %1 -> SE EXISTS WITH DIFF IP [%2, se_ip=%3]").arg(a.text, confText, h.address));
        // Answers with the address stored for the element, not with the one the terminal
        // announced.
        sendAnonceAnswer(a, h.seId, QHostAddress(h.address).toIPv4Address(), h.version, h.hash);
        break;
    // Results -1, 1 and 3 all lead to a creation and differ only in the log line.
    case -1:
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("checkP7Anonce %1 -> AUTOCREATE [unknown SE]").arg(a.text));
        creating = createSEByAutoconf(a, key, h.seTypeId, h.seTypeDesc, h.version, h.hash);
        break;
    case 1:
        PeerLog(ZEDI_LOG_SITE, 3,
                OnePass(QStringLiteral("checkP7Anonce %1 -> AUTOCREATE [SE exists (se_id=%2) without conf]"), a.text,
                        h.seId));
        creating = createSEByAutoconf(a, key, h.seTypeId, h.seTypeDesc, h.version, h.hash);
        break;
    case 3:
        PeerLog(ZEDI_LOG_SITE, 3,
                QStringLiteral("checkP7Anonce %1 -> AUTOCREATE [ip is occupied by other SE]").arg(a.text));
        creating = createSEByAutoconf(a, key, h.seTypeId, h.seTypeDesc, h.version, h.hash);
        break;
    case -2:
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("checkP7Anonce %1 -> IGNORE [unknown hardware type]").arg(a.text));
        break;
    default:
        PeerLog(ZEDI_LOG_SITE, 3,
                OnePass(QStringLiteral("checkP7Anonce %1 -> IGNORE [unknown result=%2]"), a.text, h.result));
        break;
    }
    // The creation answers the device in its turn.
    if (creating)
        m_lookupsUnderWay.insert(key);
}

// True means the creation was queued and its callback will free hardKey; false means it was held
// back or refused, and no answer follows.
bool cp7server::createSEByAutoconf(const Announcement& a, int hardKey, int seTypeId, const QString& seTypeDesc,
                                   int confVersion, quint64 confHash)
{
    // A device that keeps announcing (or a forged stream of hardware ids) must not create an
    // element on every datagram.
    const qint64 now = m_clock.elapsed();
    auto last = m_lastAutocreate.constFind(hardKey);
    // With an interval of 60000, a try at 5000 holds off the same key until 65000.
    if (last != m_lastAutocreate.constEnd() && now - last.value() < m_autocreateIntervalMs) {
        PeerLog(ZEDI_LOG_SITE, 1, QStringLiteral("createSEByAutoconf %1 -> IGNORE [too frequent]").arg(a.text));
        return false;
    }
    // Noted before the overall limit is asked, so a device refused there also waits out its
    // interval.
    m_lastAutocreate.insert(hardKey, now);
    if (!autocreateBudgetLeft(a.text))
        return false;
    // Type "X" with id 1234 gives "X~DIP 1234". Both values are filled in one pass, so a percent
    // mark in the type text is not taken for a placeholder.
    const QString name = QStringLiteral("%1~DIP %2").arg(seTypeDesc, QString::number(a.rec.hID));
    const quint32 ip = a.rec.seIP;
    const int crossId = int(a.rec.hID);
    struct Created
    {
        bool ok = false;
        QHostAddress address;
        int newId = -1;
        QString resultText;
    };
    return askDatabase<Created>(
        QStringLiteral("createSEByAutoconf %1").arg(a.text),
        [ip, seTypeId, name, crossId](CZURVDatabase* db) {
            Created c;
            c.address = QHostAddress(ip);
            c.ok = db->autocreateSE(&c.address, seTypeId, name, crossId, &c.newId, &c.resultText);
            return c;
        },
        [this, a, hardKey, confVersion, confHash](Created c) {
            // Comes before the checks, so a failed creation also lets the device announce again.
            m_lookupsUnderWay.remove(hardKey);
            if (!m_started)
                return;
            if (!c.ok) {
                PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("createSEByAutoconf %1 -> IGNORE [%2]").arg(a.text, c.resultText));
                return;
            }
            PeerLog(ZEDI_LOG_SITE, 3,
                    QStringLiteral("createSEByAutoconf %1 -> OK [res=%2,ip=%3]").arg(a.text, c.resultText, c.address.toString()));
            // The new element is announced but not cached; the next announcement of the device
            // looks it up.
            emit NewSEAutocreated(c.newId);
            sendAnonceAnswer(a, c.newId, c.address.toIPv4Address(), confVersion, confHash);
        });
}

// Counts creations in fixed windows, each begun by the first call after the last one ended. With
// take false it uses up nothing and only closes a window that is over, which is how the timer
// below gets the count logged.
bool cp7server::autocreateBudgetLeft(const QString& text, bool take)
{
    // Distinct hardware ids pass the per-key limit: the collector as a whole creates at most
    // so many elements a minute; the rest is logged once a minute with a count.
    const qint64 now = m_clock.elapsed();
    // A negative start means that no window has been opened yet.
    if (m_autocreateWindowStart < 0 || now - m_autocreateWindowStart >= m_autocreateWindowMs) {
        if (m_autocreateHeld > 0)
            LogMsg(1, QStringLiteral("createSEByAutoconf -> %1 new elements refused in the last minute [more than %2 a minute]")
                          .arg(m_autocreateHeld)
                          .arg(int(AutocreatePerMinute)));
        m_autocreateWindowStart = now;
        m_autocreatedInWindow = 0;
        m_autocreateHeld = 0;
    }
    if (!take)
        return false;
    if (m_autocreatedInWindow < AutocreatePerMinute) {
        ++m_autocreatedInWindow;
        return true;
    }
    // Only the first refusal of a window logs and sets the timer. With a limit of 10 and 25 tries,
    // the 11th does both and the end of the window reports 15.
    if (m_autocreateHeld++ == 0) {
        LogMsg(1,
               OnePass(QStringLiteral("createSEByAutoconf %1 -> IGNORE [more than %2 new elements a minute]"), text,
                       int(AutocreatePerMinute)));
        // The count is logged when the window ends, also when nothing more comes.
        const qint64 left = m_autocreateWindowStart + m_autocreateWindowMs - now;
        // A coarse timer may fire a little early; the window would then still be open and the
        // count would not be logged.
        QTimer::singleShot(int(qMax<qint64>(left, 0)), Qt::PreciseTimer, this, [this] { autocreateBudgetLeft(QString(), false); });
    }
    return false;
}

// Compares the stored configuration with the announced one and registers the matching transfer
// before it answers, so that the terminal finds it when it comes. The download case may put the
// answer off.
void cp7server::sendAnonceAnswer(const Announcement& a, int seId, quint32 seIP, int confVersion, quint64 confHash)
{
    P7_ANONCE_ANS_PACKET_CL ans;
    ans.reqID = a.rec.reqID;
    ans.seID = quint32(seId);
    ans.seIP = seIP;
    // One byte is sent, so only the low eight bits count: 261 goes out as 5.
    ans.srvPrio = quint8(m_priority & 0xFF);
    ans.portTCP = m_transferPort;
    const QString to = QStringLiteral("send [to=%1:%2,reqID=%3,seID=%4]")
                           .arg(a.from.toString())
                           .arg(a.port)
                           .arg(a.rec.reqID)
                           .arg(seId);
    // No stored version yet: the terminal is asked to upload its own, under the request id it
    // announced.
    if (confVersion <= 0) {
        ans.confStatus = P7_CONF_UPLOAD;
        registerIncoming(a.from, seId, int(a.rec.reqID), -1);
        PeerLog(ZEDI_LOG_SITE, 3, to + QStringLiteral(" -> config absent"));
    } else if (quint32(confVersion) == a.rec.confVer && confHash == a.rec.confHash) {
        ans.confStatus = P7_CONF_SYNCHRONIZED;
        // An upload already registered for the element is left alone, whereas registerIncoming
        // would replace it.
        if (!m_incoming.contains(seId))
            registerIncoming(a.from, seId, -1, -1);
        // The terminal has the stored configuration, so a push still registered or being prepared
        // is pointless.
        unregisterOutgoing(seId);
        PeerLog(ZEDI_LOG_SITE, 3, to + QStringLiteral(" -> config synchronized"));
    } else {
        ans.confStatus = P7_CONF_DOWNLOAD;
        PeerLog(ZEDI_LOG_SITE, 3,
                to + QStringLiteral(" -> config wrong [ver=%1,hash=%2]").arg(confVersion).arg(confHash));
        // The answer is already waiting for that push and is sent by its callback.
        if (m_outgoingPending.contains(seId)) {
            PeerLog(ZEDI_LOG_SITE, 3, to + QStringLiteral(" -> IGNORE [its push is being prepared]"));
            return;
        }
        // A push registered earlier is kept, and the answer goes out at once below.
        if (!m_outgoing.contains(seId)) {
            // Answered once the push is ready: the terminal's next step asks for it.
            const QHostAddress from = a.from;
            const quint16 port = a.port;
            // The packet is captured by value because it is sent after this call has returned.
            prepareOutgoing(a.from, seId, [this, ans, from, port] {
                QByteArray datagram;
                ans.Write(datagram);
                if (m_udp)
                    m_udp->Send(datagram, from, port);
            });
            return;
        }
    }
    QByteArray datagram;
    ans.Write(datagram);
    if (m_udp)
        m_udp->Send(datagram, a.from, a.port);
}

// ---- registries -----------------------------------------------------------------------------------

void cp7server::registerIncoming(const QHostAddress& terminal, int seId, int reqId, int userId)
{
    // One saver for each element: the older one is deleted, otherwise the insert would lose its
    // pointer.
    unregisterIncoming(seId);
    m_incoming.insert(seId, new p7IncomingSaver(terminal, seId, reqId, userId));
}

void cp7server::unregisterIncoming(int seId)
{
    // take gives null for an unknown element, and deleting null does nothing.
    delete m_incoming.take(seId);
}

// Calls then at once if the database is away, otherwise after the read, whether or not a
// configuration was found. It is not called when the read is refused or has been overtaken.
void cp7server::prepareOutgoing(const QHostAddress& terminal, int seId, std::function<void()> then)
{
    unregisterOutgoing(seId);
    if (!m_db || m_dbStatus.state != P3Protocol::dbsConnected) {
        PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("REG OUTGOING TR -> IGNORE [DB is unaccessible]"));
        then();
        return;
    }
    struct Stored
    {
        bool ok = false;
        int version = -1;
        quint64 hash = 0;
        QByteArray data;
    };
    // Tells this request from later ones for the same element. If ticket 7 was replaced by 8, the
    // answer of 7 finds 8 and leaves; if the entry was removed, it finds 0.
    const quint64 ticket = ++m_outgoingTickets;
    const bool asked = askDatabase<Stored>(
        QStringLiteral("REG OUTGOING TR [ip=%1,seID=%2]").arg(terminal.toString()).arg(seId),
        [seId](CZURVDatabase* db) {
            Stored s;
            // A negative version counts as no configuration, even if the read itself succeeded.
            s.ok = db->getConfData(seId, &s.version, &s.hash, &s.data) && s.version >= 0;
            return s;
        },
        [this, terminal, seId, ticket, then](Stored s) {
            // Ended or replaced meanwhile: its answer would be out of date.
            if (m_outgoingPending.value(seId) != ticket)
                return;
            m_outgoingPending.remove(seId);
            if (s.ok)
                registerOutgoing(terminal, seId, s.version, s.hash, s.data);
            else
                PeerLog(ZEDI_LOG_SITE, 1,
                        QStringLiteral("ERROR REG OUTGOING TR [ip=%1,seID=%2] -> se ID not found").arg(terminal.toString()).arg(seId));
            then();
        });
    if (asked)
        m_outgoingPending.insert(seId, ticket);
}

void cp7server::registerOutgoing(const QHostAddress& terminal, int seId, int version, quint64 hash, const QByteArray& data)
{
    unregisterOutgoing(seId);
    auto* saver = new p7OutgoingSaver(terminal, seId, -1, version, hash, data);
    // Zero or less leaves the saver its own retry interval.
    if (m_outgoingRetryMs > 0)
        saver->setRetryInterval(m_outgoingRetryMs);
    connect(saver, &p7OutgoingSaver::OnOutgoingTRcomplete, this, &cp7server::OnOutgoingTRcomplete);
    connect(saver, &p7OutgoingSaver::doLogMsg, this, &cp7server::LogMsg);
    m_outgoing.insert(seId, saver);
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("REG OUTGOING TR [ip=%1,seID=%2,ver=%3,hash=%4] -> OK")
                  .arg(terminal.toString())
                  .arg(seId)
                  .arg(version)
                  .arg(hash));
}

void cp7server::unregisterOutgoing(int seId)
{
    // Also cancels a read under way: its answer no longer finds its ticket and registers nothing.
    m_outgoingPending.remove(seId);
    p7OutgoingSaver* saver = m_outgoing.take(seId);
    if (!saver)
        return;
    PeerLog(ZEDI_LOG_SITE, 3, QStringLiteral("UNREG OUTGOING TR [ip=%1,seID=%2,ver=%3,hash=%4] -> OK")
                  .arg(saver->terminalAddress().toString())
                  .arg(seId)
                  .arg(saver->confVersion())
                  .arg(saver->confHash()));
    // Cut off first, so nothing the saver still sends arrives here. It is deleted later and not at
    // once, because this may be running inside one of its own signals.
    disconnect(saver, nullptr, this, nullptr);
    saver->stopTimer();
    saver->deleteLater();
}
