#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"

class QTPKTClientTransport;

namespace P2ProtocolNamespace {

// The terminal server's link to the SNMP agent: dials the agent over TPKT, dials again on a
// fixed period while the agent is away, keeps the latest terminal status, versions and the
// status of every live session and the alarms raised, and sends all of it again on every new
// connection. Statistic records and other dynamic variables pass only while connected.
class CP2ClientProcessor : public QObject
{
    Q_OBJECT
public:
    explicit CP2ClientProcessor(QObject* parent = nullptr, int reconnectPeriodMs = 5000);
    ~CP2ClientProcessor() override;

    // receivers: "SNMP/ReceiverAddresses"; agent: "SNMP/AgentAddress" ("host[:port]", numeric host).
    void Start(const QString& receivers, const QString& agent);
    void Stop();

    bool IsConnected() const;
    QHostAddress AgentAddress() const { return m_agentAddress; }
    quint16 AgentPort() const { return m_agentPort; }
    QList<QPair<QHostAddress, quint16>> Receivers() const;
    // The code 2 text made of the receiver list.
    QString ReceiverText() const;
    int SessionCount() const { return m_sessions.size(); }
    P2Protocol::P2ChannelStatus Session(quint32 sid) const { return m_sessions.value(sid); }

    // The terminal server's alarms, in the order their texts are joined.
    enum AlarmSource { ListenerAlarm, AcceptAlarm, MixerAlarm, SipAlarm };
    // Raises (a text) or ends (empty) one alarm; the alarm variable goes to the agent at once,
    // again when an alarm is told again, and on every new connection.
    void SetAlarm(AlarmSource source, const QString& text);
    // The other alarms the server's components raise (its alarm board), joined after those.
    void SetAlarms(const QStringList& texts);
    // The alarm variable's text: the raised alarms joined by "; ", empty when none; within the
    // agent's text bound, saying how many were left out when they do not all fit.
    QString AlarmText() const;

signals:
    void DoLogMSG(int LogLevel, QString msg);

public slots:
    void onTCPServerConnected();
    void onTCPServerDisconnected();
    void onTCPServerDataReceived(QByteArray data);
    void SaveP2Status(P2Protocol::P2TerminalStatus term_status);
    void SaveP2Status(P1Protocol::ChannelTypes ctype, bool isIncoming, P1Protocol::P1StatusChannel chan_status);
    void SaveP2Status(P1Protocol::P1InfoChannel chan_info);
    void SaveP2Status(P2Protocol::P2FixStatistic stat);
    void SaveP2Status(P2Protocol::P2HwSwInfo gui_ver);
    bool SaveP2Status(QByteArray dyn_var);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool Send(const QByteArray& message);
    void SendTerminalStatus();
    void SendChannelStatus(const P2Protocol::P2ChannelStatus& rec);
    void SendAllChannelStatus();
    void SendTrapReceivers();
    void SendVersions();
    void SendAlarm();
    void RestartReconnectTimer();
    static void ApplyButtonStatus(P2Protocol::P2ChannelStatus& rec, quint8 buttonId, quint8 buttonFlags);

    QHostAddress m_agentAddress;
    quint16 m_agentPort = 37001;
    QTPKTClientTransport* m_transport = nullptr;
    QList<QPair<QHostAddress, quint16>>* m_receivers = nullptr;
    bool m_connected = false;
    int m_reconnectTimer = 0;
    const int m_reconnectPeriodMs;
    P2Protocol::P2TerminalStatus m_terminalStatus;
    QMap<quint32, P2Protocol::P2ChannelStatus> m_sessions; // iterated in session id order
    P2Protocol::P2HwSwInfo m_versions;
    QMap<AlarmSource, QString> m_alarms;
    QStringList m_boardAlarms;
};

} // namespace P2ProtocolNamespace
