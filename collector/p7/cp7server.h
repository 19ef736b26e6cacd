#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "cp7hash.h"
#include "log/logrepeatlimiter.h"
#include "p7incomingsaver.h"
#include "protocols/p3/p3protocol.h"
#include "protocols/p7/p7protocol.h"
#include "zeroconf/zeroconfigselection.h"
#include "zeroconf/zeroconfipsetuper.h"

class CZURVDatabase;
class DatabaseThread;
class ListenerGuard;
class QTPKTServerTransport;
class QTcpSocket;
class QTimer;
class QUDPTransport;
class p7OutgoingSaver;

// The collector's side of P7: terminal servers announce themselves on UDP 50001, the server
// identifies each device in the database (creating an element for a new one), answers with the
// state of its configuration and moves configurations over TPKT on TCP 37010 in both
// directions. Keeps a link-local address on "bond0" while it exists. Main thread only; its
// statements run on a database thread of its own (connection "REZE_DATABASE_P7"), whose
// answers come back to this thread: an announcement is answered, a push prepared and an upload
// confirmed once its statement has answered, and a database that does not answer holds no
// datagram, transfer or zero configuration tick. At most MaxStatementsWaiting statements wait for
// that thread, one lookup per device.
class cp7server : public QObject
{
    Q_OBJECT
public:
    // The networks terminal servers are accepted from unless "P7/AllowedNetworks" says otherwise.
    static const char* const DefaultAllowedNetworks;
    enum : quint16 { AnnouncePort = 50001, TransferPort = 37010, TerminalPort = 50000 };
    enum { ClientBudgetMs = 60000, ClientTickMs = 5000, ReconnectMs = 7000, ZeroConfigTickMs = 3000 };
    // Largest configuration accepted by an upload unless set otherwise.
    static constexpr qint64 DefaultMaxConfigSize = P7Protocol::P7DefaultMaxConfigBytes;
    // Element creation for one hardware key at most this often, and at most so many new
    // elements a minute from all announcements together.
    enum { AutocreateIntervalMs = 30000, AutocreatePerMinute = 10, AutocreateWindowMs = 60000 };
    // Transfer connections kept per terminal address and in total.
    enum { MaxTransfersPerSource = 4, MaxTransfers = 256 };
    enum { MaxStatementsWaiting = 1024 };

    explicit cp7server(QObject* parent = nullptr);
    ~cp7server() override;

    // The connection's parameters and the database state the scanner last reported.
    bool Start(const QString& host, const QString& file, const QString& user, const QString& password, quint8 dbState,
               quint16 priority, quint8 zcStartSubnet);
    // The parameters and state of another database object (tests).
    bool Start(CZURVDatabase* db, quint16 priority, quint8 zcStartSubnet);
    void Stop();
    bool isStarted() const { return m_started; }
    QString lastError() const { return m_lastError; }

    // Settings applied before Start. Invalid entries of the network list are ignored.
    void setAllowedNetworks(const QString& text);
    void setMaxConfigSize(qint64 bytes) { m_maxConfigSize = bytes; }
    // Tests: local ports and address, the terminal's port, timing, the interface to configure.
    void setPorts(quint16 announcePort, quint16 transferPort, quint16 terminalPort);
    void setListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    void setClientTiming(int budgetMs, int tickMs);
    void setAutocreateInterval(int ms) { m_autocreateIntervalMs = ms; }
    void setAutocreateWindow(int ms) { m_autocreateWindowMs = ms; }
    void setOutgoingRetryInterval(int ms) { m_outgoingRetryMs = ms; }
    void setWantedInterface(const QString& name) { m_wantedInterface = name; }
    void setZeroConfigTiming(int tickMs, int probeWaitMs, int claimWaitMs);

    cp7hash& cache() { return m_cache; }
    // -1 until the first selection has ended.
    int zeroConfigState() const { return m_zcState; }
    bool zeroConfigSelecting() const { return m_zcSelection.IsRunning(); }
    QHostAddress zeroConfigAddress() const { return m_zcAddress; }
    bool hasIncoming(int seId) const { return m_incoming.contains(seId); }
    bool hasOutgoing(int seId) const { return m_outgoing.contains(seId); }
    p7OutgoingSaver* outgoing(int seId) const { return m_outgoing.value(seId, nullptr); }

    void registerIncoming(const QHostAddress& terminal, int seId, int reqId, int userId);
    void unregisterIncoming(int seId);
    // A push of the stored configuration (version, hash, data) to the terminal.
    void registerOutgoing(const QHostAddress& terminal, int seId, int version, quint64 hash, const QByteArray& data);
    void unregisterOutgoing(int seId);

    // Zero configuration: starts a selection unless one runs; its result comes as
    // onZeroConfigSelected, later, in this thread.
    void startZeroConfig();
    void checkZeroConfig();

signals:
    void NewSEAutocreated(int SE_ID);
    void doLogMsg(int logLevel, QString msg);

public slots:
    void onTCPClientConnected(QTcpSocket* client);
    void onTCPClientDisconnected(QTcpSocket* client);
    void onTCPClientDataReceived(QTcpSocket* client, QByteArray data);
    void onP7DataReceived(QByteArray data, QHostAddress Addr, ushort Port);
    void OnOutgoingTRcomplete(int err);
    void onDbStatus(P3Protocol::P3DBStatus dbStatus);

private slots:
    void LogMsg(int logLevel, QString msg);
    void onZeroConfigSelected(int result, QHostAddress address, QString interfaceName);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Announcement
    {
        QHostAddress from;
        quint16 port = 0;
        P7Protocol::P7_ANONCE_PACKET rec;
        QString text;
    };
    // What the database knows of an announced device.
    struct HardHost
    {
        int result = -1;
        QString address;
        QString seTypeDesc;
        int seId = -1, seTypeId = -1, version = -1;
        quint64 hash = 0;
    };
    // Runs work with the database object on its thread, then done with its result here; false,
    // said with what, when too much waits already.
    template <typename Result>
    bool askDatabase(const QString& what, std::function<Result(CZURVDatabase*)> work, std::function<void(Result)> done)
    {
        return runOnDatabase(what, [work = std::move(work), done = std::move(done)](CZURVDatabase* db) {
            const Result result = work(db);
            return std::function<void()>([done, result] { done(result); });
        });
    }
    // The same with work that gives what is to run here.
    bool runOnDatabase(const QString& what, std::function<std::function<void()>(CZURVDatabase*)> work);

    // Lines that datagrams and transfer connections bring about: folded once a site floods.
    void PeerLog(const char* site, int logLevel, const QString& msg);
    void checkP7Anonce(Announcement& a);
    void onHardHost(const Announcement& a, int key, const HardHost& h);
    // False when no creation was asked for.
    bool createSEByAutoconf(const Announcement& a, int hardKey, int seTypeId, const QString& seTypeDesc, int confVersion,
                            quint64 confHash);
    void sendAnonceAnswer(const Announcement& a, int seId, quint32 seIP, int confVersion, quint64 confHash);
    void onReceiveReady(const QByteArray& payload, const QHostAddress& from, quint16 port);
    void onSendReady(const QByteArray& payload, const QHostAddress& from, quint16 port);
    void onTROperation(QTcpSocket* client, const QByteArray& data);
    void onTRData(QTcpSocket* client, const QByteArray& data);
    void saveIncoming(QTcpSocket* client, p7IncomingSaver* saver);
    void sendTRStatus(QTcpSocket* client, quint32 reqId, quint32 seId, quint8 status, quint32 progress);
    void sendApplyAnswer(const QHostAddress& terminal, quint16 port, quint32 reqId, quint32 seId, quint32 version,
                         quint64 hash);
    void renewBudget(QTcpSocket* client);
    p7IncomingSaver* registrationOf(QTcpSocket* client, quint32 reqId, quint32 seId) const;
    bool allowed(const QHostAddress& peer) const;
    void clientTick();
    void reconnect();
    void closeP7Connection();
    // A push of the element's stored configuration to the terminal, prepared on the database
    // thread; then (the announcement's answer) runs once it is ready or failed, not when a newer
    // announcement or its end took its place meanwhile.
    void prepareOutgoing(const QHostAddress& terminal, int seId, std::function<void()> then);
    // take: count one creation when the budget allows; false only looks at the window's end.
    bool autocreateBudgetLeft(const QString& text, bool take = true);

    QTPKTServerTransport* m_tcp = nullptr;
    QUDPTransport* m_udp = nullptr;
    quint16 m_priority = 0;
    quint8 m_zcStartSubnet = 1;
    ZeroConfIPSetuper m_zcSetuper;
    // Stop() and the destructor end a search under way.
    ZeroConfigSelection m_zcSelection;
    // When each transfer client's silence budget ends, on m_clock.
    QHash<QTcpSocket*, qint64> m_clientBudgets;
    cp7hash m_cache;
    int m_clientTimerId = 0;
    QString m_lastError;
    // Lives on m_dbThread: touched only by work posted there.
    CZURVDatabase* m_db = nullptr;
    DatabaseThread* m_dbThread = nullptr;
    P3Protocol::P3DBStatus m_dbStatus;
    QTimer* m_reconnectTimer = nullptr;
    bool m_reconnectPosted = false;
    std::function<void()> m_reconnect; // runs on m_dbThread
    // Devices whose lookup (or creation) is under way, by hardware key; pushes being prepared,
    // by element, with the ticket their answer checks.
    QSet<int> m_lookupsUnderWay;
    QHash<int, quint64> m_outgoingPending;
    quint64 m_outgoingTickets = 0;
    qint64 m_statementsRefused = 0;
    int m_startGeneration = 0;
    QHash<int, p7IncomingSaver*> m_incoming;
    QHash<int, p7OutgoingSaver*> m_outgoing;
    QHostAddress m_zcAddress;
    int m_zcTimerId = 0;
    QString m_interfaceName;
    QString m_wantedInterface = QStringLiteral("bond0");
    int m_zcState = -1;
    int m_zcTickMs = ZeroConfigTickMs;
    int m_zcProbeWaitMs = 0; // 0: the selector's own timing
    int m_zcClaimWaitMs = 0;

    bool m_started = false;
    QList<QPair<QHostAddress, int>> m_allowedNetworks;
    qint64 m_maxConfigSize = DefaultMaxConfigSize;
    quint16 m_announcePort = AnnouncePort;
    quint16 m_transferPort = TransferPort;
    quint16 m_terminalPort = TerminalPort;
    QHostAddress m_listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    int m_clientBudgetMs = ClientBudgetMs;
    int m_clientTickMs = ClientTickMs;
    int m_autocreateIntervalMs = AutocreateIntervalMs;
    int m_outgoingRetryMs = 0;
    QElapsedTimer m_clock;
    QHash<int, qint64> m_lastAutocreate; // hardware key -> clock ms of the last attempt
    // Global creation budget: the window's start, creations in it, and those held back.
    int m_autocreateWindowMs = AutocreateWindowMs;
    qint64 m_autocreateWindowStart = -1;
    int m_autocreatedInWindow = 0;
    int m_autocreateHeld = 0;
    ListenerGuard* m_guard = nullptr;
    LogSubsystem::LogRepeatLimiter m_peerLog{[this](int level, const QString& msg) { LogMsg(level, msg); }};
};
