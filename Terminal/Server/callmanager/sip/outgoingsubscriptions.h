#pragma once

#include "sipdialogauth.h"

#include "pjsipwrapper.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class COutgoingSubscriptions;
class COutgoingRegistration;
class CPJSIPSession;

// One presence tuple of a NOTIFY reduced to the texts the engine reports.
struct PresenceTuple
{
    QString contact;
    QString basic;
    QString status;
    QString resource;
    QString statistic;
    QString radioState;
    bool started = false;
};

// A presence subscription to a peer ("PRESENCE:<expiry>:<user@host[:port]>"), or the REFER
// subscription of a call this terminal transfers. Presence is refreshed by the stack; a
// terminated or silent subscription is reported unavailable and started again after 10 s.
class COutgoingSubscription : public QObject, public CSipHandleOwner
{
    Q_OBJECT
public:
    static constexpr int RetryIntervalMs = 10000;
    static constexpr int SilenceMs = 5000;
    // Subscription states as the wrapper numbers them.
    enum SubState { StateNull = 0, StateSent = 1, StateAccepted = 2, StatePending = 3, StateActive = 4, StateTerminated = 5 };

    COutgoingSubscription(COutgoingSubscriptions* owner, const QString& settings, CPJSIPSession* session = nullptr);
    ~COutgoingSubscription() override;

    // Splits a subscriber entry: event name, expiry (-1 when not a number) and target text.
    static void ParseSettings(const QString& settings, QString& event, qint64& expiry, QString& target);
    // Bounds of a presence document from a peer: a few tuples take a few kilobytes and a handful
    // of levels; a larger or deeper one is refused before it is parsed into a tree.
    static constexpr int MaxPidfBytes = 32768;
    static constexpr int MaxPidfDepth = 32;
    // The tuples of a PIDF document with the system's extension elements. A document over the
    // bounds, or with a document type declaration, gives none and its reason in refusal.
    static QList<PresenceTuple> ReducePidf(const QByteArray& body, QString* refusal = nullptr);

    void Start();
    void Stop();
    bool PrepareUris();
    void CheckLiveness(bool reachable);
    void ReportQueued();
    void OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh, const sip_s* sip,
                      void* tags) override;
    // A NOTIFY of the REFER subscription (arrives on the call's handle).
    void OnReferNotify(const sip_s* sip);
    void OnReferAnswer(int status, const char* phrase);

    bool IsPresence() const { return m_event.toUpper() == QLatin1String("PRESENCE"); }
    bool IsRefer() const { return m_event.toUpper() == QLatin1String("REFER"); }
    bool IsActive() const { return m_active; }
    bool HasHandle() const { return m_handle != nullptr; }
    int State() const { return m_state; }
    QString Event() const { return m_event; }
    qint64 Expiry() const { return m_expiry; }
    QString Target() const { return m_target; }
    QString TargetHostPort() const { return m_targetHostPort; }
    QString RemoteUri() const { return m_remoteUri; }
    QString LocalUri() const { return m_localUri; }
    CPJSIPSession* Session() const { return m_session; }
    QString Status() const { return m_status; }
    bool RetryPending() const { return m_retry != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool SendRefer();
    void OnNotify(const sip_s* sip, int substate);
    void OnStateChanged(int state);
    void QueuePresence();
    void Report(bool message);
    void MarkUnavailable();
    void MarkAccepted();
    void ReportUnavailable();
    void Forget();
    void KillRetry();
    void StartRetry();
    void Log(int level, const QString& text) const;

    COutgoingSubscriptions* m_owner;
    QString m_event;
    qint64 m_expiry = 0;
    QString m_target;
    QString m_targetHostPort;
    QString m_localUri;
    QString m_contact;
    QString m_remoteUri;
    PJIOQUEUE::cpjsiptransport* m_transport = nullptr;
    nua_handle_s* m_handle = nullptr;
    CPJSIPSession* m_session = nullptr;
    COutgoingRegistration* m_account = nullptr;
    // Where the subscription's requests go and whether the account answered a challenge.
    SipDialogAuth m_auth;
    bool m_active = false;
    bool m_stopping = false;
    int m_state = StateNull;
    int m_retry = 0;
    QElapsedTimer m_clock;
    qint64 m_lastNotify = 0;

    QString m_reportContact;
    QString m_basic;
    QString m_status;
    QString m_note;
    QString m_statistic;
    QString m_radioState;
    QString m_resource;
    struct Queued
    {
        qint64 sequence;
        QString basic, status, note, resource, statistic, radioState;
    };
    QHash<QString, Queued> m_queue;
};

// Every outgoing subscription of every point (presence entries and REFER clients of calls).
class COutgoingSubscriptions
{
public:
    COutgoingSubscriptions() = default;
    virtual ~COutgoingSubscriptions();
    COutgoingSubscriptions(const COutgoingSubscriptions&) = delete;
    COutgoingSubscriptions& operator=(const COutgoingSubscriptions&) = delete;

    COutgoingSubscription* Add(const QString& settings, const QString& transportName);
    void AddWithTransport(COutgoingSubscription* subscription, const QString& transportName);
    void StartAll(CPJSIPWrapper* wrapper);
    void StopAll();
    bool IsFinished() const;
    void ReportAll();
    void OnPeerReachability(const QString& hostPort, bool reachable);
    void ReportPresence(const QString& contact, const QString& basic, const QString& status, const QString& note,
                        const QString& resource, const QString& statistic, const QString& radioState);
    void RemoveForSession(CPJSIPSession* session);
    void Remove(COutgoingSubscription* subscription);

    QString TransportNameOf(const COutgoingSubscription* subscription) const { return m_entries.value(subscription); }
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }
    // A wrapper that is not started still serves REFER clients.
    void SetWrapper(CPJSIPWrapper* wrapper) { m_wrapper = wrapper; }
    QList<COutgoingSubscription*> Subscriptions() const;

private:
    QHash<const COutgoingSubscription*, QString> m_entries;
    QList<COutgoingSubscription*> m_order;
    CPJSIPWrapper* m_wrapper = nullptr;
};
