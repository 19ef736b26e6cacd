// The "create element" submenu of the tools menu and the element menu's entries as the
// selection, the element's state and the user's role allow them.
#include "mainwindow.h"

#include "appstate.h"
#include "cp3monitoringclient.h"
#include "csemonitoringdata.h"
#include "csemonitoringstatusholder.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "elementtypes.h"
#include "textformat.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

void MainWindow::sceneMenuAboutToShow()
{
    if (!m_createElementMenu->actions().isEmpty())
        return;
    QMenu* current = nullptr;
    QMenu* others = nullptr;
    int previous = -1;
    bool first = true;
    for (const ElementTypeInfo& type : qAsConst(elementTypeList)) {
        const int category = elementTypeCategory.value(type.id, 1000 + type.id);
        if (first || category != previous) {
            if (category < 1000) {
                current = m_createElementMenu->addMenu(elementCategoryNames.value(category, tr("Прочее")));
            } else {
                if (!others)
                    others = m_createElementMenu->addMenu(tr("Прочее"));
                current = others;
            }
        }
        first = false;
        previous = category;
        QPixmap icon;
        icon.loadFromData(type.icon, "PNG");
        QAction* entry = current->addAction(QIcon(icon), QString(type.desc).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setData(type.id);
        connect(entry, &QAction::triggered, this, &MainWindow::createSystemElement);
    }
}

void MainWindow::itemMenuAboutToShow()
{
    QList<DiagramItem*> selection;
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (item->type() == DiagramItem::Type)
            selection << static_cast<DiagramItem*>(item);
    const bool one = selection.size() == 1;
    DiagramItem* element = selection.value(0);
    const bool manager = currentUserRole == 1 || currentUserRole == 2;
    const bool rebootRight = currentUserOptions & 1;
    const bool position = one && (element->elementType == 1 || element->elementType == 16);
    const bool connectedPosition = position && element->updaterConnected;

    bool alarm = false;
    if (one && m_p3Client && m_p3Client->statusHolder()) {
        if (CSEMonitoringData* data = m_p3Client->statusHolder()->elementData(element->hostId, false)) {
            const int status = data->effectiveStatus(false, false);
            alarm = status >= 1 && status <= 4;
        }
    }
    m_alarmAckAction->setVisible(alarm);

    const bool update = manager && connectedPosition;
    bool updateEnabled = false;
    if (update) {
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - element->updateStartTime;
        updateEnabled = since > (element->updaterState() != 0 ? 20000 : 2000);
    }
    for (QAction* action : {m_updateConfigAction, m_updateNoConfirmAction}) {
        action->setVisible(update);
        action->setEnabled(updateEnabled);
    }
    m_updateTrainerAction->setVisible(update && trainerEnabled);
    m_updateTrainerAction->setEnabled(updateEnabled && trainerEnabled);

    const bool ownGateway = one && (element->elementType == 3 || element->elementType == 4 || element->elementType == 36);
    m_techOnAction->setVisible(manager && one && !ownGateway && element->techStatus == 0);
    m_techOffAction->setVisible(manager && one && !ownGateway && (element->techStatus == 1 || element->techStatus == 2));

    const bool reboot = (manager || rebootRight) && connectedPosition;
    m_rebootMenu->menuAction()->setVisible(reboot);
    if (reboot) {
        for (QAction* action : m_rebootMenu->actions())
            if (!action->isSeparator())
                action->setVisible(manager);
        if (currentUserRole == 3 && rebootRight)
            for (QAction* action : {m_rebootComputeAction, m_rebootServiceAction, m_rebootGuiAction})
                action->setVisible(true);
    }
    m_shutdownComputeAction->setVisible(manager && connectedPosition);
    m_powerOnAction->setVisible(manager && one && !connectedPosition && !element->macAddresses().isEmpty());
    m_controlMenu->menuAction()->setVisible((reboot && m_rebootComputeAction->isVisible())
                                            || m_powerOnAction->isVisible() || (manager && connectedPosition));
    m_referMenu->menuAction()->setVisible(manager && connectedPosition);
    m_roleMenu->menuAction()->setVisible(featureSettings.value(QStringLiteral("ShowRoleFeatures"), true).toBool()
                                         && manager && connectedPosition);
    m_reserveMenu->menuAction()->setVisible(manager && connectedPosition);
    m_deleteElementAction->setVisible(currentUserRole == 1 && !selection.isEmpty());
    for (QAction* action : {m_detailAction, m_monitorParamsAction, m_configureAction})
        action->setVisible(manager && one);
    m_monitoringRefreshAction->setVisible(featureSettings.value(QStringLiteral("ShowForcedMonitoringUpdate"), false).toBool()
                                          && manager && !selection.isEmpty());

    if (one && element->notInDatabase)
        for (QAction* action : m_elementMenu->actions())
            if (action != m_deleteElementAction)
                action->setVisible(false);

    bool anyVisible = false;
    for (QAction* action : m_elementMenu->actions())
        anyVisible = anyVisible || (action->isVisible() && !action->isSeparator());
    m_elementMenu->menuAction()->setVisible(anyVisible);
}
