/*
 * Converts SDP text to SdpSession objects and back, and writes or reads the telephone, radio and
 * TOLVAN media in them. Parse keeps media and attributes in the order received, and the SipSdp
 * functions search those lists, some letting the first occurrence win and some the last.
 * BuildLocalSdp creates the local description with the audio media in front; AnswerReoffer and
 * SetDirection later change that first media in place, and Print turns the result into text.
 * Results travel through return values and reference parameters, with no state kept between calls.
 */
#include "sipsdp.h"

#include <QDateTime>

#include <limits>

namespace {

// The directions exclude one another, so all four names are removed before a new one is added.
const QStringList DirectionNames{QStringLiteral("inactive"), QStringLiteral("sendrecv"), QStringLiteral("sendonly"),
                                 QStringLiteral("recvonly")};

quint32 NtpSeconds()
{
    // NTP counts from 1900, Unix time from 1970, 2208988800 seconds later. The sum is made in 64
    // bits and cut to 32, so Unix second 2085978496 gives 0 and counting starts over.
    return quint32((quint64(QDateTime::currentSecsSinceEpoch()) + 2208988800ULL) & 0xFFFFFFFFULL);
}

// A later attribute wins also when it is no number: the field falls back to its default then.
// A number past the field's width is none either: its low bits would be another value
// (ptt-id 257 would claim PTT id 1, rtphe 256 version 0).
template <typename T>
void ReadNumber(const QString& value, T& field, T fallback)
{
    bool ok = false;
    // Parsed at 64 bits so that the range check sees the whole number before it is narrowed to the
    // field.
    const qulonglong n = value.trimmed().toULongLong(&ok, 10);
    field = ok && n <= std::numeric_limits<T>::max() ? T(n) : fallback;
}

} // namespace

QString SdpMedia::Attribute(const QString& name, Qt::CaseSensitivity cs) const
{
    // The first match wins. An attribute without a value comes back as an empty but not null
    // string, and a null one means it is absent; HasAttribute depends on this difference.
    for (const auto& a : attributes) {
        if (a.first.compare(name, cs) == 0)
            return a.second.isNull() ? QStringLiteral("") : a.second;
    }
    return QString();
}

bool SdpMedia::HasAttribute(const QString& name) const
{
    return !Attribute(name).isNull();
}

void SdpMedia::AddAttribute(const QString& name, const QString& value)
{
    // Duplicates are kept on purpose of the format: one media carries an rtpmap entry per payload
    // type.
    attributes.append({name, value});
}

void SdpMedia::RemoveAttribute(const QString& name)
{
    // Runs backwards because removeAt shifts the later entries down; going forwards, the entry
    // after a removed one would be skipped.
    for (int i = attributes.size() - 1; i >= 0; --i) {
        if (attributes.at(i).first == name)
            attributes.removeAt(i);
    }
}

bool SdpSession::Parse(const QByteArray& text, SdpSession& out)
{
    // Succeeds when the last v= line says 0 and an o= line was read. Lines without "=" in second
    // place and unknown kinds are skipped. On false, out may hold the part read so far.
    out = SdpSession();
    out.originUser.clear();
    out.name.clear();
    bool version = false;
    bool origin = false;
    SdpMedia* current = nullptr;
    for (QByteArray line : text.split('\n')) {
        // A NUL would silently cut the field short (and its print need not parse back).
        if (line.contains('\0'))
            return false;
        // Splitting at LF leaves the CR of a CRLF ending on the line; trimming removes it, so both
        // line endings are read.
        line = line.trimmed();
        if (line.size() < 2 || line.at(1) != '=')
            continue;
        const char kind = line.at(0);
        const QString value = QString::fromUtf8(line.mid(2));
        // Fields part at any white space: one that kept a tab or a vertical tab at its edge would
        // lose it at the line's end when printed, and the print would not parse back.
        const QStringList parts = value.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        switch (kind) {
        case 'v':
            version = value == QLatin1String("0");
            break;
        case 'o':
            if (parts.size() < 6)
                return false;
            out.originUser = parts.at(0);
            out.sessionId = quint32(parts.at(1).toULongLong());
            out.version = quint32(parts.at(2).toULongLong());
            out.addressType = parts.at(4);
            out.originAddress = parts.at(5);
            origin = true;
            break;
        case 's':
            out.name = value;
            break;
        case 'c':
            // A suffix such as "/127" is cut off the address. Before the first m= line the address
            // belongs to the session, afterwards to the latest media.
            if (parts.size() >= 3) {
                const QString address = parts.at(2).section(QLatin1Char('/'), 0, 0);
                if (current)
                    current->connection = address;
                else
                    out.connection = address;
            }
            break;
        case 'm': {
            if (parts.size() < 3)
                return false;
            SdpMedia m;
            m.type = parts.at(0);
            m.port = quint16(parts.at(1).section(QLatin1Char('/'), 0, 0).toUInt());
            // "49170/2" gives port 49170 and count 2, a plain "49170" gives count 1.
            m.portCount = parts.at(1).contains(QLatin1Char('/')) ? parts.at(1).section(QLatin1Char('/'), 1).toInt() : 1;
            m.transport = parts.at(2);
            m.formats = parts.mid(3);
            out.media.append(m);
            // Taken anew after each append, since growing the list can move its elements and leave
            // the old pointer dangling.
            current = &out.media.last();
            break;
        }
        case 'a':
            if (current) {
                // The first colon separates name and value, so a value may contain colons itself:
                // "x:a:b" gives "x" with "a:b".
                const int colon = value.indexOf(QLatin1Char(':'));
                if (colon < 0)
                    current->AddAttribute(value);
                else
                    current->AddAttribute(value.left(colon), value.mid(colon + 1));
            }
            break;
        default:
            break;
        }
    }
    return version && origin;
}

namespace {

// A field that would end its line early or cut the body short.
bool BreaksLine(const QString& field)
{
    for (const QChar c : field) {
        if (c == QLatin1Char('\0') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

} // namespace

// Fields are joined as they are ("%" included: no argument substitution runs over them).
QByteArray SdpSession::Print() const
{
    // Every text field that is printed is checked first. One with a CR, LF or NUL makes the whole
    // result empty, so no caller gets a partial body; numbers need no check.
    QStringList fields{originUser, addressType, originAddress, name, connection};
    for (const SdpMedia& m : media) {
        fields << m.type << m.transport << m.formats << m.connection;
        for (const auto& a : m.attributes)
            fields << a.first << a.second;
    }
    for (const QString& field : fields) {
        if (BreaksLine(field))
            return QByteArray();
    }
    const QString space = QStringLiteral(" ");
    const QString end = QStringLiteral("\r\n");
    QString text = QStringLiteral("v=0\r\no=") + originUser + space + QString::number(sessionId) + space
                   + QString::number(version) + QStringLiteral(" IN ") + addressType + space + originAddress + end
                   + QStringLiteral("s=") + name + end;
    if (!connection.isEmpty())
        text += QStringLiteral("c=IN ") + addressType + space + connection + end;
    text += QStringLiteral("t=0 0\r\n");
    for (const SdpMedia& m : media) {
        text += QStringLiteral("m=") + m.type + space + QString::number(m.port) + space + m.transport + space
                + m.formats.join(QLatin1Char(' ')) + end;
        if (!m.connection.isEmpty())
            text += QStringLiteral("c=IN ") + addressType + space + m.connection + end;
        // A null value prints as "a=name", an empty one as "a=name:", which keeps flags such as
        // sendrecv free of a colon.
        for (const auto& a : m.attributes)
            text += QStringLiteral("a=") + a.first + (a.second.isNull() ? QString() : QStringLiteral(":") + a.second) + end;
    }
    return text.toUtf8();
}

namespace SipSdp {

bool BuildLocalSdp(const QHostAddress& localAddress, quint16 rtpPort, quint8 callType, quint8 radioMode,
                   const QString& fid, bool answer, const TolvanMediaParams* tolvan, SdpSession& out)
{
    // The low three bits of callType choose the form: 5 is radio, 7 allows TOLVAN media. The top
    // three bits name the service. So 71 (binary 010 00 111) is TOLVAN with service 2, "duplex".
    // An address that is neither IPv4 nor IPv6 returns false without any media.
    out = SdpSession();
    if (localAddress.protocol() == QAbstractSocket::IPv4Protocol)
        out.addressType = QStringLiteral("IP4");
    else if (localAddress.protocol() == QAbstractSocket::IPv6Protocol)
        out.addressType = QStringLiteral("IP6");
    else
        return false;
    out.originUser = QStringLiteral("zurv-terminal");
    // Both numbers start from the clock, so descriptions built in different seconds carry
    // different ids.
    out.sessionId = out.version = NtpSeconds();
    out.originAddress = out.connection = localAddress.toString();
    out.name = QStringLiteral("halvo-zedi");

    SdpMedia audio;
    audio.type = QStringLiteral("audio");
    audio.port = rtpPort;
    audio.transport = QStringLiteral("RTP/AVP");
    // Payload type 8 is PCMA; MatchRemoteMedia looks for the same number in the peer's media.
    audio.formats << QStringLiteral("8");
    audio.AddAttribute(QStringLiteral("rtpmap"), QStringLiteral("8 PCMA/8000"));
    audio.AddAttribute(QStringLiteral("ptime"), QStringLiteral("20"));

    if (callType != 255 && (callType & 7) == 5) {
        audio.formats << QStringLiteral("123");
        audio.AddAttribute(QStringLiteral("rtpmap"), QStringLiteral("123 R2S/8000"));
        audio.AddAttribute(QStringLiteral("sendrecv"));
        // Bits 0 to 2 are the mode, and the bit of value 8 turns modes 2 and 3 into Coupling. So
        // 10 gives Coupling with TxRx, 11 Coupling with Tx, and 3 Radio-TxRx with Tx. Mode 0 gets
        // a type but no txrxmode; 4 to 7 get neither. MatchRemoteMedia maps the texts back to
        // these numbers.
        const int mode = radioMode & 7;
        if (mode == 1)
            audio.AddAttribute(QStringLiteral("type"), QStringLiteral("Radio-Rxonly"));
        else if (mode == 0)
            audio.AddAttribute(QStringLiteral("type"), QStringLiteral("Radio-Idle"));
        else if (mode == 2 || mode == 3)
            audio.AddAttribute(QStringLiteral("type"), (radioMode & 8) ? QStringLiteral("Coupling") : QStringLiteral("Radio-TxRx"));
        if (mode == 1)
            audio.AddAttribute(QStringLiteral("txrxmode"), QStringLiteral("Rx"));
        else if (mode == 2)
            audio.AddAttribute(QStringLiteral("txrxmode"), QStringLiteral("TxRx"));
        else if (mode == 3)
            audio.AddAttribute(QStringLiteral("txrxmode"), QStringLiteral("Tx"));
        if (!fid.isEmpty())
            audio.AddAttribute(QStringLiteral("fid"), fid);
        audio.AddAttribute(QStringLiteral("rtphe"), QStringLiteral("1"));
        // Radio calls end here, so they carry no telephone-event format, service or application
        // media.
        out.media.append(audio);
        return true;
    }

    audio.formats << QStringLiteral("101");
    audio.AddAttribute(QStringLiteral("rtpmap"), QStringLiteral("101 telephone-event/8000"));
    audio.AddAttribute(QStringLiteral("fmtp"), QStringLiteral("101 0-16"));
    QList<SdpMedia> applications;
    // 255 means that no call type is given. It has all bits set, so without this test it would
    // pass as type 7 and could add application media.
    if (callType != 255) {
        static const char* const services[] = {nullptr, "simplex", "duplex", "limited"};
        const int service = (callType >> 5) & 7;
        // The range check keeps the null entry at index 0 from being read and the index within the
        // table.
        if (service >= 1 && service <= 3)
            audio.AddAttribute(QStringLiteral("service"), QLatin1String(services[service]));
        if ((callType & 7) == 7 && tolvan) {
            auto application = [](quint16 port, const QString& transport, quint16 user) {
                SdpMedia m;
                m.type = QStringLiteral("application");
                m.port = port;
                m.transport = transport;
                m.formats << QStringLiteral("TOLVAN");
                // In an offer, user id 0 is expressed by leaving the attribute out.
                if (user != 0)
                    m.AddAttribute(QStringLiteral("TOLVAN~user"), QString::number(user));
                return m;
            };
            if (answer && tolvan->answerPort != 0) {
                if (tolvan->answerKind == 1) {
                    // The helper gets 0 so that it adds no user attribute; the next line writes it
                    // in any case, so an answer states even id 0.
                    SdpMedia m = application(tolvan->answerPort, QStringLiteral("P1"), 0);
                    m.AddAttribute(QStringLiteral("TOLVAN~user"), QString::number(tolvan->answerUserId));
                    applications.append(m);
                }
            } else {
                if (tolvan->offerP1Port != 0)
                    applications.append(application(tolvan->offerP1Port, QStringLiteral("P1"), tolvan->offerUserId));
                if (tolvan->offerAcpPort != 0)
                    applications.append(application(tolvan->offerAcpPort, QStringLiteral("ACP"), tolvan->offerUserId));
            }
        }
    }
    // Audio must stay in front: MediaDirection, AnswerReoffer and SetDirection work on the first
    // media.
    out.media.append(audio);
    out.media.append(applications);
    return true;
}

bool ParseEd137RadioParams(const SdpSession& sdp, RadioSessionParams& params)
{
    // Fields are reset one by one rather than by assigning a whole default object, so members not
    // listed here, such as priority and text, keep the caller's values.
    const RadioSessionParams defaults;
    params.ls_pl = defaults.ls_pl;
    params.ls_execute = defaults.ls_execute;
    params.type = defaults.type;
    params.txrxmode = defaults.txrxmode;
    params.bss = defaults.bss;
    params.rtphe = defaults.rtphe;
    params.Fid = defaults.Fid;
    params.sigtime = defaults.sigtime;
    params.ptt_rep = defaults.ptt_rep;
    params.ptt_id = defaults.ptt_id;
    params.r2sKeepAlivePeriod = defaults.r2sKeepAlivePeriod;
    params.r2sKeepAliveMultiplier = defaults.r2sKeepAliveMultiplier;
    auto is = [](const QString& name, const char* wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    // Attributes of every media are read into the same fields, names compared without regard to
    // case, and the last occurrence wins.
    for (const SdpMedia& m : sdp.media) {
        for (const auto& a : m.attributes) {
            const QString& n = a.first;
            const QString v = a.second.trimmed();
            if (is(n, "ls-pl"))
                params.ls_pl = v;
            // "ls-execute" is the attribute's name; "ls-e" was read before and peers may send it.
            else if (is(n, "ls-execute") || is(n, "ls-e"))
                params.ls_execute = v;
            else if (is(n, "type"))
                params.type = v;
            else if (is(n, "txrxmode"))
                params.txrxmode = v;
            else if (is(n, "bss"))
                params.bss = v;
            else if (is(n, "rtphe"))
                ReadNumber(v, params.rtphe, defaults.rtphe);
            else if (is(n, "fid"))
                params.Fid = v;
            else if (is(n, "sigtime"))
                ReadNumber(v, params.sigtime, defaults.sigtime);
            else if (is(n, "ptt_rep"))
                ReadNumber(v, params.ptt_rep, defaults.ptt_rep);
            else if (is(n, "ptt-id"))
                ReadNumber(v, params.ptt_id, defaults.ptt_id);
            else if (is(n, "R2S-KeepAlivePeriod"))
                ReadNumber(v, params.r2sKeepAlivePeriod, defaults.r2sKeepAlivePeriod);
            else if (is(n, "R2S-KeepAliveMultiplier"))
                ReadNumber(v, params.r2sKeepAliveMultiplier, defaults.r2sKeepAliveMultiplier);
        }
    }
    // Fails exactly when rtphe ends up as 255, whether that came from the default or from the
    // peer.
    return params.rtphe != 255;
}

namespace {

bool IsTolvanMedia(const SdpMedia& m)
{
    // The emptiness test must come before first(), which needs a non-empty list; Parse accepts an
    // m= line without formats.
    return m.type == QLatin1String("application") && !m.formats.isEmpty()
        && m.formats.first().compare(QLatin1String("TOLVAN"), Qt::CaseInsensitive) == 0
        && (m.transport.compare(QLatin1String("P1"), Qt::CaseInsensitive) == 0
            || m.transport.compare(QLatin1String("ACP"), Qt::CaseInsensitive) == 0);
}

} // namespace

void ParseTolvanOfferMedia(const SdpSession& sdp, TolvanMediaParams& params)
{
    // Nothing is reset here: a port or id the offer doesn't mention keeps the caller's value. With
    // several media of one transport the last port counts.
    for (const SdpMedia& m : sdp.media) {
        if (!IsTolvanMedia(m))
            continue;
        if (m.transport.compare(QLatin1String("P1"), Qt::CaseInsensitive) == 0)
            params.offerP1Port = m.port;
        else
            params.offerAcpPort = m.port;
        for (const auto& a : m.attributes) {
            if (a.first != QLatin1String("TOLVAN~user"))
                continue;
            bool ok = false;
            const quint16 id = a.second.trimmed().toUShort(&ok, 10);
            // An unreadable id counts as 0, but the search goes on within the media: "abc"
            // followed by "7" gives 7. The first readable id ends it.
            params.offerUserId = ok ? id : 0;
            if (ok)
                break;
        }
    }
}

void ParseTolvanAnswerMedia(const SdpSession& sdp, TolvanMediaParams& params)
{
    // Kind 0 tells the caller that no usable media was found; the other answer fields then keep
    // their earlier values.
    params.answerKind = 0;
    for (const SdpMedia& m : sdp.media) {
        // Port 0 is how SDP refuses a media, so it is passed over and the first one with a real
        // port is taken.
        if (!IsTolvanMedia(m) || m.port == 0)
            continue;
        params.answerPort = m.port;
        params.answerKind = m.transport.compare(QLatin1String("P1"), Qt::CaseInsensitive) == 0 ? 1 : 2;
        bool ok = false;
        // A missing, unreadable or too large id, such as 70000, becomes 0.
        const quint16 id = m.Attribute(QStringLiteral("TOLVAN~user")).trimmed().toUShort(&ok, 10);
        params.answerUserId = ok ? id : 0;
        params.answerReference = m.Attribute(QStringLiteral("TOLVAN~ref"));
        break;
    }
}

bool MatchRemoteMedia(const SdpSession& sdp, QString& address, quint16& port, QString& service, quint8& radioMode,
                      QString& fid)
{
    // Ends at the first audio media that offers format 8. Service and fid are the first non-empty
    // ones up to there, while the radio mode follows the latest type seen. On false, address and
    // port are untouched, but these three have been overwritten.
    service.clear();
    fid.clear();
    radioMode = 2;
    for (const SdpMedia& m : sdp.media) {
        QString type;
        QString txrx;
        for (const auto& a : m.attributes) {
            if (a.first == QLatin1String("service") && service.isEmpty())
                service = a.second;
            // Each of these is looked up once per media: its first occurrence counts.
            else if (a.first == QLatin1String("type") && type.isNull())
                type = a.second.isNull() ? QStringLiteral("") : a.second;
            else if (a.first == QLatin1String("txrxmode") && txrx.isNull())
                txrx = a.second.isNull() ? QStringLiteral("") : a.second;
            else if (a.first.compare(QLatin1String("fid"), Qt::CaseInsensitive) == 0 && fid.isEmpty())
                fid = a.second;
        }
        if (!type.isNull()) {
            // Coupling with "Tx" gives 8 + 3 = 11, with any other or no txrxmode 10. A type not
            // named below, "Radio-TxRx" included, gives plain 3 or 2. Without a type the mode
            // stays 2.
            const quint8 txrxMode = txrx == QLatin1String("Tx") ? 3 : 2;
            if (type == QLatin1String("Radio-Idle"))
                radioMode = 0;
            else if (type == QLatin1String("Radio-Rxonly"))
                radioMode = 1;
            else if (type == QLatin1String("Coupling"))
                radioMode = 8 + txrxMode;
            else
                radioMode = txrxMode;
        }
        if (m.type == QLatin1String("audio") && m.formats.contains(QStringLiteral("8"))) {
            port = m.port;
            address = !sdp.connection.isEmpty() ? sdp.connection : sdp.originAddress;
            return true;
        }
    }
    return false;
}

int MediaDirection(const SdpSession& sdp)
{
    if (sdp.media.isEmpty())
        return SendRecv;
    const SdpMedia& m = sdp.media.first();
    // The media's own address overrides the session's. A zero address means hold and is tested
    // before the attributes, so it gives Inactive even beside "sendonly". With no direction
    // attribute SDP means both ways.
    const QString connection = !m.connection.isEmpty() ? m.connection : sdp.connection;
    if (connection == QLatin1String("0.0.0.0") || connection == QLatin1String("0"))
        return Inactive;
    if (m.HasAttribute(QStringLiteral("sendonly")))
        return SendOnly;
    if (m.HasAttribute(QStringLiteral("recvonly")))
        return RecvOnly;
    if (m.HasAttribute(QStringLiteral("inactive")))
        return Inactive;
    return SendRecv;
}

void AnswerReoffer(const SdpSession& offer, SdpSession& local)
{
    if (offer.media.isEmpty() || local.media.isEmpty())
        return;
    // The answer mirrors the offer: a peer that only sends gets "recvonly", and one that only
    // receives gets "sendonly". For SendRecv nothing is added, since that is what a missing
    // attribute means.
    const int d = MediaDirection(offer);
    SdpMedia& m = local.media.first();
    for (const QString& name : DirectionNames)
        m.RemoveAttribute(name);
    if (d == Inactive)
        m.AddAttribute(QStringLiteral("inactive"));
    else if (d == SendOnly)
        m.AddAttribute(QStringLiteral("recvonly"));
    else if (d == RecvOnly)
        m.AddAttribute(QStringLiteral("sendonly"));
}

void SetDirection(SdpSession& sdp, int direction, const QString& localAddress)
{
    if (sdp.media.isEmpty())
        return;
    // Here the direction is the local side's own and is written unmirrored, unlike in
    // AnswerReoffer.
    SdpMedia& m = sdp.media.first();
    for (const QString& name : DirectionNames)
        m.RemoveAttribute(name);
    if (direction == SendOnly)
        m.AddAttribute(QStringLiteral("sendonly"));
    else if (direction == RecvOnly)
        m.AddAttribute(QStringLiteral("recvonly"));
    else if (direction == Inactive)
        m.AddAttribute(QStringLiteral("inactive"));
    // Inactive also writes the zero address that MediaDirection reads as hold. Any other direction
    // puts localAddress back, so a caller ending a hold must pass the real one. It goes to the
    // media when that has its own address, because a session address would be overridden there.
    const QString address = direction == Inactive ? QStringLiteral("0.0.0.0") : localAddress;
    if (!m.connection.isEmpty())
        m.connection = address;
    else
        sdp.connection = address;
}

} // namespace SipSdp
