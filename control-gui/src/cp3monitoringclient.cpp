/*
 * Keeps a live copy of element, removable element and indicator states by combining database
 * reloads with status messages from a collector over a TPKT link. connectToCollector builds the
 * transport and the holder, the transport's signals drive the link slots, and each received
 * message updates the holder first and is then passed on as a signal. One timer redials while the
 * link is down, another sends keep-alives and drops a collector that stops answering. Requests go
 * out through send, which needs a link. The holder and transport exist only between
 * connectToCollector and disconnectFromCollector, so methods that touch the holder check it for
 * null.
 */
#include "cp3monitoringclient.h"

#include "csemonitoringstatusholder.h"
#include "eventlanguagedictionary.h"
#include "transport/qtpktclienttransport.h"
#include "transport/tpktframe.h"
#include "vexadisplaynames.h"
#include "zurvdatabase.h"

#include <QDebug>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

using namespace P3Protocol;

CP3MonitoringClient::CP3MonitoringClient(QObject* parent)
    : QObject(parent)
{
    // The static initialiser runs once per process, however many clients are created. Qt needs
    // these types registered before it can carry them in queued signals.
    static const bool registered = [] {
        qRegisterMetaType<P3DBStatus>();
        qRegisterMetaType<P3DBOptions>();
        qRegisterMetaType<P3DBReSYNCStatus>();
        qRegisterMetaType<DbOperationType>();
        qRegisterMetaType<DbOperationStatus>();
        // Registered under the qualified name as well, because Qt looks types up by the exact text
        // used in a signal's signature.
        qRegisterMetaType<ECollectorStatus>("P3Protocol::ECollectorStatus");
        return true;
    }();
    Q_UNUSED(registered);
}

// The holder and an own dictionary are created together with the transport, so testing the
// transport alone covers them all.
CP3MonitoringClient::~CP3MonitoringClient()
{
    if (m_transport)
        disconnectFromCollector();
}

// Only stores the values. A timer already running keeps its old interval until it is next started,
// while the answer timeout is read at every keep-alive tick and so applies at once.
void CP3MonitoringClient::setTiming(int reconnectMs, int keepAliveMs, int answerTimeoutMs)
{
    m_reconnectMs = reconnectMs;
    m_keepAliveMs = keepAliveMs;
    m_answerTimeoutMs = answerTimeoutMs;
}

// An id of 0 means "not running" throughout this class. Clearing it here is what lets callers test
// the id before starting a timer again.
void CP3MonitoringClient::stopTimer(int& id)
{
    if (id) {
        killTimer(id);
        id = 0;
    }
}

QString CP3MonitoringClient::collectorHostPort(const QString& host, quint16 port)
{
    const bool bare6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    return QStringLiteral("%1:%2").arg(bare6 ? QStringLiteral("[%1]").arg(host) : host).arg(port);
}

// May be called again at any time: the previous link is torn down first. An empty hostPort reuses
// the stored address and port. A dictionary passed in stays the caller's; with null the client
// creates one and deletes it itself.
void CP3MonitoringClient::connectToCollector(const QString& hostPort, ZURVDatabase* database,
                                             EventLanguageDictionary* dictionary)
{
    if (!hostPort.isEmpty()) {
        QString host = hostPort;
        int colon = hostPort.lastIndexOf(QLatin1Char(':'));
        // For "[::1]:5000" close is 4, so the host is "::1" and colon is 5. Without a closing
        // bracket the host is empty, which leaves a null address.
        if (hostPort.startsWith(QLatin1Char('['))) {
            // "[v6]" or "[v6]:port": the colons inside the brackets are the address's own.
            const int close = hostPort.indexOf(QLatin1Char(']'));
            host = close > 0 ? hostPort.mid(1, close - 1) : QString();
            colon = close > 0 && hostPort.midRef(close + 1).startsWith(QLatin1Char(':')) ? close + 1 : -1;
        } else if (hostPort.count(QLatin1Char(':')) > 1) {
            // An IPv6 literal without brackets names no port.
            colon = -1;
        }
        if (colon >= 0) {
            bool ok = false;
            const uint port = hostPort.mid(colon + 1).toUInt(&ok, 10);
            // Port 0 cannot be dialled: it means the default, as one that is no number does.
            m_port = ok && port >= 1 && port <= 0xFFFF ? quint16(port) : DefaultPort;
            if (!hostPort.startsWith(QLatin1Char('[')))
                host = hostPort.left(colon);
        }
        // A host without a port keeps the port of the call before: every caller names one.
        m_address = QHostAddress(host);
    }
    // Must come before the new pointers are stored, because the teardown nulls m_database and
    // m_dictionary.
    if (m_transport)
        disconnectFromCollector();
    m_database = database;
    m_dictionary = dictionary;
    m_ownDictionary = !dictionary;
    if (m_ownDictionary)
        m_dictionary = new EventLanguageDictionary(nullptr);

    m_transport = new QTPKTClientTransport(this);
    // Direct connections run the slots inside the transport's own emit, so m_linkUp and the timers
    // may already have changed when Connect returns.
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &CP3MonitoringClient::onTCPServerConnected,
            Qt::DirectConnection);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this,
            &CP3MonitoringClient::onTCPServerDataReceived, Qt::DirectConnection);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this,
            &CP3MonitoringClient::onTCPServerDisconnected, Qt::DirectConnection);
    // With no reconnect timer running, a link that comes up inside Connect skips the full reload
    // in onTCPServerConnected.
    stopTimer(m_reconnectTimer);
    // Created before the dial, since the direct slots can run during Connect and work on the
    // holder.
    m_holder = new CSEMonitoringStatusHolder(this);
    connect(m_holder, &CSEMonitoringStatusHolder::LogMsg, this, &CP3MonitoringClient::LogMsg);

    // QHostAddress parses literal addresses only and does not resolve names, so any other text
    // leaves a null address and nothing is dialled.
    const bool connected = m_address.isNull() ? false : m_transport->Connect(m_address, m_port, false);
    // A dial still in progress also starts the timer; onTCPServerConnected stops it and reloads.
    // The last test is needed because a failed dial may already have started it through
    // onTCPServerDisconnected, and a second start would lose the first id.
    if ((!connected || m_transport->state() != QAbstractSocket::ConnectedState) && !m_reconnectTimer)
        m_reconnectTimer = startTimer(m_reconnectMs);
}

// Ends the session without emitting P3Disconnected: that signal reports a lost link, not a
// requested close. Address, port and timing are kept for the next connectToCollector.
void CP3MonitoringClient::disconnectFromCollector()
{
    stopTimer(m_reconnectTimer);
    stopTimer(m_keepAliveTimer);
    m_answerClock.invalidate();
    m_linkUp = false;
    if (m_transport) {
        m_transport->disconnect();
        // Signals are silenced before Close, as a disconnect report at this point would restart
        // the reconnect timer stopped above.
        m_transport->blockSignals(true);
        m_transport->Close(true);
        delete m_transport;
        m_transport = nullptr;
    }
    // The cached states go with the holder. Until the next connect, calls such as
    // clearMonitoringData and snoozeAlarm find a null pointer and do nothing.
    delete m_holder;
    m_holder = nullptr;
    m_database = nullptr;
    // Only a dictionary created here is deleted; one supplied by the caller is merely forgotten.
    if (m_ownDictionary)
        delete m_dictionary;
    m_dictionary = nullptr;
    m_ownDictionary = false;
}

bool CP3MonitoringClient::isConnected() const
{
    // A socket error reports the loss while the socket still says connected.
    return m_linkUp && m_transport && m_transport->state() == QAbstractSocket::ConnectedState;
}

void CP3MonitoringClient::onTCPServerConnected()
{
    // A running timer means the link was not up straight away or had been lost. Status messages
    // may have been missed in that time, so everything is read again from the database.
    if (m_reconnectTimer) {
        stopTimer(m_reconnectTimer);
        reloadElementData(-1);
    }
    if (!m_keepAliveTimer)
        m_keepAliveTimer = startTimer(m_keepAliveMs);
    // Gives the collector a full answer timeout counted from the moment of connection.
    m_answerClock.start();
    // Has to precede sendKeepAlive, because send drops packets while isConnected is false.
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
    // Repeated failed dials arrive here too; the running timer is kept, so the redial rhythm does
    // not shift and no timer id is lost.
    if (!m_reconnectTimer)
        m_reconnectTimer = startTimer(m_reconnectMs);
    if (wasUp)
        emit P3Disconnected(ping_timeout);
}

void CP3MonitoringClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_reconnectTimer && m_reconnectTimer) {
        // Qt timers repeat until killed, so a failed dial is tried again at the next tick without
        // further action.
        if (isConnected())
            stopTimer(m_reconnectTimer);
        else if (m_transport && !m_address.isNull())
            m_transport->Connect(m_address, m_port, false);
    } else if (event->timerId() == m_keepAliveTimer && m_keepAliveTimer) {
        // Only P3_COLLECTOR_STATUS restarts this clock; other messages do not count as an answer.
        // The check happens on keep-alive ticks alone: with a 5000 ms period and a 12000 ms
        // timeout, a collector silent since a tick is dropped at about 15000 ms.
        if (m_answerClock.isValid() && m_answerClock.elapsed() > m_answerTimeoutMs) {
            // A silent collector: drop the link without a second loss report from the socket.
            m_transport->blockSignals(true);
            m_transport->Close(true);
            m_transport->blockSignals(false);
            // Queued, so the loss is handled after this event returns. m_linkUp is still true by
            // then, which makes the slot emit P3Disconnected(true). The slot is found by its name
            // as text, so renaming it breaks this call at run time only.
            QMetaObject::invokeMethod(this, "onTCPServerDisconnected", Qt::QueuedConnection, Q_ARG(bool, true));
            stopTimer(m_keepAliveTimer);
            m_answerClock.invalidate();
        } else {
            sendKeepAlive();
        }
    }
}

// Without a link the packet is dropped silently; nothing is kept for sending later. The log line
// takes the request code from the packet's first byte.
void CP3MonitoringClient::send(const QByteArray& packet)
{
    if (!isConnected())
        return;
    // The transport only warns about a request too large for one frame; the owner's log shows it too.
    if (!m_transport->Send(packet) && packet.size() > TPKTFrame::MaxPayloadSize)
        emit LogMsg(QStringLiteral("P3: request %1 of %2 bytes does not fit a TPKT frame, not sent")
                        .arg(packet.isEmpty() ? -1 : int(quint8(packet.at(0))))
                        .arg(packet.size()));
}

void CP3MonitoringClient::sendKeepAlive()
{
    P3KeepAlive rec;
    // The collector is told this constant, not m_keepAliveMs, so setTiming changes the local timer
    // without changing the announced period.
    rec.periodMs = AnnouncedKeepAliveMs;
    QByteArray packet;
    rec.Write(packet);
    send(packet);
}

// Brings the local copy in line first, then tells the collector. Operation 1 removes the element,
// 6 to 8 leave the copy alone, and the others reload it from the database. The local part happens
// even when there is no link.
void CP3MonitoringClient::sendElementOperation(int se_id, uchar op)
{
    if (op == 1) {
        if (m_holder)
            m_holder->removeElement(se_id);
    } else if (op < 6 || op > 8) {
        reloadElementData(se_id);
    }
    P3RebuildRequest rec;
    // An id of -1 becomes 0xFFFFFFFF on the wire, the same value the receiving side treats as "all
    // elements".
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

// Returns without waiting; a list sent by the collector reaches the owner through DB_BackupList.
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

// With a link the collector is asked to store the option; without one the table is updated
// directly. The direct path is an update only, so an option that has no row is not created.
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
    // An unknown type ends the call without a write. On the collector path the type text is sent
    // on unchecked.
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
    // A column name cannot be a bound parameter, so it is inserted into the text, while value and
    // name are bound in that order. For "int" the statement sets int_value.
    m_database->dbExecuteInTransaction(QStringLiteral("update db_options set %1=? where option_name=?").arg(column),
                                       QVariantList{option_value, option_name}, error);
}

void CP3MonitoringClient::onTCPServerDataReceived(QByteArray data)
{
    if (data.isEmpty())
        return;
    const quint8 code = quint8(data.at(0));
    // A text whose count runs past the end of the message makes the whole message unread, as
    // at the collector: a cut text would show another option value, backup file or list.
    switch (code) {
    case P3_COLLECTOR_STATUS: {
        // Restarted before the header is checked, so even a status message that cannot be read
        // proves the collector is alive.
        m_answerClock.start();
        P3Head head;
        if (!P3Head::Read(data, head))
            return;
        emit Monitoring_CollectorStatus(data.size() > P3HeadSize ? uchar(data.at(P3HeadSize)) : uchar(csStandalone));
        break;
    }
    case P3_RE_STATUS: {
        P3REStatus rec;
        if (!P3REStatus::Read(data, rec))
            break;
        const QString text = m_dictionary ? m_dictionary->translate(rec.description) : rec.description;
        if (m_holder) {
            // Passing true asks for an element even if none is cached, so the result is used
            // without a null test. Lookups that pass false do test it.
            CSEMonitoringData* element = m_holder->elementData(int(rec.seId), true);
            CSEMonitoringItem* item = element->removableElement(int(rec.reId));
            if (!item) {
                // An item first seen in a message gets only its status, log id and text here; its
                // name and type are filled in by a database reload.
                item = new CSEMonitoringItem(int(rec.reId));
                element->insertRemovableElement(item);
            }
            element->setStatus(rec.seStatus);
            item->status = rec.reStatus;
            // A return to status 0 ends the snooze, so the next alarm of this item counts as new.
            if (rec.reStatus == 0)
                item->snoozed = false;
            item->logId = rec.logId;
            item->statusText = text;
        }
        emit RE_StatusChanged(rec.seId, rec.reId, rec.seStatus, rec.reStatus, false, rec.logId, text);
        break;
    }
    case P3_INDICATOR_STATUS: {
        P3IndicatorStatus rec;
        if (!P3IndicatorStatus::Read(data, rec))
            break;
        const QString text = m_dictionary ? m_dictionary->translate(rec.value) : rec.value;
        if (m_holder) {
            // Unlike the removable element case, this branch sets only the indicator item and does
            // not call setStatus on the element.
            CSEMonitoringData* element = m_holder->elementData(int(rec.seId), true);
            CSEMonitoringItem* item = element->indicator(int(rec.indicatorId));
            if (!item) {
                item = new CSEMonitoringItem(int(rec.indicatorId));
                element->insertIndicator(item);
            }
            item->status = rec.status;
            if (rec.status == 0)
                item->snoozed = false;
            item->logId = rec.logId;
            item->statusText = text;
        }
        emit INDICATOR_StatusChanged(rec.seId, rec.indicatorId, rec.status, text, rec.logId);
        break;
    }
    case P3_SE_OPERATION: {
        P3SEOperation rec;
        if (!P3SEOperation::Read(data, rec) || rec.operation != 0)
            break;
        // Change codes 0 and 1, or the id 0xFFFFFFFF, reload everything; 2 to 5 reload one
        // element; higher codes only pass the signal on. Code 3 for element 42 therefore reloads
        // just 42. The signal follows the reload, so its receivers can read the updated copy.
        if (rec.changeCode <= 1 || rec.seId == 0xFFFFFFFFu)
            reloadElementData(-1);
        else if (rec.changeCode <= 5)
            reloadElementData(int(rec.seId));
        emit REMOTE_SEOperation(0, rec.seId, rec.changeCode);
        break;
    }
    case P3_DB_STATUS: {
        P3DBStatus rec;
        // States beyond dbsRegeneration are dropped, so receivers never see a value past the end
        // of the known range.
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
            // Only a message of exactly the head plus one byte is padded. Any other size that
            // failed to read is dropped.
            if (P3DBReSYNCStatus::Read(data + QByteArray(1, '\0'), padded))
                emit DB_ResyncStatus(padded);
        }
        break;
    }
    default:
        break;
    }
}

// Indicator types whose status text hasActiveChannels searches for a number. The list is static,
// so the returned reference stays valid.
const QList<int>& CP3MonitoringClient::channelCountIndicatorTypes()
{
    static const QList<int> types{161, 162, 167, 169, 170, 182};
    return types;
}

void CP3MonitoringClient::clearMonitoringData()
{
    if (m_holder)
        m_holder->clear();
}

// Changes the cached copy only and never creates an element: an unknown id is ignored, and the
// database is not written.
void CP3MonitoringClient::setElementTechStatus(int se_id, int value)
{
    if (!m_holder)
        return;
    if (CSEMonitoringData* data = m_holder->elementData(se_id, false))
        data->setTechStatus(value);
}

// Rebuilds cached elements from the database, all of them for -1 or a single one. New objects
// replace the old ones, so pointers to earlier elements must not be kept across a call. If the
// requested id has no row, the cached entry stays as it is.
void CP3MonitoringClient::reloadElementData(int se_id)
{
    if (!m_database || !m_database->checkConnection()) {
        qDebug() << "CP3MonitoringClient.ReloadDataFromDB FAIL";
        return;
    }
    if (!m_holder)
        return;
    // Three set queries for all elements (or the one asked for), not three per element: a full
    // reload of ten thousand elements took many seconds of round trips.
    const QString where = se_id == -1 ? QString() : QStringLiteral(" where e.host_id = ?");
    // The filter and its bind list belong together: both empty, or one placeholder with one value.
    // loadItems appends the same filter to its queries, so each of them must name the element
    // table "e".
    const QVariantList binds = se_id == -1 ? QVariantList{} : QVariantList{se_id};
    std::unique_ptr<QSqlQuery> ids(m_database->dbExec(
        QStringLiteral("select e.host_id, e.tech_status from tb_sys_elements e") + where, binds, false, true));
    // The holder is cleared only once the ids are there: a failed query keeps the last known state.
    if (!ids)
        return;
    // A single reload must leave the other elements in place; replaceElement then swaps just the
    // one.
    if (se_id == -1)
        m_holder->clear();
    QHash<int, CSEMonitoringData*> loaded;
    while (ids->next()) {
        bool ok = false;
        const QVariant value = ids->value(0);
        const int id = value.toInt(&ok);
        // A null id would otherwise convert to 0 and appear as an element of that number.
        if (value.isNull() || !ok)
            continue;
        auto* data = new CSEMonitoringData(id);
        data->setTechStatus(ids->value(1).toInt());
        m_holder->replaceElement(data);
        // These bare pointers let loadItems fill the elements in place, after the holder has
        // already received them.
        loaded.insert(id, data);
    }
    ids.reset();
    if (!loaded.isEmpty())
        loadItems(where, binds, loaded);
}

namespace {

// Leaves out untouched for null or non-numeric input, so a status keeps its initial value. A plain
// toInt would give 0, which elsewhere means that the alarm has ended.
bool readInt(const QVariant& value, int& out)
{
    if (value.isNull() || !value.isValid())
        return false;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

} // namespace

namespace {

// One result row by column name, kept for sorting.
using NamedRow = QHash<QString, QVariant>;

// Database order of one value: nulls first, numbers by value, texts by code point.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool nullA = a.isNull() || !a.isValid();
    const bool nullB = b.isNull() || !b.isValid();
    // A null against a value gives 0 - 1 = -1 and sorts first; two nulls give 0 and the next sort
    // column decides.
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    // One text operand is enough to compare both as text, where "10" comes before "9".
    if (a.type() == QVariant::String || b.type() == QVariant::String)
        return a.toString().compare(b.toString());
    const qlonglong x = a.toLongLong();
    const qlonglong y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Each element's rows of a set query, in the order the given columns give; the engine's own
// sort of all rows copied every wide row to disk and took most of a reload.
QHash<int, QVector<NamedRow>> rowsByElement(QSqlQuery& query, const QStringList& columns, const QStringList& order)
{
    QHash<int, QVector<NamedRow>> result;
    const QSqlRecord record = query.record();
    QVector<int> positions;
    for (const QString& column : columns)
        positions << record.indexOf(column);
    // QSqlRecord finds names regardless of case, so this matches the alias owner_id. A listed
    // column that is absent has position -1 and yields a null value.
    const int owner = record.indexOf(QStringLiteral("OWNER_ID"));
    while (query.next()) {
        // The hash keys are case-sensitive and spelled as in the column list; a lookup with
        // another spelling returns null.
        NamedRow row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns.at(i), positions.at(i) >= 0 ? query.value(positions.at(i)) : QVariant());
        result[query.value(owner).toInt()].append(row);
    }
    for (QVector<NamedRow>& rows : result)
        std::stable_sort(rows.begin(), rows.end(), [&order](const NamedRow& x, const NamedRow& y) {
            // The first column that differs decides. Rows equal in all columns return false, as
            // the sort requires, and keep the order of the query.
            for (const QString& key : order)
                if (const int c = compareValues(x.value(key), y.value(key)))
                    return c < 0;
            return false;
        });
    return result;
}

} // namespace

// Fills elements already in the holder: removable elements first, then indicators. If the first
// query fails nothing is added; if the second fails the removable elements remain without
// indicators.
void CP3MonitoringClient::loadItems(const QString& where, const QVariantList& binds,
                                    const QHash<int, CSEMonitoringData*>& elements)
{
    const auto translate = [this](const QString& text) {
        return m_dictionary ? m_dictionary->translate(text) : text;
    };
    QHash<int, QVector<NamedRow>> removables;
    {
        // The left join on a true condition gives an element without items one row of nulls, which
        // the id check below skips.
        std::unique_ptr<QSqlQuery> q(m_database->dbExec(
            QStringLiteral("select e.host_id as owner_id, r.* from tb_sys_elements e left join "
                           "sys_get_removables(e.host_id) r on 1 = 1")
                + where,
            binds, false, true));
        if (!q)
            return;
        // Every sort column must also be in the column list, otherwise it reads as null in all
        // rows and has no effect.
        removables = rowsByElement(*q,
                                   {"RE_ELEMENT_ID", "RE_DESC", "RE_TYPE_ID", "RE_TYPE_DESC", "STATUS_ID", "ALARMSTATUS",
                                    "STATUS_DESC", "PLACE_ID", "SAME_TYPE_COUNT", "SIGNATURE", "RE_HIDDEN"},
                                   {"RE_DESC", "RE_TYPE_DESC", "PLACE_ID", "RE_TYPE_ID", "RE_ELEMENT_ID"});
    }
    // Walks the elements rather than the result, so those without rows get their status
    // recalculated too.
    for (auto element = elements.cbegin(); element != elements.cend(); ++element) {
        CSEMonitoringData* data = element.value();
        for (const NamedRow& row : removables.value(element.key())) {
            int id = 0;
            if (!readInt(row.value("RE_ELEMENT_ID"), id))
                continue;
            auto* item = new CSEMonitoringItem(id);
            data->insertRemovableElement(item);
            readInt(row.value("STATUS_ID"), item->status);
            item->snoozed = row.value("ALARMSTATUS").toInt() != 0;
            item->statusText = translate(row.value("STATUS_DESC").toString());
            item->typeId = row.value("RE_TYPE_ID").toInt();
            const QVariant typeDesc = row.value("RE_TYPE_DESC");
            item->typeDesc = typeDesc.toString();
            if (!typeDesc.isNull())
                item->name = item->typeDesc;
            const int place = row.value("PLACE_ID").toInt();
            // Numbers an item only when several of its type exist, counting from 1 instead of 0.
            // Type "Disk" at PLACE_ID 0 with a count of 2 and RE_DESC "sda" becomes "Disk 1 (sda)"
            // with baseName "Disk"; with a count of 1 it is "Disk (sda)".
            if (row.value("SAME_TYPE_COUNT").toInt() > 1 && !row.value("SIGNATURE").toString().contains(QLatin1Char('#'))
                && place >= 0) {
                item->place = place + 1;
                item->baseName = item->name;
                item->name += QStringLiteral(" %1").arg(item->place);
            }
            const QString reDesc = row.value("RE_DESC").toString();
            if (!reDesc.isEmpty())
                item->name += QStringLiteral(" (") + reDesc + QLatin1Char(')');
            item->desc = reDesc;
            if (item->name.contains(QStringLiteral("ВЕКСА")) || item->name.contains(QLatin1String("~audio"))
                || item->name.contains(QLatin1Char('#'))) {
                // Comes last because the lookup takes the finished name, including number and
                // description. An answer of "?" keeps that name.
                const QString display = getVexaDisplayNameDb(item->name, item->place);
                if (display != QLatin1String("?"))
                    item->name = display;
            }
            // Kept as a number, not a flag: hasActiveChannels tests for the value 2.
            item->hidden = row.value("RE_HIDDEN").toInt();
        }
        // Items were inserted before their statuses were read, so the element's status is worked
        // out once all are filled in. Indicators are not loaded yet at this point.
        data->recalcStatus();
    }
    // Frees these rows before the indicator rows are read, so a full reload does not hold both
    // sets at once.
    removables.clear();

    std::unique_ptr<QSqlQuery> q(m_database->dbExec(
        QStringLiteral("select e.host_id as owner_id, i.* from tb_sys_elements e left join "
                       "sys_get_element_snmp_indicators(e.host_id, 0) i on 1 = 1")
            + where,
        binds, false, true));
    if (!q)
        return;
    const QHash<int, QVector<NamedRow>> indicators = rowsByElement(
        *q,
        {"INDICATOR_ID", "INDICATOR_NAME", "INDICATOR_DESC", "INDICATOR_VALUE", "INDICATOR_STATUS", "ALARMSTATUS",
         "INDICATOR_HIDDEN", "INDICATOR_TYPEID"},
        {"INDICATOR_NAME", "INDICATOR_TYPEID", "INDICATOR_ID"});
    q.reset();
    for (auto element = elements.cbegin(); element != elements.cend(); ++element) {
        CSEMonitoringData* data = element.value();
        for (const NamedRow& row : indicators.value(element.key())) {
            int id = 0;
            if (!readInt(row.value("INDICATOR_ID"), id))
                continue;
            auto* item = new CSEMonitoringItem(id);
            data->insertIndicator(item);
            // As with removable elements, a null status leaves the item's initial value.
            readInt(row.value("INDICATOR_STATUS"), item->status);
            item->snoozed = row.value("ALARMSTATUS").toInt() != 0;
            item->hidden = row.value("INDICATOR_HIDDEN").toInt();
            item->statusText = translate(row.value("INDICATOR_VALUE").toString());
            item->name = row.value("INDICATOR_NAME").toString();
            item->desc = row.value("INDICATOR_DESC").toString();
            item->typeId = row.value("INDICATOR_TYPEID").toInt();
        }
    }
}

// Marks each open alarm of the selected elements as snoozed, in the copy and, if there is a
// database, in its table. Every alarm is written in its own transaction and announced by its own
// signal.
void CP3MonitoringClient::snoozeAlarm(int se_id)
{
    if (!m_holder)
        return;
    const QList<CSEMonitoringData*> elements = m_holder->elements(se_id);
    for (CSEMonitoringData* data : elements) {
        while (CSEMonitoringItem* item = data->firstUnsnoozedAlarm()) {
            // The loop ends only because this flag makes firstUnsnoozedAlarm move on to the next
            // item, so it must be set on every pass.
            item->snoozed = true;
            if (m_database) {
                QString error;
                // The stored 1 is what loadItems reads back as snoozed, so the mark survives a
                // reload.
                m_database->dbExecuteInTransaction(
                    item->isIndicator ? QStringLiteral("update tb_snmp_indicators_value set alarmstatus = ? where ind_id = ?")
                                      : QStringLiteral("update tb_removable_elements set alarmstatus = ? where re_id = ?"),
                    QVariantList{1, item->id}, error);
            }
            // The element is used again after this signal, so a connected slot must not cause it
            // to be deleted, for instance by a reload.
            emit alarmSnoozed(uint(data->seId()), uint(item->id), item->isIndicator,
                              item->desc.isEmpty() ? item->name : item->desc, item->statusText);
        }
    }
}

// Answers from the cached copy alone, without a query. An element that is not cached, or whose
// main unit status is 4, has no active channels.
bool CP3MonitoringClient::hasActiveChannels(int se_id) const
{
    if (!m_holder)
        return false;
    CSEMonitoringData* data = m_holder->elementData(se_id, false);
    if (!data || data->mainUnitStatus() == 4)
        return false;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QList<CSEMonitoringItem*> items = data->indicators();
    for (const CSEMonitoringItem* item : items) {
        // An item with hidden value 2 is passed over only while its status is 0; with any other
        // status it still counts.
        if (item->hidden == 2 && item->status == 0)
            continue;
        // One digit anywhere in the translated text is enough, and the number's value is not
        // examined: "3 open" matches, "none" does not.
        if (channelCountIndicatorTypes().contains(item->typeId) && digits.match(item->statusText).hasMatch())
            return true;
    }
    return false;
}
