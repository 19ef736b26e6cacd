#pragma once

#include "protocols/p3/p3protocol.h"

#include <QObject>
#include <QString>

class CP3MonitoringClient;

// Watches one collector over P3 for the login dialog: connects on the first check and passes on
// every collector status and every loss of the link (as 0).
class P3ServerChecker : public QObject
{
    Q_OBJECT
public:
    P3ServerChecker(const QString& host, quint16 port, QObject* parent);
    ~P3ServerChecker() override;

    void check();
    CP3MonitoringClient* client() const { return m_client; }

signals:
    void collectorStatusChanged(P3Protocol::ECollectorStatus status);

private slots:
    void onMonitoring_CollectorStatus(uchar status);
    void onP3Disconnected();

private:
    CP3MonitoringClient* m_client;
    P3Protocol::ECollectorStatus m_lastStatus = P3Protocol::csInitializing;
    QString m_host;
    quint16 m_port;
};

Q_DECLARE_METATYPE(P3ServerChecker*)
