#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "alarm/raisedalarm.h"
#include "sipgate.h"

#include <memory>

struct nua_s;
struct nua_handle_s;
class CPJSIPWrapper;
class HeapReturn;

namespace PJIOQUEUE {

// Sofia-SIP binds, reads and writes each point's socket itself (its own transport): no I/O queue
// of the program's own ("zurv-ioqueue-wrapper", pending reads keyed "addr:port") lies under the
// stack, and no socket of the program's is attached to it. The event loop serves the stack's
// sockets (through GLib, or a short timer) with the gate peeking in front of them. Of the queue's
// lines, a datagram no read awaits ("NO TASK") and a send without a transport ("NotFound") have
// no moment here; a request the stack's transport could not send is logged by the wrapper
// (CPJSIPWrapper::ReportSendFailure).
enum EPJSIPTranspportStatus { TransportInitial = 0, TransportListening = 1, TransportFailed = 2 };

// One signalling point's SIP transport and the point record: its own stack instance bound to
// the point's receiver address, the point's media address and range and its account texts.
class cpjsiptransport : public QObject
{
    Q_OBJECT
public:
    static constexpr int KindUdp = 1;

    cpjsiptransport(CPJSIPWrapper* wrapper, int kind, const QHostAddress& address, quint16 port,
                    const QString& name, QObject* parent = nullptr);
    ~cpjsiptransport() override;

    // Binds; on failure keeps retrying every RetryIntervalMs.
    virtual void Open() = 0;
    // The point's stack; null while unbound.
    virtual nua_s* Stack() const = 0;
    // Orderly end of the stack (answers arrive through the event loop).
    virtual void BeginStackShutdown() = 0;
    virtual bool StackShutdownDone() const = 0;
    virtual void StopRetry() = 0;

    int Kind() const { return m_kind; }
    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    int Status() const { return m_status; }
    QString Id() const { return m_id; }
    QString Name() const { return m_name; }
    QString Scheme() const { return m_scheme; }
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }

    // The point record, stored when the point is created (also while its bind is retried).
    QString mediaAddress;
    QString mediaPorts;
    QStringList registrations;
    QStringList subscribers;
    // What the point takes from the network, and how long an incoming call may ring unanswered.
    SipGateSettings gateSettings;
    int ringingLimitMs = DefaultRingingLimitMs;
    static constexpr int DefaultRingingLimitMs = 120000;
    // Requests refused since the last report because they came from outside the point's networks.
    int refusedOutsiders = 0;
    // Server transactions the stack holds waiting for their final answer (ringing calls among
    // them); past them it answers every new INVITE 503. The gate lets no more calls wait than
    // its calls' part (SipGateSettings::MaxProceedingCalls, 125): the alarm is raised just below
    // that, at three fifths of them, and cleared at half.
    static constexpr int MaxProceeding = 200;
    static constexpr int ProceedingAlarmAt = MaxProceeding * 3 / 5;
    static constexpr int ProceedingClearAt = MaxProceeding / 2;
    bool proceedingAlarm = false;
    QString proceedingAlarmText;
    bool Serves(const QHostAddress& source) const { return PeerNetworks::Contains(gateSettings.networks, source); }

signals:
    void StatusChanged(PJIOQUEUE::cpjsiptransport* tr, int old);

protected:
    void SetStatus(int status);

    CPJSIPWrapper* m_wrapper;
    int m_kind;
    QHostAddress m_address;
    quint16 m_port;
    int m_status = TransportInitial;
    QString m_id;
    QString m_name;
    QString m_scheme = QStringLiteral("sip");
};

class cpjsiptransport_udp : public cpjsiptransport
{
    Q_OBJECT
public:
    static constexpr int RetryIntervalMs = 2000;

    cpjsiptransport_udp(CPJSIPWrapper* wrapper, const QHostAddress& address, quint16 port, const QString& name,
                        QObject* parent = nullptr);
    // Ends the stack first; a stack whose shutdown does not finish in time is left alone
    // (destroying it then would abort the process).
    ~cpjsiptransport_udp() override;

    void Open() override;
    nua_s* Stack() const override { return m_nua; }
    void BeginStackShutdown() override;
    bool StackShutdownDone() const override { return m_nua == nullptr || m_shutdownDone; }
    void StopRetry() override
    {
        m_retry.stop();
        m_bindAlarm.Clear();
    }
    const QTimer& RetryTimer() const { return m_retry; }
    // The gate in front of the stack's socket; null while the stack is down or its socket unknown.
    SipSocketGate* Gate() const { return m_gate && m_gate->Attached() ? m_gate.get() : nullptr; }

    // The stack reports its shutdown here.
    void OnShutdownResult(int status);

    // Whether the stack holds the dialog (or the INVITE's transaction) the request names, as the
    // gate asks for every request: the datagram's dialog and far end are set when it does.
    // outsider: the source (host order) when it is outside the point's networks, else 0.
    bool HoldsDialog(SipDatagram& datagram, quint32 outsider) const;
    // Whether the stack still holds the call of that Call-ID and From tag without a final answer.
    bool CallProceeding(const QByteArray& callId, const QByteArray& fromTag) const;

private:
    bool CreateStack();
    // The referenced handle of the dialog the request names as the stack takes it; without a To
    // tag only when withoutToTag (never for an outsider).
    nua_handle_s* DialogOf(const SipDatagram& datagram, bool withoutToTag) const;
    // The referenced handle of the dialog of that Call-ID and far end's tag, as the stack takes a
    // request without a To tag into it.
    nua_handle_s* ByFarEndTag(const QByteArray& callId, const QByteArray& fromTag) const;
    void OnRetry();
    void AttachGate();

    // Once a second: what the gate dropped and the point refused, and the heap of the
    // transactions that have gone handed back.
    void ReportGate();

    nua_s* m_nua = nullptr;
    std::unique_ptr<SipSocketGate> m_gate;
    QTimer m_report;
    HeapReturn* m_heapReturn = nullptr;
    bool m_shutdownStarted = false;
    bool m_shutdownDone = false;
    QTimer m_retry;
    // A point that cannot bind its port takes no call until a retry binds it.
    RaisedAlarm m_bindAlarm{QStringLiteral("SIP bind")};
};

// Owns the transports of all points, creates them, and attaches those that bind late.
class cpjsiptransportmanager : public QObject
{
    Q_OBJECT
public:
    explicit cpjsiptransportmanager(CPJSIPWrapper* wrapper, QObject* parent = nullptr);
    ~cpjsiptransportmanager() override;

    // The listening transport, or null; a transport whose bind failed stays in the list and retries.
    cpjsiptransport* CreateTransport(int kind, const QHostAddress& address, quint16 port, const QString& name,
                                     const SipGateSettings& gate = SipGateSettings());
    // The first listening transport of that name.
    cpjsiptransport* FindTransportByName(const QString& name) const;
    // The transport of that name whatever its status.
    cpjsiptransport* FindPoint(const QString& name) const;
    cpjsiptransport* FindTransportByStack(const nua_s* nua) const;
    bool RemoveTransport(cpjsiptransport* tr);
    void RemoveAllTransports();
    const QList<cpjsiptransport*>& Transports() const { return m_transports; }

public slots:
    void TransportStatusChanged(PJIOQUEUE::cpjsiptransport* tr, int old);

private:
    CPJSIPWrapper* m_wrapper;
    QList<cpjsiptransport*> m_transports;
};

} // namespace PJIOQUEUE
