#include "outgoingregistrations.h"

#include "log/onepassargs.h"

#include "pjsiptransport.h"

#include <sofia-sip/msg_header.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/url.h>

namespace {

const char* const WrapperSender = "CPJSIPWrapper";

QByteArray Cut(const QByteArray& bytes, int limit)
{
    return bytes.left(limit);
}

// A challenge's realm parameter without its quotes.
QByteArray UnquotedRealm(const char* realm)
{
    QByteArray text(realm);
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

QByteArray Wg67Header()
{
    return QByteArrayLiteral("WG67-Version: ") + CPJSIPWrapper::Wg67Version;
}

// The expiry the server granted our contact: its "expires" parameter, else the Expires header.
int GrantedExpiration(const sip_t* sip, const QByteArray& login)
{
    if (!sip)
        return 0;
    for (const sip_contact_t* m = sip->sip_contact; m; m = m->m_next) {
        if (!login.isEmpty() && (!m->m_url->url_user || login != m->m_url->url_user))
            continue;
        if (m->m_expires)
            return QByteArray(m->m_expires).toInt();
        return sip->sip_expires ? int(sip->sip_expires->ex_delta) : 0;
    }
    return 0;
}

} // namespace

COutgoingRegistration::COutgoingRegistration(COutgoingRegistrations* owner, const QString& account)
    : m_owner(owner)
{
    m_retry.setSingleShot(true);
    m_retry.setTimerType(Qt::CoarseTimer);
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &COutgoingRegistration::OnRetry);

    const int firstColon = account.indexOf(QLatin1Char(':'));
    if (firstColon < 0)
        return;
    m_login = Cut(account.left(firstColon).toLatin1(), 100);
    const int secondColon = account.indexOf(QLatin1Char(':'), firstColon + 1);
    if (secondColon < 0)
        return;
    m_password = Cut(account.mid(firstColon + 1, secondColon - firstColon - 1).toLatin1(), 128);
    const int at = account.indexOf(QLatin1Char('@'), secondColon + 1);
    if (at < 0)
        return;

    bool ok = false;
    const uint interval = account.mid(secondColon + 1, at - secondColon - 1).toUInt(&ok, 10);
    m_expiry = ok && interval >= 60 ? interval : 60;

    const QStringList items = account.mid(at + 1).split(QLatin1Char(';'));
    QString registrar = items.value(0);
    if (!registrar.contains(QLatin1Char(':')))
        registrar += QStringLiteral(":5060");
    for (int i = 1; i < items.size(); ++i) {
        if (items.at(i).trimmed().contains(QLatin1String("publish=no"), Qt::CaseInsensitive))
            m_publish = false;
    }
    const QByteArray server = registrar.toLatin1();
    m_registrarUri = Cut("sip:" + server, 128);
    m_addressOfRecord = Cut(m_login + '@' + server, 120);
    m_fromUri = Cut(QStringLiteral("%1 <sip:%2@%3>").arg(QString::fromLatin1(m_login), QString::fromLatin1(m_login),
                                                         registrar).toLatin1(), 120);
    m_toUri = m_fromUri;
}

COutgoingRegistration::~COutgoingRegistration()
{
    m_retry.stop();
    DestroyRegistrationClient();
    DestroyPublicationClient();
}

void COutgoingRegistration::Log(int level, const QString& text) const
{
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    if (wrapper)
        wrapper->StackLog(level, WrapperSender, text);
}

void COutgoingRegistration::DestroyRegistrationClient()
{
    if (m_regClient) {
        nua_handle_destroy(m_regClient);
        m_regClient = nullptr;
    }
}

void COutgoingRegistration::DestroyPublicationClient()
{
    if (m_pubClient) {
        nua_handle_destroy(m_pubClient);
        m_pubClient = nullptr;
    }
}

bool COutgoingRegistration::MakeContact()
{
    if (!m_transport || m_expiry == 0)
        return false;
    QString contact;
    if (!m_login.isEmpty()) {
        contact = QStringLiteral("%1 <%2:%3@%4:%5>")
                      .arg(QString::fromLatin1(m_login), m_transport->Scheme(), QString::fromLatin1(m_login),
                           m_transport->Address().toString(), QString::number(m_transport->Port()));
    } else {
        contact = m_transport->Id();
    }
    m_contact = Cut(contact.toLatin1(), 512);
    return true;
}

void COutgoingRegistration::Login()
{
    if (m_active)
        Logoff();
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    if (!wrapper)
        return;
    m_transport = wrapper->FindTransportByName(m_owner->TransportNameOf(this));
    if (!MakeContact())
        return;

    DestroyRegistrationClient();
    // REGISTER and PUBLISH go to the registrar only: their refreshes carry the credential it
    // asked for (other handles carry one only where challenged).
    m_regClient = nua_handle(m_transport->Stack(), static_cast<CSipHandleOwner*>(this), SIPTAG_TO_STR(m_toUri.constData()),
                             SIPTAG_FROM_STR(m_fromUri.constData()), NUTAG_AUTH_CACHE(nua_auth_cache_dialog), TAG_END());
    if (!m_regClient)
        return;
    m_regChallengeAnswered = false;
    const QByteArray expires = QByteArray::number(m_expiry == 0 ? 60 : m_expiry);
    const QByteArray wg67 = Wg67Header();
    nua_register(m_regClient, NUTAG_REGISTRAR(URL_STRING_MAKE(m_registrarUri.constData())),
                 SIPTAG_CONTACT_STR(m_contact.constData()), SIPTAG_EXPIRES_STR(expires.constData()),
                 SIPTAG_HEADER_STR(wg67.constData()), TAG_END());

    Log(5, QStringLiteral("Start Login [srv=%1, login=%2]").arg(QString::fromLatin1(m_registrarUri),
                                                                QString::fromLatin1(m_login)));
    m_registered = false;
    if (m_publish)
        InitPublication();
    m_active = true;
}

void COutgoingRegistration::Logoff()
{
    if (m_registered) {
        if (m_regClient) {
            m_regChallengeAnswered = false;
            const QByteArray wg67 = Wg67Header();
            nua_unregister(m_regClient, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        }
        Log(5, QStringLiteral("Start Logoff [srv=%1, login=%2]").arg(QString::fromLatin1(m_registrarUri),
                                                                     QString::fromLatin1(m_login)));
    }
    if (m_publish && m_pubClient) {
        if (m_published)
            SendPublication(false, false);
        else
            DestroyPublicationClient();
    }
    if (!m_registered)
        DestroyRegistrationClient();
    m_active = false;
    m_retry.stop();
}

bool COutgoingRegistration::InitPublication()
{
    DestroyPublicationClient();
    if (!m_transport || !m_transport->Stack())
        return false;
    m_pubClient = nua_handle(m_transport->Stack(), static_cast<CSipHandleOwner*>(this), SIPTAG_TO_STR(m_toUri.constData()),
                             SIPTAG_FROM_STR(m_fromUri.constData()), NUTAG_AUTH_CACHE(nua_auth_cache_dialog), TAG_END());
    m_published = false;
    return m_pubClient != nullptr;
}

void COutgoingRegistration::SendPublication(bool active, bool started)
{
    if (!m_publish || !m_pubClient || !m_registered)
        return;
    m_pubChallengeAnswered = false;
    const QByteArray wg67 = Wg67Header();
    if (!active) {
        nua_unpublish(m_pubClient, SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
        return;
    }
    QByteArray body = CPJSIPWrapper::CreatePidf(QString::fromLatin1(m_addressOfRecord));
    CPJSIPWrapper* wrapper = m_owner->Wrapper();
    if (wrapper)
        wrapper->DecoratePresence(body, QString(), started);
    const QByteArray expires = QByteArray::number(m_expiry == 0 ? 60 : m_expiry);
    nua_publish(m_pubClient, NUTAG_URL(m_registrarUri.constData()), SIPTAG_EVENT_STR("presence"),
                SIPTAG_CONTENT_TYPE_STR("application/pidf+xml"), SIPTAG_PAYLOAD_STR(body.constData()),
                SIPTAG_EXPIRES_STR(expires.constData()), SIPTAG_HEADER_STR(wg67.constData()), TAG_END());
}

void COutgoingRegistration::Authenticate(nua_handle_s* nh, const char* scheme, const QByteArray& realm)
{
    // The credential names the realm of this challenge only; the password never leaves here
    // otherwise.
    m_scheme = scheme;
    m_realm = realm;
    QByteArray quotedRealm = m_realm;
    if (!quotedRealm.startsWith('"'))
        quotedRealm = '"' + quotedRealm + '"';
    const QByteArray credential = m_scheme + ':' + quotedRealm + ':' + m_login + ':' + m_password;
    nua_authenticate(nh, NUTAG_AUTH(credential.constData()), TAG_END());
}

bool COutgoingRegistration::AnswerChallenge(nua_handle_s* nh, const sip_s* sip, bool& answered)
{
    if (answered || !sip || m_login.isEmpty())
        return false;
    const msg_auth_t* challenge = sip->sip_www_authenticate ? sip->sip_www_authenticate : sip->sip_proxy_authenticate;
    for (; challenge; challenge = challenge->au_next) {
        const char* realm = msg_params_find(challenge->au_params, "realm=");
        if (!challenge->au_scheme || !realm)
            continue;
        const QByteArray unquoted = UnquotedRealm(realm);
        if (!m_registrarRealms.contains(unquoted) && m_registrarRealms.size() < MaxRegistrarRealms)
            m_registrarRealms.append(unquoted);
        answered = true;
        Authenticate(nh, challenge->au_scheme, realm);
        return true;
    }
    return false;
}

bool COutgoingRegistration::AnswerRequestChallenge(nua_handle_s* nh, const sip_s* sip, const QString& destination,
                                                   QString& refusal)
{
    const QString own = QString::fromLatin1(m_registrarUri);
    if (destination.isEmpty() || CPJSIPWrapper::NormalisedHostPort(destination).compare(own, Qt::CaseInsensitive) != 0) {
        refusal = QStringLiteral("the request went to %1, the account answers %2 only").arg(destination, own);
        return false;
    }
    if (!sip || m_login.isEmpty()) {
        refusal = QStringLiteral("no credential");
        return false;
    }
    QStringList named;
    for (const msg_auth_t* list : {sip->sip_www_authenticate, sip->sip_proxy_authenticate}) {
        for (const msg_auth_t* challenge = list; challenge; challenge = challenge->au_next) {
            const char* realm = msg_params_find(challenge->au_params, "realm=");
            if (!challenge->au_scheme || !realm)
                continue;
            if (m_registrarRealms.contains(UnquotedRealm(realm))) {
                Authenticate(nh, challenge->au_scheme, realm);
                return true;
            }
            named << QString::fromLatin1(UnquotedRealm(realm).left(64));
        }
    }
    refusal = m_registrarRealms.isEmpty()
        ? QStringLiteral("%1 has named no realm to the account's registration").arg(own)
        : QStringLiteral("realm \"%1\" is not the realm of %2").arg(named.join(QStringLiteral("\", \"")), own);
    return false;
}

void COutgoingRegistration::OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh,
                                         const sip_s* sip, void*)
{
    const QString reason = QString::fromLatin1(phrase ? phrase : "");
    switch (event) {
    case nua_r_register:
    case nua_r_unregister:
        if (nh != m_regClient || status < 200)
            return;
        if ((status == 401 || status == 407) && AnswerChallenge(nh, sip, m_regChallengeAnswered))
            return;
        m_regChallengeAnswered = false;
        if (event == nua_r_unregister)
            OnRegistrationResult(int(m_expiry), status, 0, status < 300 ? 0 : 1, reason);
        else if (status >= 200 && status < 300)
            OnRegistrationResult(int(m_expiry), status, GrantedExpiration(sip, m_login), 0, reason);
        else
            OnRegistrationResult(int(m_expiry), status, 0, 1, reason);
        return;
    case nua_r_publish:
    case nua_r_unpublish: {
        if (nh != m_pubClient || status < 200)
            return;
        if ((status == 401 || status == 407) && AnswerChallenge(nh, sip, m_pubChallengeAnswered))
            return;
        m_pubChallengeAnswered = false;
        int expiration = 0;
        if (event == nua_r_publish && sip && sip->sip_expires)
            expiration = int(sip->sip_expires->ex_delta);
        // Stack failures (no answer, transport errors) come with codes of 900 and more.
        OnPublicationResult(status, expiration, status >= 900 ? 1 : 0, reason);
        return;
    }
    default:
        return;
    }
}

void COutgoingRegistration::OnRegistrationResult(int interval, int code, int expiration, int status,
                                                 const QString& reason)
{
    const QString srv = QString::fromLatin1(m_registrarUri);
    const QString login = QString::fromLatin1(m_login);
    if (status == 0 && interval > 0 && expiration > 0) {
        const bool wasRegistered = m_registered;
        m_registered = true;
        Log(5, QStringLiteral("Login result [srv=%1, login=%2] - SUCCESS").arg(srv, login));
        if (m_publish && !wasRegistered)
            SendPublication(true, true);
        return;
    }
    m_registered = false;
    if (expiration != 0 || code > 299) {
        Log(5, OnePass(QStringLiteral("Login result [srv=%1, login=%2] - FAIL[%3->%4]"), srv, login, code, reason));
    } else {
        Log(5, QStringLiteral("Logoff result [srv=%1, login=%2] - OK").arg(srv, login));
        if (m_publish)
            SendPublication(false, false);
    }
    DestroyRegistrationClient();
    if (m_active)
        m_retry.start(RetryIntervalMs);
}

void COutgoingRegistration::OnPublicationResult(int code, int expiration, int status, const QString& reason)
{
    if (code == 401 || code == 407)
        return;
    m_published = false;
    if (code >= 200 && code <= 299 && status == 0) {
        if (expiration > 0)
            m_published = true;
        else
            DestroyPublicationClient();
        return;
    }
    DestroyPublicationClient();
    if (status != 0)
        Log(1, QStringLiteral("Client publication (PUBLISH) failed, status=%1, msg=%2").arg(code).arg(reason.left(80)));
    if (code == 408 || code == 412) {
        if (InitPublication())
            SendPublication(true, false);
    } else if (status == 0) {
        Log(1, QStringLiteral("Client publication (PUBLISH) failed (%1/%2)").arg(code).arg(reason));
    }
}

void COutgoingRegistration::OnRetry()
{
    if (!m_active)
        return;
    m_active = false;
    Login();
}

COutgoingRegistrations::~COutgoingRegistrations()
{
    for (const auto& entry : qAsConst(m_entries))
        delete entry.first;
}

COutgoingRegistration* COutgoingRegistrations::Add(const QString& account, const QString& transportName)
{
    auto* registration = new COutgoingRegistration(this, account);
    m_entries.append(qMakePair(registration, transportName));
    return registration;
}

void COutgoingRegistrations::StartAll(CPJSIPWrapper* wrapper)
{
    if (m_wrapper)
        StopAll();
    m_wrapper = wrapper;
    for (const auto& entry : qAsConst(m_entries))
        entry.first->Login();
}

void COutgoingRegistrations::StartPoint(const QString& transportName)
{
    if (!m_wrapper)
        return;
    for (const auto& entry : qAsConst(m_entries)) {
        if (entry.second == transportName)
            entry.first->Login();
    }
}

void COutgoingRegistrations::StopAll()
{
    if (!m_wrapper)
        return;
    for (const auto& entry : qAsConst(m_entries))
        entry.first->Logoff();
    // The wrapper stays known: the logoff answers still arrive and are logged through it.
}

bool COutgoingRegistrations::IsFinished() const
{
    for (const auto& entry : qAsConst(m_entries)) {
        const COutgoingRegistration* r = entry.first;
        if (r->HasRegistrationClient() || r->HasPublicationClient()) {
            if (m_wrapper)
                m_wrapper->StackLog(5, WrapperSender, QStringLiteral("STOPPING [login=%1, uas=%2] - wait unregister")
                                                          .arg(QString::fromLatin1(r->LoginName()),
                                                               QString::fromLatin1(r->RegistrarUri())));
            return false;
        }
    }
    return true;
}

void COutgoingRegistrations::RepublishAll()
{
    for (const auto& entry : qAsConst(m_entries)) {
        if (entry.first->PublishEnabled())
            entry.first->SendPublication(true, false);
    }
}

COutgoingRegistration* COutgoingRegistrations::FindByServer(const QString& hostPort) const
{
    const QString wanted = CPJSIPWrapper::NormalisedHostPort(hostPort, true);
    for (const auto& entry : qAsConst(m_entries)) {
        const QString uri = QString::fromLatin1(entry.first->RegistrarUri());
        // Only plain "sip:" registrars; host and port compared whole.
        if (!uri.startsWith(QLatin1String("sip:")))
            continue;
        if (CPJSIPWrapper::NormalisedHostPort(uri, true).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.first;
    }
    return nullptr;
}

COutgoingRegistration* COutgoingRegistrations::FindByUri(const QString& uri, int& count) const
{
    count = 0;
    const QString user = CPJSIPWrapper::UriUserPart(uri);
    const QString server = CPJSIPWrapper::NormalisedHostPort(uri);
    for (const auto& entry : qAsConst(m_entries)) {
        if (QString::fromLatin1(entry.first->LoginName()) == user
            && QString::fromLatin1(entry.first->RegistrarUri()) == server) {
            count = 1;
            return entry.first;
        }
    }
    return nullptr;
}

QList<COutgoingRegistration*> COutgoingRegistrations::FindCredentials(const QString& target, int max) const
{
    QList<COutgoingRegistration*> found;
    const QString server = CPJSIPWrapper::NormalisedHostPort(target);
    for (const auto& entry : qAsConst(m_entries)) {
        if (found.size() >= max)
            break;
        if (QString::fromLatin1(entry.first->RegistrarUri()) == server)
            found.append(entry.first);
    }
    return found;
}

QString COutgoingRegistrations::TransportNameOf(const COutgoingRegistration* registration) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == registration)
            return entry.second;
    }
    return QString();
}

QList<COutgoingRegistration*> COutgoingRegistrations::Registrations() const
{
    QList<COutgoingRegistration*> list;
    for (const auto& entry : m_entries)
        list.append(entry.first);
    return list;
}
