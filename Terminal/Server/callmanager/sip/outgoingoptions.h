#pragma once

#include "pjsipwrapper.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class COutgoingOptions;

// The OPTIONS keep-alive of one peer: every 5000 ms one probe; a probe not answered by the next
// tick reports the peer unreachable. Each probe goes on a fresh handle, so that only one is
// outstanding (the stack would otherwise retransmit it until its own time-out).
class COutgoingOptionsReq : public QObject, public CSipHandleOwner
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 5000;

    COutgoingOptionsReq(COutgoingOptions* owner, const QHostAddress& address, quint16 port,
                        const QString& transportName);
    ~COutgoingOptionsReq() override;

    void Prepare();
    void Send();
    void OnResponse(nua_handle_s* nh, const sip_s* sip);
    void StopTimer();
    void OnStackEvent(int event, int status, const char* phrase, nua_handle_s* nh, const sip_s* sip,
                      void* tags) override;

    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    QString TargetUri() const { return m_targetUri; }
    bool Waiting() const { return m_waiting; }
    bool Running() const { return m_timer != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void DropProbe();

    COutgoingOptions* m_owner;
    QHostAddress m_address;
    quint16 m_port;
    QString m_transportName;
    PJIOQUEUE::cpjsiptransport* m_transport = nullptr;
    QString m_localUri;
    QString m_targetUri;
    QByteArray m_callId;
    nua_handle_s* m_probe = nullptr;
    bool m_waiting = false;
    int m_timer = 0;
};

// The keep-alive peers of all points, one per distinct address and port.
class COutgoingOptions
{
public:
    COutgoingOptions() = default;
    virtual ~COutgoingOptions();
    COutgoingOptions(const COutgoingOptions&) = delete;
    COutgoingOptions& operator=(const COutgoingOptions&) = delete;

    // "EVENT:interval:user@host[:port]"; only IP address hosts are watched.
    void AddPeer(const QString& settings, const QString& transportName);
    COutgoingOptionsReq* Find(const QHostAddress& address, quint16 port) const;
    void StartAll(CPJSIPWrapper* wrapper);
    void StopAll();
    bool IsStopped() const { return m_wrapper == nullptr; }
    void ReportReachability(COutgoingOptionsReq* request, bool timedOut);
    bool IsReachable(const QString& key) const { return m_reachable.value(key); }
    int Count() const { return m_requests.size(); }
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }

    static QString Key(const QHostAddress& address, quint16 port)
    {
        return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
    }

private:
    QHash<QString, COutgoingOptionsReq*> m_requests;
    QHash<QString, bool> m_reachable;
    CPJSIPWrapper* m_wrapper = nullptr;
};
