#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <deque>

#include "log/logrepeatlimiter.h"
#include "protocols/p1/p1protocol.h"

class CServerSettings;
class QTcpSocket;
class QTPKTServerTransport;
class QUDPTransport;

namespace P1ProtocolNamespace {

class P1ClientInfo;
class QUIReceiveTask;
struct QUISendTask;
class QConfApplier;
class CCFGChangeMarker;

// Timer periods of the P1 server; tests shorten them.
struct P1ServerTimings
{
    int housekeepingMs = 5000;   // dead connections and the interface watch
    int expiryGraceMs = 2000;    // how long past its deadline a connection may stay
    int firstDeadlineMs = 5000;  // deadline of a freshly accepted connection
    int registrationMs = 2000;   // a connection not registered by then is closed (GUIs ping at once)
};

// The terminal server's P1 server: accepts the GUI and control programs on "MAIN/MainInPort",
// registers each connection by its first PING, keeps them alive by their deadlines, reports
// GUI and network status, and hands decoded channel commands to the channel manager through
// direct signals. A channel command nobody receives is answered with result 5.
class CP1ServerProcessor : public QObject
{
    Q_OBJECT
public:
    CP1ServerProcessor(QObject* parent, CServerSettings* settings,
                       const P1ServerTimings& timings = P1ServerTimings());
    ~CP1ServerProcessor() override;

    bool IsListening() const;
    QString ListenErrorText() const { return m_listenError; }
    // The port the server listens on (the configured one, or the one the system chose for 0).
    quint16 ServerPort() const;

    static QString ResultText(uint code) { return P1Protocol::ResultText(code); }
    // GUI status byte for control connections from a GUI PING's flags.
    uchar GuiStatusByte(uchar flags) const;

    // Subnets of a list such as "127.0.0.0/8, 10.0.0.0/8 192.168.1.7": addresses or subnets
    // separated by commas, semicolons or blanks; entries that do not read go to bad.
    using Subnet = QPair<QHostAddress, int>;
    static QList<Subnet> ParseNetworks(const QString& text, QStringList* bad = nullptr);
    // Whether a peer may register as a control program ("ZEDI_P1_CONTROL_NETWORKS").
    bool IsControlPeer(const QHostAddress& address) const;
    // Whether a peer may register as a GUI ("ZEDI_P1_GUI_NETWORKS").
    bool IsGuiPeer(const QHostAddress& address) const;
    // Room kept for the position's own programs beyond "ZEDI_P1_MAX_CONNECTIONS".
    static constexpr int LoopbackReserve = 8;
    // Output waiting for one connection past which it is closed.
    static constexpr qint64 MaxQueuedBytes = 1024 * 1024;
    // Packets of one connection served before the others get their turn.
    static constexpr int MaxPacketsPerTurn = 32;

    bool AnyGuiConnected() const;
    QTcpSocket* FirstGuiConnection() const;
    int ConnectionCount() const { return m_clients.size(); }

    // Configuration transfer and management.
    static constexpr quint32 UIChunkSize = 30720;
    static constexpr qint64 DefaultUploadLimit = 256ll * 1024 * 1024;
    // Largest upload (all files of one transaction together) a control program may send.
    void SetUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    // Starts "poweroff" detached with the reboot or the power-off arguments; no shell.
    static bool StartPowerCommand(bool reboot, const QString& program);
    QString ProgramDirectory() const;
    // The target of a setup type and file name; empty for an unknown type or a voice file
    // name that is not a plain file name.
    QString TargetPath(quint8 setupType, const QString& fileName) const;
    // (known, version) of what the settings hold for the setup type.
    bool InstalledVersion(quint8 setupType, quint32& version) const;
    QString UIFilePath() const;
    QString MarkerPath() const;
    QConfApplier* Applier() const { return m_applier; }
    int TransactionCount() const { return m_transactions.size(); }
    // Upload transactions the connections of one address may hold open together: a host that
    // opens more cannot take the descriptors of the others' pushes.
    static constexpr int MaxTransactionsPerAddress = 4;
    int DownloadCount() const { return m_downloads.size(); }
    // Panel form downloads in progress over all connections.
    static constexpr int MaxDownloads = 64;

    void SendToGuiConnections(const QByteArray& packet);
    void SendToControlConnections(const QByteArray& packet);
    // The full network list; to one connection only when one is given (a new registration),
    // else to all.
    void SendNetworkStatusList(P1ClientInfo* only = nullptr);

signals:
    // The P1 listener is missing (its alarm text), told again while it is; an empty text once
    // it listens again.
    void ListenerAlarm(QString text);
    // Accepting fails for want of descriptors or memory (its alarm text), once per episode; an
    // empty text once a connection is accepted again.
    void AcceptAlarm(QString text);
    void DoLogMSG(int LogLevel, QString msg);
    void OnActivateChannel(P1Protocol::P1ActivateChannel cmdRec, uint& error_code);
    void OnDeactivateChannel(P1Protocol::P1DeactivateChannel cmdRec, uint& error_code);
    void OnMuxActiveChannel(P1Protocol::P1MuxChannel cmdRec, uint& error_code);
    void OnModifyActiveChannel(P1Protocol::P1ControlChannel cmdRec, uint& error_code);
    void OnSendMessage(P1Protocol::P1MSGAddress cmdRec, uint& error_code);
    void OnOperatorIndicator(P1Protocol::P1OperIndicatorCMD cmdRec);
    void OnStatisticFix(P1Protocol::P1StatisticFix cmdRec);
    void OnDeviceCtl(P1Protocol::P1CMDDevCtlChange cmdRec);
    void OnNetworkIFChange(QNetworkInterface ni);
    void OnGuiVersionInfo(P1Protocol::P1CMDGuiVersion cmdRec);
    bool OnP2DynVarForward(P1Protocol::P1CMDP2ForwardDynVar cmdRec);
    void LostAllGUI();
    void SomeGUIConnected(uchar P1status);
    void ConfigOperation(uchar status);
    bool RestartChannelManager();
    void ChangeConfigCompleted();
    void normalExit();
    // Answered by OnSetIPFinished with the same request number.
    void DoSetIP(quint64 request, QString intf, QHostAddress addr);

public slots:
    // The address changer's answer to a DoSetIP: the requester gets its result if it is still
    // connected.
    void OnSetIPFinished(quint64 request, bool ok);
    void onTCPClientConnected(QTcpSocket* client);
    void onTCPClientDisconnected(QTcpSocket* client);
    void onTCPClientDataReceived(QTcpSocket* client, QByteArray data);
    // A ready packet of the channel manager for every GUI connection.
    void onSendP1MSG2Level0(QByteArray packet);
    // The channel manager finished a long restart; no channel setup can be held yet.
    void onLongChannelManagerRestarted();
    // A connection over "ZEDI_P1_MAX_CONNECTIONS" was closed; reported once a second at most.
    void onTCPClientRefused(QString address, quint16 port);
    // A connection over "ZEDI_P1_MAX_PER_ADDRESS" was closed; reported once a second at most.
    void onTCPClientRefusedPerAddress(QString address, quint16 port);
    void onTCPClientRefusedPerNetwork(QString address, quint16 port);
    void onTCPClientOverflowed(QString address, quint16 port, qint64 queued);
    // Accepting failed; out of descriptors it is a resource alarm. Once a second at most.
    void onAcceptFailed(QString error, bool resource);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    P1ClientInfo* FindClient(QTcpSocket* socket) const;
    QString PeerText(QTcpSocket* socket) const;

    void SendPacket(P1ClientInfo* client, quint16 code, P1Protocol::P1CID cid, quint32 mid,
                    const QByteArray& body = QByteArray());
    void SendResult(P1ClientInfo* client, P1Protocol::P1CID cid, quint32 mid, quint32 result,
                    const QString& text);
    // Whether the staged panel form is one the position's GUI stores (else refusal says why).
    bool AcceptsPanelForm(const QString& path, QString* refusal) const;
    void SendGuiStatus(uchar status, const QByteArray& oper, const QByteArray& roles, bool force);
    void SendNetworkStatus(const QString& hwAddress, const QString& name, P1ClientInfo* only = nullptr);
    void SendInterfaceStatus(const QNetworkInterface& ni, P1ClientInfo* only = nullptr);
    void CheckGuiPresence();
    void RemoveDeadClients();
    // Ends one connection of the table: its tasks, its record and the socket.
    void DropClient(P1ClientInfo* info);
    // Closes the connections accepted longer than the registration time ago that did not register.
    void CloseUnregistered();
    // Whether the connection may register as a GUI: from "ZEDI_P1_GUI_NETWORKS" and, from
    // this host (loopback or any of its addresses), of the accounts that may control it.
    bool MayBeGui(P1ClientInfo* client);
    // Whether a peer of that address could register at all (GUI or control networks).
    bool MayRegister(const QHostAddress& address) const;
    void WatchNetworkInterfaces();
    // The host's interfaces named in "MAIN/NetworkIFs", as they are now.
    QList<QNetworkInterface> NamedInterfaces() const;

    void OnPing(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    bool DispatchChannelPacket(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    bool DispatchManagementPacket(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    bool ForwardP2DynVar(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    // A line that peers bring about (connections, their packets): folded once a site floods.
    void LogFromPeer(const char* site, int level, const QString& text);
    void LogUnknownPacket(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    void LogSessionModify(const P1Protocol::P1ControlChannel& rec);
    void SendRadioBearing(P1ClientInfo* client, const P1Protocol::P1CMDRadioInfo& rec);

    // Level checks: false (and result 4 sent) when the connection may not use the code.
    bool RequireRegistered(const P1Protocol::P1Header& head, P1ClientInfo* client);
    bool RequireKind(const P1Protocol::P1Header& head, P1ClientInfo* client, uint kind);

    // Panel form download, the GUI's apply command and the announcement of held setups.
    void OnUISetupRequest(P1ClientInfo* client, P1Protocol::P1CID cid, quint32 received);
    // The form file's bytes (read again only when it changed); readable false when it cannot be read.
    QByteArray PanelForm(bool& readable);
    void OnSetupApply(P1ClientInfo* client, P1Protocol::P1CID cid, quint8 setupType);
    void AnnouncePending(P1ClientInfo* client);
    void AnswerNotImplemented(P1ClientInfo* client, P1Protocol::P1CID cid);

    // Management requests (0x8001 to 0x8005, 0x801E).
    void InitManagement();
    void EndManagement();
    void ServeManagementRequest(const P1Protocol::P1Header& head, P1ClientInfo* client, const QByteArray& packet);
    // Whether the peer may stop, restart, re-address or change the position (its settings,
    // panel form, voices, sessions, its GUI's role, modes and forwarding): any other host (as
    // every control connection may), on this host only the server's own account, root and the
    // GUI accounts. Any other local account could take the P1 port while the server restarts,
    // and, given the rest, the position's audio (a radio moved to its own port, a SIP point
    // opened to every network) and its GUI. An owner the kernel cannot name counts as another.
    bool MayControl(P1ClientInfo* client);
    // Who sent a request, for the log: its address and, on this host, its account.
    QString Requester(P1ClientInfo* client);
    // What a management request does to the position.
    enum class Order { Reads, Changes, Stops };
    // Logs the request with its requester; false (answered and logged as refused) when it
    // changes or stops the position and its requester may not.
    bool AdmitManagementRequest(P1ClientInfo* client, P1Protocol::P1CID cid, const QString& what, Order order);
    // Level-0 commands act as the position's GUI: on a control connection only from those who
    // may control the position. False (answered 4 and logged) otherwise.
    bool AdmitCommand(const P1Protocol::P1Header& head, P1ClientInfo* client);
    void ApplicationControl(P1ClientInfo* client, const P1Protocol::P1AppControlRequest& rec);
    void DefineIP(P1ClientInfo* client, const P1Protocol::P1IPDefineRequest& rec);
    void ReferToGui(P1ClientInfo* client, const P1Protocol::P1ReferRequest& rec);
    void Tolvan(const P1Protocol::P1Header& head, P1ClientInfo* client, const P1Protocol::P1TolvanTunnel& rec);
    void SendGuiIndicator(P1ClientInfo* gui, quint8 kind, const QByteArray& text, const QByteArray& text2 = QByteArray());
    P1ClientInfo* FirstGuiClient() const;
    bool OnPowerTimer(int timerId);
    // Ends the uploads and downloads of a connection that is gone.
    void DropConnectionTasks(QTcpSocket* socket);

    // Upload transactions.
    void OnSetupControl(P1ClientInfo* client, const P1Protocol::P1SetupControlRequest& rec);
    void OnUploadRequest(P1ClientInfo* client, const P1Protocol::P1UploadRequest& rec);
    void SendSetupControlReply(P1ClientInfo* client, P1Protocol::P1CID cid, quint32 version);
    // Transactions are known by their connection and id: control programs choose their ids
    // alike, and one must not end another's upload by opening the same id.
    using TransactionKey = QPair<const QTcpSocket*, quint32>;
    void DeleteTransaction(const TransactionKey& key);

    // Installation of committed setups.
    void HandOver(QUIReceiveTask* task);
    void OnApplyConfig(P1ClientInfo* client, quint8 setupType, P1Protocol::P1CID cid);
    bool ApplyCommonStart(quint8 setupType, P1Protocol::P1CID cid);
    void ApplySetup(quint8 setupType, P1Protocol::P1CID cid);
    void ApplyChannelSetup(P1Protocol::P1CID cid);
    void ApplyUiSetup(P1Protocol::P1CID cid);
    void ApplyVoiceSetup(P1Protocol::P1CID cid);
    void EndChannelSetup(P1Protocol::P1CID cid);
    // A setup whose files could not be installed: dropped, its version left as it was.
    void FailSetup(quint8 setupType, P1Protocol::P1CID cid);
    void ReportInstalled(quint8 setupType);
    void SendConfigureOperation(quint8 setupType, quint8 status, P1Protocol::P1CID cid);
    void EmitConfigOperationIfIdle();

    QTPKTServerTransport* m_transport = nullptr;
    QList<P1ClientInfo*> m_clients; // in order of acceptance
    QHash<QTcpSocket*, P1ClientInfo*> m_clientIndex;
    // Address changes under way: who asked, and the command to answer.
    struct PendingSetIP
    {
        QPointer<QTcpSocket> socket;
        quint32 cid = 0;
    };
    QHash<quint64, PendingSetIP> m_pendingSetIP;
    QString m_listenError;
    CServerSettings* m_settings = nullptr;
    uchar m_lastGuiStatus = 0;
    QUDPTransport* m_udp = nullptr;
    QByteArray m_lastOperator;
    QByteArray m_lastRoles;
    // The flags of the last GUI PING that held them, kept for one cut before its flags.
    quint8 m_lastFlags = 0;
    int m_housekeepingTimer = 0;
    P1ServerTimings m_timings;
    QList<QNetworkInterface> m_watched;
    QList<Subnet> m_controlNetworks;
    QList<Subnet> m_guiNetworks;
    QElapsedTimer m_refusedPerAddressReport;
    int m_refusedPerAddressSinceReport = 0;
    QElapsedTimer m_refusedPerNetworkReport;
    int m_refusedPerNetworkSinceReport = 0;
    bool m_acceptAlarm = false;
    LogSubsystem::LogRepeatLimiter m_repeatLimiter{[this](int level, const QString& text) { emit DoLogMSG(level, text); }};
    QElapsedTimer m_refusedReport; // since the last report of a refused connection
    int m_refusedSinceReport = 0;
    QElapsedTimer m_outsiderReport; // since the last report of a peer outside every network
    int m_outsidersSinceReport = 0;
    // Connections in order of acceptance, each until its registration time is over; the
    // timer fires at the first one's end.
    struct Unregistered
    {
        QTcpSocket* socket;
        quint64 serial;
        qint64 endMs;
    };
    std::deque<Unregistered> m_unregistered;
    QTimer m_registrationTimer;
    QElapsedTimer m_clock;
    quint64 m_nextSerial = 1;

    QHash<TransactionKey, QUIReceiveTask*> m_transactions; // owned
    QHash<QTcpSocket*, QUISendTask*> m_downloads;    // owned, one per connection
    // The panel form as last read, shared by the downloads.
    QByteArray m_form;
    QString m_formPath;
    QDateTime m_formModified;
    QConfApplier* m_applier = nullptr; // owned
    CCFGChangeMarker* m_changeMarker = nullptr;
    qint64 m_uploadLimit = DefaultUploadLimit;
    int m_rebootTimer = 0;
    int m_powerOffTimer = 0;
};

} // namespace P1ProtocolNamespace
