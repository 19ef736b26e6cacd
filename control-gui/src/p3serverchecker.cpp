/*
 * Relays one monitoring client's status signals, remembering the last status so that a later check
 * can report it before the link is up.
 */
#include "p3serverchecker.h"

#include "cp3monitoringclient.h"

P3ServerChecker::P3ServerChecker(const QString& host, quint16 port, QObject* parent)
    : QObject(parent)
    , m_client(new CP3MonitoringClient(this))
    , m_host(host)
    , m_port(port)
{
    static const int registered = qRegisterMetaType<P3ServerChecker*>("P3ServerCheckerPtr");
    Q_UNUSED(registered);
    connect(m_client, &CP3MonitoringClient::Monitoring_CollectorStatus, this,
            &P3ServerChecker::onMonitoring_CollectorStatus);
    connect(m_client, &CP3MonitoringClient::P3Disconnected, this, &P3ServerChecker::onP3Disconnected);
}

P3ServerChecker::~P3ServerChecker()
{
    // Deleting a child explicitly also removes it from its parent, so QObject's destructor does
    // not free it twice.
    delete m_client;
}

void P3ServerChecker::check()
{
    // While a transport exists, further calls neither reconnect nor emit anything.
    if (m_client->hasTransport())
        return;
    emit collectorStatusChanged(m_lastStatus);
    m_client->connectToCollector(CP3MonitoringClient::collectorHostPort(m_host, m_port), nullptr);
}

void P3ServerChecker::onMonitoring_CollectorStatus(uchar status)
{
    m_lastStatus = P3Protocol::ECollectorStatus(status);
    emit collectorStatusChanged(m_lastStatus);
}

void P3ServerChecker::onP3Disconnected()
{
    m_lastStatus = P3Protocol::csInitializing;
    emit collectorStatusChanged(m_lastStatus);
}
