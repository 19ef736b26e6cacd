#pragma once

#include "rtspclientsession.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QTimer>

enum ERTSPRecorderStatus {
    RecorderNone = 0,
    RecorderWaitConnect = 1,
    RecorderTear = 2,
    RecorderWaitSetup = 3,
    RecorderSet = 4,
    RecorderWaitRecord = 5,
    RecorderRecording = 6,
    RecorderWaitPause = 7,
    RecorderWaitTeardown = 8
};
Q_DECLARE_METATYPE(ERTSPRecorderStatus)

// The stream a recorder is asked to record.
struct RecorderMediaFormat
{
    quint8 payloadType = 8;
    QString encodingName = QStringLiteral("PCMA");
    int mediaKind = 0; // 0 audio, anything else video
    quint32 clockRate = 8000;
};

// One RTP stream registered with an ED-137 voice recorder: ANNOUNCE, SETUP, RECORD, then the
// stream's packets either interleaved on the RTSP connection or by UDP to the port the
// recorder named. Main thread only.
class CRTSP_Client_Record_Session : public CRTSP_Client_Session
{
    Q_OBJECT
public:
    static const int RetryFirstMs = 3000;
    static const int RetryMaxMs = 60000;
    // A state request unanswered this long restarts the session; so does a keep-alive still
    // unanswered when the next one is due.
    static const int AnswerTimeoutMs = 5000;

    CRTSP_Client_Record_Session(QObject* parent, const QHostAddress& recorder, quint16 port, quint8 framing,
                                int channel, bool rtcpChannel, const QHostAddress& localAddress, quint16 localRtpPort,
                                const QString& path, const RecorderMediaFormat& format);
    ~CRTSP_Client_Record_Session() override;

    void Connect() override;

    // Only while recording on an interleaved transport; RTCP only with its own channel.
    bool SendMediaPacket(bool rtcp, const QByteArray& packet);

    ERTSPRecorderStatus Status() const { return m_status; }
    bool IsInterleaved() const { return m_interleaved; }
    const QHostAddress& DestinationAddress() const { return m_destination; }
    quint16 ServerRtpPort() const { return m_serverRtpPort; }
    int InterleavedChannel() const { return m_channel; }
    bool HasRtcpChannel() const { return m_rtcpChannel; }
    const QString& Uri() const { return m_uri; }
    const QString& Sdp() const { return m_sdp; }
    int RetryDelay() const { return m_retryDelay; }
    // Tests shorten the wait for an answer.
    void SetAnswerTimeout(int ms) { m_answerTimeoutMs = ms; }

    QString BuildTransport() const;
    bool SelectTransport(const QString& spec);

    static bool FindNamedParameter(const QStringList& list, const QString& name, QString& value);
    static QString StatusName(int status);

signals:
    void StatusChanged(ERTSPRecorderStatus old_st, ERTSPRecorderStatus new_st);

public slots:
    void OnServerDisconnected(bool pt) override;
    void OnServerConnected() override;
    void OnMsgReceived(const RTSP_PARSER::CRTSPMsg& msg) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetStatus(ERTSPRecorderStatus status);
    void AnswerTimedOut();
    void Restart(const QString& why);
    QString BuildSdp() const;
    bool SendRequest(RTSP_PARSER::CRTSPMsg& request);
    bool SendAnnounce();
    bool SendSetup();
    bool SendRecord();
    void AnswerRequest(const RTSP_PARSER::CRTSPMsg& msg);
    void HandleResponse(const RTSP_PARSER::CRTSPMsg& msg);
    void ScheduleRetry(const QString& what);
    void Retry();
    QString Name() const;

    ERTSPRecorderStatus m_status = RecorderNone;
    quint8 m_framing;
    int m_channel;
    QHostAddress m_localAddress;
    quint16 m_localRtpPort;
    QString m_sdp;
    bool m_rtcpChannel;
    quint32 m_stateCSeq = 0;
    QHostAddress m_destination;
    quint16 m_serverRtpPort = 0;
    RecorderMediaFormat m_format;
    RTSP_PARSER::CRTSPMsg m_lastStateRequest;
    // A refused or unsent step is tried again while the link stays up, ever more slowly.
    QTimer m_retryTimer;
    int m_retryDelay = RetryFirstMs;
    // The recorder must answer: a lost answer or a stream that no longer reads would leave the
    // session waiting for ever.
    QTimer m_answerTimer;
    int m_answerTimeoutMs = AnswerTimeoutMs;
    bool m_keepAliveOutstanding = false;
};
