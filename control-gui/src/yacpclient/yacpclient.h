#pragma once

#include "yacprecords.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

// BoardResourceState as the YACP module's C types hold it (0 available, 1 blocked); declared here
// so that users of the client do not pull in the runtime's macros.
typedef long BoardResourceState_t;

class QTPKTClientTransport;
struct YAcpPDU;
struct YAcpServiceParams;
struct YAcpState;
struct YAcpResult;
struct YAcpRouterSignal;
struct RouterResponse;
struct Session;
struct BoardResourceStatus;
struct BoardResourceId;

// Client of a gateway router's YACP service: one TPKT link, commands DER-encoded, answers and
// signals BER-decoded. Keeps the boards, trunks, fixed connections, targets, resource states and
// listening sessions the diagnostic prober shows. GUI thread only: the work per payload is
// bounded (see yacp::boundedBerDecode), so a hostile router cannot stall that thread.
class YACPClient : public QObject
{
    Q_OBJECT
public:
    // Either address text may carry its own port as "address:port", which wins over the argument.
    YACPClient(QObject* parent, QString host, int port, QString localHost, int localPort);
    ~YACPClient() override;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString localHost() const { return m_localHost; }
    quint16 localPort() const { return m_localPort; }
    bool isConnected() const { return m_connected; }
    qint64 lastCseq() const { return m_cseq; }
    qint64 userRef() const { return m_userRef; }
    quint64 ownerId() const { return m_ownerId; }
    qint64 sipEndpointGroup() const { return m_sipEndpointGroup; }
    QString testCaller() const { return m_testCaller; }
    QString testCalled() const { return m_testCalled; }

    const QVector<YACPBoard>& boards() const { return m_boards; }
    const QVector<YACPTrunk>& trunks() const { return m_trunks; }
    const QVector<YACPFixedConnection>& fixedConnections() const { return m_fixedConnections; }
    const QVector<YACPTarget>& targets() const { return m_targets; }
    const QHash<int, QHash<int, YACPResourceState>>& trunkTimeslots() const { return m_trunkTimeslots; }
    const QHash<int, QHash<int, YACPResourceState>>& boardChannels() const { return m_boardChannels; }
    const QVector<qint64>& ownSessions() const { return m_ownSessions; }
    const QHash<int, qint64>& fixedConnSessions() const { return m_fixedConnSessions; }
    const QHash<int, qint64>& targetSessions() const { return m_targetSessions; }
    const QHash<QString, qint64>& timeslotSessions() const { return m_timeslotSessions; }
    // Any blocked timeslot or channel: the gateway needs maintenance.
    bool hasBlockedResources() const;

    void getServiceState();
    void getACPState();
    void getRouterResources(ACPRouterResource kind);
    void blockFixedConn(int fixedConnId, bool block);
    void blockTimeslot(qint64 trunk, int timeslot, bool block);
    void blockResourceAk(int targetId, bool block);
    void createSessionAk(int targetId, QString callerNumber, QString calledNumber, qint8 mediaType,
                         quint8 serviceMode, bool create);
    void createSessionFixedConn(int fixedConnId, bool create);
    void createSessionTimeslot(qint64 trunk, int timeslot, QString callerNumber, QString calledNumber,
                               qint8 mediaType, quint8 serviceMode, bool create);
    void disconnectSession(qint64 resourceId);
    void testTerm(QString caller, QString called);

public slots:
    void start(bool fullrestart = true);
    void stop();
    void onTCPServerConnected();
    void onTCPServerDisconnected();
    void onTCPServerDataReceived(QByteArray data);
    void onTCPServerDataSent(QByteArray data);

signals:
    void logMsg(int LogLevel, QString msg);
    void netDisconnected();
    void stopped();
    void connectionStateChanged(bool is_connected);
    void acpStateChanged();
    void resourceChanged(ACPRouterResource resource_type);
    void acpSessionListChanged(qlonglong changedId = 0);
    void acpTrunkTimeslotStateChanged(int trunk, int timeslot, BoardResourceState_t state,
                                      BoardResourceState_t prevState);
    void acpBoardChannelStateChanged(int board, int channel, BoardResourceState_t state,
                                     BoardResourceState_t prevState);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Closes the connection after a broken PDU; the reconnect timer dials again.
    void dropLink();
    // Request side.
    YAcpPDU* newCommand();
    // Encodes, prints and sends the PDU and frees it; false when the encoding failed.
    bool sendCommand(YAcpPDU* pdu, const char* name);
    const YACPFixedConnection* findFixedConnection(int id) const;
    const YACPTarget* findTarget(int id) const;
    // The session requests once the resource is known; resource is null when it has no
    // encodable form (the create then fails to encode).
    template<typename Key>
    void sessionRequest(QHash<Key, qint64>& map, const Key& key, bool create, const char* name,
                        const BoardResourceId* resource, bool withOptions, const QString& callerNumber,
                        const QString& calledNumber, qint8 mediaType, quint8 serviceMode);

    // Receive side.
    void on_router_response(const RouterResponse* response);
    void on_router_resource_block(qint64 cseq, const YAcpResult* result);
    void on_router_resource_unblock(qint64 cseq, const YAcpResult* result);
    void on_create_session(qint64 cseq, const YAcpResult* result);
    void on_disconnect_session(qint64 cseq, const YAcpResult* result);
    void on_connect(const YAcpServiceParams* params);
    void on_acp_state(const YAcpState* state);
    void on_router_signal(qint64 cseq, const YAcpRouterSignal* signal);
    void on_session_state(qint64 cseq, const Session* session);
    void applyBoardResourceStatus(const BoardResourceStatus* status);
    // Removes the first entry of each session map holding the value; true when one went.
    bool removeSessionValue(qint64 value);

    QString m_host;
    quint16 m_port = 0;
    QString m_localHost;
    quint16 m_localPort = 0;
    QTPKTClientTransport* m_transport = nullptr;
    int m_reconnectTimer = 0;
    bool m_connected = true;
    qint64 m_cseq = 10000;
    qint64 m_userRef = 0;
    quint64 m_ownerId = 0;
    qint64 m_sipEndpointGroup = 0;
    QString m_testCaller;
    QString m_testCalled;

    QVector<YACPBoard> m_boards;
    QVector<YACPTrunk> m_trunks;
    QVector<YACPFixedConnection> m_fixedConnections;
    QVector<YACPTarget> m_targets;
    QHash<int, QHash<int, YACPResourceState>> m_trunkTimeslots;
    QHash<int, QHash<int, YACPResourceState>> m_boardChannels;
    QVector<qint64> m_ownSessions;

    // > 0: the open session's resource id; < 0: the negated cseq of a pending request; 0: none.
    QHash<int, qint64> m_fixedConnSessions;
    QHash<int, qint64> m_targetSessions;
    QHash<QString, qint64> m_timeslotSessions;
};
