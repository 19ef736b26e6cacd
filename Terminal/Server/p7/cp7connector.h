#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

#include "log/logrepeatlimiter.h"
#include "p7/cautoconfigserverselector.h"
#include "protocols/p7/p7protocol.h"

class QTcpSocket;
class QTPKTClientTransport;
class QTPKTServerTransport;
class QUDPTransport;

namespace P7ProtocolNamespace {

// Addresses, ports and periods of the connector; the defaults are the system's own values.
// Tests move the ports and the discovery address to 127.0.0.1 and shorten the periods.
struct CP7ConnectorSettings
{
    QHostAddress discoveryAddress = QHostAddress(QStringLiteral("169.254.255.255"));
    quint16 localUdpPort = 50000;
    quint16 collectorUdpPort = 50001;
    quint16 firstReceivePort = 37500;
    quint16 lastReceivePort = 65534;
    int lookingPeriodMs = 3000;
    int selectedPeriodMs = 10000;
    int selectionWindowMs = 3000;
    int serverLostMs = 30000;
    int transferTickMs = 1000;
    int transferGuardMs = 60000;
    // The terminal's own private address; empty: the first 192.168/16, 10/8 or 172.16/12
    // address of the host's interfaces.
    std::function<QHostAddress()> ownAddress;
};

// The terminal server's end of the autoconfiguration protocol: announces the terminal,
// selects a collector, follows the configuration status it reports and runs uploads and
// downloads of the configuration archive. What a status means is decided by its owner.
class CP7Connector : public QObject
{
    Q_OBJECT
public:
    // The largest configuration archive a download may bring (the archive cap).
    static constexpr qint64 MaxDownloadBytes = 256ll * 1024 * 1024;
    enum EP7ConnectorStatus {
        csLookingForServer = 0,
        csServerSelected = 1,
        csUploading = 2,
        csDownloading = 3
    };
    Q_ENUM(EP7ConnectorStatus)

    explicit CP7Connector(const CP7ConnectorSettings& settings = CP7ConnectorSettings(), QObject* parent = nullptr);
    ~CP7Connector() override;

    void Init(quint32 confVer, quint64 confHash, const QString& archivePath, quint8 hardType, quint16 hardId);
    void Start();
    void Stop();
    void StartDownload();
    void StartUpload(qint32 userId);
    // True, with the address, when the collector keeps another address for the terminal than
    // the one announced. Only a unicast IPv4 address counts.
    bool CheckHostIPChanged(QHostAddress& newAddress) const;

    quint8 ConfigStatus() const { return m_lastAnswer.confStatus; }
    quint32 ConfVer() const { return m_confVer; }
    quint64 ConfHash() const { return m_confHash; }
    QString DownloadPath() const { return m_downloadPath; }
    EP7ConnectorStatus Status() const { return m_status; }
    QHostAddress ServerAddress() const { return m_serverAddress; }
    quint16 ReceivePort() const { return m_receivePort; }
    quint32 RequestCounter() const { return m_requestCounter; }
    void SetRequestCounter(quint32 value) { m_requestCounter = value; }

    static QString StatusText(int status);
    // Unicast IPv4: not 0.0.0.0, loopback, multicast, reserved or the limited broadcast.
    static bool IsUnicastIPv4(quint32 address);
    // The first IPv4 address of the list, in its order, that lies in 192.168/16, 10/8 or
    // 172.16/12; a null address when none does.
    static QHostAddress PickOwnAddress(const QList<QHostAddress>& addresses);

signals:
    void Downloaded();
    void Uploaded();
    void OnChangeStatus(CP7Connector::EP7ConnectorStatus oldStatus);
    void OnChangeConfigStatus(uchar oldStatus);
    void LogMsg(uchar level, QString msg);

public slots:
    void DataReceived(QByteArray data, QHostAddress Addr, ushort Port);
    void OnNewServerSelected(QHostAddress ha, ushort port, P7Protocol::P7_ANONCE_ANS_PACKET_CL p7pkt);
    void DebugMsg(QString msg);

private slots:
    void onTCPClientConnected(QTcpSocket* client);
    void onTCPClientDisconnected(QTcpSocket* client);
    void onTCPClientDataReceived(QTcpSocket* client, QByteArray data);
    void onTCPServerConnected();
    void onTCPServerDisconnected();
    void onTCPServerDataReceived(QByteArray data);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Log(uchar level, const QString& msg) { emit LogMsg(level, msg); }
    void FindOwnAddress();
    quint32 NextRequest();
    void SendAnonce();
    void HandleAnswer(const P7Protocol::P7_ANONCE_ANS_PACKET_CL& answer, const QHostAddress& addr, ushort port);
    void ProcessAnswer(const P7Protocol::P7_ANONCE_ANS_PACKET_CL& answer);
    void HandleApply(const P7Protocol::P7_APPLY_ANS_PACKET& apply, const QHostAddress& addr, ushort port);
    // The server this terminal selected (not while still looking for one).
    bool IsChosenServer(const QHostAddress& address) const;
    // A line about one peer's datagram or connection, limited per peer and kind.
    void LogFromPeer(const char* site, uchar level, const QString& text);
    void SetStatus(EP7ConnectorStatus status);
    void RestartAnnounceTimer(int ms);
    void KillTrTimer();
    void StartTrTimer();
    void SendReceiveReady();
    void SendOperation(quint8 operation);
    void StartTCPConnection();
    void StopTCPConnection();
    void CloseUpload();
    void AbandonTransfers();

    const CP7ConnectorSettings m_settings;

    QHostAddress m_serverAddress;
    quint16 m_serverPort = 0;
    P7Protocol::P7_ANONCE_ANS_PACKET_CL m_lastAnswer;
    QUDPTransport* m_udp = nullptr;
    LogSubsystem::LogRepeatLimiter m_repeatLimiter{[this](int level, const QString& text) { Log(uchar(level), text); }};
    QTPKTServerTransport* m_trServer = nullptr;
    QTPKTClientTransport* m_trClient = nullptr;
    quint16 m_receivePort = 0;

    quint32 m_upReqID = 0;
    quint32 m_upSeID = 0;
    quint8 m_upStatus = 0;
    quint32 m_chunkCounter = 0;
    quint32 m_noAll = 0;
    quint32 m_szAll = 0;
    qint32 m_userID = -1;
    QFile m_upFile;

    quint32 m_downReqID = 0;
    quint32 m_downSeID = 0;
    quint8 m_downStatus = 0;
    quint32 m_received = 0;
    quint32 m_expected = 0;
    QFile m_downFile;

    QHostAddress m_ownAddress;
    QHostAddress m_announcedAddress;
    quint32 m_confVer = 0;
    quint64 m_confHash = 0;
    QString m_archivePath;
    QString m_downloadPath;
    quint8 m_hardType = 15;
    quint16 m_hardId = 0;
    quint32 m_requestCounter = 0;
    EP7ConnectorStatus m_status = csLookingForServer;
    CAutoconfigServerSelector m_selector;
    int m_announceTimer = 0;
    int m_trTimer = 0;
    QElapsedTimer m_answerClock;
    QElapsedTimer m_statusClock;
    QString m_statusText;
};

} // namespace P7ProtocolNamespace

Q_DECLARE_METATYPE(P7ProtocolNamespace::CP7Connector::EP7ConnectorStatus)
