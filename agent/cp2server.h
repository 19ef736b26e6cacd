#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "log/logrepeatlimiter.h"
#include "protocols/p2/p2protocol.h"
#include "snmptrap/snmptrapsender.h"

#include <sys/types.h>

class AlarmWatcher;
class QTcpSocket;
class QTimer;
class QTPKTServerTransport;
class QUDPTransport;

// A program version as P2 carries it; "unknown" until one arrives.
struct AgentVersion
{
    bool valid = false;
    quint8 major = 0;
    quint8 minor = 0;
    quint8 patch = 0;
    quint16 build = 0;
    quint8 is64bit = 0;
    quint8 debug = 0;
    quint8 status = 0;

    static AgentVersion FromP2(const P2Protocol::P2VersionGroup& group);
};

// The agent's one working object: the P2 server for the terminal server's status link, the
// store of what the terminal server reported, the MIB view served to the SNMP daemon through
// the text bridge on 127.0.0.1, and the traps that announce changes.
class cp2server : public QObject
{
    Q_OBJECT
public:
    static const QString Prefix; // ".1.3.6.1.4.1.120312.3"
    static constexpr quint16 DefaultBridgePort = 39039;
    // Device positions a terminal can really have; others are ignored.
    static constexpr int MaxDevicePosition = 256;
    // The SNMP library's longest OID.
    static constexpr int MaxOidLength = SnmpTrapSender::MaxOidLength;
    static constexpr int DeviceTypeCount = 9;
    // How long the terminal server may leave a status request unanswered before the position is
    // published as not working ("MAIN/ProbeTimeout"; 0 sends no requests).
    static constexpr int DefaultProbeTimeoutMs = 3000;

    explicit cp2server(QObject* parent = nullptr);
    ~cp2server() override;

    void setTrapCommunity(const QString& community) { m_trapCommunity = community; }
    // The local address the traps leave from; empty: the system's choice.
    void setTrapSourceAddress(const QString& address) { m_trapSourceAddress = address; }
    // Address the P2 server listens on (127.0.0.1 unless set).
    void setServerAddress(const QHostAddress& address) { m_serverAddress = address; }
    // UDP port of the bridge on 127.0.0.1; 0 lets the system choose (tests).
    void setBridgePort(quint16 port) { m_bridgePort = port; }
    // Before start: the probe's deadline in ms, 0 for none.
    void setProbeTimeout(int ms) { m_probeTimeoutMs = qMax(0, ms); }
    int probeTimeout() const { return m_probeTimeoutMs; }
    // The terminal server served has left a status request unanswered past the deadline.
    bool clientHung() const { return m_clientHung; }

    bool start(quint16 port);
    void stop();

    bool isListening() const;
    QString listenErrorText() const;
    // The bridge's bound port, 0 when it is not bound.
    quint16 bridgePort() const;
    // The P2 client served: 1 or 0.
    int clientCount() const;
    quint16 serverPort() const;

    // MIB view.
    int terminalState() const;
    int operatorState() const;
    bool getValue(const QString& oid, QString& type, QString& value) const;
    bool getNextValue(QString& oid, QString& type, QString& value) const;
    // One bridge request in, its answer out; method gets "get" or "getnext". A value longer than
    // the SNMP daemon's line takes is cut (servedText).
    QByteArray bridgeAnswer(const QByteArray& request, QString* method = nullptr, QString* oid = nullptr);
    // Text values cut to what the agent serves and sends (DaemonLine::FitText) since the start.
    quint64 textsCut() const { return m_textsCut; }

    static QString versionText(const AgentVersion& version);
    AgentVersion agentVersion() const { return m_agentVersion; }

    // Channel sessions and local devices.
    static QPair<int, int> localDeviceOf(const P2Protocol::P2ChannelStatus& rec);
    static int localDeviceStatus(const P2Protocol::P2ChannelStatus& rec);
    static QString deviceTableOid(int deviceType);
    static QString deviceTrapOid(int deviceType, int row);
    static QString channelText(const P2Protocol::P2ChannelStatus& rec);
    // A session's id list as the view serves it: the ids joined by ",", as many whole ones as a
    // text value takes; bytes gets the length of the whole list.
    static QString idListText(const QVector<quint32>& ids, int* bytes = nullptr);
    int channelCount() const { return m_channels.size(); }
    QVector<int> deviceList(int deviceType) const;
    quint8 controlDeviceState() const { return m_controlState; }
    quint8 secondControlDeviceState() const { return m_controlStateC; }
    QStringList trapReceivers() const { return m_trapReceivers; }

    // Dynamic variables: found, and the type name "integer" or "string" with the value.
    bool dynamicValue(const QString& oid, QString& type, QString& value) const;
    QList<SNMPTrap> dynamicTraps() const { return m_dynTraps.values(); }

    void processChannelStatus(const P2Protocol::P2ChannelStatus& received);
    void processDynVar(const P2Protocol::P2DynVar& request);

    // The agent's own alarms (its listeners', from its alarm board): published in the alarm
    // variable after the terminal server's text, with its trap, at each change.
    void setOwnAlarms(const QStringList& texts);
    // The alarm variable's text: the server's, then the agent's own, within the text bound.
    QString alarmText() const;
    void removeChannel(quint32 sid);
    void clearChannels();

    // A trap whose print by the host's trap daemon would pass one datagram (PrintedTrapBytes) goes
    // as several traps of the same OID, its variables in order, each numbered; counted and logged.
    void sendTrap(const SNMPTrap& trap);
    void sendTrapTo(const SNMPTrap& trap, const QString& receiver);
    // What the trap daemon hands a trap handler for a trap, at most: the collector's forwarded
    // receiver takes it as one datagram (collector/snmp/snmptrapd.conf.sample).
    static int PrintedTrapBytes(const SNMPTrap& trap);
    static constexpr int PrintedTrapLimit = 65507;
    quint64 trapsSplit() const { return m_trapsSplit; }
    void sendTermStatus();
    void sendLocalDeviceStatus(int deviceType, const P2Protocol::P2ChannelStatus& rec, int row);
    void sendStatistic(const QString& text);
    void sendTermVersions();

signals:
    void DoLog(uchar LogLevel, QString msg, QString subsys);
    void DoLog(uchar LogLevel, QString msg);

public slots:
    void onTCPClientConnected(QTcpSocket* client);
    void onTCPClientDisconnected(QTcpSocket* client);
    void onTCPClientDataReceived(QTcpSocket* client, QByteArray data);
    void onSNMPDDataReceived(QByteArray data, QHostAddress Addr, ushort Port);

private:
    void log(int level, const QString& msg) { emit DoLog(uchar(level), msg, QString()); }
    // Lines other local processes can bring about: folded once a site floods.
    void peerLog(const char* site, int level, const QString& msg) { m_peerLog.Write(site, level, msg); }
    // True when the connection is one of the agent's own user; refusals are logged.
    bool admit(QTcpSocket* client);
    void clearTerminalStatus();
    // The P2 client served and answering: what it reported holds.
    bool serving() const { return m_client && !m_clientHung; }
    void startProbing();
    void stopProbing();
    void probeClient();
    void takeTerminalStatus(const P2Protocol::P2TerminalStatus& rec);
    void dispatch(QTcpSocket* client, const QByteArray& packet);
    void processTerminalStatus(const P2Protocol::P2TerminalStatus& rec);
    void processTrapReceivers(const QString& text);
    void processStatistic(const P2Protocol::P2FixStatistic& rec);
    void processVersions(const P2Protocol::P2HwSwInfo& rec);
    void updateControlDevices(int deviceType, const P2Protocol::P2ChannelStatus& rec);
    // localDeviceOf with the device positions outside 1..MaxDevicePosition taken as no device.
    QPair<int, int> usableDeviceOf(const P2Protocol::P2ChannelStatus& rec, bool logIgnored);
    const P2Protocol::P2ChannelStatus* deviceSession(int deviceType, int row) const;
    // The walk of every cell in OID order; false after the last one.
    bool nextCell(const QString& oid, QString& next) const;
    void removeFromTrap(const QString& trapOid, const QString& oid);
    // The alarm variable set anew from the server's text and the agent's own.
    void publishAlarm();
    void applyDynVar(const P2Protocol::P2DynVar& request, const QString& value);
    // A text value (UTF-8 up to its first zero byte) as the agent serves and sends it: within
    // what snmpd's pass-through line carries, so that a poll and a trap read it alike; a cut is
    // counted and logged, naming what.
    QByteArray servedText(const QString& what, const QByteArray& utf8);
    QString servedText(const QString& what, const QString& text);
    void noteTextCut(const QString& what, int from, int to);

    QTPKTServerTransport* m_tcp = nullptr;
    // The one P2 client: the terminal server. Other connections are closed when they come.
    QTcpSocket* m_client = nullptr;
    const uid_t m_clientUser;
    // P2 is one-way: a stopped terminal server would never be noticed. The agent asks for the
    // terminal status (P2 request 0) and takes a server that leaves it unanswered as hung.
    QTimer* m_probeTimer = nullptr;
    int m_probeTimeoutMs = DefaultProbeTimeoutMs;
    bool m_probeOutstanding = false;
    // A change reported while a request was out may have been the server's own report: the
    // request's answer can still follow, and it is no news then.
    bool m_answerMayFollow = false;
    bool m_clientHung = false;
    QElapsedTimer m_lastAnswer;
    LogSubsystem::LogRepeatLimiter m_peerLog;
    QUDPTransport* m_udp = nullptr;
    QHostAddress m_serverAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 m_bridgePort = DefaultBridgePort;
    quint64 m_textsCut = 0;
    quint64 m_trapsSplit = 0;
    bool m_snmpInitialised = false;

    P2Protocol::P2TerminalStatus m_termStatus;
    QStringList m_trapReceivers;
    QString m_trapCommunity;
    QString m_trapSourceAddress;
    QString m_p1100Value = QStringLiteral("NONE");
    QString m_lastStatistic = QStringLiteral("NONE");
    quint8 m_controlState = 0;
    quint8 m_control1 = 0;
    quint8 m_control2 = 0;
    quint8 m_controlStateC = 0;

    // The alarm variable's parts: what the terminal server last set, and the agent's own.
    QString m_serverAlarm;
    QStringList m_ownAlarms;
    AlarmWatcher* m_alarms = nullptr;

    QMap<QString, SNMPVariable> m_dynVars;
    QMap<QString, QString> m_varTrap;
    QMap<QString, SNMPTrap> m_dynTraps;

    QVector<P2Protocol::P2ChannelStatus> m_channels;
    QHash<quint32, int> m_sessionIndex;
    QVector<int> m_devices[DeviceTypeCount];

    quint32 m_hardwareId = 0xFFFFFFFFu;
    AgentVersion m_guiVersion;
    AgentVersion m_serverVersion;
    AgentVersion m_agentVersion;
};
