/*
 * Registers the detail window and connects the menu actions that open tools, then carries out what
 * a closed system setup dialog asks for. That dialog reports through dynamic properties:
 * systemSetupClosed reloads the settings, collects the hosts whose panel form must be renewed,
 * triggers a new version for each in the database and then has the matching terminals asked again.
 * The check functions at the end serve this path and the editors too. One makes terminals report
 * again, the other hands the version numbers in the database to a diagram item for comparison.
 */
#include "mainwindow.h"
#include "appstate.h"
#include "ceditsedetail.h"
#include "controlsettings.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "gui/idledetector.h"
#include "journaloutput.h"
#include "mainwindowjournals.h"
#include "mainwindowform.h"
#include "snmpcontrolserver.h"
#include "textformat.h"
#include "toolwindowfactory.h"
#include "zurvcontrolconfig.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QSqlDatabase>
#include <QTimer>

namespace {
// Element types 1 and 16 are the two that carry a panel form and report versions, so the renewal
// and recheck code below skips other types.
bool isTerminalType(int elementType)
{
    return elementType == 1 || elementType == 16;
}
} // namespace

// Windows of the selection dialogs and setting tools opened from the main window's menus.
void MainWindow::registerDialogWindows()
{
    // The creator captures the main window and reads m_db and m_eventTexts when a window is
    // opened, so registration doesn't depend on their values at this moment.
    ToolWindowFactory::instance().registerWindow(QStringLiteral("ceditsedetail"), [this](QWidget* parent, int hostId) {
        return new ceditsedetail(hostId, m_db, m_eventTexts, parent);
    });
    connect(m_detailAction, &QAction::triggered, this, &MainWindow::detailItem);
    connect(ui->acZURVControlConfig, &QAction::triggered, this, &MainWindow::acZURVControlConfigTriggered);
}

void MainWindow::detailItem()
{
    // The name must match the key registered above, as it is the link between the action and the
    // creator.
    openEditorUnderLock(QStringLiteral("ceditsedetail"));
}

QWidget* MainWindow::acZURVControlConfigTriggered()
{
    // A further window on every trigger, without a parent and outside the single window rule.
    auto* window = new ZURVControlConfig();
    // Without a parent nothing else deletes the window, so closing it has to. The returned pointer
    // is therefore valid only while the window stays open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    ToolWindowFactory::setToolWindowFlags(window);
    connect(window, &QObject::destroyed, this, &MainWindow::editorDestroyed);
    window->show();
    window->activateWindow();
    window->raise();
    return window;
}

void MainWindow::applySnmpReceiverAddress()
{
    if (!m_db)
        return;
    QString error;
    const QString receivers = m_db->dbGetStrOption(QStringLiteral("SNMP_RECEIVER_ADDRESS"), error);
    // A failed read leaves the server with the receivers it already has. An empty option read
    // without an error is still passed on.
    if (m_snmpServer && error.isEmpty())
        m_snmpServer->setTrapReceivers(receivers);
}

// Called by editorDestroyed while the dialog is being destroyed, so its answers have to be dynamic
// properties, which are still readable then. Returns true when a restart has been scheduled, and
// the caller then skips its remaining work.
bool MainWindow::systemSetupClosed(QObject* dialog)
{
    applySnmpReceiverAddress();
    // Comes before the printer, role and idle steps so that these work with the reloaded settings.
    loadFeatureSettings();
    // The dialog may have chosen another event printer.
    if (m_journals && m_journals->output())
        m_journals->output()->setupPrintMenu(eventPrinterName);
    applyUserRole(false);
    if (idleDetector)
        idleDetector->setInactivityMinutes(screensaverMinutes);
    // Zero or negative minutes mean no screensaver, so one that is pending or showing is asked to
    // go.
    if (screensaverMinutes <= 0)
        emit screensaverCancelRequested();

    QList<int> hosts;
    // With vertrig set, each terminal on the scheme with technical status 0 is renewed, and the
    // narrower lists in the other branch aren't consulted.
    if (dialog->property("vertrig").toBool()) {
        for (QGraphicsItem* item : m_scene->items())
            if (item->type() == DiagramItem::Type) {
                auto* element = static_cast<DiagramItem*>(item);
                if (isTerminalType(element->elementType) && element->techStatus == 0)
                    hosts << element->hostId;
            }
    } else {
        const QVariant changed = dialog->property("hostschanged");
        if (changed.isValid())
            for (const QString& id : changed.toStringList()) {
                // An entry that isn't a number is dropped: "12" adds host 12, while "abc" would
                // otherwise come through as host 0.
                bool ok = false;
                const int host = id.toInt(&ok);
                if (ok)
                    hosts << host;
            }
        if (dialog->property("saochanged").toBool() && m_db) {
            // Only the panels that carry an alarm button take the new alarm settings. The form is
            // the one last delivered as the database records it, not the version the position
            // reports: a position that is off now is renewed too.
            for (QGraphicsItem* item : m_scene->items()) {
                if (item->type() != DiagramItem::Type)
                    continue;
                auto* element = static_cast<DiagramItem*>(item);
                if (!isTerminalType(element->elementType) || element->techStatus != 0)
                    continue;
                QString error;
                const int version = m_db->dbGetActualUIVersionNumber(element->hostId, error);
                // A negative version has to stop here, because the uint conversion below would
                // turn -1 into 4294967295 and ask for a form of that number.
                if (version < 0 || !error.isEmpty())
                    continue;
                int voiceVersion = 0;
                const QByteArray form = m_db->dbGetUIConfig(element->hostId, error, voiceVersion, uint(version));
                if (error.isEmpty() && (form.contains("::AlarmModeTdo") || form.contains("::AlarmModeFp")))
                    hosts << element->hostId;
            }
        }
    }
    // The new version is triggered before the terminal is asked again, so that the recheck
    // compares against the new state of the database.
    for (int host : qAsConst(hosts)) {
        QString error;
        if (m_db)
            m_db->dbTriggerUIConfVersion(host, 0, error);
        checkIfDeviceConfigUpdateNeeded(uint(host));
    }

    // The presence of the property is enough, its value isn't read. The question is put last, when
    // the settings are already applied and the hosts triggered, so answering no loses nothing.
    if (dialog->property("highdpichanged").isValid()
        && askQuestion(tr("Настройка масштабирования будет применена после перезапуска интерфейса."),
                       tr("Перезапустить сейчас?"), this)) {
        // The delay lets the handler of the dialog's destruction return before the application
        // restarts.
        QTimer::singleShot(100, this, &MainWindow::restartApplication);
        return true;
    }
    return false;
}

void MainWindow::checkIfDeviceConfigUpdateNeeded()
{
    // uint(-1) is 4294967295 and turns back into -1 in the overload below, where it stands for
    // every host.
    checkIfDeviceConfigUpdateNeeded(uint(-1));
}

void MainWindow::checkIfDeviceConfigUpdateNeeded(uint se_id)
{
    const int host = int(se_id);
    for (QGraphicsItem* item : m_scene->items()) {
        if (item->type() != DiagramItem::Type)
            continue;
        auto* element = static_cast<DiagramItem*>(item);
        if (host != -1 && element->hostId != host)
            continue;
        // The terminal is asked again: another control position may have updated it meanwhile.
        if (isTerminalType(element->elementType))
            element->setMonitoringRecheckInterval(-1);
        // With a given host the search ends at its first item, even if that item isn't a terminal
        // and nothing was reset.
        if (host != -1)
            return;
    }
}

void MainWindow::checkIfTerminalUpdateNeeded(DiagramItem* item)
{
    // Versions are compared only for a terminal whose updater is connected, and only while the
    // database can be read.
    if (!item || !isTerminalType(item->elementType) || !item->updaterConnected || !m_db || !m_db->db.isOpen())
        return;
    QString error;
    const QHash<int, int> versions = m_db->dbGetActualVersionNumbers(item->hostId, error);
    // On an error the item keeps the versions it was given earlier, and the event list names the
    // terminal concerned.
    if (!error.isEmpty()) {
        addEventLogLine(tr("Проверка на наличие обновлений для терминала '%1': %2")
                            .arg(item->title().simplified(), error),
                        1);
        return;
    }
    // The item takes narrower types than the query returns. Keys have to lie within 0 to 255, as
    // 256 would wrap to 0 and replace that entry.
    QHash<quint8, quint32> database;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        database.insert(quint8(it.key()), quint32(it.value()));
    item->setDatabaseVersions(database);
}
