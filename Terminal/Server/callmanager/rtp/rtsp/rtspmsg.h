#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace RTSP_PARSER {

// One unit of the RTSP connection to a recorder: a request, a response, or an interleaved
// frame carrying one RTP or RTCP packet.
class CRTSPMsg : public QObject
{
public:
    enum Kind { Empty = 0, Request = 1, Response = 2, Invalid = 3, DollarFrame = 4, HashFrame = 5 };
    enum Method { OPTIONS, DESCRIBE, ANNOUNCE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER, SET_PARAMETER,
                  REDIRECT, RECORD, UnknownMethod };
    // Larger bodies are refused: no more than the receive buffer ever holds.
    static const int MaxBodyLength = 32768;

    explicit CRTSPMsg(QObject* parent = nullptr);
    CRTSPMsg(int selector, quint8 frameByte, quint16 channel, int length, QObject* parent = nullptr);
    explicit CRTSPMsg(const QByteArray& headerBlock, QObject* parent = nullptr);

    CRTSPMsg& operator=(const CRTSPMsg& other);

    void Reset();
    void InitRequest(int method, const QString& uri, const QString& version);
    void InitResponse(quint16 code, const QString& reason, const QString& version);
    void SetHeader(const QString& name, const QString& value);
    bool GetHeader(const QString& name, QString& value) const;
    void SetBody(const QString& contentType, const QByteArray& data);
    void SetPayload(const QByteArray& data);
    void Serialize();
    void ApplyDefaultHeaders();

    const QByteArray& Body() const { return m_body; }
    const QByteArray& WireBytes() const { return m_wire; }
    const QStringList& HeaderLines() const { return m_headers; }
    int MsgKind() const { return m_kind; }
    int MsgMethod() const { return m_method; }
    QString MethodName() const { return m_method >= 0 && m_method < m_methods.size() ? m_methods[m_method] : QString(); }
    const QString& Uri() const { return m_uri; }
    const QString& RequestVersion() const { return m_requestVersion; }
    int StatusCode() const { return m_statusCode; }
    const QString& Reason() const { return m_reason; }
    const QString& ResponseVersion() const { return m_responseVersion; }
    quint8 FrameByte() const { return m_frameByte; }
    quint16 Channel() const { return m_channel; }
    int PendingLength() const { return m_pending; }

private:
    void FillMethods();
    void Parse(const QByteArray& block);
    // report: write why the line is no start line (only the first of a block's lines is told).
    bool ParseStartLine(const QString& line, bool report = true);
    int FindHeader(const QString& name) const;

    QByteArray m_body;
    QByteArray m_wire;
    QStringList m_headers;
    int m_kind = Empty;
    int m_method = UnknownMethod;
    QString m_uri;
    QString m_requestVersion;
    int m_statusCode = 0;
    QString m_reason;
    QString m_responseVersion;
    quint8 m_frameByte = 0;
    quint16 m_channel = 0;
    QStringList m_methods;
    int m_pending = 0;
};

} // namespace RTSP_PARSER
