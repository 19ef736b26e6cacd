// Operations of the SIP wrapper shared by the call paths, registrations and subscriptions.
#include "pjsipwrapper.h"

#include "pjsipsession.h"
#include "protocols/p1/p1operatorcommands.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/url.h>

#include <cstring>

namespace {

const char* const WrapperSender = "CPJSIPWrapper";
// A base64 body must still fit one UDP datagram with the request's headers.
constexpr int MaxDataInfoBase64 = 60000;

QString DropThrough(QString text, const QString& marker)
{
    const int at = text.indexOf(marker);
    return at >= 0 ? text.mid(at + marker.size()) : text;
}

} // namespace

int CPJSIPWrapper::InvStateFromCallState(int callState)
{
    switch (callState) {
    case nua_callstate_init: return InvNull;
    case nua_callstate_calling: return InvCalling;
    case nua_callstate_proceeding: return InvEarly;
    case nua_callstate_completing: return InvConnecting;
    case nua_callstate_received: return InvIncoming;
    case nua_callstate_early: return InvEarly;
    case nua_callstate_completed: return InvConnecting;
    case nua_callstate_ready: return InvConfirmed;
    // A BYE on its way: the dialog still stands until it is answered.
    case nua_callstate_terminating: return InvConfirmed;
    case nua_callstate_terminated: return InvDisconnected;
    default: return -1;
    }
}

int CPJSIPWrapper::sessionStateFromInvState(int invState, bool incoming)
{
    switch (invState) {
    case InvNull:
    case InvDisconnected: return CPJSIPSession::Down;
    case InvCalling: return CPJSIPSession::Outgoing;
    case InvIncoming: return CPJSIPSession::Incoming;
    case InvEarly: return incoming ? CPJSIPSession::IncomingFree : CPJSIPSession::OutgoingFree;
    case InvConnecting:
    case InvConfirmed: return CPJSIPSession::Up;
    default: return CPJSIPSession::Error;
    }
}

int CPJSIPWrapper::sipCodeForQ850(int cause)
{
    switch (cause) {
    case 1: case 2: case 3: case 26: return 404;
    case 16: case 17: return 486;
    case 18: return 408;
    case 19: case 20: case 31: return 480;
    case 21: case 55: case 57: case 87: return 403;
    case 22: return 301;
    case 23: return 410;
    case 27: return 502;
    case 28: return 484;
    case 29: return 501;
    case 34: case 38: case 41: case 42: case 47: case 58: case 88: return 503;
    case 65: case 70: case 79: return 488;
    case 102: return 504;
    default: return 500;
    }
}

int CPJSIPWrapper::q850ForSipCode(int code)
{
    switch (code) {
    case 200: return 16;
    case 301: return 22;
    case 403: return 21;
    case 404: return 1;
    case 408: return 18;
    case 410: return 22;
    case 480: return 19;
    case 484: return 28;
    case 486: return 17;
    case 487: return 16;
    case 488: return 65;
    case 501: return 29;
    case 502: return 27;
    case 503: return 41;
    case 504: return 111;
    default: return 127;
    }
}

QString CPJSIPWrapper::invStateName(int state)
{
    static const char* const names[] = {"INV_STATE_NULL",       "INV_STATE_CALLING",   "INV_STATE_INCOMING",
                                        "INV_STATE_EARLY",      "INV_STATE_CONNECTING", "INV_STATE_CONFIRMED",
                                        "INV_STATE_DISCONNECTED"};
    if (state >= 0 && state <= 6)
        return QLatin1String(names[state]);
    return QStringLiteral("INV_STATE_UNKNOWN_%1").arg(state);
}

QString CPJSIPWrapper::tsxStateName(int state)
{
    static const char* const names[] = {"TSX_STATE_NULL",      "TSX_STATE_CALLING",    "TSX_STATE_TRYING",
                                        "TSX_STATE_PROCEEDING", "TSX_STATE_COMPLETED", "TSX_STATE_CONFIRMED",
                                        "TSX_STATE_TERMINATED", "TSX_STATE_DESTROYED", "TSX_STATE_MAX"};
    if (state >= 0 && state <= 8)
        return QLatin1String(names[state]);
    return QStringLiteral("TSX_STATE_UNKNOWN_%1").arg(state);
}

void CPJSIPWrapper::CallTypeHeaders(quint8 callType, QString& subject, QString& priority)
{
    static const char* const subjects[] = {"DA/IDA call", "IA call", "monitoring", "A/G monitoring",
                                           "G/G monitoring", "radio", nullptr, "inspection"};
    static const char* const priorities[] = {"normal", "urgent", "emergency", "non-urgent"};
    const char* s = subjects[callType & 7];
    subject = s ? QLatin1String(s) : QString();
    priority = QLatin1String(priorities[(callType >> 3) & 3]);
}

void CPJSIPWrapper::ParseCallTypeHeaders(const QString& subject, const QString& priority, quint8& callType,
                                         bool& present)
{
    callType = 0;
    present = false;
    if (!subject.isNull()) {
        present = true;
        static const QList<QPair<QString, quint8>> subjects{
            {"radio", 5}, {"DA/IDA call", 0}, {"IA call", 1}, {"monitoring", 2},
            {"A/G monitoring", 3}, {"G/G monitoring", 4}, {"inspection", 7}};
        for (const auto& s : subjects) {
            if (s.first == subject) {
                callType = s.second;
                break;
            }
        }
    }
    if (!priority.isNull()) {
        present = true;
        if (priority == QLatin1String("emergency"))
            callType += 16;
        else if (priority == QLatin1String("urgent"))
            callType += 8;
        else if (priority == QLatin1String("non-urgent"))
            callType += 24;
    }
}

QByteArray CPJSIPWrapper::DtmfInfoBody(const QString& signal, quint16 duration)
{
    // An 80-byte buffer with its terminator.
    return (QByteArrayLiteral("Signal=") + signal.toLatin1() + "\r\nDuration=" + QByteArray::number(duration)).left(79);
}

QByteArray CPJSIPWrapper::DataInfoBody(const QByteArray& data)
{
    return QByteArrayLiteral("Data=") + data.toBase64();
}

bool CPJSIPWrapper::ParseDataInfoBody(const QString& body, QByteArray& data, QString& base64)
{
    const int at = body.indexOf(QLatin1String("data="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    base64 = body.mid(at + 5).trimmed();
    data = QByteArray::fromBase64(base64.toLatin1());
    return true;
}

bool CPJSIPWrapper::SendDtmfInfo(CPJSIPSession* session, const QString& signal, quint16 duration)
{
    if (!session || !session->invite)
        return false;
    const QByteArray body = DtmfInfoBody(signal, duration);
    const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + Wg67Version;
    nua_info(session->invite, SIPTAG_CONTENT_TYPE_STR("application/dtmf-relay"), SIPTAG_PAYLOAD_STR(body.constData()),
             SIPTAG_ALLOW_STR(AllowedMethods), SIPTAG_SUPPORTED_STR(SupportedExtensions),
             SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    return true;
}

bool CPJSIPWrapper::SendDataInfo(CPJSIPSession* session, const QByteArray& data)
{
    if (!session || !session->invite)
        return false;
    // The whole message or none: a cut base64 text would deliver other bytes than were sent.
    const QByteArray body = DataInfoBody(data);
    if (body.size() - 5 > MaxDataInfoBase64)
        return false;
    const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + Wg67Version;
    nua_info(session->invite, SIPTAG_CONTENT_TYPE_STR("application/text-base64"), SIPTAG_PAYLOAD_STR(body.constData()),
             SIPTAG_ALLOW_STR(AllowedMethods), SIPTAG_SUPPORTED_STR(SupportedExtensions),
             SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    return true;
}

void CPJSIPWrapper::OnDataInfo(const QString& body, CPJSIPSession* session)
{
    QByteArray data;
    QString base64;
    if (!ParseDataInfoBody(body, data, base64))
        return;
    StackLog(5, WrapperSender, QStringLiteral("INFO MSG [base64=%1]").arg(base64));
    if (m_communicator)
        m_communicator->OnMessageReceived(session, data);
}

void CPJSIPWrapper::ReportRefer(int a, bool b, const QString& target, const QString& info, CPJSIPSession* session)
{
    if (m_communicator)
        m_communicator->OnRefer(session, b ? a + 2 : a, target, info);
}

void CPJSIPWrapper::ReportAddressStatus(const QString& contact, const QString& status, const QString& note,
                                        const QString& resource, const QString& statistic, const QString& radioState)
{
    if (m_communicator)
        m_communicator->OnAddressStatus(contact, status, note, resource, statistic, radioState);
}

bool CPJSIPWrapper::SessionPointName(const CPJSIPSession* session, QString& out)
{
    out = session ? session->pointName : QString();
    return !out.isEmpty();
}

namespace {

// XML 1.0 cannot carry these at all, not even as references: written as they are, each watcher's
// reader drops the whole document as not well-formed (and a zero byte cuts the body). They go as
// "?", one byte, so that a text never grows past the size its sender counted.
QString XmlCarried(const QString& text, int& replaced)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const ushort u = c.unicode();
        if (u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u < 0xFFFE)) {
            out += c;
            continue;
        }
        out += QLatin1Char('?');
        ++replaced;
    }
    return out;
}

} // namespace

QByteArray CPJSIPWrapper::PidfContact(const QString& contact)
{
    int replaced = 0;
    const QString carried = XmlCarried(contact, replaced);
    // Counted as a message's text is: the escapes of both the attribute and the element. The
    // attribute also writes a tab and a line feed as references, five bytes each.
    QString cut;
    int bytes = 0;
    for (int i = 0; i < carried.size(); ++i) {
        const int n = carried.at(i).isHighSurrogate() && i + 1 < carried.size() ? 2 : 1;
        const QString c = carried.mid(i, n);
        bytes += P1Protocol::PeerMessageBytes(c);
        if (c == QLatin1String("\t") || c == QLatin1String("\n"))
            bytes += 4;
        if (bytes > MaxPidfContactBytes)
            break;
        cut += c;
        i += n - 1;
    }
    return cut.toUtf8();
}

QByteArray CPJSIPWrapper::CreatePidf(const QString& addressOfRecord)
{
    // The caller has cut it to the contact's size.
    int replaced = 0;
    const QString aor = XmlCarried(addressOfRecord, replaced);
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement presence = doc.createElement(QStringLiteral("presence"));
    presence.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:ietf:params:xml:ns:pidf"));
    presence.setAttribute(QStringLiteral("entity"), aor);
    doc.appendChild(presence);
    QDomElement tuple = doc.createElement(QStringLiteral("tuple"));
    tuple.setAttribute(QStringLiteral("id"), QStringLiteral("t1"));
    presence.appendChild(tuple);
    QDomElement status = doc.createElement(QStringLiteral("status"));
    tuple.appendChild(status);
    QDomElement basic = doc.createElement(QStringLiteral("basic"));
    basic.appendChild(doc.createTextNode(QStringLiteral("open")));
    status.appendChild(basic);
    QDomElement contact = doc.createElement(QStringLiteral("contact"));
    contact.appendChild(doc.createTextNode(aor));
    tuple.appendChild(contact);
    return doc.toByteArray(1);
}

bool CPJSIPWrapper::DecoratePresence(QByteArray& body, const QString& message, bool started) const
{
    if (body.isEmpty())
        return false;
    QDomDocument doc;
    if (!doc.setContent(body, false))
        return false;
    QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("presence"))
        return false;
    root.setAttribute(QStringLiteral("xmlns:zurv"), QStringLiteral("NORG ZURV"));
    QDomElement tuple = root.firstChildElement(QStringLiteral("tuple"));
    QDomElement status = tuple.firstChildElement(QStringLiteral("status"));
    if (tuple.isNull() || status.isNull())
        return false;
    tuple.setAttribute(QStringLiteral("id"), QStringLiteral("operator"));
    if (started) {
        QDomElement note = doc.createElement(QStringLiteral("note"));
        note.appendChild(doc.createTextNode(QStringLiteral("operator:started")));
        tuple.appendChild(note);
    }
    int replaced = 0;
    QDomElement own = doc.createElement(QStringLiteral("zurv:terminal:status"));
    own.appendChild(doc.createTextNode(message.isEmpty() ? XmlCarried(QString::fromUtf8(m_status), replaced)
                                                         : QStringLiteral("MSG")));
    status.appendChild(own);
    QDomElement statistic = doc.createElement(QStringLiteral("zurv:terminal:statistic"));
    statistic.appendChild(doc.createTextNode(XmlCarried(message.isEmpty() ? QString::fromUtf8(m_statistic) : message,
                                                        replaced)));
    status.appendChild(statistic);
    if (replaced > 0)
        StackLog(1, WrapperSender,
                 QStringLiteral("presence %1: %2 characters XML cannot carry sent as \"?\"")
                     .arg(message.isEmpty() ? QStringLiteral("status") : QStringLiteral("message"))
                     .arg(replaced));
    body = doc.toByteArray(1);
    return true;
}

QByteArray CPJSIPWrapper::BuildSipUri(const QString& scheme, const QString& user, const QString& host, quint16 port)
{
    // "user@" names no host (a keyword put before an empty address): the host given here fills it.
    if (user.endsWith(QLatin1Char('@')) && !user.startsWith(scheme + QLatin1Char(':')) && user.count(QLatin1Char('@')) == 1)
        return BuildSipUri(scheme, user.left(user.size() - 1), host, port);
    // UTF-8 as the session holds its addresses (and the URI texts below are read back so).
    if (user.contains(QLatin1Char('@')) || user.startsWith(scheme + QLatin1Char(':')))
        return user.toUtf8();
    if (port != 0)
        return QStringLiteral("%1:%2@%3:%4").arg(scheme, user, host, QString::number(port)).toUtf8();
    return QStringLiteral("%1:%2@%3").arg(scheme, user, host).toUtf8();
}

void CPJSIPWrapper::CopyToFixedBuffer(int n, char* buffer, const QByteArray& bytes)
{
    const int copied = qMin(n, bytes.size());
    std::memcpy(buffer, bytes.constData(), size_t(copied));
    std::memset(buffer + copied, 0, size_t(n - copied));
    buffer[n] = '\0';
}

QString CPJSIPWrapper::UriUserPart(const QString& uri)
{
    QString text = uri;
    const int at = text.indexOf(QLatin1Char('@'));
    if (at >= 0)
        text = text.left(at);
    text = DropThrough(text, QStringLiteral("sip:"));
    text = DropThrough(text, QStringLiteral("sips:"));
    text = DropThrough(text, QStringLiteral("tel:"));
    return text;
}

QString CPJSIPWrapper::NormalisedHostPort(const QString& uri, bool bare)
{
    QString text = DropThrough(uri, QStringLiteral("sip:"));
    text = DropThrough(text, QStringLiteral("sips:"));
    text = DropThrough(text, QStringLiteral("tel:"));
    text = DropThrough(text, QStringLiteral("@"));
    // URI parameters, headers and a closing bracket are no part of host and port.
    const int end = text.indexOf(QRegularExpression(QStringLiteral("[;?>]")));
    if (end >= 0)
        text = text.left(end);
    if (!text.contains(QLatin1Char(':')))
        text += QStringLiteral(":5060");
    return bare ? text : QStringLiteral("sip:") + text;
}

QString CPJSIPWrapper::UriText(const url_t* url)
{
    if (!url || !url->url_scheme)
        return QString();
    const QString scheme = QString::fromLatin1(url->url_scheme);
    if (scheme.compare(QLatin1String("sip"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("sips"), Qt::CaseInsensitive) == 0) {
        QString text = QStringLiteral("sip:");
        if (url->url_user && *url->url_user)
            text += QString::fromUtf8(url->url_user) + QLatin1Char('@');
        text += QString::fromUtf8(url->url_host ? url->url_host : "");
        if (url->url_port && *url->url_port && QByteArray(url->url_port).toInt() != 0)
            text += QLatin1Char(':') + QString::fromLatin1(url->url_port);
        return text;
    }
    // The stack keeps a tel URI's number in its user part; it is what callers compare.
    if (scheme.compare(QLatin1String("tel"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(url->url_user ? url->url_user : "");
    return QString();
}

QString CPJSIPWrapper::HeaderUriText(const sip_addr_s* address)
{
    if (!address)
        return QString();
    const QString text = UriText(address->a_url);
    return text.isEmpty() && address->a_display ? QString::fromUtf8(address->a_display) : text;
}

namespace {

// The encoders return the length the whole text needs, and skip (leave unwritten) every piece
// that does not fit with room to spare: into a zeroed buffer, a gap shows as a zero byte. Encoded
// again with room until it is whole; a gap left ends the text there.
template <typename Encode>
QByteArray EncodedWhole(const Encode& encode)
{
    QByteArray value(512, '\0');
    issize_t n = encode(value.data(), isize_t(value.size()));
    for (int round = 0; round < 3 && n > 0 && (n + 2 > issize_t(value.size()) || int(qstrnlen(value.constData(), uint(n))) != n);
         ++round) {
        value = QByteArray(int(n) + 16, '\0');
        n = encode(value.data(), isize_t(value.size()));
    }
    const int length = n > 0 ? int(qstrnlen(value.constData(), uint(qMin<issize_t>(n, value.size())))) : 0;
    return value.left(length);
}

} // namespace

QByteArray CPJSIPWrapper::HeaderFieldBytes(const void* header)
{
    if (!header)
        return QByteArray();
    return EncodedWhole([header](char* buffer, isize_t size) {
        return sip_header_field_e(buffer, size, static_cast<const sip_header_t*>(header), 0);
    });
}

QByteArray CPJSIPWrapper::UrlBytes(const url_t* url)
{
    if (!url)
        return QByteArray();
    return EncodedWhole([url](char* buffer, isize_t size) { return url_e(buffer, size, url); });
}

bool CPJSIPWrapper::NotifyContentText(const sip_s* sip, QString& out)
{
    out.clear();
    if (!sip || !sip->sip_subscription_state)
        return false;
    out = QStringLiteral("Subscription-State: ") + QString::fromUtf8(HeaderFieldBytes(sip->sip_subscription_state));
    if (sip->sip_payload && sip->sip_payload->pl_len > 0) {
        QString contentType = QStringLiteral("Content-Type: ");
        if (sip->sip_content_type && sip->sip_content_type->c_type) {
            contentType += QString::fromLatin1(sip->sip_content_type->c_type);
            for (const msg_param_t* p = sip->sip_content_type->c_params; p && *p; ++p)
                contentType += QLatin1Char(';') + QString::fromLatin1(*p);
        }
        out = QStringLiteral("%1\r\n%2\r\n").arg(contentType, out)
            + QString::fromUtf8(sip->sip_payload->pl_data, int(sip->sip_payload->pl_len));
    }
    return true;
}
