#pragma once

// A SIP peer scripted over a plain UDP socket on 127.0.0.1, for tests of the SIP engine: it
// keeps every message it receives, answers requests by hand and sends its own requests.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QNetworkDatagram>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

struct SipMessage
{
    QString startLine;
    QList<QPair<QString, QString>> headers; // full names, in order
    QByteArray body;
    QHostAddress from;
    quint16 fromPort = 0;

    bool IsRequest() const { return !startLine.startsWith(QLatin1String("SIP/2.0")); }
    QString Method() const { return IsRequest() ? startLine.section(' ', 0, 0) : QString(); }
    QString RequestUri() const { return startLine.section(' ', 1, 1); }
    int Status() const { return IsRequest() ? 0 : startLine.section(' ', 1, 1).toInt(); }
    QString CSeqMethod() const { return Header("CSeq").section(' ', 1, 1); }

    QStringList Headers(const QString& name) const
    {
        QStringList values;
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                values << h.second;
        }
        return values;
    }
    QString Header(const QString& name) const { return Headers(name).value(0); }
    bool Has(const QString& name) const { return !Headers(name).isEmpty(); }

    static QString FullName(const QString& name)
    {
        static const QMap<QString, QString> compact{{"v", "Via"}, {"f", "From"}, {"t", "To"}, {"i", "Call-ID"},
                                                    {"m", "Contact"}, {"l", "Content-Length"},
                                                    {"c", "Content-Type"}, {"k", "Supported"},
                                                    {"u", "Allow-Events"}, {"o", "Event"}};
        return compact.value(name.toLower(), name);
    }

    static SipMessage Parse(const QByteArray& data)
    {
        SipMessage m;
        const int split = data.indexOf("\r\n\r\n");
        const QString head = QString::fromUtf8(split >= 0 ? data.left(split) : data);
        m.body = split >= 0 ? data.mid(split + 4) : QByteArray();
        const QStringList lines = head.split(QStringLiteral("\r\n"));
        m.startLine = lines.value(0);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            m.headers.append({FullName(lines.at(i).left(colon).trimmed()), lines.at(i).mid(colon + 1).trimmed()});
        }
        return m;
    }
};

class SipPeer : public QObject
{
public:
    // On 127.0.0.1, or on an address of a test network (a caller of another host).
    explicit SipPeer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        m_socket.bind(address, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                SipMessage m = SipMessage::Parse(d.data());
                m.from = d.senderAddress();
                m.fromPort = quint16(d.senderPort());
                received.append(m);
                if (m.IsRequest() && autoAnswer.contains(m.Method()))
                    Respond(m, 200, QStringLiteral("OK"));
            }
        });
    }

    quint16 Port() const { return m_socket.localPort(); }

    QList<SipMessage> Requests(const QString& method) const
    {
        QList<SipMessage> found;
        for (const SipMessage& m : received) {
            if (m.IsRequest() && m.Method() == method)
                found << m;
        }
        return found;
    }
    QList<SipMessage> Responses() const
    {
        QList<SipMessage> found;
        for (const SipMessage& m : received) {
            if (!m.IsRequest())
                found << m;
        }
        return found;
    }

    // Whether a response with `status` to the call `callId` has come.
    bool HasResponse(const QString& callId, int status) const
    {
        for (const SipMessage& m : Responses())
            if (m.Header("Call-ID") == callId && m.Status() == status)
                return true;
        return false;
    }

    void Respond(const SipMessage& request, int code, const QString& reason, const QStringList& extra = {},
                 const QByteArray& body = QByteArray())
    {
        QString text = QStringLiteral("SIP/2.0 %1 %2\r\n").arg(code).arg(reason);
        for (const QString& via : request.Headers("Via"))
            text += QStringLiteral("Via: %1\r\n").arg(via);
        text += QStringLiteral("From: %1\r\n").arg(request.Header("From"));
        QString to = request.Header("To");
        if (!to.contains(QLatin1String(";tag=")))
            to += QStringLiteral(";tag=peer%1").arg(++m_tags);
        text += QStringLiteral("To: %1\r\n").arg(to);
        text += QStringLiteral("Call-ID: %1\r\nCSeq: %2\r\n").arg(request.Header("Call-ID"), request.Header("CSeq"));
        for (const QString& h : extra)
            text += h + QStringLiteral("\r\n");
        text += QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.size());
        m_socket.writeDatagram(text.toUtf8() + body, request.from, request.fromPort);
    }

    void Send(const QByteArray& data, quint16 port) { m_socket.writeDatagram(data, QHostAddress::LocalHost, port); }
    void SendTo(const QByteArray& data, const QHostAddress& to, quint16 port) { m_socket.writeDatagram(data, to, port); }
    QHostAddress Address() const { return m_socket.localAddress(); }

    // A request outside any dialog from this socket to host:port, with an audio offer for INVITE.
    QByteArray OutOfDialog(const QString& method, const QHostAddress& to, quint16 port, const QString& callId,
                           int cseq = 1, const QStringList& extra = {}, const QByteArray& body = QByteArray()) const
    {
        const QString self = QStringLiteral("%1:%2").arg(Address().toString()).arg(Port());
        QString text = QStringLiteral("%1 sip:200@%2:%3 SIP/2.0\r\n"
                                      "Via: SIP/2.0/UDP %4;branch=z9hG4bK-%5-%6\r\n"
                                      "Max-Forwards: 70\r\n"
                                      "From: <sip:100@%4>;tag=f-%5\r\n"
                                      "To: <sip:200@%2:%3>\r\n"
                                      "Call-ID: %5\r\nCSeq: %6 %1\r\n"
                                      "Contact: <sip:100@%4>\r\n")
                           .arg(method, to.toString())
                           .arg(port)
                           .arg(self, callId)
                           .arg(cseq);
        for (const QString& h : extra)
            text += h + QStringLiteral("\r\n");
        if (!body.isEmpty())
            text += QStringLiteral("Content-Type: application/sdp\r\n");
        text += QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.size());
        return text.toUtf8() + body;
    }
    // A request in the dialog that `answer` (a final answer to the call) opened: the plain
    // request with the answer's To, and so its tag.
    QByteArray InDialog(const QString& method, const QHostAddress& to, quint16 port, const QString& callId, int cseq,
                        const SipMessage& answer) const
    {
        QByteArray request = OutOfDialog(method, to, port, callId, cseq);
        const QByteArray plainTo = QStringLiteral("To: <sip:200@%1:%2>\r\n").arg(to.toString()).arg(port).toUtf8();
        request.replace(plainTo, "To: " + answer.Header("To").toUtf8() + "\r\n");
        return request;
    }
    // An offer of A-law audio on this socket's address.
    QByteArray AudioOffer(quint16 rtpPort) const
    {
        const QString a = Address().toString();
        return QStringLiteral("v=0\r\no=- 1 1 IN IP4 %1\r\ns=-\r\nc=IN IP4 %1\r\nt=0 0\r\n"
                              "m=audio %2 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n")
            .arg(a)
            .arg(rtpPort)
            .toUtf8();
    }
    // The final answers this socket got to requests of the Call-ID.
    QList<SipMessage> FinalAnswers(const QString& callId) const
    {
        QList<SipMessage> found;
        for (const SipMessage& m : received) {
            if (!m.IsRequest() && m.Status() >= 200 && m.Header("Call-ID") == callId)
                found << m;
        }
        return found;
    }

    // An OPTIONS from this socket to the port.
    void SendOptions(quint16 port, const QString& callId)
    {
        const QString text = QStringLiteral(
            "OPTIONS sip:127.0.0.1:%1 SIP/2.0\r\n"
            "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-%3\r\n"
            "Max-Forwards: 70\r\n"
            "From: <sip:probe@127.0.0.1:%2>;tag=p1\r\n"
            "To: <sip:127.0.0.1:%1>\r\n"
            "Call-ID: %3\r\n"
            "CSeq: 1 OPTIONS\r\n"
            "Content-Length: 0\r\n\r\n").arg(port).arg(Port()).arg(callId);
        Send(text.toUtf8(), port);
    }

    // The tag the last answer gave a To header without one.
    QString LastTag() const { return QStringLiteral("peer%1").arg(m_tags); }

    QList<SipMessage> received;
    // Requests of these methods are answered 200 as they arrive.
    QStringList autoAnswer;

private:
    QUdpSocket m_socket;
    int m_tags = 0;
};

// Parameters of a digest Authorization header.
inline QMap<QString, QString> DigestParams(const QString& header)
{
    QMap<QString, QString> params;
    static const QRegularExpression re(QStringLiteral("(\\w+)=(\"[^\"]*\"|[^,\\s]+)"));
    auto it = re.globalMatch(header.section(' ', 1));
    while (it.hasNext()) {
        const auto m = it.next();
        QString value = m.captured(2);
        if (value.startsWith('"'))
            value = value.mid(1, value.size() - 2);
        params.insert(m.captured(1).toLower(), value);
    }
    return params;
}

inline QByteArray Md5Hex(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

// The digest response a client with this password must send (no qop).
inline QByteArray ExpectedDigest(const QMap<QString, QString>& p, const QString& method, const QString& password)
{
    const QByteArray ha1 = Md5Hex(p.value("username") + ':' + p.value("realm") + ':' + password);
    const QByteArray ha2 = Md5Hex(method + ':' + p.value("uri"));
    return Md5Hex(QString::fromLatin1(ha1) + ':' + p.value("nonce") + ':' + QString::fromLatin1(ha2));
}
