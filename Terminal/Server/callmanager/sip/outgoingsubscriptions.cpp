#include "outgoingsubscriptions.h"

#include "log/onepassargs.h"

#include "outgoingregistrations.h"
#include "pjsipsession.h"
#include "pjsiptransport.h"
#include "xml/xmlnesting.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_alloc.h>
#include <sofia-sip/url.h>

namespace {

const char* const WrapperSender = "CPJSIPWrapper";

// Children of a "state" element as numbers; missing or not a number counts as 0.
quint32 ChildNumber(const QDomElement& parent, const QString& name, bool* present = nullptr)
{
    const QDomElement child = parent.firstChildElement(name);
    if (present)
        *present = !child.isNull();
    bool ok = false;
    const quint32 value = child.text().trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

QString RadioFlags(const QDomElement& state)
{
    quint32 flags = 0;
    if (ChildNumber(state, QStringLiteral("p")))
        flags += 4;
    if (ChildNumber(state, QStringLiteral("t")))
        flags += 2;
    bool hasR = false;
    if (ChildNumber(state, QStringLiteral("r"), &hasR))
        flags += 1;
    else if (hasR && ChildNumber(state, QStringLiteral("s")))
        flags += 1;
    if (ChildNumber(state, QStringLiteral("pw")))
        flags += 32;
    return QString::number(flags);
}

void AddStandby(const QDomElement& standby, QString& radioState)
{
    QDomElement value = standby.firstChildElement(QStringLiteral("state"));
    if (value.isNull())
        value = standby.firstChildElement(QStringLiteral("s"));
    if (value.isNull())
        return;
    bool ok = false;
    quint16 current = radioState.toUShort(&ok, 10);
    if (!ok)
        current = 0;
    const QString text = value.text().trimmed();
    if (text == QLatin1String("standby"))
        current += 8;
    else if (text == QLatin1String("active"))
        current += 24;
    radioState = QString::number(current);
}

QDomElement FirstDescendant(const QDomElement& parent, const QString& name)
{
    const QDomNodeList found = parent.elementsByTagName(name);
    return found.isEmpty() ? QDomElement() : found.at(0).toElement();
}

} // namespace

COutgoingSubscription::COutgoingSubscription(COutgoingSubscriptions* owner, const QString& settings,
                                             CPJSIPSession* session)
    : m_owner(owner), m_session(session)
{
    m_clock.start();
    ParseSettings(settings, m_event, m_expiry, m_target);
    const int at = m_target.indexOf(QLatin1Char('@'));
    m_targetHostPort = at >= 0 ? m_target.mid(at + 1) : m_target;
    if (!m_targetHostPort.isEmpty() && !m_targetHostPort.contains(QLatin1Char(':')))
        m_targetHostPort += QStringLiteral(":5060");
}

COutgoingSubscription::~COutgoingSubscription()
{
    KillRetry();
    Forget();
}

void COutgoingSubscription::ParseSettings(const QString& settings, QString& event, qint64& expiry, QString& target)
{
    target.clear();
    expiry = 0;
    const int first = settings.indexOf(QLatin1Char(':'));
    if (first < 0) {
        event = settings;
        return;
    }
    event = settings.left(first);
    const int second = settings.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return;
    bool ok = false;
    const qint64 value = settings.mid(first + 1, second - first - 1).trimmed().toLongLong(&ok, 10);
    expiry = ok ? qint64(quint32(value)) : -1;
    target = settings.mid(second + 1);
}

namespace {

bool IsNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The streaming reader refuses element names of more than one colon ("zurv:terminal:status"),
// which the peers send and the tree parser reads: its copy spells the later colons as dots.
// Markup keeps its structure, so the depth and every other error stay as they were.
QByteArray ForStreamReader(const QByteArray& body)
{
    QByteArray copy = body;
    char* const data = copy.data();
    const char* const end = data + copy.size();
    const auto startsWith = [end](const char* at, const char* text) {
        const size_t length = qstrlen(text);
        return size_t(end - at) >= length && memcmp(at, text, length) == 0;
    };
    const auto skipPast = [end](char* from, const char* text) {
        const size_t length = qstrlen(text);
        for (char* p = from; size_t(end - p) >= length; ++p) {
            if (memcmp(p, text, length) == 0)
                return p + length;
        }
        return const_cast<char*>(end);
    };
    char* p = data;
    while (p < end) {
        p = static_cast<char*>(memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        const char next = p + 1 < end ? p[1] : '\0';
        if (next == '!' && startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (next == '!' && startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (next == '?') {
            p = skipPast(p + 2, "?>");
        } else {
            ++p;
            if (p < end && *p == '/')
                ++p;
            bool colon = false;
            for (; p < end && !IsNameEnd(*p) && *p != '<'; ++p) {
                if (*p == ':') {
                    if (colon)
                        *p = '.';
                    colon = true;
                }
            }
        }
    }
    return copy;
}

// One linear pass with a streaming reader: the tree parser recurses per level and spends seconds
// on a deeply nested document, or overflows the stack. Empty when the document may be parsed.
// Whatever the reader stops on is refused: it is "at end" after its first error, and the tree
// parser, which accepts much of that, would then read the rest to any depth.
QString PidfRefusal(const QByteArray& body)
{
    if (body.size() > COutgoingSubscription::MaxPidfBytes)
        return QStringLiteral("body of %1 bytes, more than %2").arg(body.size()).arg(COutgoingSubscription::MaxPidfBytes);
    QXmlStreamReader reader(ForStreamReader(body));
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > COutgoingSubscription::MaxPidfDepth)
                return QStringLiteral("elements nested more than %1 deep").arg(COutgoingSubscription::MaxPidfDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            // Entity definitions could make a small body expand without bound.
            return QStringLiteral("document type declaration");
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("not well-formed: %1").arg(reader.errorString());
    return QString();
}

} // namespace

QList<PresenceTuple> COutgoingSubscription::ReducePidf(const QByteArray& body, QString* refusal)
{
    QList<PresenceTuple> tuples;
    const QString refused = PidfRefusal(body);
    if (refusal)
        *refusal = refused;
    if (!refused.isEmpty())
        return tuples;
    QDomDocument doc;
    // Namespace processing off: the extension elements keep their prefixed names. The tree's own
    // parser walks the body to the depth bound first: the streaming reader above reads a copy
    // rewritten for it, and a bound that rests on two parsers agreeing bounds only what they
    // agree on. A presence value of blanks alone (a contact, a status) names nothing and reads as
    // empty: such a tuple is skipped as one without contact.
    QString unread;
    if (XmlNesting::ReadDocument(body, doc, &unread, MaxPidfDepth, XmlNesting::LeafBlanks::Dropped)
        != XmlNesting::Read::Ok) {
        if (refusal && unread.startsWith(QLatin1String("elements nested")))
            *refusal = unread;
        return tuples;
    }
    for (QDomElement tuple = doc.documentElement().firstChildElement(QStringLiteral("tuple")); !tuple.isNull();
         tuple = tuple.nextSiblingElement(QStringLiteral("tuple"))) {
        PresenceTuple t;
        t.resource = tuple.attribute(QStringLiteral("id"));
        t.basic = QStringLiteral("UNKNOWN");
        const QDomElement s = tuple.firstChildElement(QStringLiteral("status"));
        if (!s.isNull()) {
            const QDomElement basic = s.firstChildElement(QStringLiteral("basic"));
            if (!basic.isNull())
                t.basic = basic.text();
            const QDomElement ggs = s.firstChildElement(QStringLiteral("zurv:status"));
            if (!ggs.isNull()) {
                t.status = QStringLiteral("GGS:") + ggs.text();
                if (ggs.hasAttribute(QStringLiteral("direction")))
                    t.status += QLatin1Char(':') + ggs.attribute(QStringLiteral("direction"));
            }
            const QDomElement k = s.firstChildElement(QStringLiteral("zurv"));
            const QDomElement r = k.firstChildElement(QStringLiteral("radio"));
            if (!k.isNull() && !r.isNull()) {
                const QDomElement state = r.firstChildElement(QStringLiteral("state"));
                if (!state.isNull())
                    t.radioState = RadioFlags(state);
                QDomElement standby = FirstDescendant(k, QStringLiteral("standby"));
                if (standby.isNull())
                    standby = FirstDescendant(s, QStringLiteral("standby"));
                if (!standby.isNull())
                    AddStandby(standby, t.radioState);
                const QDomElement port = s.firstChildElement(QStringLiteral("rtp"))
                                             .firstChildElement(QStringLiteral("l"))
                                             .firstChildElement(QStringLiteral("p"));
                if (t.resource.startsWith(QLatin1String("RADIO-")) && !port.isNull())
                    t.resource += QStringLiteral("[RADIO-PORT-") + port.text() + QLatin1Char(']');
            } else {
                const QDomElement standby = s.firstChildElement(QStringLiteral("standby"));
                if (!standby.isNull())
                    AddStandby(standby, t.radioState);
            }
            if (t.status.isEmpty()) {
                const QDomElement terminal = s.firstChildElement(QStringLiteral("zurv:terminal:status"));
                if (!terminal.isNull())
                    t.status = QStringLiteral("TERM:") + terminal.text();
                if (t.status.isEmpty())
                    t.status = QStringLiteral("UNKNOWN");
            }
            const QDomElement statistic = s.firstChildElement(QStringLiteral("zurv:terminal:statistic"));
            if (!statistic.isNull())
                t.statistic = statistic.text();
        }
        for (QDomElement note = tuple.firstChildElement(QStringLiteral("note")); !note.isNull();
             note = note.nextSiblingElement(QStringLiteral("note"))) {
            if (note.text() == QLatin1String("operator:started"))
                t.started = true;
        }
        t.contact = tuple.firstChildElement(QStringLiteral("contact")).text();
        if (t.contact.isEmpty())
            continue;
        tuples << t;
    }
    return tuples;
}

void COutgoingSubscription::Log(int level, const QString& text) const
{
    if (CPJSIPWrapper* wrapper = m_owner ? m_owner->Wrapper() : nullptr)
        wrapper->StackLog(level, WrapperSender, text);
}

bool COutgoingSubscription::PrepareUris()
{
    if (m_transport) {
        m_localUri = m_transport->Id();
        m_contact = m_localUri;
    } else {
        m_localUri.clear();
        m_contact.clear();
    }
    if (IsRefer())
        m_remoteUri = m_session ? m_session->transferTarget : QString();
    else
        m_remoteUri = QStringLiteral("sip:") + m_target;
    m_localUri = m_localUri.left(120);
    m_remoteUri = m_remoteUri.left(120);
    return !m_remoteUri.isEmpty();
}

void COutgoingSubscription::Start()
{
    CPJSIPWrapper* wrapper = m_owner ? m_owner->Wrapper() : nullptr;
    if (wrapper)
        m_transport = wrapper->FindTransportByName(m_owner->TransportNameOf(this));
    if (!IsPresence() && !IsRefer()) {
        Log(5, QStringLiteral("UAC: SUBSCRIBE event <%1> is not supported - IGNORE").arg(m_event));
        return;
    }
    if (IsRefer()) {
        PrepareUris();
        m_active = SendRefer();
        return;
    }
    if (m_expiry == 0 || m_stopping)
        return;
    PrepareUris();
    MarkUnavailable();
    m_account = nullptr;
    if (wrapper && wrapper->Registrations()) {
        const QList<COutgoingRegistration*> found = wrapper->Registrations()->FindCredentials(m_target, 10);
        if (!found.isEmpty()) {
            m_account = found.first();
            m_localUri = QStringLiteral("sip:%1@%2").arg(QString::fromLatin1(m_account->LoginName()),
                                                          CPJSIPWrapper::NormalisedHostPort(m_target, true));
        }
    }
    if (!m_transport || !m_transport->Stack())
        return;
    if (m_handle) {
        Log(5, QStringLiteral("UAC [uas=%1]: SUBSCRIBE WARNING - LAST SUBSCRIPTION IS NOT TERMINATED").arg(m_target));
        Forget();
    }
    const QByteArray to = m_remoteUri.toLatin1();
    const QByteArray from = m_localUri.toLatin1();
    m_handle = nua_handle(m_transport->Stack(), static_cast<CSipHandleOwner*>(this), SIPTAG_TO_STR(to.constData()),
                          SIPTAG_FROM_STR(from.constData()), TAG_END());
    if (!m_handle)
        return;
    Log(5, QStringLiteral("NEW UAC  dialog 0x%1 created").arg(quintptr(m_handle), 8, 16, QLatin1Char('0')));
    m_auth = SipDialogAuth();
    if (m_account)
        m_auth.registrar = QString::fromLatin1(m_account->RegistrarUri());
    const QByteArray expires = QByteArray::number(m_expiry);
    const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
    nua_subscribe(m_handle, SIPTAG_EVENT_STR("presence"), SIPTAG_ACCEPT_STR("application/pidf+xml"),
                  TAG_IF(m_expiry > 0, SIPTAG_EXPIRES_STR(expires.constData())), SIPTAG_HEADER_STR(wg67.constData()),
                  TAG_END());
    m_state = StateSent;
    m_active = true;
}

bool COutgoingSubscription::SendRefer()
{
    if (!m_session || !m_session->invite || m_remoteUri.isEmpty())
        return false;
    // A target the stack cannot read as a URI would make a REFER nobody can follow.
    su_home_t home[1] = {SU_HOME_INIT(home)};
    const QByteArray target = m_remoteUri.toLatin1();
    const url_t* url = url_make(home, target.constData());
    const bool valid = url && (url->url_type == url_sip || url->url_type == url_sips) && url->url_host && *url->url_host;
    su_home_deinit(home);
    if (!valid)
        return false;
    m_handle = m_session->invite;
    const QByteArray referredBy = (m_session->incoming ? m_session->calledText : m_session->callerText)
                                      .section(QLatin1Char('|'), -1).toUtf8();
    const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
    nua_refer(m_handle, SIPTAG_REFER_TO_STR(target.constData()),
              TAG_IF(!referredBy.isEmpty(), SIPTAG_REFERRED_BY_STR(referredBy.constData())),
              SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
    m_state = StateSent;
    return true;
}

void COutgoingSubscription::OnReferAnswer(int status, const char* phrase)
{
    if (status < 200 || !m_session)
        return;
    if (status < 300) {
        m_state = StateAccepted;
        return;
    }
    // Refused: no NOTIFY will follow; the call stays as it was before the transfer.
    m_active = false;
    m_handle = nullptr;
    m_state = StateTerminated;
    CPJSIPWrapper* wrapper = m_owner ? m_owner->Wrapper() : nullptr;
    if (!wrapper)
        return;
    wrapper->ReportRefer(3, false, m_remoteUri,
                         QStringLiteral("SIP/2.0 %1 %2").arg(status).arg(QString::fromUtf8(phrase ? phrase : "")),
                         m_session);
    wrapper->ReturnSessionUp(m_session);
}

void COutgoingSubscription::OnReferNotify(const sip_s* sip)
{
    CPJSIPWrapper* wrapper = m_owner ? m_owner->Wrapper() : nullptr;
    if (!m_session || !wrapper || !sip)
        return;
    m_lastNotify = m_clock.elapsed();
    QString text;
    if (!CPJSIPWrapper::NotifyContentText(sip, text))
        return;
    if (!sip->sip_payload || sip->sip_payload->pl_len == 0) {
        Log(2, QStringLiteral("Warning [uas=%1]: received NOTIFY without message body").arg(m_target));
    } else if (!sip->sip_content_type || !sip->sip_content_type->c_type
               || qstricmp(sip->sip_content_type->c_type, "message/sipfrag") != 0) {
        Log(2, QStringLiteral("Warning [uas=%1]: received NOTIFY with non message/sipfrag content").arg(m_target));
    } else {
        const QByteArray line = QByteArray(sip->sip_payload->pl_data, int(sip->sip_payload->pl_len)).split('\n').first();
        if (!QRegularExpression(QStringLiteral("^SIP/2\\.0 [1-6]\\d\\d( |\\r|$)")).match(QString::fromLatin1(line)).hasMatch())
            Log(2, QStringLiteral("Warning [uas=%1]: received NOTIFY with invalid message/sipfrag content").arg(m_target));
    }
    const bool terminated = text.contains(QLatin1String("terminated"));
    if (terminated) {
        m_active = false;
        m_handle = nullptr;
        m_state = StateTerminated;
    } else {
        m_state = StateActive;
    }
    wrapper->ReportRefer(terminated ? 3 : 1, false, m_remoteUri, text, m_session);
}

void COutgoingSubscription::OnStackEvent(int event, int status, const char*, nua_handle_s* nh, const sip_s* sip,
                                         void* tags)
{
    if (nh != m_handle || IsRefer())
        return;
    int substate = -1;
    if (tags)
        tl_gets(static_cast<tagi_t*>(tags), NUTAG_SUBSTATE_REF(substate), TAG_END());
    switch (event) {
    case nua_r_subscribe:
        if (status == 401 || status == 407) {
            // The first SUBSCRIBE goes to the target, its refreshes within the dialog.
            const QString destination = m_auth.established ? m_auth.NextHop() : m_remoteUri;
            QString refusal = QStringLiteral("the answer to the account's earlier one was refused");
            if (m_account && !m_auth.answered && m_account->AnswerRequestChallenge(nh, sip, destination, refusal)) {
                m_auth.answered = true;
                m_auth.holdsCredential = true;
                m_auth.KeepRetries(nh, destination);
                return;
            }
            if (m_account)
                Log(1, QStringLiteral("UAC [uas=%1]: challenge to the SUBSCRIBE to %2 not answered: %3")
                           .arg(m_target, destination, refusal));
            OnStateChanged(StateTerminated);
            return;
        }
        if (status < 200)
            return;
        m_auth.answered = false;
        if (status < 300) {
            m_auth.Note(sip, true);
            m_auth.KeepRetries(nh, m_auth.NextHop());
        }
        if (status >= 300 || substate == nua_substate_terminated) {
            OnStateChanged(StateTerminated);
            return;
        }
        if (m_state < StateAccepted)
            OnStateChanged(StateAccepted);
        return;
    case nua_i_notify:
        OnNotify(sip, substate);
        return;
    case nua_r_unsubscribe:
        if (status >= 200)
            OnStateChanged(StateTerminated);
        return;
    default:
        return;
    }
}

void COutgoingSubscription::OnNotify(const sip_s* sip, int substate)
{
    if (!m_handle)
        return;
    m_lastNotify = m_clock.elapsed();
    m_auth.Note(sip, false);
    m_auth.KeepRetries(m_handle, m_auth.established ? m_auth.NextHop() : m_remoteUri);
    if (!m_stopping && IsPresence() && sip && sip->sip_payload && sip->sip_payload->pl_len > 0) {
        QString refusal;
        const QList<PresenceTuple> tuples
            = ReducePidf(QByteArray(sip->sip_payload->pl_data, int(sip->sip_payload->pl_len)), &refusal);
        if (!refusal.isEmpty())
            Log(2, QStringLiteral("Warning [uas=%1]: presence NOTIFY body refused: %2").arg(m_target, refusal));
        for (const PresenceTuple& t : tuples) {
            const bool changed = t.contact != m_reportContact || t.basic != m_basic || t.status != m_status
                                 || t.statistic != m_statistic || t.radioState != m_radioState;
            if (t.status == QLatin1String("TERM:MSG")) {
                const QString keptContact = m_reportContact;
                const QString keptNote = m_note;
                m_reportContact = t.contact;
                m_note = t.statistic;
                Report(true);
                m_reportContact = keptContact;
                m_note = keptNote;
                continue;
            }
            m_reportContact = t.contact;
            m_basic = t.basic;
            m_status = t.status;
            m_statistic = t.statistic;
            m_radioState = t.radioState;
            m_resource = t.resource;
            m_note.clear();
            QueuePresence();
            if (changed)
                Report(false);
            if (t.started && m_owner->Wrapper())
                m_owner->Wrapper()->RepublishPresence();
        }
    }
    if (substate == nua_substate_terminated)
        OnStateChanged(StateTerminated);
    else if (substate == nua_substate_active)
        OnStateChanged(StateActive);
    else if (substate == nua_substate_pending)
        OnStateChanged(StatePending);
}

void COutgoingSubscription::OnStateChanged(int state)
{
    static const char* const names[] = {"NULL", "SENT", "ACCEPTED", "PENDING", "ACTIVE", "TERMINATED"};
    Log(4, QStringLiteral("Presence subscription [outgong] to %1 is %2").arg(m_target, QLatin1String(names[state])));
    m_state = state;
    m_active = state != StateTerminated;
    if (state == StateTerminated) {
        Log(5, QStringLiteral("STOPPED [uas=%1] - MARK uac subscription as TERMINATED").arg(m_target));
        Forget();
        KillRetry();
        if (!m_stopping && IsPresence()) {
            if (m_status != QLatin1String("UNKNOWN"))
                ReportUnavailable();
            StartRetry();
        }
        return;
    }
    if (state == StateAccepted && IsPresence())
        MarkAccepted();
}

void COutgoingSubscription::Forget()
{
    if (m_handle && !IsRefer())
        nua_handle_destroy(m_handle);
    m_handle = nullptr;
    m_active = false;
}

void COutgoingSubscription::KillRetry()
{
    if (m_retry != 0)
        killTimer(m_retry);
    m_retry = 0;
}

void COutgoingSubscription::StartRetry()
{
    KillRetry();
    m_retry = startTimer(RetryIntervalMs, Qt::CoarseTimer);
}

void COutgoingSubscription::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_retry)
        return;
    KillRetry();
    if (!m_stopping)
        Start();
}

void COutgoingSubscription::CheckLiveness(bool reachable)
{
    if (m_stopping || !IsPresence())
        return;
    if (reachable) {
        KillRetry();
        if (!m_handle)
            Start();
        return;
    }
    const bool silent = m_clock.elapsed() - m_lastNotify > SilenceMs;
    if (silent)
        ReportUnavailable();
    if (m_handle && m_state == StateActive && silent) {
        Forget();
        m_state = StateTerminated;
        StartRetry();
    }
}

void COutgoingSubscription::Stop()
{
    m_stopping = true;
    KillRetry();
    if (IsRefer()) {
        // The stack runs the REFER subscription on with the call; nothing reaches this object.
        m_handle = nullptr;
        m_active = false;
        return;
    }
    if (!m_handle)
        return;
    if (m_active && (m_state == StateAccepted || m_state == StateActive)) {
        const QByteArray wg67 = QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
        nua_unsubscribe(m_handle, SIPTAG_EVENT_STR("presence"), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        Log(5, OnePass(QStringLiteral("STOPPING [uas=%1, status=%2] - send stop uac subscription"), m_target, m_state));
        return;
    }
    Log(5,
        OnePass(QStringLiteral("STOPPING [uas=%1, status=%2] - MAKE uac subscription as TERMINATED"), m_target,
                m_state));
    Forget();
}

void COutgoingSubscription::QueuePresence()
{
    if (m_reportContact.indexOf(QLatin1Char('@'), 1) < 0)
        m_queue.clear();
    qint64 sequence = m_clock.elapsed();
    if (m_lastNotify + 1 >= sequence)
        sequence = m_lastNotify + 1;
    m_lastNotify = sequence;
    m_queue.insert(m_reportContact, {sequence, m_basic, m_status, m_note, m_resource, m_statistic, m_radioState});
    Log(5, OnePass(QStringLiteral("OUT SUBSCRIPTION to %1 [count=%2]"), m_remoteUri, m_queue.size()));
}

void COutgoingSubscription::ReportQueued()
{
    if (!IsPresence())
        return;
    if (m_queue.isEmpty()) {
        m_owner->ReportPresence(m_reportContact, m_basic, m_status, m_note, m_resource, m_statistic, m_radioState);
        return;
    }
    QList<QPair<qint64, QString>> order;
    for (auto it = m_queue.cbegin(); it != m_queue.cend(); ++it)
        order.append({it->sequence, it.key()});
    std::sort(order.begin(), order.end());
    const QHash<QString, Queued> copy = m_queue;
    for (const auto& entry : order) {
        const Queued& q = copy[entry.second];
        m_owner->ReportPresence(entry.second, q.basic, q.status, q.note, q.resource, q.statistic, q.radioState);
    }
}

void COutgoingSubscription::Report(bool message)
{
    if (!m_active)
        return;
    if (message)
        m_owner->ReportPresence(m_reportContact, QString(), QStringLiteral("TERM:MSG"), m_note, QString(), QString(),
                                QString());
    else
        m_owner->ReportPresence(m_reportContact, m_basic, m_status, m_note, m_resource, m_statistic, m_radioState);
}

void COutgoingSubscription::MarkUnavailable()
{
    m_reportContact = m_remoteUri;
    m_basic = QStringLiteral("closed");
    m_status = QStringLiteral("UNKNOWN");
    m_note = QStringLiteral("remote side is unavailable");
    m_resource.clear();
    m_queue.clear();
}

void COutgoingSubscription::MarkAccepted()
{
    m_basic = QStringLiteral("open");
    m_status = QStringLiteral("TERM:FREE");
    m_note = QStringLiteral("host ACCEPTED");
    m_resource.clear();
    Report(false);
}

void COutgoingSubscription::ReportUnavailable()
{
    MarkUnavailable();
    // Reported whether or not the subscription still runs: the peer is gone either way.
    m_owner->ReportPresence(m_reportContact, m_basic, m_status, m_note, m_resource, m_statistic, m_radioState);
}

COutgoingSubscriptions::~COutgoingSubscriptions()
{
    qDeleteAll(m_order);
}

COutgoingSubscription* COutgoingSubscriptions::Add(const QString& settings, const QString& transportName)
{
    auto* subscription = new COutgoingSubscription(this, settings);
    AddWithTransport(subscription, transportName);
    return subscription;
}

void COutgoingSubscriptions::AddWithTransport(COutgoingSubscription* subscription, const QString& transportName)
{
    if (!m_entries.contains(subscription))
        m_order.append(subscription);
    m_entries.insert(subscription, transportName);
}

void COutgoingSubscriptions::StartAll(CPJSIPWrapper* wrapper)
{
    if (m_wrapper)
        StopAll();
    m_wrapper = wrapper;
    for (COutgoingSubscription* s : Subscriptions())
        s->Start();
}

void COutgoingSubscriptions::StopAll()
{
    if (!m_wrapper)
        return;
    for (COutgoingSubscription* s : Subscriptions())
        s->Stop();
}

bool COutgoingSubscriptions::IsFinished() const
{
    for (COutgoingSubscription* s : m_order) {
        if (s->HasHandle()) {
            if (m_wrapper)
                m_wrapper->StackLog(
                    5, WrapperSender,
                    OnePass(QStringLiteral("STOPPING [uas=%1, status=%2] - wait destoy uac subscription"), s->Target(),
                            s->State()));
            return false;
        }
    }
    return true;
}

void COutgoingSubscriptions::ReportAll()
{
    for (COutgoingSubscription* s : Subscriptions())
        s->ReportQueued();
}

void COutgoingSubscriptions::OnPeerReachability(const QString& hostPort, bool reachable)
{
    for (COutgoingSubscription* s : Subscriptions()) {
        if (s->TargetHostPort() == hostPort)
            s->CheckLiveness(reachable);
    }
}

void COutgoingSubscriptions::ReportPresence(const QString& contact, const QString& basic, const QString& status,
                                            const QString& note, const QString& resource, const QString& statistic,
                                            const QString& radioState)
{
    if (!m_wrapper)
        return;
    m_wrapper->StackLog(3, WrapperSender,
                        OnePass(QStringLiteral("Presence info [contact=%1, basic=%2, zurv=%3, note=%4, "
                                               "resource=%5, stat=%6, count=%7]"),
                                contact, basic, status, note, resource, statistic, m_order.size()));
    const QString text = status.isEmpty() ? basic : basic + QLatin1Char('~') + status;
    m_wrapper->ReportAddressStatus(contact, text, note, resource, statistic, radioState);
}

void COutgoingSubscriptions::RemoveForSession(CPJSIPSession* session)
{
    for (COutgoingSubscription* s : Subscriptions()) {
        if (s->Session() != session)
            continue;
        s->Stop();
        m_entries.remove(s);
        m_order.removeAll(s);
        delete s;
    }
}

void COutgoingSubscriptions::Remove(COutgoingSubscription* subscription)
{
    if (!m_entries.remove(subscription))
        return;
    m_order.removeAll(subscription);
    subscription->Stop();
    delete subscription;
}

QList<COutgoingSubscription*> COutgoingSubscriptions::Subscriptions() const
{
    return m_order;
}
