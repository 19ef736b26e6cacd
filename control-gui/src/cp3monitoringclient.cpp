#include "cp3monitoringclient.h"

#include "transport/qtpktclienttransport.h"
#include "zurvdatabase.h"

#include <QMetaObject>
#include <QTimerEvent>

using namespace P3Protocol;

CP3MonitoringClient::CP3MonitoringClient(QObject* parent)
    : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<P3DBStatus>();
        qRegisterMetaType<P3DBOptions>();
        qRegisterMetaType<P3DBReSYNCStatus>();
        qRegisterMetaType<DbOperationType>();
        qRegisterMetaType<DbOperationStatus>();
        qRegisterMetaType<ECollectorStatus>("P3Protocol::ECollectorStatus");
        return true;
    }();
    Q_UNUSED(registered);
}

CP3MonitoringClient::~CP3MonitoringClient()
{
    if (m_transport)
        disconnectFromCollector();
}

void CP3MonitoringClient::setTiming(int reconnectMs, int keepAliveMs, int answerTimeoutMs)
{
    m_reconnectMs = reconnectMs;
    m_keepAliveMs = keepAliveMs;
    m_answerTimeoutMs = answerTimeoutMs;
}

void CP3MonitoringClient::stopTimer(int& id)
{
    if (id) {
        killTimer(id);
        id = 0;
    }
}

void CP3MonitoringClient::connectToCollector(const QString& hostPort, ZURVDatabase* database)
{
    if (!hostPort.isEmpty()) {
        QString host = hostPort;
        const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            const uint port = hostPort.mid(colon + 1).toUInt(&ok, 10);
            m_port = ok && port <= 0xFFFF ? quint16(port) : DefaultPort;
            host = hostPort.left(colon);
        }
        m_address = QHostAddress(host);
    }
    if (m_transport)
        disconnectFromCollector();
    m_database = database;

    m_transport = new QTPKTClientTransport(this);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &CP3MonitoringClient::onTCPServerConnected,
            Qt::DirectConnection);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this,
            &CP3MonitoringClient::onTCPServerDataReceived, Qt::DirectConnection);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this,
            &CP3MonitoringClient::onTCPServerDisconnected, Qt::DirectConnection);
    stopTimer(m_reconnectTimer);

    const bool connected = m_address.isNull() ? false : m_transport->Connect(m_address, m_port, false);
    if ((!connected || m_transport->state() != QAbstractSocket::ConnectedState) && !m_reconnectTimer)
        m_reconnectTimer = startTimer(m_reconnectMs);
}

void CP3MonitoringClient::disconnectFromCollector()
{
    stopTimer(m_reconnectTimer);
    stopTimer(m_keepAliveTimer);
    m_answerClock.invalidate();
    m_linkUp = false;
    if (m_transport) {
        m_transport->disconnect();
        m_transport->blockSignals(true);
        m_transport->Close(true);
        delete m_transport;
        m_transport = nullptr;
    }
    m_database = nullptr;
}

bool CP3MonitoringClient::isConnected() const
{
    return m_transport && m_transport->state() == QAbstractSocket::ConnectedState;
}

void CP3MonitoringClient::onTCPServerConnected()
{
    stopTimer(m_reconnectTimer);
    if (!m_keepAliveTimer)
        m_keepAliveTimer = startTimer(m_keepAliveMs);
    m_answerClock.start();
    m_linkUp = true;
    sendKeepAlive();
    emit P3Connected();
}

void CP3MonitoringClient::onTCPServerDisconnected(bool ping_timeout)
{
    // The transport also reports every failed dial; only the loss of a link that was up counts.
    const bool wasUp = m_linkUp;
    m_linkUp = false;
    stopTimer(m_keepAliveTimer);
    m_answerClock.invalidate();
    if (!m_reconnectTimer)
        m_reconnectTimer = startTimer(m_reconnectMs);
    if (wasUp)
        emit P3Disconnected(ping_timeout);
}

void CP3MonitoringClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_reconnectTimer && m_reconnectTimer) {
        if (isConnected())
            stopTimer(m_reconnectTimer);
        else if (m_transport && !m_address.isNull())
            m_transport->Connect(m_address, m_port, false);
    } else if (event->timerId() == m_keepAliveTimer && m_keepAliveTimer) {
        if (m_answerClock.isValid() && m_answerClock.elapsed() > m_answerTimeoutMs) {
            // A silent collector: drop the link without a second loss report from the socket.
            m_transport->blockSignals(true);
            m_transport->Close(true);
            m_transport->blockSignals(false);
            QMetaObject::invokeMethod(this, "onTCPServerDisconnected", Qt::QueuedConnection, Q_ARG(bool, true));
            stopTimer(m_keepAliveTimer);
            m_answerClock.invalidate();
        } else {
            sendKeepAlive();
        }
    }
}

void CP3MonitoringClient::send(const QByteArray& packet)
{
    if (isConnected())
        m_transport->Send(packet);
}

void CP3MonitoringClient::sendKeepAlive()
{
    P3KeepAlive rec;
    rec.periodMs = AnnouncedKeepAliveMs;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::sendElementOperation(int se_id, uchar op)
{
    P3RebuildRequest rec;
    rec.seId = quint32(se_id);
    rec.changeCode = op;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::sendBackupStart(uchar op)
{
    P3DbOperationRequest rec;
    rec.operation = op;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::sendBackupListRequest()
{
    P3BareRequest rec;
    rec.code = P3_REQ_BACKUP_LIST;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::sendRestoreStart(const QString& fileName)
{
    P3RestoreRequest rec;
    rec.fileName = fileName;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::sendResync()
{
    P3BareRequest rec;
    rec.code = P3_REQ_RESYNC;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

void CP3MonitoringClient::dbSaveOption(QString option_name, QString option_value, QString option_type)
{
    if (isConnected()) {
        P3DBOptions rec;
        rec.code = P3_REQ_SAVE_OPTION;
        rec.name = option_name.toUtf8();
        rec.value = option_value.toUtf8();
        rec.type = option_type.toUtf8();
        QByteArray packet;
        rec.Write(packet);
        send(packet);
        return;
    }
    if (!m_database)
        return;
    // The column comes from this fixed list only, never from the caller's text.
    QString column;
    if (option_type == QLatin1String("int"))
        column = QStringLiteral("int_value");
    else if (option_type == QLatin1String("string"))
        column = QStringLiteral("str_value");
    else if (option_type == QLatin1String("date"))
        column = QStringLiteral("date_value");
    else if (option_type == QLatin1String("float"))
        column = QStringLiteral("float_value");
    else
        return;
    QString error;
    m_database->dbExecuteInTransaction(QStringLiteral("update db_options set %1=? where option_name=?").arg(column),
                                       QVariantList{option_value, option_name}, error);
}

void CP3MonitoringClient::onTCPServerDataReceived(QByteArray data)
{
    if (data.isEmpty())
        return;
    const quint8 code = quint8(data.at(0));
    switch (code) {
    case P3_COLLECTOR_STATUS: {
        m_answerClock.start();
        P3Head head;
        if (!P3Head::Read(data, head))
            return;
        emit Monitoring_CollectorStatus(data.size() > P3HeadSize ? uchar(data.at(P3HeadSize)) : uchar(csStandalone));
        break;
    }
    case P3_RE_STATUS: {
        P3REStatus rec;
        if (P3REStatus::Read(data, rec))
            emit RE_StatusChanged(rec.seId, rec.reId, rec.seStatus, rec.reStatus, false, rec.logId, rec.description);
        break;
    }
    case P3_INDICATOR_STATUS: {
        P3IndicatorStatus rec;
        if (P3IndicatorStatus::Read(data, rec))
            emit INDICATOR_StatusChanged(rec.seId, rec.indicatorId, rec.status, rec.value, rec.logId);
        break;
    }
    case P3_SE_OPERATION: {
        P3SEOperation rec;
        if (P3SEOperation::Read(data, rec) && rec.operation == 0)
            emit REMOTE_SEOperation(0, rec.seId, rec.changeCode);
        break;
    }
    case P3_DB_STATUS: {
        P3DBStatus rec;
        if (P3DBStatus::Read(data, rec) && rec.state <= dbsRegeneration)
            emit DB_StatusChanged(rec);
        break;
    }
    case P3_DB_OPTIONS: {
        P3DBOptions rec;
        if (P3DBOptions::Read(data, rec))
            emit DB_OptionsChanged(rec);
        break;
    }
    case P3_DB_OPERATION_STATUS: {
        P3DBOperationStatus rec;
        if (P3DBOperationStatus::Read(data, rec))
            emit DB_BackupOperationStatus(rec.text, DbOperationType(rec.operation), DbOperationStatus(rec.status));
        break;
    }
    case P3_DB_BACKUP_LIST: {
        P3DBBackupList rec;
        if (P3DBBackupList::Read(data, rec))
            emit DB_BackupList(rec.list);
        break;
    }
    case P3_DB_RESYNC_STATUS: {
        P3DBReSYNCStatus rec;
        if (P3DBReSYNCStatus::Read(data, rec)) {
            emit DB_ResyncStatus(rec);
        } else if (data.size() == P3HeadSize + 1) {
            // The error byte is optional for a reader: 0 when it is missing.
            P3DBReSYNCStatus padded;
            if (P3DBReSYNCStatus::Read(data + QByteArray(1, '\0'), padded))
                emit DB_ResyncStatus(padded);
        }
        break;
    }
    default:
        break;
    }
}
