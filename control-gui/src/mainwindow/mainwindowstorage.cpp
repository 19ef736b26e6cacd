#include "mainwindow.h"
#include "mainwindowform.h"

#include "actionrecord.h"
#include "appstate.h"
#include "arrow.h"
#include "cp3monitoringclient.h"
#include "csemonitoringdata.h"
#include "csemonitoringstatusholder.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "geoitem.h"
#include "gui/screensaverex.h"
#include "journalpages.h"
#include "mainwindowjournals.h"
#include "schemestore.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QTimer>

// The scheme in the database, hosted by the window: the store logs through the window, stores the
// items the user moves or regroups and every new link the user draws, and announces the changes
// to the other control positions.
void MainWindow::setupSchemeStore()
{
    m_schemeStore = new SchemeStore(m_db, m_scene, this);
    m_schemeStore->logMessage = [this](const QString& text) { logMessage(text); };
    m_schemeStore->eventLine = [this](const QString& text, int severity) { addEventLogLine(text, severity); };
    m_schemeStore->updateArrowState = [this](DiagramItem* item) { updateArrowState(item); };
    m_schemeStore->sendElementOperation = [this](int id, uchar code) {
        if (m_p3Client)
            m_p3Client->sendElementOperation(id, code);
    };
    m_schemeStore->editorLockText = [this](int editorHostId, int userId, const QDateTime& start) {
        return editorLockText(editorHostId, userId, start);
    };
    m_schemeStore->checkOwnPosition = [this](DiagramItem* item) { checkOwnPosition(item); };
    // After the store's own handling of the same report (connected first, in its constructor).
    connect(m_scene, &DiagramScene::itemSchemeParamChange, this,
            [this](QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, const QVariant& value) {
                ownItemLeftScheme(item, change, value);
            });
    connectTreeSlots();
    setupSystemElementPropsWindow();
    connect(m_monitoringRefreshAction, &QAction::triggered, this, &MainWindow::monitoringUpdateItem);
    connect(m_alarmAckAction, &QAction::triggered, this, &MainWindow::alarmSnoozeItem);
    connect(m_deleteElementAction, &QAction::triggered, this, &MainWindow::deleteItem);
    connect(m_geoAreaDeleteAction, &QAction::triggered, this, &MainWindow::geoitemDeleteItem);
    connect(m_textDeleteAction, &QAction::triggered, this, &MainWindow::textitemDeleteItem);
    connect(m_linkDeleteAction, &QAction::triggered, this, &MainWindow::arrowitemDeleteItem);
    connect(m_scene, &DiagramScene::arrowCreated, m_schemeStore, &SchemeStore::updateSchemeLinkInDb);
    connect(ui->miFileSave, &QAction::triggered, this, &MainWindow::miFileSaveTriggered);
    connect(ui->miFileLoad, &QAction::triggered, this, &MainWindow::miFileLoadTriggered);
}

QString MainWindow::loadOldScheme()
{
    ui->pSystemElementProps->hide();
    if (m_dbPatchVersion == 0) {
        QString error;
        m_dbPatchVersion = m_db->dbVersion(error);
    }
    m_schemeStore->patchLevel = qAbs(m_dbPatchVersion);
    m_schemeStore->linkViewMode = ui->acSchemeArrowView->data().toInt();
    m_schemeStore->loadLinks = currentUserRole == 1 && featureSettings.value(QStringLiteral("ShowLineFeatures")).toBool();
    return m_schemeStore->loadOldScheme();
}

void MainWindow::onREMOTE_SEOperation(uchar operation, uint se_id, uchar change_code)
{
    if (operation != 0)
        return;
    logMessage(QStringLiteral("%1(code=%2, id=%3)").arg(QStringLiteral("onREMOTE_SEOperation")).arg(change_code).arg(se_id));
    const int id = int(se_id);
    if (change_code == SchemeStore::ElementChanged && id == -1)
        addEventLogLine(tr("Мониторинг: обнаружены изменения одного из системных объектов с другого RAVA"), 4);
    const SchemeStore::RemoteResult result = m_schemeStore->applyRemoteOperation(change_code, id, m_view->sceneRect());
    int changedHost = result.changedHost;
    if (change_code == SchemeStore::ElementChanged && id != -1)
        changedHost = id;
    if (change_code == SchemeStore::ElementChanged && id == -1)
        m_schemeStore->refreshAllSchemeItemsFromDb();
    if (result.treesChanged || change_code == SchemeStore::ElementChanged) {
        rebuildElementTree(-1);
        // The terminal lists of the journal filters follow the elements.
        if (m_journals && m_journals->pages()) {
            m_journals->pages()->fillTerminalEventFilter();
            m_journals->pages()->fillTerminalActionFilter();
        }
    }
    if (change_code == SchemeStore::FaultsAcknowledged) {
        if (id == -1) {
            updateSchemeTooltips();
            addEventLogLine(tr("Мониторинг: неисправности нескольких системных объектов подтверждены на другом RAVA"), 4);
        } else if (DiagramItem* item = m_schemeStore->findDiagramItem(id)) {
            item->updateToolTip(true);
            addEventLogLine(tr("Мониторинг: на другом RAVA подтверждена неисправность системного объекта %1")
                                .arg(item->title().simplified()),
                            4);
        } else {
            logMessage(QStringLiteral("WARNING! Scheme item does not exist!"));
        }
        updateAlarmIndicator();
        return;
    }
    if (change_code == SchemeStore::ElementConfigChanged) {
        if (id == -1)
            m_schemeStore->refreshAllSchemeItemsFromDb();
        else if (DiagramItem* item = m_schemeStore->findDiagramItem(id))
            m_schemeStore->refreshSchemeItemFromDb(item);
    }
    if (changedHost > 0) {
        announceRemoteElementChange(changedHost);
        if (DiagramItem* item = m_schemeStore->findDiagramItem(changedHost))
            m_schemeStore->refreshSchemeItemFromDb(item);
        // Runs also when the element went meanwhile: the check then finds no item.
        QTimer::singleShot(remoteConfigCheckDelayMs, this,
                           [this, changedHost] { checkIfDeviceConfigUpdateNeeded(uint(changedHost)); });
        noteChangedHost(uint(changedHost));
    }
}

void MainWindow::updateSchemeTooltips()
{
    for (QGraphicsItem* item : SchemeStore::itemsOfType(m_scene->items(), DiagramItem::Type)) {
        auto* element = static_cast<DiagramItem*>(item);
        element->updateToolTip(true);
        updateArrowState(element);
    }
}

void MainWindow::monitoringUpdateItem()
{
    if (!m_p3Client)
        return;
    for (QGraphicsItem* item : SchemeStore::itemsOfType(m_scene->selectedItems(), DiagramItem::Type))
        m_p3Client->sendElementOperation(static_cast<DiagramItem*>(item)->hostId, SchemeStore::ElementChanged);
}

void MainWindow::alarmSnoozeItem()
{
    if (!m_p3Client || ui->mainTabs->currentWidget() != ui->tbScheme)
        return;
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.size() != 1 || selected.first()->type() != DiagramItem::Type)
        return;
    auto* item = static_cast<DiagramItem*>(selected.first());
    m_p3Client->snoozeAlarm(item->hostId);
    updateAlarmIndicator();
    item->updateToolTip(true);
}

// Each acknowledged module is recorded; the other positions hear once per element, after a burst.
void MainWindow::onMonitoring_AlarmSnoozed(uint se_id, uint, bool, QString re_name, QString re_statusdesc)
{
    const int host = int(se_id);
    DiagramItem* item = m_schemeStore->findDiagramItem(host);
    if (!item)
        return;
    logAction(host, ActionRecord::make(QStringLiteral("320"), {item->title().simplified(), re_name, re_statusdesc,
                                                               currentUserName, QString::number(currentUserId)}));
    QTimer* timer = m_alarmSnoozeTimers.value(host);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(200);
        connect(timer, &QTimer::timeout, this, [this, host] {
            if (m_p3Client)
                m_p3Client->sendElementOperation(host, SchemeStore::FaultsAcknowledged);
        });
        m_alarmSnoozeTimers.insert(host, timer);
    }
    timer->start();
}

void MainWindow::updateArrowState(DiagramItem* item)
{
    if (!m_p3Client || !m_p3Client->statusHolder())
        return;
    CSEMonitoringStatusHolder* holder = m_p3Client->statusHolder();
    SchemeStore::colourLinks(item, [holder](int hostId) {
        const CSEMonitoringData* data = holder->elementData(hostId, false);
        return data ? data->effectiveStatus(true, true) : -1;
    });
}

void MainWindow::announceRemoteElementChange(int hostId)
{
    if (DiagramItem* item = m_schemeStore->findDiagramItem(hostId))
        addEventLogLine(tr("Мониторинг: %1: обнаружены изменения с другого RAVA").arg(item->title().simplified()), 4);
}

void MainWindow::miFileSaveTriggered()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/scheme.dat");
    const QString error = SchemeStore::saveSchemeFile(path, m_view->items());
    if (!error.isNull())
        QMessageBox::critical(this, applicationTitle,
                              tr("Ошибка при сохранении файла!\n\nФайл: %1\nОшибка: %2").arg(path, error), QMessageBox::Ok);
}

void MainWindow::miFileLoadTriggered()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/scheme.dat");
    const QString error = m_schemeStore->loadSchemeFile(path);
    if (!error.isNull())
        QMessageBox::critical(this, applicationTitle,
                              tr("Ошибка при загрузке файла!\n\nФайл: %1\nОшибка: %2").arg(path, error), QMessageBox::Ok);
}

void MainWindow::checkOwnPosition(DiagramItem* item)
{
    if (!item || (item->elementType != 2 && item->elementType != 108))
        return;
    if (!SchemeStore::isLocalAddress(item->address()))
        return;
    applicationTitle = item->title().simplified();
    setWindowTitle(applicationTitle);
    if (m_screensaver)
        m_screensaver->setText(applicationTitle, true, true);
    ownHostId = item->hostId;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        QString error;
        m_db->dbSetMacAddress(ownHostId, nif.hardwareAddress(), nif.humanReadableName(), error);
    }
}

// The own element's item has left the scheme: the position no longer holds editor locks and is
// no longer named after that element.
void MainWindow::ownItemLeftScheme(QGraphicsItem* item, int change, const QVariant& value)
{
    // A regrouped item moves in the area tree (a load builds the trees once at its end).
    if (change == QGraphicsItem::ItemParentHasChanged && !m_schemeStore->schemeLoading) {
        int host = -1;
        for (QGraphicsItem* selected : SchemeStore::itemsOfType(m_scene->selectedItems(), DiagramItem::Type)) {
            host = static_cast<DiagramItem*>(selected)->hostId;
            break;
        }
        rebuildGeoTree(host);
        // No element row to show: a selected area gets its row instead.
        if (host == -1) {
            const QList<QGraphicsItem*> areas = SchemeStore::itemsOfType(m_scene->selectedItems(), GeoItem::Type);
            if (!areas.isEmpty())
                itemSelectedHasChanged(static_cast<GeoItem*>(areas.first()));
        }
        return;
    }
    if (change != QGraphicsItem::ItemSceneHasChanged || !item || item->type() != DiagramItem::Type)
        return;
    if (value.value<QGraphicsScene*>() || ownHostId == -1 || static_cast<DiagramItem*>(item)->hostId != ownHostId)
        return;
    QString error;
    m_db->dbExecuteInTransaction(QStringLiteral("delete from tb_se_editors where editorhost_id=?"),
                                 QVariantList{ownHostId}, error);
    ownHostId = -1;
    applicationTitle = featureSettings.value(QStringLiteral("ShowBranding")).toBool()
                           ? tr("ЗУРВ") + QLatin1Char(' ') + tr("RAVA")
                           : tr("RAVA");
    setWindowTitle(applicationTitle);
    if (m_screensaver)
        m_screensaver->setText(applicationTitle, true, true);
}

QString MainWindow::editorLockText(int editorHostId, int userId, const QDateTime& start) const
{
    if (editorHostId == -1)
        return QString();
    DiagramItem* position = findDiagramItem(editorHostId);
    if (!position)
        return QString();
    // Any user id is looked up: the root account is user 0. Its role is named as the status bar
    // names the logged-in user's, from the database's role table.
    QString userPart;
    if (m_db) {
        QString error;
        const UserLoginInfo user = m_db->dbGetUser(userId, error);
        if (error.isEmpty() && user.userId != -1)
            userPart = QStringLiteral(", %1 (%2)").arg(user.userName, userRoleName(user.role));
    }
    return QStringLiteral("%1%2, %3")
        .arg(position->title().simplified(), userPart, start.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
}
