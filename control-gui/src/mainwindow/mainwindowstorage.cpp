#include "mainwindow.h"
#include "mainwindowform.h"

#include "appstate.h"
#include "arrow.h"
#include "cp3monitoringclient.h"
#include "csemonitoringdata.h"
#include "csemonitoringstatusholder.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "journalpages.h"
#include "mainwindowjournals.h"
#include "schemestore.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsItem>
#include <QMessageBox>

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
    const SchemeStore::RemoteResult result = m_schemeStore->applyRemoteOperation(change_code, id);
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
    if (change_code == SchemeStore::ElementConfigChanged) {
        if (id == -1)
            m_schemeStore->refreshAllSchemeItemsFromDb();
        else if (DiagramItem* item = m_schemeStore->findDiagramItem(id))
            m_schemeStore->refreshSchemeItemFromDb(item);
    }
    if (changedHost > 0)
        announceRemoteElementChange(changedHost);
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
