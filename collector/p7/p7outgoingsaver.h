#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include "log/logrepeatlimiter.h"

class QTPKTClientTransport;

// Pushes one stored configuration to a terminal server: connects to the TCP port the terminal
// named in its ReceiveReady and sends the configuration in 1024-byte chunks, one chunk per
// TR status, inside a begin/commit transaction. Reports the result by OnOutgoingTRcomplete:
// 0 saved, 1 terminal unreachable, 2 cancelled by the terminal, 3 refused by the terminal.
class p7OutgoingSaver : public QObject
{
    Q_OBJECT
public:
    enum { RetryIntervalMs = 2000, MaxRetries = 14 };

    p7OutgoingSaver(const QHostAddress& terminal, int seId, int reqId, int confVersion, quint64 confHash,
                    const QByteArray& config, QObject* parent = nullptr);
    ~p7OutgoingSaver() override;

    void Start(quint32 reqID, quint16 port);
    void sendOperation(quint8 operation);
    void sendNextChunk();
    void onStatus(quint8 status);
    void Log(int level, const QString& text);
    void restartTimer();
    void stopTimer();
    // Tests shorten the connection retry period.
    void setRetryInterval(int ms) { m_retryIntervalMs = ms; }

    QHostAddress terminalAddress() const { return m_terminal; }
    int seId() const { return m_seId; }
    int reqId() const { return m_reqId; }
    int confVersion() const { return m_confVersion; }
    quint64 confHash() const { return m_confHash; }
    bool isFinished() const { return m_finished; }
    int result() const { return m_result; }

signals:
    void OnOutgoingTRcomplete(int err);
    void doLogMsg(int logLevel, QString msg);

public slots:
    void ServerConnected();
    void ServerDisconnected();
    void ServerDataReceived(QByteArray data);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void finish(int result);
    QString peerText() const;
    // What the terminal brings about (datagrams, statuses): folded once a site floods.
    void PeerLog(const char* site, int level, const QString& text) { m_peerLog.Write(site, level, text); }

    QHostAddress m_terminal;
    int m_seId;
    int m_reqId;
    int m_confVersion;
    quint64 m_confHash;
    QTPKTClientTransport* m_transport = nullptr;
    QByteArray m_config;
    int m_sent = 0;
    int m_timerId = 0;
    quint16 m_port = 0;
    bool m_finished = false;
    bool m_sending = false;
    int m_result = -1;
    int m_attempts = 0;
    int m_retryIntervalMs = RetryIntervalMs;
    LogSubsystem::LogRepeatLimiter m_peerLog{[this](int level, const QString& text) { Log(level, text); }};
};
