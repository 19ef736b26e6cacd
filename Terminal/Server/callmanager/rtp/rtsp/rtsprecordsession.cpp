#include "rtsprecordsession.h"

#include "log/onepassargs.h"
#include "transport/qtpktclienttransport.h"

#include <QDebug>
#include <QTimerEvent>

using RTSP_PARSER::CRTSPMsg;

namespace {

const QString Version = QStringLiteral("RTSP/1.0");

// The path goes into the request line: a line break would let the configuration write
// headers of its own, a space would split the line.
QString CleanPath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char(' '))
            out += QStringLiteral("%20");
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out += c;
    }
    return out;
}

// "12-13" gives 12; "-13" and "12" are read whole.
bool ReadFirstNumber(const QString& value, quint16& number)
{
    const int dash = value.indexOf(QLatin1Char('-'));
    const QString text = dash > 0 ? value.left(dash) : value;
    bool ok = false;
    const uint n = text.toUInt(&ok, 10);
    if (!ok || n > 0xFFFF)
        return false;
    number = quint16(n);
    return true;
}

} // namespace

CRTSP_Client_Record_Session::CRTSP_Client_Record_Session(QObject* parent, const QHostAddress& recorder, quint16 port,
                                                         quint8 framing, int channel, bool rtcpChannel,
                                                         const QHostAddress& localAddress, quint16 localRtpPort,
                                                         const QString& path, const RecorderMediaFormat& format)
    : CRTSP_Client_Session(parent, recorder, port), m_framing(framing), m_channel(channel),
      m_localAddress(localAddress), m_localRtpPort(localRtpPort), m_rtcpChannel(rtcpChannel),
      m_destination(recorder), m_format(format)
{
    qRegisterMetaType<ERTSPRecorderStatus>("ERTSPRecorderStatus");
    m_uri = OnePass(QStringLiteral("rtsp://%1:%2/%3"), recorder.toString(), m_serverPort, CleanPath(path));
    m_sdp = BuildSdp();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &CRTSP_Client_Record_Session::Retry);
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &CRTSP_Client_Record_Session::AnswerTimedOut);
}

CRTSP_Client_Record_Session::~CRTSP_Client_Record_Session() = default;

QString CRTSP_Client_Record_Session::StatusName(int status)
{
    static const char* const names[] = {"none", "w-conn", "tear", "w-set", "set", "w-rec", "rec", "w-paus", "w-tear"};
    if (status < 0 || status > 8)
        return QStringLiteral("unknown");
    return QString::fromLatin1(names[status]);
}

QString CRTSP_Client_Record_Session::Name() const
{
    return QStringLiteral("%1:%2<%3>").arg(m_serverAddress.toString()).arg(m_serverPort).arg(m_sessionId);
}

void CRTSP_Client_Record_Session::SetStatus(ERTSPRecorderStatus status)
{
    if (status == m_status)
        return;
    const ERTSPRecorderStatus old = m_status;
    m_status = status;
    emit StatusChanged(old, status);
    qInfo().noquote() << QStringLiteral("ed137 Recorder {%1} status changed [%2 -> %3]")
                             .arg(Name(), StatusName(old), StatusName(status));
}

QString CRTSP_Client_Record_Session::BuildSdp() const
{
    const QString type = m_localAddress.protocol() == QAbstractSocket::IPv4Protocol ? QStringLiteral("IP4")
                                                                                     : QStringLiteral("IP6");
    const QString address = m_localAddress.toString();
    const QString crlf = QStringLiteral("\r\n");
    QString sdp;
    sdp += QStringLiteral("v=%1").arg(0) + crlf;
    sdp += QStringLiteral("o=%1 %2 %3 %4 %5 %6")
               .arg(QStringLiteral("ZOLV-ZEDI-RTSP"), QStringLiteral("1815849"), QStringLiteral("0"),
                    QStringLiteral("IN"), type, address)
        + crlf;
    sdp += QStringLiteral("s=%1").arg(QStringLiteral("ZOLV-ZEDI-RTSP")) + crlf;
    sdp += QStringLiteral("c=%1 %2 %3").arg(QStringLiteral("IN"), type, address) + crlf;
    sdp += QStringLiteral("t=%1 %2").arg(0).arg(0) + crlf;
    sdp += QStringLiteral("m=%1 %2 %3 %4")
               .arg(m_format.mediaKind == 0 ? QStringLiteral("audio") : QStringLiteral("video"))
               .arg(m_localRtpPort)
               .arg(QStringLiteral("RTP/AVP"))
               .arg(m_format.payloadType)
        + crlf;
    sdp += OnePass(QStringLiteral("a=rtpmap:%1 %2/%3"), m_format.payloadType, m_format.encodingName, m_format.clockRate)
        + crlf;
    return sdp;
}

QString CRTSP_Client_Record_Session::BuildTransport() const
{
    QString offer;
    if (m_channel >= 0) {
        const QString channels = m_rtcpChannel ? QStringLiteral("%1-%2").arg(m_channel).arg(m_channel + 1)
                                               : QString::number(m_channel);
        offer = QStringLiteral("RTP/AVP/TCP;interleaved=%1;mode=\"%2\"").arg(channels, QStringLiteral("RECORD"));
    }
    if (m_localRtpPort != 0) {
        if (!offer.isEmpty())
            offer += QLatin1Char(',');
        offer += QStringLiteral("RTP/AVP;%1;mode=\"%2\";client_port=%3-%4")
                     .arg(QStringLiteral("unicast"), QStringLiteral("RECORD"))
                     .arg(m_localRtpPort)
                     .arg(int(m_localRtpPort) + 1);
    }
    return offer;
}

bool CRTSP_Client_Record_Session::FindNamedParameter(const QStringList& list, const QString& name, QString& value)
{
    for (const QString& item : list) {
        if (item.startsWith(name)) {
            value = item.mid(name.size() + 1);
            return true;
        }
    }
    return false;
}

bool CRTSP_Client_Record_Session::SelectTransport(const QString& spec)
{
    qInfo().noquote() << QStringLiteral("setTransportSelected [tr_spec=%1]").arg(spec);
    if (spec.contains(QLatin1Char(',')))
        return false;
    QStringList parts = spec.split(QLatin1Char(';'));
    if (parts.isEmpty())
        return false;
    const QStringList protocol = parts.first().split(QLatin1Char('/'));
    if (protocol.size() < 2 || protocol[0] != QLatin1String("RTP") || protocol[1] != QLatin1String("AVP"))
        return false;
    const bool tcp = protocol.size() > 2 && protocol[2] == QLatin1String("TCP");
    qInfo().noquote() << QStringLiteral("RTSP Transport selected [tr_spec=%1,params=<%2>]")
                             .arg(tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), parts.join(QLatin1Char('|')));
    parts.removeFirst();

    QString value;
    if (tcp) {
        if (!FindNamedParameter(parts, QStringLiteral("interleaved"), value))
            return false;
        m_interleaved = true;
        const int dash = value.indexOf(QLatin1Char('-'));
        m_rtcpChannel = dash > 0;
        quint16 channel = 0;
        if (ReadFirstNumber(value, channel) && channel != m_channel)
            m_channel = channel;
        return true;
    }

    const QString portName = FindNamedParameter(parts, QStringLiteral("unicast"), value) ? QStringLiteral("server_port")
                                                                                         : QStringLiteral("port");
    if (FindNamedParameter(parts, QStringLiteral("destination"), value)) {
        // Media goes to the recorder itself only: an answer must not send it to a third host.
        qInfo().noquote() << QStringLiteral("ed137 Recorder {%1} names destination %2 - ignored").arg(Name(), value);
    }
    if (!FindNamedParameter(parts, portName, value))
        return false;
    quint16 port = 0;
    if (!ReadFirstNumber(value, port) || port == 0)
        return false;
    m_serverRtpPort = port;
    // An earlier interleaved transport of this connection no longer holds.
    m_interleaved = false;
    return true;
}

bool CRTSP_Client_Record_Session::SendRequest(CRTSPMsg& request)
{
    m_retryTimer.stop();
    m_lastStateRequest = request;
    QString cseq;
    request.GetHeader(QStringLiteral("CSeq"), cseq);
    m_stateCSeq = cseq.toUInt();
    // Also when the write failed: no answer will come then either.
    m_answerTimer.start(m_answerTimeoutMs);
    return SendMsg(&request);
}

bool CRTSP_Client_Record_Session::SendAnnounce()
{
    if (m_status != RecorderTear)
        return false;
    CRTSPMsg msg;
    msg.InitRequest(CRTSPMsg::ANNOUNCE, m_uri, Version);
    msg.SetBody(QStringLiteral("application/sdp"), m_sdp.toLatin1());
    msg.SetHeader(QStringLiteral("CSeq"), QString::number(TakeCSeq()));
    return SendRequest(msg);
}

bool CRTSP_Client_Record_Session::SendSetup()
{
    if (m_status != RecorderTear)
        return false;
    CRTSPMsg msg;
    msg.InitRequest(CRTSPMsg::SETUP, m_uri, Version);
    msg.SetHeader(QStringLiteral("CSeq"), QString::number(TakeCSeq()));
    msg.SetHeader(QStringLiteral("Transport"), BuildTransport());
    if (!SendRequest(msg))
        return false;
    SetStatus(RecorderWaitSetup);
    return true;
}

bool CRTSP_Client_Record_Session::SendRecord()
{
    if (m_status != RecorderSet)
        return false;
    CRTSPMsg msg;
    msg.InitRequest(CRTSPMsg::RECORD, m_uri, Version);
    msg.SetHeader(QStringLiteral("Session"), m_sessionId);
    msg.SetHeader(QStringLiteral("CSeq"), QString::number(TakeCSeq()));
    if (!SendRequest(msg))
        return false;
    SetStatus(RecorderWaitRecord);
    return true;
}

bool CRTSP_Client_Record_Session::SendMediaPacket(bool rtcp, const QByteArray& packet)
{
    if (m_status != RecorderRecording || !m_interleaved)
        return false;
    if (rtcp && !m_rtcpChannel)
        return false;
    const int channel = rtcp ? m_channel + 1 : m_channel;
    CRTSPMsg frame(m_framing == 2 ? 2 : 0, 0, quint16(channel & 0xFFFF), packet.size());
    frame.SetPayload(packet);
    return SendMsg(&frame);
}

void CRTSP_Client_Record_Session::Connect()
{
    SetStatus(RecorderWaitConnect);
    CRTSP_Client_Session::Connect();
}

void CRTSP_Client_Record_Session::OnServerConnected()
{
    m_keepAliveOutstanding = false;
    CRTSP_Client_Session::OnServerConnected();
    SetStatus(RecorderTear);
    if (!SendAnnounce())
        ScheduleRetry(QStringLiteral("ANNOUNCE not sent"));
}

void CRTSP_Client_Record_Session::OnServerDisconnected(bool pt)
{
    CRTSP_Client_Session::OnServerDisconnected(pt);
    m_retryTimer.stop();
    m_answerTimer.stop();
    m_keepAliveOutstanding = false;
    SetStatus(RecorderWaitConnect);
}

void CRTSP_Client_Record_Session::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_keepAliveTimer || !m_connected) {
        CRTSP_Client_Session::timerEvent(event);
        return;
    }
    if (m_keepAliveOutstanding) {
        Restart(QStringLiteral("keep-alive (CSeq %1) not answered within %2 ms").arg(m_keepAliveCSeq).arg(KeepAliveMs));
        return;
    }
    const quint32 before = m_keepAliveCSeq;
    CRTSP_Client_Session::timerEvent(event);
    m_keepAliveOutstanding = m_keepAliveCSeq != before;
}

void CRTSP_Client_Record_Session::AnswerTimedOut()
{
    if (!m_connected)
        return;
    Restart(OnePass(QStringLiteral("%1 (CSeq %2) not answered within %3 ms"), m_lastStateRequest.MethodName(),
                    m_stateCSeq, m_answerTimeoutMs));
}

void CRTSP_Client_Record_Session::Restart(const QString& why)
{
    qCritical().noquote() << QStringLiteral("ed137 Recorder {%1} %2 - session restarted").arg(Name(), why);
    // The recorder's session is unknown now; the new connection sets up another.
    m_sessionId.clear();
    const bool blocked = m_transport->blockSignals(true);
    m_transport->Close(true);
    m_transport->blockSignals(blocked);
    m_producer->Clear();
    OnServerDisconnected(false);
}

void CRTSP_Client_Record_Session::OnMsgReceived(const CRTSPMsg& msg)
{
    if (msg.MsgKind() == CRTSPMsg::Request)
        AnswerRequest(msg);
    else if (msg.MsgKind() == CRTSPMsg::Response)
        HandleResponse(msg);
}

void CRTSP_Client_Record_Session::AnswerRequest(const CRTSPMsg& msg)
{
    CRTSPMsg answer;
    QString cseq;
    if (msg.MsgMethod() != CRTSPMsg::OPTIONS) {
        answer.InitResponse(405, QStringLiteral("Not Allowed"), Version);
    } else if (msg.GetHeader(QStringLiteral("CSeq"), cseq)) {
        answer.InitResponse(200, QStringLiteral("OK"), Version);
        answer.SetHeader(QStringLiteral("CSeq"), cseq);
        answer.SetHeader(QStringLiteral("Public"), QStringLiteral("OPTION"));
    } else {
        answer.InitResponse(400, QStringLiteral("Bad Request"), Version);
    }
    SendMsg(&answer);
}

void CRTSP_Client_Record_Session::HandleResponse(const CRTSPMsg& msg)
{
    QString text;
    if (!msg.GetHeader(QStringLiteral("CSeq"), text))
        return;
    bool ok = false;
    const quint32 cseq = text.toUInt(&ok, 10);
    if (!ok)
        return;
    const int code = msg.StatusCode();
    if (cseq == m_keepAliveCSeq)
        m_keepAliveOutstanding = false;

    if (cseq == m_stateCSeq) {
        m_answerTimer.stop();
        switch (m_status) {
        case RecorderTear:
            if (code != 200)
                ScheduleRetry(QStringLiteral("ANNOUNCE refused (%1)").arg(code));
            else if (!SendSetup())
                ScheduleRetry(QStringLiteral("SETUP not sent"));
            break;
        case RecorderWaitSetup: {
            if (code != 200) {
                SetStatus(RecorderTear);
                ScheduleRetry(QStringLiteral("SETUP refused (%1)").arg(code));
                break;
            }
            QString session;
            const bool hasSession = msg.GetHeader(QStringLiteral("Session"), session);
            if (hasSession)
                m_sessionId = session.section(QLatin1Char(';'), 0, 0).trimmed(); // ";timeout=" is no part of the id
            QString transport;
            if (hasSession && !m_sessionId.isEmpty() && msg.GetHeader(QStringLiteral("Transport"), transport)
                && SelectTransport(transport)) {
                SetStatus(RecorderSet);
                if (!SendRecord())
                    ScheduleRetry(QStringLiteral("RECORD not sent"));
            } else {
                SetStatus(RecorderTear);
                ScheduleRetry(QStringLiteral("SETUP answer without session or usable transport"));
            }
            break;
        }
        case RecorderWaitRecord:
            if (code == 200) {
                m_retryDelay = RetryFirstMs;
                SetStatus(RecorderRecording);
            } else {
                SetStatus(RecorderSet);
                ScheduleRetry(QStringLiteral("RECORD refused (%1)").arg(code));
            }
            break;
        default:
            break;
        }
        return;
    }
    if (cseq == m_keepAliveCSeq && code == 454) {
        m_sessionId.clear();
        SetStatus(RecorderTear);
        if (!SendAnnounce())
            ScheduleRetry(QStringLiteral("ANNOUNCE not sent"));
    }
}

void CRTSP_Client_Record_Session::ScheduleRetry(const QString& what)
{
    if (!m_connected)
        return; // the new connection starts the exchange again
    qCritical().noquote() << OnePass(QStringLiteral("ed137 Recorder {%1} %2 - tried again in %3 ms"), Name(), what,
                                     m_retryDelay);
    m_retryTimer.start(m_retryDelay);
    m_retryDelay = qMin(m_retryDelay * 2, int(RetryMaxMs));
}

void CRTSP_Client_Record_Session::Retry()
{
    if (!m_connected)
        return;
    if (m_status == RecorderTear) {
        if (!SendAnnounce())
            ScheduleRetry(QStringLiteral("ANNOUNCE not sent"));
    } else if (m_status == RecorderSet) {
        if (!SendRecord())
            ScheduleRetry(QStringLiteral("RECORD not sent"));
    }
}
