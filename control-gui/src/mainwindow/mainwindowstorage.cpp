#include "mainwindow.h"
#include "mainwindowform.h"

#include "appstate.h"
#include "zurvdatabase.h"
#include "diagramscene.h"
#include "schemestore.h"

#include "arrow.h"

#include <QAction>
#include <QGraphicsItem>

// The scheme in the database, hosted by the window: the store logs through the window, stores the
// items the user moves or regroups, and every new link the user draws.
void MainWindow::setupSchemeStore()
{
    m_schemeStore = new SchemeStore(m_db, m_scene, this);
    m_schemeStore->logMessage = [this](const QString& text) { logMessage(text); };
    m_schemeStore->eventLine = [this](const QString& text, int severity) { addEventLogLine(text, severity); };
    connect(m_scene, &DiagramScene::arrowCreated, m_schemeStore, &SchemeStore::updateSchemeLinkInDb);
    connect(m_scene, &DiagramScene::itemSchemeParamChange, this,
            [this](QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, const QVariant&) {
                schemeItemChanged(item, change);
            });
}

void MainWindow::schemeItemChanged(QGraphicsItem* item, int change)
{
    if (m_schemeStore->schemeLoading)
        return;
    if (change == QGraphicsItem::ItemPositionHasChanged || change == QGraphicsItem::ItemParentHasChanged)
        m_schemeStore->saveSchemeItem(item);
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
