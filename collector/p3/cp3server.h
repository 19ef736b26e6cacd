#pragma once

#include <functional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "log/logrepeatlimiter.h"
#include "protocols/p3/p3protocol.h"

class ListenerGuard;
class QTcpSocket;
class QTPKTServerTransport;

// One variable of a trap: OID text, type letter text ("i" when empty) and value text.
struct SnmpTrapVariable
{
    QString oid;
    QString type;
    QString value;
};

struct SnmpTrapMessage
{
    QString trapOid;
    QList<SnmpTrapVariable> variables;
};

// The collector's P3 server: TPKT over TCP to the control programs. It keeps a silence budget
// per client, turns requests into signals for the scanner and the redundancy peer, and turns
// their reports into packets for one, some or all clients. Main thread only.
class cp3server : public QObject
{
    Q_OBJECT
public:
    // Loopback and the private ranges the host id lookup accepts.
    static const char* const DefaultAllowedNetworks;
    static const char* const DefaultListenAddress;

    using Subnet = QPair<QHostAddress, int>;

    // Keep-alive timing: a new client has connectBudgetMs of silence, a keep-alive with period P
    // gives P + graceMs from its arrival; each tick (tickMs) closes the clients whose silence
    // has outlasted their budget.
    struct KeepAliveTiming
    {
        int tickMs = 3000;
        quint32 connectBudgetMs = 10000;
        quint32 graceMs = 3000;
    };

    explicit cp3server(QObject* parent = nullptr);
    ~cp3server() override;

    // Listen address and allowed peer networks ("P3/ListenAddress", "P3/AllowedNetworks"),
    // taken at the next Start. A text that holds no valid network falls back to the defaults.
    void setListenAddress(const QString& address) { m_listenAddressText = address; }
    void setAllowedNetworks(const QString& networks) { m_allowedNetworksText = networks; }
    // Control hosts that keep a reserve of connections beyond the caps ("P3/ReservedHosts";
    // loopback always does), taken at the next Start.
    void setReservedHosts(const QString& hosts) { m_reservedHostsText = hosts; }
    // Option writes go through only when this gives an empty text for the name and value (names
    // the control GUI's options dialog shows, values in their bounds); otherwise the text is the
    // reason of the refusal. Without it every option write is refused.
    using OptionCheck = std::function<QString(const QString& name, const QString& value)>;
    void setOptionWriteFilter(OptionCheck check) { m_optionFilter = std::move(check); }
    // Operation of the code 6 packet that tells the requester its option write was refused.
    enum : quint8 { OptionRefusedOperation = P3Protocol::dbOpOptionRefused };
    // Connections kept per source address and in total, taken at the next Start (the source
    // network's cap and the reserve are the guard's defaults).
    enum { DefaultMaxClientsPerSource = 16, DefaultMaxClients = 256 };
    // Output waiting for one control program before it is closed as one that does not read.
    enum : qint64 { MaxQueuedBytes = 2 * 1024 * 1024 };
    void setClientLimits(int perSource, int total)
    {
        m_maxPerSource = perSource;
        m_maxClients = total;
    }
    ListenerGuard* listenerGuard() const { return m_guard; }
    void setKeepAliveTiming(const KeepAliveTiming& timing) { m_timing = timing; }
    // Sends one SNMPv2c trap (message, receiver text, community); the collector plugs in the
    // SNMP library's sender. Without one no trap leaves.
    using TrapSender = std::function<void(const SnmpTrapMessage&, const QString&, const QString&)>;
    void setTrapSender(TrapSender sender) { m_trapSender = std::move(sender); }

    static const char* const CollectorStatusTrapOid;
    static const char* const CollectorStatusVariableOid;

    bool Start(quint16 port, const QString& trapReceivers, const QString& trapCommunity);
    void Stop();
    bool isListening() const;
    quint16 serverPort() const;
    QString lastListenError() const { return m_lastListenError; }

    void setCollectorStatus(P3Protocol::ECollectorStatus status);
    P3Protocol::ECollectorStatus collectorStatus() const { return m_collectorStatus; }
    void Send2AllDBStatusInactive();
    void Send2AllResyncStatus(quint8 result, quint8 error);

    QString versionText() const { return m_versionText; }
    QList<QHostAddress> trapReceivers() const { return m_trapReceivers; }
    int clientCount() const { return m_clients.size(); }
    QList<QTcpSocket*> clients() const { return m_clients; }
    // Remaining silence budget, or -1 for a client that is not registered.
    qint64 clientBudget(QTcpSocket* client) const;

    // Subnets or single addresses separated by commas, semicolons or blanks; entries that do
    // not read go to invalid.
    static QList<Subnet> ParseNetworks(const QString& text, QStringList* invalid = nullptr);
    // IPv4-mapped IPv6 peers are compared as IPv4.
    static bool IsPeerAllowed(const QHostAddress& peer, const QList<Subnet>& networks);
    // "3.2.0.80 (release)"; "beta", "alpha", "test" for status bits 0-1, the number status >> 3
    // appended above 7.
    // A name without folder parts: not empty, not "." or "..", no slash, backslash or NUL.
    static bool IsPlainFileName(const QString& name);
    static QString VersionText(quint8 major, quint8 minor, quint8 patch, quint16 build, quint8 status);

signals:
    void SEMustRebuild(uint se, uchar op, QTcpSocket* client);
    void SaveDBOptions(QString op_name, QString op_val, QString op_type);
    // client: the peer's address, which restores and regenerations are limited by.
    void DBBackupRequested(uchar op, QString client);
    void DBRestoreRequested(QString filename, QString client);
    void DBBackupListRequested();
    // Receivers must be connected directly: they fill both values before the answer is built.
    void ResyncDB(quint8& rec, quint8& err);
    void DoLog(int LogLevel, QString MSG);

public slots:
    void onTCPClientConnected(QTcpSocket* client);
    void onTCPClientDisconnected(QTcpSocket* client);
    void onTCPClientDataReceived(QTcpSocket* client, QByteArray data);
    void OnREStatusChanged(int SE_ID, int RE_ID, int SE_STATUS, int RE_STATUS, QString RE_STATUS_DESC,
                           bool SE_STATUS_CHANGED, qulonglong LOG_ID);
    void OnIndicatorStatusChanged(int INDICATOR_ID, int IND_STATUS, QString INDICATOR_VALUE, int SE_ID,
                                  qulonglong LOG_ID);
    void Send2All(QByteArray data, ushort distribution_delay_ms);
    void Send2All(QByteArray data);
    void Send2AllExcept(QByteArray data, QTcpSocket* except);
    void Send2Client(QByteArray data, QTcpSocket* client);
    void Send2ClientVersion(uint cmdID, QTcpSocket* client);
    P3Protocol::P3DBStatus* getP3DBStatus() { return &m_dbStatus; }
    void Send2AllDBStatus();
    void onDBOptionsChange(QString op_name, QString op_val, QString op_type);
    void onDbBackupProcessStatus(QString filename, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void onDbRestoreProcessStatus(QString filename, P3Protocol::DbOperationStatus status);
    void onDbBackupListStatus(QString filelist);
    void onDbServiceProcessStatus(QString info, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status);
    void onDbStatus(P3Protocol::P3DBStatus dbstatus);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Send2AllCollectorStatus();
    void answerKeepAlive(QTcpSocket* client, quint32 cmdID);
    void requestResync(QTcpSocket* client, quint32 cmdID);
    void saveOption(QTcpSocket* client, const QByteArray& packet);
    void updateSyncFlag();
    void sendStatusTraps();
    void sendStatusTrap(const QHostAddress& receiver);
    void sendOperationStatus(quint8 op, quint8 status, const QString& text);
    quint32 nextCounter() { return ++m_counter; }
    // One packet with cmdID 0 and the next counter value, the same bytes to every client.
    template <typename Record>
    void broadcast(Record rec)
    {
        rec.counter = nextCounter();
        QByteArray packet;
        rec.Write(packet);
        Send2All(packet);
    }
    bool isAllowed(QTcpSocket* client) const;
    QString peerText(QTcpSocket* client) const;
    void log(int level, const QString& text) { emit DoLog(level, text); }
    // Lines that clients bring about (connections, requests): folded once a site floods. The
    // connect, disconnect and status lines go out at levels 3 and 5, below the default threshold,
    // for tracing which control positions are served.
    void clientLog(const char* site, int level, const QString& text) { m_clientLog.Write(site, level, text); }
    static QString GetSystemVersionInfo();

    QTPKTServerTransport* m_transport = nullptr;
    QString m_lastListenError;
    P3Protocol::P3DBStatus m_dbStatus;
    P3Protocol::ECollectorStatus m_collectorStatus = P3Protocol::csInitializing;
    quint32 m_counter = 0;
    QList<QHostAddress> m_trapReceivers;
    QString m_trapCommunity;
    QString m_versionText;
    // Insertion order is the broadcast order.
    QList<QTcpSocket*> m_clients;
    // When each client's silence budget ends, on m_clock.
    QHash<QTcpSocket*, qint64> m_budgets;
    QElapsedTimer m_clock;
    int m_keepAliveTimer = 0;
    bool m_syncFlag = false;
    LogSubsystem::LogRepeatLimiter m_clientLog{[this](int level, const QString& text) { log(level, text); }};

    QString m_listenAddressText = QLatin1String(DefaultListenAddress);
    QString m_allowedNetworksText = QLatin1String(DefaultAllowedNetworks);
    QString m_reservedHostsText;
    QList<Subnet> m_allowedNetworks;
    OptionCheck m_optionFilter;
    ListenerGuard* m_guard = nullptr;
    int m_maxPerSource = DefaultMaxClientsPerSource;
    int m_maxClients = DefaultMaxClients;
    KeepAliveTiming m_timing;
    TrapSender m_trapSender;
};
