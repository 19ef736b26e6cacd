#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

class CP1FileTransfer;
class QTPKTClientTransport;

// Takes a little-endian u32 off the front; false as soon as a byte is missing.
bool takeUInt32LE(QByteArray& data, quint32& value);

// The control GUI's P1 control link to one terminal server: keeps the TPKT connection up
// (re-dial every 3000 ms), proves it with a control ping every 5000 ms, declares it lost
// after 16250 ms without an answer, uploads files in 4096-byte chunks under the setup
// control dialogue and sends version, reboot, address and refer requests.
class CP1ControlClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 37000;
    static constexpr int ReconnectMs = 3000;
    static constexpr int PingMs = 5000;
    static constexpr qint64 PingAnswerTimeoutMs = 16250;

    // "a.b.c.d" or "a.b.c.d:port"; nothing is dialled before Start.
    CP1ControlClient(QObject* parent, QString address);
    ~CP1ControlClient() override;

    bool Start();
    bool Stop();
    bool GetVersion(quint8 setupType);
    bool StartFileTransfer(quint32 version, quint8 setupType, QString fileName, QString name,
                           bool deleteAfterSending);
    bool CommitFileTransfer();
    bool CancelFileTransfer();
    bool SendRebootRequest(quint8 rebootType, QString data);
    bool SendAddressChangeRequest(QString address);
    bool SendReferAddress(QString address);
    bool GetProgress(quint8& percent) const;

    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    bool IsConnected() const;
    // A version question is awaiting its answer on the one transfer record.
    bool VersionQuestionPending() const;

signals:
    void onTerminalConnected();
    void onTerminalDisconnected(bool ping_timeout);
    void onCloseTransferOK(uchar setup_type, uint version);
    void onVersionRequest(uchar setup_type, uint version);
    void onFileOperationProgress(uchar setup_type, uchar percent);
    void onError(uint error, QString description);
    void onRemoteGuiStatus(uchar status, QString status_dsc, QString refer_dsc);
    void onRemoteNetworkStatus(QString mac, QString name, uchar status);

public slots:
    void onTCPServerConnected();
    void onTCPServerDisconnected(bool ping_timeout);
    void onTCPServerDataReceived(QByteArray data);
    void on_PingAnswerTimeoutTimer_Timeout();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool SendPacket(quint16 code, quint32 cid, const QByteArray& body);
    bool SendPing();
    bool SendSetupControl(quint8 operation);
    bool SendNextChunk();
    void ReleaseTransfer();
    void StartReconnectTimer();

    QTPKTClientTransport* m_transport = nullptr;
    CP1FileTransfer* m_transfer = nullptr;
    QHostAddress m_address;
    quint16 m_port = DefaultPort;
    int m_pingTimer = 0;
    int m_reconnectTimer = 0;
    QElapsedTimer m_lastAnswer;
    QElapsedTimer m_lastTick;
};
