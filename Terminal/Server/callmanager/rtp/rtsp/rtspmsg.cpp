/*
 * Holds one RTSP message or interleaved frame and converts it between fields and wire bytes.
 * Reading takes two steps: a constructor takes the header and sets m_pending to the body length,
 * then the reader supplies the body through SetPayload. Writing starts with InitRequest or
 * InitResponse, goes on with SetHeader and SetBody, and ends with Serialize, which fills m_wire.
 * Headers are kept as whole "Name: value" lines in their order, and m_kind tells which of the
 * other fields are meaningful.
 */
#include "rtspmsg.h"

#include <limits>

#include "version/buildversion.h"

#include <QDebug>
#include <QScopeGuard>

namespace RTSP_PARSER {

CRTSPMsg::CRTSPMsg(QObject* parent) : QObject(parent)
{
    FillMethods();
    Reset();
}

CRTSPMsg::CRTSPMsg(int selector, quint8 frameByte, quint16 channel, int length, QObject* parent) : QObject(parent)
{
    FillMethods();
    Reset();
    m_kind = selector == 2 ? HashFrame : DollarFrame;
    m_frameByte = frameByte;
    m_channel = channel;
    m_pending = length;
}

CRTSPMsg::CRTSPMsg(const QByteArray& headerBlock, QObject* parent) : QObject(parent)
{
    // The method table must be filled before Parse, which looks the request's method up in it.
    FillMethods();
    Reset();
    Parse(headerBlock);
}

// Leaves out m_wire, so a copy must be serialised before its bytes are used, and the method table,
// which each constructor fills alike. The QObject side, such as parent and connections, stays the
// target's own.
CRTSPMsg& CRTSPMsg::operator=(const CRTSPMsg& other)
{
    if (this == &other)
        return *this;
    m_kind = other.m_kind;
    m_method = other.m_method;
    m_uri = other.m_uri;
    m_requestVersion = other.m_requestVersion;
    m_responseVersion = other.m_responseVersion;
    m_statusCode = other.m_statusCode;
    m_reason = other.m_reason;
    m_frameByte = other.m_frameByte;
    m_channel = other.m_channel;
    m_headers = other.m_headers;
    m_body = other.m_body;
    m_pending = other.m_pending;
    return *this;
}

void CRTSPMsg::FillMethods()
{
    // The position is the method's number: ParseStartLine stores the index in m_method, so SETUP
    // is 3. The order must stay in step with the constants passed to InitRequest.
    m_methods = QStringList{QStringLiteral("OPTIONS"), QStringLiteral("DESCRIBE"), QStringLiteral("ANNOUNCE"),
                            QStringLiteral("SETUP"), QStringLiteral("PLAY"), QStringLiteral("PAUSE"),
                            QStringLiteral("TEARDOWN"), QStringLiteral("GET_PARAMETER"),
                            QStringLiteral("SET_PARAMETER"), QStringLiteral("REDIRECT"), QStringLiteral("RECORD")};
}

// The start-line and frame fields keep their old values; with the kind Empty they do not count.
void CRTSPMsg::Reset()
{
    m_kind = Empty;
    m_body.clear();
    m_headers.clear();
    m_pending = 0;
}

void CRTSPMsg::InitRequest(int method, const QString& uri, const QString& version)
{
    Reset();
    m_kind = Request;
    m_method = method;
    m_uri = uri;
    m_requestVersion = version;
    ApplyDefaultHeaders();
}

void CRTSPMsg::InitResponse(quint16 code, const QString& reason, const QString& version)
{
    Reset();
    m_kind = Response;
    m_statusCode = code;
    m_reason = reason;
    m_responseVersion = version;
    ApplyDefaultHeaders();
}

void CRTSPMsg::ApplyDefaultHeaders()
{
    SetHeader(QStringLiteral("WG67-Version"), QStringLiteral("recorder.01"));
    // Present from the start, so a message without a body states its length too; SetBody replaces
    // the value in place.
    SetHeader(QStringLiteral("Content-Length"), QStringLiteral("0"));
    SetHeader(QStringLiteral("User-Agent"), QStringLiteral("%1 (produced by %2) [%3]")
                                                .arg(QStringLiteral("ZEDI Terminal server"), QStringLiteral("NORG"),
                                                     GetSystemVersion()));
}

int CRTSPMsg::FindHeader(const QString& name) const
{
    // The colon is part of the prefix, so that "Content" does not match "Content-Type". When a
    // header occurs twice, the first one is found.
    const QString prefix = name + QLatin1Char(':');
    for (int i = 0; i < m_headers.size(); ++i) {
        if (m_headers[i].startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Replaces an existing header where it stands or appends a new one. An empty value removes the
// header, so one with no value is never stored here.
void CRTSPMsg::SetHeader(const QString& name, const QString& value)
{
    const int at = FindHeader(name);
    const QString line = name + QStringLiteral(": ") + value;
    if (at >= 0) {
        if (value.isEmpty())
            m_headers.removeAt(at);
        else
            m_headers[at] = line;
    } else if (!value.isEmpty()) {
        m_headers.append(line);
    }
}

bool CRTSPMsg::GetHeader(const QString& name, QString& value) const
{
    // Frames have no headers. On every false return the caller's value is left untouched.
    if (m_kind != Request && m_kind != Response)
        return false;
    const int at = FindHeader(name);
    if (at < 0)
        return false;
    // The extra 1 skips the colon, and trimming drops the space: "CSeq: 12" gives "12".
    value = m_headers[at].mid(name.size() + 1).trimmed();
    return true;
}

// For messages built here: the body and its two headers change together, so Content-Length matches
// the data. If either the type or the data is empty, the message ends up without a body.
void CRTSPMsg::SetBody(const QString& contentType, const QByteArray& data)
{
    if (!contentType.isEmpty() && !data.isEmpty()) {
        m_body = data;
        SetHeader(QStringLiteral("Content-Type"), contentType);
        SetHeader(QStringLiteral("Content-Length"), QString::number(data.size()));
    } else {
        SetHeader(QStringLiteral("Content-Type"), QString());
        SetHeader(QStringLiteral("Content-Length"), QStringLiteral("0"));
        m_body.clear();
    }
    m_pending = 0;
}

// For received units: the headers came from the peer and stay as they are. A pending length of 0
// marks the unit as complete.
void CRTSPMsg::SetPayload(const QByteArray& data)
{
    m_body = data;
    m_pending = 0;
}

void CRTSPMsg::Serialize()
{
    m_wire.clear();
    switch (m_kind) {
    case Request:
    case Response: {
        QString text = m_kind == Request
                           ? MethodName() + QLatin1Char(' ') + m_uri + QLatin1Char(' ') + m_requestVersion
                           : m_responseVersion + QLatin1Char(' ') + QString::number(m_statusCode) + QLatin1Char(' ') + m_reason;
        for (const QString& line : m_headers)
            text += QStringLiteral("\r\n") + line;
        text += QStringLiteral("\r\n\r\n");
        m_wire = text.toUtf8();
        // Appended as raw bytes after the text is encoded, so binary data does not go through the
        // UTF-8 conversion.
        m_wire += m_body;
        break;
    }
    case DollarFrame:
        m_wire.append(char(0x24));
        m_wire.append(char(m_channel & 0xFF));
        // High byte first: 300 bytes are written as 01 2C. Two bytes hold at most 65535, so a
        // frame's body must not be longer.
        m_wire.append(char((m_body.size() >> 8) & 0xFF));
        m_wire.append(char(m_body.size() & 0xFF));
        m_wire += m_body;
        break;
    case HashFrame:
        m_wire.append(char(0x23));
        m_wire.append(char(m_frameByte));
        // The channel takes two bytes here against one in the dollar frame; the layout must match
        // what CRTSP_TCP_Producer::Cut reads.
        m_wire.append(char(m_channel >> 8));
        m_wire.append(char(m_channel & 0xFF));
        m_wire.append(char((m_body.size() >> 8) & 0xFF));
        m_wire.append(char(m_body.size() & 0xFF));
        m_wire += m_body;
        break;
    // Empty and Invalid messages have no wire form, so m_wire stays empty.
    default:
        break;
    }
}

bool CRTSPMsg::ParseStartLine(const QString& line, bool report)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() < 2) {
        if (report)
            qInfo().noquote() << QStringLiteral("Invalid RTSP replay (req=%1,parse=%2)").arg(line, parts.join(QLatin1Char('|')));
        return false;
    }
    // A response starts with the version, a request with the method: "RTSP/1.0 200 OK" goes to the
    // lower part, "OPTIONS * RTSP/1.0" is handled here.
    if (!parts[0].contains(QLatin1String("RTSP/"))) {
        // Set before the line is fully checked; when false is returned, Parse puts the kind back
        // to Invalid.
        m_kind = Request;
        // The comparison is case-sensitive, so "play" counts as unknown.
        const int method = m_methods.indexOf(parts[0]);
        m_method = method < 0 ? UnknownMethod : method;
        if (parts.size() < 3 || method < 0) {
            if (report)
                qInfo().noquote() << QStringLiteral("Invalid RTSP request/replay (req=%1,parse=%2)")
                                     .arg(line, parts.join(QLatin1Char('|')));
            return false;
        }
        m_method = method;
        m_uri = parts[1];
        m_requestVersion = parts[2];
        return true;
    }
    m_kind = Response;
    m_responseVersion = parts[0];
    bool ok = false;
    m_statusCode = int(parts[1].toUInt(&ok, 10));
    // The reason may contain spaces: "RTSP/1.0 404 Not Found" is split into four parts, and the
    // last two are joined again.
    m_reason = parts.mid(2).join(QLatin1Char(' '));
    return ok;
}

void CRTSPMsg::Parse(const QByteArray& block)
{
    m_kind = Invalid;
    const int nul = block.indexOf('\0');
    // A start line with one header and the closing blank line splits into four strings, the last
    // two empty. Text from the first NUL byte on is not read.
    QStringList lines = QString::fromLatin1(nul >= 0 ? block.left(nul) : block).split(QStringLiteral("\r\n"));
    // A block of many lines that are no start line is told in two lines, not two per line.
    int passedOver = 0;
    const auto reportPassedOver = qScopeGuard([&passedOver] {
        if (passedOver > 1)
            qInfo().noquote() << QStringLiteral("RTSP error (%1 more lines that are no start line passed over)")
                                     .arg(passedOver - 1);
    });
    // Tries line after line as the start line until one fits. The last string is only the empty
    // rest after the final CR LF, so the search ends when it alone is left.
    while (lines.size() > 1) {
        if (!lines.last().isEmpty()) {
            m_kind = Invalid;
            return;
        }
        if (!ParseStartLine(lines.first(), passedOver == 0)) {
            if (passedOver++ == 0)
                qInfo().noquote()
                    << QStringLiteral("RTSP error (Invalid request line=<%1>) - try find next").arg(lines.first());
            m_kind = Invalid;
            lines.removeFirst();
            continue;
        }
        lines.removeFirst();
        lines.removeLast();
        // Empty lines inside the block (a stray CR LF between two headers) hold no header and are
        // left out: the list holds the message's headers only, as the messages built here do.
        lines.removeAll(QString());
        // GetHeader below needs both the list and the kind that ParseStartLine has set.
        m_headers = lines;
        QString length;
        if (GetHeader(QStringLiteral("Content-Length"), length)) {
            bool ok = false;
            const uint value = length.toUInt(&ok, 10);
            // A value that is no unsigned number, such as "-5", leaves m_pending at 0. One that is
            // merely too large is still recorded, capped to what an int holds: 3000000000 becomes
            // 2147483647.
            if (!ok || value > uint(MaxBodyLength)) {
                qInfo().noquote() << QStringLiteral("RTSP error (Invalid attribute <Content-Length>=<%1>)").arg(length);
                m_kind = Invalid;
                // The reader passes over a body it refuses, so that the next message is found.
                if (ok)
                    m_pending = int(qMin(value, uint(std::numeric_limits<int>::max())));
            } else {
                // Without a Content-Length header m_pending keeps the 0 from Reset, and the
                // message counts as having no body.
                m_pending = int(value);
            }
        }
        return;
    }
    m_kind = Invalid;
}

} // namespace RTSP_PARSER
