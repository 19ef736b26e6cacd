#pragma once

#include "pjsipwrapper.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QTimer>

class CIncomingSubscriptions;
class CPJSIPSession;

// A subscription a peer made to this terminal: a watcher of its presence (own status,
// statistic and text messages, at most one unchanged-status NOTIFY per 1000 ms), or the
// implicit subscription of a REFER received within a call (sipfrag reports of the transfer).
class CIncomingSubscription : public QObject, public CSipHandleOwner
{
    Q_OBJECT
public:
    static constexpr int RateLimitMs = 1000;
    // RFC 3856: the presence package's default duration when a SUBSCRIBE names none.
    static constexpr qint64 DefaultPresenceExpiry = 3600;

    CIncomingSubscription(CIncomingSubscriptions* owner, const QString& cid, const QHostAddress& address, quint16 port);
    ~CIncomingSubscription() override;

    bool OnSubscribe(nua_s* nua, nua_handle_s* nh, const sip_s* sip, const QString& event, void* tags = nullptr);
    bool SendPresence(const QString& text);
    bool SendText(const QString& text) { return SendPresence(QString(text)); }
    // 4 active, 5 terminated.
    bool NotifyRefer(int state, int code, const char* reason = nullptr);
    void End();
    bool EndPresence();
    bool EndRefer();
    void OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh, const sip_s* sip,
                      void* tags) override;
    bool Answers(int event) const override;
    bool OpenedHere() const override { return false; }
    // Where its SUBSCRIBE came from (a From host is anybody's to write).
    QHostAddress FarEnd() const override { return m_address; }
    void SetContact(const QString& text);

    bool IsActive() const { return m_active; }
    // Ended, its last NOTIFY still waiting for the answer.
    bool IsClosing() const { return m_closing; }
    bool IsRefer() const { return m_event.toUpper() == QLatin1String("REFER"); }
    bool IsPresence() const { return m_event.toUpper() == QLatin1String("PRESENCE"); }
    QString Cid() const { return m_cid; }
    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    qint64 Expiry() const { return m_expiry; }
    QString ReferTo() const { return m_referTo; }
    QByteArray Contact() const { return m_contact; }
    bool Pending() const { return m_pending; }
    void SetSession(CPJSIPSession* session) { m_session = session; }
    CPJSIPSession* Session() const { return m_session; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool AcceptPresence(nua_s* nua, const sip_s* sip);
    bool AcceptRefer(nua_s* nua, const sip_s* sip, void* tags);
    void OnRefresh(nua_s* nua, const sip_s* sip);
    bool PresenceChanged() const;
    bool RateLimit();
    void TearDown();
    void Detach();
    void ArmExpiry();
    QString Where() const;
    void Log(int level, const QString& text) const;
    // Tells a change of the subscription's state (the stack's state names).
    void LogState(const char* name);

    CIncomingSubscriptions* m_owner;
    QString m_cid;
    QHostAddress m_address;
    quint16 m_port;
    QString m_event;
    qint64 m_expiry = 0;
    QString m_referTo;
    QByteArray m_referEvent;
    QByteArray m_contact;
    QByteArray m_lastStatus;
    QByteArray m_stateName;
    bool m_active = false;
    bool m_ownsHandle = false;
    bool m_closing = false;
    nua_handle_s* m_handle = nullptr;
    nua_s* m_nua = nullptr;
    CPJSIPSession* m_session = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastLimited = 0;
    bool m_pending = false;
    int m_rateTimer = 0;
    QTimer m_expiryTimer;
};

// Subscriptions peers made to this terminal, by Call-ID.
class CIncomingSubscriptions
{
public:
    explicit CIncomingSubscriptions(CPJSIPWrapper* wrapper) : m_wrapper(wrapper) {}
    virtual ~CIncomingSubscriptions();
    CIncomingSubscriptions(const CIncomingSubscriptions&) = delete;
    CIncomingSubscriptions& operator=(const CIncomingSubscriptions&) = delete;

    // An out-of-dialog SUBSCRIBE the stack handed over.
    void OnSubscribeRequest(nua_s* nua, nua_handle_s* nh, const sip_s* sip);
    void Attach(CIncomingSubscription* subscription);
    void Remove(CIncomingSubscription* subscription);
    void Purge();
    bool NotifyAll();
    bool SendTextTo(const QString& address, const QString& text);
    void EndAll();
    bool IsFinished() const;
    void MarkCleanup() { m_cleanup = true; }
    bool CleanupPending() const { return m_cleanup; }
    // A call session that goes: no subscription refers to it any more.
    void ForgetSession(CPJSIPSession* session);
    int Count() const { return m_subscriptions.size(); }
    int ActiveCount() const;
    CIncomingSubscription* Find(const QString& cid) const { return m_subscriptions.value(cid, nullptr); }
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }

private:
    void EndWalk();

    CPJSIPWrapper* m_wrapper;
    QMultiHash<QString, CIncomingSubscription*> m_subscriptions;
    bool m_busy = false;
    bool m_cleanup = false;
};
