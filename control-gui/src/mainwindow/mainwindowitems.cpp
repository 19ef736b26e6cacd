#include "mainwindow.h"

#include "log/onepassargs.h"
#include "mainwindowform.h"

#include "appstate.h"
#include "arrow.h"
#include "cp3monitoringclient.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "createsyselementdialog.h"
#include "elementtypes.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "journalpages.h"
#include "mainwindowjournals.h"
#include "schemestore.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

// Deleting and stacking scheme items. The rows follow through the scene's change reports: an item
// taken off the scene loses its row, a re-parented one is stored.

bool MainWindow::schemeDeleteAllowed() const
{
    return currentUserRole == 1 && ui->mainTabs->currentWidget() == ui->tbScheme;
}

namespace {

void detachArrow(Arrow* arrow)
{
    if (arrow->startItem())
        arrow->startItem()->removeArrow(arrow);
    if (arrow->endItem())
        arrow->endItem()->removeArrow(arrow);
    if (arrow->scene())
        arrow->scene()->removeItem(arrow);
}

QList<Arrow*> selectedArrows(QGraphicsScene* scene)
{
    QList<Arrow*> arrows;
    for (QGraphicsItem* item : scene->selectedItems())
        if (item->type() == Arrow::Type)
            arrows << static_cast<Arrow*>(item);
    return arrows;
}

} // namespace

QString MainWindow::deletionTitles(const QList<DiagramItem*>& items)
{
    QStringList titles;
    for (DiagramItem* item : items) {
        if (titles.size() == 20) {
            titles << QStringLiteral("....");
            break;
        }
        titles << item->title();
    }
    return titles.join(QLatin1Char('\n'));
}

void MainWindow::deleteItem()
{
    if (!schemeDeleteAllowed())
        return;
    // Links go from the scene only; their rows stay.
    for (Arrow* arrow : selectedArrows(m_scene)) {
        detachArrow(arrow);
        delete arrow;
    }
    QList<DiagramItem*> items;
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (item->type() == DiagramItem::Type)
            items << static_cast<DiagramItem*>(item);
    if (items.isEmpty())
        return;
    if (!askQuestion(tr("Удалить выделенные устройства из конфигурации?\nВосстановление будет невозможно."),
                     deletionTitles(items), this))
        return;
    QList<int> deleted;
    for (DiagramItem* item : items) {
        const int host = item->hostId;
        closeHostWindows(host);
        QString error;
        m_db->dbSetElementTechStatus(host, 1, error);
        error.clear();
        const int result = m_db->dbDeleteSystemElement(host, error);
        if (result != -2 && (result != host || !error.isEmpty())) {
            QMessageBox::critical(this, applicationTitle, tr("Ошибка удаления устройства.\n\n") + error, QMessageBox::Ok);
            continue;
        }
        item->removeArrows();
        item->setSelected(false);
        deleted << host;
        m_scene->removeItem(item);
        delete item;
    }
    rebuildElementTree(-1);
    if (m_journals && m_journals->pages()) {
        m_journals->pages()->fillTerminalEventFilter();
        m_journals->pages()->fillTerminalActionFilter();
    }
    if (m_p3Client)
        for (int host : deleted)
            m_p3Client->sendElementOperation(host, SchemeStore::ElementDeleted);
    updateAlarmIndicator();
}

void MainWindow::geoitemDeleteItem()
{
    if (!schemeDeleteAllowed())
        return;
    GeoItem* area = nullptr;
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (item->type() == GeoItem::Type) {
            area = static_cast<GeoItem*>(item);
            break;
        }
    if (!area)
        return;
    const QString title = area->titleItem() ? area->titleItem()->toPlainText().simplified() : QString();
    if (!askQuestion(tr("Удалить '%1' со схемы?").arg(title), tr("Восстановление будет невозможно."), this))
        return;
    area->setSelected(false);
    QGraphicsItem* parent = area->parentItem();
    for (QGraphicsItem* child : area->childItems()) {
        const int kind = child->type();
        if (kind != DiagramItem::Type && kind != GeoItem::Type && kind != DiagramTextItem::Type)
            continue;
        // Same place on the scheme, now in the coordinates of the area's parent.
        const QPointF pos = area->mapToParent(child->pos());
        child->setParentItem(parent);
        child->setPos(pos);
    }
    m_scene->removeItem(area);
    delete area;
    rebuildElementTree(-1);
}

void MainWindow::textitemDeleteItem()
{
    if (!schemeDeleteAllowed())
        return;
    bool any = false;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (item->type() != DiagramTextItem::Type)
            continue;
        item->setSelected(false);
        m_scene->removeItem(item);
        delete item;
        any = true;
    }
    if (any)
        rebuildElementTree(-1);
}

void MainWindow::arrowitemDeleteItem()
{
    if (!schemeDeleteAllowed())
        return;
    for (Arrow* arrow : selectedArrows(m_scene)) {
        detachArrow(arrow);
        if (QSqlQuery* query = m_db->dbExec(QStringLiteral("execute procedure scheme_delete_link(?)"),
                                            QVariantList{arrow->linkID()})) {
            query->next();
            query->finish();
            delete query;
        }
        delete arrow;
    }
}

// Only element items count; the result follows the order the scene reports the collisions in.
qreal MainWindow::stackingZ(QGraphicsItem* item, bool front)
{
    qreal z = 0;
    for (QGraphicsItem* other : item->collidingItems(Qt::IntersectsItemShape)) {
        if (other->type() != DiagramItem::Type)
            continue;
        if (front && other->zValue() >= z)
            z = other->zValue() + 1;
        else if (!front && other->zValue() <= z)
            z = other->zValue() - 1;
    }
    return z;
}

void MainWindow::bringToFront()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setZValue(stackingZ(selected.first(), true));
}

void MainWindow::sendToBack()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setZValue(stackingZ(selected.first(), false));
}

QString MainWindow::defaultElementName(int elementType, const QString& typeName) const
{
    int count = 0;
    for (QGraphicsItem* item : SchemeStore::itemsOfType(m_scene->items(), DiagramItem::Type))
        if (static_cast<DiagramItem*>(item)->elementType == elementType)
            ++count;
    return count > 0 ? OnePass(QStringLiteral("%1 #%2"), typeName, count) : typeName;
}

void MainWindow::createSystemElement()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int type = action->data().toInt();
    const QString typeName = elementTypes.value(type).desc;
    // The dialog registers the element itself; a rejected dialog changed nothing.
    CreateSysElementDialog dialog(type, defaultElementName(type, typeName), m_db, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    DiagramItem* item = m_scene->createDiagramItem(type, dialog.description(), dialog.hostId(), dialog.ipAddress());
    m_schemeStore->saveSchemeItem(item);
    m_scene->clearSelection();
    rebuildElementTree(-1);
    if ((type == 1 || type == 16) && m_journals && m_journals->pages()) {
        m_journals->pages()->fillTerminalEventFilter();
        m_journals->pages()->fillTerminalActionFilter();
    }
    if (m_p3Client)
        m_p3Client->sendElementOperation(dialog.hostId(), SchemeStore::ElementCreated);
    item->setSelected(true);
    checkOwnPosition(item);
    QTimer::singleShot(200, this, [this] { checkIfDeviceConfigUpdateNeeded(); });
}
