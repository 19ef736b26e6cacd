// The collector's status events on the scheme and in the event list, the monitoring
// connection's state lines and the deferred refresh of changed items.
#include "mainwindow.h"

#include "appstate.h"
#include "cp3monitoringclient.h"
#include "csemonitoringdata.h"
#include "csemonitoringstatusholder.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "mainwindowform.h"
#include "toolwindowfactory.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QTreeWidgetItem>

// Turns the monitoring client's reports into event list lines and item refreshes, and reacts when
// its connection comes or goes. A status event adds its line at once and notes the host; a
// single-shot timer later refreshes the noted items together. The connection handlers read the
// previous state from a property of the status label, so that a repeated report can be told from a
// real change. Tool windows are recognised and closed here too, because a lost connection can lead
// to a user change.
void MainWindow::setupMonitoringHandling()
{
    m_realtimeEventCountersUpdateTimer = new QTimer(this);
    m_realtimeEventCountersUpdateTimer->setSingleShot(true);
    // start() on a running timer begins the interval again, so a burst ends in one refresh: events
    // at 0, 50 and 120 ms are handled once, at 320 ms.
    m_realtimeEventCountersUpdateTimer->setInterval(200);
    connect(m_realtimeEventCountersUpdateTimer, &QTimer::timeout, this,
            &MainWindow::onRealtimeEventCountersUpdateTimer_Timeout);
}

void MainWindow::onP3Connected()
{
    // Read before updateMonitoringStatus() runs, so that it still holds the state before this
    // report. Without a label or a stored value the variant is invalid, which counts as offline.
    const QVariant online = m_monStatusLabel ? m_monStatusLabel->property("online") : QVariant();
    const bool wasOffline = !(online.isValid() && online.toBool());
    addEventLogLine(tr("Подсистема мониторинга подключена"), 5);
    updateMonitoringStatus();
    // sender() is null when this is called directly instead of by a signal, so a direct call logs
    // and updates but emits nothing.
    if (wasOffline && sender() && m_dbReconnectTimer && m_dbReconnectTimer->isActive())
        emit monitoringReconnected();
}

void MainWindow::onP3Disconnected(bool ping_timeout)
{
    const QVariant online = m_monStatusLabel ? m_monStatusLabel->property("online") : QVariant();
    // Only a known offline state stops here. An unset property goes on to the log line, but the
    // isValid() test further down then keeps p3ConnectionLost from being emitted.
    if (online.isValid() && !online.toBool())
        return;
    addEventLogLine(tr("Подсистема мониторинга отключена"), 1);
    updateMonitoringStatus();
    if (online.isValid() && sender() && m_dbReconnectTimer && m_dbReconnectTimer->isActive())
        emit p3ConnectionLost(ping_timeout);
}

void MainWindow::onP3ConnectionLost(bool ping_timeout)
{
    // Queued before the client it reports on was dropped: whoever dropped it reconnects.
    if (m_monitoringDrain)
        return;
    if (ping_timeout) {
        // The collector stopped answering: a fresh client connects from scratch.
        startMonitoring();
        updateMonitoringStatus();
    }
    onDbReconnectTimer_Timeout();
    // An open modal dialog also ends the handling here, so no window is closed and no user change
    // is started behind it.
    if (featureSettings.value(QStringLiteral("IgnoreLostMonitoring")).toBool() || QApplication::activeModalWidget())
        return;
    // Only a position with a second database profile can move the operator elsewhere.
    if (!QSettings(dbConfigFile, QSettings::IniFormat).contains(QStringLiteral("DB1/host")))
        return;
    closeToolWindows(false);
    // Has to be set before trigger(), which runs directly connected slots before it returns, so
    // they can already read the property.
    ui->acUserChange->setProperty("autohide", true);
    ui->acUserChange->trigger();
    // A user change the operator starts later keeps its dialog open.
    ui->acUserChange->setProperty("autohide", false);
}

const QStringList& MainWindow::editorClassNames()
{
    // Entries are compared with metaObject()->className(), so each must match the C++ class name
    // exactly, case included. A class without Q_OBJECT reports its base class's name and would not
    // be found.
    static const QStringList names = {
        QStringLiteral("TerminalEditor"),    QStringLiteral("ControlEditor"),     QStringLiteral("ControlEditorNoWeb"),
        QStringLiteral("NorgGwEditor"),      QStringLiteral("DiRuEditor"),        QStringLiteral("PeloGwEditor"),
        QStringLiteral("ceditsedetail"),     QStringLiteral("MonitoringEditor"),  QStringLiteral("RSStationEditor"),
        QStringLiteral("ED137RadioEditor"),  QStringLiteral("ResourcesEditor"),   QStringLiteral("AgentsEditor"),
        QStringLiteral("Prober"),            QStringLiteral("MediaBroadcaster"),  QStringLiteral("ReportTool"),
        QStringLiteral("MonitoringComplect"), QStringLiteral("TrainerUpdater"),   QStringLiteral("BaseParamDialog"),
        QStringLiteral("SystemSetupDialog"), QStringLiteral("SystemAccessControl"), QStringLiteral("HyteraEditor")};
    return names;
}

bool MainWindow::isToolWindowClass(const QString& className)
{
    // Windows opened through the factory count too: an editor added there (the Hytera radio's)
    // must not outlive the user who opened it either.
    return editorClassNames().contains(className) || ToolWindowFactory::instance().isRegistered(className);
}

bool MainWindow::isToolWindow(const QWidget* widget)
{
    // All three conditions are needed: a widget of a listed class that is embedded in another one
    // fails isWindow(), and a window without a "hostid" property is left alone.
    return widget->isWindow() && widget->property("hostid").isValid()
        && isToolWindowClass(QLatin1String(widget->metaObject()->className()));
}

bool MainWindow::closeToolWindows(bool hideOnly)
{
    bool found = false;
    // findChildren() returns a list of its own, so closing windows does not disturb the loop. The
    // result tells that a tool window was found, not that it closed: a window can refuse close().
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!isToolWindow(child))
            continue;
        found = true;
        if (hideOnly)
            child->hide();
        else
            child->close();
    }
    return found;
}

// The line of a module or indicator event; null when the element is not shown or is serviced.
DiagramItem* MainWindow::monitoringEventItem(uint se_id, uint id, bool indicator, QString* line, int* typeId)
{
    DiagramItem* item = findDiagramItem(int(se_id));
    // These returns leave *line and *typeId untouched, so callers test the returned item before
    // they use either.
    if (!item || item->techStatus != 0 || !m_p3Client || !m_p3Client->statusHolder())
        return nullptr;
    const QTreeWidgetItem* row = treeSERows.value(int(se_id));
    const QString elementText = row ? row->text(0) : QString();
    QString name;
    QString status;
    // Without a record the name and status stay empty and the line is still built: element
    // "Server" gives "Server : >" after simplified().
    if (CSEMonitoringData* data = m_p3Client->statusHolder()->elementData(int(se_id), false)) {
        const CSEMonitoringItem* record = indicator ? data->indicator(int(id)) : data->removableElement(int(id));
        if (record) {
            name = record->name;
            status = record->statusText;
            if (typeId)
                *typeId = record->typeId;
        }
    }
    *line = QStringLiteral("%1 : %2 > %3").arg(elementText, name, status).simplified();
    return item;
}

void MainWindow::noteChangedHost(uint se_id)
{
    // Duplicates are let in here; the timer's slot removes them.
    m_changedHosts.append(int(se_id));
    if (m_realtimeEventCountersUpdateTimer)
        m_realtimeEventCountersUpdateTimer->start();
}

void MainWindow::onRE_StatusChanged(uint se_id, uint re_id, uchar, uchar re_status, bool, qulonglong log_id, QString)
{
    QString line;
    // The text comes from the status holder, not from the signal's arguments, so the line shows
    // the status the holder has at this moment. The event itself supplies the severity and the log
    // id.
    if (!monitoringEventItem(se_id, re_id, false, &line, nullptr))
        return;
    addEventLogLine(tr("Мониторинг: ") + line, statusSeverity(re_status), re_status, log_id);
    noteChangedHost(se_id);
}

void MainWindow::onINDICATOR_StatusChanged(uint se_id, uint indicator_id, uchar indicator_status, QString,
                                           qulonglong log_id)
{
    QString line;
    // Stays -1 when no record is found, so the type test at the end fails and no recheck is set.
    int typeId = -1;
    DiagramItem* item = monitoringEventItem(se_id, indicator_id, true, &line, &typeId);
    if (!item)
        return;
    addEventLogLine(tr("Мониторинг: ") + line, statusSeverity(indicator_status), indicator_status, log_id);
    noteChangedHost(se_id);
    if ((typeId == 136 || typeId == 137) && (item->iconKind == 1 || item->iconKind == 16)) {
        logMessage(QStringLiteral("Indicator %1 (type %2) changed -> force delayed version check")
                       .arg(indicator_id)
                       .arg(typeId));
        item->setMonitoringRecheckInterval(2000);
    }
}

void MainWindow::onRealtimeEventCountersUpdateTimer_Timeout()
{
    if (!m_p3Client)
        return;
    // With no host noted there is no single item to refresh, so updateSchemeTooltips() runs
    // instead.
    if (m_changedHosts.isEmpty()) {
        updateSchemeTooltips();
        return;
    }
    // Keeps the first occurrence of each host in order: 7, 3, 7 becomes 7, 3, and item 7 is
    // refreshed once.
    QVector<int> hosts;
    for (int host : qAsConst(m_changedHosts))
        if (!hosts.contains(host))
            hosts.append(host);
    // Cleared before the items are updated, so a host noted during the loop stays in the list for
    // the next timeout.
    m_changedHosts.clear();
    for (int host : qAsConst(hosts)) {
        if (DiagramItem* item = findDiagramItem(host)) {
            item->updateToolTip(true);
            updateArrowState(item);
        }
    }
}

void MainWindow::reloadMonitoringData(bool updateScheme)
{
    // Without a client the tooltips are not refreshed either, whatever updateScheme says.
    if (!m_p3Client)
        return;
    m_p3Client->reloadElementData(-1);
    if (updateScheme)
        updateSchemeTooltips();
}

void MainWindow::clearMonitoringData(bool updateScheme)
{
    if (!m_p3Client)
        return;
    m_p3Client->clearMonitoringData();
    if (updateScheme)
        updateSchemeTooltips();
}
