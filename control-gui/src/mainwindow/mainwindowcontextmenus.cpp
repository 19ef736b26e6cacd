// The "create element" submenu of the tools menu and the element menu's entries as the
// selection, the element's state and the user's role allow them.
#include "mainwindow.h"

#include "appstate.h"
#include "arrow.h"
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
                current = m_createElementMenu->addMenu(elementCategoryText(category));
            } else {
                if (!others)
                    others = m_createElementMenu->addMenu(elementCategoryText(1000));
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
    applyElementCommandRules(true);
}

void MainWindow::applyElementCommandRules(bool menuOpening)
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    QList<DiagramItem*> selection;
    for (QGraphicsItem* item : selected)
        if (item->type() == DiagramItem::Type)
            selection << static_cast<DiagramItem*>(item);
    // Visibility changes only while the menu opens (so the tool bar keeps its buttons); the
    // enabled state follows every selection change, so no shortcut acts on nothing.
    auto allow = [menuOpening](QAction* action, bool allowed, bool enabled = true) {
        if (menuOpening)
            action->setVisible(allowed);
        action->setEnabled(allowed && enabled);
    };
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
    allow(m_alarmAckAction, alarm);

    const bool update = manager && connectedPosition;
    bool updateEnabled = false;
    if (update) {
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - element->updateStartTime;
        updateEnabled = since > (element->updaterState() != 0 ? 20000 : 2000);
    }
    for (QAction* action : {m_updateConfigAction, m_updateNoConfirmAction})
        allow(action, update, updateEnabled);
    allow(m_updateTrainerAction, update && trainerEnabled, updateEnabled);

    const bool ownGateway = one && (element->elementType == 3 || element->elementType == 4 || element->elementType == 36);
    allow(m_techOnAction, manager && one && !ownGateway && element->techStatus == 0);
    allow(m_techOffAction, manager && one && !ownGateway && (element->techStatus == 1 || element->techStatus == 2));

    const bool reboot = (manager || rebootRight) && connectedPosition;
    allow(m_rebootMenu->menuAction(), reboot);
    for (QAction* action : m_rebootMenu->actions())
        if (!action->isSeparator()) {
            const bool technicianReboot = currentUserRole == 3 && rebootRight
                                          && (action == m_rebootComputeAction || action == m_rebootServiceAction
                                              || action == m_rebootGuiAction);
            allow(action, reboot && (manager || technicianReboot));
        }
    allow(m_shutdownComputeAction, manager && connectedPosition);
    allow(m_powerOnAction, manager && one && !connectedPosition && !element->macAddresses().isEmpty());
    allow(m_controlMenu->menuAction(), (reboot && m_rebootComputeAction->isEnabled()) || m_powerOnAction->isEnabled()
                                           || (manager && connectedPosition));
    allow(m_referMenu->menuAction(), manager && connectedPosition);
    allow(m_roleMenu->menuAction(), featureSettings.value(QStringLiteral("ShowRoleFeatures"), true).toBool()
                                        && manager && connectedPosition);
    allow(m_reserveMenu->menuAction(), manager && connectedPosition);
    // Deletion also takes selected links off the scheme, so a selection of links alone offers it;
    // texts and areas alone have their own delete commands.
    bool links = false;
    for (QGraphicsItem* item : selected)
        links = links || item->type() == Arrow::Type;
    allow(m_deleteElementAction, currentUserRole == 1 && (!selection.isEmpty() || links));
    for (QAction* action : {m_detailAction, m_monitorParamsAction, m_configureAction})
        allow(action, manager && one);
    allow(m_monitoringRefreshAction, featureSettings.value(QStringLiteral("ShowForcedMonitoringUpdate"), false).toBool()
                                         && manager && !selection.isEmpty());

    if (one && element->notInDatabase)
        for (QAction* action : m_elementMenu->actions())
            if (action != m_deleteElementAction && !action->isSeparator())
                allow(action, false);

    // The menu bar entry and the element items' context menu open only on a selection. The entry
    // is disabled rather than hidden when nothing in it applies: hidden, it could only come back
    // through an element item's context menu.
    m_elementMenu->setEnabled(!selected.isEmpty());
    m_elementMenu->menuAction()->setEnabled(!selected.isEmpty());
}
