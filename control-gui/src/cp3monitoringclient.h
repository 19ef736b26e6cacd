#pragma once

#include "protocols/p3/p3protocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVariant>
#include <QHostAddress>
#include <QObject>

// The records the client's signals carry, besides those the codec declares.
Q_DECLARE_METATYPE(P3Protocol::P3DBOptions)
Q_DECLARE_METATYPE(P3Protocol::P3DBReSYNCStatus)
Q_DECLARE_METATYPE(P3Protocol::ECollectorStatus)

class CSEMonitoringData;
class CSEMonitoringStatusHolder;
class EventLanguageDictionary;
class QTPKTClientTransport;
class ZURVDatabase;

// The control GUI's link to the collector's P3 server: dials and re-dials, keeps the link alive,
// decodes the collector's packets into the element monitoring state and signals, and sends the
// control GUI's requests.
class CP3MonitoringClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 39001;
    static constexpr int ReconnectPeriodMs = 3000;
    static constexpr int KeepAlivePeriodMs = 10000;
    static constexpr quint16 AnnouncedKeepAliveMs = 20000;
    static constexpr int AnswerTimeoutMs = 32500;

    explicit CP3MonitoringClient(QObject* parent = nullptr);
    ~CP3MonitoringClient() override;

    // hostPort: "host:port" (a port that does not parse gives 39001), "host" (port unchanged)
    // or empty (address and port unchanged). The host is an address literal: no name lookup.
    // Without a dictionary the client makes an empty one of its own: texts pass untranslated.
    void connectToCollector(const QString& hostPort, ZURVDatabase* database,
                            EventLanguageDictionary* dictionary = nullptr);
    // "host:port" for connectToCollector; an IPv6 literal goes in brackets, as its colons are its own.
    static QString collectorHostPort(const QString& host, quint16 port);
    void disconnectFromCollector();
    bool hasTransport() const { return m_transport != nullptr; }
    bool isConnected() const;

    QHostAddress collectorAddress() const { return m_address; }
    quint16 collectorPort() const { return m_port; }

    void sendElementOperation(int se_id, uchar op);
    void sendBackupStart(uchar op);
    void sendBackupListRequest();
    void sendRestoreStart(const QString& fileName);
    void sendResync();

    // The element state from the database: one element, or every element for -1.
    void reloadElementData(int se_id);
    // Marks the active alarms of one element (every element for a negative id) as snoozed.
    void snoozeAlarm(int se_id);
    bool hasActiveChannels(int se_id) const;
    void clearMonitoringData();
    void setElementTechStatus(int se_id, int value);
    // Null before the first connectToCollector.
    CSEMonitoringStatusHolder* statusHolder() const { return m_holder; }
    EventLanguageDictionary* dictionary() const { return m_dictionary; }

    // Indicator types that count a device's channels.
    static const QList<int>& channelCountIndicatorTypes();

    // Tests shorten the timing.
    void setTiming(int reconnectMs, int keepAliveMs, int answerTimeoutMs);

public slots:
    void onTCPServerConnected();
    void onTCPServerDisconnected(bool ping_timeout);
    void onTCPServerDataReceived(QByteArray data);
    void dbSaveOption(QString option_name, QString option_value, QString option_type);

signals:
    void LogMsg(QString msg);
    void P3Connected();
    void P3Disconnected(bool ping_timeout);
    void RE_StatusChanged(uint se_id, uint re_id, uchar se_status, uchar re_status, bool se_status_changed,
                          qulonglong log_id, QString re_status_desc);
    void INDICATOR_StatusChanged(uint se_id, uint indicator_id, uchar indicator_status, QString indicator_val,
                                 qulonglong log_id);
    void REMOTE_SEOperation(uchar operation, uint se_id, uchar change_code);
    void DB_StatusChanged(P3Protocol::P3DBStatus dbStatusRec);
    void DB_OptionsChanged(P3Protocol::P3DBOptions dbOptionsRec);
    void DB_BackupOperationStatus(QString filename, P3Protocol::DbOperationType op,
                                  P3Protocol::DbOperationStatus status);
    void DB_BackupList(QString filelist);
    void DB_ResyncStatus(P3Protocol::P3DBReSYNCStatus dbResyncStatusRec);
    void Monitoring_CollectorStatus(uchar status);
    void alarmSnoozed(uint se_id, uint re_id, bool is_indicator, QString re_name, QString re_statusdesc);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void send(const QByteArray& packet);
    void sendKeepAlive();
    void stopTimer(int& id);
    // The modules and indicators of the given elements (the ids' query condition and values).
    void loadItems(const QString& where, const QVariantList& binds, const QHash<int, CSEMonitoringData*>& elements);

    QHostAddress m_address{QHostAddress::LocalHost};
    quint16 m_port = DefaultPort;
    QTPKTClientTransport* m_transport = nullptr;
    ZURVDatabase* m_database = nullptr;
    CSEMonitoringStatusHolder* m_holder = nullptr;
    EventLanguageDictionary* m_dictionary = nullptr;
    bool m_ownDictionary = false;
    int m_reconnectTimer = 0;
    int m_keepAliveTimer = 0;
    QElapsedTimer m_answerClock;
    bool m_linkUp = false;
    int m_reconnectMs = ReconnectPeriodMs;
    int m_keepAliveMs = KeepAlivePeriodMs;
    int m_answerTimeoutMs = AnswerTimeoutMs;
};
