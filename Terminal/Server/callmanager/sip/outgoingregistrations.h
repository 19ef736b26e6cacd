#pragma once

#include "pjsipwrapper.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

class COutgoingRegistrations;

// One registration account of a signalling point: REGISTER with automatic refresh, a retry
// 60 s after a failure, and the presence PUBLISH to the same server. The account answers
// digest challenges on its own requests, with the realm its server named, and on requests of
// calls and subscriptions in its name only where they went to that server.
class COutgoingRegistration : public QObject, public CSipHandleOwner
{
    Q_OBJECT
public:
    static constexpr int RetryIntervalMs = 60000;
    // Realms a registrar may name to the account's own requests that the account keeps.
    static constexpr int MaxRegistrarRealms = 8;

    // "login:password:interval@registrar[;option...]".
    COutgoingRegistration(COutgoingRegistrations* owner, const QString& account);
    ~COutgoingRegistration() override;

    void Login();
    void Logoff();
    bool MakeContact();
    bool InitPublication();
    void SendPublication(bool active, bool started);
    void OnRegistrationResult(int interval, int code, int expiration, int status, const QString& reason);
    void OnPublicationResult(int code, int expiration, int status, const QString& reason);
    void OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh, const sip_s* sip,
                      void* tags) override;

    const QByteArray& LoginName() const { return m_login; }
    const QByteArray& RegistrarUri() const { return m_registrarUri; }
    const QByteArray& Identity() const { return m_fromUri; }
    const QByteArray& AddressOfRecord() const { return m_addressOfRecord; }
    const QByteArray& Contact() const { return m_contact; }
    const QByteArray& Realm() const { return m_realm; }
    quint32 Expiry() const { return m_expiry; }
    bool PublishEnabled() const { return m_publish; }
    bool IsRegistered() const { return m_registered; }
    bool IsActive() const { return m_active; }
    bool IsPublished() const { return m_published; }
    bool HasRegistrationClient() const { return m_regClient != nullptr; }
    bool HasPublicationClient() const { return m_pubClient != nullptr; }
    const QTimer& RetryTimer() const { return m_retry; }

    // The account's own REGISTER and PUBLISH: answers a 401/407 once per request with the
    // challenge's realm, which it keeps as a realm of its registrar; false when it must fail.
    bool AnswerChallenge(nua_handle_s* nh, const sip_s* sip, bool& answered);
    // A challenge to a request of a call or a subscription in the account's name, sent to
    // `destination`: answered with the password only when that is the account's registrar (host
    // and port) and the challenge names a realm the registrar named to the account's own
    // requests. Any other host (a far end's Contact, a redirect target, a challenge a proxy
    // passed on) would get a digest of the password to attack offline (see also
    // SipDialogAuth::KeepRetries). False, with the reason, when it is not answered.
    bool AnswerRequestChallenge(nua_handle_s* nh, const sip_s* sip, const QString& destination, QString& refusal);

private:
    void DestroyRegistrationClient();
    void DestroyPublicationClient();
    void OnRetry();
    void Log(int level, const QString& text) const;
    void Authenticate(nua_handle_s* nh, const char* scheme, const QByteArray& realm);

    COutgoingRegistrations* m_owner;
    QByteArray m_login;
    QByteArray m_password;
    QByteArray m_registrarUri;
    quint32 m_expiry = 0;
    QByteArray m_fromUri;
    QByteArray m_toUri;
    QByteArray m_addressOfRecord;
    QByteArray m_realm;
    QByteArray m_scheme;
    QList<QByteArray> m_registrarRealms;
    bool m_publish = true;
    QByteArray m_contact;
    PJIOQUEUE::cpjsiptransport* m_transport = nullptr;
    nua_handle_s* m_regClient = nullptr;
    nua_handle_s* m_pubClient = nullptr;
    bool m_regChallengeAnswered = false;
    bool m_pubChallengeAnswered = false;
    bool m_registered = false;
    bool m_active = false;
    bool m_published = false;
    QTimer m_retry;
};

// Every registration account of every point.
class COutgoingRegistrations
{
public:
    COutgoingRegistrations() = default;
    virtual ~COutgoingRegistrations();

    COutgoingRegistrations(const COutgoingRegistrations&) = delete;
    COutgoingRegistrations& operator=(const COutgoingRegistrations&) = delete;

    COutgoingRegistration* Add(const QString& account, const QString& transportName);
    void StartAll(CPJSIPWrapper* wrapper);
    // Logs in the accounts of one point (a point bound after the start).
    void StartPoint(const QString& transportName);
    void StopAll();
    bool IsFinished() const;
    void RepublishAll();
    // The registration whose registrar is exactly this host and port (no port: 5060).
    COutgoingRegistration* FindByServer(const QString& hostPort) const;
    COutgoingRegistration* FindByUri(const QString& uri, int& count) const;
    QList<COutgoingRegistration*> FindCredentials(const QString& target, int max) const;

    QString TransportNameOf(const COutgoingRegistration* registration) const;
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }
    QList<COutgoingRegistration*> Registrations() const;

private:
    QList<QPair<COutgoingRegistration*, QString>> m_entries;
    CPJSIPWrapper* m_wrapper = nullptr;
};
