#pragma once

#include "rtspmsg.h"

#include <QHostAddress>
#include <QObject>

class QTPKTClientTransport;

// Cuts the byte stream of an RTSP connection into messages and interleaved frames, and
// writes serialised messages to it.
class CRTSP_TCP_Producer : public QObject
{
    Q_OBJECT
public:
    static const int BufferLimit = 32768;

    CRTSP_TCP_Producer(QTPKTClientTransport* transport, QObject* parent = nullptr);
    ~CRTSP_TCP_Producer() override;

    bool SendMsg(RTSP_PARSER::CRTSPMsg* msg);
    // A new connection starts clean: nothing of the last one may be taken for its start.
    void Clear();
    int Buffered() const { return m_buffer.size(); }
    // Bytes of a unit too long for the buffer that are yet to come and be dropped.
    qint64 Skipping() const { return m_skip; }

signals:
    void msg_received(const RTSP_PARSER::CRTSPMsg& msg);
    void disconnected();

public slots:
    void tcp_data_received(const QByteArray& data);
    void tcp_disconnected(bool ping_timeout);

private:
    void Cut();
    void Emit();
    void PassOver(qint64 length, const QString& what);

    QByteArray m_buffer;
    QTPKTClientTransport* m_transport;
    RTSP_PARSER::CRTSPMsg m_current;
    // Bytes still to drop of a unit too long for the buffer.
    qint64 m_skip = 0;
};

// Base of an RTSP client: owns the connection and its producer, numbers requests, keeps the
// session id, redials every 3000 ms while down and sends a keep-alive every 5000 ms while up.
class CRTSP_Client_Session : public QObject
{
    Q_OBJECT
public:
    static const int ReconnectMs = 3000;
    static const int KeepAliveMs = 5000;

    CRTSP_Client_Session(QObject* parent, const QHostAddress& address, quint16 port);
    ~CRTSP_Client_Session() override;

    virtual void Connect();
    virtual void Disconnect();

    bool SendOptionsKeepAlive();
    bool SendGetParameterKeepAlive();

    bool IsConnected() const { return m_connected; }
    const QString& SessionId() const { return m_sessionId; }
    quint16 ServerPort() const { return m_serverPort; }
    const QHostAddress& ServerAddress() const { return m_serverAddress; }
    quint32 KeepAliveCSeq() const { return m_keepAliveCSeq; }

public slots:
    virtual void OnServerDisconnected(bool pt);
    virtual void OnServerConnected();
    virtual void OnMsgReceived(const RTSP_PARSER::CRTSPMsg& msg);

protected:
    void timerEvent(QTimerEvent* event) override;
    quint32 TakeCSeq();
    bool SendMsg(RTSP_PARSER::CRTSPMsg* msg) { return m_producer->SendMsg(msg); }

    QTPKTClientTransport* m_transport;
    CRTSP_TCP_Producer* m_producer;
    bool m_interleaved = false;
    QString m_sessionId;
    quint32 m_cseq = 1;
    quint32 m_keepAliveCSeq = 0;
    QHostAddress m_serverAddress;
    quint16 m_serverPort;
    bool m_connected = false;
    QString m_uri;
    int m_keepAliveTimer = -1;
    int m_reconnectTimer = -1;
};
